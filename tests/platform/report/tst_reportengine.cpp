// The band engine: the order bands print in, page breaks, groups, stretching memos, hooks,
// columns, bad settings, page renderer, cancelling.
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/report/Device.h"
#include "platform/report/Report.h"

#include "tests/platform/report/ReportFixture.h"

using namespace report;
using fixture::RecordingDevice;

namespace {

// A list report on the fixture's rows: one group on grp, a count in the summary.
struct ListReport {
    // Built by the constructor and printed directly by the tests; sizes below are in the report's
    // default unit, inches, as the 0.2 * 72 point step in stretchingMemoGrowsItsBand shows.
    Report report;
    // Kept so tests can reach the summary variable; it counts the detail rows, so 130 rows print
    // "130" before "ITEMS" and an empty data set prints "0".
    Item *count = nullptr;

    explicit ListReport(ClientDataSet *rows)
    {
        report.setDataSet(rows);
        // The header shows this name on every page through the DocumentName system variable, and
        // everyBandKindToPdf looks for it on each page.
        report.printerSetup().documentName = QStringLiteral("Relatório de Teste");
        Band *title = report.titleBand();
        title->height = 0.3;
        title->addLabel(QStringLiteral("lblTitle"), QStringLiteral("TITLE"), 0, 0, 3, 0.2);
        Band *header = report.headerBand();
        header->height = 0.3;
        header->addSystemVariable(QStringLiteral("docName"), SystemVariable::DocumentName, 0, 0, 4, 0.2);
        header->addFrame(QStringLiteral("frame"), 0, 0, 7, 0.28);
        // The group breaks on grp; with 50 rows per group, G1's footer must fall between C0050 and
        // C0051.
        Group *g = report.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("grp"));
        g->header()->height = 0.25;
        g->header()->addField(QStringLiteral("grpHead"), QStringLiteral("grp"), 0, 0, 2, 0.2);
        g->footer()->height = 0.25;
        Item *end = g->footer()->addField(QStringLiteral("grpFoot"), QStringLiteral("grp"), 0, 0, 2, 0.2);
        // onGetText edits the text after it has been read from the field, so the footer of G1
        // reads "END G1".
        end->onGetText = [](QString &t) { t = QStringLiteral("END ") + t; };
        Band *detail = report.detailBand();
        detail->height = 0.2;
        detail->addField(QStringLiteral("code"), QStringLiteral("code"), 0.5, 0, 1, 0.18);
        // Right-aligned, so a price such as 195 ends at the item's right edge.
        detail->addField(QStringLiteral("price"), QStringLiteral("price"), 2, 0, 1, 0.18)->alignment = Qt::AlignRight;
        Band *footer = report.footerBand();
        footer->height = 0.3;
        // PageNoDesc needs the total page count on the first page already, which is why the run
        // counts its pages before printing.
        footer->addSystemVariable(QStringLiteral("pageDesc"), SystemVariable::PageNoDesc, 0, 0.05, 3, 0.2);
        Band *summary = report.summaryBand();
        summary->height = 0.3;
        count = summary->addVariable(QStringLiteral("ppVariable1"), 0, 0, 1, 0.2);
        count->value = 0;
        // count starts at 0 and onCalc adds one per detail row; with no rows it never runs and the
        // summary prints "0".
        count->onCalc = [](QVariant &v) { v = v.toInt() + 1; };
        summary->addLabel(QStringLiteral("lblItems"), QStringLiteral("ITEMS"), 1, 0, 2, 0.2);
    }
};

// Two groups, outer on grp and inner on sub, over a detail band of the code and a memo of
// the row's remark lines ("|" between them). Header texts: "O:" and "I:" and the value.
void nestedGroupReport(Report &r, ClientDataSet *rows, int columns)
{
    // The lambdas below capture r by reference, so the report must outlive its runs; the callers
    // keep it as a local of the test.
    r.setDataSet(rows);
    r.setColumns(columns);
    // A5 is small enough that the tests' 160 or 3 rows force several page and column breaks.
    r.printerSetup().paperName = QStringLiteral("A5");
    r.footerBand()->height = 0.3;
    r.footerBand()->addSystemVariable(QStringLiteral("page"), SystemVariable::PageNo, 0, 0.05, 1, 0.2);
    Group *outer = r.addGroup(QStringLiteral("outer"), QStringLiteral("grp"));
    Group *inner = r.addGroup(QStringLiteral("inner"), QStringLiteral("sub"));
    // When a page continues an inner group, its header is not repeated at the top of that page.
    inner->reprintOnSubsequentPage = false;
    for (Group *g : {outer, inner}) {
        const bool isOuter = g == outer;
        g->header()->height = isOuter ? 0.3 : 0.25;
        g->header()
            ->addField(QStringLiteral("h"), isOuter ? QStringLiteral("grp") : QStringLiteral("sub"), 0, 0.02, 1.5, 0.2)
            ->onGetText = [isOuter](QString &t) { t = (isOuter ? QStringLiteral("O:") : QStringLiteral("I:")) + t; };
    }
    Band *d = r.detailBand();
    d->height = 0.2;
    // Dynamic height lets the band grow to fit the memo's lines; the memo itself is given only 0.1
    // in.
    d->printHeight = PrintHeight::Dynamic;
    d->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 0.8, 0.2);
    Item *memo = d->addMemo(QStringLiteral("memo"), 0.9, 0, 1.2, 0.1);
    d->beforePrint = [&r, memo] {
        // SkipEmptyParts turns an empty remark into no lines at all rather than one blank line.
        memo->setLines(r.fieldText(QStringLiteral("obs")).split(QLatin1Char('|'), Qt::SkipEmptyParts));
    };
}

