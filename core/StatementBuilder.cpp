/*
 * Assembles one INSERT or UPDATE statement as text from field values, for several SQL dialects.
 * SQLBegin creates the single global TvrdsItemList, SQLAddField and SQLAddWhere fill it, and
 * SQLBuild writes the statement; calling any of these three before SQLBegin throws. Each value
 * becomes a literal according to its field type, with dates laid out per dialect using the
 * regional separators. A WHERE text makes the statement an UPDATE. For the mssql dialect the
 * UPDATE may also carry change tests, so rows whose values already match are not written.
 */
#include "core/StatementBuilder.h"

#include <QDateTime>
#include <QLocale>

#include "platform/common/Exception.h"
#include "platform/common/VariantTypes.h"

#include "core/Utils.h"

std::unique_ptr<TvrdsItemList> SQLBuilder;

namespace {

// DateLiteral treats these as no date in three forms: the zero date at any time, kEmptyDate as a
// number, and kEmptyDate days after kDateZero at midnight.
const QDate kDateZero(1899, 12, 30);
constexpr int kEmptyDate = -700000;

// Case-insensitive only for ASCII letters: "Nome" matches "NOME", but accented letters must match
// exactly.
bool sameNameAZ(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// Returns the first character outside quotes that is not a letter: "dd/MM/yyyy" gives "/" and
// "HH:mm" gives ":". A space, or a format with no such character, gives the fallback.
QString separatorOf(const QString &format, const QString &fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter())
            continue;
        return c.isSpace() ? fallback : QString(c);
    }
    return fallback;
}

// Two digits with a leading zero: 7 gives "07"; larger numbers stay as they are.
QString two(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}

bool isFloatType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD;
}

bool isDateType(TFieldType t)
{
    return t == ftDate || t == ftDateTime || t == ftTimeStamp;
}

// Only Bool true, a number equal to 1 or the exact text "True" count as true; "true", 2 and an
// invalid variant give false.
bool isTrueValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (IsNumberVariant(v))
        return v.toDouble() == 1.0;
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("True");
    return false;
}

// A text is read in the builder's short date format first, with or without a time.
QDateTime dateTimeOf(const QVariant &v, const RegionalSettings &rs)
{
    if (v.typeId() == QMetaType::QString) {
        const QString t = TrimControl(v.toString());
        // The separator is quoted so QLocale reads it literally; a separator that already contains
        // a quote is used as given. With "dd/MM/yyyy" and ":" the first format is dd/MM/yyyy
        // HH':'mm':'ss.
        const QString sep = rs.timeSeparator.contains(QLatin1Char('\''))
                                ? rs.timeSeparator
                                : QLatin1Char('\'') + rs.timeSeparator + QLatin1Char('\'');
        const QLocale loc = QLocale::system();
        // Tried with seconds, then with minutes, then as the date alone; the first valid result
        // wins.
        for (const QString &format :
             {rs.shortDateFormat + QStringLiteral(" HH") + sep + QStringLiteral("mm") + sep + QStringLiteral("ss"),
              rs.shortDateFormat + QStringLiteral(" HH") + sep + QStringLiteral("mm"), rs.shortDateFormat}) {
            const QDateTime dt = loc.toDateTime(t, format);
            if (dt.isValid())
                return dt;
        }
    }
    // Non-texts, and texts no format fits, go to the generic variant conversion.
    return VarAsTypeDef(v, QMetaType::QDateTime).toDateTime();
}

} // namespace

// The separators come from the locale's short formats, with "/" and ":" when none is found.
RegionalSettings RegionalSettings::fromLocale(const QLocale &locale)
{
    RegionalSettings rs;
    rs.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    rs.dateSeparator = separatorOf(rs.shortDateFormat, QStringLiteral("/"));
    rs.timeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
    rs.decimalSeparator = locale.decimalPoint();
    return rs;
}

