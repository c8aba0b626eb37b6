// The application lookup on 200,000 applications in three languages: the make list, the model
// list of one make and the search, each against the same query run by the sqlite3 shell on the
// same file in the same run. QUILVESTA_BENCH_CATALOGUE names a catalogue file to reuse (built
// there when missing); without it the catalogue is built into a temporary folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "platform/db/ClientDataSet.h"

#include "core/CatalogueQueries.h"
#include "core/UnitDM1.h"

#include "tools/CatalogueSample.h"

namespace {

constexpr int kApplications = 200000;

struct Installation {
    QTemporaryDir dir;
    QString catalogue;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<ClientDataSet> result; // the application search
    QString make;  // the make with the most applications
    QString model; // its most common model

    Installation()
    {
        QFile f(dir.filePath(QStringLiteral("Quilvesta.xml")));
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n  <Configuracao>\n"
                "    <Deploy>TRUE</Deploy>\n    <Linguagem>0</Linguagem>\n  </Configuracao>\n</MainRoot>\n");
        f.close();
        catalogue = dir.filePath(QStringLiteral("Quilvesta.mdb"));
        // A named catalogue is built once and reused by later runs.
        const QString given = qEnvironmentVariable("QUILVESTA_BENCH_CATALOGUE");
        const QString source = given.isEmpty() ? catalogue : given;
        if (!QFile::exists(source)) {
            SampleOptions o;
            o.filters = 2000;
            o.applications = kApplications;
            o.conversions = 20000;
            std::fprintf(stderr, "building a catalogue of %d applications...\n", kApplications);
            buildSampleCatalogue(source, o);
        }
        if (source != catalogue && !QFile::copy(source, catalogue))
            qFatal("cannot copy %s", qPrintable(source));
        dm = std::make_unique<TDMM>(dir.path());
        if (!dm->StartError().isEmpty())
            qFatal("%s", qPrintable(dm->StartError()));
        DMM = dm.get();
        result.reset(DMM->NewDataSet());

        ClientDataSet *cds = DMM->cds();
        cds->close();
        cds->setCommandText(QStringLiteral("select marca, count(*) from aplic where id_lang = 0 group by marca "
                                           "order by 2 desc, 1"));
        cds->open();
        make = cds->fieldText(QStringLiteral("marca"));
        cds->close();
        cds->setCommandText(QStringLiteral("select modelo, count(*) from aplic where id_lang = 0 and marca = :m "
                                           "group by modelo order by 2 desc, 1"));
        cds->setParam(QStringLiteral("m"), make);
        cds->open();
        model = cds->fieldText(QStringLiteral("modelo"));
        cds->close();
        std::fprintf(stderr, "make \"%s\", model \"%s\"\n", qPrintable(make), qPrintable(model));
    }

    ~Installation()
    {
        result.reset();
        DMM = nullptr;
    }

    // The time the sqlite3 shell takes for sql on the same file, output discarded.
    double shellSeconds(const QString &sql) const
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("sqlite3"), {catalogue, sql});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("sqlite3 failed on: %s", qPrintable(sql));
        return double(t.nsecsElapsed()) / 1e9;
    }
};

Installation *g_inst = nullptr;

Installation &inst()
{
    if (!g_inst)
        g_inst = new Installation;
    return *g_inst;
}

QString literal(const QVariant &v)
{
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toString();
    QString s = v.toString();
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A dataset's command text with its parameter values written in, for the shell.
QString withValues(const ClientDataSet *ds)
{
    QString sql = ds->commandText();
    QStringList names = ds->paramNames();
    // Longer names first, so :Modelo1 never eats part of :Modelo10.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : names)
        sql.replace(QRegularExpression(QLatin1Char(':') + QRegularExpression::escape(name) + QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption),
                    literal(ds->param(name)));
    return sql;
}

// Runs step (timed as ours) and the shell on shellSql (timed apart) in each iteration.
template <class Step> void compare(benchmark::State &state, Step step, const QString &shellSql)
{
    double ours = 0, shell = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        step();
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        ours += s;
        shell += inst().shellSeconds(shellSql);
    }
    const double n = double(state.iterations());
    state.counters["shell_ms"] = shell / n * 1e3;
    state.counters["ratio"] = shell > 0 ? ours / shell : 0;
}

void BM_MakeList(benchmark::State &state)
{
    inst();
    QStringList makes;
    compare(state, [&] { makes = CatalogueQueries::Makes(DMM->cds()); },
            QStringLiteral("select distinct(Marca) as Codigo from aplic order by Marca"));
    state.counters["makes"] = makes.size();
}

void BM_ModelListOfMake(benchmark::State &state)
{
    Installation &i = inst();
    QStringList models = CatalogueQueries::Models(DMM->cds(), i.make, false, 0);
    const QString sql = withValues(DMM->cds()); // the text of the last list query
    compare(state, [&] { models = CatalogueQueries::Models(DMM->cds(), i.make, false, 0); }, sql);
    state.counters["models"] = models.size();
}

void search(benchmark::State &state, bool withModel)
{
    Installation &i = inst();
    CatalogueQueries::ApplicationChoices choices;
    choices.make = i.make;
    if (withModel)
        choices.model1 = choices.model2 = choices.model3 = i.model;
    const auto run = [&] {
        CatalogueQueries::PrepareApplicationSearch(i.result.get(), choices, 0);
        i.result->open();
    };
    run();
    const QString sql = withValues(i.result.get());
    compare(state, run, sql);
    state.counters["rows"] = i.result->recordCount();
}

void BM_SearchMake(benchmark::State &state) { search(state, false); }
void BM_SearchMakeAndModel(benchmark::State &state) { search(state, true); }

} // namespace

#define LOOKUP_BENCH(fn)                                                                                             \
    BENCHMARK(fn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)                    \
        ->ReportAggregatesOnly(true)

LOOKUP_BENCH(BM_MakeList);
LOOKUP_BENCH(BM_ModelListOfMake);
LOOKUP_BENCH(BM_SearchMake);
LOOKUP_BENCH(BM_SearchMakeAndModel);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says at every raise() that it cannot; the table stays readable.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtWarningMsg || !text.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_inst;
    return 0;
}
