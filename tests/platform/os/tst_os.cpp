// The OS services: program location and version, user values, the private temporary folder, code pages.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/os/Os.h"

// QtTest runs each private slot as one test, and a slot ending in _data supplies the rows for the
// slot of the same name without it. initTestCase runs before all others and redirects the user
// configuration folder, so the user-integer tests depend on it having run first.
class tst_Os : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void programLocationAndVersion();
    void userName();
    void privateTempFolderIsPrivate();
    void privateTempFolderRepairsMode();
    void privateTempFolderRefusesPlantedLink();
    void userIntegerRoundTrip();
    void userIntegerMissingOrMalformed_data();
    void userIntegerMissingOrMalformed();
    void userIntegerUnwritableThrows();
    void windows1252_data();
    void windows1252();
    void windows1252AllBytesRoundTrip();
    void windows1252AgreesWithTable();
    void latin1_data();
    void latin1();
    void readOnlyMount_data();
    void readOnlyMount();
    void mountsAndMedium();
    void shellOpenPassesOneArgument_data();
    void shellOpenPassesOneArgument();
    void shellOpenTellsWhetherItOpened_data();
    void shellOpenTellsWhetherItOpened();
    void startDetachedInFolder();
    void soundsNeverFail();
    void regionalSettings_data();
    void regionalSettings();

private:
    // The helper executable is expected beside the test binary. Only regionalSettings starts it,
    // giving the mode as the first argument.
    QString helper() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/os_test_helper"); }
    // Lives as long as the test object, so every QSettings file written by the user-integer tests
    // lands here and is removed with the object instead of touching the real configuration.
    QTemporaryDir m_config;
};

void tst_Os::initTestCase()
{
    // An invalid temporary folder has an empty path, which would point XDG_CONFIG_HOME nowhere
    // useful.
    QVERIFY(m_config.isValid());
    // Before the first QSettings: Qt takes the user's configuration folder once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // Proves the redirect took effect. If any QSettings had been built before the qputenv, Qt
    // would keep the real folder and the tests would write into the user's own settings.
    QVERIFY(QSettings(QStringLiteral("Kestor"), QStringLiteral("Catalogo")).fileName().startsWith(m_config.path()));
}

void tst_Os::programLocationAndVersion()
{
    QCOMPARE(os::programFolder(), QCoreApplication::applicationDirPath());
    // No trailing slash, so callers can append "/name" without producing a double separator.
    QVERIFY(!os::programFolder().endsWith(QLatin1Char('/')));
    QCOMPARE(QFileInfo(os::programFilePath()).fileName(), QStringLiteral("tst_os"));
    QCOMPARE(os::programVersion(), QStringLiteral(QUILVESTA_VERSION));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(os::programVersion()).hasMatch());
}

