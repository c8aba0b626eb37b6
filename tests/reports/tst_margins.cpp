// The margins and columns dialog: which fields a report can change, what leaving a field
// applies, the arrows' steps, and that anything but OK puts the report back.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include "platform/report/Report.h"

#include "tests/reports/PrintFixture.h"

#include "reports/MarginsDialog.h"
#include "reports/PrintSettings.h"

using namespace report;
using printfixture::child;
using printfixture::formResource;
using printfixture::onModal;

namespace {

// The names match the rows' "what" column. Anything not listed (the rows use "offset") reads the
// detail band's bottomOffset, and the column count comes back as a double.
double valueOf(const Report &r, const QString &what)
{
    if (what == QLatin1String("top"))
        return r.printerSetup().marginTop;
    if (what == QLatin1String("left"))
        return r.printerSetup().marginLeft;
    if (what == QLatin1String("right"))
        return r.printerSetup().marginRight;
    if (what == QLatin1String("columns"))
        return r.columns();
    if (what == QLatin1String("width"))
        return r.columnWidth();
    if (what == QLatin1String("height"))
        return r.band(BandKind::Detail)->height;
    return r.band(BandKind::Detail)->bottomOffset;
}

// Each field has a companion widget named after it with "UpDown" appended. The arrow is that
// companion's child button named "Up" or "Down".
void step(TFormRBPrepareMargens &m, const QString &field, const char *arrow)
{
    QWidget *upDown = m.findChild<QWidget *>(field + QStringLiteral("UpDown"));
    QVERIFY(upDown);
    QTest::mouseClick(child<QToolButton>(upDown, arrow), Qt::LeftButton);
}

} // namespace

// Qt Test calls init before every test function and every data row, so each one starts from a
// fresh report.
class TestMargins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void enabledFields_data();
    void enabledFields();
    void leavingAFieldApplies_data();
    void leavingAFieldApplies();
    void refusedValuesKeepTheReport_data();
    void refusedValuesKeepTheReport();
    void arrows_data();
    void arrows();
    void anythingButOkPutsTheReportBack_data();
    void anythingButOkPutsTheReportBack();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void refusedByEnterKeepsTheFocus();
    void centredOnTheScreen();
    void miniatureSharesTheWidthWithTheSpacing_data();
    void miniatureSharesTheWidthWithTheSpacing();

private:
    void open(TFormRBPrepareMargens &m);
    std::unique_ptr<Report> m_report;
};

// The start is formResource's inch A4 with margins of 0.25 and a 0.2 detail band, plus three
// columns 2 inches wide and a spacing of 0.1. Rows rely on these numbers, for example refused
// values expecting 0.25, 3, 2.0 and 0.1.
void TestMargins::init()
{
    m_report = std::make_unique<Report>();
    formResource(*m_report, QStringLiteral("Etiquetas"));
    m_report->setColumns(3);
    m_report->setColumnWidth(2);
    m_report->detailBand()->bottomOffset = 0.1;
}

// The report is set before showing. Waiting until the window is active lets the later key clicks
// and focus changes reach it.
void TestMargins::open(TFormRBPrepareMargens &m)
{
    m.Report = m_report.get();
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
}

// With one column only the four margins are editable. With several, the column count, column width
// and spacing are too, and the height only while the detail band prints at a static height.
void TestMargins::enabledFields_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("staticBand");
    QTest::addColumn<QStringList>("enabled");
    const QStringList margins = {"edtMarginTop", "edtMarginBottom", "edtMarginLeft", "edtMarginRight"};
    QTest::newRow("one column") << 1 << true << margins;
    QTest::newRow("labels") << 3 << true
                            << margins + QStringList {"edtColumns", "edtColumnWidth", "edtAltura", "edtBottomOffset"};
    QTest::newRow("labels that stretch") << 3 << false
                                         << margins + QStringList {"edtColumns", "edtColumnWidth", "edtBottomOffset"};
}

// Each field's arrows must be enabled exactly when the field is. In inches the unit label reads
// "Polegadas", and values are formatted by floatToText, which the rows also use to build their
// expected text.
void TestMargins::enabledFields()
{
    QFETCH(int, columns);
    QFETCH(bool, staticBand);
    QFETCH(QStringList, enabled);
    m_report->setColumns(columns);
    m_report->detailBand()->printHeight = staticBand ? PrintHeight::Static : PrintHeight::Dynamic;
    TFormRBPrepareMargens m;
    open(m);
    QStringList found;
    for (QLineEdit *e : m.findChildren<QLineEdit *>()) {
        if (e->isEnabled())
            found << e->objectName();
        QCOMPARE(m.findChild<QWidget *>(e->objectName() + QStringLiteral("UpDown"))->isEnabled(), e->isEnabled());
    }
    std::sort(found.begin(), found.end());
    std::sort(enabled.begin(), enabled.end());
    QCOMPARE(found, enabled);
    QCOMPARE(child<QLabel>(&m, "Label1")->text(), QStringLiteral("Polegadas"));
    QCOMPARE(child<QLineEdit>(&m, "edtMarginTop")->text(), PrintSettings::floatToText(0.25));
}

