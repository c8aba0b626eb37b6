/*
 * Implements MediaPlayer and the engines it drives. When the multimedia module is built in, the
 * engine wraps a QMediaPlayer and a widget that paints the frames itself; otherwise the engine
 * reports every non-empty source as an error. MediaPlayer owns a single engine, created lazily by
 * open(), and relays its signals. Changes in state, the end of playback and changes in video
 * availability all pass through updateVideoOutput, which creates, sizes and shows the video widget
 * inside the display. m_generation is bumped on each open, close and reported error, so queued
 * error reports for an earlier medium are dropped.
 */
#include "platform/widgets/MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "platform/common/Exception.h"
#include "platform/widgets/VideoFrames.h"

#ifdef QUILVESTA_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#endif

namespace {

#ifdef QUILVESTA_HAVE_MULTIMEDIA

// Paints the frames itself, black around them. QVideoWidget draws through a native window of
// its own that under X without a GPU showed no frame at first and later ones shifted aside, and
// it turned every window around it native.
// Qt's frames give the time; the pictures come from FFmpeg's own conversion where the file
// can be decoded that way (see VideoFrames.h).
class VideoFrameView : public QWidget {
public:
    explicit VideoFrameView(QWidget *parent) : QWidget(parent), m_sink(new QVideoSink(this))
    {
        // paintEvent fills the whole widget black itself, so Qt does not have to erase the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The frame's start time, clamped so a negative one asks for the first picture, selects
        // the picture from the VideoFrames decoder. Qt's own conversion of the frame is used
        // whenever that yields a null image, including when there is no decoder or the frame is
        // invalid.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            QImage picture;
            if (m_frames && frame.isValid())
                picture = m_frames->frameAt(std::max<qint64>(0, frame.startTime()));
            m_frame = picture.isNull() ? frame.toImage() : picture;
            update();
        });
    }

    QVideoSink *sink() const { return m_sink; }
    // The old decoder and the last picture are dropped before a new decoder is opened. A decoder
    // that reports itself invalid is discarded, and frames then fall back to Qt's conversion. An
    // empty name leaves no decoder at all.
    void setFile(const QString &file)
    {
        m_frames.reset();
        m_frame = QImage();
        if (!file.isEmpty()) {
            m_frames = std::make_unique<VideoFrames>(file);
            if (!m_frames->isValid())
                m_frames.reset();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (m_frame.isNull())
            return;
        // The frame is fitted keeping its proportions and centred. For example, a 1920x1080 frame
        // in an 800x800 view becomes 800x450, with black bands of about 175 pixels above and
        // below.
        QRect target(QPoint(), m_frame.size().scaled(size(), Qt::KeepAspectRatio));
        target.moveCenter(rect().center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_frame);
    }

private:
    QVideoSink *m_sink;
    std::unique_ptr<VideoFrames> m_frames;
    QImage m_frame;
};

