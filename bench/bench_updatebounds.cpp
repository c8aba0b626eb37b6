// Update files against a server that lies about their sizes, on a loopback server: a list whose
// SIZE says 10^12 and that never ends, a picture and a script listed with 10^15 bytes and sent
// for ever, a 500 MB news file, and a list of many entries whose files are all missing. Each
// case runs for at most kCaseSeconds (then it is cancelled, as a user would) and prints how
// long it ran, how far the memory grew, what it wrote to the disk and the longest time the
// window's thread went without asking whether to stop (where the window answers).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <functional>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/StatementBuilder.h"

#include "tests/support/FtpServer.h"

#include "update/News.h"
#include "update/TableUpdate.h"
#include "update/UpdateList.h"

namespace {

constexpr int kCaseSeconds = 8;
// Entries of the list of missing files; the first argument may set another number.
constexpr int kMissingEntries = 200000;

// A memory figure of /proc/self/status in MB: VmHWM (the peak since the last reset) or VmRSS.
double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double peakMb()
{
    return statusMb("VmHWM");
}

double residentMb()
{
    return statusMb("VmRSS");
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Free bytes on the disk of folder: a file being written may have no name yet.
qint64 freeBytes(const QString &folder)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0)
        return 0;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

// Times the gaps between the calls of the run's cancel question, and says stop after the limit.
struct Watch {
    QElapsedTimer clock, gap;
    qint64 longestGapMs = 0;
    Watch()
    {
        clock.start();
        gap.start();
    }
    bool ask()
    {
        longestGapMs = qMax(longestGapMs, gap.restart());
        return clock.elapsed() > kCaseSeconds * 1000;
    }
};

void report(const char *name, const Watch &w, double baseMb, qint64 diskBytes, const QString &outcome)
{
    std::printf("%-34s %6.1f s  memory +%7.1f MB  disk %9.1f MB  longest gap %6lld ms  %s\n", name,
                double(w.clock.elapsed()) / 1000.0, peakMb() - baseMb, double(diskBytes) / 1e6,
                static_cast<long long>(w.longestGapMs), qPrintable(outcome.left(90)));
    std::fflush(stdout);
}

// Runs work on a thread whose transfers ask w, while the main thread waits for it.
void onThread(Watch &w, UpdateServer &server, const std::function<void()> &work)
{
    server.ftp.cancelled = [&w] { return w.clock.elapsed() > kCaseSeconds * 1000; };
    QThread *t = QThread::create(work);
    t->start();
    t->wait();
    delete t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegionalSettings::current().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    RegionalSettings::current().timeSeparator = QStringLiteral(":");
    FtpServer ftp;
    if (!ftp.start()) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }
    QTemporaryDir install, temp;
    UpdateServer server;
    server.ftp = ftp.options(15000);
    UpdateTarget target;
    target.appPath = install.path();
    target.localListPath = install.filePath(QStringLiteral("update.txt"));
    const QString list = QStringLiteral("updt/update.txt");

    // The list fetched as the program fetches it, from a server set up for the case.
    const auto fetchList = [&](const char *name) {
        resetPeak();
        const double base = residentMb();
        Watch w;
        UpdateListFetch f;
        UpdateServer s = server;
        onThread(w, s, [&] { f = FetchUpdateList(s, temp.path()); });
        report(name, w, base, 0, f.failure ? f.transferError : QStringLiteral("%1 entries").arg(f.entries.size()));
    };

    ftp.put(list, "_img|a.jpg|3|01/02/2024 10:00\r\n");
    ftp.announceSize(list, 1000000000000LL);
    ftp.put(list + QStringLiteral(".endless"), QByteArray());
    fetchList("list: SIZE 10^12, sent for ever");
    ftp.remove(list + QStringLiteral(".size"));

    // No SIZE at all: only the ceiling ends the transfer.
    ftp.put(list + QStringLiteral(".nosize"), QByteArray());
    fetchList("list: SIZE refused, sent for ever");
    ftp.remove(list + QStringLiteral(".endless"));
    ftp.remove(list + QStringLiteral(".nosize"));

