/*
 * Runs the print dialog for a report: printer, pages, parity, copies and output to a file.
 * setReport fills the controls from a copy of the report's printer setup. Each activation runs
 * Activate, which loads stored settings once. OK validates in packOK, records the choices in
 * takeChoices and saves the settings. When the dialog owns a printer device, ApplyToReport writes
 * the choices to the report and the dialog prints it. The two runners at the end differ:
 * runPrintReportDialog owns a device, hooks the report's callbacks and publishes itself in
 * ppPrintDialog55 during exec, while runPackDialog reads the choices after exec and prints with
 * them.
 */
#include "reports/PrintDialog.h"

#include "ui_PrintDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/common/Exception.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/Messages.h"
#include "core/WindowTools.h"

#include "reports/DialogKeys.h"
#include "reports/MarginsDialog.h"
#include "reports/PrintEntry.h"
#include "reports/PrintGlobals.h"
#include "reports/PrintPreview.h"
#include "reports/PrintSettings.h"
#include "reports/PrintStatus.h"

using namespace report;

// Points to the dialog runPrintReportDialog is running and is null outside its exec. Other
// instances and the hooked callbacks read that dialog's page choices and result checkbox through
// it.
TppPrintDialog55 *ppPrintDialog55 = nullptr;

namespace {

bool isPrinterFile(const DeviceType *type)
{
    // A null type gives false, and the name match ignores case.
    return type && type->name.compare(QLatin1String("PrinterFile"), Qt::CaseInsensitive) == 0;
}

bool hasPreview(const Report *report)
{
    // A null report counts as having no preview.
    return report && TppPrintPreview1::PreviewOf(*report);
}

// Asks before a print to a file replaces files: those the type's device would write over
// (every page file of the name, for a type that writes a file per page).
bool confirmReplace(const DeviceType &type, const QString &file, Language language)
{
    // The device exists only to report which files it would write for this name, and it is
    // destroyed on return. With one existing file the prompt names it; with several it names the
    // first and the last.
    const std::unique_ptr<Device> device = type.create();
    setDeviceFileName(*device, file);
    const QStringList existing = deviceExistingFiles(*device);
    if (existing.isEmpty())
        return true;
    if (existing.size() == 1)
        return Confirm(packText(language, Text::Overwrite).arg(existing.first()));
    return Confirm(packText(language, Text::OverwriteFiles).arg(existing.first(), existing.last()));
}

// A plain message box with the error's text.
void showPlainError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), message, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

TppPrintDialog55::TppPrintDialog55(QWidget *parent) : QDialog(parent), ui(new Ui::TppPrintDialog55)
{
    ui->setupUi(this);
    // Only the title and close button are shown, so the window has no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    EnterPressesFocusedButton::install(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TppPrintDialog55::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TppPrintDialog55::btnCancelClick);
    connect(ui->ButtonVisualizar, &QPushButton::clicked, this, &TppPrintDialog55::ButtonVisualizarClick);
    connect(ui->ButtonMargens, &QPushButton::clicked, this, &TppPrintDialog55::ButtonMargensClick);
    connect(ui->cbxPrintToFile, &QCheckBox::toggled, this, &TppPrintDialog55::cbxPrintToFileClick);
    connect(ui->cbxPrintToFileTypes, &QComboBox::activated, this, &TppPrintDialog55::cbxPrintToFileTypesChange);
    connect(ui->spbBrowse, &QToolButton::clicked, this, &TppPrintDialog55::spbBrowseClick);
    // textEdited fires on typing, not on setText, so copying the first dialog's range in Activate
    // does not force the Pages choice.
    connect(ui->edtPageRange, &QLineEdit::textEdited, this, [this] { ui->rdbPages->setChecked(true); });
    KeepRadioGroupsTogether(this);
    FormCreate();
}

TppPrintDialog55::~TppPrintDialog55()
{
    // Restores the report's callbacks, resets the device type to Printer, whatever OK chose, and
    // puts back the working folder captured in FormCreate.
    FormDestroy();
}

void TppPrintDialog55::FormCreate()
{
    m_workingFolder = QDir::currentPath();
    // Page 1 is the request the preview button uses until an OK has stored another.
    m_pageRequest.pages = {1};
}

