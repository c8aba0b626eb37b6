#include "platform/db/JetShim.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>

#include <iterator>
#include <sqlite3.h>

#include "platform/common/Exception.h"
#include "platform/db/FileLayer.h"
#include "platform/db/JetSemantics.h"

namespace {

using jet::errorText;

// Lexical tokens of a statement; enough to take a CREATE TABLE apart without being
// fooled by quotes, brackets, comments or parentheses inside them.
struct Token {
    enum Kind { Word, QuotedId, String, Number, Punct } kind;
    int begin;
    int end;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// Index just past a quoted run that starts at i with quote character q (doubled q escapes it).
int skipQuoted(const QString &s, int i, QChar q)
{
    const int n = s.size();
    ++i;
    while (i < n) {
        if (s.at(i) == q) {
            if (i + 1 < n && s.at(i + 1) == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

// Index just past a comment starting at i, or i when there is none.
int skipComment(const QString &s, int i)
{
    const int n = s.size();
    if (s.at(i) == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        const int e = s.indexOf(QLatin1Char('\n'), i);
        return e < 0 ? n : e + 1;
    }
    if (s.at(i) == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        const int e = s.indexOf(QLatin1String("*/"), i + 2);
        return e < 0 ? n : e + 2;
    }
    return i;
}

QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int afterComment = skipComment(s, i);
        if (afterComment != i) {
            i = afterComment;
            continue;
        }
        const int b = i;
        Token::Kind kind;
        if (c == QLatin1Char('\'')) {
            i = skipQuoted(s, i, c);
            kind = Token::String;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = skipQuoted(s, i, c);
            kind = Token::QuotedId;
        } else if (c == QLatin1Char('[')) {
            const int e = s.indexOf(QLatin1Char(']'), i + 1);
            i = e < 0 ? n : e + 1;
            kind = Token::QuotedId;
        } else if (c.isDigit()) {
            while (i < n && (isWordChar(s.at(i)) || s.at(i) == QLatin1Char('.')))
                ++i;
            kind = Token::Number;
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            kind = Token::Word;
        } else {
            ++i;
            kind = Token::Punct;
        }
        out.append({kind, b, i});
    }
    return out;
}

QString tokenText(const QString &s, const Token &t)
{
    return s.mid(t.begin, t.end - t.begin);
}

bool isPunct(const QString &s, const Token &t, char c)
{
    return t.kind == Token::Punct && s.at(t.begin) == QLatin1Char(c);
}

bool isKeyword(const QString &s, const Token &t, const char *const *words)
{
    if (t.kind != Token::Word)
        return false;
    const QString w = tokenText(s, t);
    for (const char *const *k = words; *k; ++k)
        if (w.compare(QLatin1String(*k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const char *const columnConstraintWords[] = {"CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
                                             "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS",     nullptr};
const char *const tableConstraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN", nullptr};

QString unquote(const QString &id)
{
    if (id.size() >= 2) {
        const QChar f = id.front();
        if (f == QLatin1Char('[') && id.back() == QLatin1Char(']'))
            return id.mid(1, id.size() - 2);
        if ((f == QLatin1Char('"') || f == QLatin1Char('`')) && id.back() == f) {
            QString inner = id.mid(1, id.size() - 2);
            inner.replace(QString(2, f), QString(f));
            return inner;
        }
    }
    return id;
}

// Index of the token closing the parenthesis opened at token `open`, or -1.
int closingParen(const QString &s, const QList<Token> &toks, int open)
{
    int depth = 0;
    for (int k = open; k < toks.size(); ++k) {
        if (isPunct(s, toks.at(k), '('))
            ++depth;
        else if (isPunct(s, toks.at(k), ')') && --depth == 0)
            return k;
    }
    return -1;
}

// A column's definition inside a CREATE TABLE text, as character positions.
struct ColumnSpan {
    int typeBegin = -1; // where the declared type starts (or would be inserted)
    int typeEnd = -1;
    bool hasCollate = false;
};

// Finds the column definition of `column` in the body of a CREATE TABLE statement.
// bodyBegin receives the position of the body's opening parenthesis.
bool findColumn(const QString &createSql, const QString &column, int *bodyBegin, ColumnSpan *span)
{
    const QList<Token> toks = tokenize(createSql);
    int open = -1;
    for (int k = 0; k < toks.size(); ++k)
        if (isPunct(createSql, toks.at(k), '(')) {
            open = k;
            break;
        }
    if (open < 0)
        return false;
    const int close = closingParen(createSql, toks, open);
    if (close < 0)
        return false;
    *bodyBegin = toks.at(open).begin;

    int itemStart = open + 1;
    for (int k = open + 1; k <= close; ++k) {
        const Token &t = toks.at(k);
        if (isPunct(createSql, t, '(')) {
            k = closingParen(createSql, toks, k);
            if (k < 0)
                return false;
            continue;
        }
        if (!isPunct(createSql, t, ',') && k != close)
            continue;
        // Item from itemStart to k (exclusive).
        const int first = itemStart;
        itemStart = k + 1;
        if (first >= k || isKeyword(createSql, toks.at(first), tableConstraintWords))
            continue;
        const Token &nameTok = toks.at(first);
        if (nameTok.kind != Token::Word && nameTok.kind != Token::QuotedId && nameTok.kind != Token::String)
            continue;
        if (unquote(tokenText(createSql, nameTok)).compare(column, Qt::CaseInsensitive) != 0)
            continue;

        int j = first + 1;
        while (j < k && toks.at(j).kind == Token::Word && !isKeyword(createSql, toks.at(j), columnConstraintWords))
            ++j;
        if (j > first + 1 && j < k && isPunct(createSql, toks.at(j), '(')) {
            const int c = closingParen(createSql, toks, j);
            if (c < 0 || c >= k)
                return false;
            j = c + 1;
        }
        if (j > first + 1) {
            span->typeBegin = toks.at(first + 1).begin;
            span->typeEnd = toks.at(j - 1).end;
        } else {
            span->typeBegin = span->typeEnd = nameTok.end;
        }
        static const char *const collate[] = {"COLLATE", nullptr};
        for (int m = j; m < k; ++m)
            if (isKeyword(createSql, toks.at(m), collate))
                span->hasCollate = true;
        return true;
    }
    return false;
}

// sqlite's rules for the affinity a declared type gives a column.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const QString &type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.contains(QLatin1String("BLOB")) || t.trimmed().isEmpty())
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

bool isTextAffinity(const QString &type)
{
    return affinityOf(type) == Affinity::Text;
}

QString normalisedType(const QString &type)
{
    QString t = type.toLower();
    t.remove(QRegularExpression(QStringLiteral("\\s+")));
    return t;
}

// StoreFailure when the file itself failed (sqlite's code says so), DatabaseError otherwise;
// text is sqlite's own.
[[noreturn]] void throwFailure(int sqliteCode, const QString &text)
{
    jet::throwDatabaseError(sqliteCode, text, text, QString());
}

// A failed statement of the shim: text is sqlite's own words, followed by what the caller adds.
[[noreturn]] void fail(const QSqlError &error, const QString &suffix = QString())
{
    const int code = jet::sqliteCodeOf(error);
    throwFailure(code != SQLITE_OK ? code : SQLITE_ERROR, errorText(error) + suffix);
}

// Runs one step of the rebuild; a failure carries sqlite's text.
void run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError());
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(q.lastError());
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        fail(q.lastError());
    return q.next() ? q.value(0) : QVariant();
}

// True when the table has a column that stands for the rowid (a lone INTEGER PRIMARY KEY).
bool hasRowidAlias(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(jet::quoteIdentifier(table))))
        fail(q.lastError());
    int pkColumns = 0;
    bool integer = false;
    while (q.next()) {
        if (q.value(5).toInt() > 0) {
            ++pkColumns;
            integer = q.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    return pkColumns == 1 && integer;
}

// The declared type of a column as sqlite itself reads the schema; empty when there is no such column.
QString declaredType(const QSqlDatabase &db, const QString &table, const QString &column, bool *inKey = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(jet::quoteIdentifier(table))))
        fail(q.lastError());
    while (q.next())
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0) {
            if (inKey)
                *inKey = q.value(5).toInt() > 0;
            return q.value(2).toString();
        }
    return QString();
}

// Writes the table's new CREATE text straight into the schema. Only for a change that leaves
// every stored row, key and index entry as it is: no table is copied and the file does not
// grow. False, with nothing changed, when sqlite refuses it or reads the result otherwise.
bool changeDeclaredType(const QSqlDatabase &db, const QString &table, const QString &createSql, int bodyBegin,
                        const QString &column, const QString &type)
{
    // sqlite reads the new text first (a CREATE TABLE is checked whole when it is prepared, and
    // nothing runs), as in the schema a text it refuses would leave the file unreadable.
    {
        const QByteArray check =
            (QStringLiteral("CREATE TABLE main.jet_alter_check ") + createSql.mid(bodyBegin)).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const int rc = sqlite3_prepare_v2(jet::handleOf(db), check.constData(), int(check.size()), &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            return false;
    }
    const int version = scalar(db, QStringLiteral("PRAGMA main.schema_version")).toInt();
    run(db, QStringLiteral("SAVEPOINT jet_alter_in_place"));
    try {
        run(db, QStringLiteral("PRAGMA writable_schema = ON"));
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("UPDATE main.sqlite_master SET sql = ? WHERE type = 'table' AND name = ?")))
            fail(q.lastError());
        q.addBindValue(createSql);
        q.addBindValue(table);
        if (!q.exec())
            fail(q.lastError());
        if (q.numRowsAffected() != 1)
            throw Exception(QString());
        // A new schema version makes every connection read the schema again, this one first.
        run(db, QStringLiteral("PRAGMA main.schema_version = %1").arg(qint64(version) + 1));
        run(db, QStringLiteral("PRAGMA writable_schema = OFF"));
        if (normalisedType(declaredType(db, table, column)) != normalisedType(type))
            throw Exception(QString());
        run(db, QStringLiteral("RELEASE jet_alter_in_place"));
        return true;
    } catch (const Exception &) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        q.exec(QStringLiteral("ROLLBACK TO jet_alter_in_place"));
        q.exec(QStringLiteral("RELEASE jet_alter_in_place"));
        return false;
    }
}

// An index's or trigger's text from the schema with its name put in main ("CREATE INDEX
// main.x ON t"), so that its table is looked up there and never in the temporary schema. sqlite
// stores the text without the schema name, so the schema reads as before.
QString inMain(const QString &createSql)
{
    const QList<Token> toks = tokenize(createSql);
    static const char *const create[] = {"CREATE", nullptr};
    static const char *const modifier[] = {"UNIQUE", "TEMP", "TEMPORARY", nullptr};
    static const char *const kind[] = {"INDEX", "TRIGGER", nullptr};
    static const char *const ifWord[] = {"IF", nullptr};
    int k = 0;
    if (k >= toks.size() || !isKeyword(createSql, toks.at(k), create))
        return createSql;
    ++k;
    if (k < toks.size() && isKeyword(createSql, toks.at(k), modifier))
        ++k;
    if (k >= toks.size() || !isKeyword(createSql, toks.at(k), kind))
        return createSql;
    ++k;
    if (k + 3 < toks.size() && isKeyword(createSql, toks.at(k), ifWord))
        k += 3;
    if (k >= toks.size() || (k + 1 < toks.size() && isPunct(createSql, toks.at(k + 1), '.')))
        return createSql;
    return createSql.left(toks.at(k).begin) + QStringLiteral("main.") + createSql.mid(toks.at(k).begin);
}

bool isWithoutRowid(const QString &createSql, int bodyBegin)
{
    const QList<Token> toks = tokenize(createSql);
    int open = -1;
    for (int k = 0; k < toks.size(); ++k)
        if (toks.at(k).begin == bodyBegin)
            open = k;
    const int close = open < 0 ? -1 : closingParen(createSql, toks, open);
    static const char *const without[] = {"WITHOUT", nullptr};
    for (int k = close + 1; close >= 0 && k < toks.size(); ++k)
        if (isKeyword(createSql, toks.at(k), without))
            return true;
    return false;
}

} // namespace

