// A list report of the catalogue's filters (13 columns, A4 landscape, 41 rows a page) to PDF
// through the report engine, against drawing the same texts at the same places straight onto
// a QPdfWriter, at 200 and 2,000 pages. The direct side writes under the PDF device's settings
// (glibc's large blocks kept, the faster deflate level) and draws each text at its baseline as
// the device does, and the two sides take turns in every round (BM_PdfAgainstDirect): vs_direct
// is the engine's median time over the direct drawing's;
// peak_mb is how far the process's peak memory rose during the run above what it held before
// (the catalogue's rows are in memory before either starts). At 300 pages Chromium prints the
// same rows as an HTML table to PDF (--headless --print-to-pdf) when it is installed;
// vs_chromium is the engine's time a page over Chromium's time a page (Chromium fits the rows on
// the pages it counts itself, chromium_pages), chromium_peak_mb its largest process.
// QUILVESTA_BENCH_CATALOGUE names an existing catalogue file to use instead of building one.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/report/Device.h"
#include "platform/report/Report.h"

#include "tools/CatalogueSample.h"

#include "bench/EngineLimit.h"

namespace {

// Forty-one rows of 0.17 in fit the landscape A4 body: 8.27 in of page height, less 0.5 of
// margins, 0.45 of header and 0.25 of footer, leaves 7.07 in, and 7.07 / 0.17 ≈ 41.6. The query
// limit, the built catalogue's size and the direct side's page breaks all use this count.
constexpr int kRowsPerPage = 41;
constexpr double kRowHeight = 0.17; // inches
// One margin for all four sides, in inches; the report's bands and the direct side's boxes are
// both offset by it.
constexpr double kMargin = 0.25;
constexpr double kHeader = 0.45;
constexpr double kFooter = 0.25;

// One report column. field is both the selected column and the dataset field name, title is its
// header label, and left and width are inches from the left margin.
struct Column {
    const char *field;
    const char *title;
    double left;
    double width;
};
// The order here is the select list's order, and drawDirect and htmlTable read values by this
// index, so a column must move in this list alone. The last column ends at 9.4 + 0.7 = 10.1 in,
// inside the 11.19 in between the side margins.
const Column kColumns[] = {
    {"codigo", "Código", 0.0, 0.8},   {"original", "Original", 0.8, 1.0}, {"caixa", "Caixa", 1.8, 0.6},
    {"aplic1", "Aplic. 1", 2.5, 0.8}, {"aplic2", "Aplic. 2", 3.3, 0.8},   {"funcao", "Função", 4.1, 0.9},
    {"elemento", "Meio", 5.0, 0.9},   {"altura", "Altura", 5.9, 0.6},     {"dia_ext", "Externo", 6.5, 0.6},
    {"dia_int", "Interno", 7.1, 0.6}, {"rosca", "Rosca", 7.7, 1.0},       {"val_ret", "Anti-Ret", 8.7, 0.7},
    {"val_ali", "Alívio", 9.4, 0.7},
};

// The report, the direct drawing and their metrics all build fonts here, so both sides measure and
// draw the same face and size.
QFont font(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

struct Catalogue {
    // Declared before connection, so it is destroyed after it: the connection closes before the
    // directory holding the built file is removed.
    QTemporaryDir dir;
    Connection connection;
    QString error;

    Catalogue()
    {
        try {
            QString file = qEnvironmentVariable("QUILVESTA_BENCH_CATALOGUE");
            if (file.isEmpty()) {
                // 2,000 pages of 41 rows is 82,000 filters, enough for the largest run.
                std::fprintf(stderr, "building the catalogue (82,000 filters)...\n");
                SampleOptions o;
                o.filters = 2000 * kRowsPerPage;
                o.applications = 10;
                o.conversions = 10;
                file = dir.filePath(QStringLiteral("Quilvesta.mdb"));
                buildSampleCatalogue(file, o);
            }
            connection.setDatabaseName(QFileInfo(file).absoluteFilePath());
            connection.open();
        } catch (const Exception &e) {
            error = e.message();
        }
    }
};

// Built on first call and shared by every benchmark. Each benchmark calls it before starting its
// timer, so building the catalogue is never timed.
Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

// The first pages × 41 filters of language 0 by codigo, e.g. 200 pages give a limit of 8,200. The
// dataset is opened here, before any timer starts.
std::unique_ptr<ClientDataSet> rows(int pages)
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->setConnection(&catalogue().connection);
    QStringList fields;
    for (const Column &c : kColumns)
        fields << QString::fromLatin1(c.field);
    ds->setCommandText(QStringLiteral("select %1 from filtro where id_lang = 0 order by codigo limit :n")
                           .arg(fields.join(QStringLiteral(", "))));
    ds->setParam(QStringLiteral("n"), pages * kRowsPerPage);
    ds->open();
    return ds;
}

// Positions are inches inside each band. The header holds the title and document name on its top
// line and the column titles 0.25 in down, the detail band holds one field per column, and the
// footer holds the print time and page text.
void buildReport(report::Report &r, ClientDataSet *ds)
{
    using namespace report;
    r.setDataSet(ds);
    PrinterSetup &ps = r.printerSetup();
    ps.documentName = QStringLiteral("Relatório de Filtros");
    ps.orientation = Orientation::Landscape;
    ps.marginTop = ps.marginBottom = ps.marginLeft = ps.marginRight = kMargin;
    Band *h = r.headerBand();
    h->height = kHeader;
    Item *title = h->addLabel(QStringLiteral("ppLabel4"), QStringLiteral("Catálogo Geral de Aplicações e Conversões"),
                              0, 0, 5, 0.2);
    title->font = font(10, true);
    // Shows the documentName set above; drawDirect writes that same string at the same
    // right-aligned box.
    Item *doc = h->addSystemVariable(QStringLiteral("doc"), SystemVariable::DocumentName, 6, 0, 5.19, 0.2);
    doc->font = font(10, true);
    doc->alignment = Qt::AlignRight;
    for (const Column &c : kColumns)
        h->addLabel(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.left, 0.25, c.width, 0.17)->font =
            font(8, true);
    Band *d = r.detailBand();
    d->height = kRowHeight;
    for (const Column &c : kColumns)
        d->addField(QString::fromLatin1(c.field), QString::fromLatin1(c.field), c.left, 0, c.width, kRowHeight)->font =
            font(8);
    Band *f = r.footerBand();
    f->height = kFooter;
    f->addLabel(QStringLiteral("printed"), QStringLiteral("Impresso em:"), 0, 0.05, 1, 0.17);
    f->addSystemVariable(QStringLiteral("when"), SystemVariable::PrintDateTime, 1, 0.05, 2, 0.17);
    f->addSystemVariable(QStringLiteral("page"), SystemVariable::PageNoDesc, 9, 0.05, 2, 0.17);
}

// A text of one line at its baseline, placed in the box as the PDF device places it.
void drawAt(QPainter &p, const QFontMetricsF &metrics, const QRectF &box, bool right, const QString &text)
{
    const qreal x = right ? box.right() - metrics.horizontalAdvance(text) : box.left();
    p.drawText(QPointF(x, box.top() + metrics.ascent()), text);
}

// The same texts, fonts and places drawn by hand, written under the PDF device's settings.
void drawDirect(QPdfWriter &writer, ClientDataSet *ds)
{
    report::KeepPdfWriterBlocks();
    QPainter p(&writer);
    // box turns inches into device units. At 300 dpi, for example, the title box (0.25, 0.25, 5,
    // 0.2) becomes (75, 75, 1500, 60).
    const double s = writer.resolution(); // pixels per inch
    auto box = [s](double left, double top, double width, double height) {
        return QRectF(left * s, top * s, width * s, height * s);
    };
    const QFont title = font(10, true), head = font(8, true), body = font(8), foot = font(10);
    // The metrics are taken against the writer, so advances and ascents are at the PDF resolution
    // and not the screen's.
    const QFontMetricsF titleMetrics(title, &writer), headMetrics(head, &writer), bodyMetrics(body, &writer),
        footMetrics(foot, &writer);
    const QLocale locale = QLocale::system();
    // Taken once, so every page carries the same print time.
    const QDateTime now = QDateTime::currentDateTime();
    const QString when = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + locale.toString(now.time(), QLocale::ShortFormat);
    const int count = ds->recordCount();
    // Rounds up: 8,200 rows make 200 pages, and 8,201 make 201, the last holding one row.
    const int pages = (count + kRowsPerPage - 1) / kRowsPerPage;
    // The height of landscape A4 is 210 mm, about 8.27 in.
    const double pageHeight = 210 / 25.4;
    ds->first();
    for (int page = 1; page <= pages; ++page) {
        // The first page exists once the painter begins, so a new page is only needed between
        // pages. The fast deflate guard lives just for the calls that close a page: here newPage()
        // and end() below.
        if (page > 1) {
            const report::PdfFastDeflate fast;
            writer.newPage();
        }
        p.setFont(title);
        drawAt(p, titleMetrics, box(kMargin, kMargin, 5, 0.2), false,
               QStringLiteral("Catálogo Geral de Aplicações e Conversões"));
        drawAt(p, titleMetrics, box(kMargin + 6, kMargin, 5.19, 0.2), true, QStringLiteral("Relatório de Filtros"));
        p.setFont(head);
        for (const Column &c : kColumns)
            drawAt(p, headMetrics, box(kMargin + c.left, kMargin + 0.25, c.width, 0.17), false,
                   QString::fromUtf8(c.title));
        p.setFont(body);
        // Rows start at 0.25 + 0.45 = 0.70 in. Row 40 sits at 7.50 in and ends at 7.67, below the
        // footer's top at 8.27 − 0.25 − 0.25 + 0.05 = 7.82.
        double y = kMargin + kHeader;
        // The cursor and y advance together, and eof ends the last page early.
        for (int r = 0; r < kRowsPerPage && !ds->eof(); ++r, ds->next(), y += kRowHeight)
            for (int f = 0; f < int(std::size(kColumns)); ++f) {
                const QString text = ds->fieldValue(f).toString();
                // An empty value draws nothing, so no drawText call is made for it.
                if (!text.isEmpty())
                    drawAt(p, bodyMetrics, box(kMargin + kColumns[f].left, y, kColumns[f].width, kRowHeight), false,
                           text);
            }
        p.setFont(foot);
        const double footerTop = pageHeight - kMargin - kFooter + 0.05;
        drawAt(p, footMetrics, box(kMargin, footerTop, 1, 0.17), false, QStringLiteral("Impresso em:"));
        drawAt(p, footMetrics, box(kMargin + 1, footerTop, 2, 0.17), false, when);
        drawAt(p, footMetrics, box(kMargin + 9, footerTop, 2, 0.17), false,
               QStringLiteral("Página %1 de %2").arg(page).arg(pages));
    }
    const report::PdfFastDeflate fast;
    p.end();
}

// Chromium's seconds a page, by the pages the engine makes of the same rows.
QMap<int, double> &chromiumSeconds()
{
    // Filled by BM_ChromiumPdf and keyed by requested pages. BM_EnginePdf reads it, so vs_chromium
    // appears only after a successful Chromium run of the same page count in this process.
    static QMap<int, double> seconds;
    return seconds;
}

// The rows as one HTML table, a header row repeated on every printed page.
QString htmlTable(ClientDataSet *ds)
{
    // The @page rule gives the engine's paper and margins. The thead is what the printed table
    // repeats on every page.
    QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                       "@page{size:A4 landscape;margin:0.25in}body{font:8pt Arial}"
                       "table{border-collapse:collapse}td,th{padding:0 4pt;text-align:left;white-space:nowrap}"
                       "</style></head><body><h4>Catálogo Geral de Aplicações e Conversões</h4><table><thead><tr>");
    for (const Column &c : kColumns)
        html += QStringLiteral("<th>%1</th>").arg(QString::fromUtf8(c.title));
    html += QStringLiteral("</tr></thead><tbody>\n");
    // Every row read, each value HTML-escaped, one table row per line.
    for (ds->first(); !ds->eof(); ds->next()) {
        html += QStringLiteral("<tr>");
        for (int f = 0; f < int(std::size(kColumns)); ++f)
            html += QStringLiteral("<td>%1</td>").arg(ds->fieldValue(f).toString().toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table></body></html>\n");
}

// Chromium prints the 300 pages in under a minute; a run past this has hung (one ran for 18 minutes).
constexpr int kChromiumSeconds = 300;

void BM_ChromiumPdf(benchmark::State &state)
{
    QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        chromium = QStandardPaths::findExecutable(QStringLiteral("chromium-browser"));
    if (chromium.isEmpty() || !catalogue().error.isEmpty()) {
        state.SkipWithError(chromium.isEmpty() ? "chromium is not installed" : qPrintable(catalogue().error));
        return;
    }
    const int pages = int(state.range(0));
    auto ds = rows(pages);
    // Holds the HTML, the PDF and Chromium's profile, all removed when the benchmark returns.
    QTemporaryDir dir;
    QFile html(dir.filePath(QStringLiteral("rows.html")));
    html.open(QIODevice::WriteOnly);
    html.write(htmlTable(ds.get()).toUtf8());
    html.close();
    const QString out = dir.filePath(QStringLiteral("chromium.pdf"));
    // Started after the HTML is written, so building the page is not counted.
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QProcess p;
        // Chromium's error output goes straight to the benchmark's stderr.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Removed first, so the exists check below proves this run wrote the file.
        QFile::remove(out);
        // runBounded gives an empty string on success, or a message once the process fails or
        // passes kChromiumSeconds.
        const QString failed =
            bench::runBounded(p, chromium,
                              {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                               QStringLiteral("--disable-gpu"), QStringLiteral("--no-pdf-header-footer"),
                               QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                               QStringLiteral("--print-to-pdf=") + out, QStringLiteral("file://") + html.fileName()},
                              kChromiumSeconds);
        if (!failed.isEmpty() || !QFile::exists(out)) {
            state.SkipWithError(qPrintable(failed.isEmpty() ? QStringLiteral("chromium wrote no PDF") : failed));
            return;
        }
    }
    // The pages Chromium made of the rows, as pdfinfo counts them.
    QProcess info;
    const QString failed = bench::runBounded(info, QStringLiteral("pdfinfo"), {out}, 60);
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(failed));
        return;
    }
    int made = 0;
    // A line such as "Pages:   312" yields 312.
    for (const QByteArray &line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            made = line.mid(6).trimmed().toInt();
    if (made <= 0) {
        state.SkipWithError("pdfinfo counts no pages in chromium's PDF");
        return;
    }
    // Divided by the pages Chromium made, not the pages asked for. For example, 30 s for one run
    // of 312 pages gives about 0.096 s a page.
    chromiumSeconds()[pages] = timer.nsecsElapsed() / 1e9 / double(state.iterations()) / made;
    state.counters["chromium_pages"] = made;
    rusage usage {};
    // The largest resident set of any child waited for, in kilobytes on Linux, hence / 1024 for
    // MB.
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["chromium_peak_mb"] = usage.ru_maxrss / 1024.0;
}