void tst_Os::userName()
{
    const QString name = os::userName();
    QVERIFY(!name.isEmpty());
    QCOMPARE(name, name.trimmed());
    // When the password database has no entry for the effective uid, only the non-empty and
    // trimmed checks apply.
    if (const passwd *pw = ::getpwuid(::geteuid()))
        QCOMPARE(name, QString::fromLocal8Bit(pw->pw_name));
}

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
public:
    // Whether the variable was set is stored apart from its value, because qgetenv gives an empty
    // array both for unset and for set-to-empty. Without m_had, restoring would turn an unset
    // variable into an empty one. The name pointer is kept, not copied, so it must outlive the
    // guard; the callers pass string literals.
    explicit EnvGuard(const char *name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~EnvGuard()
    {
        // Runs at scope end. Guards are declared after the QTemporaryDir objects in each test, so
        // they are destroyed first and the environment is restored before the folders are deleted.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Encoded as a file name because every value set here is a path.
    void set(const QString &value) { qputenv(m_name, QFile::encodeName(value)); }
    void unset() { qunsetenv(m_name); }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

static mode_t modeOf(const QString &path)
{
    struct stat st;
    // lstat reports a symlink itself rather than its target, so a planted link never passes as a
    // directory.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

void tst_Os::privateTempFolderIsPrivate()
{
    QTemporaryDir tmp;
    EnvGuard tmpdir("TMPDIR");
    tmpdir.set(tmp.path());
    const QString folder = os::privateTempFolder();
    // The folder must be created directly inside TMPDIR, not further down.
    QCOMPARE(QFileInfo(folder).absolutePath(), tmp.path());
    QVERIFY(S_ISDIR(modeOf(folder)));
    QCOMPARE(modeOf(folder) & 0777, mode_t(0700));
    QCOMPARE(QFileInfo(folder).ownerId(), uint(::geteuid()));
    // A second call must return the same folder rather than creating a fresh one.
    QCOMPARE(os::privateTempFolder(), folder);
}

void tst_Os::privateTempFolderRepairsMode()
{
    QTemporaryDir tmp;
    EnvGuard tmpdir("TMPDIR");
    tmpdir.set(tmp.path());
    // The name expected inside TMPDIR is "quilvesta-" plus the effective uid; for uid 1000 this is
    // "quilvesta-1000".
    const QString expected = QDir(tmp.path()).filePath(QStringLiteral("quilvesta-%1").arg(::geteuid()));
    QVERIFY(QDir().mkpath(expected));
    // A pre-existing folder left world-writable must be reused and tightened back to 0700, not
    // rejected.
    QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
    QCOMPARE(os::privateTempFolder(), expected);
    QCOMPARE(modeOf(expected) & 0777, mode_t(0700));
}

void tst_Os::privateTempFolderRefusesPlantedLink()
{
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    QTemporaryDir runtime;
    EnvGuard tmpdir("TMPDIR");
    EnvGuard runtimeDir("XDG_RUNTIME_DIR");
    tmpdir.set(tmp.path());
    const QString planted = QDir(tmp.path()).filePath(QStringLiteral("quilvesta-%1").arg(::geteuid()));
    // A symlink occupies the expected name and points at a folder the test owns, so any writes
    // made through the link would show up there.
    QVERIFY(QFile::link(elsewhere.path(), planted));

    runtimeDir.set(runtime.path());
    const QString folder = os::privateTempFolder();
    // With XDG_RUNTIME_DIR available, the call falls back to a "quilvesta" folder there instead of
    // following the link.
    QCOMPARE(folder, QDir(runtime.path()).filePath(QStringLiteral("quilvesta")));
    QCOMPARE(modeOf(folder) & 0777, mode_t(0700));

    runtimeDir.unset();
    // With no fallback left, the call must throw rather than use the link.
    QVERIFY_THROWS_EXCEPTION(Exception, os::privateTempFolder());
    // An empty target proves nothing was created through the link before the throw.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void tst_Os::userIntegerRoundTrip()
{
    const QString key = QStringLiteral("Software\\Kestor\\Catalogo");
    // Writing 2 and then 0 shows that zero is stored and read back as a real value, not treated as
    // missing.
    os::writeUserInteger(key, QStringLiteral("Linguagem"), 2);
    int value = -1;
    QVERIFY(os::readUserInteger(key, QStringLiteral("Linguagem"), &value));
    QCOMPARE(value, 2);
    os::writeUserInteger(key, QStringLiteral("Linguagem"), 0);
    QVERIFY(os::readUserInteger(key, QStringLiteral("Linguagem"), &value));
    QCOMPARE(value, 0);
    // The key "Software\Kestor\Catalogo" maps to Kestor/Catalogo.conf under the redirected
    // configuration folder.
    QVERIFY(QFile::exists(QDir(m_config.path()).filePath(QStringLiteral("Kestor/Catalogo.conf"))));

    // A sub-key is a group of the same file, apart from the key's own values.
    os::writeUserInteger(key + QStringLiteral("\\Sub"), QStringLiteral("Linguagem"), 7);
    QVERIFY(os::readUserInteger(key + QStringLiteral("\\Sub"), QStringLiteral("Linguagem"), &value));
    QCOMPARE(value, 7);
    // The parent key still reads 0 after 7 is written to the sub-key.
    QVERIFY(os::readUserInteger(key, QStringLiteral("Linguagem"), &value));
    QCOMPARE(value, 0);
}

void tst_Os::userIntegerMissingOrMalformed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    // true marks a well-formed key whose value simply does not exist, so no write is tried. false
    // marks a malformed key or name, where the write must throw.
    QTest::addColumn<bool>("writable");
    QTest::newRow("missing value") << QStringLiteral("Software\\Kestor\\Catalogo") << QStringLiteral("Nada") << true;
    QTest::newRow("missing application") << QStringLiteral("Software\\Kestor\\Outro") << QStringLiteral("Linguagem")
                                         << true;
    QTest::newRow("no Software") << QStringLiteral("Kestor\\Catalogo\\X") << QStringLiteral("Linguagem") << false;
    // Two parts after removing nothing leave no application part, so the key cannot name a file.
    QTest::newRow("too short") << QStringLiteral("Software\\Kestor") << QStringLiteral("Linguagem") << false;
    QTest::newRow("empty key") << QString() << QStringLiteral("Linguagem") << false;
    QTest::newRow("empty name") << QStringLiteral("Software\\Kestor\\Catalogo") << QString() << false;
    QTest::newRow("slash in name") << QStringLiteral("Software\\Kestor\\Catalogo") << QStringLiteral("a/b") << false;
}

void tst_Os::userIntegerMissingOrMalformed()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(bool, writable);
    // The 42 sentinel shows that a failed read leaves the output untouched.
    int value = 42;
    QVERIFY(!os::readUserInteger(key, name, &value));
    QCOMPARE(value, 42);
    if (!writable)
        QVERIFY_THROWS_EXCEPTION(Exception, os::writeUserInteger(key, name, 1));
}

void tst_Os::userIntegerUnwritableThrows()
{
    const QString key = QStringLiteral("Software\\Kestor\\Ilegivel");
    const QString file = QDir(m_config.path()).filePath(QStringLiteral("Kestor/Ilegivel.conf"));
    {
        // The inner scope destroys this QSettings, writing the file to disk before the remove
        // below needs to find it.
        QSettings text(QStringLiteral("Kestor"), QStringLiteral("Ilegivel"));
        text.setValue(QStringLiteral("Texto"), QStringLiteral("abc"));
    }
    int value = 5;
    // A stored text that is not a number reads as failure and leaves the value at 5.
    QVERIFY(!os::readUserInteger(key, QStringLiteral("Texto"), &value));
    QCOMPARE(value, 5);

    // A folder where the file should be cannot be written, not even by root.
    QVERIFY(QFile::remove(file));
    // The path of the .conf file now holds a folder, so saving the settings cannot succeed.
    QVERIFY(QDir().mkpath(file));
    try {
        os::writeUserInteger(key, QStringLiteral("Linguagem"), 1);
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The exception message must name the value that failed to be written.
        QVERIFY(e.message().contains(QStringLiteral("Linguagem")));
    }
    // A failed write leaves nothing behind that reads as a value.
    QVERIFY(!os::readUserInteger(key, QStringLiteral("Linguagem"), &value));
    // Removed so the folder does not remain where a settings file is expected.
    QVERIFY(QDir(file).removeRecursively());
}

void tst_Os::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Lossless rows must also decode back to the same text. Lossy rows encode one '?' per
    // unmappable character.
    QTest::addColumn<bool>("lossless");
    QTest::newRow("ascii") << QStringLiteral("Filtro A-1") << QByteArray("Filtro A-1") << true;
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80") << true;
    QTest::newRow("c cedilla") << QStringLiteral("ç") << QByteArray("\xE7") << true;
    QTest::newRow("OE ligature") << QStringLiteral("Œ") << QByteArray("\x8C") << true;
    QTest::newRow("per mille") << QStringLiteral("‰") << QByteArray("\x89") << true;
    QTest::newRow("quotes and dash") << QStringLiteral("“a”–b")
                                     << QByteArray("\x93"
                                                   "a\x94\x96"
                                                   "b")
                                     << true;
    QTest::newRow("mixed") << QStringLiteral("Preço 10€ ÿ") << QByteArray("Pre\xE7o 10\x80 \xFF") << true;
    QTest::newRow("CJK") << QStringLiteral("a中b") << QByteArray("a?b") << false;
    QTest::newRow("outside BMP") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                      "b")
                                 << QByteArray("a?b") << false;
    QTest::newRow("zero width space") << QString(QChar(0x200B)) << QByteArray("?") << false;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?") << false;
    // Control characters are passed through unchanged, not replaced.
    QTest::newRow("SUB control kept") << QString(QChar(0x1A)) << QByteArray("\x1A") << true;
    QTest::newRow("empty") << QString() << QByteArray() << true;
}