namespace jet {

QString errorText(const QSqlError &e)
{
    // sqlite's own words where it has any; Qt's when the driver refused the statement itself.
    const QString db = e.databaseText();
    if (db.isEmpty() || db == QLatin1String("not an error"))
        return e.driverText();
    return db;
}

QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString translateDateLiterals(const QString &sql)
{
    if (!sql.contains(QLatin1Char('#')))
        return sql;
    static const QRegularExpression literal(QStringLiteral(
        "#\\s*(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*#"));
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        int next = skipComment(sql, i);
        if (next == i) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                next = skipQuoted(sql, i, c);
            else if (c == QLatin1Char('[')) {
                const int e = sql.indexOf(QLatin1Char(']'), i + 1);
                next = e < 0 ? n : e + 1;
            }
        }
        if (next != i) {
            out += QStringView(sql).mid(i, next - i);
            i = next;
            continue;
        }
        if (c == QLatin1Char('#')) {
            const QRegularExpressionMatch m =
                literal.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const QDate date(m.captured(4).toInt(), m.captured(1).toInt(), m.captured(3).toInt());
                const bool hasTime = m.capturedLength(5) > 0;
                const QTime time = hasTime ? QTime(m.captured(5).toInt(), m.captured(6).toInt(),
                                                   m.capturedLength(7) > 0 ? m.captured(7).toInt() : 0)
                                           : QTime(0, 0);
                if (date.isValid() && time.isValid()) {
                    out += QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd"));
                    if (hasTime)
                        out += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
                    out += QLatin1Char('\'');
                    i = m.capturedEnd(0);
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

bool parseAlterColumn(const QString &sql, AlterColumn *out)
{
    static const QString ident = QStringLiteral("(\\w+|\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|`(?:[^`]|``)+`)");
    static const QRegularExpression re(
        QStringLiteral("^\\s*alter\\s+table\\s+") + ident + QStringLiteral("\\s+alter\\s+column\\s+") + ident
            + QStringLiteral("\\s+(.*?)[\\s;]*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return false;
    if (out) {
        out->table = unquote(m.captured(1));
        out->column = unquote(m.captured(2));
        out->type = m.captured(3).trimmed();
    }
    return true;
}

void alterColumn(const QSqlDatabase &db, const QString &table, const QString &column, const QString &type)
{
    // Only a plain type name goes into the rebuilt schema: words and an optional (n[,m]).
    static const QRegularExpression typeRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(?:\\s+[A-Za-z_][A-Za-z0-9_]*)*\\s*(?"
                                                          ":\\(\\s*[+-]?\\d+\\s*(?:,\\s*[+-]?\\d+\\s*)?\\))?$"));
    bool typeOk = typeRe.match(type).hasMatch();
    if (typeOk) {
        for (const QString &w : type.split(QRegularExpression(QStringLiteral("[\\s(]+")), Qt::SkipEmptyParts))
            for (const char *const *k = columnConstraintWords; *k; ++k)
                if (w.compare(QLatin1String(*k), Qt::CaseInsensitive) == 0)
                    typeOk = false;
    }
    if (!typeOk)
        throw Exception(QStringLiteral("Tipo de coluna inválido: \"%1\".").arg(type));

    sqlite3 *handle = handleOf(db);
    if (!handle || !db.isOpen())
        throw Exception(QStringLiteral("A conexão com o banco de dados não está aberta."));

    // The real table, found by its name without regard to case, as sqlite resolves names.
    QString realName, createSql;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'table'")))
            fail(q.lastError());
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (name.compare(table, Qt::CaseInsensitive) == 0
                && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                realName = name;
                createSql = q.value(1).toString();
                break;
            }
        }
    }
    if (realName.isEmpty())
        throw Exception(QStringLiteral("Tabela \"%1\" não encontrada.").arg(table));

    int bodyBegin = -1;
    ColumnSpan span;
    if (!findColumn(createSql, column, &bodyBegin, &span))
        throw Exception(QStringLiteral("Coluna \"%1\" não encontrada na tabela \"%2\".").arg(column, realName));

    const QString oldType = createSql.mid(span.typeBegin, span.typeEnd - span.typeBegin);
    if (normalisedType(oldType) == normalisedType(type))
        return;

    if (scalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt() != 0)
        throw Exception(
            QStringLiteral("A coluna \"%1\" não pode ser alterada com chaves estrangeiras ativas.").arg(column));

    // Every text column compares by the catalogue's text rules.
    QString newType = type;
    if (isTextAffinity(type) && !span.hasCollate)
        newType += QLatin1String(" COLLATE NOCASE");
    const QString prefix = span.typeBegin == span.typeEnd ? QStringLiteral(" ") : QString();
    QString newSql = createSql;
    newSql.replace(span.typeBegin, span.typeEnd - span.typeBegin, prefix + newType);

    // sqlite keeps no declared length, so a new length, or another name of the same affinity,
    // changes no stored value. A new collation reorders indexes, and INTEGER on a key column
    // can make it the rowid or stop it being one: those need the table copied.
    bool inKey = false;
    declaredType(db, realName, column, &inKey);
    const bool integerKey =
        inKey
        && (normalisedType(oldType) == QLatin1String("integer") || normalisedType(type) == QLatin1String("integer"));
    if (affinityOf(oldType) == affinityOf(type) && newType == type && !integerKey
        && changeDeclaredType(db, realName, newSql, bodyBegin, column, type))
        return;

    const QString body = newSql.mid(bodyBegin);

    QList<QString> dependents;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT tbl_name, sql FROM main.sqlite_master "
                                   "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY rowid")))
            fail(q.lastError());
        while (q.next())
            if (q.value(0).toString().compare(realName, Qt::CaseInsensitive) == 0)
                dependents.append(q.value(1).toString());
    }

    QStringList columns;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA main.table_xinfo(%1)").arg(quoteIdentifier(realName))))
            fail(q.lastError());
        while (q.next())
            if (q.value(6).toInt() == 0) // generated columns cannot be copied
                columns.append(quoteIdentifier(q.value(1).toString()));
    }

    QString tempName = QStringLiteral("jet_alter_") + realName;
    while (
        scalar(db, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE lower(name) = lower(?)"), {tempName})
            .toInt()
        > 0)
        tempName += QLatin1Char('_');

    const bool hasSequence =
        scalar(db, QStringLiteral(
                       "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"))
            .toInt()
        > 0;
    const QVariant sequence =
        hasSequence ? scalar(db, QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ?"), {realName})
                    : QVariant();
    const int legacyAlter = scalar(db, QStringLiteral("PRAGMA legacy_alter_table")).toInt();
    const bool ownTransaction = sqlite3_get_autocommit(handle) != 0;

    // Every name in main: sqlite looks an unqualified name up in the temporary schema first.
    const QString target = QStringLiteral("main.") + quoteIdentifier(realName);
    const QString temp = QStringLiteral("main.") + quoteIdentifier(tempName);
    run(db, QStringLiteral("SAVEPOINT jet_alter_column"));
    try {
        const bool oldAlias = hasRowidAlias(db, realName);
        run(db, QStringLiteral("CREATE TABLE %1 %2").arg(temp, body));
        // Without a rowid column of its own, the table's rowids are carried over explicitly.
        const bool keepRowid = !isWithoutRowid(createSql, bodyBegin) && !oldAlias && !hasRowidAlias(db, tempName);
        const QString list = (keepRowid ? QStringLiteral("rowid, ") : QString()) + columns.join(QStringLiteral(", "));
        run(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(temp, list, target));
        run(db, QStringLiteral("DROP TABLE %1").arg(target));
        // Legacy renaming leaves views and other tables' triggers alone; this table's own
        // indexes and triggers went with DROP TABLE and are made again below.
        run(db, QStringLiteral("PRAGMA legacy_alter_table = ON"));
        run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, quoteIdentifier(realName)));
        run(db, QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacyAlter));
        for (const QString &sql : dependents)
            run(db, inMain(sql));
        if (sequence.isValid() && !sequence.isNull()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
            q.addBindValue(sequence);
            q.addBindValue(realName);
            if (!q.exec())
                fail(q.lastError());
            if (q.numRowsAffected() == 0) {
                q.prepare(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"));
                q.addBindValue(realName);
                q.addBindValue(sequence);
                if (!q.exec())
                    fail(q.lastError());
            }
        }
        run(db, QStringLiteral("RELEASE jet_alter_column"));
    } catch (...) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacyAlter));
        q.exec(QStringLiteral("ROLLBACK TO jet_alter_column"));
        q.exec(QStringLiteral("RELEASE jet_alter_column"));
        if (ownTransaction && !sqlite3_get_autocommit(handle))
            q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void execute(const QSqlDatabase &db, const QString &sql)
{
    if (sql.trimmed().isEmpty())
        throw Exception(QStringLiteral("Comando SQL vazio."));
    // Every failure names its statement, for the log; what people are told comes from its code.
    const QString withStatement = QStringLiteral("\n\n") + sql;
    try {
        AlterColumn alter;
        if (parseAlterColumn(sql, &alter)) {
            alterColumn(db, alter.table, alter.column, alter.type);
            return;
        }
        QSqlQuery q(db);
        if (!q.exec(translateDateLiterals(sql)))
            fail(q.lastError());
    } catch (const StoreFailure &e) {
        throw StoreFailure(e.message() + withStatement, e.code(), e.busy(), e.driverText(), sql);
    } catch (const DatabaseError &e) {
        throw DatabaseError(e.message() + withStatement, e.code(), e.busy(), e.driverText(), sql);
    } catch (const Exception &e) {
        // The alter layer's own refusals: a type, a table or a column it cannot take.
        throw DatabaseError(e.message() + withStatement, SQLITE_ERROR, false, e.message(), sql);
    }
}

} // namespace jet

