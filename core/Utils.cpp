/*
 * Shared helpers for strict variant conversion, number and date text, path and file names, and
 * form widgets. Each strict conversion first sorts a value with kindOf, then converts it for one
 * target type, or throws Exception through castError. VarAsTypeDef dispatches to these by target
 * type. The *Def wrappers turn any such exception into zero. Text is read in the user's locale
 * first and in the C locale second. Dates become numbers as days from kDateZero with the time as a
 * fraction, and back again.
 */
#include "core/Utils.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <QTime>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/common/Exception.h"
#include "platform/common/VariantTypes.h"
#include "platform/os/Os.h"

namespace {

// Day zero of the numeric date scale: 0 is this date at midnight, and 1.5 is the next day at noon.
const QDate kDateZero(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

// The coarse sorting that every strict conversion switches on.
enum class Kind { Bool, Integer, Real, Text, Date, Other };

// The integer and real checks run before the type switch, so what they accept never reaches the
// Bool, Text or Date cases. QByteArray and QChar count as text.
Kind kindOf(const QVariant &v)
{
    if (IsIntegerVariant(v))
        return Kind::Integer;
    if (IsRealVariant(v))
        return Kind::Real;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return Kind::Date;
    default:
        return Kind::Other;
    }
}

// The integer meta types that VarAsTypeDef range-checks. Any other integer type takes the generic
// convert path there.
bool isIntegerTarget(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

// Fills lo..hi for a target accepted by isIntegerTarget. Int falls to the default case, the 32-bit
// signed range.
void integerRange(QMetaType::Type t, qint64 &lo, qint64 &hi)
{
    switch (t) {
    case QMetaType::Short:
        lo = -32768;
        hi = 32767;
        break;
    case QMetaType::SChar:
        lo = -128;
        hi = 127;
        break;
    case QMetaType::UChar:
        lo = 0;
        hi = 255;
        break;
    case QMetaType::UShort:
        lo = 0;
        hi = 65535;
        break;
    case QMetaType::UInt:
        lo = 0;
        hi = 4294967295LL;
        break;
    case QMetaType::LongLong:
        lo = std::numeric_limits<qint64>::min();
        hi = std::numeric_limits<qint64>::max();
        break;
    default:
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
        break;
    }
}

// The word used for a type in error messages. Types without a word of their own show their meta
// type name.
QString typeText(QMetaType::Type t)
{
    if (isIntegerTarget(t))
        return QStringLiteral("número inteiro");
    switch (t) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("número");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("data");
    case QMetaType::Bool:
        return QStringLiteral("valor lógico");
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QStringLiteral("texto");
    default:
        return QString::fromLatin1(QMetaType(t).name());
    }
}

// Always throws. A null or empty value gets the short message. Anything else is shown as text, or
// as its type name when it can't become text, with NULs removed and cut to 60 characters plus
// "...".
[[noreturn]] void castError(const QVariant &value, QMetaType::Type target)
{
    if (VarIsEmptyOrNull(value))
        throw Exception(QStringLiteral("Um valor nulo não pode ser convertido em %1.").arg(typeText(target)));
    QString shown = value.canConvert<QString>() ? value.toString() : QString::fromLatin1(value.typeName());
    shown.remove(QChar(0));
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("...");
    throw Exception(QStringLiteral("Não foi possível converter o valor \"%1\" em %2.").arg(shown, typeText(target)));
}

// Group separators are refused, so text holding one fails to parse instead of being read with the
// grouping dropped.
QLocale strictLocale(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    return locale;
}

// The text is trimmed of blanks and controls, then read in the user's locale and, when that fails,
// in the C locale. Empty, unparsable, infinite and NaN results give false and leave out untouched.
bool parseDouble(const QString &text, double &out)
{
    const QString t = TrimControl(text);
    if (t.isEmpty())
        return false;
    bool ok = false;
    double d = strictLocale(os::userLocale()).toDouble(t, &ok);
    if (!ok)
        d = strictLocale(QLocale::c()).toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

// Uses the same two-locale order as parseDouble. Text such as "3.5" fails here, and callers then
// try it as a double.
bool parseInteger(const QString &text, qint64 &out)
{
    const QString t = TrimControl(text);
    if (t.isEmpty())
        return false;
    bool ok = false;
    qint64 n = strictLocale(os::userLocale()).toLongLong(t, &ok);
    if (!ok)
        n = strictLocale(QLocale::c()).toLongLong(t, &ok);
    if (ok)
        out = n;
    return ok;
}

QString textOf(const QVariant &v)
{
    // Byte arrays are decoded as UTF-8 rather than through QVariant::toString.
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// Negative day counts keep the time of day as a positive fraction: -1.25 is 29 December 1899 06:00.
double dateTimeToNumber(const QDateTime &dt)
{
    const qint64 days = kDateZero.daysTo(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / kMsecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

// Inverse of dateTimeToNumber: the integer part is the day offset from kDateZero and the absolute
// fraction is the time. So 2.5 gives 1 January 1900 12:00. NaN, infinities and magnitudes over
// 3.0e6 give false.
bool numberToDateTime(double n, QDateTime &out)
{
    if (!std::isfinite(n) || std::fabs(n) > 3.0e6)
        return false;
    qint64 days = qint64(std::trunc(n));
    qint64 ms = std::llround(std::fabs(n - double(days)) * kMsecsPerDay);
    // Rounding the fraction can reach a whole day (0.9999999999 rounds to 86400000 ms). The excess
    // moves into the day count so QTime gets a valid time.
    if (ms >= kMsecsPerDay) {
        ms -= kMsecsPerDay;
        ++days;
    }
    out = QDateTime(kDateZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
    return true;
}

// The numeric view of a value, throwing with target's name when there is none. True is -1 and
// false is 0. A QTime is its fraction of a day, and other dates use the day-number scale. Text
// goes through parseDouble.
double toDoubleStrict(const QVariant &v, QMetaType::Type target)
{
    switch (kindOf(v)) {
    case Kind::Bool:
        return v.toBool() ? -1.0 : 0.0;
    case Kind::Integer:
        return v.typeId() == QMetaType::ULongLong ? double(v.toULongLong()) : double(v.toLongLong());
    case Kind::Real:
        return v.toDouble();
    case Kind::Text: {
        double d = 0;
        if (parseDouble(textOf(v), d))
            return d;
        break;
    }
    case Kind::Date:
        if (v.typeId() == QMetaType::QTime) {
            if (v.toTime().isValid())
                return double(v.toTime().msecsSinceStartOfDay()) / kMsecsPerDay;
        } else if (v.toDateTime().isValid()) {
            return dateTimeToNumber(v.toDateTime());
        }
        break;
    case Kind::Other:
        break;
    }
    castError(v, target);
}

// Values beyond about ±9.2e18 would overflow the qint64 cast, so they throw instead.
qint64 roundToInteger(double d, const QVariant &v, QMetaType::Type target)
{
    const double r = std::nearbyint(d); // half to even, as the variant conversions round
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18)
        castError(v, target);
    return qint64(r);
}

// Text is tried as an exact integer first, so large values keep every digit. Otherwise it is read
// as a double rounded half to even: "2.5" gives 2 and "3.5" gives 4. An unsigned value above the
// qint64 maximum throws. True gives -1 here.
qint64 toIntegerStrict(const QVariant &v, QMetaType::Type target)
{
    switch (kindOf(v)) {
    case Kind::Bool:
        return v.toBool() ? -1 : 0;
    case Kind::Integer:
        if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            castError(v, target);
        return v.toLongLong();
    case Kind::Text: {
        qint64 n = 0;
        if (parseInteger(textOf(v), n))
            return n;
        double d = 0;
        if (parseDouble(textOf(v), d))
            return roundToInteger(d, v, target);
        castError(v, target);
    }
    // Real, Date and Other values go through the double view, so Other throws there.
    default:
        return roundToInteger(toDoubleStrict(v, target), v, target);
    }
}

// Text accepts "true" or "false" in any case, or else any number, non-zero meaning true. Other
// kinds are true when their numeric view is non-zero, so any date except kDateZero at midnight is
// true.
bool toBoolStrict(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Bool:
        return v.toBool();
    case Kind::Text: {
        const QString t = TrimControl(textOf(v));
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseDouble(t, d))
            return d != 0;
        castError(v, QMetaType::Bool);
    }
    default:
        return toDoubleStrict(v, QMetaType::Bool) != 0;
    }
}

// A QDate becomes midnight of that day, and a QDateTime passes unchanged; a QTime is refused. Text
// is tried against the user's short date format with seconds, then with minutes, then bare, then
// as an ISO date-time and as an ISO date. Numbers are read on the day scale, so true (-1) is 29
// December 1899.
QDateTime toDateTimeStrict(const QVariant &v, QMetaType::Type target)
{
    switch (kindOf(v)) {
    case Kind::Date:
        if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
            return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
            return v.toDateTime();
        break;
    case Kind::Text: {
        const QString t = TrimControl(textOf(v));
        const QLocale loc = os::userLocale();
        const QString date = loc.dateFormat(QLocale::ShortFormat);
        for (const QString &format : {date + QStringLiteral(" HH:mm:ss"), date + QStringLiteral(" HH:mm"), date}) {
            const QDateTime dt = loc.toDateTime(t, format);
            if (dt.isValid())
                return dt;
        }
        const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
        if (iso.isValid())
            return iso;
        const QDate isoDate = QDate::fromString(t, Qt::ISODate);
        if (isoDate.isValid())
            return QDateTime(isoDate, QTime(0, 0));
        break;
    }
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Real: {
        QDateTime dt;
        if (numberToDateTime(toDoubleStrict(v, target), dt))
            return dt;
        break;
    }
    case Kind::Other:
        break;
    }
    castError(v, target);
}

// The text a user would see: "True" or "False", integers in plain digits, and reals through
// FloatToText with the user's decimal point. Dates use the short format, with the time added only
// when it isn't midnight. An invalid date gives empty text.
QString toTextStrict(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Integer:
        return v.typeId() == QMetaType::ULongLong ? QString::number(v.toULongLong()) : QString::number(v.toLongLong());
    case Kind::Real:
        return FloatToText(v.toDouble(), os::userLocale().decimalPoint());
    case Kind::Text:
        return textOf(v);
    case Kind::Date: {
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        if (!dt.isValid())
            return QString();
        QString s = os::userLocale().toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    case Kind::Other:
        if (v.canConvert<QString>())
            return v.toString();
        break;
    }
    castError(v, QMetaType::QString);
}

// The result of convert is not checked. The callers in this file pass zeros, range-checked
// integers or doubles.
QVariant ofType(QMetaType::Type type, const QVariant &value)
{
    QVariant r = value;
    r.convert(QMetaType(type));
    return r;
}

// A default-constructed instance of type, copied into the variant before the temporary is
// destroyed. Unknown or non-constructible types throw.
QVariant defaultOfType(QMetaType::Type type)
{
    const QMetaType mt(type);
    if (!mt.isValid())
        castError(QVariant(), type);
    void *p = mt.create();
    if (!p)
        castError(QVariant(), type);
    QVariant r(mt, p);
    mt.destroy(p);
    return r;
}

// Tries the exact Latin-1 name first, then a case-insensitive scan over every property, inherited
// ones included. An empty name finds nothing.
int findProperty(const QMetaObject *mo, const QString &name)
{
    if (name.isEmpty())
        return -1;
    const int exact = mo->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (QString::fromLatin1(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Missing or read-only properties are skipped silently.
void setProperty(QObject *object, const QString &name, const QVariant &value)
{
    const int index = findProperty(object->metaObject(), name);
    if (index < 0)
        return;
    const QMetaProperty prop = object->metaObject()->property(index);
    if (prop.isWritable())
        prop.write(object, value);
}

// Child widgets that belong to a compound control (the line edit of a combo or spin box)
// are that control's business, not the form's.
bool isPartOfCompound(const QWidget *w, const QWidget *form)
{
    // Walks up the parents to the form without checking the form itself.
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

// A group box whose own items are radio buttons is a radio group; its first item is item 0.
QRadioButton *firstRadioItem(const QGroupBox *group)
{
    // Only direct children count, so radio buttons nested deeper are not the group's items.
    const QList<QRadioButton *> items = group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    return items.isEmpty() ? nullptr : items.first();
}

// The space and every code unit below it, C0 controls included.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

// The value as an integer of type (Int or LongLong); every conversion error gives 0.
qint64 integerDef(const QVariant &value, QMetaType::Type type)
{
    try {
        // Values out of the target's range throw inside VarAsTypeDef, so they also give 0.
        return VarAsTypeDef(value, type).toLongLong();
    } catch (const Exception &) {
        return 0;
    }
}

// Widths beyond this are taken as a fault of the text, not as wanted.
constexpr int kMaxWidth = 256;

// d, u and x pad with zeros to the precision after any sign, so -5 with precision 3 gives "-005";
// u drops the sign and x is upper-case hex. Floats cap the precision at 18 and default to 15 for g
// and 2 otherwise; n and m use the user's locale. Other types are text cut to precision
// characters. Values that aren't numbers pass through as text.
QString formatArgument(const QVariant &arg, QChar type, int precision)
{
    switch (type.unicode()) {
    case 'd':
    case 'u':
    case 'x': {
        bool ok = false;
        const qlonglong v = arg.toLongLong(&ok);
        if (!ok)
            return arg.toString();
        QString digits = type == QLatin1Char('x') ? QString::number(v, 16).toUpper()
                                                  : QString::number(type == QLatin1Char('u') ? qAbs(v) : v);
        // The precision of an integer is its least number of digits.
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative)
            digits.remove(0, 1);
        if (precision > digits.size())
            digits = QString(qMin(precision, kMaxWidth) - digits.size(), QLatin1Char('0')) + digits;
        return negative ? QLatin1Char('-') + digits : digits;
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n':
    case 'm': {
        bool ok = false;
        const double v = arg.toDouble(&ok);
        if (!ok)
            return arg.toString();
        const int p = precision >= 0 ? qMin(precision, 18) : (type == QLatin1Char('g') ? 15 : 2);
        if (type == QLatin1Char('n') || type == QLatin1Char('m'))
            return os::userLocale().toString(v, 'f', p);
        return QString::number(v, char(type.unicode()), p);
    }
    default: {
        const QString text = arg.toString();
        return precision >= 0 ? text.left(precision) : text;
    }
    }
}

// Reads ASCII digits only and advances pos. The value is capped at 100000 so long digit runs can't
// overflow int.
int readNumber(const QString &format, int &pos)
{
    int value = 0;
    while (pos < format.size() && format.at(pos).isDigit() && format.at(pos).unicode() < 128) {
        value = qMin(value * 10 + (format.at(pos).unicode() - '0'), 100000);
        ++pos;
    }
    return value;
}

} // namespace

// Empty means an invalid QVariant, and Null means a valid one whose isNull() is true; both count.
bool VarIsEmptyOrNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Removes characters up to U+0020 from both ends only; blanks inside stay.
QString TrimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString FloatToText(double value, const QString &decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits, then the shortest form: fixed while the exponent lies in
    // -5..14, scientific ("1.5E-7", "1E20") otherwise.
    char buf[40];
    // %.14e gives 15 significant digits as d.ddddddddddddddde±XX; the digit string and the
    // exponent are cut from it.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const QString s = QString::fromLatin1(buf);
    const bool negative = s.startsWith(QLatin1Char('-'));
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString digits = s.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(QLatin1Char('.'));
    const int exponent = s.mid(e + 1).toInt();
    // For example, 123.45 leaves digits "12345" and exponent 2.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString out;
    // With exponent 2, the first three digits form the integer part: "123", the separator, then
    // "45". 0.001 gives "0", the separator, "00" and "1". 1.5e-7 goes scientific as "1", the
    // separator and "5E-7".
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const int intDigits = exponent + 1;
            if (digits.size() <= intDigits) {
                // Fewer digits than integer places are padded: 1200 has digits "12" and exponent
                // 3, giving "1200".
                out = digits + QString(intDigits - digits.size(), QLatin1Char('0'));
            } else {
                out = digits.left(intDigits) + decimalSeparator + digits.mid(intDigits);
            }
        } else {
            out = QStringLiteral("0") + decimalSeparator + QString(-exponent - 1, QLatin1Char('0')) + digits;
        }
    } else {
        out = digits.left(1);
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// Each piece is trimmed. Empty inner pieces stay, but a trailing separator adds no final empty
// piece, so "a;;b;" gives "a", "", "b". Empty text gives an empty list.
void SplitByChar(const QString &text, QStringList &list, QChar separator)
{
    list.clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            break;
        list.append(TrimControl(text.mid(start, at - start)));
        start = at + 1;
    }
    const QString rest = text.mid(start);
    if (!rest.isEmpty())
        list.append(TrimControl(rest));
}

// Each character found in from is replaced by the one at the same position in to; all others pass
// through.
QString RemoveAccents(const QString &text)
{
    static const char16_t from[] = u"áàãªâäåÁÀÃÄÅÂéèêëÉÈíìïîÍÌóòõºôÓÒÕÖúùûüÚÙÜçÇñÑÿ§";
    static const char16_t to[] = u"aaaaaaaAAAAAAeeeeEEiiiiIIoooooOOOOuuuuUUUcCnNy.";
    static_assert(sizeof from == sizeof to && sizeof from / sizeof from[0] == 48, "47 characters in the map");

    QString out = text;
    for (QChar &c : out) {
        // The bound skips the terminating zero of the array.
        for (size_t i = 0; i + 1 < sizeof from / sizeof from[0]; ++i) {
            if (c.unicode() == from[i]) {
                c = QChar(to[i]);
                break;
            }
        }
    }
    return out;
}

// Both values are built by the caller before the choice is made.
QVariant Iff(bool condition, const QVariant &a, const QVariant &b)
{
    return condition ? a : b;
}

// Empty or null values give the type's zero: 0, 0.0, kDateZero, empty text, false, or a variant
// holding nullptr for QVariant and UnknownType. For other types, a null but valid value throws,
// while an empty one yields a default-constructed value. Non-empty values are converted strictly
// and throw on failure.
QVariant VarAsTypeDef(const QVariant &value, QMetaType::Type type)
{
    if (VarIsEmptyOrNull(value)) {
        if (isIntegerTarget(type))
            return ofType(type, QVariant(0));
        switch (type) {
        case QMetaType::Double:
        case QMetaType::Float:
            return ofType(type, QVariant(0.0));
        case QMetaType::QDateTime:
            return QDateTime(kDateZero, QTime(0, 0));
        case QMetaType::QDate:
            return kDateZero;
        case QMetaType::QString:
            return QString(QLatin1String(""));
        case QMetaType::QByteArray:
            return QByteArray("");
        case QMetaType::Bool:
            return false;
        case QMetaType::QVariant:
        case QMetaType::UnknownType:
            return QVariant::fromValue(nullptr);
        default:
            if (value.isValid())
                castError(value, type);
            return defaultOfType(type);
        }
    }

    if (isIntegerTarget(type)) {
        qint64 n = toIntegerStrict(value, type);
        // True becomes 1 here in place of toIntegerStrict's -1.
        if (value.typeId() == QMetaType::Bool)
            n = value.toBool() ? 1 : 0;
        qint64 lo = 0, hi = 0;
        integerRange(type, lo, hi);
        // For example, 70000 to Short throws, as does -1 to UInt.
        if (n < lo || n > hi)
            castError(value, type);
        return ofType(type, QVariant(n));
    }
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ofType(type, QVariant(toDoubleStrict(value, type)));
    case QMetaType::QString:
        return toTextStrict(value);
    case QMetaType::QByteArray:
        return toTextStrict(value).toUtf8();
    case QMetaType::Bool:
        return toBoolStrict(value);
    case QMetaType::QDateTime:
        return toDateTimeStrict(value, type);
    case QMetaType::QDate:
        return toDateTimeStrict(value, type).date();
    case QMetaType::QVariant:
    case QMetaType::UnknownType:
        return value;
    // Types without a rule of their own rely on QVariant::convert and throw when it reports
    // failure.
    default: {
        QVariant r = value;
        if (!r.convert(QMetaType(type)))
            castError(value, type);
        return r;
    }
    }
}

int VarToIntDef(const QVariant &value)
{
    return int(integerDef(value, QMetaType::Int));
}

qint64 VarToLargeIntDef(const QVariant &value)
{
    return integerDef(value, QMetaType::LongLong);
}

// The finite check also turns NaN or an infinity into 0.
double VarToFloatDef(const QVariant &value)
{
    try {
        const double d = VarAsTypeDef(value, QMetaType::Double).toDouble();
        return std::isfinite(d) ? d : 0.0;
    } catch (const Exception &) {
        return 0.0;
    }
}

// Paths reach one level deep. In "head.tail", head is read as a QObject-pointer property or, when
// there is no such property, as the objectName of a direct child; tail is then set on it. A head
// property that isn't a QObject pointer, an empty part or a missing target sets nothing.
void SetPropByPath(QObject *component, const QString &path, const QVariant &value)
{
    if (!component || path.isEmpty())
        return;
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        setProperty(component, path, value);
        return;
    }
    const QString head = path.left(dot);
    const QString tail = path.mid(dot + 1);
    if (head.isEmpty() || tail.isEmpty())
        return;

    QObject *target = nullptr;
    const int index = findProperty(component->metaObject(), head);
    if (index >= 0) {
        const QMetaProperty prop = component->metaObject()->property(index);
        if (!(prop.metaType().flags() & QMetaType::PointerToQObject))
            return;
        target = prop.read(component).value<QObject *>();
    } else {
        target = component->findChild<QObject *>(head, Qt::FindDirectChildrenOnly);
    }
    // A tail that still holds a "." names no property, so deeper paths set nothing.
    if (target && !tail.contains(QLatin1Char('.')))
        setProperty(target, tail, value);
}

// Backslashes become slashes. A rooted or drive-lettered name replaces the folder, and an empty
// name keeps it. Then "." parts drop and ".." removes the part before it; above the root it is
// dropped, and in a relative path it stays. For example, "C:\data" and "..\x.txt" give "C:/x.txt".
QString PathCombine(const QString &folder, const QString &name)
{
    // The inputs end at their first NUL, as C strings would.
    auto prepare = [](QString s) {
        const qsizetype nul = s.indexOf(QChar(0));
        if (nul >= 0)
            s.truncate(nul);
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return s;
    };
    auto hasDrive = [](const QString &s) {
        return s.size() >= 2 && s.at(1) == QLatin1Char(':') && s.at(0).unicode() < 128 && s.at(0).isLetter();
    };
    const QString f = prepare(folder);
    const QString n = prepare(name);

    QString joined;
    if (n.isEmpty())
        joined = f;
    else if (f.isEmpty() || n.startsWith(QLatin1Char('/')) || hasDrive(n))
        joined = n;
    else
        joined = f + QLatin1Char('/') + n;
    if (joined.isEmpty())
        return QString();

    // The prefix is the drive letter and colon, plus "/" when the rest starts at the root. So
    // "C:x" has a drive but is not rooted.
    QString prefix;
    if (hasDrive(joined))
        prefix = joined.left(2);
    if (joined.mid(prefix.size()).startsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const bool rooted = prefix.endsWith(QLatin1Char('/'));
    const QString body = joined.mid(prefix.size());
    const bool trailing = body.endsWith(QLatin1Char('/'));

    QStringList parts;
    for (const QString &part : body.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty() && parts.last() != QLatin1String(".."))
                parts.removeLast();
            else if (!rooted)
                parts.append(part);
            continue;
        }
        parts.append(part);
    }
    QString result = prefix + parts.join(QLatin1Char('/'));
    // A trailing slash survives only when parts remain. An empty result becomes ".", so "a/../"
    // gives ".".
    if (trailing && !parts.isEmpty())
        result += QLatin1Char('/');
    if (result.isEmpty())
        result = QStringLiteral(".");
    // Results longer than 259 characters give empty text.
    if (result.size() > 259)
        return QString();
    return result;
}

QString DigitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

// Non-digits are dropped first. "12-3" at width 5 gives "00123", and a longer run keeps its
// leftmost digits: "123456" at width 3 gives "123". Width 0 or less gives empty text.
QString ZeroPad(const QString &text, int width)
{
    if (width <= 0)
        return QString();
    const QString digits = DigitsOnly(text);
    if (digits.size() >= width)
        return digits.left(width);
    return QString(width - digits.size(), QLatin1Char('0')) + digits;
}

// A day count from 1 January of year 1 as day 1. It adds 365 days per earlier year, one more per
// fourth earlier year, the days of the earlier months, and one more after February in a year QDate
// calls leap. Invalid dates and years before 1 give 0.
int DayNumber(const QDate &date)
{
    if (!date.isValid() || date.year() < 1)
        return 0;
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = date.year();
    const int m = date.month();
    int n = (y - 1) * 365 + (y - 1) / 4 + before[m - 1] + date.day();
    if (m > 2 && QDate::isLeapYear(y))
        ++n;
    return n;
}

int DayNumber(const QDateTime &date)
{
    return DayNumber(date.date());
}

// Positive when second is later; an invalid date counts as day 0.
int DaysBetween(const QDate &first, const QDate &second)
{
    return DayNumber(second) - DayNumber(first);
}

int DaysBetween(const QDateTime &first, const QDateTime &second)
{
    return DaysBetween(first.date(), second.date());
}

int DayOfDate(const QDateTime &date)
{
    return date.date().day();
}

int MonthOfDate(const QDateTime &date)
{
    return date.date().month();
}

int YearOfDate(const QDateTime &date)
{
    return date.date().year();
}

QString BoolToSN(bool value)
{
    return value ? QStringLiteral("S") : QStringLiteral("N");
}

// Visits every descendant widget, skipping the parts of combo and spin boxes. Plain and rich text
// editors are cleared, and a group box with radio items checks its first one. Buttons and labels
// are left alone. Any other widget gets an empty writable "text" property; then combo boxes go to
// index 0 and spin boxes to value 0.
void ClearFormFields(QWidget *form)
{
    if (!form)
        return;
    // Change handlers may delete widgets while we go, so hold guarded pointers.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *w : form->findChildren<QWidget *>())
        widgets.append(w);

    for (const QPointer<QWidget> &guard : widgets) {
        QWidget *w = guard.data();
        if (!w || isPartOfCompound(w, form))
            continue;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->clear();
            continue;
        }
        if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            rich->clear();
            continue;
        }
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (QRadioButton *first = firstRadioItem(group))
                first->setChecked(true);
            continue;
        }
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w))
            continue;
        SetPropByPath(w, QStringLiteral("text"), QString());
        // Setting the text may run a handler that deletes the widget.
        if (!guard)
            continue;
        if (qobject_cast<QComboBox *>(w))
            SetPropByPath(w, QStringLiteral("currentIndex"), 0);
        else if (qobject_cast<QAbstractSpinBox *>(w))
            SetPropByPath(w, QStringLiteral("value"), 0);
    }
}

