// The self-update of a small program: download, unzip, replacement script, "/updated".
#include <QtTest>

#include "platform/os/Os.h"

#include "tests/support/FtpServer.h"
#include "tests/support/MakeZip.h"
#include "tests/support/UpdateLanguage.h"

#include "update/AutoUpdate.h"

namespace {
// The unpacked size of the zeros archive's program.
constexpr int kZeros = 32 << 20;

// A file that cannot be opened yields an empty array, so a missing program or log compares equal
// to an empty one instead of failing here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Test binaries come from the folder named by QUILVESTA_BIN_DIR; if it is unset, QDir of an empty
// path resolves against the current directory.
QString binary(const char *name)
{
    return QDir(qEnvironmentVariable("QUILVESTA_BIN_DIR")).filePath(QString::fromLatin1(name));
}
// The work folders of self-updates in the private temporary folder.
QStringList workFolders()
{
    // Only folders matching EZC* count, so nothingIsInstalled can compare a snapshot taken before
    // Execute with one taken after and spot any folder the attempt left behind.
    return QDir(os::privateTempFolder()).entryList({QStringLiteral("EZC*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}
} // namespace

// One FTP server and one install folder serve every test; each test copies a fresh old program
// into the folder, and the callbacks installed by updater() record into m_errors and m_terminated,
// which init() resets.
class TestAutoUpdate : public QObject {
    Q_OBJECT

    FtpServer m_server;
    // Holds the program copies, started.txt and the scratch z.zip that initTestCase overwrites for
    // each archive it builds.
    QTemporaryDir m_install;
    // The running old program whose process id the updater receives; cleanup() kills it if a test
    // leaves it running.
    QProcess m_old;
    QStringList m_errors;
    bool m_terminated = false;

    QString program() const { return m_install.filePath(QStringLiteral("Quilvesta")); }
    // Each start of a target program adds a line to started.txt; the expected contents, such as "1
    // --sleep 300" then "2 /updated", pair a version digit with the arguments of that start.
    QByteArray started() const { return readFile(m_install.filePath(QStringLiteral("started.txt"))); }

    // The old program, running for ms milliseconds.
    bool startOld(int ms)
    {
        // QFile::copy does not overwrite an existing file, so the old program and its log are
        // removed first; this also leaves the log empty for the new test.
        QFile::remove(program());
        QFile::remove(m_install.filePath(QStringLiteral("started.txt")));
        if (!QFile::copy(binary("update_target_v1"), program()))
            return false;
        m_old.start(program(), {QStringLiteral("--sleep"), QString::number(ms)});
        // false if the process has not started within five seconds, which the callers turn into a
        // test failure.
        return m_old.waitForStarted(5000);
    }

    // Builds an updater aimed at the local server's /updt folder with its credentials and
    // timeouts; errors and termination are recorded in the fixture rather than shown.
    std::unique_ptr<TAutoUpdate> updater(const QString &programPath)
    {
        auto au = std::make_unique<TAutoUpdate>();
        au->FTPHost = QStringLiteral("127.0.0.1");
        au->FTPPort = m_server.port;
        au->FTPUser = m_server.user;
        au->FTPPassword = m_server.password;
        au->FTPDir = QStringLiteral("/updt");
        au->Compact = true;
        au->UpdateMessage.clear();
        au->OnNeedVersion = [](QObject *, QString &v) { v = QStringLiteral("x.x.x.x SEM EFEITO"); };
        au->ProgramPath = programPath;
        // If m_old is not running, QProcess::processId() returns 0.
        au->ProcessId = m_old.processId();
        au->Timeouts = m_server.options();
        au->OnError = [this](const QString &m) { m_errors << m; };
        au->OnTerminate = [this] { m_terminated = true; };
        return au;
    }

private Q_SLOTS:
    // Publishes one archive per case under updt/, each named after the program file the test hands
    // to the updater, plus QUILVESTA.ZIP for the program called Quilvesta.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), "the FTP server did not start");
        const QByteArray v2 = readFile(binary("update_target_v2"));
        QVERIFY(!v2.isEmpty());
        const QString zip = m_install.filePath(QStringLiteral("z.zip"));
        // The program sits in a bin/ subfolder next to another entry, and
        // replacesTheProgramAndStartsItUpdated still expects it to be installed.
        QVERIFY(makeZip(zip, {{QStringLiteral("bin/Quilvesta"), v2, 0755}, {QStringLiteral("leia.txt"), "x"}}));
        m_server.put(QStringLiteral("updt/QUILVESTA.ZIP"), readFile(zip));
        QVERIFY(makeZip(zip, {{QStringLiteral("outro"), v2, 0755}}));
        m_server.put(QStringLiteral("updt/semprograma.zip"), readFile(zip));
        m_server.put(QStringLiteral("updt/dropprog.zip"), QByteArray(300000, 'z'));
        // Mode 0120777 marks a symbolic link, whose stored content is the link target.
        QVERIFY(makeZip(zip, {{QStringLiteral("link"), "/etc/passwd", 0120777}}));
        m_server.put(QStringLiteral("updt/link.zip"), readFile(zip));
        QVERIFY(makeZip(zip,
                        {{QStringLiteral("tamanho"), v2, 0755}, {QStringLiteral("leia.txt"), "/etc/passwd", 0120777}}));
        m_server.put(QStringLiteral("updt/outrolink.zip"), readFile(zip));
        QVERIFY(makeZip(zip, {{QStringLiteral("tamanho"), v2, 0755}}));
        m_server.put(QStringLiteral("updt/tamanho.zip"), readFile(zip));
        // It begins with the ZIP signature letters yet is not an archive.
        m_server.put(QStringLiteral("updt/danificado.zip"), "PK but not really a zip archive");
        // One byte of the packed program changed.
        QVERIFY(makeZip(zip, {{QStringLiteral("crc"), v2, 0755}}));
        QByteArray crc = readFile(zip);
        // Reads a little-endian 16-bit value from the archive bytes.
        const auto u16 = [&crc](int at) { return int(uchar(crc[at])) | int(uchar(crc[at + 1])) << 8; };
        // In the ZIP local header, 30 bytes are fixed, the name and extra-field lengths sit at 26
        // and 28, and the 32-bit packed size at 18; for the three-letter name "crc" with no extra
        // field the data starts at 33.
        const int data = 30 + u16(26) + u16(28), packed = u16(18) | u16(20) << 16;
        // XOR with 0x5a always changes the byte in the middle of the packed data, so the archive
        // still opens but the entry's checksum no longer matches.
        crc[data + packed / 2] = char(crc[data + packed / 2] ^ 0x5a);
        m_server.put(QStringLiteral("updt/crc.zip"), crc);
        // Zip bombs: 64 MB of zeros that declare the list's size, and a small program that
        // declares 3 GiB.
        QVERIFY(makeZip(zip, {{QStringLiteral("bomba"), QByteArray(64 << 20, '\0'), 0755}}));
        QByteArray bomb = readFile(zip);
        // The declared size is set to that of the real program, so it matches the list's
        // ExpectedSize while the data unpacks to 64 MB.
        QVERIFY(setDeclaredSize(bomb, quint32(v2.size())));
        m_server.put(QStringLiteral("updt/bomba.zip"), bomb);
        QVERIFY(makeZip(zip, {{QStringLiteral("gigante"), v2, 0755}}));
        QByteArray giant = readFile(zip);
        // 3u << 30 is 3221225472, the number the "declares more than the list" row expects in its
        // message.
        QVERIFY(setDeclaredSize(giant, 3u << 30));
        m_server.put(QStringLiteral("updt/gigante.zip"), giant);
        // Zeros that declare their size honestly, a shell script, and a program of another machine.
        QVERIFY(makeZip(zip, {{QStringLiteral("zeros"), QByteArray(kZeros, '\0'), 0755}}));
        m_server.put(QStringLiteral("updt/zeros.zip"), readFile(zip));
        QVERIFY(makeZip(zip, {{QStringLiteral("script"), "#!/bin/sh\necho novo\n", 0755}}));
        m_server.put(QStringLiteral("updt/script.zip"), readFile(zip));
        QVERIFY(makeZip(zip, {{QStringLiteral("semsize"), "#!/bin/sh\necho novo\n", 0755}}));
        m_server.put(QStringLiteral("updt/semsize.zip"), readFile(zip));
        // The server refuses SIZE for this archive but still sends it, which the "SIZE refused"
        // row relies on.
        m_server.refuseSize(QStringLiteral("updt/semsize.zip"));
        QByteArray other = v2;
        // e_machine: 0xb7, AArch64 (or x86-64 where this runs on AArch64).
        other[18] = char(uchar(other[18]) == 0xb7 ? 0x3e : 0xb7);
        other[19] = 0;
        QVERIFY(makeZip(zip, {{QStringLiteral("outramaquina"), other, 0755}}));
        m_server.put(QStringLiteral("updt/outramaquina.zip"), readFile(zip));
    }

    // Each data row and test starts with no recorded errors and no termination.
    void init()
    {
        m_errors.clear();
        m_terminated = false;
    }

    // Killing a leftover old program matters because the next startOld removes and replaces its
    // file.
    void cleanup()
    {
        if (m_old.state() != QProcess::NotRunning) {
            m_old.kill();
            m_old.waitForFinished(3000);
        }
    }

    // The old program sleeps 300 ms, long enough to still be running while Execute downloads,
    // unpacks and hands over to the script.
    void replacesTheProgramAndStartsItUpdated()
    {
        QVERIFY(startOld(300));
        auto au = updater(program());
        qint64 maximum = 0, position = 0;
        QStringList status;
        au->OnStatus = [&](const QString &s) { status << s; };
        au->OnProgressMax = [&](qint64 m) { maximum = m; };
        au->OnProgress = [&](qint64 p) {
            position = p;
            return true;
        };
        // The list size equals the real new program's size, so no size mismatch is reported.
        au->ExpectedSize = readFile(binary("update_target_v2")).size();
        au->Execute();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        QVERIFY(m_terminated);
        // Progress must have reached the announced maximum, proving the whole download was
        // reported.
        QVERIFY(maximum > 0 && position == maximum);
        QCOMPARE(status,
                 (QStringList {QStringLiteral("Baixando a atualização..."), QStringLiteral("Descompactando...")}));
        QVERIFY(m_old.waitForFinished(5000));
        // The new program starts only after the old one ends and the script runs, hence the
        // polling for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(started().contains("2 /updated\n"), 10000);
        // Exactly two starts: the old one and the updated one, with no restart of the old program.
        QCOMPARE(started(), QByteArray("1 --sleep 300\n2 /updated\n"));
        QCOMPARE(readFile(program()), readFile(binary("update_target_v2")));
        // The folder holding the script is removed after the script runs, so it is polled rather
        // than checked once.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFileInfo(au->ScriptFile()).absolutePath()), 5000);
        QVERIFY(!QFileInfo::exists(program() + QStringLiteral(".new")));
    }

    // Removing the downloaded program while the old one still sleeps leaves the script nothing to
    // move in, so the old version must be started again with /updatefailed.
    void failedReplacementRestartsTheOldProgram()
    {
        QVERIFY(startOld(300));
        auto au = updater(program());
        au->Execute();
        QVERIFY(m_terminated);
        // The new file disappears before the old program has ended.
        QVERIFY(QFile::remove(au->NewProgramFile()));
        QVERIFY(m_old.waitForFinished(5000));
        // It is told so at that start.
        QTRY_VERIFY_WITH_TIMEOUT(started() == QByteArray("1 --sleep 300\n1 /updatefailed\n"), 10000);
        QCOMPARE(readFile(program()), readFile(binary("update_target_v1")));
    }

    // The old program sleeps 20 s but the updater waits only 400 ms; the file stays v1, nothing
    // new is started, and the script folder is still removed.
    void oldProgramThatDoesNotEndIsLeftAlone()
    {
        QVERIFY(startOld(20000));
        auto au = updater(program());
        au->WaitTimeoutMs = 400;
        au->Execute();
        QVERIFY(m_terminated);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFileInfo(au->ScriptFile()).absolutePath()), 5000);
        QCOMPARE(readFile(program()), readFile(binary("update_target_v1")));
        QCOMPARE(started(), QByteArray("1 --sleep 20000\n"));
    }

    // sizeOffset 99 leaves ExpectedSize unset, 100 sets it to kZeros, and any other value adds
    // itself to the real program's size; a ceiling of -1 keeps the default MaxProgramBytes.
    void nothingIsInstalled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("sizeOffset"); // the list's size against the program's; 99: none given
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("ceiling"); // MaxProgramBytes; -1: the default
        QTest::newRow("not on the server")
            << "ausente" << 0 << 0 << "Arquivo não disponível no servidor FTP." << qint64(-1);
        QTest::newRow("zip without the program")
            << "semprograma" << 0 << 0 << "O arquivo baixado não contém o programa semprograma." << qint64(-1);
        // What failed, in the interface language: no temporary path, no words of the libraries.
        QTest::newRow("connection dropped")
            << "dropprog" << 0 << 0
            << "Atualização não baixada do servidor FTP. A transferência de \"/updt/dropprog.zip\" foi interrompida."
            << qint64(-1);
        QTest::newRow("connection dropped, English")
            << "dropprog" << 1 << 0
            << "Upgrade not downloaded from the FTP server. The transfer of \"/updt/dropprog.zip\" was cut off."
            << qint64(-1);
        QTest::newRow("not a zip archive")
            << "danificado" << 0 << 0
            << "O programa baixado está danificado ou incompleto; o programa atual foi mantido." << qint64(-1);
        QTest::newRow("not a zip archive, English")
            << "danificado" << 1 << 0
            << "The downloaded program is damaged or incomplete; the current program was kept." << qint64(-1);
        QTest::newRow("checksum error, Spanish")
            << "crc" << 2 << 0 << "El programa descargado está dañado o incompleto; se mantuvo el programa actual."
            << qint64(-1);
        QTest::newRow("unpacks to more than it declares")
            << "bomba" << 0 << 0 << "O programa baixado está danificado ou incompleto; o programa atual foi mantido."
            << qint64(-1);
        QTest::newRow("declares more than the list")
            << "gigante" << 0 << 0 << "O programa baixado tem 3221225472 bytes, mas a lista de atualizações indica"
            << qint64(-1);
        QTest::newRow("program is a symbolic link")
            << "link" << 0 << 99 << "O arquivo baixado traz \"link\" como algo que não é um arquivo comum"
            << qint64(-1);
        QTest::newRow("program is a symbolic link, English")
            << "link" << 1 << 99 << "The downloaded archive holds \"link\" as something other than a regular file"
            << qint64(-1);
        QTest::newRow("another entry is a symbolic link, Spanish")
            << "outrolink" << 2 << 0 << "El archivo descargado trae \"leia.txt\" como algo que no es un archivo normal"
            << qint64(-1);
        // An offset of 1 makes the list claim one byte more than the archive's program holds.
        QTest::newRow("size other than the list's")
            << "tamanho" << 0 << 1 << "a lista de atualizações indica" << qint64(-1);
        QTest::newRow("size other than the list's, English")
            << "tamanho" << 1 << -1 << "but the update list gives" << qint64(-1);
        // What could not run here never replaces the program.
        const QString invalid = QStringLiteral("O programa baixado não é um programa que possa ser executado neste "
                                               "computador; o programa atual foi mantido.");
        // The zeros program is refused as not executable, whether no size is listed or the listed
        // size matches it exactly.
        QTest::newRow("program of zeros") << "zeros" << 0 << 99 << invalid << qint64(-1);
        QTest::newRow("program of zeros as listed") << "zeros" << 0 << 100 << invalid << qint64(-1);
        // 8 << 20 is 8388608, below the 33554432 bytes of kZeros, so the size ceiling is reported
        // instead of the executable check.
        QTest::newRow("program of zeros beyond the ceiling")
            << "zeros" << 0 << 99
            << "O arquivo \"zeros\" passa dos 8388608 bytes que um arquivo de atualização deste tipo pode ter"
            << qint64(8 << 20);
        QTest::newRow("shell script, English")
            << "script" << 1 << 99
            << "The downloaded program is not a program that can run on this computer; the current program was kept."
            << qint64(-1);
        QTest::newRow("program of another machine") << "outramaquina" << 0 << 0 << invalid << qint64(-1);
        // A server that refuses SIZE still sends the archive: it is checked, not reported missing.
        QTest::newRow("SIZE refused") << "semsize" << 0 << 99 << invalid << qint64(-1);
        // A 1000-byte ceiling is smaller than the archive itself, so the download is refused and
        // the message quotes the server path.
        QTest::newRow("archive beyond the ceiling")
            << "tamanho" << 0 << 0
            << "Atualização não baixada do servidor FTP. O arquivo \"/updt/tamanho.zip\" passa dos 1000 bytes"
            << qint64(1000);
    }

