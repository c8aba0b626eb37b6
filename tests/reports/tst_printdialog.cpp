// The print dialog as a user drives it: settings through the user settings file, the margins
// dialog, file outputs without a printer, page choices, the preview button and cancelling a
// long run.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "platform/report/Report.h"
#include "platform/storage/XmlFileStorage.h"

#include "tests/platform/report/ReportFixture.h"
#include "tests/reports/PrintFixture.h"

#include "reports/MarginsDialog.h"
#include "reports/PrintDialog.h"
#include "reports/PrintEntry.h"
#include "reports/PrintGlobals.h"
#include "reports/PrintPreview.h"
#include "reports/PrintSettings.h"
#include "reports/PrintStatus.h"

using namespace report;
using printfixture::child;
using printfixture::formResource;
using printfixture::onModal;

namespace {

// Points at the temporary folder that main makes and sets as HOME. Tests compare the documents
// folder and the "default.prn" path against it, so that no file lands outside the test's own home.
// It is set before the QApplication exists and stays valid for the whole run.
QTemporaryDir *home = nullptr;

// Selects an output type by its item data rather than its shown text, then emits activated by
// hand, because setCurrentIndex alone raises only currentIndexChanged. A handler tied to either
// signal then runs. A failing QVERIFY here returns from this helper only: the test is marked
// failed, but the caller goes on.
void chooseType(TppPrintDialog55 *d, const QString &type)
{
    auto *types = child<QComboBox>(d, "cbxPrintToFileTypes");
    const int at = types->findData(type);
    QVERIFY(at >= 0);
    types->setCurrentIndex(at);
    Q_EMIT types->activated(at);
}

// Clicks a push button found by object name under w. The click is delivered synchronously, so a
// modal window the button opens runs and closes inside this call.
void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// Counts the pages of a PDF by running the external pdfinfo tool and reading its "Pages:" line.
// For example, "Pages:          3" gives 3. Output with no such line, as when the file is absent,
// gives -1, so a comparison with a real count fails.
int pdfPages(const QString &file)
{
    const QString info = fixture::run(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// Each private slot is one test. QtTest calls init before and cleanup after every test, and runs a
// test with a _data slot once per row of that slot.
class TestPrintDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void settingsRoundTripThroughTheUserFile();
    void margensSurviveReactivation();
    void fileTypeChoices();
    void emptyDocumentNameStoresNothing();
    void printerFileWithoutNameWritesDefaultPrn();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void pageChoice_data();
    void pageChoice();
    void refusedChoicesKeepTheDialogOpen_data();
    void refusedChoicesKeepTheDialogOpen();
    void visualizarPreviewsAndPutsTheReportBack();
    void printFromThePreview();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void cancelBeforeTheFirstPage_data();
    void cancelBeforeTheFirstPage();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void pageAndCollateKeys_data();
    void pageAndCollateKeys();
    void printDialogCreateFires();
    void fileChooserOffersTheChosenType();

private:
    // Builds a path inside this test's temporary folder, which init makes anew for every test.
    QString out(const QString &name) const { return m_dir->filePath(name); }
    void makeStore();
    // Folder for every file a test writes, including the user settings file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<XmlFileStorage> m_store;
    // Owns the data set the report reads. It must outlive any use of m_report, and cancel tests
    // swap it for a larger one.
    std::unique_ptr<fixture::Rows> m_rows;
    // Owned here by a raw pointer and deleted in cleanup.
    Report *m_report = nullptr;
    // Watchers from onModal for windows that may never open in a given test. Cleanup deletes any
    // still alive, so none reacts to a window in a later test.
    QList<QPointer<QObject>> m_watches;
};

// Runs once before all tests, so every PrintReport call below can open the registered dialog and
// previewer.
void TestPrintDialog::initTestCase()
{
    RegisterPrintDialog();
    RegisterPreviewer();
}

// Loads the user file only when it exists, so the first call in a test starts empty and a later
// call reads back what save wrote. Resetting m_store destroys the previous store, which is why the
// global rbStorage is pointed at the new one right after. The tests read printing's stored
// settings from this store.
void TestPrintDialog::makeStore()
{
    m_store = std::make_unique<XmlFileStorage>();
    m_store->setRootName(QStringLiteral("MainRoot"));
    m_store->setFileName(out(QStringLiteral("Quilvesta_user.xml")));
    if (QFileInfo::exists(m_store->fileName()))
        m_store->load();
    rbStorage = m_store.get();
}

// The report gets a fresh folder, store and data for each test. Going by the page counts the tests
// expect, 150 rows make three pages with this detail band.
void TestPrintDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    makeStore();
    m_rows = std::make_unique<fixture::Rows>(fixture::numberedRows(150)); // three pages
    m_report = new Report;
    // The name given here comes back as the dialog's title and as the settings key in the tests
    // below.
    formResource(*m_report, QStringLiteral("Relatório de Filtros"));
    m_report->setDataSet(&m_rows->dataSet);
    m_report->detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 2, 0, 1, 0.2);
    // Needed for the print-to-file controls the tests drive; with no printer, the dialog opens
    // with cbxPrintToFile checked.
    m_report->allowPrintToFile = true;
}

