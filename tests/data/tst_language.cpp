// The interface language: per-user value, the configuration file as fallback, the locale rule.
#include <QSettings>
#include <QtTest>

#include "platform/os/Os.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/DataModule.h"
#include "core/LanguageSetting.h"

#include "tests/data/Fixture.h"

// Each test starts from a Brazilian Portuguese default locale, an emptied per-user store and a new
// install folder whose configuration holds a url and an entity-escaped FTPUSER; the global DMM
// then points at a TDMM built on that folder.
class TestLanguage : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<InstallFolder> m_folder;
    std::unique_ptr<TDMM> m_dm;

    // Empties the per-user store and syncs it, so rows without a user value really see none;
    // initTestCase has moved XDG_CONFIG_HOME, so only the temporary folder is touched.
    void clearUserValue()
    {
        QSettings s(QStringLiteral("Kestor"), QStringLiteral("Catalogo"));
        s.clear();
        s.sync();
    }

private Q_SLOTS:
    // Must run before any QSettings is made, or the store would be the real user's.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }

    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        clearUserValue();
        m_folder = std::make_unique<InstallFolder>();
        // The entities let fallbackKeepsOtherKeys check that a rewrite keeps the decoded text
        // "&enc<".
        m_folder->writeConfig("<url>http://x</url>\n<FTPUSER>&amp;enc&lt;</FTPUSER>\n");
        m_folder->buildCatalogue();
        m_dm = std::make_unique<TDMM>(m_folder->path());
        DMM = m_dm.get();
    }

    void cleanup()
    {
        // The global pointer is cleared before the TDMM it points to is destroyed, then the folder
        // goes last.
        DMM = nullptr;
        m_dm.reset();
        m_folder.reset();
    }

    void readRules_data()
    {
        QTest::addColumn<int>("userValue"); // -1: none stored
        QTest::addColumn<int>("fileValue"); // -1: no key in the file
        QTest::addColumn<int>("locale");
        QTest::addColumn<int>("expected");
        const int pt = QLocale::Portuguese, en = QLocale::English, es = QLocale::Spanish, de = QLocale::German;
        // Under pt nothing stored reads 0; an English locale gives 1 whatever is stored (0 or 2),
        // Spanish gives 2, and German keeps the stored 2.
        QTest::newRow("nothing stored") << -1 << -1 << pt << 0;
        QTest::newRow("file fallback") << -1 << 1 << pt << 1;
        QTest::newRow("user value wins over file") << 2 << 1 << pt << 2;
        QTest::newRow("english locale wins") << 0 << -1 << en << 1;
        QTest::newRow("english locale over 2") << 2 << -1 << en << 1;
        QTest::newRow("spanish locale wins") << 0 << -1 << es << 2;
        QTest::newRow("other locale keeps stored") << 2 << -1 << de << 2;
    }

    void readRules()
    {
        QFETCH(int, userValue);
        QFETCH(int, fileValue);
        QFETCH(int, locale);
        QFETCH(int, expected);
        // Only the language is set, so the locale rule depends on the language alone.
        QLocale::setDefault(QLocale(QLocale::Language(locale)));
        if (userValue >= 0)
            os::writeUserInteger(QStringLiteral("Software\\Kestor\\Catalogo"), QStringLiteral("Linguagem"), userValue);
        if (fileValue >= 0) {
            XmlFileStorage s;
            s.setFileName(m_folder->file(QStringLiteral("Quilvesta.xml")));
            s.writeInteger(QStringLiteral("Configuracao\\Linguagem"), fileValue);
            s.save();
        }
        QCOMPARE(ReadLanguage(), expected);
    }

    void writeThenRead()
    {
        WriteLanguage(2);
        QCOMPARE(ReadLanguage(), 2);
        // Writing 0 after 2 checks that a stored value is overwritten, not only created.
        WriteLanguage(0);
        QCOMPARE(ReadLanguage(), 0);
    }

    void fallbackKeepsOtherKeys()
    {
        // The per-user store cannot be written: a folder stands where its file must go.
        const QString userFile = QSettings(QStringLiteral("Kestor"), QStringLiteral("Catalogo")).fileName();
        QFile::remove(userFile);
        // The mkpath succeeds only because the file was removed first.
        QVERIFY(QDir().mkpath(userFile));
        const QByteArray before = [this] {
            QFile f(m_folder->file(QStringLiteral("Quilvesta.xml")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        WriteLanguage(1);
        // The folder is removed so that later tests find a store that can be written.
        QDir(userFile).removeRecursively();
        XmlFileStorage s;
        // Read-only, so checking the file cannot save it again.
        s.setReadOnly(true);
        s.setFileName(m_folder->file(QStringLiteral("Quilvesta.xml")));
        QCOMPARE(s.readInteger(QStringLiteral("Configuracao\\Linguagem"), -1), 1);
        QCOMPARE(s.readString(QStringLiteral("Configuracao\\FTPUSER")), QStringLiteral("&enc<"));
        QCOMPARE(s.readString(QStringLiteral("Configuracao\\url")), QStringLiteral("http://x"));
        QVERIFY(before.size() > 0);
    }

    void cdromDetection()
    {
        QVERIFY(!IsCDROMDrive(m_folder->path()));
        QVERIFY(!IsCDROMDrive(QString()));
        // Here the install folder is not a CD-ROM, so the fallback folder is the install folder
        // itself.
        QCOMPARE(LanguageFallbackFolder(), m_folder->path());
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