RegionalSettings &RegionalSettings::current()
{
    // Read once from the system locale on first use; later locale changes are not seen.
    static RegionalSettings settings = fromLocale(QLocale::system());
    return settings;
}

TvrdsItemList::TvrdsItemList(bool stripAccents, const QString &dialect, bool emptyAsNull, bool appendChangeTest)
    : AppendChangeTest(appendChangeTest),
      Dialect(dialect),
      EmptyAsNull(emptyAsNull),
      StripAccents(stripAccents)
{}

TvrdsItemList::~TvrdsItemList()
{
    // Entries go from the last to the first.
    while (!m_items.empty())
        m_items.pop_back();
}

TvrdsItem *TvrdsItemList::Find(const QString &fieldName) const
{
    for (const auto &item : m_items)
        if (sameNameAZ(item->FieldName, fieldName))
            return item.get();
    return nullptr;
}

// A name already present (ignoring ASCII case) keeps its place and its first FieldType; only the
// value and the list's current EmptyAsNull are replaced.
void TvrdsItemList::AddField(const QString &fieldName, const QVariant &value, TFieldType fieldType)
{
    if (TvrdsItem *found = Find(fieldName)) {
        found->Value = value;
        found->EmptyAsNull = EmptyAsNull;
        return;
    }
    auto item = std::make_unique<TvrdsItem>();
    item->FieldName = fieldName;
    item->Value = value;
    item->FieldType = fieldType;
    item->EmptyAsNull = EmptyAsNull;
    m_items.push_back(std::move(item));
}

// Conditions are appended with a single space and no operator, so the caller writes any AND. The
// last call's collectChangeTest is the one kept.
void TvrdsItemList::AddWhere(const QString &condition, bool collectChangeTest)
{
    WhereText += QLatin1Char(' ') + condition;
    CollectChangeTest = collectChangeTest;
}

