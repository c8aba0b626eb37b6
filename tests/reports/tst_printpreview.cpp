// The preview window: its keys, its placement per report in the user settings, its least size
// and the pages it paints.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "platform/report/Report.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/WindowHelpers.h"

#include "tests/platform/report/ReportFixture.h"
#include "tests/reports/PrintFixture.h"

#include "reports/PrintGlobals.h"
#include "reports/PrintPreview.h"
#include "reports/PrintStatus.h"

using namespace report;
using printfixture::child;
using printfixture::formResource;

// Each test gets a fresh store, 250 rows and a report from init, and cleanup puts back the globals
// the tests change, so no test sees another's placement or switches.
class TestPrintPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pageKeys_data();
    void pageKeys();
    void scrollKeys();
    void escapeCloses();
    void withoutStoreMaximisedAndNothingKept();
    void placementKeptPerReport();
    void reactivationKeepsWhatTheUserDid();
    void leastSizeAndPrintButton();
    void paintsThePage();
    void cancelWhileThePagesAreCounted();

private:
    // Waits until the window is really exposed, so geometry, visibility and key checks run against
    // a mapped window and not one still being created.
    void show(TppPrintPreview1 &p);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<XmlFileStorage> m_store;
    std::unique_ptr<fixture::Rows> m_rows;
    std::unique_ptr<Report> m_report;
};

// Installs the store as the global rbStorage, so a preview reads and writes its placement under
// the report's document name; 250 numbered rows with one detail field give the five pages that
// pageKeys counts on.
void TestPrintPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<XmlFileStorage>();
    m_store->setRootName(QStringLiteral("MainRoot"));
    // rbStorage is a plain pointer into m_store, so cleanup must clear it before the store is
    // destroyed.
    rbStorage = m_store.get();
    m_rows = std::make_unique<fixture::Rows>(fixture::numberedRows(250));
    m_report = std::make_unique<Report>();
    formResource(*m_report, QStringLiteral("Relatório de Conversões"));
    m_report->setDataSet(&m_rows->dataSet);
    m_report->detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 2, 0, 1, 0.2);
}

// Clears rbStorage and restores rbPreviewPrintButton, which leastSizeAndPrintButton turns off. The
// report goes before the rows because it was given the address of m_rows->dataSet.
void TestPrintPreview::cleanup()
{
    rbStorage = nullptr;
    rbPreviewPrintButton = true;
    m_report.reset();
    m_rows.reset();
    m_store.reset();
    m_dir.reset();
}

void TestPrintPreview::show(TppPrintPreview1 &p)
{
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
}

// Each row gives a start page, a key with its modifiers and the page expected after it. The rows
// cover the clamp at the first and last page and keys that must leave the page alone: End without
// Ctrl, F9 and Ctrl+Right.
void TestPrintPreview::pageKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Enter") << 2 << int(Qt::Key_Return) << none << 3;
    // Qt sends the keypad Enter with KeypadModifier, so that pairing must also move to the next
    // page.
    QTest::newRow("keypad Enter") << 2 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 3;
    QTest::newRow("Page Down") << 1 << int(Qt::Key_PageDown) << none << 2;
    QTest::newRow("Ctrl+Page Down") << 1 << int(Qt::Key_PageDown) << ctrl << 2;
    QTest::newRow("Page Down on the last") << 5 << int(Qt::Key_PageDown) << none << 5;
    QTest::newRow("Page Up") << 3 << int(Qt::Key_PageUp) << none << 2;
    QTest::newRow("Ctrl+Page Up") << 3 << int(Qt::Key_PageUp) << ctrl << 2;
    QTest::newRow("Page Up on the first") << 1 << int(Qt::Key_PageUp) << none << 1;
    QTest::newRow("Ctrl+End") << 2 << int(Qt::Key_End) << ctrl << 5;
    QTest::newRow("End alone") << 2 << int(Qt::Key_End) << none << 2;
    QTest::newRow("Ctrl+Home") << 4 << int(Qt::Key_Home) << ctrl << 1;
    QTest::newRow("F9") << 3 << int(Qt::Key_F9) << none << 3;
    QTest::newRow("Ctrl+Right") << 3 << int(Qt::Key_Right) << ctrl << 3;
}

