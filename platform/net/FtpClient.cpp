/*
 * Wraps one libcurl easy handle, driven through a multi handle of its own, into an FTP client that
 * checks the log-in, reads sizes, lists folders and fetches files into memory, a file or an open
 * device. Every operation goes through perform, which builds and configures the handle on first
 * use, sets the options of this operation, runs it while polling the cancel callback, and maps
 * libcurl's result to an FtpError kind. fetch adds length checks on top: it settles the expected
 * size, refuses a file above maxBytes, counts bytes in its sink and compares the count afterwards.
 * Failures that can leave the control connection out of step drop the Curl state, so the next call
 * connects and logs in again.
 */
#include "platform/net/FtpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <mutex>
#include <sys/statvfs.h>

#include "platform/common/SaveFile.h"

namespace net {

namespace {

void globalInit()
{
    static std::once_flag once;
    // curl_global_init has to run once per process before any handle exists; call_once keeps that
    // true when clients are built on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long wholeSeconds(int ms)
{
    // Rounds up so a positive setting below a second never becomes 0: 1500 ms gives 2, 1 ms gives
    // 1; zero or negative gives 0.
    return ms <= 0 ? 0 : long((ms + 999) / 1000);
}

// A host name or address only: anything else could change what the URL means.
bool isPlainHost(const QString &host)
{
    // Letters, digits, dot, underscore and hyphen, or a bracketed address of hex digits, colons
    // and dots; a host holding "@", "/", a space or an unbracketed ":" fails, so it cannot add
    // credentials, a port or a path to the URL urlOf builds.
    static const QRegularExpression plain(QStringLiteral("^([A-Za-z0-9._-]+|\\[[0-9A-Fa-f:.]+\\])$"));
    return plain.match(host).hasMatch();
}

size_t writeThunk(char *data, size_t size, size_t count, void *user)
{
    const auto *sink = static_cast<const std::function<bool(const char *, size_t)> *>(user);
    const size_t n = size * count;
    // Answering fewer bytes than offered, 0 here, makes libcurl end the transfer with
    // CURLE_WRITE_ERROR; that is how the sinks of collect, fetch and retrieveToDevice stop a
    // transfer.
    return (*sink)(data, n) ? n : 0;
}

int progressThunk(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    const auto *progress = static_cast<const FtpProgress *>(user);
    if (!progress || !*progress)
        return 0;
    // A nonzero answer aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which perform reports
    // as Cancelled; a missing or empty progress function lets it go on.
    return (*progress)(qint64(dlnow), qint64(dltotal)) ? 0 : 1;
}

// How long the loop below waits for the sockets before it asks whether to go on.
constexpr int kPollMs = 50;

// How often a transfer to a file looks at the free disk space again.
constexpr qint64 kDiskCheckBytes = 4 << 20;

} // namespace

qint64 FreeDiskBytes(const QString &folder)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0)
        return -1;
    // f_bavail counts the blocks an unprivileged user may still take; times the fragment size that
    // gives bytes.
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

qint64 TransferLimitMs(const FtpOptions &options, qint64 expectedBytes)
{
    if (options.transferFloorMs <= 0)
        return 0;
    qint64 limit = options.transferFloorMs;
    // Example: floor 30000, 1000000 bytes at 4096 B/s: 1000000 / 4096 = 244 gives 244000 ms, the
    // remainder 576 gives 576000 / 4096 = 140 ms, so the bound is 274140 ms. Splitting into
    // quotient and remainder keeps expectedBytes * 1000 from being formed, which could overflow
    // for huge sizes.
    if (expectedBytes > 0 && options.slowestBytesPerSecond > 0)
        limit += expectedBytes / options.slowestBytesPerSecond * 1000
                 + expectedBytes % options.slowestBytesPerSecond * 1000 / options.slowestBytesPerSecond;
    return limit;
}

// The easy handle runs inside a multi handle of its own, which keeps the logged-in
// connection between transfers and lets a transfer be abandoned between two polls.
struct FtpClient::Curl {
    CURL *handle = nullptr;
    CURLM *multi = nullptr;
    // libcurl writes its message for a failing transfer here; perform clears it before each
    // operation.
    char error[CURL_ERROR_SIZE] = {};
    QByteArray user, password, url;
    // Either call may give null; perform checks both right after construction and throws Connect.
    Curl() : handle(curl_easy_init()), multi(curl_multi_init()) {}
    ~Curl()
    {
        if (multi)
            curl_multi_cleanup(multi);
        if (handle)
            curl_easy_cleanup(handle);
    }

