#pragma once
// The daily audit file of maintenance mode: its lines are the update-script format.
// Lines recorded inside a transaction are held until the commit, so the file never
// names a change the database does not have.
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

class AuditTrail {
public:
    void setFolder(const QString &folder) { m_folder = folder; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // The day file for a date: <folder>/QuilvestaAudit_yyyyMMdd.txt
    QString dayFileName(const QDate &day) const;

    void begin();
    bool holding() const { return m_holding; }
    // Writes at once, or holds while a transaction runs. Throws Exception when the file
    // cannot be written.
    void record(const QString &text);
    // A statement is one line of the update-script format: one with a line break in it
    // could not be replayed as it ran, so it is refused (Exception) before it runs.
    void checkStatement(const QString &statement) const;
    // Writes what was held, then runs dbCommit; when dbCommit throws, the file is cut
    // back to what it was and the error goes on.
    void commit(const std::function<void()> &dbCommit);
    void discard();

private:
    void write(const QStringList &entries);
    // The day file, kept open for appending; reopened when the day changes or the file
    // was moved or deleted meanwhile.
    QFile &dayFile();

    QString m_folder;
    bool m_enabled = false;
    bool m_holding = false;
    QStringList m_pending;
    QString m_lastFile;
    QString m_lastLine;
    QFile m_file;
    qint64 m_fileSize = 0;
    quint64 m_inode = 0;
    qint64 m_nameDay = 0;
    QString m_dayName;
};