void tst_Os::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lossless);
    QCOMPARE(os::toWindows1252(text), bytes);
    // The table-based variant in detail must give byte-for-byte the same output as the public
    // function for every row.
    QCOMPARE(os::detail::toWindows1252Table(text), bytes);
    if (lossless) {
        QCOMPARE(os::fromWindows1252(bytes), text);
        QCOMPARE(os::detail::fromWindows1252Table(bytes), text);
    }
}

void tst_Os::windows1252AllBytesRoundTrip()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = os::fromWindows1252(all);
    // Every byte decodes to exactly one character, so 256 bytes give 256 characters.
    QCOMPARE(text.size(), 256);
    QCOMPARE(text, os::detail::fromWindows1252Table(all));
    // Re-encoding must give back all 256 bytes, including slots such as 0x81 that decode to the
    // matching C1 control U+0081.
    QCOMPARE(os::toWindows1252(text), all);
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x9F), QChar(0x0178));
    QCOMPARE(text.at(0x81), QChar(0x0081));
}

void tst_Os::windows1252AgreesWithTable()
{
    for (int u = 0; u < 0x10000; ++u) {
        // Surrogate code units are skipped because a single one is not a whole character.
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const QString one = QString(QChar(char16_t(u)));
        // The first mismatch stops the loop and reports the code point in lowercase hex padded to
        // four digits, for example "U+20ac differs".
        if (os::toWindows1252(one) != os::detail::toWindows1252Table(one))
            QFAIL(qPrintable(QStringLiteral("U+%1 differs").arg(u, 4, 16, QLatin1Char('0'))));
    }
}

