// Quilinst: the file it writes, its console output, and what it refuses.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "platform/db/Connection.h"

#include "core/CredentialCipher.h"
#include "core/DataModule.h"

#include "tools/CatalogueSample.h"

#include "tests/common/FullDisk.h"

namespace {

// The ampersand is replaced first, so the entities added for < and > are not escaped a second
// time; Latin-1 bytes match the iso-8859-1 file.
QByteArray xmlText(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t.toLatin1();
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool from QUILVESTA_BIN_DIR with folder as its working directory; inChild runs in the
// child before the tool starts, which is how a file size limit is applied to it alone. After the
// 10 s wait the result is returned whatever state the process is in.
Run quilinst(const QString &folder, const QStringList &args, const std::function<void()> &inChild = {})
{
    QProcess p;
    p.setWorkingDirectory(folder);
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(qEnvironmentVariable("QUILVESTA_BIN_DIR") + QStringLiteral("/Quilinst"), args);
    p.waitForFinished(10000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The "ok" line, not two letters of the folder's random name.
bool printedOk(const Run &r)
{
    // Only a whole line equal to "ok" counts.
    return r.out.split(QLatin1Char('\n')).contains(QLatin1String("ok"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestQuilinst : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheExpectedFile()
    {
        QTemporaryDir dir;
        const QString user = QStringLiteral("catalogo");
        const QString pass = QStringLiteral("Pw-2024!x");
        // The url carries an ampersand and the skin name a blank, so both escaping and spaces in
        // values are checked.
        const Run r = quilinst(dir.path(), {QStringLiteral("FTPURL=ftp.example.com"), QStringLiteral("FTPPORTA=990"),
                                            QStringLiteral("FTPUSER=") + user, QStringLiteral("FTPPASS=") + pass,
                                            QStringLiteral("Deploy=FALSE"), QStringLiteral("url=http://x/?a=1&b=2"),
                                            QStringLiteral("SkinName=Azul Claro")});
        QCOMPARE(r.exitCode, 0);
        // Deploy comes first although it was given last, so it holds a place of its own in the
        // file (argumentRules shows it is TRUE when not given); the credentials are stored only as
        // EncryptString output, escaped.
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                    "<MainRoot>\n"
                                    "  <Configuracao>\n"
                                    "    <Deploy>FALSE</Deploy>\n"
                                    "    <FTPURL>ftp.example.com</FTPURL>\n"
                                    "    <FTPPORTA>990</FTPPORTA>\n"
                                    "    <FTPUSER>"
                                    + xmlText(EncryptString(user))
                                    + "</FTPUSER>\n"
                                      "    <FTPPASS>"
                                    + xmlText(EncryptString(pass))
                                    + "</FTPPASS>\n"
                                      "    <url>http://x/?a=1&amp;b=2</url>\n"
                                      "    <SkinName>Azul Claro</SkinName>\n"
                                      "  </Configuracao>\n"
                                      "</MainRoot>\n";
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))), expected);

        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first console line is the folder in native separators, the last is "ok".
        QCOMPARE(lines.first(), QDir::toNativeSeparators(dir.path()));
        QVERIFY(lines.contains(QStringLiteral("FTPPORTA -> 990")));
        // The password key is echoed with an empty value, so neither output stream ever shows the
        // password.
        QVERIFY(lines.contains(QStringLiteral("FTPPASS -> ")));
        QCOMPARE(lines.last(), QStringLiteral("ok"));
        QVERIFY(!r.out.contains(pass));
        QVERIFY(!r.err.contains(pass));
    }

    void theProgramReadsWhatItWrites()
    {
        QTemporaryDir dir;
        // The password holds all five XML special characters and the keys come in mixed case; each
        // value must still read back through TDMM.
        QCOMPARE(quilinst(dir.path(), {QStringLiteral("FTPURL=h"), QStringLiteral("ftpuser=Ana Maria"),
                                       QStringLiteral("FtpPass=p&<w>\"'"), QStringLiteral("FTPPORTA=990"),
                                       QStringLiteral("Linguagem=2")})
                     .exitCode,
                 0);
        // No password is stored in the clear, whatever the case of its key.
        QVERIFY(!readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))).contains("Ana Maria"));
        // A small sample catalogue beside the file lets TDMM connect, so the values are read as
        // the program reads them.
        SampleOptions o;
        o.filters = 4;
        o.applications = 4;
        o.conversions = 4;
        buildSampleCatalogue(dir.filePath(QStringLiteral("Quilvesta.mdb")), o);
        TDMM dm(dir.path());
        QVERIFY2(dm.GetConnection()->connected(), qPrintable(dm.StartError()));
        QCOMPARE(dm.FTPUserName(), QStringLiteral("Ana Maria"));
        QCOMPARE(dm.FTPPassword(), QStringLiteral("p&<w>\"'"));
        QCOMPARE(dm.FTPPorta(), 990);
        QCOMPARE(dm.LanguageID(), 2);
        // Deploy was not given, so this is the default TRUE.
        QVERIFY(dm.Deploy());
    }

    void argumentRules_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no arguments") << QStringList() << "Deploy"
                                      << "TRUE";
        QTest::newRow("Deploy overridden") << QStringList {"Deploy=FALSE"} << "Deploy"
                                           << "FALSE";
        QTest::newRow("later wins") << QStringList {"url=a", "url=b"} << "url"
                                    << "b";
        QTest::newRow("value keeps further =") << QStringList {"url=a=b=c"} << "url"
                                               << "a=b=c";
        // A 600-character value is stored as its first 512.
        QTest::newRow("value cut to 512") << QStringList {"url=" + QString(600, 'v')} << "url" << QString(512, 'v');
        QTest::newRow("word kept as typed") << QStringList {"Deploy=sim"} << "Deploy"
                                            << "sim";
        QTest::newRow("accents") << QStringList {"SkinName=Peça"} << "SkinName"
                                 << "Peça";
    }

    void argumentRules()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QCOMPARE(quilinst(dir.path(), args).exitCode, 0);
        const QString xml = QString::fromLatin1(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))));
        // The file is decoded as Latin-1, so "Peça" must be stored as Latin-1 text, not UTF-8.
        QVERIFY2(xml.contains(QStringLiteral("<%1>%2</%1>").arg(key, expected)), qPrintable(xml));
    }

    void keepsOtherKeys()
    {
        QTemporaryDir dir;
        // The second run changes only FTPURL: Relatorios from the first run must remain and FTPURL
        // must not appear twice.
        QCOMPARE(quilinst(dir.path(), {QStringLiteral("FTPURL=h"), QStringLiteral("Relatorios=TRUE")}).exitCode, 0);
        QCOMPARE(quilinst(dir.path(), {QStringLiteral("FTPURL=other")}).exitCode, 0);
        const QByteArray xml = readFile(dir.filePath(QStringLiteral("Quilvesta.xml")));
        QVERIFY(xml.contains("<Relatorios>TRUE</Relatorios>"));
        QVERIFY(xml.contains("<FTPURL>other</FTPURL>"));
        QCOMPARE(xml.count("<FTPURL>"), 1);
    }

    void refusesBadKeys_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::newRow("empty key") << "=value";
        QTest::newRow("no equals sign") << "justtext";
        QTest::newRow("blank in key") << "my key=1";
        QTest::newRow("leading digit") << "1abc=1";
        QTest::newRow("backslash") << "a\\b=1";
        // Refused by the storage after earlier arguments were taken: nothing of them is kept.
        QTest::newRow("control character") << "SkinName=a\x01b";
        QTest::newRow("key longer than the reader takes") << QString(4097, 'k') + "=1";
        QTest::newRow("escaped key too long") << QString(586, QChar(0x0416)) + "=1";
    }

    void refusesBadKeys()
    {
        QFETCH(QString, arg);
        QTemporaryDir dir;
        // A valid file made first lets the test prove the refused run leaves it byte for byte.
        QCOMPARE(quilinst(dir.path(), {QStringLiteral("FTPURL=h")}).exitCode, 0);
        const QByteArray before = readFile(dir.filePath(QStringLiteral("Quilvesta.xml")));
        // The bad argument comes after a good one with a secret value, so accepted arguments must
        // not be written and the secret never echoed.
        const Run r = quilinst(dir.path(), {QStringLiteral("FTPPASS=zzsecret"), arg});
        QVERIFY(r.exitCode != 0);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!printedOk(r));
        QVERIFY(!(r.out + r.err).contains(QLatin1String("zzsecret")));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))), before);
    }

    // A refusal quotes what was typed and says how the tool is called.
    void refusalQuotesWhatWasTyped_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("no equals sign") << "FTPURL"
                                        << "\"FTPURL\" is not of the form key=value";
        QTest::newRow("blank in key") << "my key=1"
                                      << "\"my key\" is not a valid key";
    }
    void refusalQuotesWhatWasTyped()
    {
        QFETCH(QString, arg);
        QFETCH(QString, quoted);
        QTemporaryDir dir;
        const Run r = quilinst(dir.path(), {arg});
        // Argument refusals exit with 2, while failures to read or save the file exit with 1.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(quoted), qPrintable(r.err));
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly two lines on stderr: the quoted refusal, then the usage line.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).startsWith(QLatin1String("Usage: Quilinst key=value")), qPrintable(r.err));
        // A refusal before any file exists creates none.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Quilvesta.xml"))));
    }

    void unreadableFileIsNotReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("nested 50,000 deep") << "deep";
        QTest::newRow("link") << "link";
        QTest::newRow("fifo") << "fifo";
    }

    // Four kinds of Quilvesta.xml the tool must not replace: unclosed elements, 50,000 levels of
    // nesting, a symbolic link to another file, and a named pipe.
    void unreadableFileIsNotReplaced()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Quilvesta.xml"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        writeFile(victim, "precious\n");
        QByteArray before;
        if (kind == QLatin1String("damaged"))
            before = "<?xml version=\"1.0\"?><MainRoot><Configuracao>";
        else if (kind == QLatin1String("deep"))
            before =
                "<MainRoot>" + QByteArray("<a>").repeated(50000) + QByteArray("</a>").repeated(50000) + "</MainRoot>";
        // Only the damaged and deep kinds have bytes; link and fifo have none and get a special
        // file instead.
        if (!before.isEmpty())
            writeFile(target, before);
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(victim, target));
        else
            QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);

        const Run r = quilinst(dir.path(), {QStringLiteral("url=x")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!printedOk(r));
        // The link and fifo targets are not read back, since reading a fifo with no writer would
        // block; the victim file is checked in every case.
        if (!before.isEmpty())
            QCOMPARE(readFile(target), before);
        QCOMPARE(readFile(victim), QByteArray("precious\n"));
    }

    // A disk that fills up during the save: the tool fails and the old file stays whole.
    // The file size limit stands in for a full disk without privileges.
    void fullDiskKeepsTheOldFile_data() { addFullDiskRows(); }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(bool, tmpfs);
        QTemporaryDir dir;
        // The tmpfs row needs a mount, which is skipped without super-user rights.
        const FullDiskFolder disk(tmpfs, dir.path());
        if (disk.skip())
            QSKIP("mounting a tmpfs needs the super-user");
        const QString folder = disk.path;
        // A first, small save gives the file whose bytes must survive the failed one.
        QCOMPARE(quilinst(folder, {QStringLiteral("FTPURL=h")}).exitCode, 0);
        const QByteArray before = readFile(QDir(folder).filePath(QStringLiteral("Quilvesta.xml")));
        std::function<void()> limit;
        // Room for the lock file only, so it is the save that fails.
        if (tmpfs)
            disk.fill(4096);
        else
            limit = [] { limitFileSize(300); };
        // A 300-character url makes the new file larger than the room given, under either the
        // 300-byte limit or the filled disk.
        const Run r = quilinst(folder, {QStringLiteral("url=") + QString(300, QLatin1Char('u'))}, limit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!printedOk(r));
        // The refusal text is Portuguese.
        QVERIFY2(r.err.contains(QStringLiteral("não pôde ser gravado")), qPrintable(r.err));
        QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("Quilvesta.xml"))), before);
    }

    void concurrentRunsKeepEveryKey()
    {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> runs;
        // Twenty runs start at once, each adding its own key; every one must succeed and every key
        // must be in the file, so no run's read-modify-write may lose another's key.
        for (int i = 0; i < 20; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setWorkingDirectory(dir.path());
            p->start(qEnvironmentVariable("QUILVESTA_BIN_DIR") + QStringLiteral("/Quilinst"),
                     {QStringLiteral("Key%1=v%1").arg(i)});
            runs.push_back(std::move(p));
        }
        for (auto &p : runs) {
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QByteArray xml = readFile(dir.filePath(QStringLiteral("Quilvesta.xml")));
        for (int i = 0; i < 20; ++i)
            QVERIFY2(xml.contains(QStringLiteral("<Key%1>v%1</Key%1>").arg(i).toLatin1()), xml.constData());
    }
};

QTEST_MAIN(TestQuilinst)
#include "tst_quilinst.moc"
