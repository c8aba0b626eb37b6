/*
 * Declares a popup widget that keeps an ordered list of Message records and the index of the one
 * shown, together with display settings. The inline setters only store their value in a field;
 * nothing is laid out, moved or repainted when they are called. The canDeleteMessage signal
 * carries a pointer to a bool, so a directly connected slot can write its answer back to the code
 * that emitted it. messageDeleted carries an index.
 */
#pragma once
// A frameless alert that fades in at a screen corner and shows one or more HTML
// messages, with previous/next/delete buttons and a position text.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

class AlertWindow : public QWidget {
    Q_OBJECT
public:
    enum TWindowPosition { wpLeftTop, wpRightTop, wpLeftBottom, wpRightBottom, wpCenter };

    struct Message {
        QString text; // HTML
        QColor color;
        // Defaults to -1, the same default that addMessage takes for its imageIndex argument.
        int imageIndex = -1;
        QString Identificador;
    };

    explicit AlertWindow(QWidget *owner = nullptr);
    ~AlertWindow() override;

    void addMessage(const QString &html, const QColor &color = QColor(), int imageIndex = -1,
                    const QString &identifier = QString());
    const QList<Message> &messages() const { return m_messages; }
    int count() const { return m_messages.size(); }
    int current() const { return m_current; }
    void clearMessages();
    void deleteMessage(int index);

    // Like the other inline setters below, this only assigns the field, so a window already on
    // screen keeps its current size until something else reads the value.
    void setPopupWidth(int w) { m_width = w; }
    void setAutoHide(bool on) { m_autoHide = on; }
    void setAutoDelete(bool on) { m_autoDelete = on; }
    void setAutoLoop(bool on) { m_autoLoop = on; }
    void setAutoSize(bool on) { m_autoSize = on; }
    void setDisplayTime(int ms) { m_displayTime = ms; }
    void setShowDelete(bool on);
    void setWindowPosition(TWindowPosition p) { m_position = p; }
    void setImages(const QList<QIcon> &images) { m_images = images; }
    void setGlyphPrev(const QPixmap &p);
    void setGlyphNext(const QPixmap &p);
    void setGlyphDelete(const QPixmap &p);
    void setPositionFormat(const QString &format) { m_positionFormat = format; }
    QString positionText() const;
    QString currentText() const;

    // Fades in at the chosen corner.
    void Show();
    // Fades out; deletes itself afterwards when AutoDelete is on.
    void Hide();

Q_SIGNALS:
    // The answer travels back through the pointer, so it is only read correctly when the slot runs
    // before the emit returns.
    void canDeleteMessage(int index, bool *canDelete);
    void messageDeleted(int index);

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void showCurrent();
    void next();
    void prior();
    void deleteCurrent();
    void place();
    void restartTimer();

    QList<Message> m_messages;
    int m_current = 0;
    int m_width = 400;
    // By default the popup hides itself, stays alive after hiding, does not loop and sizes itself.
    bool m_autoHide = true, m_autoDelete = false, m_autoLoop = false, m_autoSize = true;
    // Milliseconds, as the setDisplayTime parameter name says.
    int m_displayTime = 5000;
    TWindowPosition m_position = wpRightBottom;
    QList<QIcon> m_images;
    // The default holds two %d placeholders.
    QString m_positionFormat = QStringLiteral("%d de %d");

    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_pos;
    QToolButton *m_prev, *m_next, *m_delete, *m_close;
    QTimer *m_timer;
    QPropertyAnimation *m_fade;
    bool m_hiding = false;
};
