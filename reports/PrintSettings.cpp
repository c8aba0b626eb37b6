/*
 * Keeps a report's print settings in an XmlFileStorage under "\document\key", with every field
 * optional. load leaves a field empty when its key is absent, save writes only the fields that are
 * set, and the apply methods change only what is set. Numbers are stored as locale text without
 * group separators. An empty document name means nothing is read or written.
 */
#include "reports/PrintSettings.h"

#include <QLocale>

#include "platform/storage/XmlFileStorage.h"

namespace {

// With 1234.5, the text written is "1234.5", not "1,234.5"; reading "1,234.5" fails instead of
// giving 1234.5.
QLocale numbers(QLocale l)
{
    // Like the run time's conversions: no thousands separators written or accepted.
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

// Both an absent key and text that does not convert give nullopt.
std::optional<double> readFloat(const XmlFileStorage &store, const QString &path)
{
    if (!store.valueExists(path))
        return std::nullopt;
    return PrintSettings::textToFloat(store.readString(path));
}

std::optional<int> readInteger(const XmlFileStorage &store, const QString &path)
{
    if (!store.valueExists(path))
        return std::nullopt;
    return store.readInteger(path);
}

std::optional<QString> readString(const XmlFileStorage &store, const QString &path)
{
    if (!store.valueExists(path))
        return std::nullopt;
    return store.readString(path);
}

} // namespace

// The document "Pedidos" with the key "Colunas1" gives "\Pedidos\Colunas1".
QString PrintSettings::keyPath(const QString &documentName, const QString &key)
{
    return QLatin1Char('\\') + documentName + QLatin1Char('\\') + key;
}

QString PrintSettings::orientationText(report::Orientation orientation)
{
    return orientation == report::Orientation::Portrait ? QStringLiteral("Retrato") : QStringLiteral("Paisagem");
}

// Compared in lower case, so "RETRATO" gives Portrait; any other text that is not empty gives
// Landscape, and empty text leaves the orientation as it is.
void PrintSettings::applyOrientation(const QString &text, report::Orientation *orientation)
{
    const QString lower = text.toLower();
    if (lower.isEmpty())
        return;
    *orientation = lower == QLatin1String("retrato") ? report::Orientation::Portrait : report::Orientation::Landscape;
}

QString PrintSettings::floatToText(double value, const QLocale &locale)
{
    // Up to 15 significant digits: 2.54 is written as "2.54".
    return numbers(locale).toString(value, 'g', 15);
}

std::optional<double> PrintSettings::textToFloat(const QString &text, const QLocale &locale)
{
    bool ok = false;
    // Trimmed before conversion: " 12,5 " read with a Brazilian Portuguese locale gives 12.5.
    const double v = numbers(locale).toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

PrintSettings PrintSettings::load(const XmlFileStorage &store, const QString &doc)
{
    PrintSettings s;
    if (doc.isEmpty())
        return s;
    auto key = [&doc](const char *k) { return keyPath(doc, QString::fromLatin1(k)); };
    s.marginTop = readFloat(store, key("edtMarginTop"));
    s.marginBottom = readFloat(store, key("edtMarginBottom"));
    s.marginLeft = readFloat(store, key("edtMarginLeft"));
    s.marginRight = readFloat(store, key("edtMarginRight"));
    s.columnWidth = readFloat(store, key("ColunasWidth"));
    s.columns = readInteger(store, key("Colunas1"));
    // Any nonzero stored integer counts as checked.
    if (auto c = readInteger(store, key("rdbCollation\\Checked")))
        s.collation = *c != 0;
    if (auto d = readInteger(store, key("rdbDisplayAfterGenerated\\Checked")))
        s.displayAfterGenerated = *d != 0;
    s.copies = readString(store, key("edtCopies\\Value"));
    s.fileName = readString(store, key("FileName"));
    s.paperName = readString(store, key("PaperName"));
    s.orientation = readString(store, key("ComboOrientacao"));
    s.printerName = readString(store, key("PrinterNome"));
    return s;
}

void PrintSettings::save(XmlFileStorage &store, const QString &doc) const
{
    if (doc.isEmpty())
        return;
    auto key = [&doc](const char *k) { return keyPath(doc, QString::fromLatin1(k)); };
    auto writeFloat = [&](const char *k, const std::optional<double> &v) {
        // A field that is not set is skipped, so whatever the store already holds under that key
        // stays.
        if (v)
            store.writeString(key(k), floatToText(*v));
    };
    auto writeString = [&](const char *k, const std::optional<QString> &v) {
        if (v)
            store.writeString(key(k), *v);
    };
    writeFloat("ColunasWidth", columnWidth);
    if (columns)
        store.writeInteger(key("Colunas1"), *columns);
    if (collation)
        store.writeInteger(key("rdbCollation\\Checked"), *collation ? 1 : 0);
    if (displayAfterGenerated)
        store.writeInteger(key("rdbDisplayAfterGenerated\\Checked"), *displayAfterGenerated ? 1 : 0);
    writeString("edtCopies\\Value", copies);
    writeString("FileName", fileName);
    writeFloat("edtMarginTop", marginTop);
    writeFloat("edtMarginBottom", marginBottom);
    writeFloat("edtMarginLeft", marginLeft);
    writeFloat("edtMarginRight", marginRight);
    writeString("ComboOrientacao", orientation);
    writeString("PaperName", paperName);
    writeString("PrinterNome", printerName);
}

// Takes only the margins, orientation, paper and printer; columns, collation, copies and file name
// keep their values.
void PrintSettings::takeFrom(const report::PrinterSetup &setup)
{
    marginTop = setup.marginTop;
    marginBottom = setup.marginBottom;
    marginLeft = setup.marginLeft;
    marginRight = setup.marginRight;
    orientation = orientationText(setup.orientation);
    paperName = setup.paperName;
    printerName = setup.printerName;
}

void PrintSettings::applyMarginsTo(report::PrinterSetup &setup) const
{
    setup.marginTop = marginTop.value_or(setup.marginTop);
    setup.marginBottom = marginBottom.value_or(setup.marginBottom);
    setup.marginLeft = marginLeft.value_or(setup.marginLeft);
    setup.marginRight = marginRight.value_or(setup.marginRight);
}

// The width is set before the count. A stored count below 1 keeps the report's count: with 2
// columns, a stored 0 leaves 2, while a stored 3 gives 3.
void PrintSettings::applyColumnsTo(report::Report &report) const
{
    const int before = report.columns();
    if (columnWidth)
        report.setColumnWidth(*columnWidth);
    const int count = columns.value_or(before);
    report.setColumns(count >= 1 ? count : before);
}

void PrintSettings::applyPaperTo(report::PrinterSetup &setup) const
{
    QSizeF size;
    // The stored paper is taken only when it differs from the current one and report::paperSize
    // knows the name; the orientation is applied in either case.
    if (paperName && *paperName != setup.paperName && report::paperSize(*paperName, &size))
        setup.paperName = *paperName;
    if (orientation)
        applyOrientation(*orientation, &setup.orientation);
}