// Teardown runs in a set order. Watchers go first, so none acts on a window closed during
// teardown. The report goes before the rows whose data set it points at. rbStorage is cleared
// before the store is destroyed, so the global never points at a freed object. The folder goes
// last, taking every file written. Deleting the data of a QPointer whose object is already gone
// deletes null, which does nothing.
void TestPrintDialog::cleanup()
{
    for (const QPointer<QObject> &w : m_watches)
        delete w.data();
    m_watches.clear();
    delete m_report;
    m_rows.reset();
    rbStorage = nullptr;
    m_store.reset();
    m_dir.reset();
}

void TestPrintDialog::settingsRoundTripThroughTheUserFile()
{
    // The name has a folder that does not exist yet, non-ASCII characters and no extension. The
    // print must create the folder and append ".pdf".
    const QString chosen = out(QStringLiteral("saída nova/relatório"));
    // Without a printer here, the printer stored on another machine is kept.
    m_store->writeString(PrintSettings::keyPath(QStringLiteral("Relatório de Filtros"), QStringLiteral("PrinterNome")),
                         QStringLiteral("qv pdf"));
    // The handler is registered before PrintReport opens the dialog, and runs while the dialog is
    // modal. The print itself happens only after PrintReport below.
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        QVERIFY(child<QLabel>(d, "lblNoPrinter")->isVisible()); // this machine's test has no printer
        QVERIFY(child<QCheckBox>(d, "cbxPrintToFile")->isChecked());
        QCOMPARE(d->windowTitle(), QStringLiteral("Relatório de Filtros"));
        chooseType(d, QStringLiteral("PDF"));
        child<QLineEdit>(d, "edtPrintToFileName")->setText(chosen);
        child<QCheckBox>(d, "cbxCollate")->setChecked(true);
        // Stored as displayAfterGenerated, which is read back as false below.
        child<QCheckBox>(d, "CheckBox1")->setChecked(false);
        click(d, "btnOK");
    });
    // Returns only after the dialog has closed and the print has finished.
    PrintReport(*m_report);
    // The missing folders were made and the type's extension added.
    const QString pdf = chosen + QStringLiteral(".pdf");
    QCOMPARE(pdfPages(pdf), 3);
    // Writes the store to the user file so a fresh store can read it back.
    m_store->save();

    // A new store loaded from disk shows the values passed through the file, not only through
    // memory.
    makeStore();
    const PrintSettings s = PrintSettings::load(*m_store, QStringLiteral("Relatório de Filtros"));
    QCOMPARE(s.fileName.value_or(QString()), pdf);
    QCOMPARE(s.collation, std::optional<bool>(true));
    QCOMPARE(s.displayAfterGenerated, std::optional<bool>(false));
    // Values never touched in the dialog are stored too. Copies is kept as text, the others come
    // from the report's setup.
    QCOMPARE(s.copies.value_or(QString()), QStringLiteral("1"));
    QCOMPARE(s.columns, std::optional<int>(1));
    QCOMPARE(s.marginTop, std::optional<double>(0.25));
    QCOMPARE(s.paperName.value_or(QString()), QStringLiteral("A4"));
    QCOMPARE(s.orientation.value_or(QString()), QStringLiteral("Retrato"));
    // The printer name written before the dialog survives, though this machine has no printer to
    // match it.
    QCOMPARE(s.printerName.value_or(QString()), QStringLiteral("qv pdf"));

    // The next print of the report starts from them.
    m_store->writeString(
        PrintSettings::keyPath(QStringLiteral("Relatório de Filtros"), QStringLiteral("edtMarginLeft")),
        PrintSettings::floatToText(0.75));
    m_store->writeString(
        PrintSettings::keyPath(QStringLiteral("Relatório de Filtros"), QStringLiteral("ComboOrientacao")),
        QStringLiteral("PAISAGEM"));
    bool seen = false;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        seen = true;
        QCOMPARE(child<QLineEdit>(d, "edtPrintToFileName")->text(), pdf);
        QVERIFY(child<QCheckBox>(d, "cbxCollate")->isChecked());
        QVERIFY(!child<QCheckBox>(d, "CheckBox1")->isChecked());
        QVERIFY(child<QPushButton>(d, "ButtonMargens")->isVisible());
        // Even a cancelled dialog leaves the stored margin and orientation applied to the report,
        // as the checks after PrintReport show.
        click(d, "btnCancel");
    });
    PrintReport(*m_report);
    QVERIFY(seen);
    QCOMPARE(m_report->printerSetup().marginLeft, 0.75);
    QCOMPARE(m_report->printerSetup().orientation, Orientation::Landscape);
}