// Where each text was drawn: page, column (by its left edge) and place in that column.
struct Placed {
    // Defaults of -1 mark a text that was never drawn, which is what QHash::value returns for a
    // missing key.
    int page = -1, column = -1;
    double top = 0;
};

// Only the first place of each text is kept, so a group header reprinted on a later page still
// reports where it first stood.
QHash<QString, Placed> placesOf(const RecordingDevice &dev, double columnWidth)
{
    QHash<QString, Placed> at;
    for (int p = 0; p < dev.pages.size(); ++p)
        for (const RecordingDevice::Text &t : dev.pages.at(p))
            if (!at.contains(t.text))
                at.insert(t.text, Placed {p, int((t.rect.left() - 18) / columnWidth), t.rect.top()});
    return at;
}

// Codes in a detail band of the given height, in columns.
void columnReport(Report &r, ClientDataSet *rows, int columns, double width, double height)
{
    r.setDataSet(rows);
    r.setColumns(columns);
    r.setColumnWidth(width);
    // A width of 0 lets the columns share the page (see zeroColumnWidthSharesThePage).
    r.detailBand()->height = height;
    r.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.2);
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyBandKindToPdf();
    void groupsBreakNestedWithFootersOnThePreviousRow();
    void groupHeaderIsReprintedOnTheNextPage();
    void groupHeaderGoesOnWithItsFirstLine_data();
    void groupHeaderGoesOnWithItsFirstLine();
    void groupHeaderStaysWhereNothingElseWouldFit_data();
    void groupHeaderStaysWhereNothingElseWouldFit();
    void stretchingMemoGrowsItsBand();
    void memoTallerThanAPageFlowsOn_data();
    void memoTallerThanAPageFlowsOn();
    void hooksChangeHeightVisibilityAndText();
    void unitsAndPaper_data();
    void unitsAndPaper();
    void dataSetIsReadOnceAndClosedWhenOpenedByTheRun();
    void columnsFillTopToBottom();
    void badSettingsGiveClearErrors_data();
    void badSettingsGiveClearErrors();
    void zeroColumnWidthSharesThePage();
    void bandTallerThanAPageDoesNotHang();
    void emptyDataSetPrintsOnePage();
    void pageNoDescInEachLanguage_data();
    void pageNoDescInEachLanguage();
    void pageRequestPrintsOnlyThosePages();
    void rendererMakesAnyPageAsTheRunDoes();
    void cancelledRunLeavesNoFile();
    void textStandsWhereQtLaysItOut_data();
    void textStandsWhereQtLaysItOut();
};

void TestReportEngine::everyBandKindToPdf()
{
    // 50 rows per group gives G1 with C0001 to C0050, G2 with C0051 to C0100 and G3 with C0101 to
    // C0130.
    fixture::Rows rows(fixture::numberedRows(130, 50));
    // The fixture keeps the last insert error, and it is shown if building the table failed.
    QVERIFY2(rows.error.isEmpty(), qPrintable(rows.error));
    ListReport list(&rows.dataSet);
    QTemporaryDir dir;
    PdfDevice pdf;
    pdf.fileName = dir.filePath(QStringLiteral("out.pdf"));
    list.report.print(pdf);

    QCOMPARE(pdf.producedFiles(), QStringList {pdf.fileName});
    const QString text = fixture::pdfText(pdf.fileName);
    // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after the
    // last one, so the piece count equals the page count.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const int count = fixture::pdfPages(pdf.fileName);
    // 130 rows of 0.2 in, 3 groups, on letter-free A4 with 0.25 in margins: more than one page.
    QVERIFY2(count >= 3, qPrintable(text.left(300)));
    QCOMPARE(pages.size(), count);
    QVERIFY(pages.first().contains(QStringLiteral("TITLE")));
    // The title band prints only on the first page.
    QVERIFY(!pages.at(1).contains(QStringLiteral("TITLE")));
    for (int p = 0; p < count; ++p) {
        QVERIFY2(pages.at(p).contains(QStringLiteral("Relatório de Teste")), qPrintable(QString::number(p)));
        // Each page shows its own number and the final total, here "Página 1 de 3" and so on.
        QVERIFY(pages.at(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(count)));
    }
    QVERIFY(text.contains(QStringLiteral("C0001")) && text.contains(QStringLiteral("C0130")));
    QVERIFY(text.indexOf(QStringLiteral("END G1")) > text.indexOf(QStringLiteral("C0050")));
    QVERIFY(text.indexOf(QStringLiteral("END G1")) < text.indexOf(QStringLiteral("C0051")));
    // Squeezing blanks lets "130 ITEMS" match however far apart the two items are laid out.
    QVERIFY(fixture::squeeze(pages.last()).contains(QStringLiteral("130 ITEMS")));
    QVERIFY(!pages.first().contains(QStringLiteral("ITEMS")));
    // 130 * 1.5 is 195, and QString::number writes it without decimals.
    QVERIFY(text.contains(QStringLiteral("195"))); // price 130 * 1.5, right-aligned
}