    // curl_easy_perform, polling cancelled between waits; CURLE_ABORTED_BY_CALLBACK when it
    // said so.
    CURLcode perform(const std::function<bool()> &cancelled)
    {
        // The handle joins the multi only for one operation and leaves it at the end; the
        // connection stays in the multi handle's cache between operations.
        if (curl_multi_add_handle(multi, handle) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (!running) {
                int left = 0;
                // Stays CURLE_FAILED_INIT when no DONE message for this handle is queued.
                rc = CURLE_FAILED_INIT;
                while (CURLMsg *m = curl_multi_info_read(multi, &left))
                    if (m->msg == CURLMSG_DONE && m->easy_handle == handle)
                        rc = m->data.result;
                break;
            }
            // Asked after every step, so between two questions there is at most one poll wait plus
            // the time of one curl_multi_perform; the handle is then removed mid-transfer.
            if (cancelled && cancelled()) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
        curl_multi_remove_handle(multi, handle);
        return rc;
    }
};

FtpClient::FtpClient(FtpOptions options) : m_options(std::move(options))
{
    globalInit();
}

FtpClient::~FtpClient() = default;

void FtpClient::disconnect()
{
    // Dropping Curl frees the multi handle and the connection it keeps; the next perform builds a
    // new handle and logs in afresh.
    m_curl.reset();
    m_connected = false;
}

QString FtpClient::urlOf(const QString &remotePath, bool folder) const
{
    QString path = remotePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString url = QStringLiteral("ftp://%1:%2/").arg(m_options.host).arg(m_options.port);
    if (path.startsWith(QLatin1Char('/')))
        url += QStringLiteral("%2F");
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList encoded;
    for (const QString &p : parts)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(p));
    url += encoded.join(QLatin1Char('/'));
    if (folder && !encoded.isEmpty())
        url += QLatin1Char('/');
    return url;
}

void FtpClient::connect()
{
    // Check sends no body request on the log-in folder: it connects and logs in but transfers no
    // file.
    perform(Op::Check, QString(), [](const char *, size_t) { return true; });
}

QString FtpClient::where() const
{
    return QStringLiteral("%1:%2").arg(m_options.host).arg(m_options.port);
}

void FtpClient::perform(Op op, const QString &remotePath, const std::function<bool(const char *, size_t)> &sink,
                        qint64 expectedSize)
{
    const QString where = this->where();
    if (m_options.host.isEmpty() || !isPlainHost(m_options.host) || m_options.port <= 0 || m_options.port > 65535)
        throw FtpError(FtpError::Connect, QStringLiteral("Servidor FTP inválido: \"%1\".").arg(where), where);
    // Options set here hold for every later operation on this handle; those below are set again
    // each time because they differ by operation.
    if (!m_curl) {
        m_curl = std::make_unique<Curl>();
        if (!m_curl->handle || !m_curl->multi)
            throw FtpError(FtpError::Connect, QStringLiteral("Não foi possível iniciar o cliente FTP."), where);
        CURL *h = m_curl->handle;
        m_curl->user = m_options.user.toUtf8();
        m_curl->password = m_options.password.toUtf8();
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_curl->error);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERNAME, m_curl->user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_curl->password.constData());
        // One CWD to the whole folder path before the command on the file.
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs));
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, wholeSeconds(m_options.responseTimeoutMs));
        if (m_options.stallTimeoutMs > 0) {
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // With a limit of 1 byte per second, a transfer averaging below that for the whole
            // period ends with CURLE_OPERATION_TIMEDOUT; 30000 ms gives 30 seconds.
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, wholeSeconds(m_options.stallTimeoutMs));
        }
        if (!m_options.passive)
            curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeThunk);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressThunk);
    }
    CURL *h = m_curl->handle;
    // A message left from an earlier operation must not be appended to this one's detail.
    m_curl->error[0] = '\0';
    m_curl->url = urlOf(remotePath, op == Op::List || op == Op::Check).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, m_curl->url.constData());
    // Check and Size fetch nothing; with Size libcurl still asks SIZE, which announcedSize reads
    // afterwards.
    curl_easy_setopt(h, CURLOPT_NOBODY, long(op == Op::Check || op == Op::Size));
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, long(op == Op::List));
    // A file is read until the server ends the transfer: libcurl would otherwise stop at
    // the length SIZE announced, and a server that announces too little cuts files short.
    curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, long(op == Op::Fetch));
    // libcurl keeps only the address of sink; this holds because perform waits for the transfer to
    // end before returning.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const bool withProgress = op == Op::Fetch && m_progress;
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, long(!withProgress));
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, withProgress ? &m_progress : nullptr);
    // Operations other than Fetch pass no size, so their bound is the floor alone.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(TransferLimitMs(m_options, expectedSize)));

    const CURLcode rc = m_curl->perform(m_options.cancelled);
    if (rc == CURLE_OK) {
        m_connected = true;
        return;
    }
    // The code is this transfer's own; the buffer holds the first complaint libcurl made
    // on the way, which need not be the reason.
    QString detail = QString::fromUtf8(curl_easy_strerror(rc));
    const QString buffer = QString::fromUtf8(m_curl->error).trimmed();
    // Example: "Couldn't connect to server: Failed to connect to h port 21"; the buffer is left
    // out when empty or equal to the generic text.
    if (!buffer.isEmpty() && buffer != detail)
        detail += QStringLiteral(": ") + buffer;
    const QString what = remotePath.isEmpty() ? where : remotePath;
    const auto error = [&](FtpError::Kind kind, const QString &message) {
        return FtpError(kind, message, where, remotePath, detail);
    };
    // These failures leave the control connection in step, so it is kept; a cancel drops it, being
    // abandoned mid-transfer.
    switch (rc) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
        throw error(FtpError::NotFound,
                    QStringLiteral("Arquivo não disponível no servidor FTP: %1 (%2)").arg(what, detail));
    case CURLE_ABORTED_BY_CALLBACK:
        // Abandoned halfway: the server may still be sending.
        disconnect();
        throw error(FtpError::Cancelled, QStringLiteral("Transferência cancelada: %1").arg(what));
    // A sink refusing data lands here; collect, fetch and retrieveToDevice catch it when their own
    // checks refused and throw their own kind.
    case CURLE_WRITE_ERROR:
        throw error(FtpError::Local, QStringLiteral("Não foi possível gravar o arquivo recebido: %1").arg(what));
    default:
        break;
    }
    // The connection may be half-closed: the next call opens a new one.
    disconnect();
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        throw error(FtpError::Login, QStringLiteral("O servidor FTP %1 recusou o usuário ou a senha.").arg(where));
    case CURLE_OPERATION_TIMEDOUT:
        throw error(FtpError::Timeout,
                    QStringLiteral("O servidor FTP %1 não respondeu a tempo: %2 (%3)").arg(where, what, detail));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        throw error(FtpError::Connect,
                    QStringLiteral("Erro na conexão com o servidor de FTP %1 (%2)").arg(where, detail));
    default:
        throw error(FtpError::Transfer,
                    QStringLiteral("Erro na transferência de %1 do servidor FTP %2 (%3)").arg(what, where, detail));
    }
}

