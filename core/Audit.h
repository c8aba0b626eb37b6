#pragma once
// The daily audit file of maintenance mode: its lines are the update-script format.
// A transaction's lines go into an outbox table of the catalogue inside that transaction;
// after the commit, and at start-up, the day file is brought level from the outbox. So the
// file names exactly the committed changes, whatever moment the program dies at. Two copies
// of the program may work on one installation: each levels under the catalogue's write lock,
// so the outbox and the file are never read by one while the other is between them.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class AuditTrail {
public:
    void setFolder(const QString &folder) { m_folder = folder; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // The day file for a date: <folder>/QuilvestaAudit_yyyyMMdd.txt
    QString dayFileName(const QDate &day) const;

    void begin();
    bool holding() const { return m_holding; }
    // Holds a text until the transaction's commit. Throws Exception for text the day file
    // cannot hold as it is.
    void record(const QString &text);
    // A statement is one line of the update-script format in the file's code page; one that
    // could not be replayed as it ran is refused (Exception) before it runs.
    void checkStatement(const QString &statement) const;
    // Inside the transaction (which holds the catalogue's write lock), just before its commit:
    // the held lines go into the outbox. Throws Exception when they cannot.
    void stage(const QSqlDatabase &db);
    void discard();
    // In one write transaction of its own: appends to the day files what the outbox holds and
    // they lack, then deletes from the outbox what they now hold. Returns what failed (the file
    // keeps what it had, the outbox what is still to be written), or empty text; fileComplete
    // tells whether the day files hold every line all the same (only the outbox's note of them
    // could not be cleared). No transaction may be open.
    QString level(const QSqlDatabase &db, bool *fileComplete = nullptr);
    // Makes an outbox of an earlier version one whose numbers are never used again, carrying
    // its waiting lines over, in one write transaction. Returns what failed, or empty text.
    static QString upgradeOutbox(const QSqlDatabase &db);
    // Lines may be waiting in the outbox (at start-up, or after a failed level).
    bool unlevelled() const { return m_enabled && m_unlevelled; }

    // The catalogue table the lines wait in; no list, report or update script reads it.
    static const char *OutboxTable;
    // Kill tests stop the program at each write step of a save through this, and tests of two
    // copies hold one at a step while the other works.
    static void (*StepHook)(const char *step);
    static void Step(const char *step)
    {
        if (StepHook)
            StepHook(step);
    }

private:
    QString m_folder;
    bool m_enabled = false;
    bool m_holding = false;
    bool m_unlevelled = true;
    QStringList m_pending;
};

// The message for text that the audit file's code page (Windows-1252) cannot hold, or that
// holds a control character other than tab and line breaks, naming its first such character;
// empty when it can hold all of it.
QString CodePageRefusal(const QString &text);
