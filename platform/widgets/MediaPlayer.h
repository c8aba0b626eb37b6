#pragma once
// MediaPlayer: sound and video playing with play, pause and stop buttons, in the manner of the VCL
// media player (modes, enabled and visible buttons, end notification, a display with a rectangle).
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QToolButton;

// What the player drives: QtMultimedia by default; tests give one of their own.
class MediaEngine : public QObject {
    Q_OBJECT
public:
    enum State { Stopped, Playing, Paused };

    using QObject::QObject;

    // An empty name unloads the current media.
    virtual void setSource(const QString &file) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    // Milliseconds; the duration is 0 while not known yet.
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;
    virtual bool hasVideo() const = 0;
    // The widget that shows the video frames, made as a child of parent; null when none can be made.
    virtual QWidget *createVideoOutput(QWidget *parent) = 0;

Q_SIGNALS:
    void stateChanged();
    void durationChanged(qint64 ms);
    void videoAvailableChanged(bool available);
    // The media played to its end.
    void finished();
    // Unreadable media, an unsupported codec, no output device, or no multimedia support at all.
    void errorOccurred(const QString &message);
};

// QMediaPlayer with a QAudioOutput and a view that paints the frames; without QtMultimedia in the build, an
// engine that reports an error for every file.
MediaEngine *createDefaultMediaEngine(QObject *parent);

// Chooses QtMultimedia's FFmpeg backend when it is installed and the user has not chosen one
// (QT_MEDIA_BACKEND): Qt 6.4's GStreamer backend crashes when GStreamer's base plugins are
// missing, which Debian does not require. Takes effect only before the first use of
// QtMultimedia in the process; the default engine calls it, the program start should too.
void PrepareMediaBackend();

class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    enum Mode { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
    Q_ENUM(Mode)
    enum Button { btPlay = 0x1, btPause = 0x2, btStop = 0x4 };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)
    enum NotifyValue { nvSuccessful, nvSuperseded, nvAborted, nvFailure };
    Q_ENUM(NotifyValue)

    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    // Takes ownership; the default engine is made at the first open() when none was given.
    void setEngine(MediaEngine *engine);
    MediaEngine *engine() const { return m_engine; }

    void setFileName(const QString &file) { m_fileName = file; }
    QString fileName() const { return m_fileName; }
    // Loads FileName. A missing file throws Exception; unreadable contents arrive later through error().
    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Throw Exception when nothing is open.
    void play();
    void pause();
    void stop();
    Mode mode() const;
    qint64 position() const;
    void setPosition(qint64 ms);
    // The media length in milliseconds; 0 while not known (lengthChanged follows).
    qint64 length() const;

    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    void setEnabledButtons(Buttons buttons);
    Buttons enabledButtons() const { return m_enabled; }
    QToolButton *button(Button which) const;

    // Video is shown inside display, at the display rectangle, while it plays or pauses.
    void setDisplay(QWidget *display);
    QWidget *display() const { return m_display; }
    void setDisplayRect(const QRect &rect);
    QRect displayRect() const { return m_displayRect; }

    void setNotify(bool on) { m_notify = on; }
    bool notify() const { return m_notify; }

Q_SIGNALS:
    // After the action of a button pressed by the user.
    void postClick(MediaPlayer::Button button);
    // With Notify on: nvSuccessful when the playing came to its end, nvFailure after an error.
    void notified(MediaPlayer::NotifyValue value);
    void lengthChanged(qint64 ms);
    void error(const QString &message);

private:
    void checkOpen() const;
    void buttonClicked(Button which);
    void engineStateChanged();
    void engineFinished();
    void engineError(const QString &message);
    void updateVideoOutput();
    void ensureEngine();
    void reportError(const QString &message);

    QPointer<MediaEngine> m_engine;
    QToolButton *m_play = nullptr;
    QToolButton *m_pause = nullptr;
    QToolButton *m_stop = nullptr;
    QPointer<QWidget> m_display;
    QPointer<QWidget> m_videoOutput;
    QRect m_displayRect;
    QString m_fileName;
    Buttons m_visible = Buttons(btPlay | btPause | btStop);
    Buttons m_enabled = Buttons(btPlay | btPause | btStop);
    bool m_open = false;
    bool m_notify = false;
    // Counts the media opened, so an error reported late never reaches the next medium.
    quint64 m_generation = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MediaPlayer::Buttons)
