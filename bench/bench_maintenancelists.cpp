// The maintenance lists on 200,000 applications in three languages, and the conversion list on
// 1,000,000 conversions, in maintenance mode: each list's search as the list runs it (the
// statement in the list's order, then its first sort) read whole; Enter to the first rows painted
// in a grid bound to the list's dataset as the list binds it, and in the real list window of the
// main window (Enter in its empty search text); and a title click that
// sorts the application list by another column, against the engine and a warm sqlite3 shell
// running the same statement with that order on the same file in the same run (EngineLimit.h);
// and the save of a filter used by about 1,000 vehicles that moves it to another position.
// QUILVESTA_BENCH_CATALOGUE names a catalogue file to reuse (built there when missing).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/JetSemantics.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/FilterStore.h"
#include "core/StatementBuilder.h"
#include "core/WindowTools.h"

#include "catalogue/ApplicationList.h"
#include "catalogue/ConversionList.h"
#include "catalogue/MainWindow.h"

#include "tools/CatalogueSample.h"

#include "bench/EngineLimit.h"

namespace {

constexpr int kApplications = 200000;
constexpr int kVehicles = 1000;

using CatalogueQueries::MaintenanceList;

struct List {
    MaintenanceList kind;
    const char *name;
    const char *firstSort; // the list's sort before any title click
};
const List kLists[] = {{MaintenanceList::Filters, "filters", "Codigo"},
                       {MaintenanceList::Conversions, "conversions", "OEM"},
                       {MaintenanceList::Applications, "applications", "Marca"},
                       {MaintenanceList::Conversions, "conversions of 1,000,000", "OEM"}};

struct Installation {
    QTemporaryDir dir;
    QString catalogue;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<bench::WarmShell> shell;
    QString make; // the make with the most applications

    Installation()
    {
        catalogue = bench::layOutInstallation(dir.path(),
                                              "    <Deploy>FALSE</Deploy>\n    <Inclusoes>TRUE</Inclusoes>\n"
                                              "    <Alteracoes>TRUE</Alteracoes>\n    <Exclusoes>TRUE</Exclusoes>\n"
                                              "    <Linguagem>0</Linguagem>\n",
                                              kApplications);
        // The save benchmark writes to the copy.
        QFile::setPermissions(catalogue, QFile::ReadOwner | QFile::WriteOwner);
        dm = bench::startDataModule(dir.path());
        make = bench::mostCommonMake(DMM->cds());
        shell = std::make_unique<bench::WarmShell>(catalogue);
    }