QString TvrdsItemList::Build(const QString &tableName)
{
    TableName = tableName;
    // The WHERE text alone decides: empty gives INSERT, anything else UPDATE. Change tests are
    // gathered only for the exact dialect name "mssql".
    const bool update = !WhereText.isEmpty();
    const bool collect = update && CollectChangeTest && Dialect == QLatin1String("mssql");

    QString s = update ? QStringLiteral("UPDATE ") + tableName + QStringLiteral(" SET ")
                       : QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (");
    QString values;
    QStringList tests;
    // Example: Nome = "Ana" (ftString) and Idade = 30 (ftInteger) give INSERT INTO T (Nome,Idade)
    // VALUES('Ana',30). After SQLAddWhere("Id=1") they give UPDATE T SET Nome='Ana',Idade=30 WHERE
    // ( Id=1).
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TvrdsItem &item = *m_items[i];
        s += item.FieldName;
        if (update) {
            s += QLatin1Char('=') + Literal(item, item.EmptyAsNull);
            if (collect) {
                const QString test = ChangeTest(item);
                if (!test.isEmpty())
                    tests.append(test);
            }
        } else {
            values += Literal(item, item.EmptyAsNull);
        }
        if (i + 1 < m_items.size()) {
            s += QLatin1Char(',');
            if (!update)
                values += QLatin1Char(',');
        }
    }
    if (!update) {
        s += QStringLiteral(") VALUES(") + values + QLatin1Char(')');
    } else {
        s += QStringLiteral(" WHERE (") + WhereText + QLatin1Char(')');
        // One changed field is enough, so the tests are joined with OR. Without AppendChangeTest
        // they are still built but left out.
        if (!tests.isEmpty() && AppendChangeTest)
            s += QStringLiteral(" and (") + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    Statement = s;
    return s;
}

QString TvrdsItemList::Literal(const TvrdsItem &item, bool emptyAsNull) const
{
    const QVariant &v = item.Value;
    const bool empty = VarIsEmptyOrNull(v);
    // An empty value with emptyAsNull is NULL for every type; below, an empty value without it
    // gives the type's zero.
    if (empty && emptyAsNull)
        return QStringLiteral("NULL");

    const TFieldType t = item.FieldType;
    if (isIntegerType(t)) {
        if (empty)
            return QStringLiteral("0");
        // 64 bits for ftLargeint, so a large value is not silently written as 0.
        const qint64 n = t == ftLargeint ? VarToLargeIntDef(v) : qint64(VarToIntDef(v));
        // With emptyAsNull a zero number is also written as NULL.
        if (emptyAsNull && n == 0)
            return QStringLiteral("NULL");
        return QString::number(n);
    }
    // An empty boolean without emptyAsNull is written 0x0, because isTrueValue is false for it.
    if (t == ftBoolean)
        return isTrueValue(v) ? QStringLiteral("0x1") : QStringLiteral("0x0");
    if (isFloatType(t)) {
        if (empty)
            return QStringLiteral("0.0");
        const double d = VarToFloatDef(v);
        if (emptyAsNull && d == 0)
            return QStringLiteral("NULL");
        // The number is written with the regional separator, and its first comma is then turned
        // into a point: 3.5 in a comma locale gives "3,5", then 3.5.
        QString s = FloatToText(d, RegionalSettings::current().decimalSeparator);
        const qsizetype comma = s.indexOf(QLatin1Char(','));
        if (comma >= 0)
            s[comma] = QLatin1Char('.');
        return TrimControl(s);
    }
    if (isDateType(t))
        return DateLiteral(item);
    return TextLiteral(v, emptyAsNull);
}

QString TvrdsItemList::TextLiteral(const QVariant &value, bool emptyAsNull) const
{
    // Control characters are trimmed before and after accent removal. A text that trims to empty
    // becomes NULL with emptyAsNull, otherwise ''.
    QString s = VarIsEmptyOrNull(value) ? QString() : VarAsTypeDef(value, QMetaType::QString).toString();
    s = TrimControl(s);
    // MySQL reads a backslash in a literal as an escape, so it is written twice there.
    if (Dialect == QLatin1String("MySQL"))
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    if (StripAccents && !s.isEmpty())
        s = RemoveAccents(s);
    s = TrimControl(s);
    if (emptyAsNull && s.isEmpty())
        return QStringLiteral("NULL");
    return SQLQuoted(s);
}

QString TvrdsItemList::DateLiteral(const TvrdsItem &item) const
{
    const QVariant &v = item.Value;
    const RegionalSettings &rs = RegionalSettings::current();

    QDateTime dt;
    // An invalid variant or an invalid date gives NULL, while a null but typed variant throws with
    // the field's name.
    const bool invalidDate = (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
                             || (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid());
    if (!v.isValid() || invalidDate) {
        return QStringLiteral("NULL");
    } else if (v.isNull()) {
        throw Exception(QStringLiteral("O campo \"%1\" não tem data: um valor nulo não pode ser convertido em data.")
                            .arg(item.FieldName));
    } else if (IsNumberVariant(v) && v.toDouble() == kEmptyDate) {
        return QStringLiteral("NULL");
    } else {
        dt = dateTimeOf(v, rs);
    }
    // The zero date at any time of day and the empty date are no date. Compared as dates, so
    // the rule does not depend on the user's date format.
    if (dt.date() == kDateZero || dt == QDateTime(kDateZero.addDays(kEmptyDate), QTime(0, 0)))
        return QStringLiteral("NULL");

    const QDate d = dt.date();
    // Years outside 1 to 9999 throw; inside that range the year is padded to four digits, so year
    // 5 becomes 0005.
    if (d.year() < 1 || d.year() > 9999)
        throw Exception(
            QStringLiteral("A data do campo \"%1\" está fora do intervalo de 1 a 9999.").arg(item.FieldName));
    const QString ds = rs.dateSeparator;
    const QString dd = two(d.day());
    const QString mm = two(d.month());
    const QString yyyy = QString::number(d.year()).rightJustified(4, QLatin1Char('0'));

    // MySQL gets year, month, day; ado gets day, month, year; any other dialect gets month, day,
    // year, all with the regional date separator. Day 7 of month 3 gives 03/07/yyyy in the last
    // order.
    QString r;
    if (Dialect == QLatin1String("MySQL"))
        r = yyyy + ds + mm + ds + dd;
    else if (Dialect == QLatin1String("ado"))
        r = dd + ds + mm + ds + yyyy;
    else
        r = mm + ds + dd + ds + yyyy;
    // Only ftDateTime carries a time; ftDate and ftTimeStamp are written as the date alone.
    if (item.FieldType == ftDateTime) {
        const QTime tm = dt.time();
        const QString ts = rs.timeSeparator;
        r += QLatin1Char(' ') + two(tm.hour()) + ts + two(tm.minute()) + ts + two(tm.second());
    }
    // ado.mdb wraps the text in # marks instead of quotes.
    if (Dialect == QLatin1String("ado.mdb"))
        return QLatin1Char('#') + r + QLatin1Char('#');
    return SQLQuoted(r);
}

// Each test is true when the column differs from the new value, with a NULL column read as '' or
// 0. Field types without a rule give no test.
QString TvrdsItemList::ChangeTest(const TvrdsItem &item) const
{
    const QString &name = item.FieldName;
    const TFieldType t = item.FieldType;
    if (t == ftString)
        return QStringLiteral(" ISNULL(") + name + QStringLiteral(",'')<>") + Literal(item, false);
    if (isIntegerType(t) || isFloatType(t))
        return QStringLiteral(" ISNULL(") + name + QStringLiteral(",0)<>") + Literal(item, false);
    if (t == ftBoolean)
        return QStringLiteral(" (") + name + QStringLiteral("<>") + Literal(item, false) + QLatin1Char(')');
    if (isDateType(t)) {
        // A Null date reaches this only with EmptyAsNull on, where it was written as NULL.
        const QString lit = VarIsEmptyOrNull(item.Value) ? QStringLiteral("NULL") : Literal(item, false);
        if (lit == QLatin1String("NULL"))
            return QStringLiteral(" ISNULL(") + name + QStringLiteral(",0)<>0");
        return QStringLiteral(" ISNULL(") + name + QStringLiteral(",0)<>convert(datetime,") + lit + QLatin1Char(')');
    }
    // Memo columns are converted to varchar(4000) before the comparison.
    if (t == ftMemo)
        return QStringLiteral(" ISNULL(convert(varchar(4000),") + name + QStringLiteral("),'')<>")
               + Literal(item, false);
    return QString();
}

// NUL characters are removed and each single quote is doubled: d'água becomes 'd''água'.
QString SQLQuoted(const QString &text)
{
    QString t = text;
    t.remove(QChar(0));
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

namespace {
// Throws when SQLBegin has not run, so no statement is built from a missing list.
TvrdsItemList &builder()
{
    if (!SQLBuilder)
        throw Exception(QStringLiteral("O montador de comandos SQL não foi iniciado (SQLBegin)."));
    return *SQLBuilder;
}
} // namespace

void SQLBegin(bool stripAccents, const QString &dialect, bool emptyAsNull, bool appendChangeTest)
{
    // The old list is destroyed before the new one is made, so fields and the WHERE text never
    // carry over to the next statement.
    SQLBuilder.reset();
    SQLBuilder = std::make_unique<TvrdsItemList>(stripAccents, dialect, emptyAsNull, appendChangeTest);
}

void SQLAddField(const QString &fieldName, const QVariant &value, TFieldType fieldType)
{
    builder().AddField(fieldName, value, fieldType);
}

void SQLAddWhere(const QString &condition, bool collectChangeTest)
{
    builder().AddWhere(condition, collectChangeTest);
}

QString SQLBuild(const QString &tableName)
{
    return builder().Build(tableName);
}
