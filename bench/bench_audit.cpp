// 10,000 statements in maintenance mode (audited) against the same in end-user mode.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

#include "platform/db/Connection.h"

#include "core/UnitDM1.h"

#include "tools/CatalogueSample.h"

namespace {

constexpr int kStatements = 10000;

struct Installation {
    QTemporaryDir dir;
    std::unique_ptr<TDMM> dm;

    explicit Installation(bool maintenance)
    {
        QFile f(dir.filePath(QStringLiteral("Quilvesta.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(maintenance ? "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n  <Configuracao>\n"
                              "    <Deploy>FALSE</Deploy>\n  </Configuracao>\n</MainRoot>\n"
                            : "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n</MainRoot>\n");
        f.close();
        SampleOptions o;
        o.filters = 200;
        o.applications = 500;
        o.conversions = 2000;
        buildSampleCatalogue(dir.filePath(QStringLiteral("Quilvesta.mdb")), o);
        dm = std::make_unique<TDMM>(dir.path());
        DMM = dm.get();
    }
    ~Installation() { DMM = nullptr; }
};

// Distinct statements, so none is dropped as a repetition.
QString statement(int i)
{
    return QStringLiteral("update conv set preco = '%1' where oem = 'Kestor' and num_oem = 'N%2'").arg(i).arg(i % 97);
}

void runStatements(benchmark::State &state, bool maintenance, bool inOneTransaction)
{
    Installation inst(maintenance);
    for (auto _ : state) {
        if (inOneTransaction)
            inst.dm->BeginTrans();
        for (int i = 0; i < kStatements; ++i)
            inst.dm->ExecSQL(statement(i));
        if (inOneTransaction)
            inst.dm->CommitTrans();
        state.PauseTiming();
        QFile::remove(inst.dm->Audit().dayFileName(QDate::currentDate()));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
}

void BM_EndUser_Transaction(benchmark::State &s) { runStatements(s, false, true); }
void BM_Maintenance_Transaction(benchmark::State &s) { runStatements(s, true, true); }
void BM_EndUser_EachAlone(benchmark::State &s) { runStatements(s, false, false); }
void BM_Maintenance_EachAlone(benchmark::State &s) { runStatements(s, true, false); }

} // namespace

BENCHMARK(BM_EndUser_Transaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Maintenance_Transaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EndUser_EachAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Maintenance_EachAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
