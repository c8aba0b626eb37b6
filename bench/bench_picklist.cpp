// The editors' pick list on a catalogue of 1,000,000 conversions and 20,000 filters in three
// languages: the search of each pick list (makers, one maker's numbers, filter codes) as the
// list runs it, against the engine and a warm sqlite3 shell on the same statement in the same
// run (EngineLimit.h), for an empty search text and for part of a value; and first_rows_ms,
// the median time from showing the list to its grid painted with the first rows.
// QUILVESTA_BENCH_CATALOGUE names an existing catalogue file to use instead of building one.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/ConversionStore.h"
#include "core/DataModule.h"
#include "core/Messages.h"

#include "catalogue/MainVariables.h"
#include "catalogue/PickList.h"

#include "bench/EngineLimit.h"

namespace {

struct Catalogue : bench::ConversionInstallation {
    QString maker; // the maker with the most conversions, the catalogue's own left aside

    Catalogue() : ConversionInstallation("<Deploy>FALSE</Deploy>\n")
    {
        if (!error.isEmpty())
            return;
        try {
            ClientDataSet *cds = DMM->cds();
            cds->close();
            cds->setCommandText(QStringLiteral("select oem, count(*) as n from conv where oem <> 'Kestor' group by oem "
                                               "order by n desc limit 1"));
            cds->open();
            maker = cds->fieldText(QStringLiteral("oem"));
            cds->close();
        } catch (const Exception &e) {
            error = e.message();
        }
    }
};

Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

enum Kind { Makers, Numbers, FilterCodes };
const char *const kNames[] = {"makers", "numbers of a maker", "filter codes"};
// Part of a value for each list: of a maker's name, of a number, of a code.
const char *const kParts[] = {"ar", "12", "10"};

void prepare(ClientDataSet *ds, int kind)
{
    switch (kind) {
    case Makers:
        ConversionStore::PrepareOemPickList(ds);
        break;
    case Numbers:
        ConversionStore::PrepareOemNumberPickList(ds, catalogue().maker);
        break;
    default:
        ConversionStore::PrepareFilterCodePickList(ds, 0);
        break;
    }
}

// range(0): the list; range(1): 0 for an empty search text, 1 for part of a value.
void BM_PickListSearch(benchmark::State &state)
{
    Catalogue &c = catalogue();
    if (!c.error.isEmpty()) {
        state.SkipWithError(qPrintable(c.error));
        return;
    }
    const int kind = int(state.range(0));
    const QString typed = state.range(1) ? QLatin1String(kParts[kind]) : QString();
    state.SetLabel(std::string(kNames[kind]) + (typed.isEmpty() ? "" : " \"" + typed.toStdString() + "\""));
    std::unique_ptr<ClientDataSet> ds(DMM->NewDataSet());
    prepare(ds.get(), kind);
    // As the pick list binds it before every open.
    const auto search = [&] {
        ds->close();
        ds->setParam(QStringLiteral("FCodigo"), QLatin1Char('%') + typed + QLatin1Char('%'));
        ds->open();
        return ds->recordCount();
    };
    search();
    const bench::Comparison against = bench::comparisonOf(ds.get(), c.shell.get());
    bench::compare(state, search, against);
}

// Ends the list once its grid has painted rows; the time it took goes to elapsed.
class FirstPaint : public QObject {
public:
    FirstPaint(TFormSelectFiltro *list, QTableView *grid) : m_list(list), m_grid(grid) {}
    double elapsed = -1;
    QElapsedTimer timer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && elapsed < 0 && m_grid->model()->rowCount() > 0) {
            // After the paint itself has run.
            QTimer::singleShot(0, m_list, [this] {
                if (elapsed < 0)
                    elapsed = double(timer.nsecsElapsed()) / 1e9;
                m_list->done(mrCancel);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFormSelectFiltro *m_list;
    QTableView *m_grid;
};

// range(0): the list, opened with an empty search text.
void BM_FirstRowsOnScreen(benchmark::State &state)
{
    Catalogue &c = catalogue();
    if (!c.error.isEmpty()) {
        state.SkipWithError(qPrintable(c.error));
        return;
    }
    const int kind = int(state.range(0));
    state.SetLabel(kNames[kind]);
    const QString captions[] = {CONST_008, CONST_7, CONST_006};
    std::vector<double> times;
    for (auto _ : state) {
        TFormSelectFiltro list;
        list.setWindowTitle(captions[kind]);
        prepare(list.ClientDataSet1, kind);
        auto *grid = list.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        FirstPaint watch(&list, grid);
        grid->viewport()->installEventFilter(&watch);
        watch.timer.start();
        list.exec();
        state.SetIterationTime(watch.elapsed);
        times.push_back(watch.elapsed);
        list.ClientDataSet1->close();
    }
    std::sort(times.begin(), times.end());
    state.counters["first_rows_median_ms"] = times.empty() ? 0 : times[times.size() / 2] * 1e3;
}

} // namespace

BENCHMARK(BM_PickListSearch)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Apply(bench::Repeated<5>)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstRowsOnScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] {
        // The pick lists' captions as the Portuguese translation gives them, without a main window.
        CONST_008 = QStringLiteral("Fabricantes");
        CONST_7 = QStringLiteral("Números de fabricante");
        CONST_006 = QStringLiteral("Códigos de filtro");
        catalogue();
    });
}