// The key goes to the viewer itself. Besides the page, the window must stay open and the status
// label must follow; e.g. start 2 with Enter gives page 3 and the PageNoDesc text with 3 and 5.
void TestPrintPreview::pageKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    TppPrintPreview1 p(*m_report);
    show(p);
    // Precondition for the data rows: Ctrl+End expects page 5, and Page Down on 5 expects to stay
    // there.
    QCOMPARE(p.pageCount(), 5);
    p.showPage(start);
    QTest::keyClick(child(&p, "ppViewer1"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(p.currentPage(), page);
    QVERIFY(p.isVisible());
    QCOMPARE(child<QLabel>(&p, "lblStatus")->text(),
             packText(Language::PortugueseBrazil, Text::PageNoDesc).arg(page).arg(5));
}

// Without storage the window takes its default placement. Arrow keys scroll by one viewport,
// clamped to the bar's maximum: with a viewport 400 high and a maximum of 900, Down gives 400;
// with a maximum of 300, it gives 300.
void TestPrintPreview::scrollKeys()
{
    rbStorage = nullptr;
    TppPrintPreview1 p(*m_report);
    p.resize(640, 480);
    show(p);
    auto *viewer = child<QScrollArea>(&p, "ppViewer1");
    QScrollBar *v = viewer->verticalScrollBar();
    QScrollBar *h = viewer->horizontalScrollBar();
    // Without range on both bars every step would compare 0 with 0 and prove nothing.
    QVERIFY(v->maximum() > 0 && h->maximum() > 0);
    const int height = viewer->viewport()->height(), width = viewer->viewport()->width();
    QTest::keyClick(viewer, Qt::Key_Down);
    QCOMPARE(v->value(), std::min(height, v->maximum()));
    QTest::keyClick(viewer, Qt::Key_Up);
    QCOMPARE(v->value(), 0);
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(h->value(), std::min(width, h->maximum()));
    // Ctrl+Right leaves the position where the plain Right put it, and as the last check shows, it
    // does not turn the page either.
    QTest::keyClick(viewer, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(h->value(), std::min(width, h->maximum()));
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(h->value(), 0);
    QCOMPARE(p.currentPage(), 1);
}

// Escape sent to the viewer closes the whole preview, not just the viewer.
void TestPrintPreview::escapeCloses()
{
    TppPrintPreview1 p(*m_report);
    show(p);
    QTest::keyClick(child(&p, "ppViewer1"), Qt::Key_Escape);
    QVERIFY(!p.isVisible());
    // Closing keeps the placement.
    QVERIFY(m_store->valueExists(QStringLiteral("Relatório de Conversões\\Previa\\ShowCmd")));
}

// With no storage installed the preview opens maximised, and closing it writes nothing into
// m_store, which still exists but is not the global.
void TestPrintPreview::withoutStoreMaximisedAndNothingKept()
{
    rbStorage = nullptr;
    TppPrintPreview1 p(*m_report);
    show(p);
    QVERIFY(p.windowState() & Qt::WindowMaximized);
    p.close();
    QVERIFY(m_store->childNames(QStringLiteral("\\")).isEmpty());
}

// A report with no stored placement fills the usable screen. Sizes set before closing come back on
// the next open for the same document name only.
void TestPrintPreview::placementKeptPerReport()
{
    {
        TppPrintPreview1 p(*m_report);
        show(p);
        // A first preview covers the usable screen from its top-left corner, frame included.
        QCOMPARE(p.frameGeometry(), QRect(0, 0, UsableScreenWidth(), UsableScreenHeight()));
        // setGeometry sets the client area, so the stored Width is 700 and not the frame width.
        p.setGeometry(30, 40, 700, 500);
        p.close();
    }
    QCOMPARE(m_store->readInteger(QStringLiteral("Relatório de Conversões\\Previa\\Width")), 700);
    {
        TppPrintPreview1 p(*m_report);
        show(p);
        QCOMPARE(p.size(), QSize(700, 500));
        p.close();
    }
    // Another report, and one without a document name, keep their own.
    Report other;
    // A report with an empty document name stores its placement under the Previas prefix, as the
    // Width read below shows.
    formResource(other, QString());
    {
        TppPrintPreview1 p(other);
        show(p);
        QCOMPARE(p.frameGeometry(), QRect(0, 0, UsableScreenWidth(), UsableScreenHeight()));
        p.resize(660, 490);
        p.close();
    }
    QCOMPARE(m_store->readInteger(QStringLiteral("Previas\\Previa\\Width")), 660);
    QCOMPARE(m_store->readInteger(QStringLiteral("Relatório de Conversões\\Previa\\Width")), 700);
}

// A placement is stored in advance and applied when the window is shown. A later window activation
// must not apply it again and undo the user's resize.
void TestPrintPreview::reactivationKeepsWhatTheUserDid()
{
    m_store->writeInteger(QStringLiteral("Relatório de Conversões\\Previa\\ShowCmd"), 1);
    m_store->writeInteger(QStringLiteral("Relatório de Conversões\\Previa\\Width"), 700);
    m_store->writeInteger(QStringLiteral("Relatório de Conversões\\Previa\\Height"), 500);
    TppPrintPreview1 p(*m_report);
    show(p);
    QCOMPARE(p.size(), QSize(700, 500));
    p.resize(720, 520);
    // sendEvent delivers the event synchronously, so the size check runs after the handler.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&p, &activate);
    QCOMPARE(p.size(), QSize(720, 520));
}

// showNormal leaves the maximised state so that resize takes effect. The 300×200 request must be
// held at 640×480 or more, and with rbPreviewPrintButton off the print button stays hidden.
void TestPrintPreview::leastSizeAndPrintButton()
{
    rbPreviewPrintButton = false;
    TppPrintPreview1 p(*m_report);
    show(p);
    p.showNormal();
    p.resize(300, 200);
    QVERIFY(p.width() >= 640 && p.height() >= 480);
    QVERIFY(!child<QToolButton>(&p, "spbPreviewPrint")->isVisible());
}

// showPage draws into the PageView label even though the window was never shown. The pixmap must
// match a blank page at the renderer's page size and the preview's vertical DPI.
void TestPrintPreview::paintsThePage()
{
    TppPrintPreview1 p(*m_report);
    p.showPage(5);
    const QImage page = child<QLabel>(&p, "PageView")->pixmap().toImage();
    QCOMPARE(page.size(), blankPage(PageRenderer(*m_report).pageSize(), p.logicalDpiY()).size());
    // Ink on the page: the last page's rows were drawn.
    int dark = 0;
    // Only every second pixel in each direction is sampled, about a quarter of the page. More than
    // 50 pixels with gray below 128 count as printed rows.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY(dark > 50);
}

// A large report takes seconds to count before the preview opens: the status window stands
// meanwhile, and its Cancel ends the preview before it opens, without a message.
void TestPrintPreview::cancelWhileThePagesAreCounted()
{
    // Lets print() open a preview; it is removed right after print() returns so other tests don't
    // inherit it.
    RegisterPreviewer();
    // 60000 rows make the page count slow enough for the 5 ms timer to find the status window
    // before the preview could open.
    m_rows = std::make_unique<fixture::Rows>(fixture::numberedRows(60000));
    m_report->setDataSet(&m_rows->dataSet);
    m_report->deviceType = QStringLiteral("Screen");
    QString status;
    bool previewOpened = false;
    QTimer watch;
    watch.setInterval(5);
    // Runs inside the modal loops while print() blocks. A preview that appears is closed so
    // print() can return. The first status window seen has its text taken and its Cancel clicked;
    // the empty check makes that happen once.
    connect(&watch, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (qobject_cast<TppPrintPreview1 *>(w)) {
            previewOpened = true;
            w->close();
        } else if (auto *s = qobject_cast<TppPrintStatus *>(w); s && status.isEmpty()) {
            status = child<QLabel>(s, "lblStatus")->text();
            QTest::mouseClick(child<QPushButton>(s, "btnCancel"), Qt::LeftButton);
        }
    });
    watch.start();
    m_report->print();
    UnregisterPreviewer();
    // The captured text is Printing with 1, so Cancel came while the first page was being counted.
    QCOMPARE(status, packText(Language::PortugueseBrazil, Text::Printing).arg(1));
    QVERIFY(!previewOpened);
    // After Cancel no preview is left tied to the report.
    QVERIFY(!TppPrintPreview1::PreviewOf(*m_report));
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
