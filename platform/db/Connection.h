#pragma once
// Connection: the one connection to the catalogue file (SQLite through QSQLITE), with
// before/after-connect hooks, one level of transaction and statement execution.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/db/JetShim.h"

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setDatabaseName(const QString &file);
    QString databaseName() const { return m_fileName; }

    // Waiting time for a file another program holds locked (default 2000 ms).
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }
    int busyTimeout() const { return m_busyTimeout; }

    // Run by open(): beforeConnect before opening (an exception stops the opening),
    // afterConnect once the file is open. Either may be cleared.
    std::function<void()> beforeConnect;
    std::function<void()> afterConnect;

    // Opens an existing catalogue file (never creates one). Throws Exception with a
    // clear text when the file is missing, not a database, damaged or locked.
    void open();
    void close();
    void setConnected(bool connected);
    bool connected() const;
    QSqlDatabase database() const { return m_db; }

    // One level, no nesting: begin while open does nothing; commit and rollback only act
    // on an open transaction. Failures throw Exception. With writing, the transaction takes
    // the file's write lock at once (waiting up to the busy timeout for another program that
    // holds it), so no other program writes between its reads and its writes.
    void beginTrans(bool writing = false);
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    // One statement that returns no rows, through the Jet statement shim. Returns the rows
    // it inserted, changed or deleted.
    int execute(const QString &sql);
    // One statement of an update script: only statements on the catalogue's own tables
    // (jet::executeScriptStatement); privateTables are the replay's own, languageId that of
    // the refusals.
    void executeScriptStatement(const QString &sql, const QStringList &privateTables, int languageId);
    // The lines of one script, each within limits (jet::ScriptSession); stop is asked while a
    // line runs and must not use the connection.
    std::unique_ptr<jet::ScriptSession> beginScript(const QStringList &privateTables, int languageId,
                                                    const jet::ScriptLimits &limits, std::function<bool()> stop);
    void executeScriptStatement(jet::ScriptSession &script, const QString &sql);

    // Ends every reading still under way on the connection (aboutToChange), as a transaction,
    // a statement through execute() or closing do by themselves: sqlite refuses to drop or
    // change a table, or a function, while a statement is still stepping.
    void endReadings() { emit aboutToChange(); }

Q_SIGNALS:
    void aboutToChange();

private:
    void checkConnected() const;
    void checkFile() const;
    void verifySchema();

    QString m_connectionName;
    QString m_fileName;
    QSqlDatabase m_db;
    int m_busyTimeout = 2000;
};
