#pragma once
// Settles the keys that the main menu and the windows inside the MDI area both claim, which Qt
// would otherwise drop as ambiguous. The accelerators of the window the keyboard is in come
// first (its buttons, labels, group boxes and tabs); the menu gets only the keys that no control
// of that window takes: a menu entry's own shortcut, then the menu bar's mnemonic. The menu bar
// stays reachable by its mnemonics after F10 or Alt pressed alone.
#include <QKeySequence>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QKeyEvent;
class QMdiArea;
class QWidget;

// A menu bar that shows the title the keyboard is on after F10 or Alt alone, as the platform's
// own menu bars do; Qt highlights a title only under the mouse or while its menu is open.
class KeyboardMenuBar : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

    // The highlighted title; null when the keyboard is not on the bar.
    QAction *keyboardTitle() const { return m_title; }
    void setKeyboardTitle(QAction *title);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    QPointer<QAction> m_title;
};

class MenuKeyRouter : public QObject {
public:
    MenuKeyRouter(QWidget *window, KeyboardMenuBar *menuBar, QMdiArea *area);
    ~MenuKeyRouter() override;

    // What the key does in the window as it stands; empty when no two claimants clash (Qt's
    // own dispatch then applies). For tests and the check of the translations.
    std::function<void()> winnerFor(const QKeySequence &key) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMenuBar();
    void leaveMenuBar();
    void leaveBarAfterMenu();
    bool isBarMenu(const QObject *watched) const;
    bool menuBarKey(QKeyEvent *key);

    QPointer<QWidget> m_window;
    QPointer<KeyboardMenuBar> m_menuBar;
    QPointer<QMdiArea> m_area;
    QKeySequence m_pendingKey;
    std::function<void()> m_pending;
    bool m_altAlone = false;
    QPointer<QWidget> m_focusBeforeMenu;
};
