// Two reports printed to PDF as a user runs them, through their windows' Ok (query, both passes
// of the report, the file): the application report of a catalogue of 200,000 applications, and
// the cross reference of a base maker against six makers in 1,000,000 conversions (its table
// built, then printed). Each is set against the engine and a warm sqlite3 shell running the
// report's own statement in the same run (EngineLimit.h): the statement alone, without the
// report's passes, pages and file, so vs_engine and vs_shell are a whole print over its query,
// as the label says. Every report runs at two sizes:
// the application report for one line and for all, the cross reference for a vehicle make's
// numbers and for the catalogue owner's; the cross reference's table is also timed alone, as
// its Ok builds it. print_peak_mb is how far the process's peak memory
// rose while the pages were made, over what it held with the rows read; rows_bytes is what
// the statement's rows take in a dataset (held_bytes: the bytes they hold).
// BM_FirstPageCancelled presses Ok as a user does, prints through the status window and presses
// its Cancel as soon as the first page is made: longest_gap_ms is the longest time the program
// went without letting window events through, from Ok to the end; status_painted_ms and
// first_page_ms when the status window first painted and when the first page was made;
// cancel_ms from Cancel to the end of the run.
// QUILVESTA_BENCH_CATALOGUE names a catalogue file to reuse (built there when missing).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/report/Device.h"
#include "platform/report/Report.h"

#include "core/DataModule.h"

#include "catalogue/FilterTypes.h"

#include "bench/EngineLimit.h"
#include "reports/ApplicationReport.h"
#include "reports/CrossReferenceReport.h"
#include "reports/PrintEntry.h"
#include "reports/PrintStatus.h"
#include "reports/ReportQueries.h"

namespace {

constexpr int kApplications = 200000;
constexpr int kConversions = 1000000;
// What the engine and shell figures are set against.
const char *const kBaselineNote = "; whole print vs the statement alone (engine_ms, shell_ms)";
const char *const kMakers[] = {"FILTRAMAX", "PUROVENT", "TECNOFIL", "ORVALIS", "SÃO JOÃO", "NORDFILT"};

struct Installation {
    QTemporaryDir dir;
    QString catalogue;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<bench::WarmShell> shell;

    Installation()
    {
        catalogue = bench::layOutInstallation(dir.path(), "    <Deploy>TRUE</Deploy>\n    <Linguagem>0</Linguagem>\n",
                                              kApplications, kConversions);
        dm = bench::startDataModule(dir.path());
        shell = std::make_unique<bench::WarmShell>(catalogue);
    }

    ~Installation() { DMM = nullptr; }
};

Installation &inst()
{
    return bench::once<Installation>();
}

ReportShared shared()
{
    ReportShared s;
    s.lines = {QStringLiteral("LV - Linha leve"), QStringLiteral("PE - Linha pesada"),
               QStringLiteral("AG - Linha agrícola")};
    for (const TFilterType &t : FilterTypes)
        s.positions.append({QLatin1String(t.Column), QLatin1String(t.Column)});
    return s;
}

// What the print dialog would do on "Ok" with a PDF file chosen; it notes the rows, the pages
// and the memory of the last print.
struct PdfPrints {
    QTemporaryDir dir;
    int rows = 0, pages = 0;
    double printPeakMB = 0;

    PdfPrints()
    {
        SetPrintDialogRunner([this](report::Report &r) {
            report::PdfDevice pdf;
            pdf.fileName = dir.filePath(QStringLiteral("report.pdf"));
            ClientDataSet *ds = r.dataSet();
            if (!ds->active())
                ds->open();
            rows = ds->recordCount();
            bench::PeakMemory peak;
            peak.reset();
            r.onPageDone = [this](int page) {
                pages = page;
                return true;
            };
            r.print(pdf);
            r.onPageDone = nullptr;
            printPeakMB = peak.risenMB();
        });
    }
    ~PdfPrints() { SetPrintDialogRunner(nullptr); }

