// 10,000 statements in one transaction, and 1,000 each in its own (a commit each), in maintenance
// mode (audited) against the same in end-user mode; each statement changes one conversion's price,
// and rows_written counts the rows really changed.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/JetSemantics.h"

#include "core/DataModule.h"
#include "core/StatementBuilder.h"

#include "tools/CatalogueSample.h"

namespace {

// 10,000 updates share one transaction; in the other mode 1,000 updates are committed one by one.
constexpr int kInOneTransaction = 10000;
constexpr int kEachAlone = 1000;

// A fresh temporary installation per benchmark run: a sample catalogue of 2000 conversions is
// built, DMM points at its module, and the key of every conversion is collected.
struct Installation {
    QTemporaryDir dir;
    std::unique_ptr<TDMM> dm;
    QStringList keys; // the where clause of each conversion

    explicit Installation(bool maintenance)
    {
        QFile f(dir.filePath(QStringLiteral("Quilvesta.xml")));
        f.open(QIODevice::WriteOnly);
        // The maintenance configuration sets Deploy to FALSE; the end-user one has no
        // configuration section at all.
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
        ClientDataSet *cds = dm->cds();
        cds->setCommandText(QStringLiteral("select oem, num_oem, num_kvo from conv"));
        cds->open();
        // Each key selects one conversion by all three columns, each quoted as text.
        for (; !cds->eof(); cds->next())
            keys << QStringLiteral("oem = %1 and num_oem = %2 and num_kvo = %3")
                        .arg(SQLQuoted(cds->fieldText(QStringLiteral("oem"))),
                             SQLQuoted(cds->fieldText(QStringLiteral("num_oem"))),
                             SQLQuoted(cds->fieldText(QStringLiteral("num_kvo"))));
        cds->close();
    }

    // Distinct statements, so none is dropped as a repetition.
    QString statement(int i) const
    {
        // i wraps around the keys; with 2000 keys, statement 2500 updates key 500. The price is i,
        // so a row hit twice gets a different value.
        return QStringLiteral("update conv set preco = '%1' where %2").arg(i).arg(keys.at(i % keys.size()));
    }
    // The global is cleared before dm, declared earlier, is destroyed.
    ~Installation() { DMM = nullptr; }
};

void runStatements(benchmark::State &state, bool maintenance, bool inOneTransaction)
{
    const int statements = inOneTransaction ? kInOneTransaction : kEachAlone;
    Installation inst(maintenance);
    sqlite3 *handle = jet::handleOf(inst.dm->GetConnection()->database());
    qint64 written = 0;
    for (auto _ : state) {
        // written is reset every iteration, so the counter and the check below reflect only the
        // last one.
        written = 0;
        if (inOneTransaction)
            inst.dm->BeginTrans();
        for (int i = 0; i < statements; ++i) {
            inst.dm->ExecSQL(inst.statement(i));
            // The statement's own rows, not the index rows its triggers write.
            written += sqlite3_changes64(handle);
        }
        if (inOneTransaction)
            inst.dm->CommitTrans();
        // Removing the day's audit file is kept out of the timing, so each iteration starts
        // without it.
        state.PauseTiming();
        QFile::remove(inst.dm->Audit().dayFileName(QDate::currentDate()));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * statements);
    state.counters["rows_written"] = double(written);
    // Every statement must have changed exactly one row, or the run is marked as failed.
    if (written != statements)
        state.SkipWithError("the statements did not change a row each");
}

void BM_EndUser_Transaction(benchmark::State &s)
{
    runStatements(s, false, true);
}
void BM_Maintenance_Transaction(benchmark::State &s)
{
    runStatements(s, true, true);
}
void BM_EndUser_EachAlone(benchmark::State &s)
{
    runStatements(s, false, false);
}
void BM_Maintenance_EachAlone(benchmark::State &s)
{
    runStatements(s, true, false);
}

} // namespace

BENCHMARK(BM_EndUser_Transaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Maintenance_Transaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EndUser_EachAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Maintenance_EachAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // A core application exists before any benchmark builds its installation.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