void TestReportEngine::groupsBreakNestedWithFootersOnThePreviousRow()
{
    // Rows shorter than five fields get empty strings for the missing columns, because the fixture
    // binds r.value(i).
    fixture::Rows rows({{"A", "x", "1"}, {"A", "x", "2"}, {"A", "y", "3"}, {"B", "y", "4"}, {"B", "y", "5"}});
    Report r;
    r.setDataSet(&rows.dataSet);
    Group *outer = r.addGroup(QStringLiteral("outer"), QStringLiteral("grp"));
    Group *inner = r.addGroup(QStringLiteral("inner"), QStringLiteral("sub"));
    for (Group *g : {outer, inner}) {
        const QString field = g == outer ? QStringLiteral("grp") : QStringLiteral("sub");
        g->header()->height = 0.2;
        g->header()->addField(QStringLiteral("h"), field, 0, 0, 1, 0.2)->onGetText = [](QString &t) {
            t = QStringLiteral("H:") + t;
        };
        g->footer()->height = 0.2;
        g->footer()->addField(QStringLiteral("f"), field, 0, 0, 1, 0.2)->onGetText = [](QString &t) {
            t = QStringLiteral("F:") + t;
        };
    }
    r.detailBand()->height = 0.2;
    r.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.2);
    RecordingDevice dev;
    // Footers print before the header of the next group, inner before outer, and a change of grp
    // closes the inner group even when sub stays "y".
    r.print(dev);
    // "y" under A and "y" under B are two inner groups: the outer break closes the inner one.
    QCOMPARE(dev.allTexts(), (QStringList {"H:A", "H:x", "1", "2", "F:x", "H:y", "3", "F:y", "F:A", "H:B", "H:y", "4",
                                           "5", "F:y", "F:B"}));
    // ended shows that endJob was reached after the last page.
    QVERIFY(dev.ended);
}

void TestReportEngine::groupHeaderIsReprintedOnTheNextPage()
{
    // G1 has 60 rows of 0.2 in, 12 in in all, which is more than an A5 page holds, so G1 goes on
    // to page 2.
    fixture::Rows rows(fixture::numberedRows(80, 60));
    Report r;
    r.setDataSet(&rows.dataSet);
    r.printerSetup().paperName = QStringLiteral("A5");
    Group *g = r.addGroup(QStringLiteral("g"), QStringLiteral("grp"));
    g->header()->height = 0.2;
    g->header()->addField(QStringLiteral("h"), QStringLiteral("grp"), 0, 0, 1, 0.2);
    r.detailBand()->height = 0.2;
    r.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.2);
    RecordingDevice dev;
    r.print(dev);
    QVERIFY(dev.pages.size() >= 2);
    QCOMPARE(dev.texts(1).first(), QStringLiteral("G1")); // page 2 goes on with G1
    // On the first page the header prints once, at the start of the group.
    QCOMPARE(dev.texts(0).count(QStringLiteral("G1")), 1);

    g->reprintOnSubsequentPage = false;
    // beginJob clears the recorded pages, so this run's pages replace the previous run's.
    r.print(dev);
    QVERIFY(dev.texts(1).first().startsWith(QStringLiteral("C")));
}

void TestReportEngine::groupHeaderGoesOnWithItsFirstLine_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("maxLines"); // remark lines of a row: 1 ... maxLines
    // One column with one remark line per row, rows of up to 9 lines, and the same rows in two
    // columns.
    QTest::newRow("one-line rows") << 1 << 1;
    QTest::newRow("rows of up to 9 lines") << 1 << 9;
    QTest::newRow("two columns") << 2 << 9;
}

// A header never ends a page or column without the first line under it: each row's inner
// header stands with its code, each outer header with its group's first row.
void TestReportEngine::groupHeaderGoesOnWithItsFirstLine()
{
    QFETCH(int, columns);
    QFETCH(int, maxLines);
    QList<QStringList> data;
    QStringList remarks;
    for (int i = 1; i <= 160; ++i) {
        QStringList lines;
        // Row i gets 1 + (i * 7) % maxLines lines: with maxLines 9, row 2 gets 1 + 14 % 9 = 6
        // lines; with maxLines 1 every row gets one.
        for (int l = 1; l <= 1 + (i * 7) % maxLines; ++l)
            lines << QStringLiteral("r%1.%2").arg(i).arg(l);
        remarks += lines;
        // Each row has its own sub value, so every row opens an inner group, and every 5 rows
        // share one outer group.
        data << QStringList {QStringLiteral("G%1").arg((i - 1) / 5 + 1), QStringLiteral("S%1").arg(i),
                             QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), QString(), lines.join(u'|')};
    }
    fixture::Rows rows(data);
    Report r;
    nestedGroupReport(r, &rows.dataSet, columns);
    RecordingDevice dev;
    r.print(dev);
    QVERIFY2(dev.pages.size() >= 5, qPrintable(QString::number(dev.pages.size())));
    // A5 is 148 mm, 419.53 points; less two margins of 18 points this leaves 383.53, so two
    // columns are 191.76 points each.
    const double columnWidth = (QSizeF(148, 210).width() * 72 / 25.4 - 36) / columns;
    const QHash<QString, Placed> at = placesOf(dev, columnWidth);
    for (int i = 1; i <= 160; ++i) {
        const QString code = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
        const Placed header = at.value(QStringLiteral("I:S%1").arg(i)), line = at.value(code);
        // The inner header must stand above its row on the same page and in the same column.
        QVERIFY2(line.page >= 0 && header.page == line.page && header.column == line.column && header.top < line.top,
                 qPrintable(QStringLiteral("%1: header on page %2 column %3, row on page %4 column %5")
                                .arg(code)
                                .arg(header.page + 1)
                                .arg(header.column)
                                .arg(line.page + 1)
                                .arg(line.column)));
        // The first row of each group of 5 must share its page and column with the outer header.
        if ((i - 1) % 5 == 0) {
            const QString group = QStringLiteral("O:G%1").arg((i - 1) / 5 + 1);
            QVERIFY2(at.value(group).page == line.page && at.value(group).column == line.column, qPrintable(group));
        }
    }
    // Every remark line once, in order.
    QStringList lines;
    for (const QString &t : dev.allTexts())
        if (t.startsWith(QLatin1Char('r')))
            lines << t;
    // Each remark line is drawn exactly once, in order, so no line is lost or repeated at a page
    // or column break.
    QCOMPARE(lines, remarks);
    // The count, the preview and the run break the pages alike.
    QCOMPARE(r.countPages(), int(dev.pages.size()));
    PageRenderer renderer(r);
    QCOMPARE(renderer.pageCount(), int(dev.pages.size()));
}