    void count(benchmark::State &state) const
    {
        state.counters["pages"] = pages;
        state.counters["print_peak_mb"] = printPeakMB;
    }
};

// The report's statement on the program's connection.
bench::Comparison comparison(ClientDataSet *statement)
{
    statement->setConnection(DMM->GetConnection());
    return bench::comparisonOf(statement, inst().shell.get());
}

// range(0): 0 the agricultural line only, 1 every line.
void BM_ApplicationReportPdf(benchmark::State &state)
{
    inst();
    PdfPrints prints;
    TFormReportAplicacao1 form(shared());
    form.findChild<QComboBox *>(QStringLiteral("cxComboBox2"))->setCurrentIndex(state.range(0) == 0 ? 3 : 0);
    ReportQueries::ApplicationChoices choices;
    if (state.range(0) == 0)
        choices.line = QStringLiteral("AG");
    ClientDataSet statement;
    ReportQueries::PrepareApplications(&statement, choices, DMM->LanguageCurr());
    state.SetLabel(std::string(state.range(0) == 0 ? "line AG" : "every line") + kBaselineNote);
    const bench::Comparison c = comparison(&statement);
    bench::compare(
        state,
        [&] {
            form.cxButton1Click();
            return prints.rows;
        },
        c);
    prints.count(state);
    bench::countMemory(state, &statement, c);
}

// range(0): 0 the base maker FIAT, 1 the catalogue owner.
void BM_CrossReferencePdf(benchmark::State &state)
{
    inst();
    PdfPrints prints;
    TFormReferencia form(shared());
    form.FormShow();
    ReportQueries::CrossReferenceTable::Choices choices;
    choices.base = state.range(0) == 0 ? QStringLiteral("FIAT") : QStringLiteral("Kestor");
    auto *base = form.findChild<QComboBox *>(QStringLiteral("LblEdit1"));
    base->setCurrentIndex(base->findText(choices.base));
    for (int m = 0; m < 6; ++m) {
        choices.makers[m] = QString::fromUtf8(kMakers[m]);
        auto *box = form.findChild<QComboBox *>(QStringLiteral("OEM%1").arg(m + 1));
        box->setCurrentIndex(box->findText(choices.makers[m]));
    }
    ClientDataSet statement;
    ReportQueries::CrossReferenceTable::PrepareStatement(&statement, choices, DMM->LanguageCurr());
    state.SetLabel(choices.base.toStdString() + " against six makers" + kBaselineNote);
    const bench::Comparison c = comparison(&statement);
    bench::compare(
        state,
        [&] {
            // A changed choice builds the table anew at every Ok.
            form.OEM2Change();
            form.Button1Click();
            return prints.rows;
        },
        c);
    prints.count(state);
    bench::countMemory(state, &statement, c);
}

// The cross reference's table alone, as its Ok builds it (progress window, events, Cancel
// heard), without the print: range(0) as above; rows: the rows it kept; longest_gap_ms: the
// longest time the build went without letting window events through; clear_ms: the longest a
// change of maker took to empty the table built before.
void BM_CrossReferenceBuild(benchmark::State &state)
{
    inst();
    SetPrintDialogRunner([](report::Report &) {});
    TFormReferencia form(shared());
    form.FormShow();
    const QString baseMaker = state.range(0) == 0 ? QStringLiteral("FIAT") : QStringLiteral("Kestor");
    auto *base = form.findChild<QComboBox *>(QStringLiteral("LblEdit1"));
    base->setCurrentIndex(base->findText(baseMaker));
    for (int m = 0; m < 6; ++m) {
        auto *box = form.findChild<QComboBox *>(QStringLiteral("OEM%1").arg(m + 1));
        box->setCurrentIndex(box->findText(QString::fromUtf8(kMakers[m])));
    }
    state.SetLabel(baseMaker.toStdString() + " against six makers, the table alone");
    int rows = 0;
    double longestGap = 0, longestClear = 0;
    for (auto _ : state) {
        QElapsedTimer clear;
        clear.start();
        form.OEM2Change();
        longestClear = std::max(longestClear, double(clear.nsecsElapsed()) / 1e6);
        QElapsedTimer t, gap;
        // Fires whenever the build lets events through.
        QTimer events;
        events.setInterval(0);
        QObject::connect(&events, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
            gap.start();
        });
        events.start();
        t.start();
        gap.start();
        form.Button1Click();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
        rows = form.RowCount();
    }
    SetPrintDialogRunner(nullptr);
    state.counters["rows"] = rows;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["clear_ms"] = longestClear;
}

