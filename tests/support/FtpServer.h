#pragma once
// A pyftpdlib server on 127.0.0.1 for one test program: its own folder, user and password,
// a free port. QUILVESTA_FTP_PYTHON and QUILVESTA_FTP_SCRIPT come from the build.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "platform/net/FtpClient.h"

struct FtpServer {
    QTemporaryDir root;
    QProcess process;
    int port = 0;
    const QString user = QStringLiteral("catalogo");
    const QString password = QStringLiteral("s3nha de teste");

    // Returns false (with a test failure message) when the server did not start.
    bool start()
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(QUILVESTA_FTP_PYTHON),
                      {QStringLiteral(QUILVESTA_FTP_SCRIPT), QStringLiteral("--root"), root.path(),
                       QStringLiteral("--user"), user, QStringLiteral("--password"), password});
        if (!process.waitForStarted(5000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(10000))
            line += process.readAllStandardOutput();
        if (!line.startsWith("PORT "))
            return false;
        port = line.mid(5).trimmed().toInt();
        return port > 0;
    }

    ~FtpServer()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }

    net::FtpOptions options(int timeoutMs = 3000) const
    {
        net::FtpOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = port;
        o.user = user;
        o.password = password;
        o.connectTimeoutMs = timeoutMs;
        o.responseTimeoutMs = timeoutMs;
        o.stallTimeoutMs = timeoutMs;
        return o;
    }

    // Writes a file below the server's folder, making its folders.
    void put(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = QDir(root.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    void remove(const QString &relative) const { QFile::remove(QDir(root.path()).filePath(relative)); }
    // The size of a file below the server's folder, as a list line gives it.
    qint64 sizeOf(const QString &relative) const { return QFileInfo(QDir(root.path()).filePath(relative)).size(); }

    // The server lies about a file: SIZE announces size, or only the first length bytes are
    // sent as if they were the whole file (see ftpserver.py).
    void announceSize(const QString &relative, qint64 size) const
    {
        put(relative + QStringLiteral(".size"), QByteArray::number(size));
    }
    void sendOnly(const QString &relative, qint64 length) const
    {
        put(relative + QStringLiteral(".short"), QByteArray::number(length));
    }
    // The server sends the file's bytes and then zeros for ever; it refuses SIZE for the file
    // (550) and still sends it on RETR (see ftpserver.py).
    void sendForEver(const QString &relative) const { put(relative + QStringLiteral(".endless"), QByteArray()); }
    void refuseSize(const QString &relative) const { put(relative + QStringLiteral(".nosize"), QByteArray()); }
    // Takes back every lie about the file.
    void honest(const QString &relative) const
    {
        for (const char *lie : {".size", ".short", ".endless", ".nosize", ".drop", ".stall", ".trickle"})
            remove(relative + QLatin1String(lie));
    }
};
