#pragma once
// The print entry of every report, the restore of its stored settings, and opening what a
// print to a file produced.
#include <functional>

#include "platform/report/Report.h"

class XmlFileStorage;

// Applies the stored print settings of a report when it is constructed (and a store is set).
class TrbRestore {
public:
    explicit TrbRestore(report::Report &report);
    void Restore();

private:
    XmlFileStorage *m_storage;
    report::PrinterSetup &m_printerSetup;
    report::Report &m_report;
};

// With the report's ShowPrintDialog on and a print dialog registered, the dialog runs the
// print; otherwise the stored settings are applied and the report prints at once. The
// one-shot switches are true again afterwards.
void PrintReport(report::Report &report);
// What opens the print dialog for PrintReport (the dialog registers itself).
void SetPrintDialogRunner(std::function<void(report::Report &)> runner);

// Fills rbExportedFiles from the report's file device and, with display, hands the result
// file to the desktop. Failure is shown as "Não pode abrir o arquivo \"name\"".
void OpenPrintResult(report::Report &report, bool display);
