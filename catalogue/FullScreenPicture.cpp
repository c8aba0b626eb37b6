/*
 * Shows one picture over the whole screen the window is on: a frameless, always-on-top dialog on
 * black, with the picture centred and stretched to fit. Each programmatic show translates the
 * window and sizes it and the picture to the screen. A left click on the window, a click on the
 * picture or any key closes it.
 */
#include "catalogue/FullScreenPicture.h"

#include "ui_FullScreenPicture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>

#include "platform/translator/Translator.h"
#include "platform/widgets/MultiImage.h"

#include "catalogue/AppContext.h"

TFullSlide::TFullSlide(QWidget *parent) : QDialog(parent), ui(new Ui::TFullSlide)
{
    ui->setupUi(this);
    MultiImage1 = ui->MultiImage1;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    MultiImage1->setBackgroundColor(Qt::black);
    MultiImage1->setCenter(true);
    MultiImage1->setStretch(true);
    connect(MultiImage1, &MultiImage::clicked, this, &TFullSlide::ImageClick);
}

TFullSlide::~TFullSlide() {}

void TFullSlide::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for runs FormShow; a spontaneous one sent by the window system,
    // such as a restore, does not.
    if (!event->spontaneous())
        FormShow();
}

void TFullSlide::FormShow()
{
    AppContext::Translate(this);
    // Falls back to the primary screen, and to 640 x 480 at the origin when there is no screen at
    // all.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(640, 480);
    setGeometry(QRect(screen ? screen->geometry().topLeft() : QPoint(0, 0), size));
    // The picture is placed by hand over the whole window, at the screen's size.
    MultiImage1->setGeometry(QRect(QPoint(0, 0), size));
}

void TFullSlide::ImageClick()
{
    close();
}

void TFullSlide::MultiImage1KeyDown(int)
{
    close();
}

void TFullSlide::keyPressEvent(QKeyEvent *event)
{
    // The picture takes no focus, so its keys arrive here.
    MultiImage1KeyDown(event->key());
    // Accepted, so the key does not go on to the parent.
    event->accept();
}

void TFullSlide::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button closes the window; other buttons do nothing.
    if (event->button() == Qt::LeftButton)
        ImageClick();
}