QByteArray FtpClient::collect(Op op, const QString &remotePath, qint64 maxBytes)
{
    QByteArray data;
    bool beyondMax = false;
    try {
        perform(op, remotePath, [&](const char *p, size_t n) {
            // Example: maxBytes 100, 90 kept, a chunk of 20 makes 110, so the chunk is refused and
            // nothing of it is kept; maxBytes below 0 never refuses.
            if (maxBytes >= 0 && data.size() + qint64(n) > maxBytes) {
                beyondMax = true;
                return false;
            }
            data.append(p, qsizetype(n));
            return true;
        });
    } catch (const FtpError &) {
        // Any failure not caused by the bound is passed on unchanged.
        if (!beyondMax)
            throw;
    }
    if (beyondMax) {
        // The server may still be sending, so the connection is dropped.
        disconnect();
        throw tooLarge(remotePath, maxBytes);
    }
    return data;
}

FtpError FtpClient::tooLarge(const QString &remotePath, qint64 maxBytes) const
{
    FtpError e(FtpError::TooLarge, QStringLiteral("%1 passa dos %2 bytes aceitos.").arg(remotePath).arg(maxBytes),
               where(), remotePath);
    e.setExpected(maxBytes);
    return e;
}

void FtpClient::fetch(const QString &remotePath, qint64 expectedSize, qint64 maxBytes,
                      const std::function<void(qint64)> &starting,
                      const std::function<bool(const char *, size_t)> &sink)
{
    // Without a length of the caller's, the one the server announces: a file cut short is
    // told apart from a whole one only by it. A server that refuses SIZE may still send the
    // file, which is then fetched within the bound's floor.
    if (expectedSize == UnknownLength)
        expectedSize = -1;
    else if (expectedSize < 0)
        expectedSize = sizeIfKnown(remotePath);
    // Refused before any data moves, so the connection stays usable.
    if (maxBytes >= 0 && expectedSize > maxBytes)
        throw tooLarge(remotePath, maxBytes);
    if (starting)
        starting(expectedSize);
    qint64 received = 0;
    bool tooLong = false, beyondMax = false;
    try {
        perform(
            Op::Fetch, remotePath,
            [&](const char *p, size_t n) {
                // Counts the refused chunk too, so after a refusal received exceeds the expected
                // length.
                received += qint64(n);
                // Nothing beyond the expected length is kept: the transfer fails anyway.
                if (expectedSize >= 0 && received > expectedSize) {
                    tooLong = true;
                    return false;
                }
                if (maxBytes >= 0 && received > maxBytes) {
                    beyondMax = true;
                    return false;
                }
                return sink(p, n);
            },
            expectedSize);
    } catch (const FtpError &) {
        // A refusal by the caller's own sink is neither flag and is rethrown as the Local write
        // error.
        if (!tooLong && !beyondMax)
            throw;
    }
    if (beyondMax) {
        disconnect();
        throw tooLarge(remotePath, maxBytes);
    }
    // Example: 1000 expected, the server closes after 800: Transfer, "800 de 1000"; with nothing
    // expected no count is checked.
    if (expectedSize >= 0 && received != expectedSize) {
        // The server may have gone mid-transfer or be out of step: the next call starts afresh.
        disconnect();
        // Less than expected is a transfer cut short, whatever the server said at its end.
        const bool shortOf = !tooLong;
        FtpError e(shortOf ? FtpError::Transfer : FtpError::Length,
                   shortOf ? QStringLiteral("Transferência incompleta de %1: %2 de %3 bytes recebidos.")
                                 .arg(remotePath)
                                 .arg(received)
                                 .arg(expectedSize)
                           : QStringLiteral("%1 passa dos %2 bytes esperados.").arg(remotePath).arg(expectedSize),
                   where(), remotePath);
        e.setExpected(expectedSize);
        throw e;
    }
}

