#pragma once
// The status window of a print run: the page being made and a Cancel button. While it is up
// the run keeps the program's windows painted; Cancel (or Esc, or closing it) stops the run
// after the current page, and the device then removes what it had written.
#include <QDialog>

#include <functional>
#include <memory>

#include "platform/report/Report.h"

namespace Ui {
class TppPrintStatus;
}

class TppPrintStatus : public QDialog {
    Q_OBJECT
public:
    TppPrintStatus(report::Language language, const QString &documentName, QWidget *parent = nullptr);
    ~TppPrintStatus() override;
    void setPage(int page);
    bool cancelled() const { return m_cancelled; }

public Q_SLOTS:
    void btnCancelClick();

protected:
    void reject() override;

private:
    std::unique_ptr<Ui::TppPrintStatus> ui;
    report::Language m_language;
    bool m_cancelled = false;
};

// Runs print (a print of report) with the status window up. False when the user cancelled
// the run; any other failure propagates.
bool PrintWithStatus(report::Report &report, const std::function<void()> &print);
// Runs count (what counts the report's pages, as a preview does before its first page) with
// the status window up. False when the user cancelled; any other failure propagates.
bool CountWithStatus(report::Report &report, const std::function<void()> &count);
