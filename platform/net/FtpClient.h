#pragma once
// FtpClient: the FTP client of the update downloads, over libcurl. One client keeps one
// logged-in control connection for all its transfers. The user name and password go to
// libcurl as options, never into a URL, and no message of this class names them.
#include <QByteArray>
#include <QFileDevice>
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
    // A file is written only while the disk keeps this much free beside it, so a transfer never
    // fills the disk the catalogue and the settings live on.
    qint64 diskReserveBytes = 32 << 20;
    // Polled about 20 times a second while an operation runs, from the thread that runs it;
    // true abandons the operation (FtpError::Cancelled). A caller on the GUI thread may
    // process its events here.
    std::function<bool()> cancelled;
};

// The bound of one operation that expects expectedBytes (< 0: not known); 0: none.
qint64 TransferLimitMs(const FtpOptions &options, qint64 expectedBytes);

// Bytes free for this user on the disk of folder; -1 when it cannot be told.
qint64 FreeDiskBytes(const QString &folder);

// Bytes received so far and the total libcurl expects (0 when unknown). Returning false
// cancels the transfer.
using FtpProgress = std::function<bool(qint64 received, qint64 total)>;

// message() is for the log; what a user reads is made from kind(), server() and path().
class FtpError : public Exception {
public:
    // Length: the transfer brought more bytes than expected. TooLarge: the file is, or grew,
    // beyond the most the caller takes (expected() holds that bound). NoSpace: the disk beside the
    // local file has no room for it.
    enum Kind { Connect, Login, NotFound, Timeout, Cancelled, Transfer, Local, Length, TooLarge, NoSpace };
    FtpError(Kind kind, QString message, QString server = QString(), QString path = QString(),
             QString detail = QString())
        : Exception(std::move(message)),
          m_kind(kind),
          m_server(std::move(server)),
          m_path(std::move(path)),
          m_detail(std::move(detail))
    {}
    Kind kind() const { return m_kind; }
    // "host:port"; the server path of the transfer (empty for the log-in).
    const QString &server() const { return m_server; }
    const QString &path() const { return m_path; }
    // libcurl's own words on this transfer's failure.
    const QString &detail() const { return m_detail; }
    // A transfer cut short or too long: the bytes expected.
    qint64 expected() const { return m_expected; }
    void setExpected(qint64 bytes) { m_expected = bytes; }

private:
    Kind m_kind;
    QString m_server, m_path, m_detail;
    qint64 m_expected = -1;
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

    // An expectedSize of a file whose length is not known and not to be asked for.
    static constexpr qint64 UnknownLength = -2;

    // Server paths use "/"; a leading "/" starts at the server's root, otherwise at the
    // log-in folder. Each throws FtpError.
    // A transfer is read until the server ends it, and is checked against expectedSize, or
    // with expectedSize < 0 against what the server's SIZE announced (nothing to check when
    // it announces nothing or refuses to): fewer bytes fail as a dropped transfer (Transfer),
    // and a transfer that grows beyond is stopped there (Length). The length checked against
    // also sizes the bound of the whole transfer. With maxBytes >= 0 no more than that is
    // taken, whatever the sizes say: a larger length is refused before the transfer, and a
    // transfer that grows beyond it is stopped there (TooLarge).
    QByteArray retrieve(const QString &remotePath, qint64 expectedSize = -1, qint64 maxBytes = -1);
    // Writes into a new file beside localFile first, so a failed transfer leaves an existing
    // localFile as it was. The disk must keep diskReserveBytes free beside the file, with the
    // file's length counted before the transfer and as it is written (NoSpace).
    void retrieveToFile(const QString &remotePath, const QString &localFile, qint64 expectedSize = -1,
                        qint64 maxBytes = -1);
    // The same into an open file, written as it comes and flushed, without making it durable: for
    // a file that is read once and removed. A failure leaves what came so far.
    void retrieveToDevice(const QString &remotePath, QFileDevice &file, qint64 expectedSize = -1, qint64 maxBytes = -1);
    qint64 size(const QString &remotePath);
    // The size SIZE announces; -1 when the server does not tell or refuses to (a server may
    // refuse SIZE and still send the file).
    qint64 sizeIfKnown(const QString &remotePath);
    // Names (no details) in a server folder; an empty folder is the log-in folder. A listing
    // longer than maxBytes is stopped there (TooLarge).
    QStringList listNames(const QString &remoteFolder = QString(), qint64 maxBytes = qint64(16) << 20);

private:
    struct Curl;
    enum class Op { Check, Fetch, Size, List };
    void perform(Op op, const QString &remotePath, const std::function<bool(const char *, size_t)> &sink,
                 qint64 expectedSize = -1);
    QByteArray collect(Op op, const QString &remotePath, qint64 maxBytes);
    // The sink sees the length checked against (-1: none) before the first byte.
    void fetch(const QString &remotePath, qint64 expectedSize, qint64 maxBytes,
               const std::function<void(qint64 expected)> &starting,
               const std::function<bool(const char *, size_t)> &sink);
    QString where() const;
    qint64 announcedSize(const QString &remotePath); // -1: none
    FtpError tooLarge(const QString &remotePath, qint64 maxBytes) const;
    QString urlOf(const QString &remotePath, bool folder) const;

    FtpOptions m_options;
    FtpProgress m_progress;
    std::unique_ptr<Curl> m_curl;
    bool m_connected = false;
};

} // namespace net