// leaveBy packs a key and its modifiers into one int; toCombined does it for Shift+Enter and the
// keypad Enter. Text that is not a number is not refused: the rows expect columns 1 and spacing 0.
void TestMargins::leavingAFieldApplies_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("leaveBy");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("value");
    QTest::newRow("margin") << "edtMarginLeft" << PrintSettings::floatToText(1.25) << int(Qt::Key_Tab) << "left"
                            << 1.25;
    QTest::newRow("margin by Enter") << "edtMarginTop" << PrintSettings::floatToText(0.75) << int(Qt::Key_Return)
                                     << "top" << 0.75;
    // Back from the first field the focus comes round to Cancel: the value holds all the same.
    QTest::newRow("first margin by Shift+Enter") << "edtMarginTop" << PrintSettings::floatToText(0.75)
                                                 << (Qt::Key_Return | Qt::ShiftModifier).toCombined() << "top" << 0.75;
    QTest::newRow("margin by the keypad's Enter")
        << "edtMarginRight" << PrintSettings::floatToText(1.5) << (Qt::Key_Enter | Qt::KeypadModifier).toCombined()
        << "right" << 1.5;
    QTest::newRow("margin not a number") << "edtMarginTop"
                                         << "abc" << int(Qt::Key_Tab) << "top" << 0.25;
    QTest::newRow("columns") << "edtColumns"
                             << "4" << int(Qt::Key_Tab) << "columns" << 4.0;
    QTest::newRow("columns not a number") << "edtColumns"
                                          << "x" << int(Qt::Key_Return) << "columns" << 1.0;
    QTest::newRow("column width") << "edtColumnWidth" << PrintSettings::floatToText(2.5) << int(Qt::Key_Tab) << "width"
                                  << 2.5;
    QTest::newRow("height") << "edtAltura" << PrintSettings::floatToText(1.5) << int(Qt::Key_Tab) << "height" << 1.5;
    QTest::newRow("spacing not a number") << "edtBottomOffset"
                                          << "?" << int(Qt::Key_Tab) << "offset" << 0.0;
}

// The value must reach the report as soon as the field loses focus, before OK, and must still be
// there after OK.
void TestMargins::leavingAFieldApplies()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, leaveBy);
    QFETCH(QString, what);
    QFETCH(double, value);
    m_report->printerSetup().marginTop = 0.5;
    TFormRBPrepareMargens m;
    open(m);
    auto *edit = m.findChild<QLineEdit *>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // The packed int is split back with the modifier mask into the key and its modifiers.
    QTest::keyClick(edit, Qt::Key(leaveBy & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(leaveBy & Qt::KeyboardModifierMask));
    QVERIFY(!edit->hasFocus());
    QCOMPARE(valueOf(*m_report, what), value);
    QTest::mouseClick(child<QPushButton>(&m, "btnOK"), Qt::LeftButton);
    QCOMPARE(m.result(), int(QDialog::Accepted));
    QCOMPARE(valueOf(*m_report, what), value);
}

// Messages are built in Portuguese (Brazil) with packText. The value expected afterwards is init's
// unchanged one, and the spacing message names the band "ppDetailBand1".
void TestMargins::refusedValuesKeepTheReport_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    const Language pt = Language::PortugueseBrazil;
    QTest::newRow("negative margin") << "edtMarginLeft" << PrintSettings::floatToText(-1) << "left" << 0.25
                                     << packText(pt, Text::NegativeMargin).arg(packText(pt, Text::MarginLeft));
    QTest::newRow("no columns") << "edtColumns"
                                << "0"
                                << "columns" << 3.0 << packText(pt, Text::BadColumns).arg(0);
    QTest::newRow("negative column width") << "edtColumnWidth"
                                           << "-2"
                                           << "width" << 2.0 << packText(pt, Text::BadColumnWidth).arg("-2");
    QTest::newRow("negative spacing") << "edtBottomOffset"
                                      << "-1"
                                      << "offset" << 0.1 << packText(pt, Text::NegativeBandHeight).arg("ppDetailBand1");
}

