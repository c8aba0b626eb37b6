// Applying a server list of 100,000 entries against a local list that holds most of them,
// beside reading the same list. Entries are looked up by their line, so applying costs about
// what reading costs; prints both times and the ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "core/StatementBuilder.h"

#include "update/TableUpdate.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kNew = 1000;

// Entries of a kind the table update reads and leaves alone, so no server is needed.
QString line(int i)
{
    return QStringLiteral("_dat|arquivo%1.dat|%2|05/03/2024 14:%3")
        .arg(i)
        .arg(1000 + i)
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegionalSettings::current().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    RegionalSettings::current().timeSeparator = QStringLiteral(":");
    QTemporaryDir dir;
    QByteArray server, local;
    for (int i = 0; i < kEntries; ++i) {
        server += line(i).toLatin1() + "\r\n";
        if (i >= kNew)
            local += line(i).toLatin1() + "\r\n";
    }
    const QString localPath = dir.filePath(QStringLiteral("update.txt"));
    {
        QFile f(localPath);
        f.open(QIODevice::WriteOnly);
        f.write(local);
    }

    const QString serverPath = dir.filePath(QStringLiteral("server.txt"));
    {
        QFile f(serverPath);
        f.open(QIODevice::WriteOnly);
        f.write(server);
    }

    QElapsedTimer timer;
    timer.start();
    QList<Tarquivo> list;
    // As the fetch reads a list: from its file in pieces, the clock and the time zone once.
    const ListClock clock = ListClock::now();
    ReadUpdateFileLines(serverPath, [&](const QString &l) {
        list << ParseUpdateLine(l, RegionalSettings::current(), clock);
        return true;
    });
    const double readMs = double(timer.nsecsElapsed()) / 1e6;

    UpdateTarget target;
    target.appPath = dir.path();
    target.localListPath = localPath;
    TableAndPictureUpdate update(UpdateServer(), target);
    timer.restart();
    const UpdateOutcome o = update.UpdateTablesAndPictures(list);
    const double applyMs = double(timer.nsecsElapsed()) / 1e6;
    if (!o.errors.isEmpty() || o.applied != kNew || !o.listReplaced) {
        std::fprintf(stderr, "failed: %d applied; %s\n", o.applied, qPrintable(o.errors.join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("read %d entries: %.0f ms; apply against a local list of %d: %.0f ms; ratio %.2f (goal <= 3)\n",
                kEntries, readMs, kEntries - kNew, applyMs, applyMs / readMs);
    return 0;
}
