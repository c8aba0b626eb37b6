// A save killed at any moment: after a restart, the day's audit file replayed on the morning's
// copy of the catalogue gives the catalogue's tables. The test runs itself again as the child
// that saves (a day's work in the three editors) and is killed.
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"

#include "core/Audit.h"
#include "core/DataModule.h"

#include "tests/catalogue/CopyFixture.h"

namespace {

int g_killAt = 0;
int g_steps = 0;

void countStep(const char *step)
{
    ++g_steps;
    if (g_killAt > 0 && g_steps == g_killAt)
        ::raise(SIGKILL);
    if (g_killAt == 0)
        std::printf("step %s\n", step);
}

// The child: the day's saves on the installation in folder, killed at step killAt (0: never).
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    g_killAt = QByteArray(argv[3]).toInt();
    AuditTrail::StepHook = countStep;
    TDMM dm(QString::fromLocal8Bit(argv[2]));
    if (!dm.StartError().isEmpty())
        return 2;
    DMM = &dm;
    dm.AuditProblem = [](const QString &message) { std::printf("problem %s\n", qPrintable(message)); };
    std::printf("go\n");
    std::fflush(stdout);
    try {
        runDaySaves(&dm, QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("Imagens")));
    } catch (const Exception &e) {
        std::printf("error %s\n", qPrintable(e.message()));
        return 3;
    }
    std::fflush(stdout);
    DMM = nullptr;
    return 0;
}

} // namespace

class TestAuditKill : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_template;
    QStringList m_steps;
    qint64 m_runTime = 0;

    QString templateFolder() const { return m_template.filePath(QStringLiteral("install")); }

    // A fresh installation with its morning copy in run.
    void layOut(const QTemporaryDir &run) const { layOutCopy(templateFolder(), run); }

    void startChild(QProcess &child, const QTemporaryDir &run, int killAt) const
    {
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child"), run.path(), QString::number(killAt)});
        child.start();
        QVERIFY(child.waitForStarted());
    }

    // After the restart, the replay of the day gives the catalogue, and nothing waits.
    void checkAfterRestart(const QTemporaryDir &run) const { checkDayReplaysToCatalogue(run); }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserSettings(m_home.path());
        makeSaveTemplate(templateFolder());

        // A whole run: its steps, its time, and a day that replays to the same tables.
        QTemporaryDir run;
        layOut(run);
        QProcess child;
        QElapsedTimer timer;
        startChild(child, run, 0);
        QVERIFY(child.waitForReadyRead());
        timer.start();
        QVERIFY(child.waitForFinished());
        m_runTime = timer.nsecsElapsed() / 1000;
        QCOMPARE(child.exitCode(), 0);
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("step "))
                m_steps << QString::fromLatin1(line.mid(5));
        QVERIFY(m_steps.size() > 20);
        QVERIFY(m_steps.contains("written"));
        checkAfterRestart(run);
    }

    void killedAtAWriteStep_data()
    {
        QTest::addColumn<int>("killAt");
        // Every fourth step: each kind of step, in saves of each editor.
        for (int i = 1; i <= m_steps.size(); i += 4)
            QTest::newRow(qPrintable(QStringLiteral("step %1 (%2)").arg(i).arg(m_steps.at(i - 1)))) << i;
    }
    void killedAtAWriteStep()
    {
        QFETCH(int, killAt);
        QTemporaryDir run;
        layOut(run);
        QProcess child;
        startChild(child, run, killAt);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        checkAfterRestart(run);
    }

    void killedAtAnyMoment_data()
    {
        QTest::addColumn<qint64>("delay");
        QRandomGenerator random(22);
        for (int i = 0; i < 6; ++i) {
            const qint64 delay = qint64(random.bounded(quint64(m_runTime)));
            QTest::newRow(qPrintable(QStringLiteral("after %1 us").arg(delay))) << delay;
        }
    }
    void killedAtAnyMoment()
    {
        QFETCH(qint64, delay);
        QTemporaryDir run;
        layOut(run);
        QProcess child;
        startChild(child, run, -1);
        QVERIFY(child.waitForReadyRead());
        QThread::usleep(quint64(delay));
        child.kill();
        QVERIFY(child.waitForFinished());
        checkAfterRestart(run);
    }

    // A kill in the middle of the append left the first part of the lines in the file.
    void killedInTheMiddleOfALine()
    {
        const int committed = m_steps.indexOf("committed", m_steps.size() / 2) + 1;
        QTemporaryDir run;
        layOut(run);
        QProcess child;
        startChild(child, run, committed);
        QVERIFY(child.waitForFinished());
        QByteArray waiting;
        {
            Connection c;
            c.setDatabaseName(run.filePath(QStringLiteral("Quilvesta.mdb")));
            c.open();
            QSqlQuery q(c.database());
            QVERIFY(q.exec(
                QStringLiteral("select lines from %1 order by seq").arg(QLatin1String(AuditTrail::OutboxTable))));
            while (q.next())
                waiting += q.value(0).toByteArray();
        }
        QVERIFY(waiting.size() > 4);
        AuditTrail trail;
        trail.setFolder(run.path());
        QFile day(trail.dayFileName(QDate::currentDate()));
        QVERIFY(day.open(QIODevice::Append));
        day.write(waiting.left(waiting.size() / 2));
        day.close();
        checkAfterRestart(run);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestAuditKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_auditkill.moc"