namespace {

// The catalogue's own tables as a script statement finds them: the main schema's ordinary and
// virtual tables (the full-text index and its shadow tables), by lower-case name.
struct CatalogueTables {
    QSet<QString> tables;
    QSet<QString> virtualTables;
};

[[noreturn]] void failOn(sqlite3 *handle, int code)
{
    throwFailure(code, QString::fromUtf8(sqlite3_errmsg(handle)));
}

int schemaVersion(sqlite3 *handle)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA main.schema_version", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        failOn(handle, sqlite3_extended_errcode(handle));
    return version;
}

CatalogueTables readCatalogueTables(sqlite3 *handle)
{
    CatalogueTables out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT name, sql FROM main.sqlite_master WHERE type = 'table'", -1, &stmt, nullptr)
        != SQLITE_OK)
        failOn(handle, sqlite3_extended_errcode(handle));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLower();
        const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        out.tables.insert(name);
        if (sql.simplified().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            out.virtualTables.insert(name);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        failOn(handle, sqlite3_extended_errcode(handle));
    return out;
}

// The catalogue's tables, read again when the schema changed: every change of it, by this
// connection or another, gives the file a new schema version.
const CatalogueTables &catalogueTables(sqlite3 *handle)
{
    struct Cached {
        sqlite3 *handle = nullptr;
        QByteArray file;
        int version = -1;
        CatalogueTables tables;
    };
    thread_local Cached cached;
    const int version = schemaVersion(handle);
    const char *name = sqlite3_db_filename(handle, "main");
    const QByteArray file(name ? name : "");
    if (cached.handle != handle || cached.version != version || cached.file != file) {
        cached.tables = readCatalogueTables(handle);
        cached.handle = handle;
        cached.version = version;
        cached.file = file;
    }
    return cached.tables;
}

