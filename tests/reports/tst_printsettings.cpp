// Stored print settings per document name, their restore, the print entry and opening the
// result of a print to a file.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/report/Device.h"
#include "platform/report/Report.h"
#include "platform/storage/XmlFileStorage.h"

#include "tests/reports/PrintFixture.h"

#include "reports/PrintEntry.h"
#include "reports/PrintGlobals.h"
#include "reports/PrintSettings.h"

using namespace report;
using printfixture::formResource;

namespace {

// Every value of the settings as text, absent ones as "-", to compare two at once.
QStringList describe(const PrintSettings &s)
{
    // Numbers, texts and flags each become text, flags as 0 or 1, and an absent value becomes "-",
    // so one QCOMPARE of two lists checks all thirteen fields and names the one that differs.
    auto num = [](const std::optional<double> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    auto text = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("-"); };
    auto flag = [](const std::optional<bool> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return {num(s.marginTop),   num(s.marginBottom),
            num(s.marginLeft),  num(s.marginRight),
            num(s.columnWidth), s.columns ? QString::number(*s.columns) : QStringLiteral("-"),
            flag(s.collation),  flag(s.displayAfterGenerated),
            text(s.copies),     text(s.fileName),
            text(s.paperName),  text(s.orientation),
            text(s.printerName)};
}

} // namespace

// Each test gets a file-backed store in a temporary folder as the global rbStorage. The tests that
// change PATH to control which xdg-open runs get it put back in cleanup.
class TestPrintSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstPrintKeepsTheFormValues();
    void settingsRoundTripThroughTheFile_data();
    void settingsRoundTripThroughTheFile();
    void orientationText_data();
    void orientationText();
    void fractionsFollowTheDecimalSeparator_data();
    void fractionsFollowTheDecimalSeparator();
    void badStoredNumbersKeepTheReportsValues();
    void copiesOnlyWhenKept();
    void printReportWithoutDialog();
    void printReportWithDialog();
    void openPrintResultOpensTheFile();
    void openPrintResultNeverOpensPrinterFiles();
    void openPrintResultListsEveryPage();
    void openPrintResultFailureIsShown_data();
    void openPrintResultFailureIsShown();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<XmlFileStorage> m_store;
    QByteArray m_path;
};

// The store saves to a file in the temporary folder, and PATH is saved here because several tests
// replace it.
void TestPrintSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<XmlFileStorage>();
    m_store->setRootName(QStringLiteral("MainRoot"));
    m_store->setFileName(m_dir->filePath(QStringLiteral("Quilvesta.xml")));
    rbStorage = m_store.get();
    m_path = qgetenv("PATH");
}

// rbResetSwitches, the dialog runner and PATH are put back, so a switch or script set by one test
// cannot leak into the next.
void TestPrintSettings::cleanup()
{
    rbStorage = nullptr;
    rbResetSwitches();
    SetPrintDialogRunner(nullptr);
    qputenv("PATH", m_path);
    m_store.reset();
    m_dir.reset();
}

// With nothing stored for this name, the restore must keep the form's margins and paper and the
// orientation set in code. Copies and columns end up 1 and column width 0.0.
void TestPrintSettings::firstPrintKeepsTheFormValues()
{
    Report r;
    formResource(r, QStringLiteral("Relatório de Filtros"));
    r.printerSetup().orientation = Orientation::Landscape;
    const PrinterSetup before = r.printerSetup();
    // Constructing the restore is what applies the stored settings; the checks that follow read
    // the report right after it.
    TrbRestore restore(r);
    const PrinterSetup &after = r.printerSetup();
    QCOMPARE(after.marginTop, before.marginTop);
    QCOMPARE(after.marginLeft, before.marginLeft);
    QCOMPARE(after.paperName, before.paperName);
    QCOMPARE(after.orientation, Orientation::Landscape);
    QCOMPARE(after.copies, 1);
    QCOMPARE(r.columns(), 1);
    QCOMPARE(r.columnWidth(), 0.0);
}

