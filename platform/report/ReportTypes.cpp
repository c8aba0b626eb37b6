#include "platform/report/ReportTypes.h"

#include <QPageSize>

namespace report {

namespace {

double pointsPerUnit(Units units)
{
    switch (units) {
    case Units::ScreenPixels:
        return 72.0 / 96.0;
    case Units::Inches:
        return 72.0;
    case Units::Millimeters:
        return 72.0 / 25.4;
    case Units::PrinterPixels:
        return 72.0 / 600.0;
    case Units::MMThousandths:
        return 72.0 / 25400.0;
    }
    return 72.0;
}

struct Paper {
    const char *name;
    QPageSize::PageSizeId id;
};

// Names the pack shows in its languages for the common sizes, besides Qt's own names.
const Paper aliases[] = {
    {"Carta", QPageSize::Letter},        {"Carta pequena", QPageSize::Letter},
    {"Ofício", QPageSize::Legal},        {"Oficio", QPageSize::Legal},
    {"Legal", QPageSize::Legal},         {"Letter", QPageSize::Letter},
    {"Executivo", QPageSize::Executive}, {"Envelope DL", QPageSize::EnvelopeDL},
};

} // namespace

double toPoints(double value, Units units)
{
    return value * pointsPerUnit(units);
}

double fromPoints(double points, Units units)
{
    return points / pointsPerUnit(units);
}

bool paperSize(const QString &name, QSizeF *millimetres)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const Paper &p : aliases)
        if (wanted.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0) {
            *millimetres = QPageSize::size(p.id, QPageSize::Millimeter);
            return true;
        }
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto sizeId = QPageSize::PageSizeId(id);
        if (sizeId == QPageSize::Custom)
            continue;
        if (wanted.compare(QPageSize::name(sizeId), Qt::CaseInsensitive) == 0
            || wanted.compare(QPageSize::key(sizeId), Qt::CaseInsensitive) == 0) {
            *millimetres = QPageSize::size(sizeId, QPageSize::Millimeter);
            return true;
        }
    }
    return false;
}

QStringList paperNames()
{
    QStringList names;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
        if (QPageSize::PageSizeId(id) != QPageSize::Custom)
            names << QPageSize::name(QPageSize::PageSizeId(id));
    return names;
}

