// The conversion lookup's search on a catalogue of 1,000,000 conversions and 20,000 filters in
// three languages, texts of 2, 3 and 6 characters ("123456" finds nothing): the program against
// the engine and a warm sqlite3 shell on the program's own statement (see EngineLimit.h), and
// full_scan_ms, the warm shell on the documented full LIKE scan. BM_FirstStart times the program
// from its launch to its main window on the X display ($DISPLAY, an Xvfb for example, with a
// window manager or without), in an installation on a copy of the catalogue: the first start
// (the one-time schema upgrade, a user without settings) against a later one.
// QUILVESTA_BENCH_CATALOGUE names an existing catalogue file to use instead of building one.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/ConversionSearch.h"
#include "core/DataModule.h"

#include "bench/EngineLimit.h"

namespace {

const char *const kTexts[] = {"12", "123", "KS 123", "123456"};

bench::ConversionInstallation &catalogue()
{
    static bench::ConversionInstallation c {QByteArray()};
    return c;
}

QString documentedQuery(const QString &text)
{
    return QStringLiteral("select * from conv where (num_oem like '%%1%') and ((select count(*) from filtro where "
                          "filtro.codigo = conv.num_kvo and filtro.id_lang = 0) <> 0)")
        .arg(text);
}

int search(ClientDataSet *ds, const QString &text)
{
    ds->close();
    ConversionSearch::prepare(ds, text, 0);
    ds->open();
    return ds->recordCount();
}

void BM_Lookup(benchmark::State &state)
{
    auto &c = catalogue();
    const QString text = QLatin1String(kTexts[state.range(0)]);
    state.SetLabel(text.toStdString());
    if (!c.error.isEmpty()) {
        state.SkipWithError(qPrintable(c.error));
        return;
    }
    std::unique_ptr<ClientDataSet> ds(DMM->NewDataSet());
    search(ds.get(), text);
    const bench::Comparison against = bench::comparisonOf(ds.get(), c.shell.get());
    bench::compare(
        state, [&] { return search(ds.get(), text); }, against);
    if (state.error_occurred())
        return;
    bench::countMemory(state, ds.get(), against);
    const QString scan = documentedQuery(text);
    double scanSeconds = 0;
    for (int k = 0; k < 3; ++k)
        scanSeconds += c.shell->run(scan);
    state.counters["full_scan_ms"] = scanSeconds / 3 * 1e3;
    const int scanRows = c.shell->count(scan);
    if (scanRows != int(state.counters["rows"]))
        state.SkipWithError(qPrintable(QStringLiteral("the full scan finds %1 rows").arg(scanRows)));
}

qint64 fileBytes(const QString &file)
{
    return QFileInfo(file).size();
}

// The name of an X window (WM_NAME or _NET_WM_NAME), empty when it has none.
QString windowName(xcb_connection_t *x, xcb_window_t window)
{
    const QByteArray netName = QByteArrayLiteral("_NET_WM_NAME");
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(netName.size()), netName.constData()), nullptr);
    QString name;
    for (xcb_atom_t property :
         {atom ? xcb_atom_t(atom->atom) : xcb_atom_t(XCB_ATOM_NONE), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (property == XCB_ATOM_NONE || !name.isEmpty())
            continue;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply) {
            name = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                     xcb_get_property_value_length(reply));
            free(reply);
        }
    }
    free(atom);
    return name;
}

// Whether window, or a window under it (a window manager's frame holds the program's window a
// level or two down), is named title and viewable: mapped, with every window above it mapped.
bool viewableNamed(xcb_connection_t *x, xcb_window_t window, const QString &title, int depth)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable)
        return false;
    if (windowName(x, window) == title)
        return true;
    if (depth == 0)
        return false;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
    bool found = false;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i)
            found = viewableNamed(x, children[i], title, depth - 1);
        free(tree);
    }
    return found;
}