class QtMediaEngine : public MediaEngine {
public:
    explicit QtMediaEngine(QObject *parent) : MediaEngine(parent), m_player(new QMediaPlayer(this))
    {
        attachAudio();
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaEngine::stateChanged);
        connect(m_player, &QMediaPlayer::durationChanged, this, &MediaEngine::durationChanged);
        connect(m_player, &QMediaPlayer::hasVideoChanged, this, &MediaEngine::videoAvailableChanged);
        // A file that fails to load may raise both InvalidMedia here and errorOccurred below.
        // MediaPlayer::engineError queues both reports with the same generation, and only the
        // first to run is reported.
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                emit finished();
            else if (status == QMediaPlayer::InvalidMedia)
                emit errorOccurred(m_player->errorString().isEmpty() ? QStringLiteral("Formato de mídia não suportado.")
                                                                     : m_player->errorString());
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            emit errorOccurred(text.isEmpty() ? QStringLiteral("Erro ao reproduzir a mídia.") : text);
        });
    }

    // The view receives the file first, so its decoder matches the new source. m_file is kept so
    // that a view created later by createVideoOutput gets the same file. An empty name unloads the
    // player through an empty QUrl.
    void setSource(const QString &file) override
    {
        if (m_view)
            m_view->setFile(file);
        m_file = file;
        m_player->setSource(file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file));
    }
    void play() override
    {
        // Retried here because a sound device may have appeared since the engine was constructed.
        attachAudio();
        // Without a sound device a sound is not heard, and Qt would leave it playing for
        // ever: it ends at once, as one that played.
        if (!m_audio && m_player->hasAudio() && !m_player->hasVideo()) {
            // Queued, so finished arrives after play() has returned, as it would for a real
            // ending.
            QMetaObject::invokeMethod(this, &MediaEngine::finished, Qt::QueuedConnection);
            return;
        }
        m_player->play();
    }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    State state() const override
    {
        switch (m_player->playbackState()) {
        case QMediaPlayer::PlayingState:
            return Playing;
        case QMediaPlayer::PausedState:
            return Paused;
        default:
            return Stopped;
        }
    }
    qint64 position() const override { return m_player->position(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 duration() const override { return m_player->duration(); }
    bool hasVideo() const override { return m_player->hasVideo(); }
    // Each call creates a new view and points the player's sink at it. m_view follows only the
    // latest view.
    QWidget *createVideoOutput(QWidget *parent) override
    {
        auto *view = new VideoFrameView(parent);
        m_player->setVideoSink(view->sink());
        view->setFile(m_file);
        m_view = view;
        // Sent before the view's children go, so the player lets go of a sink still there.
        connect(view, &QObject::destroyed, m_player, [this] { m_player->setVideoSink(nullptr); });
        return view;
    }

private:
    // Qt 6.4 crashes playing into an audio output without a device; without one the media
    // play silent (videos still show).
    void attachAudio()
    {
        // The audio output is attached at most once. With no default device, m_audio stays null,
        // and that is what the silent-sound check in play() tests.
        if (m_audio || QMediaDevices::defaultAudioOutput().isNull())
            return;
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }

    QMediaPlayer *m_player;
    QAudioOutput *m_audio = nullptr;
    // A QPointer, so it becomes null when MediaPlayer deletes the view; setSource then skips it.
    QPointer<VideoFrameView> m_view;
    QString m_file;
};

#else

// A build without QtMultimedia plays nothing and says so.
class NoMediaEngine : public MediaEngine {
public:
    using MediaEngine::MediaEngine;
    // The error is queued, so it arrives after setSource returns. MediaPlayer::open has already
    // set m_open by then, so engineError does not ignore it.
    void setSource(const QString &file) override
    {
        if (!file.isEmpty())
            QMetaObject::invokeMethod(
                this,
                [this] { emit errorOccurred(QStringLiteral("Este programa foi gerado sem suporte a som e vídeo.")); },
                Qt::QueuedConnection);
    }
    void play() override {}
    void pause() override {}
    void stop() override {}
    State state() const override { return Stopped; }
    qint64 position() const override { return 0; }
    void setPosition(qint64) override {}
    qint64 duration() const override { return 0; }
    bool hasVideo() const override { return false; }
    QWidget *createVideoOutput(QWidget *) override { return nullptr; }
};

#endif

// The icon comes from the parent's style. NoFocus means a click does not take keyboard focus from
// other controls.
QToolButton *makeButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// A value the user has already set is left alone. Otherwise the multimedia subfolder of each
// library path is searched for an FFmpeg plugin file, and the first match selects that backend.
// When nothing matches, the variable stays unset.
void PrepareMediaBackend()
{
    if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        return;
    const QStringList folders = QCoreApplication::libraryPaths();
    for (const QString &folder : folders) {
        const QStringList plugins = QDir(folder + QStringLiteral("/multimedia"))
                                        .entryList({QStringLiteral("*ffmpegmediaplugin*")}, QDir::Files);
        if (!plugins.isEmpty()) {
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
            return;
        }
    }
}

// Without multimedia support the engine is still created, so every use of the player follows the
// same path and failures arrive through errorOccurred.
MediaEngine *createDefaultMediaEngine(QObject *parent)
{
#ifdef QUILVESTA_HAVE_MULTIMEDIA
    PrepareMediaBackend();
    return new QtMediaEngine(parent);
#else
    return new NoMediaEngine(parent);
#endif
}

MediaPlayer::MediaPlayer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_play = makeButton(this, "btPlay", QStyle::SP_MediaPlay, QStringLiteral("Tocar"));
    m_pause = makeButton(this, "btPause", QStyle::SP_MediaPause, QStringLiteral("Pausa"));
    m_stop = makeButton(this, "btStop", QStyle::SP_MediaStop, QStringLiteral("Parar"));
    for (QToolButton *b : {m_play, m_pause, m_stop})
        layout->addWidget(b);
    connect(m_play, &QToolButton::clicked, this, [this] { buttonClicked(btPlay); });
    connect(m_pause, &QToolButton::clicked, this, [this] { buttonClicked(btPause); });
    connect(m_stop, &QToolButton::clicked, this, [this] { buttonClicked(btStop); });
    // Applies the default enabled set to the buttons just created.
    setEnabledButtons(m_enabled);
}