void TestReportEngine::groupHeaderStaysWhereNothingElseWouldFit_data()
{
    // One row's remark runs longer than a page, or its band alone is nearly a page high.
    QTest::addColumn<int>("words");           // of the second row's remark
    QTest::addColumn<double>("detailHeight"); // of the second row's band
    QTest::addColumn<bool>("underHeader");    // its code on the header's page
    // Taller than a page: it flows on from under its header, as on an empty page.
    QTest::newRow("remark longer than a page") << 900 << 0.2 << true;
    // Header and row together are taller than a page: the header cannot take the row along,
    // and moving it on alone would only leave a page of its own.
    QTest::newRow("row nearly a page high") << 1 << 7.3 << false;
}

void TestReportEngine::groupHeaderStaysWhereNothingElseWouldFit()
{
    QFETCH(int, words);
    QFETCH(double, detailHeight);
    QFETCH(bool, underHeader);
    QStringList remark;
    for (int i = 1; i <= words; ++i)
        remark << QStringLiteral("w%1").arg(i);
    fixture::Rows rows({{"G1", "S1", "C0001", "", "r1"},
                        {"G1", "S2", "C0002", "", remark.join(QLatin1Char(' '))},
                        {"G1", "S3", "C0003", "", "r3"}});
    Report r;
    nestedGroupReport(r, &rows.dataSet, 1);
    // With no reprinted outer header, a page that continues the group starts with the row's own
    // bands.
    r.groups().front()->reprintOnSubsequentPage = false;
    Band *d = r.detailBand();
    // The memo fill is copied out first: calling d->beforePrint inside the new hook would call the
    // new hook itself.
    const auto fill = d->beforePrint;
    d->beforePrint = [&, fill] {
        fill();
        // Only row C0002 gets the tested height; the other rows keep 0.2 in.
        d->height = r.fieldText(QStringLiteral("code")) == QLatin1String("C0002") ? detailHeight : 0.2;
    };
    RecordingDevice dev;
    r.print(dev);
    // A column width of 1e6 puts every text in column 0, so only pages are compared.
    const QHash<QString, Placed> at = placesOf(dev, 1e6);
    // The header of the second row must stay on page 0 after the first row, whichever case
    // applies.
    QCOMPARE(at.value(QStringLiteral("I:S2")).page, 0); // after the first row, not moved on
    QCOMPARE(at.value(QStringLiteral("C0002")).page == 0, underHeader);
    if (words > 1) {
        QStringList printed;
        for (const QString &t : dev.allTexts())
            if (t.startsWith(QLatin1Char('w')))
                printed += t.split(QLatin1Char(' '));
        QCOMPARE(printed, remark);
    }
    // The row after the long one prints once, wherever the long one ends.
    QCOMPARE(dev.allTexts().count(QStringLiteral("C0003")), 1);
}

void TestReportEngine::stretchingMemoGrowsItsBand()
{
    // "two\nlines" splits into two memo lines, while an empty remark still gives one empty line.
    fixture::Rows rows({{"A", "", "1", "", "one"}, {"A", "", "2", "", "two\nlines"}, {"A", "", "3", "", ""}});
    Report r;
    r.setDataSet(&rows.dataSet);
    Band *d = r.detailBand();
    d->height = 0.2;
    d->printHeight = PrintHeight::Dynamic;
    d->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 0.5, 0.2);
    Item *memo = d->addMemo(QStringLiteral("memo"), 1, 0, 3, 0.1);
    d->beforePrint = [&] { memo->setLines(r.fieldText(QStringLiteral("obs")).split(QLatin1Char('\n'))); };
    RecordingDevice dev;
    r.print(dev);
    const auto *one = dev.find(0, QStringLiteral("1")), *two = dev.find(0, QStringLiteral("2")),
               *three = dev.find(0, QStringLiteral("3"));
    QVERIFY(one && two && three);
    const double first = two->rect.top() - one->rect.top();
    const double second = three->rect.top() - two->rect.top();
    // A one-line memo of 0.1 in fits the 0.2 in band, so rows sit 0.2 * 72 = 14.4 points apart.
    QCOMPARE(first, 0.2 * 72); // a one-line memo fits the band's own height
    QVERIFY2(second > 1.5 * first, qPrintable(QString::number(second)));
    QVERIFY(dev.find(0, QStringLiteral("lines")));

    // A long text wraps inside the memo's width and still pushes the next row down.
    fixture::Rows wide({{"A", "", "1", "", QString(QStringLiteral("word ")).repeated(60)}, {"A", "", "2", "", ""}});
    // The beforePrint hook reads fields through r, so it follows the new data set without being
    // set again.
    r.setDataSet(&wide.dataSet);
    r.print(dev);
    const double wrapped = dev.find(0, QStringLiteral("2"))->rect.top() - dev.find(0, QStringLiteral("1"))->rect.top();
    // More than 4 steps of 14.4 points shows that the wrapped text pushed row 2 down.
    QVERIFY2(wrapped > 4 * 0.2 * 72, qPrintable(QString::number(wrapped)));
}

void TestReportEngine::memoTallerThanAPageFlowsOn_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("rowBefore");
    // 1500 five-character words joined by single blanks make 8,999 characters.
    QTest::newRow("9,000 characters after a row") << 1500 << true;
    QTest::newRow("on the first page") << 1500 << false;
    QTest::newRow("just over one page") << 420 << false;
}

