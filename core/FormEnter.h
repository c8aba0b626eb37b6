#pragma once
// TEMFForm: base window of the program's own windows (Enter acts as Tab, MDI children freed on close).
#include <QDialog>

class QCloseEvent;
class QKeyEvent;
class QMdiSubWindow;

// A QDialog, so one class serves as MDI child content (the widget of a QMdiSubWindow) and as a
// modal window (exec()). Descendants call FormCreate() at the end of their constructor, after
// setupUi, and their own FormCreate override calls TEMFForm::FormCreate() first.
class TEMFForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool DOSEmulation READ DOSEmulation WRITE SetDOSEmulation)

public:
    explicit TEMFForm(QWidget *parent = nullptr);
    ~TEMFForm() override;

    bool DOSEmulation() const { return FDOSEmulation; }
    void SetDOSEmulation(bool value);

    // The sub-window holding this form, or null when the form is a window of its own.
    QMdiSubWindow *MdiSubWindow() const;

public slots:
    virtual void FormCreate();
    // Called on every show; overrides call TEMFForm::FormShow().
    virtual void FormShow();
    // Called on close; an override may ignore the event to keep the window open.
    virtual void FormClose(QCloseEvent *event);
    // Called once each time the form ends: closed, rejected with Esc, or ended through done().
    virtual void FormClosed() {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;
    // The Enter rules; true when the key was handled here.
    virtual bool CMDialogKey(QWidget *receiver, QKeyEvent *event);

private slots:
    void WMUser1();

private:
    void runFormClosed();

    bool FDOSEmulation = true;
    bool m_formClosedRun = false; // FormClosed ran for this showing
};