    // Each row installs a v1 copy under its archive's name, runs Execute and expects exactly one
    // message, no termination, no script, the file left as v1 and no new work folder.
    void nothingIsInstalled()
    {
        QFETCH(QString, name);
        QFETCH(int, language);
        QFETCH(int, sizeOffset);
        QFETCH(QString, message);
        QFETCH(qint64, ceiling);
        QVERIFY(useUpdateLanguage(language));
        const QStringList before = workFolders();
        const QString path = m_install.filePath(name);
        QVERIFY(QFile::copy(binary("update_target_v1"), path));
        auto au = updater(path);
        au->LanguageID = language;
        // 100: the size of the zeros entry.
        if (sizeOffset == 100)
            au->ExpectedSize = kZeros;
        else if (sizeOffset != 99)
            au->ExpectedSize = readFile(binary("update_target_v2")).size() + sizeOffset;
        if (ceiling >= 0)
            au->MaxProgramBytes = ceiling;
        au->Execute();
        QVERIFY(!m_terminated);
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(message), qPrintable(m_errors.first()));
        // The message must not reveal the temporary folder's path.
        QVERIFY(!m_errors.first().contains(QDir::tempPath()));
        QVERIFY(au->ScriptFile().isEmpty());
        QCOMPARE(readFile(path), readFile(binary("update_target_v1")));
        QFile::remove(path);
        // Nothing of the attempt stays in the temporary folder.
        for (const QString &folder : workFolders())
            QVERIFY2(before.contains(folder), qPrintable(folder));
    }

    // CheckVersions throws both without OnNeedVersion and when it leaves the version empty, and
    // returns 1 once a version is given; a comparison result of -1 makes Execute call
    // OnNeedDeploy, and with no host, no comparison handler and no message Execute throws.
    void versionCheckAndEvents()
    {
        TAutoUpdate au;
        QVERIFY_THROWS_EXCEPTION(Exception, au.CheckVersions());
        au.OnNeedVersion = [](QObject *, QString &) {};
        QVERIFY_THROWS_EXCEPTION(Exception, au.CheckVersions());
        au.OnNeedVersion = [](QObject *, QString &v) { v = QStringLiteral("9.9"); };
        QCOMPARE(au.CheckVersions(), 1);
        bool deploy = false;
        au.OnNeedDeploy = [&](QObject *) { deploy = true; };
        au.OnCompareVersions = [](QObject *, const QString &, const QString &, int &r) { r = -1; };
        au.Execute();
        QVERIFY(deploy);
        au.FTPHost.clear();
        au.OnCompareVersions = nullptr;
        au.UpdateMessage.clear();
        QVERIFY_THROWS_EXCEPTION(Exception, au.Execute());
    }
};

QTEST_MAIN(TestAutoUpdate)
#include "tst_autoupdate.moc"