void TestPrintDialog::margensSurviveReactivation()
{
    const QString doc = QStringLiteral("Relatório de Filtros");
    // The stored 0.5 is already in the report's setup by the time the dialog is shown, as the
    // first check inside the handler proves.
    m_store->writeString(PrintSettings::keyPath(doc, QStringLiteral("edtMarginTop")), PrintSettings::floatToText(0.5));
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        QCOMPARE(m_report->printerSetup().marginTop, 0.5);
        // Nested handler for the margins dialog, registered before the click below opens it.
        onModal<TFormRBPrepareMargens>([&](TFormRBPrepareMargens *m) {
            QLineEdit *top = child<QLineEdit>(m, "edtMarginTop");
            top->setFocus();
            top->selectAll();
            // The typed text uses the same float formatting the store uses, so the stored and
            // typed values compare equal.
            QTest::keyClicks(top, PrintSettings::floatToText(1.5));
            click(m, "btnOK");
        });
        // Returns after the margins dialog has closed, so the new top margin can be checked at
        // once.
        click(d, "ButtonMargens");
        QCOMPARE(m_report->printerSetup().marginTop, 1.5);
        // Coming back to the dialog must not take the stored margins again.
        QEvent activate(QEvent::WindowActivate);
        // A dialog that reloaded stored settings on activation would put 0.5 back here.
        QApplication::sendEvent(d, &activate);
        QCOMPARE(m_report->printerSetup().marginTop, 1.5);
        chooseType(d, QStringLiteral("PDF"));
        child<QLineEdit>(d, "edtPrintToFileName")->setText(out(QStringLiteral("m.pdf")));
        click(d, "btnOK");
    });
    PrintReport(*m_report);
    QCOMPARE(m_report->printerSetup().marginTop, 1.5);
    // Pressing OK stored the margin typed in the margins dialog, not the 0.5 from before.
    QCOMPARE(m_store->readString(PrintSettings::keyPath(doc, QStringLiteral("edtMarginTop"))),
             PrintSettings::floatToText(1.5));
    QVERIFY(QFileInfo::exists(out(QStringLiteral("m.pdf"))));
}

void TestPrintDialog::fileTypeChoices()
{
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        auto *display = child<QCheckBox>(d, "CheckBox1");
        auto *copies = child<QSpinBox>(d, "edtCopies");
        auto *name = child<QLineEdit>(d, "edtPrintToFileName");
        name->setText(out(QStringLiteral("x.pdf")));
        // Switching type swaps the extension in the name already typed: x.pdf becomes x.prn here,
        // and x.xlsx after XLSX below.
        chooseType(d, QStringLiteral("PrinterFile"));
        QVERIFY(!display->isEnabled());
        QVERIFY(!copies->isEnabled()); // the printer's file carries one copy
        QCOMPARE(name->text(), out(QStringLiteral("x.prn")));
        chooseType(d, QStringLiteral("XLSX"));
        QVERIFY(display->isEnabled());
        QVERIFY(!copies->isEnabled()); // a file is made once
        QCOMPARE(name->text(), out(QStringLiteral("x.xlsx")));
        // Leaving file output turns copies back on and the CheckBox1 option off.
        child<QCheckBox>(d, "cbxPrintToFile")->setChecked(false);
        QVERIFY(!display->isEnabled());
        QVERIFY(copies->isEnabled());
        click(d, "btnCancel");
    });
    // The handler cancels, so PrintReport returns without printing.
    PrintReport(*m_report);
}

void TestPrintDialog::emptyDocumentNameStoresNothing()
{
    // With an empty document name there is no key to store under. The margins button is hidden,
    // and the check at the end proves nothing was written.
    m_report->printerSetup().documentName.clear();
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        QVERIFY(!child<QPushButton>(d, "ButtonMargens")->isVisible());
        chooseType(d, QStringLiteral("PDF"));
        child<QLineEdit>(d, "edtPrintToFileName")->setText(out(QStringLiteral("e.pdf")));
        click(d, "btnOK");
    });
    PrintReport(*m_report);
    QVERIFY(QFileInfo::exists(out(QStringLiteral("e.pdf"))));
    // Key paths here separate levels with a backslash, so this lists what was written under the
    // root path.
    QVERIFY(m_store->childNames(QStringLiteral("\\")).isEmpty());
}

void TestPrintDialog::printerFileWithoutNameWritesDefaultPrn()
{
    // A printer file without a name goes here, inside the documents folder of the test's HOME.
    const QString prn = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                            .filePath(QStringLiteral("default.prn"));
    // Guards against writing into a real user's documents folder.
    QVERIFY(prn.startsWith(home->path()));
    // The documents folder lives for the whole run and other tests write this file too, so a
    // leftover must not pass for this run's output.
    QFile::remove(prn);
    // Writing the default file must not change the process's working directory.
    const QString before = QDir::currentPath();
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        chooseType(d, QStringLiteral("PrinterFile"));
        child<QLineEdit>(d, "edtPrintToFileName")->clear();
        click(d, "btnOK");
    });
    PrintReport(*m_report);
    QVERIFY(QFileInfo::exists(prn));
    QCOMPARE(QDir::currentPath(), before);
    // An empty name is not stored as the file name.
    QVERIFY(!m_store->valueExists(
        PrintSettings::keyPath(QStringLiteral("Relatório de Filtros"), QStringLiteral("FileName"))));
}