// The watch is set before the Tab that raises the message box. QTRY_COMPARE waits until the box
// has been answered.
void TestMargins::refusedValuesKeepTheReport()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(double, value);
    QFETCH(QString, message);
    TFormRBPrepareMargens m;
    open(m);
    auto *edit = m.findChild<QLineEdit *>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QString shown;
    onModal<QMessageBox>([&](QMessageBox *box) {
        shown = box->text();
        box->accept();
    });
    QTest::keyClick(edit, Qt::Key_Tab);
    QTRY_COMPARE(shown, message);
    QCOMPARE(valueOf(*m_report, what), value);
    // The field shows the value put back: columns as an integer, "3", the others through
    // floatToText.
    QCOMPARE(edit->text(), what == QLatin1String("columns") ? QStringLiteral("3") : PrintSettings::floatToText(value));
}

// Worked from init in inches: margin 0.25 goes up to 0.75 and down stops at 0 instead of -0.25;
// columns 3 to 4, width 2 to 1.5, height 0.2 to 0.7. In millimetres the margin goes 0.25 to 5.25,
// while the spacing moves by 0.01 in either unit (0.1 to 0.11 or 0.09).
void TestMargins::arrows_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("value");
    const int in = int(Units::Inches), mm = int(Units::Millimeters);
    QTest::newRow("margin up an inch step") << in << "edtMarginTop"
                                            << "Up"
                                            << "top" << 0.75;
    QTest::newRow("margin down stops at 0") << in << "edtMarginTop"
                                            << "Down"
                                            << "top" << 0.0;
    QTest::newRow("margin up in millimetres") << mm << "edtMarginTop"
                                              << "Up"
                                              << "top" << 5.25;
    QTest::newRow("columns up") << in << "edtColumns"
                                << "Up"
                                << "columns" << 4.0;
    QTest::newRow("column width down") << in << "edtColumnWidth"
                                       << "Down"
                                       << "width" << 1.5;
    QTest::newRow("height up") << in << "edtAltura"
                               << "Up"
                               << "height" << 0.7;
    QTest::newRow("spacing up 0.01 in millimetres") << mm << "edtBottomOffset"
                                                    << "Up"
                                                    << "offset" << 0.11;
    QTest::newRow("spacing down") << in << "edtBottomOffset"
                                  << "Down"
                                  << "offset" << 0.09;
}

// Units are set before opening, so the dialog opens in them.
void TestMargins::arrows()
{
    QFETCH(int, units);
    QFETCH(QString, field);
    QFETCH(QString, arrow);
    QFETCH(QString, what);
    QFETCH(double, value);
    m_report->setUnits(Units(units));
    TFormRBPrepareMargens m;
    open(m);
    step(m, field, qPrintable(arrow));
    QCOMPARE(valueOf(*m_report, what), value);
    // The field shows the new value.
    const QString shown = m.findChild<QLineEdit *>(field)->text();
    QCOMPARE(shown, what == QLatin1String("columns") ? QString::number(int(value)) : PrintSettings::floatToText(value));
}

void TestMargins::anythingButOkPutsTheReportBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close button") << "close";
}

// Three arrow clicks change the report at once, as the arrows test shows; Cancel, Escape or the
// close button must then undo them. The columns (3) and detail height (0.2) are init's values.
void TestMargins::anythingButOkPutsTheReportBack()
{
    QFETCH(QString, how);
    const PrinterSetup before = m_report->printerSetup();
    TFormRBPrepareMargens m;
    open(m);
    step(m, QStringLiteral("edtColumns"), "Up");
    step(m, QStringLiteral("edtAltura"), "Up");
    step(m, QStringLiteral("edtMarginRight"), "Up");
    // A margin typed and then Cancel: the typed text is never applied.
    auto *top = child<QLineEdit>(&m, "edtMarginTop");
    top->setFocus();
    top->selectAll();
    QTest::keyClicks(top, PrintSettings::floatToText(2));
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(child<QPushButton>(&m, "btnCancel"), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(top, Qt::Key_Escape);
    else
        m.close();
    QVERIFY(!m.isVisible());
    QCOMPARE(m_report->printerSetup().marginTop, before.marginTop);
    QCOMPARE(m_report->printerSetup().marginRight, before.marginRight);
    QCOMPARE(m_report->columns(), 3);
    QCOMPARE(m_report->band(BandKind::Detail)->height, 0.2);
}

void TestMargins::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("right");
    QTest::newRow("Ok keeps") << "btnOK" << int(QDialog::Accepted) << 0.75;
    QTest::newRow("Cancelar puts back") << "btnCancel" << int(QDialog::Rejected) << 0.25;
}

