#pragma once
// The print settings stored per report under "\" + document name + "\" in the user settings
// store. Each value is optional: a key that is missing, or a number that does not convert,
// reads as absent and leaves the report's own value. Numbers with a fraction are written and
// read with the system's decimal separator.
#include <QLocale>
#include <QString>

#include <optional>

#include "platform/report/Report.h"

class XmlFileStorage;

struct PrintSettings {
    std::optional<double> marginTop, marginBottom, marginLeft, marginRight;
    std::optional<double> columnWidth;         // ColunasWidth
    std::optional<int> columns;                // Colunas1
    std::optional<bool> collation;             // rdbCollation\Checked
    std::optional<bool> displayAfterGenerated; // rdbDisplayAfterGenerated\Checked
    std::optional<QString> copies;             // edtCopies\Value, the copies field's text
    std::optional<QString> fileName;           // FileName
    std::optional<QString> paperName;          // PaperName
    std::optional<QString> orientation;        // ComboOrientacao, "Retrato" or "Paisagem"
    std::optional<QString> printerName;        // PrinterNome

    // Reads every key there is for the document; nothing when the name is empty.
    static PrintSettings load(const XmlFileStorage &store, const QString &documentName);
    // Writes the values that are set, in the print dialog's order.
    void save(XmlFileStorage &store, const QString &documentName) const;

    // The margins, orientation and paper of a printer setup, as the dialog stores them.
    void takeFrom(const report::PrinterSetup &setup);
    // The stored margins onto a printer setup; missing ones leave its own.
    void applyMarginsTo(report::PrinterSetup &setup) const;
    // Column width, then count (default the count before); a stored count below 1 would stop
    // every later print of the report, so the report keeps its own then.
    void applyColumnsTo(report::Report &report) const;
    // Paper (only one the engine knows, and only when it differs) and orientation.
    void applyPaperTo(report::PrinterSetup &setup) const;

    static QString keyPath(const QString &documentName, const QString &key);
    static QString orientationText(report::Orientation orientation);
    // Empty text leaves the orientation; "retrato" in any case is portrait; other text landscape.
    static void applyOrientation(const QString &text, report::Orientation *orientation);
    // The run time's float-to-text conversion and back: the locale's decimal separator (the
    // system's by default), no thousands separators.
    static QString floatToText(double value, const QLocale &locale = QLocale::system());
    static std::optional<double> textToFloat(const QString &text, const QLocale &locale = QLocale::system());
};
