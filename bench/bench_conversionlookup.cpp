// The conversion lookup's search on a catalogue of 1,000,000 conversions and 20,000 filters in
// three languages, against the plain query run by the sqlite3 shell on the same file, in one run:
// texts of 2, 3 and 6 characters ("123456" finds nothing). vs_shell is the lookup's time over the
// shell's; BM_LookupPlainQuery is the plain query inside the program, for comparison.
// QUILVESTA_BENCH_CATALOGUE names an existing catalogue file to use instead of building one.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/ConversionSearch.h"
#include "core/UnitDM1.h"

#include "tools/CatalogueSample.h"

namespace {

const char *const kTexts[] = {"12", "123", "KS 123", "123456"};

struct Catalogue {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<TDMM> dm;
    QString error;

    Catalogue()
    {
        const QString mdb = dir.filePath(QStringLiteral("Quilvesta.mdb"));
        const QString given = qEnvironmentVariable("QUILVESTA_BENCH_CATALOGUE");
        try {
            if (!given.isEmpty()) {
                file = QFileInfo(given).absoluteFilePath();
                if (!QFile::link(file, mdb))
                    throw Exception(QStringLiteral("cannot link %1").arg(file));
            } else {
                std::fprintf(stderr, "building the catalogue (1,000,000 conversions, 20,000 filters)...\n");
                SampleOptions o;
                o.filters = 20000;
                o.applications = 2000;
                o.conversions = 1000000;
                buildSampleCatalogue(mdb, o);
                file = mdb;
            }
            QFile config(dir.filePath(QStringLiteral("Quilvesta.xml")));
            config.open(QIODevice::WriteOnly);
            config.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n</MainRoot>\n");
            config.close();
            dm = std::make_unique<TDMM>(dir.path());
            DMM = dm.get();
            error = dm->StartError();
        } catch (const Exception &e) {
            error = e.message();
        }
    }
    ~Catalogue() { DMM = nullptr; }
};

Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

// Mean seconds of one shell run per search text, for the lookup's ratio.
QMap<QString, double> &shellSeconds()
{
    static QMap<QString, double> times;
    return times;
}

QString documentedQuery(const QString &text)
{
    return QStringLiteral("select * from conv where (num_oem like '%%1%') and ((select count(*) from filtro where "
                          "filtro.codigo = conv.num_kvo and filtro.id_lang = 0) <> 0);")
        .arg(text);
}

int search(ClientDataSet *ds, const QString &text, bool index)
{
    ds->close();
    ConversionSearch::prepare(ds, text, 0, index);
    ds->open();
    return ds->recordCount();
}

void BM_Shell(benchmark::State &state)
{
    Catalogue &c = catalogue();
    const QString text = QLatin1String(kTexts[state.range(0)]);
    state.SetLabel(text.toStdString());
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!c.error.isEmpty() || shell.isEmpty()) {
        state.SkipWithError(shell.isEmpty() ? "no sqlite3 shell" : qPrintable(c.error));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(shell, {QStringLiteral("-readonly"), c.file, documentedQuery(text)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("the sqlite3 shell failed");
            return;
        }
    }
    shellSeconds()[text] = timer.nsecsElapsed() / 1e9 / double(state.iterations());
}

void runLookup(benchmark::State &state, bool index)
{
    Catalogue &c = catalogue();
    const QString text = QLatin1String(kTexts[state.range(0)]);
    state.SetLabel(text.toStdString());
    if (!c.error.isEmpty()) {
        state.SkipWithError(qPrintable(c.error));
        return;
    }
    std::unique_ptr<ClientDataSet> ds(DMM->NewDataSet());
    int rows = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = search(ds.get(), text, index));
    const double seconds = timer.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["rows"] = rows;
    if (shellSeconds().contains(text))
        state.counters["vs_shell"] = seconds / shellSeconds().value(text);
}

void BM_Lookup(benchmark::State &state) { runLookup(state, true); }
void BM_LookupPlainQuery(benchmark::State &state) { runLookup(state, false); }

} // namespace

BENCHMARK(BM_Shell)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Lookup)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupPlainQuery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    catalogue();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