// Names with blanks, accents, doubled blanks, underscores, digits and punctuation check that keys
// built from a document name survive the XML file and come back to the same entry.
void TestPrintSettings::settingsRoundTripThroughTheFile_data()
{
    QTest::addColumn<QString>("documentName");
    QTest::newRow("blanks and accents") << "Relatório de Aplicações";
    QTest::newRow("double blanks") << "Referência  Cruzada";
    QTest::newRow("underscores and digits") << "1_Relação_x41_";
    QTest::newRow("punctuation") << "Conversões (OEM) & preços: 100%";
}

void TestPrintSettings::settingsRoundTripThroughTheFile()
{
    QFETCH(QString, documentName);
    PrintSettings s;
    s.marginTop = 0.5;
    s.marginBottom = 0.75;
    s.marginLeft = 0.125;
    s.marginRight = 1;
    s.columnWidth = 2.5;
    s.columns = 3;
    s.collation = true;
    s.displayAfterGenerated = false;
    s.copies = QStringLiteral("2");
    s.fileName = QStringLiteral("/tmp/saída/relatório.pdf");
    s.paperName = QStringLiteral("Letter");
    s.orientation = QStringLiteral("Paisagem");
    s.printerName = QStringLiteral("qv pdf");
    // The second document's name extends the first, so a key mix-up between a name and its prefix
    // would show in the check of columns 7.
    s.save(*m_store, documentName);
    // Another document's settings stay apart.
    PrintSettings other;
    other.columns = 7;
    other.save(*m_store, documentName + QStringLiteral(" 2"));
    // The store is written to disk and then read by a second store on the same file, so the values
    // compared come from the file and not from memory.
    m_store->save();

    // The file is well-formed XML and reads back to the same values.
    QFile file(m_store->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Reading to the end is needed for hasError to catch a fault anywhere in the file.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    XmlFileStorage again;
    again.setRootName(QStringLiteral("MainRoot"));
    again.setFileName(m_store->fileName());
    const PrintSettings back = PrintSettings::load(again, documentName);
    QCOMPARE(describe(back), describe(s));
    QCOMPARE(PrintSettings::load(again, documentName + QStringLiteral(" 2")).columns, std::optional<int>(7));

    // And a restore puts them on a report of that name.
    rbStorage = &again;
    Report r;
    formResource(r, documentName);
    TrbRestore restore(r);
    QCOMPARE(r.printerSetup().marginTop, 0.5);
    QCOMPARE(r.printerSetup().marginRight, 1.0);
    QCOMPARE(r.columnWidth(), 2.5);
    QCOMPARE(r.columns(), 3);
    QCOMPARE(r.printerSetup().collation, true);
    // The copies text "2" arrives on the report as the integer 2.
    QCOMPARE(r.printerSetup().copies, 2);
    QCOMPARE(r.printerSetup().paperName, QStringLiteral("Letter"));
    // The stored text Paisagem becomes Landscape, while the stored printer name is not applied to
    // the report.
    QCOMPARE(r.printerSetup().orientation, Orientation::Landscape);
    QCOMPARE(r.printerSetup().printerName, QString()); // the printer is the dialog's business
}

// Retrato in any letter case gives portrait, and any other non-empty text gives landscape, even
// Portrait. An empty text leaves the start value, which is why each row starts on the opposite
// side where it can.
void TestPrintSettings::orientationText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    const int portrait = int(Orientation::Portrait), landscape = int(Orientation::Landscape);
    QTest::newRow("Retrato") << "Retrato" << landscape << portrait;
    QTest::newRow("RETRATO") << "RETRATO" << landscape << portrait;
    QTest::newRow("Paisagem") << "Paisagem" << portrait << landscape;
    QTest::newRow("other text") << "Portrait" << portrait << landscape;
    QTest::newRow("empty") << "" << landscape << landscape;
}