    ~Installation() { DMM = nullptr; }
};

Installation &inst()
{
    Installation &i = bench::once<Installation>();
    DMM = i.dm.get();
    return i;
}

// The 1,000,000-conversion catalogue for the conversion list.
bench::ConversionInstallation &conversions()
{
    static bench::ConversionInstallation *made = [] {
        auto *c = new bench::ConversionInstallation("<Deploy>FALSE</Deploy>\n<Linguagem>0</Linguagem>\n");
        bench::runAtEnd([c] { delete c; });
        return c;
    }();
    DMM = made->dm.get();
    return *made;
}

// The data module and shell a list's benchmark runs on: range 3 is the conversion list on
// 1,000,000 conversions, the others on the application catalogue.
bench::WarmShell *useCatalogue(int list, QString *error)
{
    if (list == 3) {
        bench::ConversionInstallation &c = conversions();
        *error = c.error;
        return c.shell.get();
    }
    return inst().shell.get();
}

// The parameters as the list binds them for what the user typed, searched as "contains".
void bindSearch(ClientDataSet *ds, const QString &typed)
{
    for (const QString &name : ds->paramNames()) {
        if (name.compare(QLatin1String("IDLang"), Qt::CaseInsensitive) == 0)
            ds->setParam(name, 0);
        else
            ds->setParam(name, QLatin1Char('%') + typed + QLatin1Char('%'));
    }
}

// The engine and the shell on the list's statement with the order the list shows.
bench::Comparison ordered(const ClientDataSet *ds, const QString &order)
{
    return bench::comparisonOf(ds, inst().shell.get(), order);
}

// Opens ds as the list's search does: the statement in the list's order, then its first sort
// (which finds the rows in it already).
void searchAsTheList(ClientDataSet *ds, const List &list, const QString &typed)
{
    ds->close();
    bindSearch(ds, typed);
    TDMM::SortClientDataSetOnOpen(ds, QLatin1String(list.firstSort));
    ds->open();
    TDMM::SortClientDataSet(ds, QLatin1String(list.firstSort));
    ds->first();
}

// range(0): the list; range(1): 0 for an empty search text (every row), 1 for part of a make
// (the application list) or of a code. Every row is read, as counting them does.
void BM_ListSearch(benchmark::State &state)
{
    const List &list = kLists[state.range(0)];
    QString error;
    bench::WarmShell *shell = useCatalogue(int(state.range(0)), &error);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QString typed = state.range(1) == 0                          ? QString()
                          : list.kind == MaintenanceList::Applications ? inst().make.left(4)
                                                                       : QStringLiteral("10");
    state.SetLabel(std::string(list.name) + (typed.isEmpty() ? "" : " \"" + typed.toStdString() + "\""));
    ClientDataSet ds;
    ds.setObjectName(QStringLiteral("ClientDataSet1"));
    ds.setConnection(DMM->GetConnection());
    CatalogueQueries::PrepareMaintenanceList(&ds, list.kind);
    const auto search = [&] {
        searchAsTheList(&ds, list, typed);
        return ds.recordCount();
    };
    search();
    bench::compare(state, search, bench::comparisonOf(&ds, shell, QLatin1String(list.firstSort)));
    bench::countMemory(state, &ds, bench::comparisonOf(&ds, shell, QLatin1String(list.firstSort)));
}

// Enter to the first rows painted: the search as the list runs it, in a grid bound to the
// dataset as the list binds it, up to the end of the grid's first paint with rows. The rest of
// the rows is then read by the event loop, not timed here. range(0): the list.
void BM_ListFirstRows(benchmark::State &state)
{
    const List &list = kLists[state.range(0)];
    QString error;
    useCatalogue(int(state.range(0)), &error);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    state.SetLabel(list.name);
    QTableView grid;
    grid.resize(580, 394);
    ClientDataSet ds(&grid);
    ds.setObjectName(QStringLiteral("ClientDataSet1"));
    ds.setConnection(DMM->GetConnection());
    CatalogueQueries::PrepareMaintenanceList(&ds, list.kind);
    BindGridToDataSet(&grid, &ds);
    grid.show();
    QApplication::processEvents();
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        searchAsTheList(&ds, list, QString());
        grid.setFocus();
        grid.repaint();
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        times.push_back(s);
        rows = grid.model()->rowCount();
        ds.close();
    }
    std::sort(times.begin(), times.end());
    state.counters["first_rows_median_ms"] = times.empty() ? 0 : times[times.size() / 2] * 1e3;
    state.counters["rows_on_first_paint"] = rows;
}

// Ends the wait once the grid has painted rows; the time it took goes to elapsed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QTableView *grid) : m_grid(grid) {}
    double elapsed = -1;
    int rows = 0; // the grid's rows when it first painted some
    QElapsedTimer timer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && elapsed < 0 && m_grid->isVisible() && m_grid->model()->rowCount() > 0) {
            rows = m_grid->model()->rowCount();
            const bool handled = QObject::eventFilter(watched, event);
            // The paint itself runs before the time is taken.
            QTimer::singleShot(0, this, [this] {
                if (elapsed < 0)
                    elapsed = double(timer.nsecsElapsed()) / 1e9;
            });
            return handled;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *m_grid;
};