// Resolves inside the test's HOME, because main set HOME before the QApplication started.
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void TestPrintDialog::replacingAsksFirst_data()
{
    QTest::addColumn<QString>("type");
    // A given name is turned into a path in the test folder by out.
    QTest::addColumn<QString>("name"); // in the test's folder; empty: none given
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("yes");
    // Compared with the folder's listing, which entryList returns sorted by name.
    QTest::addColumn<QStringList>("after"); // the type's files in the folder after "Sim"
    const QStringList pdf {"r.pdf"};
    const QStringList pages {"f1.png", "f2.png", "f3.png", "f4.png", "f5.png"};
    const QStringList prn {"default.prn"};
    // Each row places existing files, clicks one role in the question box, and lists what must
    // remain.
    QTest::newRow("one file, Não") << "PDF"
                                   << "r.pdf" << pdf << false << QStringList();
    QTest::newRow("one file, Sim") << "PDF"
                                   << "r.pdf" << pdf << true << pdf;
    // A page export writes f1, f2, ...; an older print of five pages is one set with it.
    QTest::newRow("page files, Não") << "PNG"
                                     << "f.png" << pages << false << QStringList();
    // Example: the old print left f1 to f5, and the new three-page print writes f1 to f3. "Sim"
    // must also remove f4 and f5, which leaves pages.mid(0, 3), that is, f1, f2 and f3.
    QTest::newRow("page files, Sim") << "PNG"
                                     << "f.png" << pages << true << pages.mid(0, 3);
    // The printer file without a name: the file asked about is the one written.
    QTest::newRow("printer file without name, Não") << "PrinterFile" << QString() << prn << false << QStringList();
    QTest::newRow("printer file without name, Sim") << "PrinterFile" << QString() << prn << true << prn;
}

// A print to a file asks before it replaces any file it writes; "Não" keeps the dialog open
// and every file as it was, "Sim" leaves the new print's files and nothing of the old one.
void TestPrintDialog::replacingAsksFirst()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(bool, yes);
    QFETCH(QStringList, after);
    // Old files are placed where the print will write: the documents folder for an unnamed printer
    // file, otherwise the test folder.
    const QString folder = name.isEmpty() ? documentsFolder() : m_dir->path();
    QVERIFY(folder.startsWith(home->path()) || folder == m_dir->path());
    QVERIFY(QDir().mkpath(folder));
    // The first existing file's extension picks which files the files lambda lists, for example
    // "png" for the page rows.
    const QString extension = QFileInfo(existing.first()).suffix();
    // Re-reads the folder on every call, so it gives the state at the moment it is called.
    const auto files = [&] { return QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files); };
    // Removes same-type files left in the shared documents folder by earlier tests before the old
    // set is created.
    for (const QString &f : files())
        QVERIFY(QFile::remove(QDir(folder).filePath(f)));
    for (const QString &f : existing) {
        QFile old(QDir(folder).filePath(f));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A known content, so the last loop can tell old files from newly written ones.
        old.write("the print before");
    }
    QString asked;
    bool stillOpen = false;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        chooseType(d, type);
        child<QLineEdit>(d, "edtPrintToFileName")->setText(name.isEmpty() ? QString() : out(name));
        // Registered before the OK click, so it answers the replace question with the button whose
        // role matches the row.
        onModal<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            for (QAbstractButton *b : box->buttons())
                if (box->buttonRole(b) == (yes ? QMessageBox::YesRole : QMessageBox::NoRole))
                    b->click();
        });
        click(d, "btnOK");
        // After "Não" the dialog stays open, and it is then cancelled so that PrintReport can
        // return.
        stillOpen = d->isVisible();
        if (stillOpen)
            click(d, "btnCancel");
    });
    PrintReport(*m_report);
    const QString first = QDir(folder).filePath(existing.first()), last = QDir(folder).filePath(existing.last());
    // One file is named alone in the Overwrite text. A set is named by its first and last paths,
    // for example f1.png and f5.png.
    QCOMPARE(asked, existing.size() == 1 ? packText(Language::PortugueseBrazil, Text::Overwrite).arg(first)
                                         : packText(Language::PortugueseBrazil, Text::OverwriteFiles).arg(first, last));
    QCOMPARE(stillOpen, !yes);
    QCOMPARE(files(), yes ? after : existing);
    for (const QString &f : files()) {
        QFile now(QDir(folder).filePath(f));
        QVERIFY(now.open(QIODevice::ReadOnly));
        // After "Sim" no file keeps the old content; after "Não" every file does.
        QCOMPARE(now.readAll() == "the print before", !yes);
    }
}

void TestPrintDialog::pageChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("range");
    // The index set into cbxPrintWhat. The expected counts show that 1 keeps odd pages and 2 keeps
    // even pages.
    QTest::addColumn<int>("printWhat");
    QTest::addColumn<int>("pages");
    QTest::newRow("all") << "rdbAll"
                         << "" << 0 << 3;
    QTest::newRow("current page") << "rdbCurrentPage"
                                  << "" << 0 << 1;
    // Pages 2 and 3 of the three give two pages.
    QTest::newRow("range") << "rdbPages"
                           << "2-3" << 0 << 2;
    // A list with a space after the comma is read as pages 1 and 3, which gives two.
    QTest::newRow("list") << "rdbPages"
                          << "1, 3" << 0 << 2;
    // Of all three pages, the odd ones are 1 and 3, which gives two.
    QTest::newRow("odd of all") << "rdbAll"
                                << "" << 1 << 2;
    // Of pages 1 to 3, only page 2 is even, which gives one.
    QTest::newRow("even of a range") << "rdbPages"
                                     << "1-3" << 2 << 1;
}