void TppPrintDialog55::FormDestroy()
{
    unhookReport();
    rbResetSwitches();
    if (m_report)
        m_report->deviceType = QStringLiteral("Printer");
    if (QDir::currentPath() != m_workingFolder)
        QDir::setCurrent(m_workingFolder);
}

void TppPrintDialog55::setOwnDevice(std::unique_ptr<PrinterDevice> device)
{
    m_ownDevice = std::move(device);
}

void TppPrintDialog55::translate()
{
    // Without a report the texts fall back to Brazilian Portuguese.
    const Language l = m_report ? m_report->language() : Language::PortugueseBrazil;
    ui->gbxPrinter->setTitle(packText(l, Text::PrinterGroup));
    ui->lblPrinterName->setText(packText(l, Text::PrinterName));
    ui->lblNoPrinter->setText(packText(l, Text::NoPrinterFilesOnly));
    ui->lblPrintWhat->setText(packText(l, Text::PrintWhat));
    ui->cbxPrintWhat->clear();
    // The item order All, Odd, Even is the index packOK casts to PageRequest::Parity.
    ui->cbxPrintWhat->addItems(
        {packText(l, Text::PrintAllPages), packText(l, Text::PrintOddPages), packText(l, Text::PrintEvenPages)});
    ui->gbxPageRange->setTitle(packText(l, Text::PageRange));
    ui->rdbAll->setText(packText(l, Text::AllPages));
    ui->rdbCurrentPage->setText(packText(l, Text::CurrentPage));
    ui->rdbPages->setText(packText(l, Text::Pages));
    ui->lblPageRangeHint->setText(packText(l, Text::PageRangeHint));
    ui->gbxCopies->setTitle(packText(l, Text::Copies));
    ui->lblCopies->setText(packText(l, Text::NumberOfCopies));
    ui->cbxCollate->setText(packText(l, Text::Collate));
    ui->cbxPrintToFile->setText(packText(l, Text::PrintToFile));
    ui->lblPrintToFileType->setText(packText(l, Text::FileType));
    ui->lblPrintToFileName->setText(packText(l, Text::FileName));
    ui->spbBrowse->setToolTip(packText(l, Text::Browse));
    ui->btnOK->setText(packText(l, Text::Ok));
    ui->btnCancel->setText(packText(l, Text::Cancel));
}

void TppPrintDialog55::fillPrinters()
{
    ui->cbxPrinters->clear();
    const QStringList names = PrinterDevice::printerNames();
    ui->cbxPrinters->addItems(names);
    // Falls back to the default printer, then to the first entry; an empty list leaves no
    // selection (-1).
    int at = names.indexOf(m_printer.printerName);
    if (at < 0)
        at = names.indexOf(PrinterDevice::defaultPrinterName());
    ui->cbxPrinters->setCurrentIndex(names.isEmpty() ? -1 : std::max(at, 0));
    // Without a printer the file outputs still work; the dialog says so and starts on them.
    const bool none = names.isEmpty();
    ui->cbxPrinters->setEnabled(!none);
    ui->lblNoPrinter->setVisible(none);
}

void TppPrintDialog55::setReport(Report *report)
{
    m_report = report;
    // Choices collect in this copy and reach the report only through ApplyToReport or
    // runPackDialog.
    m_printer = report->printerSetup();
    translate();
    fillPrinters();
    ui->cbxPrintToFileTypes->clear();
    // The Printer type is left out, since the printer has its own group; each item's data holds
    // the type name.
    for (const DeviceType &t : deviceTypes())
        if (t.name != QLatin1String("Printer"))
            ui->cbxPrintToFileTypes->addItem(packText(report->language(), t.description), t.name);
    // The report's own file type, else PDF: what a user without a printer most often wants.
    const int type = ui->cbxPrintToFileTypes->findData(report->deviceType, Qt::UserRole, Qt::MatchFixedString);
    const int pdf = ui->cbxPrintToFileTypes->findData(QStringLiteral("PDF"));
    ui->cbxPrintToFileTypes->setCurrentIndex(type >= 0 ? type : std::max(pdf, 0));
    ui->edtPrintToFileName->setText(report->textFileName);
    // A stored 0 copies shows as 1.
    ui->edtCopies->setValue(std::max(1, m_printer.copies));
    ui->cbxCollate->setChecked(m_printer.collation);
    const bool files = report->allowPrintToFile || report->allowPrintToArchive;
    ui->gbxPrintToFile->setEnabled(files);
    // Print to file starts checked only if the report allows file output and it already names a
    // file type, or there is no printer.
    ui->cbxPrintToFile->setChecked(files && (type >= 0 || PrinterDevice::printerNames().isEmpty()));
    // toggled fires only on a change, so the direct call sets the enabled states when the checkbox
    // kept its value.
    cbxPrintToFileClick();
}