// Enter in the real list window, opened from the main window's menu, to its grid painted with
// the first rows; the rest of the rows arrives afterwards and is not timed. range(0): 2 the
// application list, 3 the conversion list on 1,000,000 conversions.
void BM_ListWindowFirstRows(benchmark::State &state)
{
    const List &list = kLists[state.range(0)];
    QString error;
    useCatalogue(int(state.range(0)), &error);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    state.SetLabel(std::string(list.name) + " window");
    // The main window starts in the language of the shipped translation files.
    const QString folder = list.kind == MaintenanceList::Applications ? inst().dir.path() : conversions().dir.path();
    for (const char *f : {"QuilvestaBR.xml", "QuilvestaEN.xml", "QuilvestaES.xml"})
        QFile::copy(QStringLiteral(QV_DIST_DIR "/") + QLatin1String(f), folder + QLatin1Char('/') + QLatin1String(f));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    auto main = std::make_unique<TFormMainCatalogo>();
    main->resize(1100, 800);
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        qWarning("the main window was not exposed");
    TFormBase *form = nullptr;
    if (list.kind == MaintenanceList::Applications) {
        OpenApplicationList();
        form = ApplicationListForm;
    } else {
        OpenConversionList();
        form = ConversionListForm;
    }
    if (!form) {
        state.SkipWithError("the list window did not open");
        return;
    }
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("LblEdit1"));
    auto *grid = form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    FirstPaint watch(grid);
    grid->viewport()->installEventFilter(&watch);
    std::vector<double> times;
    for (auto _ : state) {
        // Collapsed again, as before a search.
        form->LblEdit1Change();
        QApplication::processEvents();
        edit->setFocus();
        watch.elapsed = -1;
        watch.timer.start();
        QTest::keyClick(edit, Qt::Key_Return);
        QElapsedTimer limit;
        limit.start();
        while (watch.elapsed < 0 && limit.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(watch.elapsed > 0 ? watch.elapsed : 60);
        times.push_back(watch.elapsed);
    }
    std::sort(times.begin(), times.end());
    state.counters["first_rows_median_ms"] = times.empty() ? 0 : times[times.size() / 2] * 1e3;
    state.counters["rows_on_first_paint"] = watch.rows;
    state.counters["rows"] = grid->model()->rowCount();
    ChildWindows::CloseFormWindow(form);
    QApplication::processEvents();
    main.reset();
}

// A click on the application list's model title: its rows in another order.
void BM_TitleClickSort(benchmark::State &state)
{
    inst();
    ClientDataSet ds;
    ds.setObjectName(QStringLiteral("ClientDataSet1"));
    ds.setConnection(DMM->GetConnection());
    CatalogueQueries::PrepareMaintenanceList(&ds, MaintenanceList::Applications);
    bindSearch(&ds, QString());
    ds.open();
    bool descending = false;
    const auto click = [&] {
        // Each click turns the order, as a second click on the same title does.
        TDMM::SortClientDataSet(&ds, descending ? QStringLiteral("Modelo DESC") : QStringLiteral("Modelo"));
        descending = !descending;
        ds.first();
        return ds.recordCount();
    };
    click();
    bench::compare(state, click, ordered(&ds, QStringLiteral("Modelo")));
}

struct MovedFilter {
    FilterStore::FilterData data;
    QString from, to; // the position it moves between
    int vehicles = 0;
};