void TestPrintSettings::orientationText()
{
    QFETCH(QString, stored);
    QFETCH(int, start);
    QFETCH(int, expected);
    m_store->writeString(PrintSettings::keyPath(QStringLiteral("Doc"), QStringLiteral("ComboOrientacao")), stored);
    Report r;
    formResource(r, QStringLiteral("Doc"));
    r.printerSetup().orientation = Orientation(start);
    TrbRestore restore(r);
    QCOMPARE(int(r.printerSetup().orientation), expected);
}

// A value of -1 means textToFloat must give nothing. Only the locale's own decimal separator is
// accepted, and group separators are refused: 1,250 in en_US fails.
void TestPrintSettings::fractionsFollowTheDecimalSeparator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // -1: does not convert
    QTest::newRow("pt comma") << "pt_BR"
                              << "0,25" << 0.25;
    QTest::newRow("pt point") << "pt_BR"
                              << "0.25" << -1.0;
    QTest::newRow("C point") << "C"
                             << "0.25" << 0.25;
    QTest::newRow("C comma") << "C"
                             << "0,25" << -1.0;
    QTest::newRow("C grouping") << "en_US"
                                << "1,250" << -1.0;
    QTest::newRow("not a number") << "C"
                                  << "abc" << -1.0;
}

void TestPrintSettings::fractionsFollowTheDecimalSeparator()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    const QLocale l(locale);
    const std::optional<double> read = PrintSettings::textToFloat(text, l);
    // Conversion must succeed exactly for the rows with a real value.
    QCOMPARE(read.has_value(), value >= 0);
    if (read) {
        QCOMPARE(*read, value);
        // The reverse conversion must give back the very text, e.g. 0.25 in pt_BR gives "0,25", so
        // stored values round-trip unchanged.
        QCOMPARE(PrintSettings::floatToText(value, l), text);
    }
}

// Stored values that don't convert leave the report's own values. A text that converts, written
// with floatToText in the system locale, is applied.
void TestPrintSettings::badStoredNumbersKeepTheReportsValues()
{
    const QString doc = QStringLiteral("Relatório de Conversões");
    // The separator the system locale does not use is picked: with a comma locale, 0.5 is stored,
    // and it must fail to convert.
    const QString comma =
        QLocale::system().decimalPoint() == QLatin1String(",") ? QStringLiteral("0.5") : QStringLiteral("0,5");
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("edtMarginTop")), comma);
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("edtMarginLeft")), QStringLiteral("abc"));
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("edtMarginRight")),
                         PrintSettings::floatToText(0.75));
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("Colunas1")), QStringLiteral("abc"));
    // An unknown paper name keeps the form's A4.
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("PaperName")), QStringLiteral("No Such Paper"));
    Report r;
    formResource(r, doc);
    TrbRestore restore(r);
    QCOMPARE(r.printerSetup().marginTop, 0.25);
    QCOMPARE(r.printerSetup().marginLeft, 0.25);
    QCOMPARE(r.printerSetup().marginRight, 0.75);
    QCOMPARE(r.columns(), 1);
    QCOMPARE(r.printerSetup().paperName, QStringLiteral("A4"));

    // A stored column count of 0 does not replace the 2 set on the report, while the paper name
    // Carta is taken.
    m_store->writeInteger(PrintSettings::keyPath(doc, QStringLiteral("Colunas1")), 0);
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("PaperName")), QStringLiteral("Carta"));
    r.setColumns(2);
    TrbRestore again(r);
    QCOMPARE(r.columns(), 2);
    QCOMPARE(r.printerSetup().paperName, QStringLiteral("Carta"));
}

// A stored copy count is applied only while rbKeepCopies is on. With no storage installed nothing
// is read, so the report keeps its 1 copy.
void TestPrintSettings::copiesOnlyWhenKept()
{
    m_store->writeString(PrintSettings::keyPath(QStringLiteral("Doc"), QStringLiteral("edtCopies\\Value")),
                         QStringLiteral("3"));
    Report r;
    formResource(r, QStringLiteral("Doc"));
    rbKeepCopies = false;
    {
        // Each restore lives in its own block, so it has ended before the copies are checked.
        TrbRestore restore(r);
    }
    QCOMPARE(r.printerSetup().copies, 1);
    rbKeepCopies = true;
    {
        TrbRestore restore(r);
    }
    QCOMPARE(r.printerSetup().copies, 3);

    rbStorage = nullptr;
    r.printerSetup().copies = 1;
    {
        TrbRestore restore(r);
    }
    QCOMPARE(r.printerSetup().copies, 1);
}

