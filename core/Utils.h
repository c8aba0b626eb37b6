#pragma once
// Small stateless helpers: splitting, accents, null-safe variant conversion, paths, digits,
// day arithmetic, the S/N flags of the database, emptying a window's input controls, the
// format texts of the translation files and file extensions.
//
// Variant convention: "empty" is an invalid QVariant (QVariant()); "Null" is a valid QVariant
// whose isNull() is true, as the SQL driver returns for a NULL column (QVariant(QMetaType))
// or QVariant::fromValue(nullptr). Every routine here treats both as empty-or-Null.
// Numbers in date-time variants are day counts from 30 December 1899, the fraction being
// the time of day.
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QObject;
class QWidget;

// True for an invalid variant and for a variant whose isNull() is true.
bool VarIsEmptyOrNull(const QVariant &value);

// Clears list, then adds each part of text between separators, trimmed of blanks and
// control characters; the part after the last separator only when it is not empty.
void SplitByChar(const QString &text, QStringList &list, QChar separator);

// Replaces the 47 accented characters of the accent map by their plain letters.
QString RemoveAccents(const QString &text);

QVariant Iff(bool condition, const QVariant &a, const QVariant &b);

// Null-safe conversion: empty or Null gives 0 / 0.0 / "" / false / the date-time 0 / Null
// by type; otherwise the value is converted and a failed conversion throws Exception.
// Texts are read as numbers in the user's locale (os::userLocale(), no group separators) or in the
// C form; doubles round half to even into integers; a Boolean counts as -1 for true (0 for
// false), except that the integer types give 1 for true.
QVariant VarAsTypeDef(const QVariant &value, QMetaType::Type type);
// 32-bit integer / 64-bit integer / double of the value; every conversion error gives 0.
int VarToIntDef(const QVariant &value);
qint64 VarToLargeIntDef(const QVariant &value);
double VarToFloatDef(const QVariant &value);

// Sets a Qt property of component, looked up without regard to case. path is a property
// name, or "A.B": B of the object held by the QObject* property A, or else of the direct
// child object named A. Anything that does not exist is skipped silently.
void SetPropByPath(QObject *component, const QString &path, const QVariant &value);

// Joins folder and name with "/" (both may use "\" or "/"), resolves "." and "..", and lets
// an absolute name replace the folder. Empty when the result is longer than 259 characters.
QString PathCombine(const QString &folder, const QString &name);

// The digits 0-9 of text, in order.
QString DigitsOnly(const QString &text);
// The digits of text cut or left-padded with "0" to width; empty for width <= 0.
QString ZeroPad(const QString &text, int width);

// Day count that takes every fourth year as a leap year, so it drifts by one day across a
// century year without a leap day (1900, 2100); 0 for dates before 1 January of year 1.
int DayNumber(const QDate &date);
int DayNumber(const QDateTime &date);
// DayNumber(second) - DayNumber(first).
int DaysBetween(const QDate &first, const QDate &second);
int DaysBetween(const QDateTime &first, const QDateTime &second);
int DayOfDate(const QDateTime &date);
int MonthOfDate(const QDateTime &date);
int YearOfDate(const QDateTime &date);

// "S" for true, "N" for false.
QString BoolToSN(bool value);

// Text without its leading and trailing blanks and control characters (code <= 32).
QString TrimControl(const QString &text);
// General number format: up to 15 significant digits, no group separators, fixed notation
// for exponents -5..14 and "1.5E-7" / "1E20" otherwise.
QString FloatToText(double value, const QString &decimalSeparator);

// Empties the input controls among form's descendants: text edits are cleared, other
// controls get "text" "", combo boxes index 0 and spin boxes value 0, and a radio group (a
// group box of radio buttons) its first item. Other buttons (check boxes included) and labels
// are left alone, and so are the editors inside combo and spin boxes. Change signals fire as
// usual.
void ClearFormFields(QWidget *form);

// Formats a text from the translation files the way the catalogue's format texts are written:
// "%s", "%d", "%u", "%x", "%f", "%e", "%g", "%n", "%m" with an optional "index:", "-", width and
// ".precision"; "%%" is a percent sign. A placeholder without its argument, of an unknown kind or
// left unfinished stays as written, and an argument of another kind is shown as it is, so a wrong
// translation reads oddly but never fails.
QString FormatText(const QString &format, const QVariantList &args);

// The extension of a file name as the run-time library takes it: from the last "." after the
// last "\", "/" or ":", with the dot; empty when there is none.
QString ExtractFileExt(const QString &name);
