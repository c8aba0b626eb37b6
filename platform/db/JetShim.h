#pragma once
// Jet statements that SQLite lacks: "alter table T alter column C type" and #date# literals.
// The one place both statement execution and the update-script replay go through.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/common/Exception.h"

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
// aside) or a second statement is refused before anything runs, as is one that names sqlite's
// schema tables, calls the functions only sqlite's own schema statements call (printf, the
// sqlite_ ones), or asks for ROLLBACK as a conflict resolution; the expressions a DEFAULT, a
// generated column or a CHECK puts into the schema obey the same list of functions. A refusal,
// and a statement the data refuses, throws Exception ("comando recusado: ..." for a refusal, in
// the interface language languageId: 0 Portuguese, 1 English, 2 Spanish; the data's refusals in
// sqlite's own words); a failure of the file itself (full, I/O, locked, read-only, memory;
// isStoreFailure) throws StoreFailure.
void executeScriptStatement(const QSqlDatabase &db, const QString &sql, const QStringList &privateTables = {},
                            int languageId = 0);

// The bounds of one line of an update script; 0 leaves a bound out.
struct ScriptLimits {
    qint64 milliseconds = 0;   // how long the line may run
    qint64 catalogueBytes = 0; // what it may add to the catalogue file
    qint64 temporaryBytes = 0; // what sqlite's temporary files may hold while it runs
};

// The bounds the update gives a line of a catalogue of catalogueBytes: far above what the
// catalogue's own statements take (bench_updatebounds), so only a line that would hold or fill
// the station reaches them.
ScriptLimits scriptLimitsFor(qint64 catalogueBytes);

// A line ran past one of its bounds. It was the line's fault: it is undone (sqlite may have
// ended the whole transaction with it; inTransaction tells) and passed over.
class LineBoundExceeded : public Exception {
public:
    using Exception::Exception;
};

// The line was stopped because the run was cancelled; sqlite may have ended the transaction.
class StatementCancelled : public Exception {
public:
    using Exception::Exception;
};

// The lines of one update script on one connection. The authorizer, sqlite's defensive mode
// and the limits on values are set once for the script and put back when the object goes;
// between lines the connection works as usual. Each line runs as executeScriptStatement says,
// within limits; stop is asked about every 30 ms while a statement runs (it must not use the
// connection) and stops the statement when it says true. Sqlite's temporary files go to the
// folder of setTemporaryFolder.
class ScriptSession {
public:
    ScriptSession(const QSqlDatabase &db, const QStringList &privateTables, int languageId,
                  const ScriptLimits &limits = {}, std::function<bool()> stop = {});
    ~ScriptSession();
    ScriptSession(const ScriptSession &) = delete;
    ScriptSession &operator=(const ScriptSession &) = delete;

    // Throws as executeScriptStatement, LineBoundExceeded past a bound, StatementCancelled on stop.
    void execute(const QString &sql);

    struct State;

private:
    std::unique_ptr<State> d;
};

// Where sqlite makes its temporary files on the connections opened after the call (through the
// catalogue's own file layer, which Connection uses): the program's private temporary folder.
void setTemporaryFolder(const QString &folder);
// The name of that file layer for an sqlite URI's "vfs" parameter; registered on the first call.
const char *fileLayerName();

// The refusal of a script line that holds a control character other than tab, or empty text.
QString controlCharacterRefusal(const QString &line, int languageId = 0);

// True for the sqlite result codes (primary or extended) that say the file could not be read or
// written (full, I/O error, locked, read-only, out of memory, damaged, interrupted), as against
// a statement the data refuses (a constraint, a missing table or column, a syntax error).
bool isStoreFailure(int sqliteCode);
// True for a lock another connection holds (busy or locked, primary or extended).
bool isBusy(int sqliteCode);
// The sqlite code a Qt error carries; SQLITE_OK when it carries none.
int sqliteCodeOf(const QSqlError &error);
// A failure with this sqlite code: StoreFailure when the file itself failed (isStoreFailure),
// DatabaseError otherwise.
[[noreturn]] void throwDatabaseError(int sqliteCode, const QString &message, const QString &driverText,
                                     const QString &statement);

// The database's own text of an error (the driver's when the database has none).
QString errorText(const QSqlError &error);

// A double-quoted SQL identifier.
QString quoteIdentifier(const QString &name);

} // namespace jet