// A remark longer than a page goes on over the following pages: every word once, in order,
// each line whole above the footer; the row after it follows on the last of them.
void TestReportEngine::memoTallerThanAPageFlowsOn()
{
    QFETCH(int, words);
    QFETCH(bool, rowBefore);
    QStringList remark;
    for (int i = 1; i <= words; ++i)
        remark << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    QList<QStringList> data;
    if (rowBefore)
        data << QStringList {"A", "", "R1", "", "short remark"};
    data << QStringList {"A", "", "R2", "", remark.join(QLatin1Char(' '))} << QStringList {"A", "", "R3", "", ""};
    fixture::Rows rows(data);
    Report r;
    r.setDataSet(&rows.dataSet);
    r.headerBand()->height = 0.4;
    r.headerBand()->addLabel(QStringLiteral("head"), QStringLiteral("HEAD"), 0, 0, 2, 0.2);
    r.footerBand()->height = 0.4;
    r.footerBand()->addSystemVariable(QStringLiteral("page"), SystemVariable::PageNoDesc, 0, 0.1, 2, 0.2);
    Band *d = r.detailBand();
    d->height = 0.2;
    d->printHeight = PrintHeight::Dynamic;
    d->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 0.8, 0.2);
    Item *memo = d->addMemo(QStringLiteral("memo"), 1, 0.05, 3, 0.15);
    // The text comes through OnGetText, as the reports fill theirs.
    memo->onGetText = [&](QString &t) { t = r.fieldText(QStringLiteral("obs")); };
    RecordingDevice dev;
    r.print(dev);

    // The footer starts above the 0.25 in bottom margin and its own 0.4 in height: on A4, 841.89 -
    // 18 - 28.8 = 795.09 points.
    const double footerTop = dev.job.pageSize.height() - 0.25 * 72 - 0.4 * 72;
    QStringList printed;
    QStringList codes;
    for (int p = 0; p < dev.pages.size(); ++p) {
        // HEAD must open every page, including those that only carry the rest of the remark.
        QCOMPARE(dev.texts(p).first(), QStringLiteral("HEAD"));
        for (const RecordingDevice::Text &t : dev.pages.at(p)) {
            if (t.text.startsWith(QLatin1Char('w'))) {
                // Every memo line must end above the footer; 0.01 allows for rounding.
                QVERIFY2(t.rect.bottom() <= footerTop + 0.01,
                         qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(t.text)));
                printed += t.text.split(QLatin1Char(' '));
            } else if (t.text.startsWith(QLatin1Char('R'))) {
                codes << QStringLiteral("%1@%2").arg(t.text).arg(p + 1);
            }
        }
    }
    QCOMPARE(printed, remark);
    const int pages = int(dev.pages.size());
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    // Each row once: the long one where it starts, the next on the page the remark ends.
    QStringList expected;
    if (rowBefore)
        expected << QStringLiteral("R1@1");
    // R2 is drawn once, on page 1 where it starts, and R3 on the page where the remark ends.
    expected << QStringLiteral("R2@1") << QStringLiteral("R3@%1").arg(pages);
    QCOMPARE(codes, expected);
    // The last page shows "Página n de n" with its own number as the total.
    QVERIFY(dev.texts(pages - 1).contains(QStringLiteral("Página %1 de %1").arg(pages)));

    // The page count, the preview's pages and a PDF agree.
    QCOMPARE(r.countPages(), pages);
    PageRenderer renderer(r);
    QCOMPARE(renderer.pageCount(), pages);
    QTemporaryDir dir;
    PdfDevice pdf;
    pdf.fileName = dir.filePath(QStringLiteral("memo.pdf"));
    r.print(pdf);
    QCOMPARE(fixture::pdfPages(pdf.fileName), pages);
    const QString text = fixture::squeeze(fixture::pdfText(pdf.fileName));
    QVERIFY(text.contains(remark.last()));
    // The middle word appears exactly once in the PDF text, so no page repeats part of the remark.
    QCOMPARE(text.count(remark.at(words / 2)), 1);
}

void TestReportEngine::hooksChangeHeightVisibilityAndText()
{
    fixture::Rows rows({{"A", "", "1", "", "note"}, {"A", "", "2", "", ""}, {"A", "", "3", "", ""}});
    Report r;
    r.setDataSet(&rows.dataSet);
    Band *d = r.detailBand();
    d->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.17);
    Item *obs = d->addField(QStringLiteral("obs"), QStringLiteral("obs"), 1, 0.1667, 2, 0.17);
    // beforeGenerate runs per row before it is laid out: a row with a remark gets 0.3437 in and
    // shows obs, while one without gets 0.17185 in, exactly half.
    d->beforeGenerate = [&] {
        const bool has = !r.fieldText(QStringLiteral("obs")).isEmpty();
        d->height = has ? 0.3437 : 0.17185;
        obs->visible = has;
    };
    // The item was added as "code" and is fetched as "CODE"; the test expects the lookup to find
    // it.
    Item *code = d->item(QStringLiteral("CODE"));
    code->onGetText = [](QString &t) {
        if (t == QLatin1String("2"))
            t = QStringLiteral("two");
    };
    RecordingDevice dev;
    r.print(dev);
    // "note" prints only for row 1, where obs is visible, and onGetText turns code 2 into "two".
    QCOMPARE(dev.texts(0), (QStringList {"1", "note", "two", "3"}));
    const double tall = dev.find(0, QStringLiteral("two"))->rect.top() - dev.find(0, QStringLiteral("1"))->rect.top();
    const double low = dev.find(0, QStringLiteral("3"))->rect.top() - dev.find(0, QStringLiteral("two"))->rect.top();
    // The tall row's step is twice the short row's, within 0.01 points.
    QVERIFY(qAbs(tall - 2 * low) < 0.01);
}

