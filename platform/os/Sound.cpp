// Wave sounds and beeps: one sound plays at a time, and a sound that cannot play is only logged.
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <exception>

#include "platform/os/Os.h"

#ifdef QUILVESTA_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace os {

#ifdef QUILVESTA_HAVE_MULTIMEDIA
namespace {
// One sound at a time, as with the asynchronous Windows call: a new one stops the last.
QPointer<QSoundEffect> &currentEffect()
{
    static QPointer<QSoundEffect> effect;
    return effect;
}
} // namespace
#endif

void playWave(const QString &file)
{
    try {
#ifdef QUILVESTA_HAVE_MULTIMEDIA
        if (!QCoreApplication::instance())
            return;
        if (QSoundEffect *old = currentEffect().data()) {
            old->stop();
            old->deleteLater();
            currentEffect().clear();
        }
        const QFileInfo info(file);
        if (file.isEmpty() || !info.isFile() || !info.isReadable())
            return;
        auto *effect = new QSoundEffect(QCoreApplication::instance());
        currentEffect() = effect;
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
                effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error)
                effect->deleteLater();
        });
        effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        effect->play();
#else
        Q_UNUSED(file);
#endif
    } catch (const std::exception &e) {
        // A sound is never worth an error window; the log says why it stayed silent.
        qWarning("The sound %s could not be played: %s", qUtf8Printable(file), e.what());
    }
}

void beep(BeepKind kind)
{
    Q_UNUSED(kind);
    // Without a GUI application there is no platform to beep with.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace os