QByteArray FtpClient::retrieve(const QString &remotePath, qint64 expectedSize, qint64 maxBytes)
{
    QByteArray data;
    // Never refuses, so only maxBytes bounds the memory taken.
    fetch(remotePath, expectedSize, maxBytes, nullptr, [&data](const char *p, size_t n) {
        data.append(p, qsizetype(n));
        return true;
    });
    return data;
}

void FtpClient::retrieveToFile(const QString &remotePath, const QString &localFile, qint64 expectedSize,
                               qint64 maxBytes)
{
    // QSaveFile writes beside localFile and replaces it only on commit; when an exception leaves
    // before commitWhole, the destructor discards that copy.
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        throw FtpError(FtpError::Local,
                       QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(localFile, file.errorString()),
                       where(), remotePath);
    retrieveToDevice(remotePath, file, expectedSize, maxBytes);
    QString error;
    if (!commitWhole(file, error))
        throw FtpError(FtpError::Local,
                       QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(localFile, error), where(),
                       remotePath);
}

void FtpClient::retrieveToDevice(const QString &remotePath, QFileDevice &file, qint64 expectedSize, qint64 maxBytes)
{
    const QString localFile = file.fileName();
    const QString folder = QFileInfo(localFile).absolutePath();
    // A negative reserve counts as none.
    const qint64 reserve = qMax<qint64>(0, m_options.diskReserveBytes);
    const auto noSpace = [&] {
        return FtpError(FtpError::NoSpace, QStringLiteral("Não há espaço livre no disco para \"%1\".").arg(localFile),
                        where(), remotePath);
    };
    bool full = false;
    qint64 written = 0, nextCheck = kDiskCheckBytes;
    try {
        fetch(
            remotePath, expectedSize, maxBytes,
            [&](qint64 expected) {
                // Before the first byte: the whole file with the reserve beside it.
                const qint64 free = FreeDiskBytes(folder);
                // Example: 100 MB free, 80 MB expected, 32 MB reserve: 20 MB would remain, below
                // the reserve, so NoSpace before the transfer; an unknown length counts as 0 and
                // an unknown free space skips the check.
                if (free >= 0 && free - qMax<qint64>(0, expected) < reserve)
                    throw noSpace();
            },
            [&](const char *p, size_t n) {
                written += qint64(n);
                // Also while it comes: its length may be unknown, and other programs write too.
                if (written >= nextCheck) {
                    // A check every 4 MiB written: first at 4194304 bytes, then 4 MiB after the
                    // byte count where the last one ran.
                    nextCheck = written + kDiskCheckBytes;
                    const qint64 free = FreeDiskBytes(folder);
                    if (free >= 0 && free < reserve) {
                        full = true;
                        return false;
                    }
                }
                // A short write refuses the rest, ending in the Local write error.
                return file.write(p, qint64(n)) == qint64(n);
            });
    } catch (const FtpError &) {
        // The write error caused by the full disk is replaced by NoSpace; an early NoSpace from
        // the start callback has full unset and is rethrown as it is.
        if (full) {
            // Abandoned halfway: the server may still be sending.
            disconnect();
            throw noSpace();
        }
        throw;
    }
    QString error;
    if (!flushWhole(file, error))
        throw FtpError(FtpError::Local,
                       QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(localFile, error), where(),
                       remotePath);
}

