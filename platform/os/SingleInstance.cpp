#include "platform/os/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include "platform/common/Exception.h"
#include "platform/os/Os.h"

namespace os {

namespace {

const char kAccepted = 'K';
// Far more than any command line; a larger frame is not ours.
const quint32 kMaxFrame = 1024 * 1024;
const int kClientTimeoutMs = 5000;

QString safePart(const QString &s, int maxLength)
{
    QString out;
    for (QChar c : s) {
        if (out.size() >= maxLength)
            break;
        out.append(c.isLetterOrNumber() && c.unicode() < 0x80 ? c : QLatin1Char('_'));
    }
    return out;
}

QByteArray frame(const QStringList &args)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << args;
    QByteArray data(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), data.data());
    return data + payload;
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::basePath() const
{
    QString folder;
    try {
        folder = privateTempFolder();
    } catch (const Exception &) {
        return QString();
    }
    const QString user = userName();
    // Socket paths are short (108 bytes), so the readable part is cut and a hash keeps keys apart.
    const QByteArray hash =
        QCryptographicHash::hash((m_key + QLatin1Char('\n') + user).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(10);
    return QDir(folder).filePath(safePart(m_key, 24) + QLatin1Char('-') + safePart(user, 12) + QLatin1Char('-')
                                 + QString::fromLatin1(hash));
}

QString SingleInstance::lockFilePath() const
{
    const QString base = basePath();
    return base.isEmpty() ? base : base + QStringLiteral(".lock");
}

QString SingleInstance::serverPath() const
{
    const QString base = basePath();
    return base.isEmpty() ? base : base + QStringLiteral(".sock");
}

bool SingleInstance::tryRunAsFirst()
{
    if (m_first)
        return true;
    const QString lockPath = lockFilePath();
    if (lockPath.isEmpty()) {
        // Refusing to start because the temporary folder is unusable would help nobody.
        qWarning("Single-instance guard unavailable: no private temporary folder");
        m_first = true;
        return true;
    }
    m_lock = std::make_unique<QLockFile>(lockPath);
    // Never by age: the first copy may run for days. A lock is stale only when its process is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error == QLockFile::LockFailedError)
            return false;
        qWarning("Single-instance guard unavailable: the lock file %s cannot be made", qPrintable(lockPath));
        m_first = true;
        return true;
    }
    m_first = true;

    const QString path = serverPath();
    // We hold the lock, so a socket file still there was left by a copy that crashed.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(path))
        qWarning("Single-instance guard cannot listen on %s: %s", qPrintable(path),
                 qPrintable(m_server->errorString()));
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A client that never finishes its message is dropped.
        QTimer::singleShot(kClientTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->property("done").toBool() || socket->bytesAvailable() < 4)
        return;
    uchar header[4];
    socket->peek(reinterpret_cast<char *>(header), 4);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > kMaxFrame) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + size))
        return;
    socket->read(4);
    const QByteArray payload = socket->read(size);
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    QStringList args;
    in >> args;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->setProperty("done", true);
    // Answer before handing on, so the later start ends at once whatever the handler does.
    socket->write(&kAccepted, 1);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT messageReceived(args);
}

bool SingleInstance::sendToRunning(const QStringList &args, int timeoutMs)
{
    if (m_first)
        return false;
    const QString path = serverPath();
    if (path.isEmpty())
        return false;

    // A local event loop, not the blocking waits, so a running copy in this same thread is served too.
    QLocalSocket socket;
    QEventLoop loop;
    bool finished = false;
    bool delivered = false;
    auto finish = [&] {
        finished = true;
        loop.quit();
    };
    auto takeReply = [&] {
        if (socket.bytesAvailable() > 0 && socket.read(1) == QByteArray(1, kAccepted))
            delivered = true;
        if (delivered)
            finish();
    };
    const QByteArray message = frame(args);
    connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(message); });
    connect(&socket, &QLocalSocket::readyRead, &loop, takeReply);
    connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        takeReply();
        finish();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError error) {
        if (error == QLocalSocket::PeerClosedError)
            takeReply();
        finish();
    });
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, finish);
    timer.start(timeoutMs);
    socket.connectToServer(path);
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket.abort();
    return delivered;
}

} // namespace os
