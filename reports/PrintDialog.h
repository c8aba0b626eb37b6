#pragma once
// TppPrintDialog55: the print dialog of every report. Beyond the pack's choices (printer,
// pages, copies, print to a file) it restores and stores the report's print settings, offers
// a preview ("&Visualizar"), the margins and columns ("&Margens"), and opening the generated
// file afterwards; OK prints the report itself. Without a printer only the file outputs work,
// and the dialog says so.
#include <QDialog>

#include <functional>
#include <memory>

#include "platform/report/Device.h"
#include "platform/report/Report.h"

class XmlFileStorage;
namespace Ui {
class TppPrintDialog55;
}

class TppPrintDialog55 : public QDialog {
    Q_OBJECT
public:
    explicit TppPrintDialog55(QWidget *parent = nullptr);
    ~TppPrintDialog55() override;

    // Given by the opener before showing.
    void setReport(report::Report *report);
    report::Report *report() const { return m_report; }
    // The dialog opened by PrintReport owns a printer device; a dialog the pack opens from
    // the preview has none.
    void setOwnDevice(std::unique_ptr<report::PrinterDevice> device);
    bool hasOwnDevice() const { return bool(m_ownDevice); }

    // The choices after OK, for the pack's own print from the preview.
    QString chosenDeviceType() const { return m_deviceType; }
    QString chosenFileName() const { return m_fileName; }
    const report::PageRequest &pageRequest() const { return m_pageRequest; }
    const report::PrinterSetup &printerSetup() const { return m_printer; }
    // Visible and checked: open the generated file after a print to a file.
    bool displayResult() const;

    // The hooks PrintReport puts on the report while this dialog exists; each runs the
    // report's saved handler first.
    void hookReport();
    void unhookReport();
    // Tells the report its print dialog exists (its OnPrintDialogCreate event), once the
    // dialog has its report and, for PrintReport's dialog, its hooks.
    void created();

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void FormShow();
    void FormPlacement11RestorePlacement();
    void FormPlacement11SavePlacement();
    void btnOKClick();
    void btnCancelClick();
    void ButtonVisualizarClick();
    void ButtonMargensClick();
    void cbxPrintToFileClick();
    void cbxPrintToFileTypesChange();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Activate();
    void ApplyToReport();
    void DoPrintDialogCreate();
    void DoBeforePrint();
    void DoPrintingComplete();
    // The pack's OK checks; false keeps the dialog open. placeholder: the name field holds
    // the printer file's stand-in name, not one the user gave.
    bool packOK(bool placeholder);
    // The dialog's choices, unchecked, as the print will use them.
    void takeChoices(const report::PageRequest &request);
    void translate();
    void fillPrinters();
    void spbBrowseClick();
    const report::DeviceType *selectedType() const;
    void printShown(const std::function<void()> &print);

    std::unique_ptr<Ui::TppPrintDialog55> ui;
    QString DocumentName;
    XmlFileStorage *Storage = nullptr;
    report::PrinterSetup m_printer; // the working printer's setup
    std::function<void()> m_savedPrintDialogCreate, m_savedBeforePrint, m_savedPrintingComplete;
    QString m_workingFolder;
    std::unique_ptr<report::PrinterDevice> m_ownDevice;
    report::Report *m_report = nullptr;
    report::PageRequest m_pageRequest;
    QString m_deviceType;
    QString m_fileName;
    bool m_restored = false;
    bool m_hooked = false;
};

// The dialog PrintReport has opened, or null.
extern TppPrintDialog55 *ppPrintDialog55;

// Puts the dialog in the pack's register (for PrintReport and for the preview's print button),
// and takes it out again.
void RegisterPrintDialog();
void UnregisterPrintDialog();
