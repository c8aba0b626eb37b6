// The margins and columns dialog: which fields a report can change, what leaving a field
// applies, the arrows' steps, and that anything but OK puts the report back.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "platform/report/Report.h"

#include "tests/reports/PrintFixture.h"

#include "reports/PrintSettings.h"
#include "reports/RBPrepare5Margens.h"

using namespace report;
using printfixture::child;
using printfixture::formResource;
using printfixture::onModal;

namespace {

double valueOf(const Report &r, const QString &what)
{
    if (what == QLatin1String("top"))
        return r.printerSetup().marginTop;
    if (what == QLatin1String("left"))
        return r.printerSetup().marginLeft;
    if (what == QLatin1String("columns"))
        return r.columns();
    if (what == QLatin1String("width"))
        return r.columnWidth();
    if (what == QLatin1String("height"))
        return r.band(BandKind::Detail)->height;
    return r.band(BandKind::Detail)->bottomOffset;
}

void step(TFormRBPrepareMargens &m, const QString &field, const char *arrow)
{
    QWidget *upDown = m.findChild<QWidget *>(field + QStringLiteral("UpDown"));
    QVERIFY(upDown);
    QTest::mouseClick(child<QToolButton>(upDown, arrow), Qt::LeftButton);
}

} // namespace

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

private:
    void open(TFormRBPrepareMargens &m);
    std::unique_ptr<Report> m_report;
};

void TestMargins::init()
{
    m_report = std::make_unique<Report>();
    formResource(*m_report, QStringLiteral("Etiquetas"));
    m_report->setColumns(3);
    m_report->setColumnWidth(2);
    m_report->detailBand()->bottomOffset = 0.1;
}

void TestMargins::open(TFormRBPrepareMargens &m)
{
    m.Report = m_report.get();
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
}

void TestMargins::enabledFields_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("staticBand");
    QTest::addColumn<QStringList>("enabled");
    const QStringList margins = {"edtMarginTop", "edtMarginBottom", "edtMarginLeft", "edtMarginRight"};
    QTest::newRow("one column") << 1 << true << margins;
    QTest::newRow("labels") << 3 << true << margins + QStringList{"edtColumns", "edtColumnWidth", "edtAltura", "edtBottomOffset"};
    QTest::newRow("labels that stretch") << 3 << false << margins + QStringList{"edtColumns", "edtColumnWidth", "edtBottomOffset"};
}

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

void TestMargins::leavingAFieldApplies_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("leaveBy");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("value");
    QTest::newRow("margin") << "edtMarginLeft" << PrintSettings::floatToText(1.25) << int(Qt::Key_Tab) << "left" << 1.25;
    QTest::newRow("margin by Enter") << "edtMarginTop" << PrintSettings::floatToText(0.75) << int(Qt::Key_Return) << "top" << 0.75;
    QTest::newRow("margin not a number") << "edtMarginTop" << "abc" << int(Qt::Key_Tab) << "top" << 0.25;
    QTest::newRow("columns") << "edtColumns" << "4" << int(Qt::Key_Tab) << "columns" << 4.0;
    QTest::newRow("columns not a number") << "edtColumns" << "x" << int(Qt::Key_Return) << "columns" << 1.0;
    QTest::newRow("column width") << "edtColumnWidth" << PrintSettings::floatToText(2.5) << int(Qt::Key_Tab) << "width" << 2.5;
    QTest::newRow("height") << "edtAltura" << PrintSettings::floatToText(1.5) << int(Qt::Key_Tab) << "height" << 1.5;
    QTest::newRow("spacing not a number") << "edtBottomOffset" << "?" << int(Qt::Key_Tab) << "offset" << 0.0;
}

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
    QTest::keyClick(edit, Qt::Key(leaveBy));
    QVERIFY(!edit->hasFocus());
    QCOMPARE(valueOf(*m_report, what), value);
    QTest::mouseClick(child<QPushButton>(&m, "btnOK"), Qt::LeftButton);
    QCOMPARE(m.result(), int(QDialog::Accepted));
    QCOMPARE(valueOf(*m_report, what), value);
}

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
    QTest::newRow("no columns") << "edtColumns" << "0" << "columns" << 3.0 << packText(pt, Text::BadColumns).arg(0);
    QTest::newRow("negative column width") << "edtColumnWidth" << "-2" << "width" << 2.0 << packText(pt, Text::BadColumnWidth).arg("-2");
    QTest::newRow("negative spacing") << "edtBottomOffset" << "-1" << "offset" << 0.1
                                      << packText(pt, Text::NegativeBandHeight).arg("ppDetailBand1");
}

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
    QCOMPARE(edit->text(), what == QLatin1String("columns") ? QStringLiteral("3") : PrintSettings::floatToText(value));
}

void TestMargins::arrows_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("value");
    const int in = int(Units::Inches), mm = int(Units::Millimeters);
    QTest::newRow("margin up an inch step") << in << "edtMarginTop" << "Up" << "top" << 0.75;
    QTest::newRow("margin down stops at 0") << in << "edtMarginTop" << "Down" << "top" << 0.0;
    QTest::newRow("margin up in millimetres") << mm << "edtMarginTop" << "Up" << "top" << 5.25;
    QTest::newRow("columns up") << in << "edtColumns" << "Up" << "columns" << 4.0;
    QTest::newRow("column width down") << in << "edtColumnWidth" << "Down" << "width" << 1.5;
    QTest::newRow("height up") << in << "edtAltura" << "Up" << "height" << 0.7;
    QTest::newRow("spacing up 0.01 in millimetres") << mm << "edtBottomOffset" << "Up" << "offset" << 0.11;
    QTest::newRow("spacing down") << in << "edtBottomOffset" << "Down" << "offset" << 0.09;
}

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

QTEST_MAIN(TestMargins)
#include "tst_margins.moc"
