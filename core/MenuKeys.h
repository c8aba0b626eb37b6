#pragma once
// Settles the keys that the main menu and the windows inside the MDI area both claim, which Qt
// would otherwise drop as ambiguous. A menu entry's own shortcut wins, then a button accelerator
// of the active child window, then the menu bar's mnemonic. The menu bar stays reachable by its
// mnemonics after F10 or Alt pressed alone.
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMdiArea;
class QMenuBar;
class QWidget;

class MenuKeyRouter : public QObject {
public:
    MenuKeyRouter(QWidget *window, QMenuBar *menuBar, QMdiArea *area);
    ~MenuKeyRouter() override;

    // What the key does in the window as it stands; empty when no two claimants clash (Qt's
    // own dispatch then applies). For tests and the check of the translations.
    std::function<void()> winnerFor(const QKeySequence &key) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMenuBar();
    void leaveMenuBar();

    QPointer<QWidget> m_window;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QMdiArea> m_area;
    QKeySequence m_pendingKey;
    std::function<void()> m_pending;
    bool m_altAlone = false;
    QPointer<QWidget> m_focusBeforeMenu;
};