// With the dialog off the PDF device writes the file, and the stored orientation is applied first.
// The run turns five switches back on, but it leaves rbRestoreFileName and rbPreviewPrintButton as
// the caller set them.
void TestPrintSettings::printReportWithoutDialog()
{
    const QString doc = QStringLiteral("Relatório de Filtros");
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("ComboOrientacao")), QStringLiteral("Paisagem"));
    Report r;
    formResource(r, doc);
    r.showPrintDialog = false;
    r.deviceType = QStringLiteral("PDF");
    r.textFileName = m_dir->filePath(QStringLiteral("filtros.pdf"));
    rbFocusOK = rbShowPreviewButton = rbShowMarginsButton = rbRestorePrinter = rbKeepCopies = false;
    rbRestoreFileName = rbPreviewPrintButton = false;
    PrintReport(r);
    QVERIFY(QFile::exists(r.textFileName));
    QCOMPARE(r.printerSetup().orientation, Orientation::Landscape);
    QVERIFY(rbFocusOK && rbShowPreviewButton && rbShowMarginsButton && rbRestorePrinter && rbKeepCopies);
    QVERIFY(!rbRestoreFileName && !rbPreviewPrintButton); // these two keep their value
    // These two are set back by hand because the print run does not reset them.
    rbRestoreFileName = rbPreviewPrintButton = true;

    // A failed run reports its error, and the switches are still reset.
    r.deviceType = QStringLiteral("Nothing");
    rbFocusOK = false;
    // An unknown device type makes PrintReport throw, and the switches are still reset afterwards.
    QVERIFY_THROWS_EXCEPTION(Exception, PrintReport(r));
    QVERIFY(rbFocusOK);
}

// The dialog runner is called once with the same report, and a switch it changes is reset when the
// print ends.
void TestPrintSettings::printReportWithDialog()
{
    Report r;
    formResource(r, QStringLiteral("Doc"));
    int shown = 0;
    SetPrintDialogRunner([&](Report &report) {
        QCOMPARE(&report, &r);
        ++shown;
        rbShowMarginsButton = false;
    });
    PrintReport(r);
    QCOMPARE(shown, 1);
    QVERIFY(rbShowMarginsButton);
}

void TestPrintSettings::openPrintResultOpensTheFile()
{
    // A stand-in for xdg-open that writes down its arguments and its folder.
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    // A script named xdg-open is put first on PATH. It appends the argument count and the first
    // argument to a log, so the test can see exactly what was launched.
    QDir().mkpath(bin);
    const QString log = m_dir->filePath(QStringLiteral("open.log"));
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.toLocal8Bit() + ':' + m_path);

    Report r;
    formResource(r, QStringLiteral("Doc"));
    r.showPrintDialog = false;
    r.deviceType = QStringLiteral("pdf");
    const QString folder = m_dir->filePath(QStringLiteral("saída com espaço"));
    QDir().mkpath(folder);
    // A folder with blanks and an accent and a name starting with a dash must reach the opener
    // unchanged as a single argument, as the logged "1|" and full path show.
    r.textFileName = folder + QStringLiteral("/-relatório.pdf");
    // Opening the result must not leave the process in another current directory.
    const QString before = QDir::currentPath();
    r.onPrintingComplete = [&] { OpenPrintResult(r, true); };
    PrintReport(r);
    QCOMPARE(rbExportedFiles, r.textFileName);
    QCOMPARE(QDir::currentPath(), before);
    // The opener runs on its own after printing ends, so the log is polled until it has been
    // written.
    QTRY_VERIFY(QFileInfo(log).size() > 0);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("1|") + r.textFileName);
    QTest::qWait(100); // xdg-open's exit has been heard: a success shows nothing
    QVERIFY(!QApplication::activeModalWidget());

    // Without display nothing is opened, but the files are still listed.
    f.close();
    QFile::remove(log);
    // With false the files are still listed but nothing is launched; the 200 ms wait gives any
    // launch time to write the log.
    r.onPrintingComplete = [&] { OpenPrintResult(r, false); };
    PrintReport(r);
    QCOMPARE(rbExportedFiles, r.textFileName);
    QTest::qWait(200);
    QVERIFY(!QFile::exists(log));
}

