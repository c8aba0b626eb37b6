#pragma once
// TppPrintPreview1: the preview of a report printed to the screen. Pages are drawn one at a
// time as they are shown. Its placement is kept per report in rbStorage under the document
// name + "\Previa" (a first preview covers the usable screen; without a store it opens
// maximised). Keys: Esc closes; Enter and Page Down, Page Up page; Ctrl+Home, Ctrl+End the
// first and last page; the arrows scroll by the visible area.
#include <QDialog>

#include <memory>

#include "platform/report/Report.h"

class FormPlacement;
class QLabel;
namespace Ui {
class TppPrintPreview1;
}

class TppPrintPreview1 : public QDialog {
    Q_OBJECT
public:
    // Counts the report's pages; a report that cannot print throws here.
    explicit TppPrintPreview1(report::Report &report, QWidget *parent = nullptr);
    ~TppPrintPreview1() override;

    // The preview open on report, or null.
    static TppPrintPreview1 *PreviewOf(const report::Report &report);

    int currentPage() const { return m_page; }
    int pageCount() const;
    void showPage(int page);
    FormPlacement *placement() const { return m_placement; }

public Q_SLOTS:
    void FormCreate();
    void FormShow();
    void FormPlacement1RestorePlacement();
    void FormKeyDown(QKeyEvent *key, bool *handled);
    void spbPreviewPrintClick();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepare();
    void Activate();
    void FormClose();

    std::unique_ptr<Ui::TppPrintPreview1> ui;
    report::Report &m_report;
    std::unique_ptr<report::PageRenderer> m_renderer;
    FormPlacement *m_placement = nullptr;
    QLabel *m_pageView = nullptr;
    int m_page = 1;
    bool m_placed = false;
    bool m_closed = false;
};

// Puts the preview in the pack's register as its previewer, and takes it out again.
void RegisterPreviewer();
void UnregisterPreviewer();
