// Unpacking archives: stored folders dropped, entries found by name, damage reported.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/zip/Unzip.h"

#include "tests/common/FullDisk.h"
#include "tests/support/MakeZip.h"

// One temporary folder serves every test of the class. Each test uses its own archive name, except
// bad.zip, which is truncated and rewritten for each row.
class TestUnzip : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A file that cannot be opened reads as "<missing>", so a comparison fails with visible text
    // instead of matching an expected empty content.
    static QByteArray readFile(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // Four entries go in: a 70000-byte file with mode 0755, a folder entry, a path climbing with
    // ../../, and one with a backslash. Only base names are written, so both leia.txt entries land
    // in out, the later one ("dentro") winning. The folder entry gives neither a file nor a name.
    void unpackAllDropsFolders()
    {
        QVERIFY(makeZip(path(QStringLiteral("a.zip")), {{QStringLiteral("bin/Quilvesta"), QByteArray(70000, 'x'), 0755},
                                                        {QStringLiteral("docs/"), QByteArray()},
                                                        {QStringLiteral("../../leia.txt"), "fora"},
                                                        {QStringLiteral("old\\leia.txt"), "dentro"}}));
        const QString out = path(QStringLiteral("out"));
        // The written list names leia.txt once even though two entries produced it.
        const QStringList written = unzip::unpackAll(path(QStringLiteral("a.zip")), out);
        QCOMPARE(written, (QStringList {QDir(out).filePath(QStringLiteral("Quilvesta")),
                                        QDir(out).filePath(QStringLiteral("leia.txt"))}));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList {QStringLiteral("leia.txt"), QStringLiteral("Quilvesta")}));
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("Quilvesta"))), QByteArray(70000, 'x'));
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("leia.txt"))), QByteArray("dentro"));
        QVERIFY(QFileInfo(QDir(out).filePath(QStringLiteral("Quilvesta"))).isExecutable());
        QVERIFY(!QFileInfo(QDir(out).filePath(QStringLiteral("leia.txt"))).isExecutable());
        // Nothing escaped from out into the folder above it.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("leia.txt"))));
        // entryNames keeps duplicate base names and leaves out the folder entry: three names from
        // four entries.
        QCOMPARE(unzip::entryNames(path(QStringLiteral("a.zip"))),
                 (QStringList {QStringLiteral("Quilvesta"), QStringLiteral("leia.txt"), QStringLiteral("leia.txt")}));
    }

    // The match is on the base name, ignoring case: "x/QUILVESTA" is found by "Quilvesta". A name
    // matching no entry throws.
    void unpackEntryByNameIgnoringCase()
    {
        QVERIFY(makeZip(path(QStringLiteral("b.zip")), {{QStringLiteral("x/QUILVESTA"), "novo"}}));
        const QString target = path(QStringLiteral("novo"));
        unzip::unpackEntry(path(QStringLiteral("b.zip")), QStringLiteral("Quilvesta"), target);
        QCOMPARE(readFile(target), QByteArray("novo"));
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 unzip::unpackEntry(path(QStringLiteral("b.zip")), QStringLiteral("outro"), target));
    }

    // A small entry lies wholly in the write buffer: a disk that refuses it at the end is
    // a failure, and the old file stays (an empty program is never installed).
    void fullDiskKeepsTheOldFile_data() { addFullDiskRows(); }

    // The tmpfs rows fill a mounted filesystem. The others use a FileSizeLimit of 8 so that the
    // write fails instead. Either way the kind reported must be Local, not Damaged.
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(bool, tmpfs);
        QVERIFY(makeZip(path(QStringLiteral("c.zip")), {{QStringLiteral("Quilvesta"), QByteArray(3000, 'n')}}));
        QTemporaryDir folder;
        const FullDiskFolder disk(tmpfs, folder.path());
        if (disk.skip())
            QSKIP("mounting a tmpfs needs the super-user");
        const QString target = disk.path + QStringLiteral("/Quilvesta");
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        disk.fill();
        {
            // The limit lives only in this block, so reading the target and listing the folder
            // afterwards are not hindered by it.
            std::unique_ptr<FileSizeLimit> limit;
            if (!tmpfs)
                limit = std::make_unique<FileSizeLimit>(8);
            try {
                unzip::unpackEntry(path(QStringLiteral("c.zip")), QStringLiteral("Quilvesta"), target);
                QFAIL("unpacked on a full disk");
            } catch (const unzip::Error &e) {
                QCOMPARE(e.kind(), unzip::Error::Local);
            }
        }
        QCOMPARE(readFile(target), QByteArray("old"));
        // Apart from the filler, only the target is left: the failed unpack leaves no partial or
        // temporary file beside it.
        QStringList left = QDir(disk.path).entryList(QDir::Files);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList {QStringLiteral("Quilvesta")});
    }

    // The damaged row is built with libzip directly, as a stored entry, so the 5000 content bytes
    // appear verbatim in the file.
    void badArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a zip") << QByteArray("PK but not really a zip archive");
        // A stored entry with one content byte changed fails its checksum.
        QByteArray damaged;
        {
            QTemporaryDir d;
            const QString p = d.filePath(QStringLiteral("s.zip"));
            QByteArray body(5000, 'a');
            // body outlives zip_close, which reads from the buffer.
            zip_t *z = zip_open(QFile::encodeName(p).constData(), ZIP_CREATE, nullptr);
            zip_int64_t i = zip_file_add(z, "prog", zip_source_buffer(z, body.constData(), body.size(), 0), 0);
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
            zip_close(z);
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            damaged = f.readAll();
            // The first run of 100 'a' lies inside the content. Changing its 51st byte keeps every
            // size and header intact and breaks only the checksum.
            damaged[damaged.indexOf(QByteArray(100, 'a')) + 50] = 'b';
        }
        QTest::newRow("damaged entry") << damaged;
    }

    // Both rows must be reported as Damaged, and no entry may be left unpacked.
    void badArchives()
    {
        QFETCH(QByteArray, bytes);
        const QString archive = path(QStringLiteral("bad.zip"));
        {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QString out = path(QStringLiteral("badout"));
        try {
            unzip::unpackAll(archive, out);
            QFAIL("a bad archive was unpacked");
        } catch (const unzip::Error &e) {
            QCOMPARE(e.kind(), unzip::Error::Damaged);
        }
        // "prog" is the entry name in the damaged row; finding it would mean a damaged entry was
        // written.
        QVERIFY(!QFileInfo::exists(QDir(out).filePath(QStringLiteral("prog"))));
    }

    // An entry that unpacks to more than allowed is stopped there, whatever size it declares:
    // under a file size limit a little above the allowed size, going on would fail the write.
    void unpackingStopsAtTheLimit_data()
    {
        // A non-negative value is written into the archive as the entry's declared size.
        QTest::addColumn<qint64>("declared"); // -1: the true size
        QTest::newRow("declares its true size, more than allowed") << qint64(-1);
        QTest::newRow("declares the allowed size, holds far more") << qint64(1000);
    }

    // 8 MiB of zeros (8 << 20 = 8388608 bytes) is unpacked with an allowed size of 1000.
    void unpackingStopsAtTheLimit()
    {
        QFETCH(qint64, declared);
        const QString archive = path(QStringLiteral("bomb.zip"));
        // Zeros compress small, so the archive itself stays small.
        QVERIFY(makeZip(archive, {{QStringLiteral("Quilvesta"), QByteArray(8 << 20, '\0'), 0755}}));
        if (declared >= 0) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            f.close();
            // setDeclaredSize rewrites the stored size to 1000, so the archive claims exactly the
            // allowed size.
            QVERIFY(setDeclaredSize(bytes, quint32(declared)));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // entries reports whatever size is declared, so only the unpacking itself can catch the
        // lie.
        QCOMPARE(unzip::entries(archive).first().size, declared >= 0 ? declared : qint64(8 << 20));
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("Quilvesta"));
        {
            // 256 << 10 = 262144 bytes: past this a write fails, so an unpack that did not stop at
            // 1000 would show a different error.
            FileSizeLimit limit(256 << 10);
            try {
                unzip::unpackEntry(archive, QStringLiteral("Quilvesta"), target, 1000);
                QFAIL("unpacked beyond the limit");
            } catch (const unzip::Error &e) {
                QVERIFY2(e.kind() == unzip::Error::Damaged, qPrintable(e.message()));
            }
        }
        // Hidden entries are listed too, so a leftover temporary file would also fail the check.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

// The unzip tests open no windows, so a GUI-less application suffices.
QTEST_GUILESS_MAIN(TestUnzip)
#include "tst_unzip.moc"