qint64 FtpClient::announcedSize(const QString &remotePath)
{
    perform(Op::Size, remotePath, [](const char *, size_t) { return true; });
    curl_off_t length = -1;
    // Read from the reply to SIZE; below 0 when the server told no length.
    curl_easy_getinfo(m_curl->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length < 0 ? -1 : qint64(length);
}

qint64 FtpClient::sizeIfKnown(const QString &remotePath)
{
    try {
        // Only NotFound is swallowed, so the fetch goes on and RETR itself reports the missing
        // file; failures of connection, log-in or time still stop it.
        return announcedSize(remotePath);
    } catch (const FtpError &e) {
        // A missing file is told by the transfer itself.
        if (e.kind() != FtpError::NotFound)
            throw;
        return -1;
    }
}

qint64 FtpClient::size(const QString &remotePath)
{
    const qint64 length = announcedSize(remotePath);
    // Unlike sizeIfKnown, a length the server does not tell is an error here.
    if (length < 0)
        throw FtpError(FtpError::Transfer,
                       QStringLiteral("O servidor FTP não informou o tamanho de %1.").arg(remotePath), where(),
                       remotePath);
    return qint64(length);
}

QStringList FtpClient::listNames(const QString &remoteFolder, qint64 maxBytes)
{
    const QByteArray data = collect(Op::List, remoteFolder, maxBytes);
    QStringList names;
    for (const QByteArray &line : data.split('\n')) {
        // Lines end in "\n"; trimmed also drops a "\r" before it, and empty lines are skipped.
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            names << name.section(QLatin1Char('/'), -1);
    }
    return names;
}

} // namespace net
