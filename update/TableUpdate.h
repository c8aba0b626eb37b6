#pragma once
// The table and picture update: applies the entries of the server list that the local list
// does not hold yet. "_img" entries are pictures for the picture folder; "_fu_" entries are
// update scripts in the audit file's line format ("DEL:" and "UPD:" lines for pictures, any
// other line an SQL statement). The window shows what the callbacks report.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/db/JetShim.h"

#include "update/UpdateList.h"

class TDMM;

struct UpdateTarget {
    QString appPath;       // the picture folder is its "Imagens"
    QString localListPath; // LocalUpdateListPath
    bool cdrom = false;
    bool readOnly = false;      // SQL lines are skipped
    TDMM *dataModule = nullptr; // the catalogue's; without one, SQL lines are skipped

    QString pictureFolder() const;
    static UpdateTarget fromDMM(TDMM &dm);
};

struct UpdateCallbacks {
    std::function<void(int number, int count)> entry; // 1-based entry number
    std::function<void(const QString &file, qint64 expectedSize)> transferStarted;
    net::FtpProgress transfer; // false cancels the transfer
    std::function<void(const QString &file)> transferEnded;
    std::function<void(const QString &line)> error; // one line per error
    // Asked between files and statements and while a transfer runs; true stops the run there:
    // the transfer is abandoned and the script of the moment is not applied.
    std::function<bool()> cancelled;
    // Asked about every 30 ms while a statement of a script runs, in its place: it must not use
    // the catalogue, whose statement is under way. Without it, cancelled is asked.
    std::function<bool()> cancelledWhileRunning;
};

struct UpdateOutcome {
    bool downloaded = false; // a file came from the server (UpdateDownloaded)
    bool stopped = false;    // an error ended the run before the entries
    bool cancelled = false;  // the run was stopped before its end; the local list stays
    bool listReplaced = false;
    // A long series of failures of one kind (files missing, the server gone) stopped the run,
    // as a cancel does; stopReason says why (it is also the last error line).
    bool gaveUp = false;
    QString stopReason;
    int applied = 0; // entries applied in this run
    // The first error lines, then one line with the count of the rest; errorCount counts all.
    QStringList errors;
    int errorCount = 0;
    QStringList failedStatements; // statements of scripts that failed, as written
    QStringList failedPictures;   // pictures that were not fetched or deleted, in order
    QStringList utf8Files;        // the list and scripts that look like UTF-8 (LooksLikeUtf8)
};

// The catalogue's record of applied update scripts: each script's list line, written in the
// script's own transaction, so a script is applied exactly once whatever the local list holds.
// A script whose picture lines failed is kept as pending: its statements stand, and the next
// run redoes only its picture lines. The table is the replay's own and made when missing.
extern const QString AppliedScriptsTable;

class TableAndPictureUpdate {
public:
    TableAndPictureUpdate(UpdateServer server, UpdateTarget target, UpdateCallbacks callbacks = {});
    ~TableAndPictureUpdate();

    // The run over list (UpdateList). An entry counts as applied when the local list or the
    // catalogue's record holds it. Each applied script or fetched picture is added to the local
    // list at once; at the end the local list becomes the list's lines less the entries that
    // failed, unless the run was cancelled.
    UpdateOutcome UpdateTablesAndPictures(const QList<Tarquivo> &list);

    // The lines of one script, in one transaction; a refused line, or a statement the data
    // refuses, is undone alone and listed, as is a line past a bound of time or space
    // (jet::ScriptLimits; the script then runs again without it where the line ended the
    // transaction). The lines come as the script's reader gives them (ReadUpdateFileLines, which
    // drops a UTF-8 byte order mark). A statement the catalogue cannot write (full, I/O, locked,
    // memory) abandons the script, which stays pending. With entryLine, the script is recorded in
    // that transaction (pending when a picture line failed) and a pending script replays its
    // picture lines only. False when the script could not be applied (its statements are then
    // undone) or a picture line failed.
    bool ReplayScript(const QString &name, const QStringList &lines, const QString &entryLine = QString());

    const UpdateOutcome &outcome() const { return m_outcome; }

    // Lets a test lower the bounds of a script's lines (jet::scriptLimitsFor) to reach them fast.
    static std::function<void(jet::ScriptLimits &)> LineLimitsHook;

private:
    // listSize: the size the list gives; -1 for a picture of a script, which must then have
    // the size the server gives.
    // A script comes as its lines (read as ReadUpdateFileLines reads a list).
    bool DownloadUpdateFile(bool picture, const QString &fileName, QStringList *lines, qint64 listSize = -1);
    bool applyEntry(const Tarquivo &entry);
    bool pictureIsCurrent(const Tarquivo &entry, const QString &localFile) const;
    void addError(const QString &line);
    // A transfer's outcome (null: it came) in the series of failures of its kind.
    void countTransfer(const net::FtpError *failure);
    // The downloaded script in file as lines; false when the run was stopped meanwhile.
    bool readScript(QFileDevice &file, const QString &name, QStringList *lines);
    void pictureFailed(const QString &file, const QString &why);
    bool pictureLine(const QString &line);
    bool canRecord() const;
    bool cancelRequested() const;
    bool cancelRequestedWhileRunning() const;
    void loadRecord();
    void appendToLocalList(const QString &line);
    void replaceLocalList(const QList<Tarquivo> &list, const QSet<int> &failed);

    UpdateServer m_server;
    UpdateTarget m_target;
    UpdateCallbacks m_callbacks;
    UpdateOutcome m_outcome;
    std::unique_ptr<net::FtpClient> m_ftp;
    // The record as the run began and as it changed: list line -> picture lines still pending.
    QHash<QString, bool> m_record;
    int m_transfers = 0;
    int m_missingInARow = 0, m_serverFailuresInARow = 0;
    bool m_giveUp = false;
};

// Error lines of a run, and failures in a row of one kind after which it stops.
constexpr int MaxUpdateErrorLines = 200;
constexpr int MaxMissingFilesInARow = 100;
constexpr int MaxServerFailuresInARow = 3;
// Pictures named in the closing message; the rest are counted.
constexpr int MaxClosingPictureNames = 10;

// The closing message of a run in the interface language; success only when files came and
// nothing failed. Files that look like UTF-8 are named in it.
struct UpdateClosing {
    enum Kind { Success, NothingNew, Failed, Cancelled };
    Kind kind;
    QString text;
};
UpdateClosing UpdateClosingMessage(const UpdateOutcome &outcome, int languageId);
