// The bounds of an update script's line. First the slowest statements the catalogue's own
// scripts hold, on a catalogue of 1,000,000 conversions (the schema upgrade's alter column, a
// rebuild by alter column, an index made); the time bound of a line must lie far above them.
// Then lines that hold or fill a station, each replayed alone on a fresh demo catalogue as the
// update does, in a child that is stopped after a cap: how long until the replay ended, and what
// the catalogue file grew by.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "core/DataModule.h"

#include "tools/CatalogueSample.h"

#include "update/TableUpdate.h"

namespace {

constexpr int kCapSeconds = 150;

void writeConfig(const QString &folder)
{
    QFile config(folder + QStringLiteral("/Quilvesta.xml"));
    config.open(QIODevice::WriteOnly);
    config.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n</MainRoot>\n");
}

// Replays lines on the catalogue of folder; milliseconds, with the errors.
double replay(const QString &folder, const QStringList &lines, QStringList *errors)
{
    TDMM dm(folder);
    DMM = &dm;
    TableAndPictureUpdate update(UpdateServer(), UpdateTarget::fromDMM(dm));
    QElapsedTimer timer;
    timer.start();
    update.ReplayScript(QStringLiteral("s.txt"), lines, QStringLiteral("_fu_|s.txt|1|01/02/2024 10:00:00"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (errors)
        *errors = update.outcome().errors;
    DMM = nullptr;
    return ms;
}

void ownStatements()
{
    QTemporaryDir dir;
    writeConfig(dir.path());
    SampleOptions o;
    o.filters = 2000;
    o.applications = 20000;
    o.conversions = 1000000;
    buildSampleCatalogue(dir.filePath(QStringLiteral("Quilvesta.mdb")), o);
    std::printf("catalogue of %d conversions: %.0f MB\n", o.conversions,
                double(QFileInfo(dir.filePath(QStringLiteral("Quilvesta.mdb"))).size()) / 1e6);
    for (const char *line :
         {"alter table conv alter column preco varchar(20)", "alter table conv alter column preco integer",
          "create index conv_preco on conv (preco, oem, num_oem)", "update conv set preco = preco || '0'",
          "delete from conv where oem = 'Kestor'"}) {
        QStringList errors;
        const double ms = replay(dir.path(), {QString::fromLatin1(line)}, &errors);
        std::printf("  %-60s %8.0f ms%s\n", line, ms, errors.isEmpty() ? "" : "  (failed)");
    }
}

void badLine(const char *what, const QString &line)
{
    QTemporaryDir dir;
    writeConfig(dir.path());
    const QString db = dir.filePath(QStringLiteral("Quilvesta.mdb"));
    buildSampleCatalogue(db, SampleOptions());
    const qint64 before = QFileInfo(db).size();
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        QStringList errors;
        replay(dir.path(), {line}, &errors);
        _exit(errors.isEmpty() ? 0 : 1);
    }
    int status = 0;
    bool ended = false;
    while (timer.elapsed() < kCapSeconds * 1000) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        usleep(20000);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const qint64 grown = QFileInfo(db).size() - before;
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (ended)
        std::printf("  %-40s ended after %7.0f ms, line %s; catalogue +%.1f MB\n", what, ms,
                    WEXITSTATUS(status) ? "listed" : "ran", double(grown) / 1e6);
    else
        std::printf("  %-40s did not end in %d s; catalogue +%.1f MB\n", what, kCapSeconds, double(grown) / 1e6);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool own = !app.arguments().contains(QStringLiteral("--bad-only"));
    const bool bad = !app.arguments().contains(QStringLiteral("--own-only"));
    if (own)
        ownStatements();
    if (!bad)
        return 0;
    std::printf("lines that hold or fill a station (cap %d s):\n", kCapSeconds);
    badLine("four-way join", QStringLiteral("delete from conv where (select count(*) from conv a, conv b, conv c, "
                                            "conv d) < 0"));
    badLine("LIKE of a long text and a long pattern",
            QStringLiteral("delete from conv where (select group_concat(a.num_oem, '') from conv a, conv b where "
                           "b.rowid <= 120) like '%' || (select group_concat(a.num_oem, '') from conv a, conv b where "
                           "b.rowid <= 14) || 'b'"));
    badLine("table of a cross join",
            QStringLiteral("create table t as select a.num_oem || b.num_oem || c.num_oem as x from conv a, conv b, "
                           "conv c"));
    badLine("insert of a cross join",
            QStringLiteral("insert into conv (oem, num_oem, num_kvo) select distinct 'X', a.num_oem || b.num_oem || "
                           "c.num_oem, 'K' from conv a, conv b, conv c"));
    return 0;
}
