/*
 * A frameless, always-on-top tool window that shows a list of HTML messages one at a time near a
 * screen edge, with buttons to page through them and delete them. addMessage and deleteMessage
 * edit the list, and showCurrent renders the message at m_current, sizes the window and places it.
 * Show and Hide fade the window in and out through one opacity animation. A single-shot timer
 * either steps to the next message or hides the window, and it is paused while the pointer is over
 * the window.
 */
#include "platform/widgets/AlertWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

AlertWindow::AlertWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Together with WindowDoesNotAcceptFocus, showing the alert does not take focus from the
    // window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("AlertWindow"));
    setProperty("alertWindow", true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xdd, 0xe9, 0xf8));
    pal.setColor(QPalette::WindowText, QColor(0x10, 0x20, 0x40));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    auto *row = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("AlertIcon"));
    m_icon->setFixedSize(24, 24);
    m_icon->setAlignment(Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("AlertText"));
    // Rich text with no interaction: links are drawn but not followed.
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setOpenExternalLinks(false);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("AlertClose"));
    m_close->setAutoRaise(true);
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(QStringLiteral("Fechar"));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(row);

    auto *nav = new QHBoxLayout;
    m_prev = new QToolButton(this);
    m_prev->setObjectName(QStringLiteral("AlertPrev"));
    m_prev->setArrowType(Qt::LeftArrow);
    m_prev->setToolTip(QStringLiteral("Anterior"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("AlertNext"));
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(QStringLiteral("Próxima"));
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("AlertDelete"));
    m_delete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_delete->setToolTip(QStringLiteral("Excluir"));
    m_pos = new QLabel(this);
    m_pos->setObjectName(QStringLiteral("AlertPosition"));
    for (QToolButton *b : {m_prev, m_next, m_delete})
        b->setAutoRaise(true);
    nav->addWidget(m_prev);
    nav->addWidget(m_pos);
    nav->addWidget(m_next);
    nav->addStretch(1);
    nav->addWidget(m_delete);
    outer->addLayout(nav);

    connect(m_prev, &QToolButton::clicked, this, &AlertWindow::prior);
    connect(m_next, &QToolButton::clicked, this, &AlertWindow::next);
    connect(m_delete, &QToolButton::clicked, this, &AlertWindow::deleteCurrent);
    // The close button fades the window out, as the timer does, rather than hiding it at once.
    connect(m_close, &QToolButton::clicked, this, &AlertWindow::Hide);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // With looping on and a later message, the timer steps to it and starts again. After the last
    // message, or without looping, it hides the window if auto-hide is set. The loop stops at the
    // last message, although next() itself wraps.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_autoLoop && m_messages.size() > 1 && m_current < m_messages.size() - 1) {
            next();
            restartTimer();
        } else if (m_autoHide) {
            Hide();
        }
    });
    // One animation serves both fades; Show and Hide reset its range and its finished connection
    // each time.
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(250);
}

AlertWindow::~AlertWindow() = default;

void AlertWindow::addMessage(const QString &html, const QColor &color, int imageIndex, const QString &identifier)
{
    // While the window is visible it is redrawn so the position text counts the new message; the
    // current message stays the same.
    m_messages.append({html, color, imageIndex, identifier});
    if (isVisible())
        showCurrent();
}

void AlertWindow::clearMessages()
{
    // A visible window is neither hidden nor redrawn here.
    m_messages.clear();
    m_current = 0;
}

void AlertWindow::deleteMessage(int index)
{
    if (index < 0 || index >= m_messages.size())
        return;
    m_messages.removeAt(index);
    // Example: with three messages and current 2, deleting 2 makes current 1. Deleting an earlier
    // message keeps m_current, so the view moves to the message that followed.
    if (m_current >= m_messages.size())
        m_current = qMax(0, int(m_messages.size()) - 1);
    // Emitted after removal, with the index the message had.
    Q_EMIT messageDeleted(index);
    if (m_messages.isEmpty())
        Hide();
    else
        showCurrent();
}

void AlertWindow::setShowDelete(bool on)
{
    m_delete->setVisible(on);
}

void AlertWindow::setGlyphPrev(const QPixmap &p)
{
    if (!p.isNull()) {
        // The arrow is cleared because a tool button with an arrow type draws the arrow instead of
        // its icon.
        m_prev->setArrowType(Qt::NoArrow);
        m_prev->setIcon(QIcon(p));
    }
}

void AlertWindow::setGlyphNext(const QPixmap &p)
{
    if (!p.isNull()) {
        m_next->setArrowType(Qt::NoArrow);
        m_next->setIcon(QIcon(p));
    }
}

void AlertWindow::setGlyphDelete(const QPixmap &p)
{
    if (!p.isNull())
        m_delete->setIcon(QIcon(p));
}

QString AlertWindow::positionText() const
{
    // The format is ours or a constant: two %d in order, formatted here, never by printf.
    QString out = m_positionFormat;
    // Example: the format "%d of %d" with 5 messages and current index 1 gives "2 of 5"; with no
    // messages the first number is 0.
    const int first = out.indexOf(QLatin1String("%d"));
    if (first >= 0)
        out.replace(first, 2, QString::number(m_messages.isEmpty() ? 0 : m_current + 1));
    const int second = out.indexOf(QLatin1String("%d"));
    if (second >= 0)
        out.replace(second, 2, QString::number(m_messages.size()));
    return out;
}

QString AlertWindow::currentText() const
{
    return m_messages.isEmpty() ? QString() : m_messages.at(m_current).text;
}

