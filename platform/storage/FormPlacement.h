#pragma once
// Keeps a window's position, size and state (and, for FormStorage, named properties) in a settings storage.
#include <QFlags>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <exception>
#include <functional>

class QWidget;
class XmlFileStorage;

// The frame the window manager puts round a window of its own: the window's own once it is on
// screen, else that of another framed window of the program (the manager frames them alike),
// else none. None for a window inside another or a frameless one.
QMargins WindowFrameMargins(const QWidget *window);

// Keys under the storage path: Left, Top, Width, Height (pixels; of the QMdiSubWindow for an
// MDI child) and ShowCmd (1 normal, 2 minimised, 3 maximised; a minimised window comes back
// normal). While active, the placement is restored when the form is first shown and saved when
// a close of the form is accepted. restoredPlacement and savedPlacement are emitted after each
// restore and save, with or without a storage.
class FormPlacement : public QObject {
    Q_OBJECT
public:
    enum Option { Location = 0x1, Size = 0x2, State = 0x4 };
    Q_DECLARE_FLAGS(Options, Option)

    static constexpr const char *KeyLeft = "Left";
    static constexpr const char *KeyTop = "Top";
    static constexpr const char *KeyWidth = "Width";
    static constexpr const char *KeyHeight = "Height";
    static constexpr const char *KeyState = "ShowCmd";

    explicit FormPlacement(QWidget *form, QObject *parent = nullptr);
    ~FormPlacement() override;

    QWidget *form() const;

    void setAppStorage(XmlFileStorage *storage);
    XmlFileStorage *appStorage() const;
    // "%FORM_NAME%" stands for the form's objectName. Default "%FORM_NAME%\".
    void setAppStoragePath(const QString &path);
    QString appStoragePath() const;
    // The full key path of name under the storage path.
    QString keyPath(const QString &name) const;

    // On by default.
    void setActive(bool active);
    bool active() const;
    // Which parts are kept; all by default.
    void setOptions(Options options);
    Options options() const;
    // Applied to the form at once (minimum / maximum size); an empty size removes the limit.
    void setMinTrackSize(QSize size);
    QSize minTrackSize() const;
    void setMaxTrackSize(QSize size);
    QSize maxTrackSize() const;

    // Missing or absurd values keep the current ones; the window is kept inside the screen
    // (or the MDI area). Storage errors propagate; the signal follows.
    virtual void restorePlacement();
    virtual void savePlacement();

    // Receives errors raised during the automatic restore and save (they happen inside Qt's
    // event delivery, where an exception must not travel). Without one they are logged.
    static void setExceptionHandler(std::function<void(const std::exception &)> handler);

Q_SIGNALS:
    void restoredPlacement();
    void savedPlacement();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Hooks for what a subclass keeps besides the placement; called before the signals.
    virtual void restoreStoredValues(XmlFileStorage *storage);
    virtual void saveStoredValues(XmlFileStorage *storage);

private:
    QWidget *placedWindow() const;
    void attachWindow();
    void guarded(void (FormPlacement::*step)());
    QRect boundsFor(const QWidget *window, const QRect &wanted) const;

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_window;
    QPointer<XmlFileStorage> m_storage;
    QString m_path = QStringLiteral("%FORM_NAME%\\");
    Options m_options = Options(Location | Size | State);
    QSize m_minTrack;
    QSize m_maxTrack;
    QRect m_normalGeometry;
    bool m_active = true;
    bool m_shown = false;
    bool m_closing = false;
    bool m_dispatchingClose = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FormPlacement::Options)

// FormPlacement plus stored properties "Component.property" (the component found by objectName
// under the form) or "property" (of the form), each kept under the storage path as a key named
// like the entry and typed by the property's type.
class FormStorage : public FormPlacement {
    Q_OBJECT
public:
    explicit FormStorage(QWidget *form, QObject *parent = nullptr);

    void setStoredProps(const QStringList &props);
    QStringList storedProps() const;

protected:
    void restoreStoredValues(XmlFileStorage *storage) override;
    void saveStoredValues(XmlFileStorage *storage) override;

private:
    QStringList m_props;
};
