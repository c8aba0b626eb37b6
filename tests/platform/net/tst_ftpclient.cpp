// The FTP client against a loopback pyftpdlib server.
#include <QTcpServer>
#include <QtTest>

#include <sys/statvfs.h>

#include "platform/net/FtpClient.h"

#include "tests/common/FullDisk.h"
#include "tests/support/FtpServer.h"

using net::FtpClient;
using net::FtpError;

class TestFtpClient : public QObject {
    Q_OBJECT

    FtpServer m_server;
    QTemporaryDir m_local;

    static QByteArray bytes(int n)
    {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char((i * 7 + 3) & 0xff);
        return b;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs call and returns the error kind it threw (-1 when it did not throw).
    template <typename F> static int kindOf(F call, QString *message = nullptr)
    {
        try {
            call();
        } catch (const FtpError &e) {
            if (message)
                *message = e.message();
            return e.kind();
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), "the FTP server did not start");
        m_server.put(QStringLiteral("updt/update.txt"), "_img|a.jpg|3|01/02/2024 10:00\r\n");
        m_server.put(QStringLiteral("updt/imagens/Foto Nova.jpg"), bytes(200000));
        m_server.put(QStringLiteral("updt/drop.bin"), bytes(400000));
    }

    void retrievesSizesAndLists()
    {
        FtpClient c(m_server.options());
        QVERIFY(!c.connected());
        c.connect();
        QVERIFY(c.connected());
        QCOMPARE(c.retrieve(QStringLiteral("/updt/update.txt")), QByteArray("_img|a.jpg|3|01/02/2024 10:00\r\n"));
        // Relative to the log-in folder, and a name with a blank.
        QCOMPARE(c.size(QStringLiteral("updt/imagens/Foto Nova.jpg")), qint64(200000));
        const QString target = m_local.filePath(QStringLiteral("foto.jpg"));
        qint64 last = 0;
        c.setProgress([&last](qint64 received, qint64) {
            last = received;
            return true;
        });
        c.retrieveToFile(QStringLiteral("/updt/imagens/Foto Nova.jpg"), target);
        QCOMPARE(readFile(target), bytes(200000));
        QCOMPARE(last, qint64(200000));
        QStringList names = c.listNames(QStringLiteral("/updt"));
        names.sort();
        QCOMPARE(names,
                 (QStringList {QStringLiteral("drop.bin"), QStringLiteral("imagens"), QStringLiteral("update.txt")}));
        // A listing longer than the caller takes is stopped, and the client goes on.
        QCOMPARE(kindOf([&] { c.listNames(QStringLiteral("/updt"), 10); }), int(FtpError::TooLarge));
        QCOMPARE(c.listNames(QStringLiteral("/updt")).size(), 3);
    }

    void missingFileLeavesConnectionUsable()
    {
        FtpClient c(m_server.options());
        QCOMPARE(kindOf([&] { c.retrieve(QStringLiteral("/updt/nothere.txt")); }), int(FtpError::NotFound));
        QCOMPARE(kindOf([&] { c.size(QStringLiteral("/updt/nothere.txt")); }), int(FtpError::NotFound));
        QCOMPARE(kindOf([&] { c.retrieve(QStringLiteral("/nofolder/x.txt")); }), int(FtpError::NotFound));
        QVERIFY(!c.retrieve(QStringLiteral("/updt/update.txt")).isEmpty());
    }

