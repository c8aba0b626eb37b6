/*
 * Builds the borderless, always-on-top start window and, when a start picture is found in the
 * current folder, shows it scaled to the screen with a random transition. ShowSplash returns the
 * window in every case; when no picture is found or it cannot be read, the window is returned
 * without having been shown.
 */
#include "catalogue/Splash.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/widgets/PicShow.h"

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // 240 of 255, about 94% opaque.
    setWindowOpacity(240.0 / 255.0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picShow = new PicShow(this);
    m_picShow->setObjectName(QStringLiteral("PicShow"));
    m_picShow->setStretch(true);
    m_picShow->setStep(6);
    m_picShow->setDelay(6);
    layout->addWidget(m_picShow);
}

int TSplashForm::transitionStyle() const
{
    return m_picShow->style();
}

TSplashForm *TSplashForm::ShowSplash()
{
    // Created without a parent, so it belongs to the caller.
    auto *form = new TSplashForm;
    QString file = QStringLiteral("QuilvestaSC.bmp");
    if (!QFileInfo::exists(file))
        file = QStringLiteral("QuilvestaSC.jpg");
    if (!QFileInfo::exists(file))
        return form;
    try {
        QImageReader reader(file);
        const QImage image = reader.read();
        if (image.isNull())
            return form;
        form->m_picShow->setPicture(image);
        QSize size = image.size();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size() * 0.9);
        form->resize(size);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            form->move(screen->availableGeometry().center() - form->rect().center());
        form->show();
        // Painted at once, before the transition begins.
        form->repaint();
        // bounded(127) gives 0 to 126, so the style is 1 to 127.
        form->m_picShow->setStyle(int(QRandomGenerator::global()->bounded(127)) + 1);
        form->m_picShow->execute();
        QEventLoop pause;
        QTimer::singleShot(300, &pause, &QEventLoop::quit);
        // A local event loop keeps the window responsive for 300 ms after the transition before
        // the caller continues.
        pause.exec();
    } catch (const std::exception &) {
        // The start picture is decoration: without it the program starts all the same.
    }
    return form;
}