// A shadow table of a virtual one ("conv_fts_data" of "conv_fts"): the index's own storage.
bool isShadowTable(const CatalogueTables &catalogue, const QString &lowerName)
{
    for (const QString &v : catalogue.virtualTables)
        if (lowerName.size() > v.size() + 1 && lowerName.startsWith(v) && lowerName.at(v.size()) == QLatin1Char('_'))
            return true;
    return false;
}

// The private table table names, as privateTables spells it; empty for any other table.
QString privateName(const QStringList &privateTables, const QString &table)
{
    if (!table.isEmpty())
        for (const QString &name : privateTables)
            if (name.compare(table, Qt::CaseInsensitive) == 0)
                return name;
    return QString();
}

// name is one of names (a list ending with nullptr), letter case ignored.
bool isNamed(const char *name, const char *const *names)
{
    for (const char *const *n = names; *n; ++n)
        if (qstricmp(name, *n) == 0)
            return true;
    return false;
}

// The functions a catalogue script's statements may call: deterministic ones on text, numbers
// and nulls, and the aggregates. Nothing that reads the machine or the library (fts3_tokenizer
// hands out and takes in memory addresses), makes large values, or differs from station to
// station (random, the clock); match is the full-text index's search.
bool isScriptFunction(const char *name)
{
    static const char *const allowed[] = {"abs",    "avg",     "char",   "coalesce",  "count",  "glob",  "group_concat",
                                          "hex",    "ifnull",  "iif",    "instr",     "length", "like",  "lower",
                                          "ltrim",  "match",   "max",    "min",       "nullif", "quote", "replace",
                                          "round",  "rtrim",   "substr", "substring", "sum",    "total", "trim",
                                          "typeof", "unicode", "upper",  nullptr};
    return isNamed(name, allowed);
}

// The functions sqlite's own statements of a CREATE, DROP or ALTER call on the schema table;
// no statement of a script can call the sqlite_ ones itself.
bool isSchemaFunction(const char *name)
{
    static const char *const allowed[] = {"printf",
                                          "sqlite_drop_column",
                                          "sqlite_rename_column",
                                          "sqlite_rename_quotefix",
                                          "sqlite_rename_table",
                                          "sqlite_rename_test",
                                          nullptr};
    return isNamed(name, allowed);
}

// Why a script statement was refused, in the interface languages (Portuguese, English, Spanish).
enum class Refusal {
    Table,
    OtherDatabase,
    NotCatalogue,
    IndexDirectly,
    Function,
    Transaction,
    Temporary,
    Trigger,
    View,
    VirtualTable,
    Recursive,
    Action,
    NoStatement,
    SecondStatement,
    ControlCharacter,
    ConflictRollback,
};

QString refusalPhrase(int languageId, Refusal refusal)
{
    // In the order of Refusal.
    static const char *const phrases[][3] = {
        {"a tabela %1", "the table %1", "la tabla %1"},
        {"objetos temporários ou de outro banco de dados (%1)", "temporary objects or those of another database (%1)",
         "objetos temporales o de otra base de datos (%1)"},
        {"a tabela %1, que não é do catálogo", "the table %1, which is not the catalogue's",
         "la tabla %1, que no es del catálogo"},
        {"o índice %1 diretamente", "the index %1 directly", "el índice %1 directamente"},
        {"a função %1", "the function %1", "la función %1"},
        {"BEGIN, COMMIT, ROLLBACK ou SAVEPOINT", "BEGIN, COMMIT, ROLLBACK or SAVEPOINT",
         "BEGIN, COMMIT, ROLLBACK o SAVEPOINT"},
        {"objetos temporários", "temporary objects", "objetos temporales"},
        {"gatilhos (CREATE TRIGGER)", "triggers (CREATE TRIGGER)", "disparadores (CREATE TRIGGER)"},
        {"visões (VIEW)", "views (VIEW)", "vistas (VIEW)"},
        {"tabelas virtuais novas", "new virtual tables", "tablas virtuales nuevas"},
        {"consultas recursivas (WITH RECURSIVE)", "recursive queries (WITH RECURSIVE)",
         "consultas recursivas (WITH RECURSIVE)"},
        {"a ação %1 do banco de dados", "the database action %1", "la acción %1 de la base de datos"},
        {"um texto que não começa por um comando", "a text that does not begin with a statement",
         "un texto que no empieza por un comando"},
        {"mais de um comando na mesma linha", "more than one statement on the same line",
         "más de un comando en la misma línea"},
        {"o caractere de controle U+%1", "the control character U+%1", "el carácter de control U+%1"},
        {"ROLLBACK como resolução de conflito (OR ROLLBACK, ON CONFLICT ROLLBACK)",
         "ROLLBACK as a conflict resolution (OR ROLLBACK, ON CONFLICT ROLLBACK)",
         "ROLLBACK como resolución de conflictos (OR ROLLBACK, ON CONFLICT ROLLBACK)"},
    };
    static_assert(std::size(phrases) == std::size_t(Refusal::ConflictRollback) + 1, "a phrase for each refusal");
    const int l = (languageId == 1 || languageId == 2) ? languageId : 0;
    return QString::fromUtf8(phrases[int(refusal)][l]);
}

