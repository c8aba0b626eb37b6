#pragma once
// TFormImagens: the pictures of one filter, with zoom, turning, flipping, stretching and a
// full-screen view. The opener calls LoadPictures and shows the window only when it is true.
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TFormImagens;
}

class FormStorage;
class MultiImage;
class QCloseEvent;
class QTimer;
class TranslatorStrings;

namespace UnitFiltrosImagens {
// The window's translation variable: prefix of the status line while a picture is read.
extern QString CONST_X;
// A picture name that would leave the pictures folder; "%1" is the name.
extern QString CONST_FORA;
} // namespace UnitFiltrosImagens

class TFormImagens : public QDialog {
    Q_OBJECT
public:
    explicit TFormImagens(QWidget *parent = nullptr);
    ~TFormImagens() override;

    MultiImage *PMultiImage = nullptr;
    QTimer *Timer1 = nullptr;
    FormStorage *FormStorage1 = nullptr;
    TranslatorStrings *Variables = nullptr;

    // Lists the displayable pictures of the filter and shows the first; true when any is listed.
    bool LoadPictures(const QString &code);
    // Loads one listed picture (a stored ImagemFoto value).
    void ShowPicture(const QString &name);

public Q_SLOTS:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void done(int result) override;
    // One step of the picture's reading and the image's click; tests drive them directly.
    void Timer1Timer();
    void PMultiImageClick();

private Q_SLOTS:
    bool FormKeyDown(int key);
    void RzGroup1Items0Click();
    void ZoomOutImage1Click();
    void ZoomInImage1Click();
    void FlipImageClick();
    void RotateImageClick();
    void ResetImage1Click();
    void StretchImage1Click();
    void StretchImageratio1Click();
    void FormStorage1RestorePlacement();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setToolBarEnabled(bool enabled);
    QString m_imagemCaption;

private:
    std::unique_ptr<Ui::TFormImagens> ui;
};