MediaPlayer::~MediaPlayer()
{
    if (m_engine) {
        // The engine must not report to a player half destroyed.
        m_engine->disconnect(this);
        delete m_engine;
    }
}

// The engine is created with no parent; setEngine then makes this player its parent.
void MediaPlayer::ensureEngine()
{
    if (!m_engine)
        setEngine(createDefaultMediaEngine(nullptr));
}

// Passing the current engine returns early, so the player never deletes the engine it is keeping.
// The old engine's video widget is deleted, and m_open is cleared because the new engine has no
// source loaded; open() must be called again. A null engine leaves the player without one until
// the next open() creates the default engine.
void MediaPlayer::setEngine(MediaEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine) {
        m_engine->disconnect(this);
        delete m_engine;
    }
    delete m_videoOutput;
    m_open = false;
    m_engine = engine;
    if (!engine)
        return;
    engine->setParent(this);
    connect(engine, &MediaEngine::stateChanged, this, &MediaPlayer::engineStateChanged);
    connect(engine, &MediaEngine::finished, this, &MediaPlayer::engineFinished);
    connect(engine, &MediaEngine::errorOccurred, this, &MediaPlayer::engineError);
    connect(engine, &MediaEngine::durationChanged, this, &MediaPlayer::lengthChanged);
    connect(engine, &MediaEngine::videoAvailableChanged, this, &MediaPlayer::updateVideoOutput);
}

void MediaPlayer::open()
{
    if (m_open)
        close();
    // The earlier close() has already cleared m_open, so a missing file leaves the player closed
    // rather than still showing the previous medium.
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        throw Exception(QStringLiteral("O arquivo \"%1\" não foi encontrado.").arg(m_fileName));
    ensureEngine();
    ++m_generation;
    // Some engines find a damaged file while it is being loaded.
    m_open = true;
    m_engine->setSource(m_fileName);
    updateVideoOutput();
}

void MediaPlayer::close()
{
    // With no engine, m_open cannot be true, because only open() sets it and open() creates an
    // engine first.
    if (!m_engine)
        return;
    m_open = false;
    ++m_generation;
    m_engine->stop();
    m_engine->setSource(QString());
    updateVideoOutput();
}

void MediaPlayer::checkOpen() const
{
    if (!m_open || !m_engine)
        throw Exception(QStringLiteral("Nenhuma mídia está aberta."));
}

void MediaPlayer::play()
{
    checkOpen();
    m_engine->play();
}

void MediaPlayer::pause()
{
    checkOpen();
    m_engine->pause();
}

void MediaPlayer::stop()
{
    checkOpen();
    m_engine->stop();
}