void tst_Os::latin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("accents") << QStringLiteral("Preço ÿ") << QByteArray("Pre\xE7o \xFF");
    // The euro sign is not in Latin-1, so it becomes '?', unlike the Windows-1252 encoder.
    QTest::newRow("euro not in Latin-1") << QStringLiteral("10€") << QByteArray("10?");
    QTest::newRow("outside BMP") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                      "b")
                                 << QByteArray("a?b");
}

void tst_Os::latin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(os::toLatin1(text), bytes);
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Every one of the 256 bytes must survive a Latin-1 decode followed by an encode.
    QCOMPARE(os::toLatin1(os::fromLatin1(all)), all);
    QCOMPARE(os::fromLatin1(QByteArray("\xE7")), QStringLiteral("ç"));
}

void tst_Os::readOnlyMount_data()
{
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("expected");
    // CD and DVD file systems count as read-only even when the mount flag says writable. An
    // ordinary disk counts only when the flag is set.
    QTest::newRow("cd") << QStringLiteral("iso9660") << false << true;
    QTest::newRow("dvd") << QStringLiteral("UDF") << false << true;
    QTest::newRow("ro disk") << QStringLiteral("ext4") << true << true;
    QTest::newRow("rw disk") << QStringLiteral("ext4") << false << false;
}

void tst_Os::readOnlyMount()
{
    QFETCH(QString, fsType);
    QFETCH(bool, readOnly);
    QFETCH(bool, expected);
    os::Mount m;
    m.root = QStringLiteral("/media/x");
    m.fsType = fsType;
    m.readOnly = readOnly;
    QCOMPARE(os::isReadOnlyMount(m), expected);
}