void TestReportEngine::unitsAndPaper_data()
{
    QTest::addColumn<int>("units");
    // Each margin is half an inch in its unit: 0.5 in, 12.7 mm, 12700 thousandths, 48 screen
    // pixels and 300 printer pixels.
    QTest::addColumn<double>("margin"); // half an inch in those units
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("page"); // points
    QTest::newRow("inches, A4") << int(Units::Inches) << 0.5 << "A4" << false << QSizeF(595.28, 841.89);
    // Carta in landscape is 792 by 612 points, the letter size turned.
    QTest::newRow("millimetres, Carta landscape")
        << int(Units::Millimeters) << 12.7 << "Carta" << true << QSizeF(792, 612);
    QTest::newRow("mm thousandths, letter")
        << int(Units::MMThousandths) << 12700.0 << "letter" << false << QSizeF(612, 792);
    QTest::newRow("screen pixels, A5") << int(Units::ScreenPixels) << 48.0 << "A5" << false << QSizeF(419.53, 595.28);
    QTest::newRow("printer pixels, Ofício")
        << int(Units::PrinterPixels) << 300.0 << "Ofício" << false << QSizeF(612, 1008);
}

void TestReportEngine::unitsAndPaper()
{
    QFETCH(int, units);
    QFETCH(double, margin);
    QFETCH(QString, paper);
    QFETCH(bool, landscape);
    QFETCH(QSizeF, page);
    Report r;
    r.setUnits(Units(units));
    PrinterSetup &ps = r.printerSetup();
    ps.paperName = paper;
    ps.orientation = landscape ? Orientation::Landscape : Orientation::Portrait;
    ps.marginLeft = ps.marginTop = margin;
    r.detailBand()->height = margin;
    // The label sits one margin in from the corner of the printable area, so its left and top are
    // 36 + 36 = 72 points and its width is 36 points.
    r.detailBand()->addLabel(QStringLiteral("l"), QStringLiteral("X"), margin, margin, margin, margin);
    RecordingDevice dev;
    r.print(dev);
    // Page sizes are compared within 0.1 point because A4 and A5 in points are not whole numbers.
    QVERIFY(qAbs(dev.job.pageSize.width() - page.width()) < 0.1);
    QVERIFY(qAbs(dev.job.pageSize.height() - page.height()) < 0.1);
    const QRectF at = dev.pages.at(0).at(0).rect;
    QVERIFY2(qAbs(at.left() - 72) < 0.01 && qAbs(at.top() - 72) < 0.01 && qAbs(at.width() - 36) < 0.01,
             qPrintable(QStringLiteral("%1,%2 %3").arg(at.left()).arg(at.top()).arg(at.width())));

    // An unknown paper name must stop the run with an exception that names the paper.
    ps.paperName = QStringLiteral("Papel de pão");
    try {
        r.print(dev);
        QFAIL("unknown paper printed");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Papel desconhecido: \"Papel de pão\"."));
    }
}

void TestReportEngine::dataSetIsReadOnceAndClosedWhenOpenedByTheRun()
{
    fixture::Rows rows(fixture::numberedRows(130, 50));
    int opens = 0;
    // afterOpen counts how often the data set really opens.
    rows.dataSet.afterOpen = [&] { ++opens; };
    ListReport list(&rows.dataSet); // counts its pages first: two passes over the rows
    RecordingDevice dev;
    list.report.print(dev);
    // Two passes, one to count pages and one to print, still open the rows only once.
    QCOMPARE(opens, 1);
    // The run opened the data set, so it closes it again at the end.
    QVERIFY(!rows.dataSet.active());

    rows.dataSet.open();
    list.report.print(dev);
    QCOMPARE(opens, 2);
    // A data set opened before the run belongs to its owner and stays open, unless
    // closeDataSetAtEnd is set.
    QVERIFY(rows.dataSet.active()); // opened by its owner: left open
    list.report.closeDataSetAtEnd = true;
    list.report.print(dev);
    QVERIFY(!rows.dataSet.active());
}

void TestReportEngine::columnsFillTopToBottom()
{
    fixture::Rows rows(fixture::numberedRows(12));
    Report r;
    columnReport(r, &rows.dataSet, 2, 3, 1);
    // A6 leaves 5.3 in between the 0.25 in margins, room for 5 rows of 1 in per column; 2 columns
    // hold 10 rows, so 12 rows need 2 pages.
    r.printerSetup().paperName = QStringLiteral("A6"); // 5.8 in high
    RecordingDevice dev;
    r.print(dev);
    QCOMPARE(dev.pages.size(), 2); // 5 rows of 1 in per column, 2 columns per page
    const auto *first = dev.find(0, QStringLiteral("C0001")), *sixth = dev.find(0, QStringLiteral("C0006"));
    QVERIFY(first && sixth);
    // C0006 heads the second column, one 3 in column width (216 points) to the right and level
    // with C0001.
    QCOMPARE(sixth->rect.left() - first->rect.left(), 3.0 * 72);
    QCOMPARE(sixth->rect.top(), first->rect.top());
    // C0011 and C0012 carry over to page 2.
    QVERIFY(dev.find(1, QStringLiteral("C0011")));
}

