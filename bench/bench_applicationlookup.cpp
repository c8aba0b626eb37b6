// The application lookup on 200,000 applications in three languages: the make list, the model
// list of one make and the search, in Portuguese and in English (where the Portuguese rows of
// applications without an English row of their own join the English ones), each against the engine and a warm sqlite3
// shell running the same statement on the same file in the same run (see EngineLimit.h). QUILVESTA_BENCH_CATALOGUE
// names a catalogue file to reuse (built there when missing); without it the catalogue is built
// into a temporary folder.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"

#include "tools/CatalogueSample.h"

#include "bench/EngineLimit.h"

namespace {

constexpr int kApplications = 200000;

struct Installation {
    QTemporaryDir dir;
    QString catalogue;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<ClientDataSet> result; // the application search
    QString make;                          // the make with the most applications
    QString model;                         // its most common model
    std::unique_ptr<bench::WarmShell> shell;

    Installation()
    {
        catalogue = bench::layOutInstallation(dir.path(), "    <Deploy>TRUE</Deploy>\n    <Linguagem>0</Linguagem>\n",
                                              kApplications);
        dm = bench::startDataModule(dir.path());
        result.reset(DMM->NewDataSet());

        ClientDataSet *cds = DMM->cds();
        make = bench::mostCommonMake(cds);
        cds->setCommandText(QStringLiteral("select modelo, count(*) from aplic where id_lang = 0 and marca = :m "
                                           "group by modelo order by 2 desc, 1"));
        cds->setParam(QStringLiteral("m"), make);
        cds->open();
        model = cds->fieldText(QStringLiteral("modelo"));
        cds->close();
        std::fprintf(stderr, "make \"%s\", model \"%s\"\n", qPrintable(make), qPrintable(model));
        shell = std::make_unique<bench::WarmShell>(catalogue);
    }

    ~Installation()
    {
        result.reset();
        DMM = nullptr;
    }

    // The engine and the shell on the statement ds holds now.
    bench::Comparison against(const ClientDataSet *ds) const { return bench::comparisonOf(ds, shell.get()); }
};

Installation &inst()
{
    return bench::once<Installation>();
}

void BM_MakeList(benchmark::State &state)
{
    inst();
    CatalogueQueries::Makes(DMM->cds());
    bench::compare(
        state, [&] { return int(CatalogueQueries::Makes(DMM->cds()).size()); }, inst().against(DMM->cds()));
}

void modelList(benchmark::State &state, int language)
{
    Installation &i = inst();
    CatalogueQueries::Models(DMM->cds(), i.make, false, language);
    bench::compare(
        state, [&] { return int(CatalogueQueries::Models(DMM->cds(), i.make, false, language).size()); },
        i.against(DMM->cds()));
}

void BM_ModelListOfMake(benchmark::State &state)
{
    modelList(state, 0);
}
void BM_ModelListOfMakeEnglish(benchmark::State &state)
{
    modelList(state, 1);
}

void search(benchmark::State &state, bool withModel, int language = 0)
{
    Installation &i = inst();
    CatalogueQueries::ApplicationChoices choices;
    choices.make = i.make;
    if (withModel)
        choices.model1 = choices.model2 = choices.model3 = i.model;
    const auto run = [&] {
        CatalogueQueries::PrepareApplicationSearch(i.result.get(), choices, language);
        i.result->open();
        return i.result->recordCount();
    };
    run();
    const bench::Comparison c = i.against(i.result.get());
    bench::compare(state, run, c);
    bench::countMemory(state, i.result.get(), c);
}

void BM_SearchMake(benchmark::State &state)
{
    search(state, false);
}
void BM_SearchMakeAndModel(benchmark::State &state)
{
    search(state, true);
}
void BM_SearchMakeEnglish(benchmark::State &state)
{
    search(state, false, 1);
}
void BM_SearchMakeAndModelEnglish(benchmark::State &state)
{
    search(state, true, 1);
}

} // namespace

#define LOOKUP_BENCH(fn)                                                                                               \
    BENCHMARK(fn)                                                                                                      \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(5)                                                                                                \
        ->Apply(bench::Repeated<5>)                                                                                    \
        ->ReportAggregatesOnly(true)

LOOKUP_BENCH(BM_MakeList);
LOOKUP_BENCH(BM_ModelListOfMake);
LOOKUP_BENCH(BM_SearchMake);
LOOKUP_BENCH(BM_SearchMakeAndModel);
LOOKUP_BENCH(BM_ModelListOfMakeEnglish);
LOOKUP_BENCH(BM_SearchMakeEnglish);
LOOKUP_BENCH(BM_SearchMakeAndModelEnglish);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