// A spec reads %[index:][-][width][.precision]type, with the type one of d u s x f e g n m p in
// either case; p prints as x. Without an index, the argument after the last one used is taken. So
// "%1:s %s" with "a", "b", "c" gives "b c". "%%" gives "%".
QString FormatText(const QString &format, const QVariantList &args)
{
    static const QString kTypes = QStringLiteral("dusxfegnmp");
    QString out;
    out.reserve(format.size() + 16);
    int next = 0;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int pos = i + 1;
        int index = -1;
        {
            int p = pos;
            const int value = readNumber(format, p);
            if (p > pos && p < n && format.at(p) == QLatin1Char(':')) {
                index = value;
                pos = p + 1;
            }
        }
        bool left = false;
        if (pos < n && format.at(pos) == QLatin1Char('-')) {
            left = true;
            ++pos;
        }
        const int widthStart = pos;
        const int width = qMin(readNumber(format, pos), kMaxWidth);
        const bool hasWidth = pos > widthStart;
        int precision = -1;
        if (pos < n && format.at(pos) == QLatin1Char('.')) {
            ++pos;
            precision = readNumber(format, pos);
        }
        // A spec cut off by the end of the format is copied as it stands with the rest.
        if (pos >= n) {
            out += format.mid(i);
            break;
        }
        const QChar type = format.at(pos).toLower();
        const int argIndex = index >= 0 ? index : next;
        // Unknown types and missing arguments copy the whole spec unchanged.
        if (!kTypes.contains(type) || argIndex >= args.size()) {
            out += format.mid(i, pos - i + 1);
            i = pos;
            continue;
        }
        next = argIndex + 1;
        QString text = formatArgument(args.at(argIndex), type == QLatin1Char('p') ? QLatin1Char('x') : type, precision);
        // The width pads with blanks, on the right when "-" is given. The width is capped at
        // kMaxWidth, and longer text is never cut.
        if (hasWidth && text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
        i = pos;
    }
    return out;
}

// The extension keeps its dot and is found only after the last backslash, slash or colon. So
// "dir/x.tar.gz" gives ".gz" and "a.b/c" gives empty text.
QString ExtractFileExt(const QString &name)
{
    const qsizetype delimiter = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':'))});
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot > delimiter ? name.mid(dot) : QString();
}
