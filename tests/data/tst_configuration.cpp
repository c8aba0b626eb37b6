// Reading the machine configuration, the probe, CD-ROM mode and start errors.
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/CredentialCipher.h"
#include "core/DataModule.h"

#include "tests/data/Fixture.h"

class TestConfiguration : public QObject {
    Q_OBJECT

    QTemporaryDir m_dataHome;

private Q_SLOTS:
    // Standard data locations resolve inside a temporary folder that is removed with this object,
    // so copies written during the start stay out of the real user folders.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8()); }

    // Each row holds a configuration body, a TDMM property name and the expected value, so one
    // reading rule is checked per row.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");

        // With no Deploy element, Deploy reads as true. Of the rows, only "yes" and "1" read as
        // true; "FALSE", "sim" and an empty element all read as false.
        QTest::newRow("deploy missing -> default true") << QByteArray() << "Deploy" << QVariant(true);
        QTest::newRow("deploy FALSE") << QByteArray("<Deploy>FALSE</Deploy>\n") << "Deploy" << QVariant(false);
        QTest::newRow("deploy yes") << QByteArray("<Deploy>yes</Deploy>\n") << "Deploy" << QVariant(true);
        QTest::newRow("deploy 1") << QByteArray("<Deploy>1</Deploy>\n") << "Deploy" << QVariant(true);
        QTest::newRow("deploy sim") << QByteArray("<Deploy>sim</Deploy>\n") << "Deploy" << QVariant(false);
        QTest::newRow("deploy empty") << QByteArray("<Deploy/>\n") << "Deploy" << QVariant(false);
        QTest::newRow("skin missing") << QByteArray() << "SkinName" << QVariant(QStringLiteral("Vista"));
        QTest::newRow("skin empty") << QByteArray("<SkinName/>\n") << "SkinName" << QVariant(QString());
        QTest::newRow("port missing") << QByteArray() << "FTPPorta" << QVariant(21);
        // A missing port gives 21, while an empty or non-numeric port gives -1 rather than the
        // default.
        QTest::newRow("port empty") << QByteArray("<FTPPORTA/>\n") << "FTPPorta" << QVariant(-1);
        QTest::newRow("port text") << QByteArray("<FTPPORTA>abc</FTPPORTA>\n") << "FTPPorta" << QVariant(-1);
        QTest::newRow("port 990") << QByteArray("<FTPPORTA>990</FTPPORTA>\n") << "FTPPorta" << QVariant(990);
        QTest::newRow("ftp host missing") << QByteArray() << "FTPURL" << QVariant(QString());
        // The entity must be decoded, so the URL holds a plain "&".
        QTest::newRow("url entity") << QByteArray("<url>http://a/?x=1&amp;y=2</url>\n") << "URL"
                                    << QVariant(QStringLiteral("http://a/?x=1&y=2"));
        // Deploy is absent here, so it reads as true. In that mode the reports right survives but
        // the inclusion right is dropped; the next row shows it is kept once Deploy is FALSE.
        QTest::newRow("reports right kept in end-user mode")
            << QByteArray("<Relatorios>TRUE</Relatorios>\n") << "PermiteRelatorio" << QVariant(true);
        QTest::newRow("edit right dropped in end-user mode")
            << QByteArray("<Inclusoes>TRUE</Inclusoes>\n") << "PermiteInclusao" << QVariant(false);
        QTest::newRow("edit right kept in maintenance")
            << QByteArray("<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n") << "PermiteInclusao"
            << QVariant(true);
        // With Deploy FALSE, both LanguageID and LanguageCurr are forced to 0 whatever the file
        // says; otherwise they follow Linguagem.
        QTest::newRow("maintenance starts in Portuguese")
            << QByteArray("<Deploy>FALSE</Deploy>\n<Linguagem>2</Linguagem>\n") << "LanguageID" << QVariant(0);
        QTest::newRow("end-user language kept")
            << QByteArray("<Linguagem>2</Linguagem>\n") << "LanguageID" << QVariant(2);
        QTest::newRow("maintenance data language 0")
            << QByteArray("<Deploy>FALSE</Deploy>\n<Linguagem>2</Linguagem>\n") << "LanguageCurr" << QVariant(0);
        QTest::newRow("end-user data language follows")
            << QByteArray("<Linguagem>1</Linguagem>\n") << "LanguageCurr" << QVariant(1);
    }

    // Both sides are compared as strings, so bool, int and string expectations share one check;
    // for example, QVariant(-1) and a port of -1 both give "-1".
    void readingRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        InstallFolder f;
        f.writeConfig(body);
        f.buildCatalogue();
        TDMM dm(f.path());
        // On failure, the start error is printed so the reason for the failed connection shows up.
        QVERIFY2(dm.GetConnection()->connected(), qPrintable(dm.StartError()));
        QCOMPARE(dm.property(property.toLatin1()).toString(), expected.toString());
    }

    void onlyDeployFalse()
    {
        InstallFolder f;
        f.writeConfig("    <Deploy>FALSE</Deploy>\n");
        f.buildCatalogue();
        TDMM dm(f.path());
        QVERIFY(dm.GetConnection()->connected());
        QVERIFY(!dm.Deploy());
        // None of the right elements is present, so all four rights are false, even though Deploy
        // FALSE would let them stand.
        QVERIFY(!dm.PermiteInclusao() && !dm.PermiteAlteracao() && !dm.PermiteExclusao() && !dm.PermiteRelatorio());
        QCOMPARE(dm.LanguageID(), 0);
        QVERIFY(dm.FTPURL().isEmpty());
        QCOMPARE(dm.SkinName(), QStringLiteral("Vista"));
        QCOMPARE(dm.FTPPorta(), 21);
        // PathMDB is the install folder with a trailing slash, so file names can be appended to it
        // directly.
        QCOMPARE(dm.PathMDB(), f.path() + QLatin1Char('/'));
        QCOMPARE(dm.Protocolo(), QStringLiteral("ado.mdb"));
        QCOMPARE(dm.cds1()->paramNames().size(), 2);
    }

    // Credentials are stored encrypted with the default key and must come back as plain text from
    // FTPUserName and FTPPassword.
    void credentialsAreDeciphered()
    {
        InstallFolder f;
        TBCRYPT c;
        // The output is HTML-escaped before it goes into the XML, so "&", "<" and ">" in the text
        // survive parsing.
        f.writeConfig("<FTPUSER>" + c.EncryptText(QStringLiteral("catalog user")).toHtmlEscaped().toLatin1()
                      + "</FTPUSER>\n<FTPPASS>" + c.EncryptText(QStringLiteral("S3cr&t<pw>")).toHtmlEscaped().toLatin1()
                      + "</FTPPASS>\n");
        f.buildCatalogue();
        TDMM dm(f.path());
        QCOMPARE(dm.FTPUserName(), QStringLiteral("catalog user"));
        QCOMPARE(dm.FTPPassword(), QStringLiteral("S3cr&t<pw>"));
    }

    // A stale probe file is planted before the start. The start must still see a writable folder,
    // remove the probe and make the install folder the current directory.
    void probeLeavesNothing()
    {
        InstallFolder f;
        f.writeConfig(QByteArray());
        f.buildCatalogue();
        // A probe left by a crash must not make this start read-only.
        const QString probe = f.file(TDMM::ProgramBaseName() + QStringLiteral(".tmp"));
        f.writeRaw(TDMM::ProgramBaseName() + QStringLiteral(".tmp"), "x");
        TDMM dm(f.path());
        QVERIFY(!dm.CDROM());
        QVERIFY(!QFileInfo::exists(probe));
        QCOMPARE(QDir::currentPath(), QDir(f.path()).canonicalPath());
    }

    void readOnlyMediumUsesMediaCopy()
    {
        InstallFolder f;
        f.writeConfig("<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Relatorios>TRUE</Relatorios>\n");
        f.buildCatalogue();
        // The media copy is deleted first, so its existence afterwards proves this start created
        // it.
        const QString media = QDir(TDMM::MediaBaseFolder()).filePath(QStringLiteral("Kestor/Catalogo"));
        QDir(media).removeRecursively();
        // forceReadOnlyProbe is a static flag. It is reset right after construction, before any
        // check that could return early, so later tests see a writable folder again.
        TDMM::forceReadOnlyProbe = true;
        TDMM dm(f.path());
        TDMM::forceReadOnlyProbe = false;
        QVERIFY2(dm.GetConnection()->connected(), qPrintable(dm.StartError()));
        // On a read-only medium, Deploy is forced to true despite the FALSE in the file. The
        // inclusion right is dropped and the reports right is kept.
        QVERIFY(dm.CDROM());
        QVERIFY(dm.Deploy());
        QVERIFY(!dm.PermiteInclusao());
        QVERIFY(dm.PermiteRelatorio());
        QVERIFY(QFileInfo::exists(media + QStringLiteral("/Quilvesta.xml")));
        QVERIFY(QFileInfo::exists(media + QStringLiteral("/Quilvesta.mdb")));
        // Both the configuration and the database are copied into the media folder, and the
        // connection opens that copy instead of the one in the install folder.
        QCOMPARE(dm.PathMDB(), QDir::cleanPath(media) + QLatin1Char('/'));
        QCOMPARE(dm.GetConnection()->databaseName(), QDir::cleanPath(media) + QStringLiteral("/Quilvesta.mdb"));
    }

    // Each setup names one broken installation. The expected text only needs to appear somewhere
    // in the shown message, which for most cases is just the file at fault.
    void startErrors_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing configuration") << "noconfig"
                                               << "Arquivo \"Quilvesta.xml\" de configuração não encontrado.";
        QTest::newRow("malformed configuration") << "badxml"
                                                 << "Quilvesta.xml";
        QTest::newRow("empty configuration") << "emptyxml"
                                             << "Quilvesta.xml";
        // The nesting is 300,000 levels deep, with 300,000 opening tags followed by 300,000
        // closing tags.
        QTest::newRow("configuration nested 300,000 deep") << "deepxml"
                                                           << "Quilvesta.xml";
        // A FIFO in place of the configuration must end in the same start error as the other
        // unreadable files.
        QTest::newRow("configuration is a fifo") << "fifoxml"
                                                 << "Quilvesta.xml";
        QTest::newRow("missing database") << "nodb"
                                          << "Quilvesta.mdb";
        QTest::newRow("not an sqlite file") << "textdb"
                                            << "Quilvesta.mdb";
        QTest::newRow("corrupt database") << "corruptdb"
                                          << "Quilvesta.mdb";
    }

    void startErrors()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        InstallFolder f;
        // Every setup except noconfig first gets a valid configuration; the xml cases then
        // overwrite it.
        if (setup != QLatin1String("noconfig"))
            f.writeConfig(QByteArray());
        if (setup == QLatin1String("badxml"))
            f.writeRaw(QStringLiteral("Quilvesta.xml"), "<?xml version=\"1.0\"?><MainRoot><Configuracao>");
        if (setup == QLatin1String("emptyxml"))
            f.writeRaw(QStringLiteral("Quilvesta.xml"), QByteArray());
        if (setup == QLatin1String("deepxml"))
            f.writeRaw(QStringLiteral("Quilvesta.xml"),
                       QByteArray("<a>").repeated(300000) + QByteArray("</a>").repeated(300000));
        if (setup == QLatin1String("fifoxml")) {
            QFile::remove(f.file(QStringLiteral("Quilvesta.xml")));
            QCOMPARE(mkfifo(QFile::encodeName(f.file(QStringLiteral("Quilvesta.xml"))).constData(), 0600), 0);
        }
        // The configuration cases build the catalogue so that only the configuration is at fault.
        // The nodb and textdb cases skip it, leaving no database or a text file in its place.
        if (setup == QLatin1String("noconfig") || setup.endsWith(QLatin1String("xml")))
            f.buildCatalogue();
        if (setup == QLatin1String("textdb"))
            f.writeRaw(QStringLiteral("Quilvesta.mdb"), QByteArray("Standard Jet DB\n").repeated(200));
        if (setup == QLatin1String("corruptdb")) {
            f.buildCatalogue();
            QFile db(f.file(QStringLiteral("Quilvesta.mdb")));
            db.open(QIODevice::ReadWrite);
            // Writing from offset 100 keeps SQLite's 100-byte file header intact, so the file
            // still looks like a database while its pages are garbage.
            db.seek(100);
            db.write(QByteArray(4096, '\xA5'));
        }
        // The file list is captured before the start so the test can check that a failed start
        // writes nothing.
        const QStringList before = QDir(f.path()).entryList(QDir::Files);

        QString shown;
        // The zero-delay timer fires inside the modal message box's event loop. It records the
        // box's text and accepts it, so the TDMM constructor can return.
        QTimer::singleShot(0, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        TDMM dm(f.path());
        QVERIFY(!dm.GetConnection()->connected());
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        QCOMPARE(dm.StartError(), shown);
        // Nothing was written or created.
        QCOMPARE(QDir(f.path()).entryList(QDir::Files), before);
    }
};

// Message boxes need a QApplication, so the full test main is used here.
QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
