#pragma once
// TFullSlide: one picture over the whole screen on black until a click or a key.
#include <QDialog>

#include <memory>

namespace Ui {
class TFullSlide;
}

class MultiImage;

class TFullSlide : public QDialog {
    Q_OBJECT
public:
    explicit TFullSlide(QWidget *parent = nullptr);
    ~TFullSlide() override;

    // The opener gives it the picture (setImage) before showing the window.
    MultiImage *MultiImage1 = nullptr;

public Q_SLOTS:
    void FormShow();

private Q_SLOTS:
    void ImageClick();
    void MultiImage1KeyDown(int key);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::TFullSlide> ui;
};
