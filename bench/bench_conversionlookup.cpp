// The conversion lookup's search on a catalogue of 1,000,000 conversions and 20,000 filters in
// three languages, texts of 2, 3 and 6 characters ("123456" finds nothing): the program against
// the engine and a warm sqlite3 shell on the program's own statement (see EngineLimit.h), and
// full_scan_ms, the warm shell on the documented full LIKE scan. BM_FirstStart times the main
// window's first start on a copy of the catalogue (the one-time schema upgrade) against a later
// one. QUILVESTA_BENCH_CATALOGUE names an existing catalogue file to use instead of building one.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/ConversionSearch.h"
#include "core/UnitDM1.h"

#include "bench/EngineLimit.h"

namespace {

const char *const kTexts[] = {"12", "123", "KS 123", "123456"};

bench::ConversionInstallation &catalogue()
{
    static bench::ConversionInstallation c{QByteArray()};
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
    bench::compare(state, [&] { return search(ds.get(), text); }, against);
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

// Starts of the data module on a copy of the catalogue: the first one runs the one-time schema
// upgrade, as the start-up does for a user without settings; the second is a later start.
void BM_FirstStart(benchmark::State &state)
{
    auto &c = catalogue();
    if (!c.error.isEmpty()) {
        state.SkipWithError(qPrintable(c.error));
        return;
    }
    double first = 0, later = 0;
    qint64 before = 0, after = 0;
    QString integrity;
    QString failed;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString mdb = folder.filePath(QStringLiteral("Quilvesta.mdb"));
        QFile::copy(c.file, mdb);
        {
            // An installed catalogue rests on the disk; the first commit would otherwise write the whole copy.
            QFile written(mdb);
            if (written.open(QIODevice::ReadWrite))
                ::fsync(written.handle());
        }
        bench::writeConfiguration(folder.path(), {});
        before = fileBytes(mdb);
        TDMM *const shared = DMM;
        for (double *total : {&first, &later}) {
            QElapsedTimer t;
            t.start();
            try {
                TDMM dm(folder.path());
                DMM = &dm;
                if (!dm.StartError().isEmpty())
                    failed = dm.StartError();
                else if (total == &first)
                    dm.UpgradeSchema();
            } catch (const Exception &e) {
                failed = e.message();
            }
            *total += double(t.nsecsElapsed()) / 1e9;
        }
        DMM = shared;
        after = fileBytes(mdb);
        {
            Connection check;
            check.setDatabaseName(mdb);
            check.open();
            QSqlQuery q(check.database());
            q.exec(QStringLiteral("pragma integrity_check"));
            integrity = q.next() ? q.value(0).toString() : q.lastError().text();
        }
        state.ResumeTiming();
        state.SetIterationTime(0);
    }
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("the start failed: %1").arg(failed)));
        return;
    }
    const double n = double(state.iterations());
    state.counters["first_ms"] = first / n * 1e3;
    state.counters["later_ms"] = later / n * 1e3;
    state.counters["first_vs_later"] = later > 0 ? first / later : 0;
    state.counters["growth_pct"] = before > 0 ? double(after - before) * 100.0 / double(before) : 0;
    state.SetLabel("integrity_check: " + integrity.toStdString());
}

} // namespace

BENCHMARK(BM_Lookup)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { catalogue(); });
}
