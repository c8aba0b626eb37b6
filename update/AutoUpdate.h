#pragma once
// TAutoUpdate: replaces the running program by the one on the update server. It downloads
// the program (zipped with Compact), unpacks it in a private temporary folder and starts a
// shell script that waits for this process to end, puts the new file in place and starts
// it with "/updated". The progress window and the question are the callers': they follow
// the callbacks.
#include <QObject>
#include <QString>

#include <functional>

#include "platform/net/FtpClient.h"

class TAutoUpdate : public QObject {
    Q_OBJECT
public:
    explicit TAutoUpdate(QObject *owner = nullptr);
    ~TAutoUpdate() override;

    int FTPPort = 0;
    QString FTPHost;
    QString FTPUser;
    QString FTPPassword;
    QString FTPDir;
    bool FTPPassive = false;
    QString UpdateMessage;
    bool OptionalUpdate = false;
    bool AutoNeedVersionControl = false;
    bool Compact = false;
    int LanguageID = 0;

    std::function<void(QObject *sender, QString &deployVersion)> OnNeedVersion;
    std::function<void(QObject *sender, const QString &exeVersion, const QString &deployVersion, int &deployIsLatest)>
        OnCompareVersions;
    std::function<void(QObject *sender)> OnNeedDeploy;

    // The progress window: status text, maximum and position (false cancels the download).
    std::function<void(const QString &text)> OnStatus;
    std::function<void(qint64 maximum)> OnProgressMax;
    std::function<bool(qint64 position)> OnProgress;
    // Download and installation errors; ShowError when unset.
    std::function<void(const QString &message)> OnError;
    // Ends the program once the script runs; the application's quit when unset.
    std::function<void()> OnTerminate;

    // The program's size in the update list; the new program must have it (-1: not checked).
    qint64 ExpectedSize = -1;
    // The most the archive and the unpacked program may have, whatever the list or the server say.
    qint64 MaxProgramBytes = qint64(512) << 20;
    // The program file to replace and the process the script waits for (this one by default).
    QString ProgramPath;
    qint64 ProcessId = 0;
    // How long the script waits for that process before it gives up and leaves it alone.
    int WaitTimeoutMs = 60000;
    // Time-outs of the transfers.
    net::FtpOptions Timeouts;

    void Execute();
    int CheckVersions();
    QString ReadServerVersion();
    // True when the replacement script was started (the program must then end).
    bool DownloadAndInstall();

    // The unpacked program and the script of the last DownloadAndInstall.
    QString NewProgramFile() const { return m_newFile; }
    QString ScriptFile() const { return m_script; }

    static QString GetExeVersion();

private:
    void ConnectFTP();
    QString remotePath(const QString &name) const;
    void install();
    QString wrongSize(qint64 size) const;

    std::unique_ptr<net::FtpClient> m_ftp;
    qint64 RemoteSize = 0;
    QString m_newFile;
    QString m_script;
};

// Whether the file is an executable of this machine's kind: an ELF program or shared object of
// the running program's class, byte order and machine.
bool IsNativeExecutable(const QString &path);

// The replacement script's text: arguments are the process id, the new file, the program
// file, the number of 0.2-second waits and the private folder to remove at the end. The new
// program starts with "/updated"; when the replacement fails the old one starts with
// UpdateFailedArgument.
extern const char *const UpdateFailedArgument;
QString ReplacementScript();
