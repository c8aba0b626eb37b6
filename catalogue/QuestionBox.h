#pragma once
// TFormExitApp: the program's own Yes/No question box.
#include <QDialog>

#include <memory>

namespace Ui {
class TFormExitApp;
}

class TFormExitApp : public QDialog {
    Q_OBJECT
public:
    explicit TFormExitApp(QWidget *parent = nullptr);
    ~TFormExitApp() override;
public Q_SLOTS:
    void FormCreate() {}

private:
    friend bool AskYesNo(bool flag, const QString &caption, const QString &groupCaption);
    std::unique_ptr<Ui::TFormExitApp> ui;
};

// Shows the question; true when the user answered Yes. The flag does not change the dialog.
bool AskYesNo(bool flag, const QString &caption, const QString &groupCaption);