bool TppPrintDialog55::displayResult() const
{
    // While hidden, which is the preview case, the checkbox counts as unchecked whatever its
    // state.
    return !ui->CheckBox1->isHidden() && ui->CheckBox1->isChecked();
}

const DeviceType *TppPrintDialog55::selectedType() const
{
    if (ui->cbxPrintToFileTypes->currentIndex() < 0)
        return nullptr;
    return findDeviceType(ui->cbxPrintToFileTypes->currentData().toString());
}

void TppPrintDialog55::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // A window manager may hand over the activation late (or, off screen, not at all); the
    // dialog must be set up before the user acts.
    Activate();
}

void TppPrintDialog55::FormShow()
{
    raise();
    activateWindow();
}

bool TppPrintDialog55::event(QEvent *event)
{
    // Every activation reruns Activate, refreshing the title and the button visibility; m_restored
    // keeps the stored settings from being loaded twice.
    if (event->type() == QEvent::WindowActivate && m_report)
        Activate();
    return QDialog::event(event);
}

void TppPrintDialog55::Activate()
{
    if (!m_report)
        return;
    const bool preview = hasPreview(m_report);
    ui->CheckBox1->setVisible(!preview);
    DocumentName = m_report->printerSetup().documentName;
    setWindowTitle(DocumentName);
    if (!preview) {
        // The stored settings are taken once, at the first activation: a later one (back from
        // the margins dialog or another window) must not undo what the user has chosen since.
        if (!m_restored) {
            m_restored = true;
            // Storage stays null without rbStorage or a document name; that hides the margins
            // button and turns saving off.
            Storage = nullptr;
            if (rbStorage && !DocumentName.isEmpty()) {
                Storage = rbStorage;
                FormPlacement11RestorePlacement();
            }
            if (rbFocusOK)
                ui->btnOK->setFocus();
        }
        ui->ButtonMargens->setVisible(Storage && rbShowMarginsButton);
        ui->ButtonVisualizar->setVisible(rbShowPreviewButton);
    }
    // A second dialog, opened while the published one runs and owning no device, hides both
    // buttons. With a preview it copies the first dialog's page choices once. Without one,
    // m_restored is already set above.
    if (ppPrintDialog55 && ppPrintDialog55 != this && !hasOwnDevice()) {
        ui->ButtonMargens->hide();
        ui->ButtonVisualizar->hide();
        if (preview && !m_restored) {
            m_restored = true;
            const Ui::TppPrintDialog55 &first = *ppPrintDialog55->ui;
            ui->rdbAll->setChecked(first.rdbAll->isChecked());
            ui->rdbCurrentPage->setChecked(first.rdbCurrentPage->isChecked());
            ui->rdbPages->setChecked(first.rdbPages->isChecked());
            ui->edtPageRange->setText(first.edtPageRange->text());
            ui->edtCopies->setValue(first.edtCopies->value());
            ui->cbxPrintWhat->setCurrentIndex(first.cbxPrintWhat->currentIndex());
        }
    }
}

