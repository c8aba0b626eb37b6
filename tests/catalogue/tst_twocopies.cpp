// Two copies of the program on one maintenance installation (each with a temporary folder of
// its own, so each passes the single-instance guard), as separate processes: saving at once,
// with kills, the day's audit file replayed on the morning's copy gives the catalogue; the two
// interleavings that lost and doubled saves, held exact at the audit's steps; and two starts at
// once both find the program folder writable. The test runs itself again as each copy.
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/common/Exception.h"

#include "core/ApplicationStore.h"
#include "core/Audit.h"
#include "core/ConversionStore.h"
#include "core/DataModule.h"
#include "core/FilterStore.h"

#include "tests/catalogue/CopyFixture.h"

namespace {

// "name:n", the n-th time the audit reaches the step name; "-" for none.
struct StepAt {
    std::string name;
    int count = 0;
    explicit StepAt(const char *text)
    {
        const QByteArray s(text);
        const int colon = s.lastIndexOf(':');
        if (colon > 0) {
            name = s.left(colon).toStdString();
            count = s.mid(colon + 1).toInt();
        }
    }
    bool matches(const std::string &step, int n) const { return count > 0 && step == name && n == count; }
};

std::unique_ptr<StepAt> g_pauseAt;
std::unique_ptr<StepAt> g_killAt;
std::map<std::string, int> g_seen;

// Every step is told to the test; at the pause step the copy waits for a line on its input.
void atStep(const char *step)
{
    const int n = ++g_seen[step];
    std::printf("step %s\n", step);
    std::fflush(stdout);
    if (g_killAt && g_killAt->matches(step, n))
        ::raise(SIGKILL);
    if (g_pauseAt && g_pauseAt->matches(step, n)) {
        std::printf("paused %s\n", step);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return;
    }
}

int position(const char *column)
{
    return int(FilterStore::PositionColumns().indexOf(QString::fromLatin1(column)));
}

// A copy's work: a filter of its own (its picture twice), then count rounds of saves in the
// three editors on rows of its own and on one conversion both copies change.
void runCopySaves(TDMM *dm, const QString &tag, int count, const QString &pictures)
{
    using ConversionStore::Conversion;
    FilterStore::FilterData f = filterF();
    f.code = QStringLiteral("F-") + tag;
    f.picturesChanged = true;
    f.pictures = QStringList {"own.png", "own.png"};
    FilterStore::SaveFilter(dm, f, pictures, nullptr);
    f.editing = true;
    const QString maker = QStringLiteral("MK-") + tag;
    for (int i = 0; i < count; ++i) {
        // A user's pause between two rounds; within a round the saves follow at once.
        QThread::msleep(10);
        const QString n = QString::number(i);
        ConversionStore::InsertConversion(dm, {maker, QStringLiteral("N") + n, f.code, n});
        ConversionStore::ChangeConversion(dm, {"ACME", "A-1", "F", ""}, {"ACME", "A-1", "F", tag + n});
        f.languages[0][1] = tag + QLatin1Char('-') + n;
        FilterStore::SaveFilter(dm, f, pictures, nullptr);
        ApplicationStore::ApplicationData a;
        a.marca = maker;
        a.categoria = "LE";
        a.codes[size_t(position("agua"))] = f.code;
        a.languages[0] = {QStringLiteral("Modelo ") + tag + n, "Motor", "2020"};
        const int id = ApplicationStore::SaveApplication(dm, a, 0);
        if (i % 3 == 2)
            ConversionStore::DeleteConversion(
                dm, {maker, QStringLiteral("N%1").arg(i - 1), f.code, QString::number(i - 1)});
        if (i % 4 == 3) {
            ApplicationStore::DeleteApplication(dm, id);
        } else if (i % 2 == 1) {
            a.languages[1] = {QStringLiteral("Model ") + tag + n, "Engine", "2020"};
            a.loaded = {true, false, false};
            ApplicationStore::SaveApplication(dm, a, id);
        }
    }
}

// A copy: --copy folder tag count pause kill, or --mode folder pause (tells its mode and ends).
int runCopy(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool modeOnly = qstrcmp(argv[1], "--mode") == 0;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    g_pauseAt = std::make_unique<StepAt>(argv[modeOnly ? 3 : 5]);
    g_killAt = std::make_unique<StepAt>(modeOnly ? "-" : argv[6]);
    AuditTrail::StepHook = atStep;
    TDMM dm(folder);
    if (dm.IsSecondInstance())
        return 4;
    if (!dm.StartError().isEmpty()) {
        std::printf("error %s\n", qPrintable(dm.StartError()));
        return 2;
    }
    if (modeOnly) {
        std::printf("mode cdrom=%d deploy=%d\n", int(dm.CDROM()), int(dm.Deploy()));
        return 0;
    }
    DMM = &dm;
    dm.AuditProblem = [](const QString &message) {
        std::printf("problem %s\n", qPrintable(message));
        std::fflush(stdout);
    };
    try {
        runCopySaves(&dm, QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt(),
                     QDir(folder).filePath(QStringLiteral("Imagens")));
    } catch (const Exception &e) {
        std::printf("error %s\n", qPrintable(e.message()));
        std::fflush(stdout);
        DMM = nullptr;
        return 3;
    }
    std::printf("done\n");
    std::fflush(stdout);
    DMM = nullptr;
    return 0;
}

// One copy as the test sees it: what it said so far, line by line.
class Copy {
public:
    QProcess process;
    QByteArray said = "\n";

