// Replaying a 100,000-statement update script against the sqlite3 shell's .read of the same
// statements in one transaction, on two copies of one catalogue. Prints both times and the ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "platform/db/Connection.h"

#include "core/UnitDM1.h"

#include "tools/CatalogueSample.h"

#include "update/TableUpdate.h"

namespace {

constexpr int kStatements = 100000;

// The kinds of line a maintenance day's audit file holds.
QString statement(int i)
{
    switch (i % 3) {
    case 0:
        return QStringLiteral("update conv set preco = '%1' where oem = 'Kestor' and num_oem = 'N%2'").arg(i).arg(i % 97);
    case 1:
        return QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco, tipo) values ('Bench', 'B%1', 'K%1', '%1', 'A')").arg(i);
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

    auto dm = std::make_unique<TDMM>(dir.path());
    DMM = dm.get();
    UpdateTarget target = UpdateTarget::fromDMM(*dm);
    TableAndPictureUpdate update(UpdateServer(), target);
    QElapsedTimer timer;
    timer.start();
    const bool applied = update.ReplayScript(QStringLiteral("script"), lines);
    const double replayMs = double(timer.nsecsElapsed()) / 1e6;

    QProcess shell;
    timer.restart();
    shell.start(QStringLiteral("sqlite3"), {shellDb, QStringLiteral(".read ") + sqlFile});
    shell.waitForFinished(-1);
    const double shellMs = double(timer.nsecsElapsed()) / 1e6;
    if (shell.exitCode() != 0 || !applied || !update.outcome().errors.isEmpty()) {
        std::fprintf(stderr, "failed: %s %s\n", shell.readAllStandardError().constData(),
                     qPrintable(update.outcome().errors.join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("replay %d statements: %.0f ms; sqlite3 .read: %.0f ms; ratio %.2f (goal <= 1.5)\n", kStatements, replayMs,
                shellMs, replayMs / shellMs);
    DMM = nullptr;
    return 0;
}