void TppPrintDialog55::FormPlacement11RestorePlacement()
{
    if (!Storage)
        return;
    // Margins go into the report's setup before m_printer copies it, so the copy carries the
    // restored margins.
    const PrintSettings s = PrintSettings::load(*Storage, DocumentName);
    s.applyMarginsTo(m_report->printerSetup());
    m_printer = m_report->printerSetup();
    s.applyColumnsTo(*m_report);

    // With rbRestoreFileName the stored name wins, else the archive name. Otherwise it takes the
    // archive name, then the text file name, and else keeps the name setReport set.
    if (rbRestoreFileName)
        ui->edtPrintToFileName->setText(s.fileName.value_or(m_report->archiveFileName));
    else if (!m_report->archiveFileName.isEmpty())
        ui->edtPrintToFileName->setText(m_report->archiveFileName);
    else if (!m_report->textFileName.isEmpty())
        ui->edtPrintToFileName->setText(m_report->textFileName);

    // value_or keeps the control's state when the setting was never stored.
    ui->cbxCollate->setChecked(s.collation.value_or(ui->cbxCollate->isChecked()));
    ui->CheckBox1->setChecked(s.displayAfterGenerated.value_or(ui->CheckBox1->isChecked()));
    ui->CheckBox1->setEnabled(ui->cbxPrintToFile->isChecked());
    if (rbKeepCopies && s.copies) {
        bool ok = false;
        // The stored text is trimmed and parsed: "3 " gives 3, while "0" or "abc" leave the field
        // unchanged.
        const int copies = s.copies->trimmed().toInt(&ok);
        if (ok && copies >= 1)
            ui->edtCopies->setValue(copies);
    }
    if (ui->cbxPrinters->count() > 0 && rbRestorePrinter) {
        // The match is exact and case-sensitive; with no stored printer it looks for the report's
        // own printer.
        const int at = ui->cbxPrinters->findText(s.printerName.value_or(m_report->printerSetup().printerName),
                                                 Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0)
            ui->cbxPrinters->setCurrentIndex(at);
    }
    // The selected printer and the stored paper go into m_printer, which then replaces the
    // report's setup.
    if (ui->cbxPrinters->count() > 0)
        m_printer.printerName = ui->cbxPrinters->currentText();
    s.applyPaperTo(m_printer);
    m_report->printerSetup() = m_printer;
}

void TppPrintDialog55::FormPlacement11SavePlacement()
{
    if (!Storage)
        return;
    PrintSettings s;
    s.columnWidth = m_report->columnWidth();
    s.columns = m_report->columns();
    s.collation = ui->cbxCollate->isChecked();
    s.displayAfterGenerated = ui->CheckBox1->isChecked();
    if (rbKeepCopies)
        s.copies = ui->edtCopies->text();
    if (!ui->edtPrintToFileName->text().isEmpty() && ui->cbxPrintToFile->isChecked())
        s.fileName = ui->edtPrintToFileName->text();
    // With its own device the dialog keeps margins in m_printer (see ButtonMargensClick);
    // otherwise the report's setup is current.
    PrinterSetup from = hasOwnDevice() ? m_printer : m_report->printerSetup();
    from.printerName = ui->cbxPrinters->currentText();
    s.takeFrom(from);
    // Without a printer here the stored one is kept for the machine that has it.
    if (ui->cbxPrinters->count() == 0)
        s.printerName.reset();
    s.save(*Storage, DocumentName);
}

void TppPrintDialog55::cbxPrintToFileClick()
{
    const bool toFile = ui->cbxPrintToFile->isChecked();
    ui->cbxPrintToFileTypes->setEnabled(toFile);
    ui->edtPrintToFileName->setEnabled(toFile);
    ui->spbBrowse->setEnabled(toFile);
    // The result checkbox stays off for the printer-file type.
    ui->CheckBox1->setEnabled(toFile && !isPrinterFile(selectedType()));
    // A file is written once, the printer file too: its data carries a single copy.
    ui->edtCopies->setEnabled(!toFile);
}

void TppPrintDialog55::cbxPrintToFileTypesChange()
{
    const DeviceType *type = selectedType();
    ui->CheckBox1->setEnabled(ui->cbxPrintToFile->isChecked() && !isPrinterFile(type));
    const QString name = ui->edtPrintToFileName->text();
    if (name.isEmpty() || !type || type->extension.isEmpty())
        return;
    const QFileInfo fi(name);
    // For "/out/report.txt" and extension "pdf", suffix "txt" leaves base "report", giving
    // "/out/report.pdf". A name without a suffix just gains ".pdf". A relative name comes out
    // absolute, resolved against the current folder.
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.fileName().chopped(fi.suffix().size() + 1);
    ui->edtPrintToFileName->setText(QFileInfo(fi.dir(), base + QLatin1Char('.') + type->extension).absoluteFilePath());
}