void TestPrintDialog::pageChoice()
{
    QFETCH(QString, choice);
    QFETCH(QString, range);
    QFETCH(int, printWhat);
    QFETCH(int, pages);
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        // The object name is passed as a char pointer, which qPrintable supplies.
        child<QRadioButton>(d, qPrintable(choice))->setChecked(true);
        child<QLineEdit>(d, "edtPageRange")->setText(range);
        child<QComboBox>(d, "cbxPrintWhat")->setCurrentIndex(printWhat);
        chooseType(d, QStringLiteral("PDF"));
        child<QLineEdit>(d, "edtPrintToFileName")->setText(out(QStringLiteral("p.pdf")));
        click(d, "btnOK");
    });
    PrintReport(*m_report);
    QCOMPARE(pdfPages(out(QStringLiteral("p.pdf"))), pages);
}

void TestPrintDialog::refusedChoicesKeepTheDialogOpen_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // The message quotes the range text that could not be read.
    QTest::newRow("page range not read") << "2-x"
                                         << "PDF"
                                         << "r.pdf"
                                         << packText(Language::PortugueseBrazil, Text::BadPageRange).arg("2-x");
    QTest::newRow("no file name") << ""
                                  << "PDF"
                                  << "" << packText(Language::PortugueseBrazil, Text::NoFileName);
    // An empty type means printing to the printer, and this machine has none.
    QTest::newRow("no printer") << ""
                                << ""
                                << "" << packText(Language::PortugueseBrazil, Text::NoPrinter);
}

void TestPrintDialog::refusedChoicesKeepTheDialogOpen()
{
    QFETCH(QString, range);
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QString shown;
    bool stillOpen = false;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        // Only the range row switches to a page range.
        if (!range.isEmpty()) {
            child<QRadioButton>(d, "rdbPages")->setChecked(true);
            child<QLineEdit>(d, "edtPageRange")->setText(range);
        }
        if (type.isEmpty()) {
            child<QCheckBox>(d, "cbxPrintToFile")->setChecked(false);
        } else {
            chooseType(d, type);
            child<QLineEdit>(d, "edtPrintToFileName")->setText(file.isEmpty() ? QString() : out(file));
        }
        // Registered before OK, it records the refusal message and closes the box.
        onModal<QMessageBox>([&](QMessageBox *box) {
            shown = box->text();
            box->accept();
        });
        click(d, "btnOK");
        stillOpen = d->isVisible();
        // Cancel closes the still-open dialog so that PrintReport returns.
        click(d, "btnCancel");
    });
    PrintReport(*m_report);
    QCOMPARE(shown, message);
    QVERIFY(stillOpen);
    // No refused choice wrote a PDF to the test folder.
    QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

void TestPrintDialog::visualizarPreviewsAndPutsTheReportBack()
{
    int pages = 0;
    QString title;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        child<QCheckBox>(d, "cbxCollate")->setChecked(true);
        // While the preview is open, the report's device is "Screen".
        onModal<TppPrintPreview1>([&](TppPrintPreview1 *p) {
            pages = p->pageCount();
            title = p->windowTitle();
            QCOMPARE(m_report->deviceType, QStringLiteral("Screen"));
            p->close();
        });
        click(d, "ButtonVisualizar");
    });
    // The report is set to write v.pdf. The checks below show that previewing did not write it and
    // did not turn showPrintDialog off.
    m_report->deviceType = QStringLiteral("PDF");
    m_report->textFileName = out(QStringLiteral("v.pdf"));
    PrintReport(*m_report);
    QCOMPARE(pages, 3);
    QCOMPARE(title, QStringLiteral("Relatório de Filtros"));
    QVERIFY(m_report->showPrintDialog);
    QVERIFY(!QFileInfo::exists(out(QStringLiteral("v.pdf"))));
    // The preview stored the dialog's settings first.
    QCOMPARE(m_store->readInteger(PrintSettings::keyPath(QStringLiteral("Relatório de Filtros"),
                                                         QStringLiteral("rdbCollation\\Checked"))),
             1);

    // A report the engine refuses shows its error; the report is put back all the same.
    m_report->printerSetup().marginTop = -1;
    // From here on there is no store at all, so the preview runs with rbStorage null.
    m_store.reset();
    rbStorage = nullptr;
    QString shown;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        onModal<QMessageBox>([&](QMessageBox *box) {
            shown = box->text();
            box->accept();
        });
        click(d, "ButtonVisualizar");
    });
    PrintReport(*m_report);
    // The engine's refusal is shown as a message box whose text names the top margin.
    QVERIFY(shown.contains(packText(Language::PortugueseBrazil, Text::MarginTop)));
    QVERIFY(m_report->showPrintDialog);
}

