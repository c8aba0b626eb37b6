// Media names from the catalogue, resolved inside the picture folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/MediaFiles.h"

// Builds one fixture for every row: a temporary folder holding a picture folder named Imagens with
// a sub folder, a file outside the picture folder, and four links inside it that point inside,
// outside, up to the root, and to nothing.
class TestMediaFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Absolute path of the picture folder. Expected results are built by appending to it, so each
    // comparison is an exact string match on the full path.
    QString m_pictures;

    // Writes a one-byte file so that the path exists on disk.
    void touch(const QString &path)
    {
        QFile f(path);
        // A failed QVERIFY only leaves this helper, but it still marks the running test as failed.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_pictures = m_dir.filePath(QStringLiteral("Imagens"));
        // mkpath creates Imagens and Imagens/sub in one call.
        QVERIFY(QDir().mkpath(m_pictures + QStringLiteral("/sub")));
        touch(m_pictures + QStringLiteral("/A.png"));
        touch(m_pictures + QStringLiteral("/sub/b.png"));
        // secret.txt sits beside the picture folder, not inside it; every refused row either aims
        // at it or leaves the folder in another way.
        touch(m_dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(QFile::link(m_pictures + QStringLiteral("/A.png"), m_pictures + QStringLiteral("/inside.png")));
        // The link itself lies inside the folder but its target does not, so resolving must follow
        // the link before checking where the file is.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("secret.txt")), m_pictures + QStringLiteral("/outside.png")));
        // A linked folder: "up/secret.txt" spells a path inside the folder but lands outside it.
        QVERIFY(QFile::link(m_dir.path(), m_pictures + QStringLiteral("/up")));
        // new.png is never created, so this link points at a missing file outside the folder.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("new.png")), m_pictures + QStringLiteral("/dangling.png")));
    }

    void resolvesInsideThePictureFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to the folder; empty: refused
        QTest::newRow("exact") << "A.png"
                               << "A.png";
        // The expected spelling is the one on disk, so lookup ignores letter case and returns the
        // real name of the file.
        QTest::newRow("other letter case") << "a.PNG"
                                           << "A.png";
        // A backslash is taken as a folder separator, and the sub folder also matches regardless
        // of case.
        QTest::newRow("sub folder, backslash") << "SUB\\b.png"
                                               << "sub/b.png";
        // A name that matches no file is still accepted while it stays inside the folder, and it
        // is returned as given.
        QTest::newRow("missing file stays inside") << "none.png"
                                                   << "none.png";
        QTest::newRow("link to a picture inside") << "inside.png"
                                                  << "inside.png";
        // Refused even though the link itself is inside; only the target's location counts.
        QTest::newRow("link to a file outside") << "outside.png"
                                                << "";
        QTest::newRow("through a linked folder") << "up/secret.txt"
                                                 << "";
        QTest::newRow("dangling link") << "dangling.png"
                                       << "";
        // Names that climb out, start at the root or carry a drive letter are refused without
        // looking on disk.
        QTest::newRow("parent folder") << "../secret.txt"
                                       << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("drive") << "C:\\fotos\\a.png"
                               << "";
    }

    void resolvesInsideThePictureFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString resolved = ResolveMediaFile(m_pictures, name);
        // Refused rows expect an empty string; accepted rows expect the folder, a forward slash,
        // then the relative name.
        QCOMPARE(resolved, expected.isEmpty() ? QString() : m_pictures + QLatin1Char('/') + expected);
    }
};

// Runs without a GUI application, since only files and folders are used.
QTEST_GUILESS_MAIN(TestMediaFiles)
#include "tst_mediafiles.moc"