void TestReportEngine::badSettingsGiveClearErrors_data()
{
    QTest::addColumn<double>("margin");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("bandHeight");
    QTest::addColumn<QString>("message");
    // The messages are compared word for word, so a change to their text fails these rows.
    QTest::newRow("negative margin") << -0.1 << 1 << 0.0 << 0.2 << "A margem esquerda não pode ser negativa.";
    QTest::newRow("margins fill the page")
        << 5.0 << 1 << 0.0 << 0.2 << "As margens não deixam espaço para imprimir na página.";
    QTest::newRow("zero columns") << 0.25 << 0 << 0.0 << 0.2 << "Número de colunas inválido: 0.";
    QTest::newRow("negative columns") << 0.25 << -2 << 0.0 << 0.2 << "Número de colunas inválido: -2.";
    QTest::newRow("negative width") << 0.25 << 2 << -1.0 << 0.2 << "Largura de coluna inválida: -1.";
    // 4 columns of 3 in need 12 in, more than the page width.
    QTest::newRow("columns off the page") << 0.25 << 4 << 3.0 << 0.2 << "As colunas não cabem na largura da página.";
    QTest::newRow("negative band height")
        << 0.25 << 2 << 1.0 << -0.5 << "A altura da banda ppDetailBand1 não pode ser negativa.";
}

void TestReportEngine::badSettingsGiveClearErrors()
{
    QFETCH(double, margin);
    QFETCH(int, columns);
    QFETCH(double, width);
    QFETCH(double, bandHeight);
    QFETCH(QString, message);
    Report r;
    r.printerSetup().marginLeft = margin;
    r.printerSetup().marginRight = margin;
    r.setColumns(columns);
    r.setColumnWidth(width);
    r.detailBand()->height = bandHeight;
    RecordingDevice dev;
    try {
        r.print(dev);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), message);
    }
    // The settings are refused before any page starts.
    QVERIFY(dev.pages.isEmpty());
}

void TestReportEngine::zeroColumnWidthSharesThePage()
{
    fixture::Rows rows(fixture::numberedRows(200));
    Report r;
    // 3 columns of width 0 share the printable width.
    columnReport(r, &rows.dataSet, 3, 0, 0.2);
    RecordingDevice dev;
    r.print(dev);
    // On A4, 805.89 printable points hold 55 rows of 14.4 points per column, 165 per page, so 200
    // rows need 2 pages.
    QCOMPARE(dev.pages.size(), 2);
    QSet<double> lefts;
    for (const auto &t : dev.pages.at(0))
        lefts << t.rect.left();
    // Each share is (595.28 - 36) / 3 = 186.43 points, so the columns start at 18, 204.43 and
    // 390.86.
    const double share = (QSizeF(210, 297).width() * 72 / 25.4 - 36) / 3;
    QCOMPARE(lefts.size(), 3);
    QVERIFY(lefts.contains(18 + share) && lefts.contains(18 + 2 * share));
}

void TestReportEngine::bandTallerThanAPageDoesNotHang()
{
    fixture::Rows rows(fixture::numberedRows(3));
    Report r;
    columnReport(r, &rows.dataSet, 1, 0, 20);
    RecordingDevice dev;
    r.print(dev);
    // A 20 in band is taller than the page, yet each row prints once, one per page, and the run
    // ends.
    QCOMPARE(dev.allTexts(), (QStringList {"C0001", "C0002", "C0003"}));
    QCOMPARE(dev.pages.size(), 3);

    // Header and footer that leave no room for anything are refused, not looped on.
    r.headerBand()->height = 6;
    r.footerBand()->height = 6;
    QVERIFY_THROWS_EXCEPTION(Exception, r.print(dev));
}

void TestReportEngine::emptyDataSetPrintsOnePage()
{
    fixture::Rows rows({});
    ListReport list(&rows.dataSet);
    RecordingDevice dev;
    list.report.print(dev);
    // With no rows the run still prints one page.
    QCOMPARE(dev.pages.size(), 1);
    // The header's document name comes before the title, the frame is a shape and not a text, and
    // the count is "0".
    QCOMPARE(dev.texts(0), (QStringList {"Relatório de Teste", "TITLE", "0", "ITEMS", "Página 1 de 1"}));
}

void TestReportEngine::pageNoDescInEachLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("pt") << int(Language::PortugueseBrazil) << "Página 2 de 2";
    QTest::newRow("en") << int(Language::English) << "Page 2 of 2";
    QTest::newRow("es") << int(Language::Spanish) << "Página 2 de 2";
}

void TestReportEngine::pageNoDescInEachLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    fixture::Rows rows(fixture::numberedRows(2));
    Report r;
    r.setLanguage(Language(language));
    r.setDataSet(&rows.dataSet);
    // A 10 in detail band puts each of the two rows on its own page, so page 2 holds 2 of 2.
    r.detailBand()->height = 10;
    r.footerBand()->height = 0.3;
    r.footerBand()->addSystemVariable(QStringLiteral("p"), SystemVariable::PageNoDesc, 0, 0, 2, 0.2);
    RecordingDevice dev;
    r.print(dev);
    // The footer's page description is the only text on page 2.
    QCOMPARE(dev.texts(1), QStringList {text});
}

void TestReportEngine::pageRequestPrintsOnlyThosePages()
{
    fixture::Rows rows(fixture::numberedRows(130, 50));
    ListReport list(&rows.dataSet);
    RecordingDevice dev;
    QList<int> pages;
    // A list with blanks and a one-page range is accepted; a reversed range and text that is not a
    // number are refused.
    QVERIFY(PageRequest::parse(QStringLiteral("2, 3-3"), &pages));
    QVERIFY(!PageRequest::parse(QStringLiteral("2-1"), &pages));
    QVERIFY(!PageRequest::parse(QStringLiteral("x"), &pages));
    QVERIFY(PageRequest::parse(QStringLiteral("2"), &pages));
    // The request asks for page 2 only, which is the list the last parse returned.
    dev.pageRequest.pages = pages;
    list.report.print(dev);
    QCOMPARE(dev.pageNumbers, QList<int> {2});
    // Page 2 still counts the whole report, 3 pages.
    QVERIFY(dev.texts(0).contains(QStringLiteral("Página 2 de 3")));
}