    void failedTransferKeepsTheLocalFile_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("kind");
        QTest::newRow("server drops the connection")
            << QStringLiteral("/updt/drop.bin") << false << int(FtpError::Transfer);
        QTest::newRow("cancelled by the progress callback")
            << QStringLiteral("/updt/imagens/Foto Nova.jpg") << true << int(FtpError::Cancelled);
        QTest::newRow("missing on the server")
            << QStringLiteral("/updt/imagens/none.jpg") << false << int(FtpError::NotFound);
    }

    void failedTransferKeepsTheLocalFile()
    {
        QFETCH(QString, remote);
        QFETCH(bool, cancel);
        QFETCH(int, kind);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.bin"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("old picture");
        }
        FtpClient c(m_server.options());
        if (cancel)
            c.setProgress([](qint64 received, qint64) { return received == 0; });
        QCOMPARE(kindOf([&] { c.retrieveToFile(remote, target); }), kind);
        QCOMPARE(readFile(target), QByteArray("old picture"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {QStringLiteral("kept.bin")});
        // The client goes on working after the failure.
        c.setProgress(nullptr);
        QVERIFY(!c.retrieve(QStringLiteral("/updt/update.txt")).isEmpty());
    }

    // A file is read whole whatever SIZE announces, and checked against the caller's length,
    // or without one against the announced length: fewer bytes fail as a dropped transfer,
    // more are stopped; the old local file stays in every failure.
    void lengthsChecked_data()
    {
        QTest::addColumn<qint64>("announced"); // what SIZE says; -1: the truth
        QTest::addColumn<qint64>("sent");      // bytes the server sends; -1: all 277
        QTest::addColumn<qint64>("expected");  // the caller's length; -1: none
        QTest::addColumn<int>("kind");         // -1: the whole file arrives
        QTest::newRow("SIZE announces less, list gives the truth") << qint64(267) << qint64(-1) << qint64(277) << -1;
        QTest::newRow("SIZE announces less, no list size")
            << qint64(267) << qint64(-1) << qint64(-1) << int(FtpError::Length);
        QTest::newRow("SIZE announces more, no list size")
            << qint64(300) << qint64(-1) << qint64(-1) << int(FtpError::Transfer);
        QTest::newRow("file sent short, list size")
            << qint64(-1) << qint64(267) << qint64(277) << int(FtpError::Transfer);
        QTest::newRow("file sent short, SIZE true")
            << qint64(-1) << qint64(267) << qint64(-1) << int(FtpError::Transfer);
        QTest::newRow("list gives less than the file")
            << qint64(-1) << qint64(-1) << qint64(100) << int(FtpError::Length);
    }

    void lengthsChecked()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, sent);
        QFETCH(qint64, expected);
        QFETCH(int, kind);
        const QString remote = QStringLiteral("updt/imagens/mentira.png");
        m_server.put(remote, bytes(277));
        m_server.remove(remote + QStringLiteral(".size"));
        m_server.remove(remote + QStringLiteral(".short"));
        if (announced >= 0)
            m_server.announceSize(remote, announced);
        if (sent >= 0)
            m_server.sendOnly(remote, sent);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("mentira.png"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old picture");
        }
        FtpClient c(m_server.options());
        QCOMPARE(kindOf([&] { c.retrieveToFile(remote, target, expected); }), kind);
        QCOMPARE(readFile(target), kind < 0 ? bytes(277) : QByteArray("old picture"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {QStringLiteral("mentira.png")});
        QCOMPARE(kindOf([&] { c.retrieve(remote, expected); }), kind);
        // The client goes on working after the failure.
        QVERIFY(!c.retrieve(QStringLiteral("/updt/update.txt")).isEmpty());
        m_server.remove(remote + QStringLiteral(".size"));
        m_server.remove(remote + QStringLiteral(".short"));
    }

    // No size from the server raises the most a caller takes: a SIZE beyond it is refused before
    // the transfer, a file without SIZE sent for ever is stopped there. A server that refuses SIZE
    // and sends the file on RETR gets it fetched. The old local file stays in every failure.
    void ceilingAndRefusedSize_data()
    {
        QTest::addColumn<QString>("lie");  // "size": SIZE says 10^12; "nosize": SIZE refused
        QTest::addColumn<bool>("forEver"); // zeros after the file's bytes, without end
        QTest::addColumn<bool>("present"); // the file is on the server
        QTest::addColumn<qint64>("ceiling");
        QTest::addColumn<int>("kind"); // -1: the whole file arrives
        QTest::newRow("SIZE beyond the ceiling")
            << "size" << false << true << qint64(1 << 20) << int(FtpError::TooLarge);
        QTest::newRow("no SIZE, sent for ever")
            << "nosize" << true << true << qint64(1 << 20) << int(FtpError::TooLarge);
        QTest::newRow("SIZE 10^12, sent for ever")
            << "size" << true << true << qint64(64 << 20) << int(FtpError::TooLarge);
        QTest::newRow("SIZE refused, file sent") << "nosize" << false << true << qint64(1 << 20) << -1;
        QTest::newRow("SIZE refused, file sent, no ceiling") << "nosize" << false << true << qint64(-1) << -1;
        QTest::newRow("SIZE refused, file missing")
            << "nosize" << false << false << qint64(1 << 20) << int(FtpError::NotFound);
    }

    void ceilingAndRefusedSize()
    {
        QFETCH(QString, lie);
        QFETCH(bool, forEver);
        QFETCH(bool, present);
        QFETCH(qint64, ceiling);
        QFETCH(int, kind);
        const QString remote = QStringLiteral("updt/mentiroso.bin");
        m_server.remove(remote);
        if (present)
            m_server.put(remote, bytes(5000));
        if (lie == QLatin1String("size"))
            m_server.announceSize(remote, 1000000000000LL);
        else
            m_server.refuseSize(remote);
        if (forEver)
            m_server.sendForEver(remote);
        const auto honest = qScopeGuard([&] { m_server.honest(remote); });
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("mentiroso.bin"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old file");
        }
        FtpClient c(m_server.options());
        QString message;
        QCOMPARE(kindOf([&] { c.retrieveToFile(remote, target, -1, ceiling); }, &message), kind);
        QCOMPARE(readFile(target), kind < 0 ? bytes(5000) : QByteArray("old file"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {QStringLiteral("mentiroso.bin")});
        QByteArray data;
        QCOMPARE(kindOf([&] { data = c.retrieve(remote, -1, ceiling); }), kind);
        QCOMPARE(data, kind < 0 ? bytes(5000) : QByteArray());
        if (kind == int(FtpError::TooLarge))
            QVERIFY2(message.contains(QString::number(ceiling)), qPrintable(message));
        // The client goes on working after the failure.
        QVERIFY(!c.retrieve(QStringLiteral("/updt/update.txt")).isEmpty());
    }

    // A transfer to a file keeps the disk's reserve free: a file that does not fit beside it is
    // refused before its first byte, and one whose length is not known is stopped as the reserve
    // is reached. Nothing of it stays on the disk.
    void diskReserveKept_data()
    {
        QTest::addColumn<bool>("during");
        QTest::newRow("no room before the transfer") << false;
        QTest::newRow("room runs out during the transfer") << true;
    }

    void diskReserveKept()
    {
        QFETCH(bool, during);
        QTemporaryDir folder;
        const Tmpfs disk(folder.filePath(QStringLiteral("disk")), "24m");
        if (!disk.mounted)
            QSKIP("mounting a tmpfs needs the super-user");
        const QString remote = QStringLiteral("updt/grande.bin");
        m_server.put(remote, bytes(4 << 20));
        if (during) {
            m_server.refuseSize(remote);
            m_server.sendForEver(remote);
        }
        const auto honest = qScopeGuard([&] { m_server.honest(remote); });
        const QString target = disk.path + QStringLiteral("/grande.bin");
        net::FtpOptions o = m_server.options();
        // 24 MB free: the 4 MB file does not fit beside a reserve of 22 MB; 12 MB of a file
        // without end reach a reserve of 12 MB.
        o.diskReserveBytes = during ? 12 << 20 : 22 << 20;
        FtpClient c(o);
        QString message;
        QCOMPARE(kindOf([&] { c.retrieveToFile(remote, target, -1, 1 << 30); }, &message), int(FtpError::NoSpace));
        QVERIFY2(message.contains(target), qPrintable(message));
        QCOMPARE(QDir(disk.path).entryList(QDir::Files | QDir::Hidden), QStringList());
        struct statvfs s {};
        QCOMPARE(statvfs(QFile::encodeName(disk.path).constData(), &s), 0);
        QVERIFY(qint64(s.f_bavail) * qint64(s.f_frsize) > 20 << 20);
    }

    // Servers that stall, trickle (about a byte a second) or never greet. A cancel abandons any of
    // them within a poll, and the bound of the whole transfer, sized from the expected bytes,
    // cuts off a trickle that the idle time-out never sees. The idle time-outs are long here,
    // so nothing else ends a transfer.
    void slowServers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("floorMs");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("kind");
        const QByteArray forty(40, 'x');
        QTest::newRow("no data, cancelled") << "stall" << forty << true << 0 << 1 << int(FtpError::Cancelled);
        QTest::newRow("trickle, cancelled") << "trickle" << forty << true << 0 << 1 << int(FtpError::Cancelled);
        QTest::newRow("never greets, cancelled") << "silent" << forty << true << 0 << 1 << int(FtpError::Cancelled);
        QTest::newRow("trickle past its bound")
            << "trickle" << forty << false << 1500 << 1000 << int(FtpError::Timeout);
        QTest::newRow("no data past its bound") << "stall" << forty << false << 1500 << 1000 << int(FtpError::Timeout);
        // 5 bytes at the slowest rate of 1 byte a second: 2.5 s + 5 s, where they take about 3.6 s.
        QTest::newRow("trickle within the bound its size gives")
            << "trickle" << QByteArray("abcde") << false << 2500 << 1 << -1;
    }

    void slowServers()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, content);
        QFETCH(bool, cancel);
        QFETCH(int, floorMs);
        QFETCH(int, rate);
        QFETCH(int, kind);
        const QString remote = QStringLiteral("updt/slow.bin");
        m_server.put(remote, content);
        if (fault != QLatin1String("silent"))
            m_server.put(remote + QLatin1Char('.') + fault, QByteArray());
        const auto cleanup = qScopeGuard([&] {
            m_server.remove(remote + QStringLiteral(".stall"));
            m_server.remove(remote + QStringLiteral(".trickle"));
        });
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        net::FtpOptions o = m_server.options(60000);
        if (fault == QLatin1String("silent"))
            o.port = silent.serverPort();
        o.transferFloorMs = cancel ? 60000 : floorMs;
        o.slowestBytesPerSecond = rate;
        QElapsedTimer since;
        since.start();
        if (cancel)
            o.cancelled = [&since] { return since.elapsed() > 300; };
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.bin"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("old file");
        }
        FtpClient c(o);
        QString message;
        QCOMPARE(kindOf([&] { c.retrieveToFile(QLatin1Char('/') + remote, target, content.size()); }, &message), kind);
        QCOMPARE(readFile(target), kind == -1 ? content : QByteArray("old file"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {QStringLiteral("kept.bin")});
        if (kind == int(FtpError::Timeout))
            QVERIFY2(message.contains(QStringLiteral("não respondeu a tempo")), qPrintable(message));
    }

    // A small download lies wholly in the write buffer: a disk that refuses it at the end
    // is a failure all the same, and the old file stays.
    void fullDiskKeepsTheLocalFile_data() { addFullDiskRows(); }

    void fullDiskKeepsTheLocalFile()
    {
        QFETCH(bool, tmpfs);
        QTemporaryDir folder;
        const FullDiskFolder disk(tmpfs, folder.path());
        if (disk.skip())
            QSKIP("mounting a tmpfs needs the super-user");
        const QString target = disk.path + QStringLiteral("/update.txt");
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old list");
        }
        disk.fill();
        FtpClient c(m_server.options());
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (!tmpfs)
                limit = std::make_unique<FileSizeLimit>(8);
            QString message;
            // A full disk is told before the transfer; a write refused by the size limit as it is made.
            QCOMPARE(kindOf([&] { c.retrieveToFile(QStringLiteral("/updt/update.txt"), target); }, &message),
                     tmpfs ? int(FtpError::NoSpace) : int(FtpError::Local));
            QVERIFY2(message.contains(target), qPrintable(message));
        }
        QCOMPARE(readFile(target), QByteArray("old list"));
        QStringList left = QDir(disk.path).entryList(QDir::Files);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList {QStringLiteral("update.txt")});
    }

    void refusedLoginNamesNoCredentials()
    {
        net::FtpOptions o = m_server.options();
        o.password = QStringLiteral("wrong-secret-77");
        FtpClient c(o);
        QString message;
        QCOMPARE(kindOf([&] { c.connect(); }, &message), int(FtpError::Login));
        QVERIFY(!c.connected());
        QVERIFY2(!message.contains(o.password) && !message.contains(o.user), qPrintable(message));
    }

    void unreachableServers_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("server never answers") << true;
        QTest::newRow("nothing listens") << false;
    }

    // With the time-outs the program uses (the defaults of its options): a listening socket
    // that never speaks, where the kernel accepts and nobody greets, ends in a time-out.
    void unreachableServers()
    {
        QFETCH(bool, listening);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const quint16 port = silent.serverPort();
        if (!listening)
            silent.close();
        net::FtpOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = port;
        o.user = m_server.user;
        o.password = m_server.password;
        FtpClient c(o);
        QString message;
        const int kind = kindOf([&] { c.retrieve(QStringLiteral("/updt/update.txt")); }, &message);
        QVERIFY2(kind == (listening ? int(FtpError::Timeout) : int(FtpError::Connect)), qPrintable(message));
        QVERIFY(!c.connected());
    }

    void hostThatIsNoPlainNameIsRefused()
    {
        net::FtpOptions o = m_server.options();
        o.host = QStringLiteral("u:p@127.0.0.1/x");
        FtpClient c(o);
        QCOMPARE(kindOf([&] { c.connect(); }), int(FtpError::Connect));
    }
};

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