// The engine and the direct drawing in turn, five rounds a run: manual time is the engine's.
void BM_PdfAgainstDirect(benchmark::State &state)
{
    if (!catalogue().error.isEmpty()) {
        state.SkipWithError(qPrintable(catalogue().error));
        return;
    }
    const int pages = int(state.range(0));
    auto ds = rows(pages);
    // Built once and printed at every iteration.
    report::Report r;
    buildReport(r, ds.get());
    QTemporaryDir dir;
    report::PdfDevice pdf;
    pdf.fileName = dir.filePath(QStringLiteral("engine.pdf"));
    std::vector<double> engine, direct;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        r.print(pdf);
        engine.push_back(timer.nsecsElapsed() / 1e9);
        // Only the engine's time is reported as the iteration's time; the direct time goes to the
        // counters alone.
        state.SetIterationTime(engine.back());
        timer.restart();
        {
            // The writer lives only in this block, so closing its file falls inside the direct
            // timing.
            QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
            // The same resolution as the device, so the inch-to-unit conversion in drawDirect
            // matches the engine's.
            writer.setResolution(pdf.resolution);
            // No page margins here, because drawDirect adds kMargin to every box itself.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
            // drawDirect starts with first(), so wherever the print left the cursor does not
            // matter.
            drawDirect(writer, ds.get());
        }
        direct.push_back(timer.nsecsElapsed() / 1e9);
    }
    // Sorts a copy and takes the upper middle: with five rounds, the third smallest.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["pages"] = pages;
    state.counters["engine_median_ms"] = median(engine) * 1e3;
    state.counters["direct_median_ms"] = median(direct) * 1e3;
    state.counters["vs_direct"] = median(direct) > 0 ? median(engine) / median(direct) : 0;
}