void TestReportEngine::rendererMakesAnyPageAsTheRunDoes()
{
    fixture::Rows rows(fixture::numberedRows(130, 50));
    ListReport list(&rows.dataSet);
    QTemporaryDir dir;
    GraphicDevice png(GraphicDevice::Format::Png);
    // 50 dpi keeps the reference images small; the renderer below is asked for the same
    // resolution.
    png.dpi = 50;
    png.fileName = dir.filePath(QStringLiteral("page.png"));
    list.report.print(png);
    // The graphic device writes one file per page, three here.
    QCOMPARE(png.producedFiles().size(), 3);

    PageRenderer renderer(list.report);
    QCOMPARE(renderer.pageCount(), 3);
    // Last page first: each page is made from its own start, with the running count right.
    for (int page : {3, 1, 2}) {
        const QImage expected(GraphicDevice::pageFileName(png.fileName, page));
        const QImage got = renderer.pageImage(page, 50).convertToFormat(expected.format());
        QCOMPARE(got.size(), expected.size());
        // Each rendered page must match the file from the run, pixel for pixel.
        QVERIFY2(got == expected, qPrintable(QString::number(page)));
    }
}

void TestReportEngine::cancelledRunLeavesNoFile()
{
    fixture::Rows rows(fixture::numberedRows(130, 50));
    ListReport list(&rows.dataSet);
    QTemporaryDir dir;
    // Returning false after page 2 cancels the run; page 1 returns true and lets it go on.
    list.report.onPageDone = [](int page) { return page < 2; };
    PdfDevice pdf;
    pdf.fileName = dir.filePath(QStringLiteral("out.pdf"));
    GraphicDevice bmp(GraphicDevice::Format::Bmp);
    bmp.fileName = dir.filePath(QStringLiteral("out.bmp"));
    for (Device *dev : std::initializer_list<Device *> {&pdf, &bmp}) {
        try {
            list.report.print(*dev);
            QFAIL("not cancelled");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Impressão cancelada."));
        }
    }
    // Both devices remove what they had written, so the folder holds no files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// Devices place one line of text themselves; it must land on the pixels where Qt's own
// rectangle layout puts it, for every alignment.
void TestReportEngine::textStandsWhereQtLaysItOut_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    QFont plain(QStringLiteral("Arial"), 8);
    QFont bold = plain;
    bold.setBold(true);
    QFont italic(QStringLiteral("Arial"), 11);
    italic.setItalic(true);
    QTest::newRow("left top") << int(Qt::AlignLeft | Qt::AlignTop) << plain << QStringLiteral("Núm.Original");
    QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignTop) << plain << QStringLiteral("1.234,56");
    QTest::newRow("centre") << int(Qt::AlignHCenter | Qt::AlignTop) << bold << QStringLiteral("Itens Impressos");
    QTest::newRow("bottom") << int(Qt::AlignLeft | Qt::AlignBottom) << italic << QStringLiteral("Wg ÇÃ");
    QTest::newRow("middle right") << int(Qt::AlignRight | Qt::AlignVCenter) << bold << QStringLiteral("Página 1 de 9");
    QTest::newRow("wider than its box") << int(Qt::AlignHCenter | Qt::AlignVCenter) << plain
                                        << QStringLiteral("SEPARADOR DE ÁGUA E COMBUSTÍVEL");
    // 0 leaves the alignment at Qt's default.
    QTest::newRow("no alignment") << 0 << italic << QStringLiteral("a & b");
    QTest::newRow("tab") << int(Qt::AlignRight | Qt::AlignTop) << plain << QStringLiteral("x\ty");
    QTest::newRow("line breaks") << int(Qt::AlignLeft | Qt::AlignTop) << plain
                                 << QStringLiteral("Linha 1\r\nLinha 2\nfim");
    QTest::newRow("line separator") << int(Qt::AlignHCenter | Qt::AlignTop) << plain
                                    << QStringLiteral("a\u2028b\u0085c");
}

void TestReportEngine::textStandsWhereQtLaysItOut()
{
    QFETCH(int, flags);
    QFETCH(QFont, font);
    QFETCH(QString, text);
    // The box is in points; the images are 288 dpi, 4 pixels per point.
    const QRectF box(10, 6, 80, 14); // points
    const auto page = [] {
        QImage i(400, 120, QImage::Format_RGB32);
        // 288 dpi is 288 / 0.0254 dots per metre.
        i.setDotsPerMeterX(int(std::lround(288 / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(288 / 0.0254)));
        i.fill(Qt::white);
        return i;
    };
    QImage expected = page();
    {
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(Qt::darkBlue);
        const double s = 4; // 288 dpi
        // TextSingleLine draws breaks as spaces on one line, and TextDontClip lets text wider than
        // the box run past it.
        p.drawText(QRectF(box.x() * s, box.y() * s, box.width() * s, box.height() * s),
                   flags | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    QImage drawn = page();
    {
        QPainter p(&drawn);
        // The device draws through the same painter setup as the reference, so only its own text
        // placement can differ.
        ScreenDevice device(&p);
        device.beginPage(1);
        device.drawText(box, flags, text, font, Qt::darkBlue);
        device.endPage();
    }
    // The reference must differ from a blank page, or two empty images would pass the comparison.
    QVERIFY(expected != page());
    QCOMPARE(drawn, expected);
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
