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

// Executes one statement of an update script like execute, allowing only statements on the
// catalogue's own tables: ATTACH, DETACH, PRAGMA, VACUUM, extension loading, transaction control
// and any change to the tables of privateTables are refused (through SQLite's authorizer) with
// Exception "comando recusado: ...". The shim's own statements of an alter column still run.
void executeScriptStatement(const QSqlDatabase &db, const QString &sql, const QStringList &privateTables = {});

// The database's own text of an error (the driver's when the database has none).
QString errorText(const QSqlError &error);

// A double-quoted SQL identifier.
QString quoteIdentifier(const QString &name);

} // namespace jet