// Only mpNotReady, mpStopped, mpPlaying and mpPaused are ever returned here.
MediaPlayer::Mode MediaPlayer::mode() const
{
    if (!m_open || !m_engine)
        return mpNotReady;
    switch (m_engine->state()) {
    case MediaEngine::Playing:
        return mpPlaying;
    case MediaEngine::Paused:
        return mpPaused;
    default:
        return mpStopped;
    }
}

qint64 MediaPlayer::position() const
{
    return m_open && m_engine ? m_engine->position() : 0;
}

void MediaPlayer::setPosition(qint64 ms)
{
    checkOpen();
    m_engine->setPosition(ms);
}

qint64 MediaPlayer::length() const
{
    return m_open && m_engine ? m_engine->duration() : 0;
}

// Each button tests its own bit. For example, btPlay|btStop (0x5) shows play and stop and hides
// pause.
void MediaPlayer::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    m_play->setVisible(buttons & btPlay);
    m_pause->setVisible(buttons & btPause);
    m_stop->setVisible(buttons & btStop);
}

void MediaPlayer::setEnabledButtons(Buttons buttons)
{
    m_enabled = buttons;
    m_play->setEnabled(buttons & btPlay);
    m_pause->setEnabled(buttons & btPause);
    m_stop->setEnabled(buttons & btStop);
}

QToolButton *MediaPlayer::button(Button which) const
{
    switch (which) {
    case btPlay:
        return m_play;
    case btPause:
        return m_pause;
    case btStop:
        return m_stop;
    }
    // Reached only for a value that matches none of the three cases, such as a combination of
    // flags cast to Button.
    return nullptr;
}

void MediaPlayer::setDisplay(QWidget *display)
{
    if (m_display == display)
        return;
    // The old video widget is a child of the old display and is deleted here. The QPointer then
    // becomes null, so updateVideoOutput creates a new widget inside the new display.
    delete m_videoOutput;
    m_display = display;
    updateVideoOutput();
}

void MediaPlayer::setDisplayRect(const QRect &rect)
{
    // An invalid rectangle, which is the default, makes the video fill the whole display.
    m_displayRect = rect;
    updateVideoOutput();
}

void MediaPlayer::buttonClicked(Button which)
{
    // Unlike play(), pause() and stop(), a click while nothing is open is silently ignored and
    // emits no postClick.
    if (!m_open || !m_engine)
        return;
    switch (which) {
    case btPlay:
        m_engine->play();
        break;
    case btPause:
        m_engine->pause();
        break;
    case btStop:
        m_engine->stop();
        break;
    }
    emit postClick(which);
}

void MediaPlayer::engineStateChanged()
{
    updateVideoOutput();
}

void MediaPlayer::engineFinished()
{
    updateVideoOutput();
    if (m_notify)
        emit notified(nvSuccessful);
}

void MediaPlayer::engineError(const QString &message)
{
    if (!m_open)
        return;
    // Reported once the call that caused it has returned, and only for the medium still open.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, message] {
            if (generation == m_generation && m_open)
                reportError(message);
        },
        Qt::QueuedConnection);
}

void MediaPlayer::reportError(const QString &message)
{
    // One failure is reported once, however many ways the engine tells of it.
    ++m_generation;
    if (m_notify)
        emit notified(nvFailure);
    emit error(message);
}

// The widget is created only when the player is open and has an engine, a display and video. It is
// never deleted here, only hidden. For example, with no display rectangle it fills the display; it
// shows while playing or paused and hides once stopped or closed.
void MediaPlayer::updateVideoOutput()
{
    const bool wanted = m_open && m_engine && m_display && m_engine->hasVideo();
    if (wanted && !m_videoOutput) {
        m_videoOutput = m_engine->createVideoOutput(m_display);
        if (m_videoOutput)
            m_videoOutput->setObjectName(QStringLiteral("VideoOutput"));
    }
    if (!m_videoOutput)
        return;
    m_videoOutput->setGeometry(m_displayRect.isValid() ? m_displayRect : m_display->rect());
    const bool running = m_engine->state() != MediaEngine::Stopped;
    m_videoOutput->setVisible(wanted && running);
}