void tst_Os::mountsAndMedium()
{
    const QList<os::Mount> all = os::mounts();
    QVERIFY(!all.isEmpty());
    for (const os::Mount &m : all)
        QVERIFY(!m.root.isEmpty());
    QTemporaryDir tmp;
    // A fresh temporary folder is on writable storage.
    QVERIFY(!os::isReadOnlyMedium(tmp.path()));
    // A path not made yet is judged by the folder that would hold it.
    QVERIFY(!os::isReadOnlyMedium(tmp.filePath(QStringLiteral("not/yet/there"))));
    // An empty path is reported as not read-only rather than failing.
    QVERIFY(!os::isReadOnlyMedium(QString()));
}

void tst_Os::shellOpenPassesOneArgument_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("received");
    QTest::newRow("url") << QStringLiteral("http://example.invalid/a?b=c&d")
                         << QStringLiteral("http://example.invalid/a?b=c&d");
    QTest::newRow("shell text") << QStringLiteral("/tmp/a b; touch pwned $(id)")
                                << QStringLiteral("/tmp/a b; touch pwned $(id)");
    // A target that starts with "--" must reach xdg-open as "./--help", so it is not read as an
    // option.
    QTest::newRow("option-like") << QStringLiteral("--help") << QStringLiteral("./--help");
}

void tst_Os::shellOpenPassesOneArgument()
{
    QFETCH(QString, target);
    QFETCH(QString, received);
    QTemporaryDir bin;
    const QString out = bin.filePath(QStringLiteral("args.txt"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The fake xdg-open writes one argument per line to a .part file and then renames it. The
    // result file therefore appears only when complete, which is what the polling below waits for.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(out)
                 + ".part\"\nmv \"" + QFile::encodeName(out) + ".part\" \"" + QFile::encodeName(out) + "\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    // The fake folder is put first on PATH so it shadows any real xdg-open.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    const bool started = os::shellOpen(target);
    // PATH is restored as soon as shellOpen returns, so the program must be located during that
    // call.
    qputenv("PATH", oldPath);
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // Exactly one line proves the target arrived as a single, unsplit argument.
    QCOMPARE(QString::fromUtf8(result.readAll()), received + QLatin1Char('\n'));
    // The shell text must not have been run, which would have created "pwned" in the current
    // folder.
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    // An empty target is refused.
    QVERIFY(!os::shellOpen(QString()));
}

void tst_Os::shellOpenTellsWhetherItOpened_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("opened");
    // Exit status 0 means opened; statuses 3 and 4 both count as not opened. The empty row
    // installs no script at all.
    QTest::newRow("opened") << QByteArray("pwd > \"$1.where\"\nexit 0\n") << true;
    QTest::newRow("no application for the type") << QByteArray("pwd > \"$1.where\"\nexit 3\n") << false;
    QTest::newRow("application failed") << QByteArray("pwd > \"$1.where\"\nexit 4\n") << false;
    QTest::newRow("no xdg-open") << QByteArray() << false;
}

void tst_Os::shellOpenTellsWhetherItOpened()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, opened);
    QTemporaryDir bin;
    if (!script.isEmpty()) {
        QFile f(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QTemporaryDir folder;
    // The non-ASCII file name exercises path encoding on the way to the program.
    const QString target = folder.filePath(QStringLiteral("relatório.pdf"));
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is replaced rather than prefixed, so the "no xdg-open" row finds no system copy either.
    qputenv("PATH", QFile::encodeName(bin.path()));
    int told = 0;
    // Starts at the opposite of the expected answer, so a callback that never sets it fails the
    // comparison.
    bool result = !opened;
    os::shellOpen(target, [&](bool ok) {
        ++told;
        result = ok;
    });
    qputenv("PATH", oldPath);
    QTRY_COMPARE_WITH_TIMEOUT(told, 1, 10000);
    QCOMPARE(result, opened);
    // The short wait gives a second callback time to arrive; told must still be 1, so the callback
    // runs exactly once.
    QTest::qWait(50);
    QCOMPARE(told, 1);
    if (!script.isEmpty()) {
        // xdg-open ran in the file's folder.
        QFile where(target + QStringLiteral(".where"));
        QVERIFY(where.open(QIODevice::ReadOnly));
        // Both sides are canonicalised because the temporary path may pass through symlinks that
        // pwd resolves.
        QCOMPARE(QFileInfo(QString::fromLocal8Bit(where.readAll().trimmed())).canonicalFilePath(),
                 QFileInfo(folder.path()).canonicalFilePath());
    }
}

void tst_Os::startDetachedInFolder()
{
    QTemporaryDir work;
    // pwd writes to a relative path, so where.txt appears in the work folder only if the process
    // really started there.
    QVERIFY(os::startDetached(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("pwd > where.part && mv where.part where.txt")},
                              work.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work.filePath(QStringLiteral("where.txt"))), 10000);
    QFile where(work.filePath(QStringLiteral("where.txt")));
    QVERIFY(where.open(QIODevice::ReadOnly));
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(where.readAll().trimmed())).canonicalFilePath(),
             QFileInfo(work.path()).canonicalFilePath());
    // A program that does not exist makes the call return false rather than succeed silently.
    QVERIFY(!os::startDetached(work.filePath(QStringLiteral("no-such-program")), {}, work.path()));
}