// The filter whose first position holds it in the number of vehicles nearest to kVehicles,
// with its texts as the editor passes them.
MovedFilter filterToMove()
{
    ClientDataSet *cds = DMM->cds();
    QHash<QString, int> used; // "COLUMN|code" -> vehicles
    for (const QString &column : FilterStore::PositionColumns()) {
        cds->close();
        cds->setCommandText(QStringLiteral("select %1 as code, count(*) as n from aplic where id_lang = 0 and %1 <> '' "
                                           "group by %1")
                                .arg(column));
        cds->open();
        for (cds->first(); !cds->eof(); cds->next())
            used.insert(column.toUpper() + QLatin1Char('|') + cds->fieldText(QStringLiteral("code")),
                        cds->fieldValue(QStringLiteral("n")).toInt());
    }
    MovedFilter best;
    cds->close();
    cds->setCommandText(QStringLiteral("select codigo, aplic1, aplic2 from filtro where id_lang = 0"));
    cds->open();
    for (cds->first(); !cds->eof(); cds->next()) {
        const QString code = cds->fieldText(QStringLiteral("codigo"));
        const QString from = cds->fieldText(QStringLiteral("aplic1")).toUpper();
        const int n = used.value(from + QLatin1Char('|') + code);
        if (best.data.code.isEmpty() || std::abs(n - kVehicles) < std::abs(best.vehicles - kVehicles)) {
            best.data.code = code;
            best.from = from;
            best.data.aplic2 = cds->fieldText(QStringLiteral("aplic2")).toUpper();
            best.vehicles = n;
        }
    }
    cds->close();
    for (const QString &column : FilterStore::PositionColumns())
        if (column.toUpper() != best.from && column.toUpper() != best.data.aplic2) {
            best.to = column.toUpper();
            break;
        }
    for (int lang = 0; lang < 3; ++lang) {
        cds->setCommandText(QStringLiteral("select * from filtro where codigo = :c and id_lang = :l"));
        cds->setParam(QStringLiteral("c"), best.data.code);
        cds->setParam(QStringLiteral("l"), lang);
        cds->open();
        if (!cds->isEmpty()) {
            for (size_t i = 0; i < FilterStore::TextColumns().size(); ++i)
                best.data.languages[size_t(lang)][i] = cds->fieldText(QLatin1String(FilterStore::TextColumns()[i]));
            if (lang == 0) {
                best.data.valRet = cds->fieldText(QStringLiteral("val_ret")) == QLatin1String("S");
                best.data.valAli = cds->fieldText(QStringLiteral("val_ali")) == QLatin1String("S");
            }
        }
        cds->close();
    }
    return best;
}

void execOrDie(sqlite3 *handle, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("engine: %s\n%s", error, qPrintable(sql));
}

// The editor's Ok on a filter whose first position changes: its language rows, its places in
// the vehicles and the audit lines, in one transaction. Between two saves the engine moves it
// back with the position statements alone (engine_ms), so every save moves the same vehicles.
void BM_SaveFilterPositionMove(benchmark::State &state)
{
    Installation &i = inst();
    static const MovedFilter moved = filterToMove();
    state.SetLabel(QStringLiteral("%1 %2 -> %3").arg(moved.data.code, moved.from, moved.to).toStdString());
    sqlite3 *handle = jet::handleOf(DMM->GetConnection()->database());
    const QString q = SQLQuoted(moved.data.code);
    QStringList back = FilterStore::PositionMoveStatements(moved.data.code, {{moved.from, moved.to}});
    back << QStringLiteral("update filtro set aplic1=%1 where codigo=%2").arg(SQLQuoted(moved.from), q);
    FilterStore::FilterData data = moved.data;
    data.aplic1 = moved.to;
    double engine = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        FilterStore::SaveFilter(i.dm.get(), data, i.dir.filePath(QStringLiteral("Imagens")), nullptr);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        execOrDie(handle, QStringLiteral("begin"));
        for (const QString &statement : back)
            execOrDie(handle, statement);
        execOrDie(handle, QStringLiteral("commit"));
        engine += double(t.nsecsElapsed()) / 1e9;
    }
    // The save moved the filter into every vehicle that held it.
    ClientDataSet *cds = DMM->cds();
    cds->close();
    cds->setCommandText(QStringLiteral("select count(*) from aplic where id_lang = 0 and %1 = :c").arg(moved.from));
    cds->setParam(QStringLiteral("c"), moved.data.code);
    cds->open();
    const int vehicles = cds->fieldValue(0).toInt();
    cds->close();
    if (vehicles != moved.vehicles) {
        state.SkipWithError(qPrintable(QStringLiteral("vehicles %1, expected %2").arg(vehicles).arg(moved.vehicles)));
        return;
    }
    state.counters["vehicles"] = vehicles;
    state.counters["engine_ms"] = engine / double(state.iterations()) * 1e3;
}

} // namespace

BENCHMARK(BM_ListSearch)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(bench::Repeated<5>)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ListFirstRows)
    ->DenseRange(1, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11)
    ->Apply(bench::Repeated<5>)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ListWindowFirstRows)
    ->DenseRange(2, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11)
    ->Apply(bench::Repeated<5>)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleClickSort)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(bench::Repeated<5>)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveFilterPositionMove)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(bench::Repeated<15>)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