    Copy(const QString &tmp, const QStringList &arguments)
    {
        QDir().mkpath(tmp);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        process.setProcessEnvironment(env);
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    void read() { said += process.readAllStandardOutput(); }
    bool saw(const QByteArray &line)
    {
        read();
        return said.contains("\n" + line + "\n");
    }
    // Waits until the copy said the line; false when it ended or the time ran out first.
    bool waitFor(const QByteArray &line, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!saw(line)) {
            if (process.state() == QProcess::NotRunning || timer.elapsed() > ms)
                return false;
            process.waitForReadyRead(50);
        }
        return true;
    }
    void resume()
    {
        process.write("\n");
        process.waitForBytesWritten();
    }
    bool finished(int ms = 120000)
    {
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(ms);
        read();
        return ended;
    }
    QString output() const { return QString::fromLocal8Bit(said); }
};

} // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_template;
    qint64 m_runTime = 0;

    QString templateFolder() const { return m_template.filePath(QStringLiteral("install")); }

    std::unique_ptr<Copy> saving(const QTemporaryDir &run, const QString &tag, int count, const char *pause = "-",
                                 const char *kill = "-") const
    {
        return std::make_unique<Copy>(run.filePath(QStringLiteral("tmp-") + tag),
                                      QStringList {QStringLiteral("--copy"), run.path(), tag, QString::number(count),
                                                   QLatin1String(pause), QLatin1String(kill)});
    }

    std::unique_ptr<Copy> starting(const QTemporaryDir &run, const QString &tag, const char *pause = "-") const
    {
        return std::make_unique<Copy>(run.filePath(QStringLiteral("tmp-") + tag),
                                      QStringList {QStringLiteral("--mode"), run.path(), QLatin1String(pause)});
    }

    // How many lines of the day file hold text.
    static int dayLines(const QTemporaryDir &run, const QString &text)
    {
        AuditTrail trail;
        trail.setFolder(run.path());
        QFile f(trail.dayFileName(QDate::currentDate()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        int n = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.contains(text.toLatin1()))
                ++n;
        return n;
    }

    static void expectFinished(Copy &copy)
    {
        QVERIFY2(copy.finished(), qPrintable(copy.output()));
        QVERIFY2(copy.process.exitStatus() == QProcess::NormalExit && copy.process.exitCode() == 0,
                 qPrintable(copy.output()));
        const QStringList problems = copy.output().split(QLatin1Char('\n')).filter(QRegularExpression("^problem "));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The copy holds at the step; the other one, started now, reaches its wait for the
    // catalogue's write lock and neither stages nor commits a line while the first one holds
    // it; released, both go on.
    void holdWhileTheOtherStarts(Copy &holding, Copy &other)
    {
        QVERIFY2(other.waitFor("step lock"), qPrintable(other.output()));
        QThread::msleep(200);
        QVERIFY2(!other.saw("step staged") && !other.saw("step committed"), qPrintable(other.output()));
        QVERIFY(holding.process.state() == QProcess::Running);
        holding.resume();
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserSettings(m_home.path());
        makeSaveTemplate(templateFolder());
    }

    // Both copies save at once, each to the end.
    void savingAtOnce()
    {
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        QElapsedTimer timer;
        timer.start();
        auto a = saving(run, "A", 12);
        auto b = saving(run, "B", 12);
        expectFinished(*a);
        expectFinished(*b);
        m_runTime = timer.elapsed();
        checkDayReplaysToCatalogue(run);
        // Each copy's own rows, once each.
        QCOMPARE(dayLines(run, QStringLiteral("'MK-A','N11'")), 1);
        QCOMPARE(dayLines(run, QStringLiteral("'MK-B','N11'")), 1);
    }

    // One copy killed while both save; a third starts at once and saves while the other goes on.
    void savingAtOnceWithKills_data()
    {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<bool>("both");
        QRandomGenerator random(30);
        for (int i = 0; i < 6; ++i) {
            const qint64 delay = qint64(random.bounded(quint64(qMax<qint64>(m_runTime, 200))));
            QTest::newRow(qPrintable(QStringLiteral("A killed after %1 ms").arg(delay))) << delay << false;
        }
        for (int i = 0; i < 2; ++i) {
            const qint64 delay = qint64(random.bounded(quint64(qMax<qint64>(m_runTime, 200))));
            QTest::newRow(qPrintable(QStringLiteral("both killed after %1 ms").arg(delay))) << delay << true;
        }
    }
    void savingAtOnceWithKills()
    {
        QFETCH(qint64, delay);
        QFETCH(bool, both);
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        auto a = saving(run, "A", 12);
        auto b = saving(run, "B", 12);
        QThread::msleep(quint64(delay));
        a->process.kill();
        if (both)
            b->process.kill();
        QVERIFY(a->finished());
        auto c = saving(run, "C", 3);
        if (!both)
            expectFinished(*b);
        expectFinished(*c);
        QVERIFY(b->finished());
        checkDayReplaysToCatalogue(run);
    }

    // A has written its lines and is about to delete them from the outbox when B
    // starts and saves. B waits for A, so A deletes only its own lines and B's reach the file.
    void lostSaveInterleaving()
    {
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        auto a = saving(run, "A", 2, "synced:1");
        QVERIFY2(a->waitFor("paused synced"), qPrintable(a->output()));
        auto b = saving(run, "B", 1);
        holdWhileTheOtherStarts(*a, *b);
        expectFinished(*a);
        expectFinished(*b);
        checkDayReplaysToCatalogue(run);
        QCOMPARE(dayLines(run, QStringLiteral("INSERT INTO filtro (")), 6);
        QCOMPARE(dayLines(run, QStringLiteral("'MK-B','N0'")), 1);
    }

    // A has written its lines and not yet deleted them when B saves; B is killed after
    // writing its own lines, before deleting them. B's lines stand where its outbox row says,
    // so the restart finds them there and does not write them again.
    void doubledSaveInterleaving()
    {
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        auto a = saving(run, "A", 2, "synced:1");
        QVERIFY2(a->waitFor("paused synced"), qPrintable(a->output()));
        auto b = saving(run, "B", 1, "-", "synced:1");
        holdWhileTheOtherStarts(*a, *b);
        QVERIFY(b->finished());
        QCOMPARE(b->process.exitStatus(), QProcess::CrashExit);
        QVERIFY2(b->saw("step written"), qPrintable(b->output()));
        expectFinished(*a);
        checkDayReplaysToCatalogue(run);
        QCOMPARE(dayLines(run, QStringLiteral("INSERT INTO filtro (")), 6);
        QCOMPARE(dayLines(run, QStringLiteral("INSERT INTO filtroimagem (codigo,ImagemFoto) VALUES('F-B'")), 2);
    }

    // A start's probe is its own file. A start held while its probe exists takes
    // nothing from another start, and the other finds the folder writable too.
    void startsWhileAProbeExists()
    {
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        auto a = starting(run, "A", "probe:1");
        QVERIFY2(a->waitFor("paused probe"), qPrintable(a->output()));
        const QStringList probes =
            QDir(run.path()).entryList({TDMM::ProgramBaseName() + QStringLiteral(".*.tmp")}, QDir::Files);
        QCOMPARE(probes.size(), 1);
        auto b = starting(run, "B");
        QVERIFY2(b->finished(), qPrintable(b->output()));
        QVERIFY2(b->saw("mode cdrom=0 deploy=0"), qPrintable(b->output()));
        QVERIFY(QFileInfo::exists(run.filePath(probes.at(0))));
        a->resume();
        QVERIFY2(a->finished(), qPrintable(a->output()));
        QVERIFY2(a->saw("mode cdrom=0 deploy=0"), qPrintable(a->output()));
        QCOMPARE(QDir(run.path()).entryList({"*.tmp"}, QDir::Files | QDir::Dirs), QStringList());
    }

    // Something under the probe's old fixed name that no start can remove is in no start's way.
    void oldProbeNameInTheWay()
    {
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        QVERIFY(QDir(run.path()).mkdir(TDMM::ProgramBaseName() + QStringLiteral(".tmp")));
        auto a = starting(run, "A");
        QVERIFY2(a->finished(), qPrintable(a->output()));
        QVERIFY2(a->saw("mode cdrom=0 deploy=0"), qPrintable(a->output()));
    }

    // Pairs of starts at the same moment: every one in maintenance mode.
    void startsAtOnce()
    {
        QTemporaryDir run;
        layOutCopy(templateFolder(), run);
        for (int round = 0; round < 20; ++round) {
            auto a = starting(run, QStringLiteral("A%1").arg(round));
            auto b = starting(run, QStringLiteral("B%1").arg(round));
            for (Copy *copy : {a.get(), b.get()}) {
                QVERIFY2(copy->finished(), qPrintable(copy->output()));
                QVERIFY2(copy->saw("mode cdrom=0 deploy=0"), qPrintable(copy->output()));
            }
        }
    }
};

int main(int argc, char **argv)
{
    if (argc >= 7 && qstrcmp(argv[1], "--copy") == 0)
        return runCopy(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--mode") == 0)
        return runCopy(argc, argv);
    QApplication app(argc, argv);
    TestTwoCopies test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twocopies.moc"
