#pragma once
// TFormConsultaConversao2: the filter data sheet of one conversion: the filter's data, the other
// makers' numbers for the same filter, and the filter's pictures, sounds and videos.
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/widgets/MediaPlayer.h"

namespace Ui {
class TFormConsultaConversao2;
}

class ClientDataSet;
class FormPlacement;
class MultiImage;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QTimer;
class TranslatorStrings;

class TFormConsultaConversao2 : public QWidget {
    Q_OBJECT
public:
    explicit TFormConsultaConversao2(QWidget *parent = nullptr);
    ~TFormConsultaConversao2() override;

    ClientDataSet *ADOQuery1FILTRO = nullptr;
    ClientDataSet *ADOQuery2CONV_EQUIV = nullptr;
    ClientDataSet *ADOQueryFOTOS = nullptr;
    FormPlacement *FormPlacement1 = nullptr;
    TranslatorStrings *Variables1 = nullptr;
    QTimer *Timer1 = nullptr;
    MultiImage *PMultiImage1 = nullptr;
    MediaPlayer *MediaPlayer1 = nullptr;
    QLabel *ImageMovie = nullptr;
    QLabel *ImageSound = nullptr;
    QLabel *Label5 = nullptr;

    // The conversion shown; the opener sets them before FormActivate.
    QString ConvTipo;
    QString ConvOem;
    QString ConvNumOem;
    QString ConvNumKvo;

    // The window's translation variables: the display area's caption for a video and a sound.
    QString CONST_1;
    QString CONST_2;

    // The translated captions of Label2, AHMLabel2 and Panel8, kept as format texts.
    QString HeaderFormat;
    QString EquivalentsFormat;
    QString CounterFormat;

    // 1-based position of the shown media item and the number of items.
    int PictureIndex = 1;
    int PictureCount = 0;

public Q_SLOTS:
    void FormCreate();
    // Fills the sheet; the opener calls it once after setting the four conversion fields.
    void FormActivate();
    void FormShow();
    void FormClose();

private Q_SLOTS:
    void ADOQuery2CONV_EQUIVBeforeOpen();
    void ADOQuery2CONV_EQUIVAfterOpen();
    void ADOQueryFOTOSBeforeOpen();
    void Button1Click();
    void DBGrid1DblClick();
    void DBGrid1KeyDown(int key);
    void Button2Click();

    void DataSourceFOTOSDataChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void PMultiImage1Click();
    void MediaPlayer1PostClick(MediaPlayer::Button button);
    void MediaPlayer1Notify(MediaPlayer::NotifyValue value);
    void Timer1Timer();
    void TrackBar1Change(int position);
    // The deferred display posted by FormShow.
    void WMUser1();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString filterText(const char *field) const;
    void prepareMedia();
    void finishMedia();
    void showDefaultPicture();
    void writeCounter();
    void stopMedia();
    void MediaPlayer1Error(const QString &message);

    QMetaObject::Connection m_dataChange;
    bool m_closed = false;
    bool m_mediaShown = false;

private:
    std::unique_ptr<Ui::TFormConsultaConversao2> ui;
};