void TestPrintDialog::printFromThePreview()
{
    // The file name has a space and an accented letter.
    const QString pdf = out(QStringLiteral("da prévia.pdf"));
    bool secondSeen = false;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *first) {
        child<QRadioButton>(first, "rdbPages")->setChecked(true);
        child<QLineEdit>(first, "edtPageRange")->setText(QStringLiteral("2"));
        // Three nested handlers, in order: the first dialog, its preview, then the second dialog
        // that the preview's print button opens.
        onModal<TppPrintPreview1>([&](TppPrintPreview1 *p) {
            onModal<TppPrintDialog55>([&](TppPrintDialog55 *second) {
                secondSeen = true;
                // The pack's own dialog: no preview or margins, no opening of the result, and
                // the first dialog's page choice.
                QVERIFY(!child<QPushButton>(second, "ButtonVisualizar")->isVisible());
                QVERIFY(!child<QPushButton>(second, "ButtonMargens")->isVisible());
                QVERIFY(!child<QCheckBox>(second, "CheckBox1")->isVisible());
                QVERIFY(child<QRadioButton>(second, "rdbPages")->isChecked());
                QCOMPARE(child<QLineEdit>(second, "edtPageRange")->text(), QStringLiteral("2"));
                chooseType(second, QStringLiteral("PDF"));
                child<QLineEdit>(second, "edtPrintToFileName")->setText(pdf);
                click(second, "btnOK");
            });
            // Returns after the second dialog has closed and its print has ended. The report's
            // device is "Screen" again afterwards, for the preview that is still open.
            QTest::mouseClick(child<QToolButton>(p, "spbPreviewPrint"), Qt::LeftButton);
            QCOMPARE(m_report->deviceType, QStringLiteral("Screen"));
            p->close();
        });
        click(first, "ButtonVisualizar");
    });
    PrintReport(*m_report);
    QVERIFY(secondSeen);
    // The page choice "2", carried over from the first dialog, makes a one-page PDF.
    QCOMPARE(pdfPages(pdf), 1);
    // The first dialog's hook saw the print end.
    QCOMPARE(rbExportedFiles, pdf);
}

void TestPrintDialog::cancelLeavesNoFile_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("pdf") << "PDF";
    QTest::newRow("a file per page") << "PNG";
    QTest::newRow("workbook") << "XLSX";
    // Every file kind is covered: one file, a file per page, a workbook and the printer file.
    QTest::newRow("printer file") << "PrinterFile";
}

void TestPrintDialog::cancelLeavesNoFile()
{
    QFETCH(QString, type);
    // At 50 rows a page (150 rows make three), 600 rows make twelve pages, so the run is still
    // going when Cancel is pressed on page 2.
    m_rows = std::make_unique<fixture::Rows>(fixture::numberedRows(600));
    m_report->setDataSet(&m_rows->dataSet);
    const QString folder = out(QStringLiteral("saída"));
    QString status;
    int lastPage = 0;
    // Called after each page is made. When page 2 is done, the status window is the active modal,
    // so its label is read and its Cancel is clicked.
    m_report->onPageDone = [&](int page) {
        lastPage = page;
        if (page == 2) {
            auto *w = qobject_cast<TppPrintStatus *>(QApplication::activeModalWidget());
            if (!w)
                return false;
            status = child<QLabel>(w, "lblStatus")->text();
            QTest::mouseClick(child<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        }
        return true;
    };
    bool errorShown = false;
    // An error box must never appear. Its watcher is kept in m_watches so cleanup removes it
    // unused.
    m_watches << onModal<QMessageBox>([&](QMessageBox *box) {
        errorShown = true;
        box->accept();
    });
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        chooseType(d, type);
        // The output goes under a folder that does not exist yet. After the cancel, that folder
        // must hold no file of any kind, including partial page files.
        child<QLineEdit>(d, "edtPrintToFileName")->setText(folder + QStringLiteral("/rel"));
        click(d, "btnOK");
    });
    PrintReport(*m_report);
    // The status text reads Printing with page 2, the page being made when Cancel was clicked.
    QCOMPARE(status, packText(Language::PortugueseBrazil, Text::Printing).arg(2));
    QCOMPARE(lastPage, 2); // the run stopped after the page it was making
    QVERIFY(!errorShown);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

void TestPrintDialog::cancelBeforeTheFirstPage_data()
{
    // Runs the same four file kinds as the test above.
    cancelLeavesNoFile_data();
}

// "Page n of m" has the run count every page before it makes the first: the status window
// stands and hears Cancel from the start, and Cancel then ends the run with no page made.
void TestPrintDialog::cancelBeforeTheFirstPage()
{
    QFETCH(QString, type);
    // 60,000 rows with a page-of-total footer make the run count every page before drawing the
    // first, so it lasts long enough for Cancel.
    m_rows = std::make_unique<fixture::Rows>(fixture::numberedRows(60000));
    m_report->setDataSet(&m_rows->dataSet);
    m_report->footerBand()->height = 0.3;
    m_report->footerBand()->addSystemVariable(QStringLiteral("page"), SystemVariable::PageNoDesc, 0, 0.05, 2, 0.2);
    const QString folder = out(QStringLiteral("saída"));
    int pagesMade = 0;
    m_report->onPageDone = [&](int page) {
        pagesMade = page;
        return true;
    };
    QString status;
    bool errorShown = false;
    m_watches << onModal<QMessageBox>([&](QMessageBox *box) {
        errorShown = true;
        box->accept();
    });
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        chooseType(d, type);
        child<QLineEdit>(d, "edtPrintToFileName")->setText(folder + QStringLiteral("/rel"));
        // Registered inside the dialog handler so it is armed before OK starts the run. It cancels
        // as soon as the status window opens, before any page is made.
        m_watches << onModal<TppPrintStatus>([&](TppPrintStatus *w) {
            status = child<QLabel>(w, "lblStatus")->text();
            QTest::mouseClick(child<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        });
        click(d, "btnOK");
    });
    PrintReport(*m_report);
    // The status already names page 1 when the window opens, and pagesMade at 0 shows the hook
    // never ran.
    QCOMPARE(status, packText(Language::PortugueseBrazil, Text::Printing).arg(1));
    QCOMPARE(pagesMade, 0);
    QVERIFY(!errorShown);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