void TppPrintDialog55::spbBrowseClick()
{
    QFileDialog dialog(this, ui->cbxPrintToFileTypes->currentText(), ui->edtPrintToFileName->text());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The overwrite question comes later from confirmReplace in packOK, so the file dialog does
    // not ask.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The chosen type's files first; Qt's own text for all files, in the interface language.
    QStringList filters;
    if (const DeviceType *type = selectedType(); type && !type->extension.isEmpty())
        filters << QStringLiteral("%1 (*.%2)").arg(ui->cbxPrintToFileTypes->currentText(), type->extension);
    filters << QFileDialog::tr("All Files (*)");
    dialog.setNameFilters(filters);
    // A cancelled dialog yields an empty name and changes nothing.
    const QString name = RunFileDialog(dialog).value(0);
    if (!name.isEmpty()) {
        ui->edtPrintToFileName->setText(name);
        // Puts the selected type's extension on the chosen name.
        cbxPrintToFileTypesChange();
    }
}

bool TppPrintDialog55::packOK(bool placeholder)
{
    const Language l = m_report->language();
    PageRequest request;
    // An index of -1 (nothing selected) becomes 0, all pages.
    request.parity = PageRequest::Parity(std::max(0, ui->cbxPrintWhat->currentIndex()));
    if (ui->rdbCurrentPage->isChecked()) {
        request.pages = {1};
    } else if (ui->rdbPages->isChecked()) {
        // A range that fails to parse or yields no pages shows the error and returns false. The
        // result stays Rejected, as btnOKClick set it.
        if (!PageRequest::parse(ui->edtPageRange->text(), &request.pages) || request.pages.isEmpty()) {
            ShowError(packText(l, Text::BadPageRange).arg(ui->edtPageRange->text()));
            ui->edtPageRange->setFocus();
            return false;
        }
    }
    // The file group is disabled when the report allows no file output; then the printer is used
    // even if the box is checked.
    const bool toFile = ui->cbxPrintToFile->isChecked() && ui->gbxPrintToFile->isEnabled();
    const DeviceType *type = toFile ? selectedType() : nullptr;
    QString file = ui->edtPrintToFileName->text().trimmed();
    if (toFile) {
        if (!type || file.isEmpty()) {
            ShowError(packText(l, Text::NoFileName));
            ui->edtPrintToFileName->setFocus();
            return false;
        }
        // The placeholder leaves the device its own name for the file.
        if (!confirmReplace(*type, placeholder ? QString() : file, l))
            return false;
    } else if (ui->cbxPrinters->count() == 0) {
        // With no printer, only file output can pass.
        ShowError(packText(l, Text::NoPrinter));
        return false;
    }
    takeChoices(request);
    setResult(Accepted);
    return true;
}

void TppPrintDialog55::takeChoices(const PageRequest &request)
{
    // Uses the same file rule as packOK, because the preview button calls this without packOK.
    const bool toFile = ui->cbxPrintToFile->isChecked() && ui->gbxPrintToFile->isEnabled();
    const DeviceType *type = toFile ? selectedType() : nullptr;
    m_pageRequest = request;
    m_deviceType = type ? type->name : QStringLiteral("Printer");
    // Stays empty when printing to the printer.
    m_fileName = toFile ? ui->edtPrintToFileName->text() : QString();
    if (ui->cbxPrinters->count() > 0)
        m_printer.printerName = ui->cbxPrinters->currentText();
    m_printer.copies = ui->edtCopies->value();
    m_printer.collation = ui->cbxCollate->isChecked();
}

void TppPrintDialog55::ApplyToReport()
{
    // A dialog without its own device writes nothing to the report; runPackDialog copies the
    // choices itself.
    if (!hasOwnDevice())
        return;
    m_ownDevice->pageRequest = m_pageRequest;
    m_report->printerSetup() = m_printer;
    // The device type and both file names change only when file output is allowed and checked;
    // otherwise the device is Printer.
    if ((m_report->allowPrintToFile || m_report->allowPrintToArchive) && ui->cbxPrintToFile->isChecked()) {
        m_report->deviceType = m_deviceType;
        m_report->textFileName = m_fileName;
        m_report->archiveFileName = m_fileName;
    } else {
        m_report->deviceType = QStringLiteral("Printer");
    }
    // Cleared so that print() does not open a print dialog again; the callers restore the flag
    // afterwards.
    m_report->showPrintDialog = false;
}

void TppPrintDialog55::printShown(const std::function<void()> &print)
{
    try {
        // An error from printing is shown in a message box and not passed on, so btnOKClick still
        // accepts.
        PrintWithStatus(*m_report, print);
    } catch (const std::exception &e) {
        showPlainError(this, QString::fromUtf8(e.what()));
    }
}

