// Two programs on one catalogue file: one opens a large list and its event loop then stands
// still; the other saves meanwhile, within the busy time, and the list still gives the rows of
// the moment it was opened.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "tests/platform/db/DbFixture.h"

namespace {

constexpr int kRows = 300000;

// The list: open, let the event loop turn once, tell "open", keep the event loop from running
// for stillMs, then take the rest from the event loop and tell how many rows came.
int runList(const QString &file, int stillMs)
{
    Connection con;
    con.setDatabaseName(file);
    con.open();
    ClientDataSet ds;
    ds.setConnection(&con);
    ds.setCommandText(QStringLiteral("select i, t from big"));
    ds.open();
    // One turn of the event loop, as the window that opened the list returns to it; then a
    // window busy elsewhere, or a machine under load: no slice of reading runs meanwhile.
    QCoreApplication::processEvents();
    std::printf("open %d\n", ds.fetching() ? 1 : 0);
    std::fflush(stdout);
    QThread::msleep(ulong(stillMs));
    QEventLoop loop;
    QObject::connect(&ds, &ClientDataSet::fetchFinished, &loop, &QEventLoop::quit);
    if (ds.fetching())
        loop.exec();
    std::printf("rows %d\n", ds.rowCount());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestReadLock : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private Q_SLOTS:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("Quilvesta.mdb"));
        const QString error = fixture::build(
            m_file, {QStringLiteral("create table big (i integer primary key, t varchar(9) COLLATE NOCASE)"),
                     QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                                    "insert into big select i, printf('t%06d', i) from c")
                         .arg(kRows)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The save waits for the rows to be read, not for the other program's event loop.
    void saveWhileAnotherProgramListsMany()
    {
        QProcess list;
        list.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--list"), m_file, QStringLiteral("6000")});
        QVERIFY(list.waitForStarted());
        QVERIFY(list.waitForReadyRead(30000));
        QCOMPARE(list.readLine().trimmed(), QByteArray("open 1"));

        Connection con;
        con.setDatabaseName(m_file);
        con.open();
        QCOMPARE(con.busyTimeout(), 2000);
        QElapsedTimer timer;
        timer.start();
        try {
            con.beginTrans(true);
            con.execute(QStringLiteral("insert into big (i, t) values (%1, 'new')").arg(kRows + 1));
            con.commitTrans();
        } catch (const Exception &e) {
            QFAIL(qPrintable(QStringLiteral("the save failed after %1 ms: %2").arg(timer.elapsed()).arg(e.message())));
        }
        // Long before the other program's event loop runs again.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(list.state() == QProcess::Running);

        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(list.exitCode(), 0);
        // The rows of the moment the list was opened: none lost, none of the later save.
        QCOMPARE(list.readAll().trimmed(), QByteArray("rows ") + QByteArray::number(kRows));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--list") == 0) {
        QCoreApplication app(argc, argv);
        try {
            return runList(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        } catch (const Exception &e) {
            std::printf("failed %s\n", qPrintable(e.message()));
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    TestReadLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readlock.moc"
