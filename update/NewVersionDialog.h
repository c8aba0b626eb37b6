#pragma once
// TForm4: the notice of a newer program; OK (the button "Atualizar") means update.
#include <QDialog>

#include <memory>

namespace Ui {
class TForm4;
}

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
    ~TForm4() override;

private Q_SLOTS:
    void FormCreate();
    void btnVerificarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TForm4> ui;
};