// No button is a default, so Return acts only on the button that has focus. Accepting keeps the
// right margin at 0.75; rejecting puts back init's 0.25.
void TestMargins::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(double, right);
    TFormRBPrepareMargens m;
    open(m);
    for (QPushButton *b : m.findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
    auto *edit = child<QLineEdit>(&m, "edtMarginRight");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, PrintSettings::floatToText(0.75));
    auto *b = m.findChild<QPushButton *>(button);
    // Tab to the button as a user would; the margin is applied on the way (unless to Cancel).
    while (QApplication::focusWidget() != b)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Return goes to the focused button itself, the way a user pressing Enter on it would.
    QTest::keyClick(b, Qt::Key_Return);
    QVERIFY(!m.isVisible());
    QCOMPARE(m.result(), result);
    QCOMPARE(m_report->printerSetup().marginRight, right);
}

// Shift+Return on a negative margin must raise exactly one message, not one for the key and
// another for the lost focus. Focus stays in the field, and both the value and the text are back
// at 0.25.
void TestMargins::refusedByEnterKeepsTheFocus()
{
    TFormRBPrepareMargens m;
    open(m);
    auto *edit = child<QLineEdit>(&m, "edtMarginTop");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, PrintSettings::floatToText(-1));
    int shown = 0;
    onModal<QMessageBox>([&](QMessageBox *box) {
        ++shown;
        box->accept();
    });
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(shown, 1);
    QCOMPARE(m.focusWidget(), edit);
    QCOMPARE(m_report->printerSetup().marginTop, 0.25);
    QCOMPARE(edit->text(), PrintSettings::floatToText(0.25));
}

void TestMargins::centredOnTheScreen()
{
    // Opened from a window in a corner, it still stands in the middle of the screen.
    QWidget opener;
    opener.setGeometry(10, 10, 200, 150);
    opener.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opener));
    TFormRBPrepareMargens m(&opener);
    open(m);
    // Expected centre: the centre of the screen's available area, not of the opener at (10,10).
    const QPoint centre = m.screen()->availableGeometry().center();
    QVERIFY2(
        (m.frameGeometry().center() - centre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1,%2").arg(m.frameGeometry().center().x()).arg(m.frameGeometry().center().y())));
}

void TestMargins::miniatureSharesTheWidthWithTheSpacing_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("lines");
    QTest::newRow("two labels, no spacing") << 2 << 0.0 << 1;
    QTest::newRow("two labels an inch apart") << 2 << 1.0 << 2;
    QTest::newRow("one column") << 1 << 1.0 << 0;
}

// With two columns, no spacing gives one line and an inch of spacing gives two (the gap's edges);
// one column gives none.
void TestMargins::miniatureSharesTheWidthWithTheSpacing()
{
    QFETCH(int, columns);
    QFETCH(double, spacing);
    QFETCH(int, lines);
    m_report->setColumns(columns);
    m_report->setColumnWidth(1); // not the miniature's business: the columns share the page
    m_report->detailBand()->bottomOffset = spacing;
    TFormRBPrepareMargens m;
    open(m);
    QWidget *page = m.findChild<QWidget *>(QStringLiteral("PageImage"));
    QVERIFY(page);
    const QImage image = page->grab().toImage();
    // The gray lines between the columns, as x positions.
    const QRgb gray = QColor(Qt::gray).rgb();
    QList<int> xs;
    // Columns are scanned left to right, each x counting once at its first gray pixel. Adjacent x
    // values merge into one line, since only x > last + 1 starts a new one.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == gray) {
                if (xs.isEmpty() || x > xs.last() + 1)
                    xs << x;
                break;
            }
    QCOMPARE(xs.size(), lines);
    if (lines == 0)
        return;
    // The paper's edges, black, across the middle: A4 is 8.27 inches wide.
    int paperLeft = -1, paperRight = -1;
    // The black paper edges are read along the middle row, away from the top and bottom edges.
    const int row = image.height() / 2;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, row) == QColor(Qt::black).rgb()) {
            if (paperLeft < 0)
                paperLeft = x;
            paperRight = x;
        }
    QVERIFY(paperRight > paperLeft);
    // Side by side around the middle of the page, an inch apart where asked.
    const double middle = (xs.first() + xs.last()) / 2.0;
    QVERIFY2(std::abs(middle - (paperLeft + paperRight) / 2.0) <= 2, qPrintable(QString::number(middle)));
    if (lines == 2) {
        // Pixels per inch follow from the paper width. For a paper 300 px wide, an inch is about
        // 36.3 px and the tolerance is max(3, 3.63) = 3.63 px.
        const double inch = (paperRight - paperLeft) / 8.27;
        QVERIFY2(std::abs((xs.last() - xs.first()) - inch) <= std::max(3.0, inch * 0.1),
                 qPrintable(QString::number(xs.last() - xs.first())));
    }
}

// The dialog is a widget, so a full QApplication is needed.
QTEST_MAIN(TestMargins)
#include "tst_margins.moc"