// what: a phrase of refusalPhrase, or a keyword (PRAGMA, SELECT) as written.
QString refusalText(int languageId, const QString &what)
{
    static const char *const texts[] = {"comando recusado: um script de atualização não pode usar %1",
                                        "statement refused: an update script cannot use %1",
                                        "comando rechazado: un script de actualización no puede usar %1"};
    const int l = (languageId == 1 || languageId == 2) ? languageId : 0;
    return QString::fromUtf8(texts[l]).arg(what);
}

// What a script statement may do, asked by SQLite for every action of the statement, of the
// triggers it fires and of the statements the full-text index runs for it.
struct ScriptGuard {
    CatalogueTables catalogue;
    QStringList privateTables;
    int languageId = 0;           // the language of refused
    bool active = false;          // a line of the script is being compiled or run
    bool trusted = false;         // the shim's own statements of the line
    bool schemaStatement = false; // CREATE, DROP or ALTER: sqlite writes its schema table
    bool running = false;         // compiled: what is asked now is the index's own work
    QString creating;             // the table a CREATE TABLE makes, lower case
    QString refused;              // why the statement was refused
};

int authorizeScript(void *data, int action, const char *a1, const char *a2, const char *database, const char *trigger)
{
    auto *guard = static_cast<ScriptGuard *>(data);
    // Between the lines the connection is the program's own.
    if (!guard->active || guard->trusted)
        return SQLITE_OK;
    auto refuse = [guard](const QString &what) {
        if (guard->refused.isEmpty())
            guard->refused = what;
        return SQLITE_DENY;
    };
    const auto phrase = [guard](Refusal r) { return refusalPhrase(guard->languageId, r); };
    const QString name1 = a1 ? QString::fromUtf8(a1) : QString();
    const QString name2 = a2 ? QString::fromUtf8(a2) : QString();
    const bool inMain = database && qstricmp(database, "main") == 0;
    const auto isPrivate = [guard](const QString &table) {
        return !privateName(guard->privateTables, table).isEmpty();
    };
    // A table of the catalogue: in main, in its schema, neither sqlite's own nor private.
    const auto isCatalogueIn = [&](bool main, const QString &table) {
        return main && !table.isEmpty() && guard->catalogue.tables.contains(table.toLower())
               && !table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) && !isPrivate(table);
    };
    const auto isCatalogue = [&](const QString &table) { return isCatalogueIn(inMain, table); };
    // sqlite's schema tables, written and read by its own statements (of a CREATE, DROP or ALTER,
    // and when it first reads a virtual table's schema); sqlite refuses a script's own writes to
    // them. Only those statements touch the AUTOINCREMENT numbers and the index statistics.
    const auto isSchemaTable = [&](const QString &table) {
        for (const char *t : {"sqlite_master", "sqlite_temp_master", "sqlite_schema", "sqlite_temp_schema"})
            if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return true;
        return guard->schemaStatement
               && (table.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0
                   || table.startsWith(QLatin1String("sqlite_stat"), Qt::CaseInsensitive));
    };
    const auto table = [&](const QString &t) {
        if (isPrivate(t))
            return refuse(phrase(Refusal::Table).arg(t));
        if (!inMain)
            return refuse(phrase(Refusal::OtherDatabase).arg(t));
        return refuse(phrase(Refusal::NotCatalogue).arg(t));
    };
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        if (isSchemaTable(name1))
            return SQLITE_OK;
        // A table read for its rows only (a join's rowid, count(*)) comes without a column and
        // without its database: no value of it is read.
        if (!database && a2 && !*a2 && guard->catalogue.tables.contains(name1.toLower()) && !isPrivate(name1))
            return SQLITE_OK;
        // The columns of the table a CREATE TABLE makes, read by its CHECK and generated columns.
        if (guard->schemaStatement && !guard->creating.isEmpty() && name1.toLower() == guard->creating
            && (!database || inMain))
            return SQLITE_OK;
        return isCatalogue(name1) ? SQLITE_OK : table(name1);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (isSchemaTable(name1))
            return SQLITE_OK;
        if (!isCatalogue(name1))
            return table(name1);
        // The full-text index is kept by the catalogue's own triggers (a DROP TABLE of the index
        // empties it first), and its tables by the index itself while the statement runs.
        if (!trigger && !guard->schemaStatement && guard->catalogue.virtualTables.contains(name1.toLower()))
            return refuse(phrase(Refusal::IndexDirectly).arg(name1));
        if (!guard->running && isShadowTable(guard->catalogue, name1.toLower()))
            return refuse(phrase(Refusal::IndexDirectly).arg(name1));
        return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
        if (inMain && !isPrivate(name1)) {
            guard->creating = name1.toLower();
            return SQLITE_OK;
        }
        return table(name1);
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TRIGGER: // also when a DROP TABLE takes its table's triggers with it
        if (!guard->running && isShadowTable(guard->catalogue, name2.toLower()))
            return refuse(phrase(Refusal::IndexDirectly).arg(name2));
        return isCatalogue(name2) ? SQLITE_OK : table(name2);
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VTABLE:
        // The index drops its own tables while its DROP TABLE runs.
        if (!guard->running && isShadowTable(guard->catalogue, name1.toLower()))
            return refuse(phrase(Refusal::IndexDirectly).arg(name1));
        return isCatalogue(name1) ? SQLITE_OK : table(name1);
    case SQLITE_ALTER_TABLE: {
        // a1 is the database, a2 the table.
        const bool mainTable = qstricmp(a1 ? a1 : "", "main") == 0;
        if (!guard->running && isShadowTable(guard->catalogue, name2.toLower()))
            return refuse(phrase(Refusal::IndexDirectly).arg(name2));
        if (isCatalogueIn(mainTable, name2))
            return SQLITE_OK;
        return refuse(phrase(Refusal::Table).arg(name2));
    }
    case SQLITE_FUNCTION:
        if (a2 && (isScriptFunction(a2) || (guard->schemaStatement && isSchemaFunction(a2))))
            return SQLITE_OK;
        return refuse(phrase(Refusal::Function).arg(name2));
    case SQLITE_PRAGMA:
        // The full-text index asks whether another connection changed the file; it sets nothing.
        if (a1 && qstricmp(a1, "data_version") == 0 && !a2)
            return SQLITE_OK;
        return refuse(QStringLiteral("PRAGMA"));
    case SQLITE_ATTACH:
        return refuse(QStringLiteral("ATTACH"));
    case SQLITE_DETACH:
        return refuse(QStringLiteral("DETACH"));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // The script runs in one transaction of the replay; it does not end it.
        return refuse(phrase(Refusal::Transaction));
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
        return refuse(phrase(Refusal::Temporary));
    case SQLITE_CREATE_TRIGGER:
        return refuse(phrase(Refusal::Trigger));
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        return refuse(phrase(Refusal::View));
    case SQLITE_CREATE_VTABLE:
        return refuse(phrase(Refusal::VirtualTable));
    case SQLITE_RECURSIVE:
        return refuse(phrase(Refusal::Recursive));
    case SQLITE_REINDEX:
        // A CREATE INDEX fills its new index.
        if (guard->schemaStatement && inMain)
            return SQLITE_OK;
        return refuse(QStringLiteral("REINDEX"));
    case SQLITE_ANALYZE:
        return refuse(QStringLiteral("ANALYZE"));
    default:
        return refuse(phrase(Refusal::Action).arg(action));
    }
}