void BM_EnginePdf(benchmark::State &state)
{
    if (!catalogue().error.isEmpty()) {
        state.SkipWithError(qPrintable(catalogue().error));
        return;
    }
    const int pages = int(state.range(0));
    auto ds = rows(pages);
    report::Report r;
    buildReport(r, ds.get());
    QTemporaryDir dir;
    report::PdfDevice pdf;
    pdf.fileName = dir.filePath(QStringLiteral("engine.pdf"));
    // Reset after the rows are read, so peak_mb counts only the rise during printing.
    bench::PeakMemory peak;
    peak.reset();
    QElapsedTimer timer;
    timer.start();
    int made = 0;
    for (auto _ : state) {
        // Keeps the last page number reported, so made holds the page count of the final print.
        r.onPageDone = [&made](int page) {
            made = page;
            return true;
        };
        r.print(pdf);
    }
    const double seconds = timer.nsecsElapsed() / 1e9 / double(state.iterations());
    // At 41 rows a page the engine should make exactly the requested pages, e.g. 300 pages for
    // 12,300 rows.
    if (made != pages)
        state.SkipWithError(qPrintable(QStringLiteral("made %1 pages, not %2").arg(made).arg(pages)));
    state.counters["pages"] = made;
    state.counters["peak_mb"] = peak.risenMB();
    if (chromiumSeconds().contains(pages))
        state.counters["vs_chromium"] = seconds / made / chromiumSeconds().value(pages);
}

} // namespace

// Benchmarks run in the order registered, so the Chromium figure at 300 pages exists before
// BM_EnginePdf's 300-page run reads it.
BENCHMARK(BM_ChromiumPdf)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PdfAgainstDirect)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EnginePdf)->Arg(200)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so no display is needed; a value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Created before the benchmarks run, since fonts, metrics and QPdfWriter need the application
    // object.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
