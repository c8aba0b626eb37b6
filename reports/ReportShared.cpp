/*
 * Helpers the report windows share: a position caption lookup, the translator call and a
 * settings-bound form placement; ReportSetup then sets a report's units, margins and language and
 * adds header titles and footer lines. Prepare should run first, since PrintableWidth and the
 * layout helpers measure in the inches it sets.
 */
#include "reports/ReportShared.h"

#include <QWidget>

#include "platform/storage/FormPlacement.h"
#include "platform/translator/Translator.h"

#include "core/Messages.h"

QString ReportShared::positionCaption(const QString &column) const
{
    // A linear scan where the first matching column wins.
    for (const auto &p : positions)
        if (p.first == column)
            return p.second;
    return QString();
}

void ReportShared::translate(QWidget *window) const
{
    // Without a translator the window keeps its texts.
    if (translator)
        translator->Translate(window);
}

FormPlacement *ReportShared::newStorage(QWidget *form, const QString &path) const
{
    auto *storage = new FormPlacement(form, form);
    storage->setObjectName(QStringLiteral("FormStorage1"));
    storage->setAppStorage(userSettings);
    storage->setAppStoragePath(path);
    return storage;
}

namespace ReportSetup {

using namespace report;

void Prepare(Report &report, const QString &documentName, const QString &paper, Orientation orientation)
{
    report.setUnits(Units::Inches);
    PrinterSetup &ps = report.printerSetup();
    ps.documentName = documentName;
    ps.paperName = paper;
    ps.orientation = orientation;
    // A quarter inch on each side, read as inches because setUnits ran first.
    ps.marginTop = ps.marginBottom = ps.marginLeft = ps.marginRight = 0.25;
    report.deviceType = QStringLiteral("Printer");
    report.allowPrintToFile = true;
    report.allowPrintToArchive = true;
    report.showPrintDialog = true;
}

void SetLanguage(Report &report, int languageId)
{
    // Only ids 0, 1 and 2 map to a language.
    switch (languageId) {
    case 0:
        report.setLanguage(Language::PortugueseBrazil);
        break;
    case 1:
        report.setLanguage(Language::English);
        break;
    case 2:
        report.setLanguage(Language::Spanish);
        break;
    default:
        break;
    }
}

double PrintableWidth(const Report &report)
{
    const PrinterSetup &ps = report.printerSetup();
    // Points over 72 give inches: a page 612 pt wide is 8.5 in, less 0.25 + 0.25 margins, so 8.0
    // in.
    return report.pageSizePoints().width() / 72.0 - ps.marginLeft - ps.marginRight;
}

QString ApplicationTitle()
{
    return ::ApplicationTitle();
}

void AddTitles(Report &report, const QString &titleName, const QString &documentName, bool boldDocument)
{
    Band *header = report.headerBand();
    const double width = PrintableWidth(report);
    // The title takes the left half of the printable width and the document name the right half.
    Item *title =
        header->addLabel(titleName, QStringLiteral("Catálogo Geral de Aplicações e Conversões"), 0, 0, width / 2, 0.2);
    title->font.setBold(true);
    // The stored text is only a default; at print time the label shows the current application
    // title.
    title->onGetText = [](QString &text) { text = ApplicationTitle(); };
    Item *doc = header->addSystemVariable(documentName, SystemVariable::DocumentName, width / 2, 0, width / 2, 0.2);
    doc->font.setBold(boldDocument);
    doc->alignment = Qt::AlignRight | Qt::AlignTop;
}

void AddPrintedOn(Band *footer, SystemVariable dateTime, double width)
{
    footer->addLabel(QStringLiteral("ppLabelImpresso"), QStringLiteral("Impresso em:"), 0, 0.05, 0.9, 0.2);
    // The date starts at 0.9 in, where the 0.9 in wide label ends.
    footer->addSystemVariable(QStringLiteral("ppSystemVariable1"), dateTime, 0.9, 0.05, 2.0, 0.2);
    // A 2 in wide box that ends at the right margin, with its text right-aligned.
    Item *page = footer->addSystemVariable(QStringLiteral("ppSystemVariable2"), SystemVariable::PageNoDesc, width - 2.0,
                                           0.05, 2.0, 0.2);
    page->alignment = Qt::AlignRight | Qt::AlignTop;
}

} // namespace ReportSetup
