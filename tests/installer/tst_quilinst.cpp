// Quilinst: the file it writes, its console output, and what it refuses.
#include "Bcrypt.h"
#include "Connection.h"
#include "UnitDM1.h"
#include "CatalogueSample.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

Run quilinst(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(qEnvironmentVariable("QUILVESTA_BIN_DIR") + QStringLiteral("/Quilinst"), args);
    p.waitForFinished(10000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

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
        const Run r = quilinst(dir.path(), {QStringLiteral("FTPURL=ftp.example.com"), QStringLiteral("FTPPORTA=990"),
                                            QStringLiteral("FTPUSER=") + user, QStringLiteral("FTPPASS=") + pass,
                                            QStringLiteral("Deploy=FALSE"), QStringLiteral("url=http://x/?a=1&b=2"),
                                            QStringLiteral("SkinName=Azul Claro")});
        QCOMPARE(r.exitCode, 0);
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                    "<MainRoot>\n"
                                    "  <Configuracao>\n"
                                    "    <Deploy>FALSE</Deploy>\n"
                                    "    <FTPURL>ftp.example.com</FTPURL>\n"
                                    "    <FTPPORTA>990</FTPPORTA>\n"
                                    "    <FTPUSER>" + xmlText(EncryptString(user)) + "</FTPUSER>\n"
                                    "    <FTPPASS>" + xmlText(EncryptString(pass)) + "</FTPPASS>\n"
                                    "    <url>http://x/?a=1&amp;b=2</url>\n"
                                    "    <SkinName>Azul Claro</SkinName>\n"
                                    "  </Configuracao>\n"
                                    "</MainRoot>\n";
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))), expected);

        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QDir::toNativeSeparators(dir.path()));
        QVERIFY(lines.contains(QStringLiteral("FTPPORTA -> 990")));
        QVERIFY(lines.contains(QStringLiteral("FTPPASS -> ")));
        QCOMPARE(lines.last(), QStringLiteral("ok"));
        QVERIFY(!r.out.contains(pass));
        QVERIFY(!r.err.contains(pass));
    }

    void theProgramReadsWhatItWrites()
    {
        QTemporaryDir dir;
        QCOMPARE(quilinst(dir.path(), {QStringLiteral("FTPURL=h"), QStringLiteral("ftpuser=Ana Maria"),
                                       QStringLiteral("FtpPass=p&<w>\"'"), QStringLiteral("FTPPORTA=990"),
                                       QStringLiteral("Linguagem=2")})
                     .exitCode,
                 0);
        // No password is stored in the clear, whatever the case of its key.
        QVERIFY(!readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))).contains("Ana Maria"));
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
        QVERIFY(dm.Deploy());
    }

    void argumentRules_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no arguments") << QStringList() << "Deploy" << "TRUE";
        QTest::newRow("Deploy overridden") << QStringList{"Deploy=FALSE"} << "Deploy" << "FALSE";
        QTest::newRow("later wins") << QStringList{"url=a", "url=b"} << "url" << "b";
        QTest::newRow("value keeps further =") << QStringList{"url=a=b=c"} << "url" << "a=b=c";
        QTest::newRow("value cut to 512") << QStringList{"url=" + QString(600, 'v')} << "url" << QString(512, 'v');
        QTest::newRow("word kept as typed") << QStringList{"Deploy=sim"} << "Deploy" << "sim";
        QTest::newRow("accents") << QStringList{"SkinName=Peça"} << "SkinName" << "Peça";
    }

    void argumentRules()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QCOMPARE(quilinst(dir.path(), args).exitCode, 0);
        const QString xml = QString::fromLatin1(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))));
        QVERIFY2(xml.contains(QStringLiteral("<%1>%2</%1>").arg(key, expected)), qPrintable(xml));
    }

    void keepsOtherKeys()
    {
        QTemporaryDir dir;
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
    }

    void refusesBadKeys()
    {
        QFETCH(QString, arg);
        QTemporaryDir dir;
        QCOMPARE(quilinst(dir.path(), {QStringLiteral("FTPURL=h")}).exitCode, 0);
        const QByteArray before = readFile(dir.filePath(QStringLiteral("Quilvesta.xml")));
        const Run r = quilinst(dir.path(), {QStringLiteral("FTPPASS=zzsecret"), arg});
        QVERIFY(r.exitCode != 0);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!r.out.contains(QLatin1String("ok")));
        QVERIFY(!(r.out + r.err).contains(QLatin1String("zzsecret")));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))), before);
    }

    void unreadableFileIsNotReplaced()
    {
        QTemporaryDir dir;
        const QByteArray broken = "<?xml version=\"1.0\"?><MainRoot><Configuracao>";
        QFile f(dir.filePath(QStringLiteral("Quilvesta.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(broken);
        f.close();
        const Run r = quilinst(dir.path(), {QStringLiteral("url=x")});
        QVERIFY(r.exitCode != 0);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Quilvesta.xml"))), broken);
    }
};

QTEST_MAIN(TestQuilinst)
#include "tst_quilinst.moc"