// Builds a 44-byte PCM header followed by 800 zero samples: 16-bit mono at 8000 Hz, or 0.1 s of
// silence.
static QByteArray silentWave()
{
    const quint32 rate = 8000;
    const quint32 samples = 800;
    QByteArray data;
    // Appends little-endian: 0x01020304 becomes the bytes 04 03 02 01.
    auto u32 = [&data](quint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&data](quint16 v) {
        data.append(char(v & 0xFF));
        data.append(char(v >> 8));
    };
    data.append("RIFF");
    // The RIFF size counts everything after this field: 36 header bytes plus 1600 data bytes gives
    // 1636.
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Byte rate is rate × block align: 8000 × 2 = 16000.
    u32(rate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    data.append(QByteArray(int(samples * 2), '\0'));
    return data;
}

void tst_Os::soundsNeverFail()
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("Quilvesta_1.wav"));
    QFile f(wave);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(silentWave());
    f.close();
    QFile broken(dir.filePath(QStringLiteral("broken.wav")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a wave");
    broken.close();

    // None of these calls returns anything; the test passes only if empty, missing, malformed,
    // repeated and overlapping sounds, and both beeps, neither throw nor crash.
    os::playWave(QString());
    os::playWave(dir.filePath(QStringLiteral("missing.wav")));
    os::playWave(broken.fileName());
    os::playWave(wave);
    os::playWave(wave);
    // Gives playback time to start before more calls arrive.
    QTest::qWait(200);
    os::playWave(QString());
    os::beep();
    os::beep(os::BeepKind::Error);
}

void tst_Os::regionalSettings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("dateSeparator");
    // Each row gives the expected decimal separator and date separator under that locale.
    QTest::newRow("Brazil") << QStringLiteral("pt_BR.UTF-8") << QStringLiteral(",") << QStringLiteral("/");
    QTest::newRow("Germany") << QStringLiteral("de_DE.UTF-8") << QStringLiteral(",") << QStringLiteral(".");
    QTest::newRow("USA") << QStringLiteral("en_US.UTF-8") << QStringLiteral(".") << QStringLiteral("/");
}

void tst_Os::regionalSettings()
{
    QFETCH(QString, locale);
    QFETCH(QString, decimal);
    QFETCH(QString, dateSeparator);
    // The locale is the process's, so another process shows it.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    p.setProcessEnvironment(env);
    // The helper prints the short date format, decimal separator, date separator and time
    // separator, one per line, in that order.
    p.start(helper(), {QStringLiteral("regional")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The output ends with a newline, so the split yields a trailing empty element; at least four
    // entries are required.
    QVERIFY(lines.size() >= 4);
    QVERIFY(lines.at(0).contains(dateSeparator));
    QCOMPARE(lines.at(1), decimal);
    QCOMPARE(lines.at(2), dateSeparator);
    // All three locales are expected to use ":" as the time separator.
    QCOMPARE(lines.at(3), QStringLiteral(":"));
}

// The class is declared in this .cpp, so its meta-object code comes from the tst_os.moc include
// that follows.
QTEST_MAIN(tst_Os)
#include "tst_os.moc"