// The first word of a statement, comments and blanks before it skipped.
QString firstWord(const QString &sql)
{
    int i = 0;
    const int n = int(sql.size());
    for (;;) {
        while (i < n && sql.at(i).isSpace())
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && (sql.at(j).isLetter() || sql.at(j) == QLatin1Char('_')))
        ++j;
    return sql.mid(i, j - i);
}

// The new name of an "ALTER TABLE t RENAME TO name", unquoted; empty for any other statement.
QString renamedTo(const QString &sql)
{
    const QList<Token> toks = tokenize(sql);
    static const char *const rename[] = {"RENAME", nullptr};
    static const char *const to[] = {"TO", nullptr};
    for (int k = 0; k + 2 < toks.size(); ++k)
        if (isKeyword(sql, toks.at(k), rename) && isKeyword(sql, toks.at(k + 1), to))
            return unquote(tokenText(sql, toks.at(k + 2)));
    return QString();
}

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

bool isWordToken(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::QuotedId;
}

bool isWord(const QString &s, const Token &t, const char *word)
{
    return t.kind == Token::Word && tokenText(s, t).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// sqlite's schema tables: only its own statements read them.
bool isSchemaTableName(const QString &lowerName)
{
    static const char *const names[] = {"sqlite_master",   "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema",
                                        "sqlite_sequence", "sqlite_stat1",  "sqlite_stat2",       "sqlite_stat3",
                                        "sqlite_stat4",    nullptr};
    return isNamed(lowerName.toUtf8().constData(), names);
}

// What a line's own text may not hold, seen before sqlite compiles it: the schema tables named,
// a call of the functions that only sqlite's own statements of a CREATE, DROP or ALTER may
// call, ROLLBACK as a conflict resolution (it would end the script's transaction), and a
// DEFAULT that is the clock. The expressions after DEFAULT, AS and CHECK go to expressions:
// sqlite never asks the authorizer about a default, nor about a column an ALTER TABLE adds, so
// they are compiled alone for it.
QString textRefusal(const QString &sql, int languageId, QStringList *expressions)
{
    const auto phrase = [languageId](Refusal r) { return refusalPhrase(languageId, r); };
    const QList<Token> toks = tokenize(sql);
    for (int k = 0; k < toks.size(); ++k) {
        const Token &t = toks.at(k);
        if (!isWordToken(t))
            continue;
        // Most words are none of these: compared in place, without a copy.
        const QString quoted = t.kind == Token::QuotedId ? unquote(tokenText(sql, t)) : QString();
        const QStringView name = t.kind == Token::Word ? QStringView(sql).mid(t.begin, t.end - t.begin) : quoted;
        const auto is = [&name](const char *word) {
            return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        };
        const bool call = k + 1 < toks.size() && isPunct(sql, toks.at(k + 1), '(');
        const bool sqliteName = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
        if (sqliteName && isSchemaTableName(name.toString().toLower()))
            return phrase(Refusal::Table).arg(name.toString());
        if (call && (sqliteName || is("printf") || is("format"))) {
            // A name after TABLE, INTO, ON, REFERENCES or a schema's "." is a table's, not a function's.
            const Token *prev = k > 0 ? &toks.at(k - 1) : nullptr;
            const bool tableName =
                prev
                && (isPunct(sql, *prev, '.') || isWord(sql, *prev, "TABLE") || isWord(sql, *prev, "INTO")
                    || isWord(sql, *prev, "ON") || isWord(sql, *prev, "REFERENCES"));
            if (!tableName)
                return phrase(Refusal::Function).arg(name.toString().toLower());
        }
        if (t.kind != Token::Word)
            continue;
        if (is("rollback") && k > 0 && (isWord(sql, toks.at(k - 1), "OR") || isWord(sql, toks.at(k - 1), "CONFLICT")))
            return phrase(Refusal::ConflictRollback);
        const bool isDefault = is("default");
        if (isDefault && k + 1 < toks.size())
            for (const char *clock : {"current_time", "current_date", "current_timestamp"})
                if (isWord(sql, toks.at(k + 1), clock))
                    return phrase(Refusal::Function).arg(QLatin1String(clock));
        if (call && (isDefault || is("as") || is("check"))) {
            const int close = closingParen(sql, toks, k + 1);
            if (close > k + 1)
                *expressions << sql.mid(toks.at(k + 1).begin, toks.at(close).end - toks.at(k + 1).begin);
        }
    }
    return QString();
}

} // namespace

namespace jet {

struct ScriptSession::State {
    sqlite3 *handle = nullptr;
    QSqlDatabase db;
    ScriptGuard guard;
    ScriptLimits limits;
    std::function<bool()> stop;
    bool tablesStale = false;
    // Put back at the end.
    int defensive = 0;
    int length = 0;
    int likePattern = 0;
    qint64 maxPages = 0;
    // The line running now.
    bool lineRunning = false;
    bool stopped = false;
    bool timedOut = false;
    QElapsedTimer clock;
    qint64 lastAsked = 0;
    FileWatch files;
    qint64 pageLimit = 0;
    qint64 pageSize = 0;
    Statement pageCount;

