/*
 * Runs a report's print either through a registered print dialog or straight to its device after
 * applying the report's stored settings, and afterwards collects the files a print to a file
 * produced. PrintReport hands the report to the runner stored by SetPrintDialogRunner when the
 * report asks for a dialog; otherwise TrbRestore applies the stored settings and PrintWithStatus
 * runs the print. OpenPrintResult reads the report's device after a print and fills
 * rbExportedFiles.
 */
#include "reports/PrintEntry.h"

#include <QFileInfo>

#include "platform/os/Os.h"
#include "platform/report/Device.h"

#include "core/Messages.h"

#include "reports/PrintGlobals.h"
#include "reports/PrintSettings.h"
#include "reports/PrintStatus.h"

namespace {

// A function-local static, so it exists on first use; it stays empty until SetPrintDialogRunner
// gives it a runner, and PrintReport tests it for that.
std::function<void(report::Report &)> &dialogRunner()
{
    static std::function<void(report::Report &)> runner;
    return runner;
}

} // namespace

TrbRestore::TrbRestore(report::Report &report)
    : m_storage(rbStorage),
      m_printerSetup(report.printerSetup()),
      m_report(report)
{
    if (m_storage)
        Restore();
}

// Applies the stored values in this order: margins, columns, collation, copies, paper. A value
// missing from the store leaves the setup as it is.
void TrbRestore::Restore()
{
    if (!m_storage)
        return;
    const PrintSettings s = PrintSettings::load(*m_storage, m_printerSetup.documentName);
    s.applyMarginsTo(m_printerSetup);
    s.applyColumnsTo(m_report);
    if (s.collation)
        m_printerSetup.collation = *s.collation;
    if (rbKeepCopies && s.copies) {
        bool ok = false;
        const int copies = s.copies->trimmed().toInt(&ok);
        // Copies are stored as text: " 3 " trims to "3" and gives 3, while "abc" fails to convert
        // and gives -1.
        m_printerSetup.copies = ok ? copies : -1;
    }
    s.applyPaperTo(m_printerSetup);
}

void SetPrintDialogRunner(std::function<void(report::Report &)> runner)
{
    dialogRunner() = std::move(runner);
}

void PrintReport(report::Report &report)
{
    // The destructor runs on every way out (the dialog's return, the end, or a rethrown
    // exception), so the one-shot switches are always reset.
    struct Reset {
        ~Reset() { rbResetSwitches(); }
    } reset;
    if (report.showPrintDialog && dialogRunner()) {
        dialogRunner()(report);
        return;
    }
    {
        // The inner block ends the restorer at once; all its work is done in its constructor.
        TrbRestore restore(report);
    }
    // Without a dialog to show, the report prints straight to its device.
    const bool show = report.showPrintDialog;
    report.showPrintDialog = false;
    try {
        PrintWithStatus(report, [&report] { report.print(); });
    } catch (...) {
        // The caller's flag is put back both here and after a normal print.
        report.showPrintDialog = show;
        throw;
    }
    report.showPrintDialog = show;
}

void OpenPrintResult(report::Report &report, bool display)
{
    // Cleared first, so a report without a known file device leaves it empty.
    rbExportedFiles.clear();
    const report::Device *device = report.device();
    if (!device || !device->isFileDevice() || !report::findDeviceType(report.deviceType))
        return;
    const QString name = report::deviceFileName(*device);
    QString result = name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
    rbExportedFiles = result;
    const QStringList produced = report::deviceProducedFiles(*device);
    // Only produced files that exist are listed. Example: the device produced a_1.pdf and a_2.pdf
    // and the user gave a.pdf, so rbExportedFiles becomes "a_1.pdf;a_2.pdf" and the result becomes
    // a_1.pdf.
    if (!produced.isEmpty()) {
        QStringList existing;
        for (const QString &f : produced)
            if (QFileInfo::exists(f))
                existing << f;
        rbExportedFiles = existing.join(QLatin1Char(';'));
        // A device writing one file per page never writes the name the user gave.
        if (!existing.isEmpty() && !existing.contains(result))
            result = existing.first();
    }
    if (result.isEmpty() && !rbExportedFiles.isEmpty())
        result = rbExportedFiles.section(QLatin1Char(';'), 0, 0);
    // Nothing opens without display, without an existing result file, or for a device named
    // "PrinterFile" in any case.
    if (!display || result.isEmpty() || !QFileInfo::exists(result)
        || device->deviceName().compare(QLatin1String("PrinterFile"), Qt::CaseInsensitive) == 0)
        return;
    // The name is absolute, so the program's current folder stays as it is. xdg-open tells
    // by its exit whether some application took the file; that comes after the print.
    os::shellOpen(result, [result](bool opened) {
        // The callback runs once the open attempt has ended.
        if (!opened)
            ShowDialog(QStringLiteral("Não pode abrir o arquivo \"%1\"").arg(result), mtError, mbOK);
    });
}
