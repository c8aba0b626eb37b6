#pragma once
// TLoadProgress: the progress dialog built in code by CreateProgress, with an optional Cancel button.
#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// Caption of the Cancel button; windows in another language set it before CreateProgress.
extern QString ProgressCancelCaption;

class TLoadProgress : public QDialog {
    Q_OBJECT

public:
    explicit TLoadProgress(QWidget *parent = nullptr);

    QProgressBar *PB = nullptr;
    QLabel *XLabel = nullptr;
    QLabel *YLabel = nullptr;
    QPushButton *btnCancel = nullptr; // null when the dialog offers no Cancel
    bool Cancelled = false;

public slots:
    void btnCancelClick();

protected:
    // A closed progress dialog frees itself (deferred); the caller closes it or deletes it.
    virtual void FormClose(QCloseEvent *event);
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A new progress dialog, not yet shown, owned by nobody: width in pixels (client area),
// height 148, centred on the screen.
TLoadProgress *CreateProgress(int width, const QString &caption, bool withCancel);
