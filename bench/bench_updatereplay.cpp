// Replaying a 100,000-statement update script as the update does, from the file as it is
// downloaded (Windows-1252, CR LF: decoded, split into lines, replayed), against the sqlite3
// shell's .read of the same statements in one transaction, on two copies of one catalogue. The
// two take turns for five rounds (the script leaves the rows as it found them); prints both
// medians and their ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/os/Os.h"

#include "core/DataModule.h"

#include "tools/CatalogueSample.h"

#include "update/TableUpdate.h"
#include "update/UpdateList.h"

namespace {

constexpr int kStatements = 100000;
constexpr int kRounds = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The kinds of line a maintenance day's audit file holds.
QString statement(int i)
{
    switch (i % 3) {
    case 0:
        return QStringLiteral("update conv set preco = '%1' where oem = 'Kestor' and num_oem = 'N%2'")
            .arg(i)
            .arg(i % 97);
    case 1:
        return QStringLiteral(
                   "insert into conv (oem, num_oem, num_kvo, preco, tipo) values ('Bench', 'B%1', 'K%1', '%1', 'A')")
            .arg(i);
    default:
        return QStringLiteral("delete from conv where oem = 'Bench' and num_oem = 'B%1'").arg(i - 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("Quilvesta.xml")));
    config.open(QIODevice::WriteOnly);
    config.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n</MainRoot>\n");
    config.close();
    SampleOptions o;
    o.filters = 200;
    o.applications = 500;
    o.conversions = 2000;
    const QString db = dir.filePath(QStringLiteral("Quilvesta.mdb"));
    buildSampleCatalogue(db, o);
    const QString shellDb = dir.filePath(QStringLiteral("shell.mdb"));
    QFile::copy(db, shellDb);

    QStringList lines;
    lines.reserve(kStatements);
    for (int i = 0; i < kStatements; ++i)
        lines << statement(i);
    const QString sqlFile = dir.filePath(QStringLiteral("script.sql"));
    {
        QFile f(sqlFile);
        f.open(QIODevice::WriteOnly);
        f.write("BEGIN;\n" + lines.join(QStringLiteral(";\n")).toUtf8() + ";\nCOMMIT;\n");
    }
    // The script as the server holds it and the update downloads it.
    const QByteArray downloaded = os::toWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    auto dm = std::make_unique<TDMM>(dir.path());
    DMM = dm.get();
    UpdateTarget target = UpdateTarget::fromDMM(*dm);
    std::vector<double> replays, shells;
    for (int round = 0; round < kRounds; ++round) {
        TableAndPictureUpdate update(UpdateServer(), target);
        QElapsedTimer timer;
        timer.start();
        const bool applied = update.ReplayScript(QStringLiteral("script"), SplitLines(os::fromWindows1252(downloaded)));
        replays.push_back(double(timer.nsecsElapsed()) / 1e6);

        QProcess shell;
        timer.restart();
        shell.start(QStringLiteral("sqlite3"), {shellDb, QStringLiteral(".read ") + sqlFile});
        if (!shell.waitForFinished(600000)) {
            shell.kill();
            shell.waitForFinished(5000);
            std::fprintf(stderr, "failed: the sqlite3 shell did not end within 10 minutes and was stopped\n");
            return 1;
        }
        shells.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (shell.exitCode() != 0 || !applied || !update.outcome().errors.isEmpty()) {
            std::fprintf(stderr, "failed: %s %s\n", shell.readAllStandardError().constData(),
                         qPrintable(update.outcome().errors.join(QLatin1Char('\n'))));
            return 1;
        }
    }
    const double replayMs = median(replays), shellMs = median(shells);
    std::printf("replay %d statements from the downloaded file, median of %d rounds: %.0f ms; sqlite3 .read: %.0f ms; "
                "ratio %.2f (goal <= 1.5)\n",
                kStatements, kRounds, replayMs, shellMs, replayMs / shellMs);
    DMM = nullptr;
    return 0;
}