// The longest time the event loop went without a turn, from start() to stop().
class EventGaps {
public:
    EventGaps()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
    }
    void start()
    {
        m_longest = 0;
        m_gap.start();
        m_timer.start();
    }
    double stop()
    {
        turn();
        m_timer.stop();
        return m_longest;
    }

private:
    void turn()
    {
        m_longest = std::max(m_longest, double(m_gap.nsecsElapsed()) / 1e6);
        m_gap.start();
    }
    QTimer m_timer;
    QElapsedTimer m_gap;
    double m_longest = 0;
};

// Notes when a watched widget first paints.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}
    double at = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = double(m_clock.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
};

// range(0): 0 the application report of every line, 1 the cross reference of the catalogue
// owner against six makers (its table built anew). Ok, the print to PDF through the status
// window as the print dialog's OK runs it, Cancel once the first page is made.
void BM_FirstPageCancelled(benchmark::State &state)
{
    inst();
    QTemporaryDir dir;
    QElapsedTimer clock;
    double firstPage = -1, cancelledAt = -1;
    std::unique_ptr<FirstPaint> painted;
    SetPrintDialogRunner([&](report::Report &r) {
        report::PdfDevice pdf;
        pdf.fileName = dir.filePath(QStringLiteral("report.pdf"));
        r.onPageDone = [&](int page) {
            if (page == 1 && firstPage < 0)
                firstPage = double(clock.nsecsElapsed()) / 1e6;
            return true;
        };
        PrintWithStatus(r, [&] { r.print(pdf); });
        r.onPageDone = nullptr;
    });
    // The status window: its first paint noted, Cancel pressed once the first page is made.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *status = qobject_cast<TppPrintStatus *>(QApplication::activeModalWidget());
        if (!status)
            return;
        if (!painted) {
            painted = std::make_unique<FirstPaint>(clock);
            status->findChild<QLabel *>(QStringLiteral("lblStatus"))->installEventFilter(painted.get());
        }
        if (firstPage >= 0 && cancelledAt < 0) {
            cancelledAt = double(clock.nsecsElapsed()) / 1e6;
            status->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        }
    });
    std::unique_ptr<TFormReportAplicacao1> application;
    std::unique_ptr<TFormReferencia> reference;
    if (state.range(0) == 0) {
        application = std::make_unique<TFormReportAplicacao1>(shared());
        state.SetLabel("application report, every line");
    } else {
        reference = std::make_unique<TFormReferencia>(shared());
        reference->FormShow();
        auto *base = reference->findChild<QComboBox *>(QStringLiteral("LblEdit1"));
        base->setCurrentIndex(base->findText(QStringLiteral("Kestor")));
        for (int m = 0; m < 6; ++m) {
            auto *box = reference->findChild<QComboBox *>(QStringLiteral("OEM%1").arg(m + 1));
            box->setCurrentIndex(box->findText(QString::fromUtf8(kMakers[m])));
        }
        state.SetLabel("cross reference, Kestor against six makers");
    }
    EventGaps gaps;
    double longest = 0, paintedAt = 0, first = 0, cancel = 0;
    for (auto _ : state) {
        firstPage = cancelledAt = -1;
        painted.reset();
        watch.start();
        gaps.start();
        clock.start();
        if (application) {
            application->cxButton1Click();
        } else {
            reference->OEM2Change();
            reference->Button1Click();
        }
        const double end = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(end / 1e3);
        longest = std::max(longest, gaps.stop());
        watch.stop();
        if (firstPage < 0 || cancelledAt < 0 || !painted || painted->at < 0) {
            state.SkipWithError("the run ended before its first page was made and its Cancel pressed");
            break;
        }
        paintedAt = std::max(paintedAt, painted->at);
        first = std::max(first, firstPage);
        cancel = std::max(cancel, end - cancelledAt);
    }
    SetPrintDialogRunner(nullptr);
    state.counters["longest_gap_ms"] = longest;
    state.counters["status_painted_ms"] = paintedAt;
    state.counters["first_page_ms"] = first;
    state.counters["cancel_ms"] = cancel;
}

} // namespace

// Every line makes some 27,000 pages: one run each.
BENCHMARK(BM_ApplicationReportPdf)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CrossReferencePdf)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrossReferenceBuild)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstPageCancelled)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