    // One of the shim's own statements, with the guard out of its way; a number or -1.
    qint64 own(const char *sql)
    {
        guard.trusted = true;
        Statement st;
        qint64 value = -1;
        if (sqlite3_prepare_v2(handle, sql, -1, &st.stmt, nullptr) == SQLITE_OK && sqlite3_step(st.stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(st.stmt, 0);
        guard.trusted = false;
        return value;
    }

    qint64 pages()
    {
        guard.trusted = true;
        if (!pageCount.stmt)
            sqlite3_prepare_v2(handle, "PRAGMA main.page_count", -1, &pageCount.stmt, nullptr);
        qint64 n = -1;
        if (pageCount.stmt && sqlite3_step(pageCount.stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(pageCount.stmt, 0);
        sqlite3_reset(pageCount.stmt);
        guard.trusted = false;
        return n;
    }

    // The file may grow by the line's bound from where it is now; set again only when that moved
    // by more than a sixteenth of the bound, so most lines run no statement of their own for it.
    void boundPages()
    {
        if (limits.catalogueBytes <= 0 || pageSize <= 0 || maxPages <= 0)
            return;
        const qint64 count = pages();
        if (count < 0)
            return;
        const qint64 bound = qMax<qint64>(1, limits.catalogueBytes / pageSize);
        const qint64 wanted = qMin(maxPages, count + bound);
        if (pageLimit > count && (wanted == pageLimit || (wanted < maxPages && qAbs(wanted - pageLimit) < bound / 16)))
            return;
        const QByteArray sql = "PRAGMA main.max_page_count = " + QByteArray::number(wanted);
        const qint64 set = own(sql.constData());
        pageLimit = set > 0 ? set : wanted;
    }

    bool pageBoundActive() const { return limits.catalogueBytes > 0 && pageLimit > 0 && pageLimit < maxPages; }

    static int progress(void *data)
    {
        auto *d = static_cast<State *>(data);
        if (!d->lineRunning)
            return 0;
        if (d->stopped || d->timedOut)
            return 1;
        const qint64 ms = d->clock.elapsed();
        if (d->limits.milliseconds > 0 && ms > d->limits.milliseconds) {
            d->timedOut = true;
            return 1;
        }
        if (d->stop && ms - d->lastAsked >= 30) {
            d->lastAsked = ms;
            // Nothing may unwind through sqlite's frames.
            try {
                d->stopped = d->stop();
            } catch (...) {
                d->stopped = true;
            }
            return d->stopped ? 1 : 0;
        }
        return 0;
    }

    // Why a line failed: the run's stop, a bound of the line, the file, or the line itself.
    [[noreturn]] void failed(int code, const QString &text, const QString &sql)
    {
        const int l = guard.languageId;
        const int lang = (l == 1 || l == 2) ? l : 0;
        if (stopped)
            throw StatementCancelled(text + QStringLiteral("\n\n") + sql);
        if (timedOut) {
            static const char *const texts[] = {"comando interrompido: a linha levou mais de %1 s",
                                                "statement stopped: the line ran for more than %1 s",
                                                "comando interrumpido: la línea tardó más de %1 s"};
            throw LineBoundExceeded(QString::fromUtf8(texts[lang]).arg(qMax<qint64>(1, limits.milliseconds / 1000))
                                    + QStringLiteral("\n\n") + sql);
        }
        // A file system that failed is no bound of the line's: the disk was full already, or
        // something else filled it.
        if (!files.fileFailed) {
            const bool full = (code & 0xff) == SQLITE_FULL;
            if (files.temporaryExceeded) {
                static const char *const texts[] = {
                    "comando interrompido: a linha ocuparia mais de %1 MB em arquivos temporários",
                    "statement stopped: the line would take more than %1 MB of temporary files",
                    "comando interrumpido: la línea ocuparía más de %1 MB en archivos temporales"};
                throw LineBoundExceeded(QString::fromUtf8(texts[lang]).arg(limits.temporaryBytes >> 20)
                                        + QStringLiteral("\n\n") + sql);
            }
            if (full && pageBoundActive()) {
                static const char *const texts[] = {
                    "comando interrompido: a linha acrescentaria mais de %1 MB ao catálogo",
                    "statement stopped: the line would add more than %1 MB to the catalogue",
                    "comando interrumpido: la línea añadiría más de %1 MB al catálogo"};
                throw LineBoundExceeded(QString::fromUtf8(texts[lang]).arg(limits.catalogueBytes >> 20)
                                        + QStringLiteral("\n\n") + sql);
            }
        }
        if (!guard.refused.isEmpty())
            throw Exception(refusalText(l, guard.refused) + QStringLiteral("\n\n") + sql);
        throwFailure(code, text + QStringLiteral("\n\n") + sql);
    }
};

ScriptLimits scriptLimitsFor(qint64 catalogueBytes)
{
    ScriptLimits limits;
    // bench_scriptbounds: the slowest of the catalogue's own statements on 1,000,000 conversions
    // (an update of every row, an alter column that rebuilds the table) take some seconds; it may at most copy the
    // catalogue once, in the file and in sqlite's temporary files.
    limits.milliseconds = 120 * 1000;
    limits.catalogueBytes = qMax<qint64>(0, catalogueBytes) + (qint64(256) << 20);
    limits.temporaryBytes = qMax<qint64>(0, catalogueBytes) + (qint64(256) << 20);
    return limits;
}

ScriptSession::ScriptSession(const QSqlDatabase &db, const QStringList &privateTables, int languageId,
                             const ScriptLimits &limits, std::function<bool()> stop)
    : d(std::make_unique<State>())
{
    d->handle = handleOf(db);
    if (!d->handle)
        throw Exception(QStringLiteral("A conexão com o banco de dados não está aberta."));
    d->db = db;
    d->guard.catalogue = catalogueTables(d->handle);
    d->guard.privateTables = privateTables;
    d->guard.languageId = languageId;
    d->limits = limits;
    d->stop = std::move(stop);
    d->pageSize = d->own("PRAGMA main.page_size");
    d->maxPages = d->own("PRAGMA main.max_page_count");
    // Once for the script: setting the authorizer makes sqlite compile every statement of the
    // connection again, the full-text index's own among them. No writes to the schema or to the
    // index's own tables (defensive mode), values far above anything the catalogue holds, and
    // LIKE and GLOB patterns no search needs: a long one takes as long as its text times its length.
    sqlite3_db_config(d->handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &d->defensive);
    sqlite3_db_config(d->handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    d->length = sqlite3_limit(d->handle, SQLITE_LIMIT_LENGTH, 1000000);
    d->likePattern = sqlite3_limit(d->handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    sqlite3_set_authorizer(d->handle, authorizeScript, &d->guard);
    sqlite3_progress_handler(d->handle, 1000, &State::progress, d.get());
}

ScriptSession::~ScriptSession()
{
    sqlite3_progress_handler(d->handle, 0, nullptr, nullptr);
    sqlite3_finalize(d->pageCount.stmt);
    d->pageCount.stmt = nullptr;
    if (d->maxPages > 0 && d->pageLimit > 0 && d->pageLimit != d->maxPages)
        d->own(("PRAGMA main.max_page_count = " + QByteArray::number(d->maxPages)).constData());
    sqlite3_set_authorizer(d->handle, nullptr, nullptr);
    sqlite3_limit(d->handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, d->likePattern);
    sqlite3_limit(d->handle, SQLITE_LIMIT_LENGTH, d->length);
    sqlite3_db_config(d->handle, SQLITE_DBCONFIG_DEFENSIVE, d->defensive, nullptr);
}

void ScriptSession::execute(const QString &sql)
{
    State &s = *d;
    ScriptGuard &guard = s.guard;
    const int languageId = guard.languageId;
    auto refused = [&](const QString &what) {
        return Exception(refusalText(languageId, what) + QStringLiteral("\n\n") + sql);
    };
    const auto phrase = [languageId](Refusal r) { return refusalPhrase(languageId, r); };
    // sqlite reads a statement up to its first NUL: "DELETE FROM conv<NUL> WHERE ..." would
    // run without its WHERE.
    const QString control = controlCharacterRefusal(sql, languageId);
    if (!control.isEmpty())
        throw Exception(control + QStringLiteral("\n\n") + sql);
    // What catalogue scripts hold: changes of rows, and of tables and indexes.
    const QString first = firstWord(sql).toUpper();
    static const QStringList statements {QStringLiteral("INSERT"), QStringLiteral("REPLACE"), QStringLiteral("UPDATE"),
                                         QStringLiteral("DELETE"), QStringLiteral("WITH"),    QStringLiteral("CREATE"),
                                         QStringLiteral("DROP"),   QStringLiteral("ALTER")};
    if (!statements.contains(first))
        throw refused(first.isEmpty() ? phrase(Refusal::NoStatement) : first);
    QStringList expressions;
    if (const QString why = textRefusal(sql, languageId, &expressions); !why.isEmpty())
        throw refused(why);

    const bool schemaStatement =
        first == QLatin1String("CREATE") || first == QLatin1String("DROP") || first == QLatin1String("ALTER");
    // Only a script's own CREATE, DROP or ALTER changes the schema while it holds the catalogue.
    if (s.tablesStale) {
        guard.catalogue = catalogueTables(s.handle);
        s.tablesStale = false;
    }
    guard.schemaStatement = false;
    guard.running = false;
    guard.creating.clear();
    guard.refused.clear();
    guard.active = true;
    s.stopped = s.timedOut = false;
    s.files = FileWatch();
    s.files.temporaryLimit = s.limits.temporaryBytes;
    s.boundPages();
    struct LineScope {
        State &s;
        bool schema;
        explicit LineScope(State &state, bool schemaStatement) : s(state), schema(schemaStatement)
        {
            watchFiles(&s.files);
            s.clock.start();
            s.lastAsked = 0;
            s.lineRunning = true;
        }
        ~LineScope()
        {
            s.lineRunning = false;
            watchFiles(nullptr);
            s.guard.active = false;
            if (schema)
                s.tablesStale = true;
        }
    } line(s, schemaStatement);

    // The schema's expressions, compiled alone for the functions they call; each name in them
    // stands for a column, so sqlite looks at every part.
    for (const QString &expression : expressions) {
        QStringList columns;
        QSet<QString> seen;
        for (const Token &t : tokenize(expression))
            if (isWordToken(t)) {
                const QString name =
                    t.kind == Token::Word ? tokenText(expression, t) : unquote(tokenText(expression, t));
                if (!seen.contains(name.toLower())) {
                    seen.insert(name.toLower());
                    columns << QStringLiteral("NULL AS ") + quoteIdentifier(name);
                }
            }
        const QByteArray text = (QStringLiteral("SELECT ") + expression
                                 + (columns.isEmpty() ? QString()
                                                      : QStringLiteral(" FROM (SELECT ")
                                                            + columns.join(QStringLiteral(", ")) + QLatin1Char(')')))
                                    .toUtf8();
        Statement check;
        sqlite3_prepare_v2(s.handle, text.constData(), int(text.size()), &check.stmt, nullptr);
        if (!guard.refused.isEmpty())
            throw refused(guard.refused);
    }
    guard.schemaStatement = schemaStatement;

    AlterColumn alter;
    if (first == QLatin1String("ALTER") && parseAlterColumn(sql, &alter)) {
        // The shim's own statements (table_info, the schema text, the rebuild) are not the
        // script's: they run unchecked, on an ordinary table of the catalogue only.
        const QString table = alter.table.toLower();
        if (!guard.catalogue.tables.contains(table) || guard.catalogue.virtualTables.contains(table)
            || isShadowTable(guard.catalogue, table) || table.startsWith(QLatin1String("sqlite_")))
            throw refused(phrase(Refusal::Table).arg(alter.table));
        if (const QString name = privateName(guard.privateTables, table); !name.isEmpty())
            throw refused(phrase(Refusal::Table).arg(name));
        // The in-place change writes the schema's text itself.
        guard.trusted = true;
        sqlite3_db_config(s.handle, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
        const auto defensive =
            qScopeGuard([&s] { sqlite3_db_config(s.handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr); });
        try {
            alterColumn(s.db, alter.table, alter.column, alter.type);
        } catch (const DatabaseError &e) {
            guard.trusted = false;
            s.failed(e.code(), e.message(), sql);
        } catch (const Exception &e) {
            // The alter layer's own refusals: a type, a table or a column it cannot take.
            guard.trusted = false;
            s.failed(SQLITE_ERROR, e.message(), sql);
        }
        guard.trusted = false;
        return;
    }
    if (first == QLatin1String("ALTER")) {
        const QString newName = renamedTo(sql);
        if (const QString name = privateName(guard.privateTables, newName); !name.isEmpty())
            throw refused(phrase(Refusal::Table).arg(name));
    }

    const auto fail = [&](int code) { s.failed(code, QString::fromUtf8(sqlite3_errmsg(s.handle)), sql); };
    const QByteArray text = translateDateLiterals(sql).toUtf8();
    Statement statement;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(s.handle, text.constData(), int(text.size()), &statement.stmt, &tail);
    if (rc != SQLITE_OK)
        fail(sqlite3_extended_errcode(s.handle));
    // One statement a line; what follows a ";" is refused whole, before anything runs.
    const QString rest = tail ? QString::fromUtf8(tail, int(text.constData() + text.size() - tail)) : QString();
    for (const Token &t : tokenize(rest))
        if (!isPunct(rest, t, ';'))
            throw refused(phrase(Refusal::SecondStatement));
    if (!statement.stmt)
        throw Exception(QStringLiteral("Comando SQL vazio.\n\n") + sql);
    guard.running = true;
    while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE)
        fail(sqlite3_extended_errcode(s.handle));
}

} // namespace jet

namespace jet {

bool isStoreFailure(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
    case SQLITE_SCHEMA:
    case SQLITE_INTERNAL:
    case SQLITE_MISUSE:
        return true;
    default:
        return false;
    }
}

bool isBusy(int sqliteCode)
{
    return (sqliteCode & 0xff) == SQLITE_BUSY || (sqliteCode & 0xff) == SQLITE_LOCKED;
}

int sqliteCodeOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : SQLITE_OK;
}

void throwDatabaseError(int sqliteCode, const QString &message, const QString &driverText, const QString &statement)
{
    if (isStoreFailure(sqliteCode))
        throw StoreFailure(message, sqliteCode, isBusy(sqliteCode), driverText, statement);
    throw DatabaseError(message, sqliteCode, isBusy(sqliteCode), driverText, statement);
}

QString controlCharacterRefusal(const QString &line, int languageId)
{
    // Unicode's control characters (Cc) are exactly U+0000 to U+001F and U+007F to U+009F.
    for (const QChar c : line)
        if ((c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) && c != QLatin1Char('\t'))
            return refusalText(
                languageId, refusalPhrase(languageId, Refusal::ControlCharacter)
                                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    return QString();
}

void executeScriptStatement(const QSqlDatabase &db, const QString &sql, const QStringList &privateTables,
                            int languageId)
{
    if (!handleOf(db))
        throw Exception(QStringLiteral("A conexão com o banco de dados não está aberta.\n\n") + sql);
    ScriptSession(db, privateTables, languageId).execute(sql);
}

} // namespace jet
