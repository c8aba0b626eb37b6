#pragma once
// What the four report windows take from the main window, which lies above them: its
// translator and user settings store, the texts of its translation variables and the filter
// positions with their captions. The main window fills one at each report command.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/report/Report.h"

class FormPlacement;
class Translator;
class XmlFileStorage;
class QWidget;

struct ReportShared {
    Translator *translator = nullptr;
    XmlFileStorage *userSettings = nullptr;
    QString yes, no;                          // CONST_SIM, CONST_NAO
    QStringList lines;                        // CONST_100 ... CONST_105: the line texts, code first
    QString cancel;                           // CONST_CANCELAR
    QList<QPair<QString, QString>> positions; // the sixteen filter positions: column, caption

    // Caption of a position column, compared exactly; empty for a name that is no position.
    QString positionCaption(const QString &column) const;
    void translate(QWidget *window) const;
    // The window's FormStorage1, kept in the user settings store under path.
    FormPlacement *newStorage(QWidget *form, const QString &path) const;
};

namespace ReportSetup {
// What the four reports share: inches, margins of 6.35 mm, the printer as device, print to a
// file and to an archive allowed, the print dialog on, the window's caption as document name.
void Prepare(report::Report &report, const QString &documentName, const QString &paper,
             report::Orientation orientation);
// The report's language by the interface language id; another id leaves it.
void SetLanguage(report::Report &report, int languageId);
// The width between the left and right margins, inches, as the orientation stands.
double PrintableWidth(const report::Report &report);
// The application's title, as the language switch sets it.
QString ApplicationTitle();
// The title top left and the document name top right of a header band, 10 pt.
void AddTitles(report::Report &report, const QString &titleName, const QString &documentName, bool boldDocument);
// "Impresso em:", the date and time and "page n of m" along a footer band.
void AddPrintedOn(report::Band *footer, report::SystemVariable dateTime, double width);
} // namespace ReportSetup
