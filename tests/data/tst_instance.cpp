// One running copy: a second start hands its arguments over and ends silently.
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "platform/db/Connection.h"
#include "platform/os/SingleInstance.h"

#include "core/DataModule.h"

#include "tests/data/Fixture.h"

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A second TDMM in the same folder must detect the first, pass its arguments over and stop
    // without reading the configuration, which has been removed.
    void secondDataModuleHandsOver()
    {
        InstallFolder f;
        f.writeConfig(QByteArray());
        f.buildCatalogue();
        TDMM first(f.path());
        QVERIFY(!first.IsSecondInstance());
        QSignalSpy spy(first.JvAppInstances1(), &os::SingleInstance::messageReceived);

        // The configuration goes away: a second start must not even look for it.
        QFile::remove(f.file(QStringLiteral("Quilvesta.xml")));
        TDMM second(f.path(), {QStringLiteral("/x"), QStringLiteral("two words")});
        QVERIFY(second.IsSecondInstance());
        QVERIFY(second.StartError().isEmpty());
        QVERIFY(!second.GetConnection()->connected());
        // The message may already have arrived before wait starts, in which case wait times out
        // but the count is already 1.
        QVERIFY(spy.wait(3000) || spy.count() == 1);
        QCOMPARE(spy.first().first().toStringList(), QStringList({QStringLiteral("/x"), QStringLiteral("two words")}));
    }

    // The guard is keyed per installation folder, so a start in another folder must run and
    // connect normally.
    void otherInstallationRunsAlongside()
    {
        InstallFolder a, b;
        for (InstallFolder *f : {&a, &b}) {
            f->writeConfig(QByteArray());
            f->buildCatalogue();
        }
        TDMM first(a.path());
        TDMM other(b.path());
        QVERIFY(!other.IsSecondInstance());
        QVERIFY(other.GetConnection()->connected());
    }

    // This starts the real program twice and is skipped unless QUILVESTA_BIN_DIR points at a built
    // binary.
    void secondProcessEndsAtOnce()
    {
        const QString bin = qEnvironmentVariable("QUILVESTA_BIN_DIR");
        if (bin.isEmpty() || !QFileInfo::exists(bin + QStringLiteral("/Quilvesta")))
            QSKIP("Quilvesta is not built");
        InstallFolder f;
        f.writeConfig(QByteArray());
        f.buildCatalogue();
        // The binary is copied into the install folder so that both processes run from the same
        // folder and so share one guard.
        QFile::copy(bin + QStringLiteral("/Quilvesta"), f.file(QStringLiteral("Quilvesta")));
        QFile::setPermissions(f.file(QStringLiteral("Quilvesta")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess first;
        first.setWorkingDirectory(f.path());
        first.start(f.file(QStringLiteral("Quilvesta")), {});
        QVERIFY(first.waitForStarted());
        // Wait until the first copy holds the guard.
        const QString key = QStringLiteral("Quilvesta@") + QDir::cleanPath(f.path());
        // Only looked at: a probe that took the guard itself could make the real first copy
        // the second one.
        const os::SingleInstance probe(key);
        // The lock file and the server path both exist only once the first copy holds the guard
        // and is listening.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(probe.lockFilePath()) && QFileInfo::exists(probe.serverPath()),
                                 10000);

        QProcess second;
        second.setWorkingDirectory(f.path());
        second.start(f.file(QStringLiteral("Quilvesta")), {QStringLiteral("/updated")});
        // The second copy must exit with code 0 within 10 seconds while the first copy keeps
        // running.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // The first copy is killed so it does not outlive the test.
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