void TppPrintDialog55::btnOKClick()
{
    if (ui->cbxPrintToFile->isChecked())
        cbxPrintToFileTypesChange();
    // The printer-file output writes "default.prn" in its folder when no name is given; the
    // placeholder only gets the name past the checks.
    const bool placeholder =
        ui->cbxPrintToFile->isChecked() && isPrinterFile(selectedType()) && ui->edtPrintToFileName->text().isEmpty();
    // For the printer-file type with no name, "default.prn" fills the field for packOK only.
    // Afterwards the field is cleared and m_fileName emptied, so the device picks its own name.
    if (placeholder)
        ui->edtPrintToFileName->setText(QStringLiteral("default.prn"));
    // Set first so that a failed packOK leaves the result Rejected.
    setResult(Rejected);
    const bool ok = packOK(placeholder);
    if (placeholder) {
        ui->edtPrintToFileName->clear();
        if (ok)
            m_fileName.clear();
    }
    if (!ok)
        return;
    if (!hasPreview(m_report) && Storage)
        FormPlacement11SavePlacement();
    // ApplyToReport clears showPrintDialog; the caller's value is put back before accept.
    const bool show = m_report->showPrintDialog;
    ApplyToReport();
    if (hasOwnDevice()) {
        if (!placeholder && ui->cbxPrintToFile->isChecked() && !m_fileName.isEmpty())
            QDir().mkpath(QFileInfo(QFileInfo(m_fileName).absoluteFilePath()).absolutePath());
        printShown([this] { m_report->print(); });
    }
    m_report->showPrintDialog = show;
    accept();
}

void TppPrintDialog55::btnCancelClick()
{
    reject();
}

void TppPrintDialog55::ButtonVisualizarClick()
{
    if (!hasPreview(m_report) && Storage)
        FormPlacement11SavePlacement();
    // Hidden first so the preview window is not behind a modal dialog.
    hide();
    const bool show = m_report->showPrintDialog;
    const QString device = m_report->deviceType;
    // The preview shows the report as the dialog's choices would print it.
    takeChoices(m_pageRequest);
    ApplyToReport();
    m_report->showPrintDialog = true;
    // Forces the Screen device for this run; the old type and flag are restored below.
    m_report->deviceType = QStringLiteral("Screen");
    try {
        m_report->print();
    } catch (const std::exception &e) {
        showPlainError(parentWidget(), QString::fromUtf8(e.what()));
    }
    m_report->showPrintDialog = show;
    m_report->deviceType = device;
    // Closing as Rejected tells the caller nothing was printed.
    done(Rejected);
}

void TppPrintDialog55::ButtonMargensClick()
{
    {
        // Scoped so the margins dialog is destroyed before its values are read. It changes the
        // report's setup live.
        TFormRBPrepareMargens margens(this);
        margens.Report = m_report;
        margens.exec();
    }
    // ApplyToReport later writes m_printer over the report's setup, so without this copy the new
    // margins would be lost.
    if (hasOwnDevice()) {
        const PrinterSetup &ps = m_report->printerSetup();
        m_printer.marginBottom = ps.marginBottom;
        m_printer.marginLeft = ps.marginLeft;
        m_printer.marginRight = ps.marginRight;
        m_printer.marginTop = ps.marginTop;
    }
}

void TppPrintDialog55::hookReport()
{
    // Runs once per dialog, and only with a report; the report's earlier callbacks are kept to be
    // chained and restored.
    if (m_hooked || !m_report)
        return;
    m_hooked = true;
    m_savedPrintDialogCreate = m_report->onPrintDialogCreate;
    m_savedBeforePrint = m_report->beforePrint;
    m_savedPrintingComplete = m_report->onPrintingComplete;
    // The lambdas capture this, so unhookReport must run before the dialog goes away; FormDestroy
    // does it.
    m_report->onPrintDialogCreate = [this] { DoPrintDialogCreate(); };
    m_report->beforePrint = [this] { DoBeforePrint(); };
    m_report->onPrintingComplete = [this] { DoPrintingComplete(); };
}

void TppPrintDialog55::unhookReport()
{
    if (!m_hooked)
        return;
    m_hooked = false;
    m_report->onPrintDialogCreate = std::move(m_savedPrintDialogCreate);
    m_report->beforePrint = std::move(m_savedBeforePrint);
    m_report->onPrintingComplete = std::move(m_savedPrintingComplete);
}

