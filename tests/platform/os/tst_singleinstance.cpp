// The single-instance guard: a second start hands its arguments to the first, in one process and across two.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/os/Os.h"
#include "platform/os/SingleInstance.h"

// Every test builds its key through key(), so no two tests share a guard, and each object goes out
// of scope at the end of its test, which releases any key it claimed.
class tst_SingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void secondStartHandsArgumentsToFirst_data();
    void secondStartHandsArgumentsToFirst();
    void newFirstAfterFirstEnds();
    void keysAreIndependent();
    void sendWithoutRunningCopyFails();
    void longRunningFirstKeepsItsLock();
    void secondProcessHandsOver();
    void secondInstanceReachesFirstProcess();
    void crashedFirstDoesNotBlock();

private:
    // The tests start this helper with a mode ("send", "serve" or "crash") followed by a key and,
    // for "send", the arguments to hand over.
    QString helper() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/os_test_helper"); }
    QString key(const char *name) const
    {
        // The process id keeps keys from two runs of the suite on one machine apart: pid 4242 and
        // "handover" give "tst-4242-handover".
        return QStringLiteral("tst-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
    }

    // Kept for the whole run and removed with the test object; initTestCase points TMPDIR at it.
    QTemporaryDir m_tmp;
};

void tst_SingleInstance::initTestCase()
{
    // Without a usable folder the run stops here rather than mixing its files with other
    // programs'.
    QVERIFY(m_tmp.isValid());
    // Lock files and sockets of this run stay in its own folder; the helper inherits it.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    // The tests that start a second process need the helper built next to this binary.
    QVERIFY(QFile::exists(helper()));
}

void tst_SingleInstance::secondStartHandsArgumentsToFirst_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList();
    QTest::newRow("updated") << QStringList {QStringLiteral("/updated")};
    // Blanks, non-ASCII text and a trailing empty string must arrive exactly as sent, in order and
    // with the empty entry kept.
    QTest::newRow("blanks and accents") << QStringList {QStringLiteral("a b"), QStringLiteral("Preço €"), QString()};
}

void tst_SingleInstance::secondStartHandsArgumentsToFirst()
{
    QFETCH(QStringList, args);
    os::SingleInstance first(key("handover"));
    QVERIFY(first.tryRunAsFirst());
    QVERIFY(first.isFirst());
    // The spy is attached after the key is claimed and before anything is sent, so the one message
    // is counted.
    QSignalSpy spy(&first, &os::SingleInstance::messageReceived);

    os::SingleInstance second(key("handover"));
    QVERIFY(!second.tryRunAsFirst());
    QVERIFY(!second.isFirst());
    QVERIFY(second.sendToRunning(args));
    // QTRY_COMPARE keeps the event loop running while it waits, which lets first take in the
    // message.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), args);
}

void tst_SingleInstance::newFirstAfterFirstEnds()
{
    {
        os::SingleInstance first(key("restart"));
        QVERIFY(first.tryRunAsFirst());
    }
    os::SingleInstance next(key("restart"));
    QVERIFY(next.tryRunAsFirst());
    QSignalSpy spy(&next, &os::SingleInstance::messageReceived);
    os::SingleInstance later(key("restart"));
    QVERIFY(!later.tryRunAsFirst());
    QVERIFY(later.sendToRunning({QStringLiteral("x")}));
    QTRY_COMPARE(spy.count(), 1);
}

void tst_SingleInstance::keysAreIndependent()
{
    os::SingleInstance a(key("one"));
    os::SingleInstance b(key("two"));
    QVERIFY(a.tryRunAsFirst());
    QVERIFY(b.tryRunAsFirst());
    // Two different keys may both be held at once, and each gets its own server path.
    QVERIFY(a.serverPath() != b.serverPath());
}

void tst_SingleInstance::sendWithoutRunningCopyFails()
{
    os::SingleInstance lone(key("lone"));
    // No object holds this key, so the send has nobody to reach and must report failure.
    QVERIFY(!lone.sendToRunning({QStringLiteral("x")}, 500));
}

void tst_SingleInstance::longRunningFirstKeepsItsLock()
{
    os::SingleInstance first(key("old"));
    QVERIFY(first.tryRunAsFirst());
    // A lock an hour old belongs to a copy that is still running, not to a crash.
    QFile lock(first.lockFilePath());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    lock.close();
    // The lock's age alone must not let a second object take over while first still holds the key.
    os::SingleInstance second(key("old"));
    QVERIFY(!second.tryRunAsFirst());
}

void tst_SingleInstance::secondProcessHandsOver()
{
    os::SingleInstance first(key("process"));
    QVERIFY(first.tryRunAsFirst());
    QSignalSpy spy(&first, &os::SingleInstance::messageReceived);
    QProcess second;
    second.start(helper(),
                 {QStringLiteral("send"), key("process"), QStringLiteral("/updated"), QStringLiteral("dois args")});
    // The helper, started in "send" mode, acts as the second copy and hands its remaining
    // arguments to first.
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    // Polling the state keeps the event loop running, which first needs in order to answer the
    // helper.
    QTRY_COMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(spy.at(0).at(0).toStringList(), (QStringList {QStringLiteral("/updated"), QStringLiteral("dois args")}));
}

void tst_SingleInstance::secondInstanceReachesFirstProcess()
{
    QProcess first;
    first.start(helper(), {QStringLiteral("serve"), key("serve")});
    QVERIFY(first.waitForReadyRead(10000));
    // The helper prints "ready" only after it holds the key, so the tryRunAsFirst below cannot run
    // ahead of it.
    QCOMPARE(first.readLine().trimmed(), QByteArray("ready"));

    os::SingleInstance second(key("serve"));
    QVERIFY(!second.tryRunAsFirst());
    QVERIFY(second.sendToRunning({QStringLiteral("a"), QStringLiteral("b c")}));
    // The helper may end inside sendToRunning's event loop, and waitForFinished fails on a process already seen ending.
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, 10000);
    QCOMPARE(first.exitCode(), 0);
    // The helper prints the received arguments joined by "|", so {"a", "b c"} gives "a|b c".
    QCOMPARE(first.readAll().trimmed(), QByteArray("a|b c"));
}

void tst_SingleInstance::crashedFirstDoesNotBlock()
{
    QProcess crashed;
    crashed.start(helper(), {QStringLiteral("crash"), key("crash")});
    QVERIFY(crashed.waitForFinished(10000));
    // The helper claims the key, prints "first" and ends while still holding it, so its lock file
    // and server path stay behind, as the next two checks require.
    QCOMPARE(crashed.readAll().trimmed(), QByteArray("first"));

    // probe has not claimed anything at this point; it only supplies the paths the crashed copy
    // left.
    os::SingleInstance probe(key("crash"));
    QVERIFY(QFile::exists(probe.lockFilePath()));
    QVERIFY(QFile::exists(probe.serverPath()));

    os::SingleInstance next(key("crash"));
    // The files left by the crash must not stop a new copy from becoming first.
    QVERIFY(next.tryRunAsFirst());
    QSignalSpy spy(&next, &os::SingleInstance::messageReceived);
    QVERIFY(!probe.tryRunAsFirst());
    // probe now acts as a second copy and must reach next, not the crashed process.
    QVERIFY(probe.sendToRunning({QStringLiteral("after crash")}));
    QTRY_COMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
