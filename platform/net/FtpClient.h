#pragma once
// FtpClient: the FTP client of the update downloads, over libcurl. One client keeps one
// logged-in control connection for all its transfers. The user name and password go to
// libcurl as options, never into a URL, and no message of this class names them.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/common/Exception.h"

namespace net {

struct FtpOptions {
    QString host;
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
    // TCP connection, greeting and log-in.
    int connectTimeoutMs = 15000;
    // Waiting for one reply of the server (libcurl counts it in whole seconds).
    int responseTimeoutMs = 30000;
    // A transfer that receives nothing for this long is given up (whole seconds).
    int stallTimeoutMs = 30000;
    // Bound of one whole operation, connecting included, so a server that trickles is cut off
    // too: the floor plus the time the expected bytes take at the slowest rate; the floor
    // alone when the size is not known. A floor of 0: no bound.
    int transferFloorMs = 30000;
    int slowestBytesPerSecond = 4096;
    // Polled about 20 times a second while an operation runs, from the thread that runs it;
    // true abandons the operation (FtpError::Cancelled). A caller on the GUI thread may
    // process its events here.
    std::function<bool()> cancelled;
};

// The bound of one operation that expects expectedBytes (< 0: not known); 0: none.
qint64 TransferLimitMs(const FtpOptions &options, qint64 expectedBytes);

// Bytes received so far and the total libcurl expects (0 when unknown). Returning false
// cancels the transfer.
using FtpProgress = std::function<bool(qint64 received, qint64 total)>;

class FtpError : public Exception {
public:
    enum Kind { Connect, Login, NotFound, Timeout, Cancelled, Transfer, Local };
    FtpError(Kind kind, QString message) : Exception(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class FtpClient {
public:
    explicit FtpClient(FtpOptions options);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    const FtpOptions &options() const { return m_options; }
    void setProgress(FtpProgress progress) { m_progress = std::move(progress); }

    // Connects and logs in; later calls reuse the connection. Throws FtpError.
    void connect();
    bool connected() const { return m_connected; }
    void disconnect();

    // Server paths use "/"; a leading "/" starts at the server's root, otherwise at the
    // log-in folder. Each throws FtpError.
    // expectedSize >= 0 sizes the bound of the transfer.
    QByteArray retrieve(const QString &remotePath, qint64 expectedSize = -1);
    // Writes into a new file beside localFile first, so a failed transfer leaves an existing
    // localFile as it was. With expectedSize >= 0 a transfer of another length fails too, and
    // the bound of the transfer is sized from it.
    void retrieveToFile(const QString &remotePath, const QString &localFile, qint64 expectedSize = -1);
    qint64 size(const QString &remotePath);
    // Names (no details) in a server folder; an empty folder is the log-in folder.
    QStringList listNames(const QString &remoteFolder = QString());

private:
    struct Curl;
    enum class Op { Check, Fetch, Size, List };
    void perform(Op op, const QString &remotePath, const std::function<bool(const char *, size_t)> &sink,
                 qint64 expectedSize = -1);
    QByteArray collect(Op op, const QString &remotePath, qint64 expectedSize = -1);
    QString urlOf(const QString &remotePath, bool folder) const;

    FtpOptions m_options;
    FtpProgress m_progress;
    std::unique_ptr<Curl> m_curl;
    bool m_connected = false;
};

} // namespace net
