#include "core/MenuKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <algorithm>

namespace {

// The entries the user can reach: visible and enabled, in menus that are visible.
void collectEntries(const QList<QAction *> &actions, QList<QAction *> *out)
{
    for (QAction *a : actions) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        if (QMenu *menu = a->menu())
            collectEntries(menu->actions(), out);
        else if (a->isEnabled())
            out->append(a);
    }
}

QAction *entryWithShortcut(const QMenuBar *bar, const QKeySequence &key)
{
    QList<QAction *> entries;
    collectEntries(bar->actions(), &entries);
    for (QAction *a : entries)
        if (a->shortcuts().contains(key))
            return a;
    return nullptr;
}

bool menuBarHasMnemonic(const QMenuBar *bar, const QKeySequence &key)
{
    for (const QAction *a : bar->actions())
        if (a->isVisible() && a->menu() && QKeySequence::mnemonic(a->text()) == key)
            return true;
    return false;
}

QAbstractButton *buttonWithMnemonic(const QMdiArea *area, const QKeySequence &key)
{
    QMdiSubWindow *sub = area ? area->activeSubWindow() : nullptr;
    if (!sub || !sub->widget())
        return nullptr;
    const QList<QAbstractButton *> buttons = sub->widget()->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        if (b->isVisibleTo(sub) && b->isEnabled() && QKeySequence::mnemonic(b->text()) == key)
            return b;
    return nullptr;
}

// The titles the keyboard moves over, in the bar's order.
QList<QAction *> reachableTitles(const QMenuBar *bar)
{
    QList<QAction *> titles;
    for (QAction *a : bar->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->text().isEmpty())
            titles << a;
    return titles;
}

} // namespace

void KeyboardMenuBar::setKeyboardTitle(QAction *title)
{
    if (m_title == title)
        return;
    m_title = title;
    update();
}

void KeyboardMenuBar::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenuBar::initStyleOption(option, action);
    // The mouse's title, or an open menu's, takes the highlight while there is one. Drawn as a
    // pressed title: the plain style paints no other highlight on a menu bar.
    if (action && action == m_title && (!activeAction() || activeAction() == action))
        option->state |= QStyle::State_Selected | QStyle::State_Sunken;
}

MenuKeyRouter::MenuKeyRouter(QWidget *window, KeyboardMenuBar *menuBar, QMdiArea *area)
    : QObject(window),
      m_window(window),
      m_menuBar(menuBar),
      m_area(area)
{
    qApp->installEventFilter(this);
}

MenuKeyRouter::~MenuKeyRouter()
{
    qApp->removeEventFilter(this);
}

std::function<void()> MenuKeyRouter::winnerFor(const QKeySequence &key) const
{
    if (!m_menuBar || key.isEmpty())
        return {};
    QAction *entry = entryWithShortcut(m_menuBar, key);
    QAbstractButton *button = buttonWithMnemonic(m_area, key);
    const bool mnemonic = menuBarHasMnemonic(m_menuBar, key);
    if (int(entry != nullptr) + int(button != nullptr) + int(mnemonic) < 2)
        return {};
    if (entry)
        return [entry = QPointer<QAction>(entry)] {
            if (entry)
                entry->trigger();
        };
    return [button = QPointer<QAbstractButton>(button)] {
        if (!button)
            return;
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    };
}

bool MenuKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusOut && watched == m_menuBar
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_menuBar->setKeyboardTitle(nullptr);
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys of the main window only, and not while a menu or a modal window has them.
    if (!widget || !m_window || !m_menuBar || widget->window() != m_window || !m_window->isActiveWindow()
        || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());

    if (type == QEvent::ShortcutOverride) {
        // Alt alone is ours: the menu bar's own Alt mode would highlight a title of its own
        // that the arrows here do not move.
        if (key->key() == Qt::Key_Alt)
            return true;
        // A shortcut's key never reaches us as a key press: its Alt is no Alt alone.
        m_altAlone = false;
        if (std::function<void()> winner = winnerFor(pressed)) {
            // Taken from Qt's shortcut map; the key press that follows runs the winner.
            m_pending = std::move(winner);
            m_pendingKey = pressed;
            key->accept();
            return true;
        }
        return false;
    }

    if (type == QEvent::KeyRelease) {
        if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            m_altAlone = false;
            // Alt alone again gives the keyboard back, as Escape does.
            if (m_menuBar->hasFocus() && m_menuBar->keyboardTitle())
                leaveMenuBar();
            else
                focusMenuBar();
        }
        return false;
    }

    m_altAlone = key->key() == Qt::Key_Alt;
    if (m_pending) {
        std::function<void()> run = std::move(m_pending);
        m_pending = nullptr;
        if (pressed == m_pendingKey) {
            key->accept();
            run();
            return true;
        }
    }
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier && m_menuBar->isVisible()) {
        key->accept();
        focusMenuBar();
        return true;
    }
    if (watched == m_menuBar && key->key() == Qt::Key_Escape && !QApplication::activePopupWidget()) {
        leaveMenuBar();
        return true;
    }
    return watched == m_menuBar && menuBarKey(key);
}

// The arrows move over the titles; Down, Enter or Space opens the title's menu (or runs an
// entry that has none). Letters stay with the bar, which opens the menu they name.
bool MenuKeyRouter::menuBarKey(QKeyEvent *key)
{
    QAction *title = m_menuBar->keyboardTitle();
    const QList<QAction *> titles = reachableTitles(m_menuBar);
    if (!title || titles.isEmpty() || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = (key->key() == Qt::Key_Right) == (m_menuBar->layoutDirection() == Qt::LeftToRight) ? 1 : -1;
        const int at = std::max<int>(0, titles.indexOf(title));
        m_menuBar->setKeyboardTitle(titles.at((at + step + titles.size()) % titles.size()));
        return true;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (title->menu()) {
            m_menuBar->setActiveAction(title);
        } else {
            leaveMenuBar();
            title->trigger();
        }
        return true;
    default:
        return false;
    }
}

// F10 or Alt alone: the menu bar takes the keyboard, and a title's letter opens that menu.
void MenuKeyRouter::focusMenuBar()
{
    const QList<QAction *> titles = reachableTitles(m_menuBar);
    if (!m_menuBar->keyboardTitle())
        m_menuBar->setKeyboardTitle(titles.isEmpty() ? nullptr : titles.first());
    if (m_menuBar->hasFocus())
        return;
    m_focusBeforeMenu = QApplication::focusWidget();
    m_menuBar->setFocus(Qt::MenuBarFocusReason);
    for (QAction *a : m_menuBar->actions())
        if (QMenu *menu = a->menu())
            connect(menu, &QMenu::aboutToHide, this, &MenuKeyRouter::leaveMenuBar, Qt::UniqueConnection);
}

// Back to where the user was once the menu is done with.
void MenuKeyRouter::leaveMenuBar()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_menuBar || QApplication::activePopupWidget())
            return;
        m_menuBar->setKeyboardTitle(nullptr);
        if (!m_menuBar->hasFocus())
            return;
        if (m_focusBeforeMenu)
            m_focusBeforeMenu->setFocus(Qt::OtherFocusReason);
        else
            m_menuBar->clearFocus();
    });
}