QString packText(Language language, Text text)
{
    const int l = int(language);
    auto pick = [l](const char *pt, const char *en, const char *es) {
        return QString::fromUtf8(l == 1 ? en : l == 2 ? es : pt);
    };
    switch (text) {
    case Text::PageNoDesc:
        return pick("Página %1 de %2", "Page %1 of %2", "Página %1 de %2");
    case Text::PageSetDesc:
        return pick("Página %1", "Page %1", "Página %1");
    case Text::NegativeMargin:
        return pick("A margem %1 não pode ser negativa.", "The %1 margin cannot be negative.",
                    "El margen %1 no puede ser negativo.");
    case Text::NoPrintableArea:
        return pick("As margens não deixam espaço para imprimir na página.",
                    "The margins leave no room to print on the page.",
                    "Los márgenes no dejan espacio para imprimir en la página.");
    case Text::BadColumns:
        return pick("Número de colunas inválido: %1.", "Invalid number of columns: %1.",
                    "Número de columnas no válido: %1.");
    case Text::BadColumnWidth:
        return pick("Largura de coluna inválida: %1.", "Invalid column width: %1.", "Ancho de columna no válido: %1.");
    case Text::ColumnsTooWide:
        return pick("As colunas não cabem na largura da página.", "The columns do not fit in the width of the page.",
                    "Las columnas no caben en el ancho de la página.");
    case Text::UnknownPaper:
        return pick("Papel desconhecido: \"%1\".", "Unknown paper: \"%1\".", "Papel desconocido: \"%1\".");
    case Text::BandTooHigh:
        return pick("A banda %1 não cabe numa página.", "The band %1 does not fit on a page.",
                    "La banda %1 no cabe en una página.");
    case Text::NegativeBandHeight:
        return pick("A altura da banda %1 não pode ser negativa.", "The height of band %1 cannot be negative.",
                    "La altura de la banda %1 no puede ser negativa.");
    case Text::CannotWrite:
        return pick("Não foi possível gravar \"%1\": %2", "Could not write \"%1\": %2", "No se pudo grabar \"%1\": %2");
    case Text::NoFileName:
        return pick("Informe o nome do arquivo de saída.", "Give the name of the output file.",
                    "Indique el nombre del archivo de salida.");
    case Text::OverwriteFiles:
        return pick("Os arquivos \"%1\" a \"%2\" já existem. Deseja substituí-los?",
                    "The files \"%1\" to \"%2\" already exist. Do you want to replace them?",
                    "Los archivos \"%1\" a \"%2\" ya existen. ¿Desea reemplazarlos?");
    case Text::NoPrinter:
        return pick("Nenhuma impressora instalada.", "No printer is installed.", "No hay ninguna impresora instalada.");
    case Text::UnknownDevice:
        return pick("Dispositivo de saída desconhecido: \"%1\".", "Unknown output device: \"%1\".",
                    "Dispositivo de salida desconocido: \"%1\".");
    case Text::PrinterFailed:
        return pick("A impressora \"%1\" não aceitou o trabalho.", "The printer \"%1\" did not accept the job.",
                    "La impresora \"%1\" no aceptó el trabajo.");
    case Text::Cancelled:
        return pick("Impressão cancelada.", "Printing cancelled.", "Impresión cancelada.");
    case Text::MarginTop:
        return pick("superior", "top", "superior");
    case Text::MarginBottom:
        return pick("inferior", "bottom", "inferior");
    case Text::MarginLeft:
        return pick("esquerda", "left", "izquierdo");
    case Text::MarginRight:
        return pick("direita", "right", "derecho");
    case Text::DevicePrinter:
        return pick("Impressora", "Printer", "Impresora");
    case Text::DeviceScreen:
        return pick("Tela", "Screen", "Pantalla");
    case Text::DevicePrinterFile:
        return pick("Arquivo de impressora", "Printer file", "Archivo de impresora");
    case Text::DevicePdf:
        return pick("Arquivo PDF", "PDF file", "Archivo PDF");
    case Text::DeviceBmp:
        return pick("Imagem BMP", "BMP image", "Imagen BMP");
    case Text::DeviceJpeg:
        return pick("Imagem JPEG", "JPEG image", "Imagen JPEG");
    case Text::DevicePng:
        return pick("Imagem PNG", "PNG image", "Imagen PNG");
    case Text::DeviceGif:
        return pick("Imagem GIF", "GIF image", "Imagen GIF");
    case Text::DeviceEmf:
        return pick("Metarquivo EMF", "EMF metafile", "Metarchivo EMF");
    case Text::DeviceHtml:
        return pick("Documento HTML", "HTML document", "Documento HTML");
    case Text::DeviceXhtml:
        return pick("Documento XHTML", "XHTML document", "Documento XHTML");
    case Text::DeviceRtf:
        return pick("Documento RTF", "RTF document", "Documento RTF");
    case Text::DeviceXlsx:
        return pick("Planilha Excel", "Excel workbook", "Hoja de cálculo Excel");
    case Text::Printing:
        return pick("Gerando a página %1", "Making page %1", "Generando la página %1");
    case Text::Cancel:
        return pick("Cancelar", "Cancel", "Cancelar");
    case Text::Ok:
        return pick("OK", "OK", "Aceptar");
    case Text::PrinterGroup:
        return pick("Impressora", "Printer", "Impresora");
    case Text::PrinterName:
        return pick("&Nome:", "&Name:", "&Nombre:");
    case Text::NoPrinterFilesOnly:
        return pick("Nenhuma impressora instalada: só a impressão em arquivo está disponível.",
                    "No printer is installed: only printing to a file is available.",
                    "No hay ninguna impresora instalada: solo está disponible la impresión en archivo.");
    case Text::PrintWhat:
        return pick("Imprimir:", "Print:", "Imprimir:");
    case Text::PrintAllPages:
        return pick("Todas as páginas do intervalo", "All pages in range", "Todas las páginas del intervalo");
    case Text::PrintOddPages:
        return pick("Páginas ímpares", "Odd pages", "Páginas impares");
    case Text::PrintEvenPages:
        return pick("Páginas pares", "Even pages", "Páginas pares");
    case Text::PageRange:
        return pick("Intervalo de páginas", "Page range", "Intervalo de páginas");
    case Text::AllPages:
        return pick("&Todas", "&All", "&Todas");
    case Text::CurrentPage:
        return pick("Página at&ual", "C&urrent page", "Página act&ual");
    case Text::Pages:
        return pick("&Páginas:", "&Pages:", "&Páginas:");
    case Text::PageRangeHint:
        return pick("Informe números e/ou intervalos de páginas separados por vírgulas. Por exemplo: 1,3,5-12",
                    "Enter page numbers and/or page ranges separated by commas. For example: 1,3,5-12",
                    "Indique números y/o intervalos de páginas separados por comas. Por ejemplo: 1,3,5-12");
    case Text::BadPageRange:
        return pick("Intervalo de páginas inválido: \"%1\".", "Invalid page range: \"%1\".",
                    "Intervalo de páginas no válido: \"%1\".");
    case Text::Copies:
        return pick("Cópias", "Copies", "Copias");
    case Text::NumberOfCopies:
        return pick("Número de &cópias:", "Number of &copies:", "Número de &copias:");
    case Text::Collate:
        return pick("A&grupar", "C&ollate", "Int&ercalar");
    case Text::PrintToFile:
        return pick("Imprimir em &arquivo", "Print to &file", "Imprimir en &archivo");
    case Text::FileType:
        return pick("T&ipo:", "T&ype:", "T&ipo:");
    case Text::FileName:
        return pick("Ar&quivo:", "F&ile:", "Arc&hivo:");
    case Text::Browse:
        return pick("Procurar", "Browse", "Examinar");
    case Text::Overwrite:
        return pick("O arquivo \"%1\" já existe. Deseja substituí-lo?",
                    "The file \"%1\" already exists. Do you want to replace it?",
                    "El archivo \"%1\" ya existe. ¿Desea reemplazarlo?");
    case Text::Print:
        return pick("Imprimir", "Print", "Imprimir");
    case Text::FirstPage:
        return pick("Primeira página", "First page", "Primera página");
    case Text::PriorPage:
        return pick("Página anterior", "Previous page", "Página anterior");
    case Text::NextPage:
        return pick("Próxima página", "Next page", "Página siguiente");
    case Text::LastPage:
        return pick("Última página", "Last page", "Última página");
    case Text::Close:
        return pick("&Fechar", "&Close", "&Cerrar");
    }
    return QString();
}

} // namespace report