void TestPrintDialog::enterPressesTheFocusedButton_data()
{
    // Enter (or the keypad's) on the focused button; "" keeps the focus where the dialog
    // put it, on OK.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("OK as the dialog opens") << "" << int(Qt::Key_Return) << "printed";
    QTest::newRow("OK by the keypad's Enter") << "" << int(Qt::Key_Enter) << "printed";
    QTest::newRow("Cancel") << "btnCancel" << int(Qt::Key_Return) << "closed";
    QTest::newRow("Visualizar") << "ButtonVisualizar" << int(Qt::Key_Return) << "previewed";
    QTest::newRow("Margens") << "ButtonMargens" << int(Qt::Key_Return) << "margins";
    // Enter in the line edit neither prints nor closes, because no button is default.
    QTest::newRow("in the file name, no default button") << "edtPrintToFileName" << int(Qt::Key_Return) << "open";
}

void TestPrintDialog::enterPressesTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    const QString pdf = out(QStringLiteral("enter.pdf"));
    // Starts as "closed", and the preview and margins watchers overwrite it. If the dialog is
    // still visible with the value unchanged, it becomes "open". Once PrintReport returns, an
    // existing PDF makes it "printed". For example, the Cancel row stays "closed", because the
    // dialog has gone and no PDF exists.
    QString happened = QStringLiteral("closed");
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        auto *ok = child<QPushButton>(d, "btnOK");
        // The dialog puts the focus on OK when it opens.
        QCOMPARE(QApplication::focusWidget(), ok);
        // No push button is default, so Enter acts only on the focused one.
        for (QPushButton *b : d->findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
        chooseType(d, QStringLiteral("PDF"));
        child<QLineEdit>(d, "edtPrintToFileName")->setText(pdf);
        if (!focus.isEmpty()) {
            QWidget *w = child(d, qPrintable(focus));
            w->setFocus();
            QCOMPARE(QApplication::focusWidget(), w);
        }
        // Both watchers live in m_watches because only one row opens each window.
        m_watches << onModal<TppPrintPreview1>([&](TppPrintPreview1 *p) {
            happened = QStringLiteral("previewed");
            p->close();
        });
        m_watches << onModal<TFormRBPrepareMargens>([&](TFormRBPrepareMargens *m) {
            happened = QStringLiteral("margins");
            m->reject();
        });
        // The key goes to whatever widget holds the focus now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        if (d->isVisible() && happened == QLatin1String("closed"))
            happened = QStringLiteral("open");
        // Closes a dialog that is still open, so that PrintReport returns.
        if (d->isVisible())
            click(d, "btnCancel");
    });
    PrintReport(*m_report);
    if (QFileInfo::exists(pdf))
        happened = QStringLiteral("printed");
    QCOMPARE(happened, outcome);
    if (outcome == QLatin1String("printed"))
        QCOMPARE(pdfPages(pdf), 3);
}

void TestPrintDialog::pageAndCollateKeys_data()
{
    // Each page choice and the collation have a key of their own in every language: the key
    // checks its control and puts the focus on it.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("checked");
    // The letters of keys are pressed in turn with Alt. For example, "UT" goes to the current page
    // and then back to all pages, ending on rdbAll.
    QTest::newRow("pt current page") << int(Language::PortugueseBrazil) << "U"
                                     << "rdbCurrentPage";
    QTest::newRow("pt all again") << int(Language::PortugueseBrazil) << "UT"
                                  << "rdbAll";
    QTest::newRow("pt pages") << int(Language::PortugueseBrazil) << "P"
                              << "rdbPages";
    QTest::newRow("pt collate") << int(Language::PortugueseBrazil) << "G"
                                << "cbxCollate";
    QTest::newRow("en current page") << int(Language::English) << "U"
                                     << "rdbCurrentPage";
    QTest::newRow("en collate") << int(Language::English) << "O"
                                << "cbxCollate";
    QTest::newRow("es current page") << int(Language::Spanish) << "U"
                                     << "rdbCurrentPage";
    QTest::newRow("es all again") << int(Language::Spanish) << "UT"
                                  << "rdbAll";
    QTest::newRow("es collate") << int(Language::Spanish) << "E"
                                << "cbxCollate";
}