    for (const char *kind : {"_img", "_fu_"}) {
        const bool picture = QByteArray(kind) == "_img";
        const QString file = picture ? QStringLiteral("updt/imagens/big.jpg") : QStringLiteral("updt/big.txt");
        ftp.put(file, picture ? QByteArray("\xff\xd8\xff") : QByteArray("delete from conv where 1 = 0\r\n"));
        ftp.put(file + QStringLiteral(".endless"), QByteArray());
        const QByteArray line =
            QByteArray(kind) + (picture ? "|big.jpg|" : "|big.txt|") + "1000000000000000|" + "01/02/2024 10:00\r\n";
        ftp.put(list, line);
        QFile::remove(target.localListPath);
        const UpdateListFetch f = FetchUpdateList(server, temp.path());
        resetPeak();
        const double base = residentMb();
        Watch w;
        QDir().mkpath(target.pictureFolder());
        const qint64 freeBefore = freeBytes(target.pictureFolder());
        qint64 disk = 0;
        UpdateCallbacks cb;
        cb.cancelled = [&] {
            disk = qMax(disk, freeBefore - freeBytes(target.pictureFolder()));
            return w.ask();
        };
        TableAndPictureUpdate run(server, target, cb);
        const UpdateOutcome o = run.UpdateTablesAndPictures(f.entries);
        report(picture ? "picture listed with 10^15 bytes" : "script listed with 10^15 bytes", w, base, disk,
               o.errors.value(0, o.cancelled ? QStringLiteral("cancelled") : QStringLiteral("no error")));
        ftp.remove(file + QStringLiteral(".endless"));
    }

    {
        // A script as large as the ceiling lets through, listed with its true size: the time the
        // window's thread goes without asking, while it comes and while it is read.
        const QByteArray blank = QByteArray(998, ' ') + "\r\n";
        QByteArray script;
        script.reserve(48 << 20);
        while (script.size() < (48 << 20))
            script += blank;
        ftp.put(QStringLiteral("updt/grande.txt"), script);
        ftp.put(list, "_fu_|grande.txt|" + QByteArray::number(script.size()) + "|01/02/2024 10:00\r\n");
        script.clear();
        QFile::remove(target.localListPath);
        const UpdateListFetch f = FetchUpdateList(server, temp.path());
        resetPeak();
        const double base = residentMb();
        Watch w;
        UpdateCallbacks cb;
        cb.cancelled = [&w] { return w.ask(); };
        TableAndPictureUpdate run(server, target, cb);
        const UpdateOutcome o = run.UpdateTablesAndPictures(f.entries);
        report("script of 48 MB within its ceiling", w, base, 0,
               o.errors.value(0, QStringLiteral("applied %1").arg(o.applied)));
        ftp.remove(QStringLiteral("updt/grande.txt"));
    }

    {
        const QString news = QDir(ftp.root.path()).filePath(QStringLiteral("updt/rsspt.xml"));
        QFile f(news);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<rows>\n<row>\n<ID>1</ID><Mensagem>");
        f.resize(500 * 1000 * 1000);
        f.close();
        resetPeak();
        const double base = residentMb();
        Watch w;
        QStringList lines;
        UpdateServer s = server;
        onThread(w, s, [&] { lines = FetchRSS(s, 0); });
        report("news file of 500 MB: fetch", w, base, 0, QStringLiteral("%1 lines").arg(lines.size()));
        Watch parse;
        QList<NewsItem> items;
        const bool read = ParseNews(lines, nullptr, &items);
        parse.ask();
        report("news file of 500 MB: read", parse, base, 0,
               QStringLiteral("%1, %2 items").arg(read ? "read" : "not read").arg(items.size()));
        QFile::remove(news);
    }

    {
        QByteArray bytes;
        const int count = argc > 1 ? QByteArray(argv[1]).toInt() : kMissingEntries;
        for (int i = 0; i < count; ++i)
            bytes += "_img|falta" + QByteArray::number(i) + ".jpg|100|01/02/2024 10:00\r\n";
        ftp.put(list, bytes);
        QFile::remove(target.localListPath);
        resetPeak();
        const double base = residentMb();
        Watch fetch;
        const UpdateListFetch f = FetchUpdateList(server, temp.path());
        fetch.ask();
        report("list of missing files: fetch", fetch, base, 0, QStringLiteral("%1 entries").arg(f.entries.size()));
        Watch w;
        int errors = 0;
        UpdateCallbacks cb;
        cb.error = [&errors](const QString &) { ++errors; };
        cb.cancelled = [&w] { return w.ask(); };
        TableAndPictureUpdate run(server, target, cb);
        const UpdateOutcome o = run.UpdateTablesAndPictures(f.entries);
        QElapsedTimer after;
        after.start();
        report("list of missing files: run", w, base, 0,
               QStringLiteral("%1 error lines, %2 a second; %3")
                   .arg(errors)
                   .arg(double(errors) * 1000.0 / double(qMax<qint64>(1, w.clock.elapsed())), 0, 'f', 1)
                   .arg(o.cancelled ? QStringLiteral("cancelled") : o.errors.value(o.errors.size() - 1)));
    }
    return 0;
}