void TestPrintSettings::openPrintResultNeverOpensPrinterFiles()
{
    // With no opener on PATH, any attempt to open would end in an error box, so its absence shows
    // no launch was tried.
    qputenv("PATH", QByteArray("/nonexistent")); // an attempt to open would show an error box
    Report r;
    formResource(r, QStringLiteral("Doc"));
    r.showPrintDialog = false;
    // A printer file is listed in rbExportedFiles but is never handed to an opener, even with
    // true.
    r.deviceType = QStringLiteral("PrinterFile");
    r.textFileName = m_dir->filePath(QStringLiteral("saida.prn"));
    r.onPrintingComplete = [&] { OpenPrintResult(r, true); };
    PrintReport(r);
    QCOMPARE(rbExportedFiles, r.textFileName);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestPrintSettings::openPrintResultListsEveryPage()
{
    qputenv("PATH", QByteArray("/nonexistent"));
    Report r;
    formResource(r, QStringLiteral("Doc"));
    r.detailBand()->height = 6;
    r.showPrintDialog = false;
    // PNG output numbers its page files, so pagina.png becomes pagina1.png, and that is what gets
    // listed.
    r.deviceType = QStringLiteral("PNG");
    r.textFileName = m_dir->filePath(QStringLiteral("pagina.png"));
    r.onPrintingComplete = [&] { OpenPrintResult(r, false); };
    PrintReport(r);
    QCOMPARE(rbExportedFiles, m_dir->filePath(QStringLiteral("pagina1.png")));

    // No file device in use: nothing listed.
    rbExportedFiles = QStringLiteral("old");
    Report none;
    OpenPrintResult(none, true);
    QCOMPARE(rbExportedFiles, QString());
}

void TestPrintSettings::openPrintResultFailureIsShown_data()
{
    // xdg-open's own exit codes: 3 no application for the type, 4 the application failed.
    QTest::addColumn<int>("exitCode");
    // -1 stands for running with no xdg-open on PATH at all, instead of a script that exits with a
    // code.
    QTest::newRow("no xdg-open") << -1;
    QTest::newRow("no application for the type") << 3;
    QTest::newRow("the application failed") << 4;
}

void TestPrintSettings::openPrintResultFailureIsShown()
{
    QFETCH(int, exitCode);
    if (exitCode < 0) {
        qputenv("PATH", QByteArray("/nonexistent"));
    } else {
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script only exits with the given code, so the failure path is taken without any real
        // application.
        script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toLocal8Bit() + ':' + m_path);
    }
    Report r;
    formResource(r, QStringLiteral("Doc"));
    r.showPrintDialog = false;
    r.deviceType = QStringLiteral("HTML");
    r.textFileName = m_dir->filePath(QStringLiteral("relatorio.html"));
    QString shown;
    QTimer timer;
    // Polls every 20 ms for a modal message box, keeps its text and accepts it, so PrintReport is
    // not left waiting on the box.
    connect(&timer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    timer.start(20);
    r.onPrintingComplete = [&] { OpenPrintResult(r, true); };
    PrintReport(r);
    // The message appears only after the opener's exit has been seen, hence the polling compare.
    // It gives the file name in quotes.
    QTRY_COMPARE(shown, QStringLiteral("Não pode abrir o arquivo \"%1\"").arg(r.textFileName));
    QVERIFY(QFile::exists(r.textFileName)); // the print itself stands
}

QTEST_MAIN(TestPrintSettings)
#include "tst_printsettings.moc"
