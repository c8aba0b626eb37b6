#pragma once
// Units, paper, orientation and the report pack's own texts in its three languages.
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

enum class Units { ScreenPixels, Inches, Millimeters, PrinterPixels, MMThousandths };
enum class Orientation { Portrait, Landscape };
enum class Language { PortugueseBrazil, English, Spanish };

// Layout works in points (1/72 inch); reports are written in their own units.
double toPoints(double value, Units units);
double fromPoints(double points, Units units);

// Paper names as a printer lists them ("A4", "Letter") and the pack's localised aliases
// ("Carta", "Ofício"). Size in millimetres, portrait; false for a name nobody knows.
bool paperSize(const QString &name, QSizeF *millimetres);
QStringList paperNames();

// The pack's own texts: page descriptions, device names, errors.
enum class Text {
    PageNoDesc,     // "Página %1 de %2"
    PageSetDesc,    // "Página %1"
    NegativeMargin, // %1: the margin's name
    NoPrintableArea,
    BadColumns,     // %1: the count
    BadColumnWidth, // %1: the width
    ColumnsTooWide,
    UnknownPaper,       // %1: the name
    BandTooHigh,        // %1: the band's name
    NegativeBandHeight, // %1: the band's name
    CannotWrite,        // %1: the file, %2: the reason
    NoFileName,
    OverwriteFiles, // %1: the first file, %2: the last
    NoPrinter,
    UnknownDevice, // %1: the device-type name
    PrinterFailed, // %1: the printer
    Cancelled,
    MarginTop,
    MarginBottom,
    MarginLeft,
    MarginRight,
    DevicePrinter,
    DeviceScreen,
    DevicePrinterFile,
    DevicePdf,
    DeviceBmp,
    DeviceJpeg,
    DevicePng,
    DeviceGif,
    DeviceEmf,
    DeviceHtml,
    DeviceXhtml,
    DeviceRtf,
    DeviceXlsx,
    Printing, // %1: the page number
    Cancel,
    // The print dialog, the preview and the status window of a run.
    Ok,
    PrinterGroup,
    PrinterName,
    NoPrinterFilesOnly,
    PrintWhat,
    PrintAllPages,
    PrintOddPages,
    PrintEvenPages,
    PageRange,
    AllPages,
    CurrentPage,
    Pages,
    PageRangeHint,
    BadPageRange,
    Copies,
    NumberOfCopies,
    Collate,
    PrintToFile,
    FileType,
    FileName,
    Browse,
    Overwrite, // %1: the file
    Print,
    FirstPage,
    PriorPage,
    NextPage,
    LastPage,
    Close,
};
QString packText(Language language, Text text);

} // namespace report
