#pragma once
// Jet statements that SQLite lacks: "alter table T alter column C type" and #date# literals.
// The one place both statement execution and the update-script replay go through.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace jet {

// "#mm/dd/yyyy#" and "#mm/dd/yyyy hh:nn[:ss]#" outside quoted text become
// 'yyyy-mm-dd' and 'yyyy-mm-dd hh:nn:ss'; everything else is left as it is.
QString translateDateLiterals(const QString &sql);

// The parts of an "alter table T alter column C type" statement; false for any other statement.
struct AlterColumn {
    QString table;
    QString column;
    QString type;
};
bool parseAlterColumn(const QString &sql, AlterColumn *out);

// Changes the declared type of a column. When no stored value, order or rowid depends on the
// change (a new length, another name of the same affinity) only the schema text changes;
// otherwise the table is rebuilt. Rows, column order, keys, constraints, collations, indexes and
// triggers are kept. Runs inside the open transaction (or one of its own) and leaves nothing
// changed when it fails. Throws Exception.
void alterColumn(const QSqlDatabase &db, const QString &table, const QString &column, const QString &type);

// Executes one statement that returns no rows, translating the Jet forms above.
// Throws Exception with the database's text and the statement.
void execute(const QSqlDatabase &db, const QString &sql);

// Executes one statement of an update script like execute, allowing only what catalogue scripts
// hold: INSERT, UPDATE and DELETE on the catalogue's tables (the main schema's, less
// privateTables and sqlite's own), and the creation, change and removal of its tables and
// indexes, "alter table ... alter column" included. SQLite's authorizer sees every action of the
// statement, of the triggers it fires and of the full-text index's own statements, and refuses
// every other one: temporary objects, triggers, views, new virtual tables, functions outside a
// short list of plain ones, ATTACH, PRAGMA, transactions. A line with a control character (tab
// aside) or a second statement is refused before anything runs. A refusal, and a statement the
// data refuses, throws Exception ("comando recusado: ..." for a refusal, in the interface language
// languageId: 0 Portuguese, 1 English, 2 Spanish; the data's refusals in sqlite's own words); a
// failure of the file itself (full, I/O, locked, read-only, memory; isStoreFailure) throws
// StoreFailure.
void executeScriptStatement(const QSqlDatabase &db, const QString &sql, const QStringList &privateTables = {},
                            int languageId = 0);

// The refusal of a script line that holds a control character other than tab, or empty text.
QString controlCharacterRefusal(const QString &line, int languageId = 0);

// True for the sqlite result codes (primary or extended) that say the file could not be read or
// written (full, I/O error, locked, read-only, out of memory, damaged, interrupted), as against
// a statement the data refuses (a constraint, a missing table or column, a syntax error).
bool isStoreFailure(int sqliteCode);

// The database's own text of an error (the driver's when the database has none).
QString errorText(const QSqlError &error);

// A double-quoted SQL identifier.
QString quoteIdentifier(const QString &name);

} // namespace jet
