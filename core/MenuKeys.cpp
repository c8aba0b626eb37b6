#include "core/MenuKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyleOptionMenuItem>
#include <QTabBar>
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

// The sub-window the keyboard is in: the one holding the focus, or the active one while nothing
// has the focus. None while the focus is elsewhere in the main window (the menu bar, the
// navigation bar).
QMdiSubWindow *keyboardSubWindow(const QMdiArea *area)
{
    if (!area)
        return nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return area->activeSubWindow();
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub->mdiArea() == area ? sub : nullptr;
    return nullptr;
}

// A control of a window that answers to an Alt key, as Qt registers them: a button, a label that
// has a buddy, a group box, or one tab of a tab bar.
struct KeyClaim {
    QPointer<QWidget> control;
    int tab = -1;
};

// The controls of the sub-window that take key, in the window's order; hidden and disabled
// ones take none, as Qt's own shortcuts of theirs are then off.
QList<KeyClaim> controlsWithKey(const QMdiSubWindow *sub, const QKeySequence &key)
{
    QList<KeyClaim> claims;
    if (!sub || !sub->widget())
        return claims;
    QWidget *root = sub->widget();
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->window() != sub->window() || !w->isVisibleTo(root) || !w->isEnabled())
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (b->shortcut() == key)
                claims.append({w});
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->buddy() && QKeySequence::mnemonic(label->text()) == key)
                claims.append({w});
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (QKeySequence::mnemonic(group->title()) == key)
                claims.append({w});
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && tabs->isTabEnabled(i) && QKeySequence::mnemonic(tabs->tabText(i)) == key)
                    claims.append({w, i});
        }
    }
    return claims;
}

// Where the focus goes when a group box's key is pressed: its checked radio button, else its
// first control that Tab reaches.
QWidget *groupFocus(QGroupBox *group)
{
    QWidget *first = nullptr;
    for (QWidget *w = group->nextInFocusChain(); w && w != group; w = w->nextInFocusChain()) {
        if (!group->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(group) || !w->isEnabled())
            continue;
        if (auto *radio = qobject_cast<QRadioButton *>(w); radio && radio->isChecked())
            return w;
        if (!first)
            first = w;
    }
    return first;
}

// What the control does with its key, as its own shortcut would: a button is pressed, a label
// gives the focus to its buddy, a group box to its first control (a checkable one is ticked
// or cleared), a tab is chosen. With press false (the key names several controls) it only takes
// the focus, so the next press of the same key can move on.
void answerKey(const KeyClaim &claim, bool press)
{
    QWidget *w = claim.control;
    if (!w)
        return;
    if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        tabs->setCurrentIndex(claim.tab);
        return;
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->isCheckable()) {
            if (press)
                group->setChecked(!group->isChecked());
            group->setFocus(Qt::ShortcutFocusReason);
        } else if (QWidget *inside = groupFocus(group)) {
            inside->setFocus(Qt::ShortcutFocusReason);
        }
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(w))
        w = label->buddy();
    if (!w)
        return;
    if (w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::ShortcutFocusReason);
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && press)
        button->click();
}

// The claim after the one that holds the focus, round the list: a key that names several
// controls moves over them, one press at a time.
const KeyClaim &nextClaim(const QList<KeyClaim> &claims)
{
    const QWidget *focus = QApplication::focusWidget();
    for (int i = 0; i < claims.size(); ++i) {
        QWidget *w = claims.at(i).control;
        if (auto *label = qobject_cast<QLabel *>(w))
            w = label->buddy();
        if (w && w == focus)
            return claims.at((i + 1) % claims.size());
    }
    return claims.first();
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
    const bool mnemonic = menuBarHasMnemonic(m_menuBar, key);
    const QList<KeyClaim> claims = controlsWithKey(keyboardSubWindow(m_area), key);
    if (!claims.isEmpty()) {
        // Keys no menu claims are Qt's own to dispatch in the window.
        if (!entry && !mnemonic)
            return {};
        const KeyClaim claim = claims.size() == 1 ? claims.first() : nextClaim(claims);
        return [claim, press = claims.size() == 1] { answerKey(claim, press); };
    }
    if (!entry || !mnemonic)
        return {};
    return [entry = QPointer<QAction>(entry)] {
        if (entry)
            entry->trigger();
    };
}

bool MenuKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusOut && watched == m_menuBar
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_menuBar->setKeyboardTitle(nullptr);
    // Qt's own Escape in a menu of the bar leaves the bar with the keyboard and its title
    // highlighted until a second Escape; here one Escape gives the keyboard back to the control
    // that had it when the menu opened (by its title's key or the mouse).
    if (type == QEvent::Show && isBarMenu(watched)) {
        QWidget *focus = QApplication::focusWidget();
        if (focus != m_menuBar && (!focus || !qobject_cast<QMenu *>(focus->window())))
            m_focusBeforeMenu = focus;
    }
    if (type == QEvent::KeyPress && isBarMenu(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // Closed here, so that the bar never takes the keyboard: the keys typed next go
            // where they belong.
            key->accept();
            static_cast<QMenu *>(watched)->hide();
            leaveBarAfterMenu();
            return true;
        }
    }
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
    // Escape leaves the bar that F10 or Alt alone gave the keyboard to; after a title's own
    // mnemonic the bar's keyboard mode is Qt's, and the bar gives the focus back itself.
    if (watched == m_menuBar && key->key() == Qt::Key_Escape && !QApplication::activePopupWidget()
        && m_menuBar->keyboardTitle()) {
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

bool MenuKeyRouter::isBarMenu(const QObject *watched) const
{
    const auto *menu = qobject_cast<const QMenu *>(watched);
    if (!menu || !m_menuBar)
        return false;
    for (const QAction *title : m_menuBar->actions())
        if (title->menu() == menu)
            return true;
    return false;
}

// Once the menu has closed: the bar's own Escape ends the keyboard mode its title's key gave
// it, and its highlight; then the focus goes back.
void MenuKeyRouter::leaveBarAfterMenu()
{
    if (!m_menuBar || QApplication::activePopupWidget())
        return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_menuBar, &escape);
    if (m_focusBeforeMenu && QApplication::focusWidget() != m_focusBeforeMenu)
        m_focusBeforeMenu->setFocus(Qt::MenuBarFocusReason);
}