void TppPrintDialog55::created()
{
    // After hookReport this reaches DoPrintDialogCreate, which calls the report's earlier
    // callback.
    if (m_report && m_report->onPrintDialogCreate)
        m_report->onPrintDialogCreate();
}

void TppPrintDialog55::DoPrintDialogCreate()
{
    if (m_savedPrintDialogCreate)
        m_savedPrintDialogCreate();
}

void TppPrintDialog55::DoBeforePrint()
{
    if (m_savedBeforePrint)
        m_savedBeforePrint();
    // Only for a print started without the report's own dialog and without a preview does the
    // device get the published dialog's page request.
    if (!ppPrintDialog55 || m_report->showPrintDialog || hasPreview(m_report))
        return;
    if (Device *device = m_report->device())
        device->pageRequest = ppPrintDialog55->m_pageRequest;
}

void TppPrintDialog55::DoPrintingComplete()
{
    if (m_savedPrintingComplete)
        m_savedPrintingComplete();
    // Opens the result only if the published dialog's result checkbox is visible and checked.
    if (ppPrintDialog55)
        OpenPrintResult(*m_report, ppPrintDialog55->displayResult());
}

namespace {

// PrintReport's dialog: it owns a printer device and prints the report itself.
void runPrintReportDialog(Report &report)
{
    auto device = std::make_unique<PrinterDevice>();
    device->setLanguage(report.language());
    TppPrintDialog55 dialog(QApplication::activeWindow());
    dialog.setOwnDevice(std::move(device));
    dialog.setReport(&report);
    // Done is declared after the dialog, so it clears the pointer first, even on an exception. The
    // dialog's destructor, which unhooks, runs after that.
    ppPrintDialog55 = &dialog;
    struct Done {
        ~Done() { ppPrintDialog55 = nullptr; }
    } done;
    dialog.hookReport();
    dialog.created();
    dialog.exec();
}

// The dialog the pack opens by itself (the preview's print button): on OK the pack prints
// with its choices.
void runPackDialog(Report &report)
{
    PageRequest pages;
    PrinterSetup chosen;
    QString deviceType, fileName;
    {
        // Scoped so the dialog is destroyed before printing. Its FormDestroy sets the report's
        // device type to Printer, which is the value saved below and restored afterwards.
        TppPrintDialog55 dialog(QApplication::activeWindow());
        dialog.setReport(&report);
        dialog.created();
        if (dialog.exec() != QDialog::Accepted)
            return;
        pages = dialog.pageRequest();
        chosen = dialog.printerSetup();
        deviceType = dialog.chosenDeviceType();
        fileName = dialog.chosenFileName();
    }
    // Only the printer name, copies and collation are taken, because margins changed in the dialog
    // are already on the report.
    report.printerSetup().printerName = chosen.printerName;
    report.printerSetup().copies = chosen.copies;
    report.printerSetup().collation = chosen.collation;
    const QString deviceBefore = report.deviceType;
    report.deviceType = deviceType;
    report.textFileName = fileName;
    const bool show = report.showPrintDialog;
    std::function<void()> before = report.beforePrint;
    report.showPrintDialog = false;
    // The wrapper calls the report's earlier beforePrint, then gives the device the chosen pages.
    // It captures locals by reference and is removed by Restore before they go out of scope.
    report.beforePrint = [&] {
        if (before)
            before();
        if (Device *device = report.device())
            device->pageRequest = pages;
    };
    // The destructor restores the device type, the dialog flag and beforePrint even when printing
    // throws.
    struct Restore {
        Report &report;
        bool show;
        std::function<void()> &before;
        QString device;
        ~Restore()
        {
            report.deviceType = device;
            report.showPrintDialog = show;
            report.beforePrint = std::move(before);
        }
    } restore {report, show, before, deviceBefore};
    PrintWithStatus(report, [&] { report.print(); });
}

} // namespace

void RegisterPrintDialog()
{
    // Both runners are installed here; UnregisterPrintDialog clears both.
    SetPrintDialogRunner(runPrintReportDialog);
    Report::setPrintDialogClass(runPackDialog);
}

void UnregisterPrintDialog()
{
    SetPrintDialogRunner(nullptr);
    Report::setPrintDialogClass(nullptr);
}