void AlertWindow::showCurrent()
{
    if (m_messages.isEmpty())
        return;
    const Message &m = m_messages.at(m_current);
    m_text->setText(m.text);
    QPalette pal = m_text->palette();
    // An invalid color, such as a default-constructed QColor, falls back to the window's own text
    // color.
    pal.setColor(QPalette::WindowText, m.color.isValid() ? m.color : palette().color(QPalette::WindowText));
    m_text->setPalette(pal);
    // An image index outside m_images clears the icon.
    m_icon->setPixmap(m.imageIndex >= 0 && m.imageIndex < m_images.size() ? m_images.at(m.imageIndex).pixmap(24, 24)
                                                                          : QPixmap());
    m_pos->setText(positionText());
    // Navigation controls appear only when there is more than one message.
    const bool several = m_messages.size() > 1;
    m_prev->setVisible(several);
    m_next->setVisible(several);
    m_pos->setVisible(several);
    // The text gets the window width less room for the icon, the close button and the margins: a
    // width of 300 leaves 212 pixels.
    m_text->setFixedWidth(m_width - 24 - 24 - 40);
    if (m_autoSize) {
        // The new text's height counts only once the layout has taken it in.
        layout()->invalidate();
        layout()->activate();
        adjustSize();
    }
    setFixedWidth(m_width);
    // Placement is redone each time because the height follows the text.
    place();
}

void AlertWindow::next()
{
    if (m_messages.isEmpty())
        return;
    // Wraps: next on the last message goes to the first.
    m_current = (m_current + 1) % m_messages.size();
    showCurrent();
}

void AlertWindow::prior()
{
    if (m_messages.isEmpty())
        return;
    // The size is added before subtracting so the value never goes negative: current 0 of 3 gives
    // (0 + 3 - 1) % 3 = 2, the last.
    m_current = (m_current + m_messages.size() - 1) % m_messages.size();
    showCurrent();
}

void AlertWindow::deleteCurrent()
{
    if (m_messages.isEmpty())
        return;
    bool can = true;
    // A receiver may set can to false to keep the message; with no receiver the message is
    // deleted.
    Q_EMIT canDeleteMessage(m_current, &can);
    if (can)
        deleteMessage(m_current);
}

void AlertWindow::place()
{
    // Uses the owner's screen when there is one, otherwise the primary screen.
    QScreen *screen =
        parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The size it has now: with wrapped text the size hint's height is not the one it takes.
    const QSize s = size().expandedTo(QSize(m_width, 60));
    QPoint at;
    switch (m_position) {
    case wpLeftTop:
        at = area.topLeft() + QPoint(8, 8);
        break;
    case wpRightTop:
        // Example: an area whose right edge is 1919 and a width of 300 give x = 1611.
        at = QPoint(area.right() - s.width() - 8, area.top() + 8);
        break;
    case wpLeftBottom:
        at = QPoint(area.left() + 8, area.bottom() - s.height() - 8);
        break;
    case wpCenter:
        at = area.center() - QPoint(s.width() / 2, s.height() / 2);
        break;
    case wpRightBottom:
    // Any other position value lands at the bottom right.
    default:
        at = QPoint(area.right() - s.width() - 8, area.bottom() - s.height() - 8);
        break;
    }
    move(at);
}

void AlertWindow::Show()
{
    if (m_messages.isEmpty())
        return;
    m_hiding = false;
    // Clamped because the list may have shrunk since the window was last shown.
    m_current = qBound(0, m_current, int(m_messages.size()) - 1);
    showCurrent();
    // Opacity is set to zero before show so the window does not appear at full opacity first.
    setWindowOpacity(0.0);
    show();
    raise();
    m_fade->stop();
    // Removes the finished handler a pending Hide connected, so an interrupted fade-out cannot
    // hide or delete the window after it reappears.
    disconnect(m_fade, &QPropertyAnimation::finished, nullptr, nullptr);
    m_fade->setStartValue(0.0);
    // Ends at 0.95, so the window stays slightly see-through.
    m_fade->setEndValue(0.95);
    m_fade->start();
    restartTimer();
}

void AlertWindow::Hide()
{
    // m_hiding keeps repeated calls during the fade-out from restarting it.
    if (m_hiding || !isVisible())
        return;
    m_hiding = true;
    m_timer->stop();
    m_fade->stop();
    disconnect(m_fade, &QPropertyAnimation::finished, nullptr, nullptr);
    // Fades from the current opacity, so hiding in the middle of a fade-in does not jump.
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        m_hiding = false;
        // deleteLater runs from the event loop once the fade has finished.
        if (m_autoDelete)
            deleteLater();
    });
    m_fade->start();
}

void AlertWindow::restartTimer()
{
    // With a display time of zero or less, or with neither auto mode set, the alert stays up until
    // it is closed.
    if (m_displayTime > 0 && (m_autoHide || m_autoLoop))
        m_timer->start(m_displayTime);
}

void AlertWindow::enterEvent(QEnterEvent *e)
{
    // Reading the message keeps it up.
    m_timer->stop();
    QWidget::enterEvent(e);
}

void AlertWindow::leaveEvent(QEvent *e)
{
    // Leaving starts the full display time again, not what remained of it.
    restartTimer();
    QWidget::leaveEvent(e);
}

void AlertWindow::mousePressEvent(QMouseEvent *e)
{
    // A click also stops the timer, which starts again only when the pointer leaves.
    m_timer->stop();
    QWidget::mousePressEvent(e);
}