void TestPrintDialog::pageAndCollateKeys()
{
    QFETCH(int, language);
    QFETCH(QString, keys);
    QFETCH(QString, checked);
    // The language is set before the dialog opens, so the dialog's shortcuts follow it.
    m_report->setLanguage(Language(language));
    QString state;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        // Unchecked first, so a collate row only passes if its key checks it.
        child<QCheckBox>(d, "cbxCollate")->setChecked(false);
        for (const QChar c : keys) {
            // The key is sent to the focused widget. The shortcut is expected to move the focus to
            // its control and check it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.toUpper().unicode()), Qt::AltModifier);
            // Qt presses the button a moment later.
            const bool pressed = QTest::qWaitFor([] {
                auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
                return b && b->isChecked();
            });
            Q_UNUSED(pressed) // the comparison below says what went wrong
        }
        QWidget *w = child(d, qPrintable(checked));
        auto *b = qobject_cast<QAbstractButton *>(w);
        // Both facts go into one string, so a single comparison shows both when it fails.
        state = QStringLiteral("%1 %2").arg(QApplication::focusWidget() == w).arg(b && b->isChecked());
        click(d, "btnCancel");
    });
    PrintReport(*m_report);
    // "1 1" means the expected control has the focus and is checked.
    QCOMPARE(state, QStringLiteral("1 1"));
}

void TestPrintDialog::printDialogCreateFires()
{
    // The report's own handler runs once the dialog exists, and is the report's again after.
    int created = 0;
    bool hadDialog = false;
    // Captures the counters by reference and records whether the global ppPrintDialog55 was
    // already set when the handler ran.
    m_report->onPrintDialogCreate = [&] {
        ++created;
        hadDialog = ppPrintDialog55 != nullptr;
    };
    int seen = -1;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        seen = created;
        click(d, "btnCancel");
    });
    PrintReport(*m_report);
    QCOMPARE(seen, 1);
    QVERIFY(hadDialog);
    // The report's handler is still this lambda after the run, so calling it raises the count to
    // 2.
    m_report->onPrintDialogCreate();
    QCOMPARE(created, 2);
}

// The "..." chooser filters by the chosen output type, shows whole names, sizes and dates, and hands
// the chosen name back with the type's extension.
void TestPrintDialog::fileChooserOffersTheChosenType()
{
    // One 123456-byte file of each type. Under the XLSX filter, only the .xlsx one may be listed.
    for (const char *name : {"velho.xlsx", "outro.pdf"}) {
        QFile f(out(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123456, 'x'));
    }
    QStringList filters;
    QStringList shown;
    bool whole = false;
    onModal<TppPrintDialog55>([&](TppPrintDialog55 *d) {
        child<QCheckBox>(d, "cbxPrintToFile")->setChecked(true);
        chooseType(d, QStringLiteral("XLSX"));
        auto *name = child<QLineEdit>(d, "edtPrintToFileName");
        name->setText(out(QStringLiteral("rel.xlsx")));
        // The type's shown text forms the filter's label.
        const QString type = child<QComboBox>(d, "cbxPrintToFileTypes")->currentText();
        onModal<QFileDialog>([&](QFileDialog *chooser) {
            filters = chooser->nameFilters();
            // Reaches into Qt's own file dialog widgets by object name, so the widget-based dialog
            // must be the one shown.
            auto *tree = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(tree);
            QAbstractItemView *details = tree;
            QHeaderView *header = tree->header();
            // The file system model fills in asynchronously, so this waits until the filtered
            // folder shows its one file.
            QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 1);
            // Names, sizes and dates whole, titles included, and side by side in the view.
            QTRY_VERIFY(header->sectionSize(3) >= details->sizeHintForColumn(3));
            // The header fits within the viewport, so all columns are seen side by side with no
            // horizontal scrolling.
            QTRY_VERIFY(header->length() <= details->viewport()->width());
            whole = header->sectionSize(0) >= details->sizeHintForColumn(0)
                    && header->sectionSize(1) >= details->sizeHintForColumn(1)
                    && header->sectionSize(3) >= header->sectionSizeHint(3);
            shown << details->model()->index(0, 0, details->rootIndex()).data().toString();
            auto *field = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(field);
            // The name is given without an extension; the dialog is expected to return it with
            // ".xlsx".
            field->setText(QStringLiteral("novo"));
            // The cast reaches QDialog's public accept, which dispatches virtually to
            // QFileDialog's own accept.
            static_cast<QDialog *>(chooser)->accept();
        });
        QTest::mouseClick(child<QToolButton>(d, "spbBrowse"), Qt::LeftButton);
        // The filters are the type's label with "(*.xlsx)", then Qt's translated All Files.
        QCOMPARE(filters, (QStringList {type + QStringLiteral(" (*.xlsx)"), QFileDialog::tr("All Files (*)")}));
        QCOMPARE(name->text(), out(QStringLiteral("novo.xlsx")));
        click(d, "btnCancel");
    });
    PrintReport(*m_report);
    QCOMPARE(shown, QStringList {"velho.xlsx"});
    QVERIFY(whole);
}

int main(int argc, char **argv)
{
    // No printer (a CUPS server nobody runs) and a home of the test's own, for "default.prn".
    QTemporaryDir dir;
    // dir outlives every test, because qExec returns before dir is destroyed.
    home = &dir;
    // Points the printing system at a socket no server listens on, so no printer is found.
    qputenv("CUPS_SERVER", dir.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
    // Makes the documents folder resolve inside the temporary folder, which is where "default.prn"
    // lands.
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral(".config")).toLocal8Bit());
    // The environment is set before QApplication is constructed, so Qt reads these values when it
    // starts.
    QApplication app(argc, argv);
    TestPrintDialog test;
    // Runs the private slots in the order they are declared, each wrapped by init and cleanup.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printdialog.moc"