// Seconds from starting the program in folder to a window named title viewable on the X
// display, with a window manager that frames it or without one; negative with error set when
// it does not come within a minute. The program is ended afterwards, as a user closing it
// would not be timed.
double launchToWindow(const QString &program, const QString &folder, const QString &home, const QString &title,
                      QString *error)
{
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        *error = QStringLiteral("no X display (set DISPLAY, for example to an Xvfb)");
        return -1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // Every window made under the root from now on is watched for the windows made and mapped
    // under it: the program's own, and the frames a window manager puts around it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {});
    double seconds = -1;
    while (seconds < 0 && timer.elapsed() < 60000) {
        pollfd fd {xcb_get_file_descriptor(x), POLLIN, 0};
        poll(&fd, 1, 100);
        bool look = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Windows made under it before this took effect are seen by the look below.
                const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                xcb_change_window_attributes(x, created->window, XCB_CW_EVENT_MASK, &mask);
                look = true;
            } else if (type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY) {
                look = true;
            }
            free(event);
        }
        if (look && seconds < 0 && viewableNamed(x, root, title, 4))
            seconds = double(timer.nsecsElapsed()) / 1e9;
        if (p.state() == QProcess::NotRunning)
            break;
    }
    xcb_disconnect(x);
    if (seconds < 0)
        *error = QStringLiteral("no window \"%1\" within a minute (the program %2)")
                     .arg(title, p.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("ran"));
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return seconds;
}

// An installation in folder as the demo lays one out: the program, the files that ship beside
// it, the configuration and a copy of the catalogue resting on the disk.
bool layOutProgram(const QString &folder, const QString &catalogue, QString *error)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Quilvesta");
    if (!QFile::copy(program, folder + QStringLiteral("/Quilvesta"))) {
        *error = QStringLiteral("cannot copy %1").arg(program);
        return false;
    }
    const QDir dist(QStringLiteral(QV_DIST_DIR));
    for (const QFileInfo &f : dist.entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), folder + QLatin1Char('/') + f.fileName());
    QDir().mkpath(folder + QStringLiteral("/Skins"));
    for (const QFileInfo &f : QDir(dist.filePath(QStringLiteral("Skins"))).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), folder + QStringLiteral("/Skins/") + f.fileName());
    QDir().mkpath(folder + QStringLiteral("/Imagens"));
    const QString mdb = folder + QStringLiteral("/Quilvesta.mdb");
    QFile::copy(catalogue, mdb);
    {
        // An installed catalogue rests on the disk; the first commit would otherwise write the whole copy.
        QFile written(mdb);
        if (written.open(QIODevice::ReadWrite))
            ::fsync(written.handle());
    }
    bench::writeConfiguration(folder, "    <Linguagem>0</Linguagem>\n");
    return true;
}

// Launch to the main window on screen, a first start against a later one, each round on a fresh
// installation and a user without settings.
void BM_FirstStart(benchmark::State &state)
{
    auto &c = catalogue();
    if (!c.error.isEmpty()) {
        state.SkipWithError(qPrintable(c.error));
        return;
    }
    std::vector<double> first, later;
    QString failed, integrity;
    qint64 before = 0, after = 0;
    for (auto _ : state) {
        QTemporaryDir folder, home;
        if (!layOutProgram(folder.path(), c.file, &failed))
            break;
        const QString mdb = folder.filePath(QStringLiteral("Quilvesta.mdb"));
        before = fileBytes(mdb);
        const QString program = folder.filePath(QStringLiteral("Quilvesta"));
        // The main window's caption in the installation's language (Portuguese).
        const QString title = QStringLiteral("Kestor - Catálogo de Filtros");
        const double s1 = launchToWindow(program, folder.path(), home.path(), title, &failed);
        const double s2 = s1 < 0 ? -1 : launchToWindow(program, folder.path(), home.path(), title, &failed);
        if (s2 < 0)
            break;
        first.push_back(s1);
        later.push_back(s2);
        state.SetIterationTime(s1);
        after = fileBytes(mdb);
        Connection check;
        check.setDatabaseName(mdb);
        check.open();
        QSqlQuery q(check.database());
        q.exec(QStringLiteral("pragma integrity_check"));
        integrity = q.next() ? q.value(0).toString() : q.lastError().text();
    }
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("the start failed: %1").arg(failed)));
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["first_ms"] = median(first) * 1e3;
    state.counters["later_ms"] = median(later) * 1e3;
    state.counters["first_vs_later"] = median(later) > 0 ? median(first) / median(later) : 0;
    state.counters["growth_pct"] = before > 0 ? double(after - before) * 100.0 / double(before) : 0;
    state.SetLabel("launch to main window viewable; integrity_check: " + integrity.toStdString());
}

} // namespace

BENCHMARK(BM_Lookup)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Apply(bench::Repeated<5>)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { catalogue(); });
}
