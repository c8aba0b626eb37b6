#pragma once
// The table and picture update: applies the entries of the server list that the local list
// does not hold yet. "_img" entries are pictures for the picture folder; "_fu_" entries are
// update scripts in the audit file's line format ("DEL:" and "UPD:" lines for pictures, any
// other line an SQL statement). The window shows what the callbacks report.
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "update/UpdateList.h"

class Connection;
class TDMM;

struct UpdateTarget {
    QString appPath;        // the picture folder is its "Imagens"
    QString localListPath;  // LocalUpdateListPath
    bool cdrom = false;
    bool readOnly = false;  // SQL lines are skipped
    Connection *connection = nullptr;

    QString pictureFolder() const;
    static UpdateTarget fromDMM(TDMM &dm);
};

struct UpdateCallbacks {
    std::function<void(int number, int count)> entry;                       // 1-based entry number
    std::function<void(const QString &file, qint64 expectedSize)> transferStarted;
    net::FtpProgress transfer;                                             // false cancels the transfer
    std::function<void(const QString &file)> transferEnded;
    std::function<void(const QString &line)> error;                        // one line per error
};

struct UpdateOutcome {
    bool downloaded = false;       // a file came from the server (UpdateDownloaded)
    bool stopped = false;          // an error ended the run before the entries
    bool listReplaced = false;
    int applied = 0;               // entries applied in this run
    QStringList errors;
    QStringList failedStatements;  // statements of scripts that failed, as written
};

class TableAndPictureUpdate {
public:
    TableAndPictureUpdate(UpdateServer server, UpdateTarget target, UpdateCallbacks callbacks = {});
    ~TableAndPictureUpdate();

    // The run over list (UpdateList). Each applied entry is added to the local list at once;
    // at the end the local list becomes the list's lines less the entries that failed.
    UpdateOutcome UpdateTablesAndPictures(const QList<Tarquivo> &list);

    // The lines of one script, in one transaction; a failed statement is undone alone and
    // listed. False when the script could not be applied (its statements are then undone).
    bool ReplayScript(const QString &name, const QStringList &lines);

    const UpdateOutcome &outcome() const { return m_outcome; }

private:
    bool DownloadUpdateFile(bool picture, const QString &fileName, QString *text);
    bool applyEntry(const Tarquivo &entry);
    bool pictureIsCurrent(const Tarquivo &entry, const QString &localFile) const;
    void addError(const QString &line);
    void appendToLocalList(const QString &line);
    void replaceLocalList(const QList<Tarquivo> &list, const QSet<int> &failed);

    UpdateServer m_server;
    UpdateTarget m_target;
    UpdateCallbacks m_callbacks;
    UpdateOutcome m_outcome;
    std::unique_ptr<net::FtpClient> m_ftp;
};

// The closing message of a run in the interface language; success only when files came and
// nothing failed.
struct UpdateClosing {
    enum Kind { Success, NothingNew, Failed };
    Kind kind;
    QString text;
};
UpdateClosing UpdateClosingMessage(const UpdateOutcome &outcome, int languageId);
