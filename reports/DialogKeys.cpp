/*
 * Lets Enter, with no Alt, Ctrl or Meta held, click the push button that has the focus. install
 * puts one filter, owned by the window, on each push button the window holds at that moment, so
 * buttons added later are not watched.
 */
#include "reports/DialogKeys.h"

#include <QKeyEvent>
#include <QPushButton>

#include "core/WindowTools.h"

void EnterPressesFocusedButton::install(QWidget *window)
{
    auto *filter = new EnterPressesFocusedButton(window);
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

bool EnterPressesFocusedButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!IsEnterKey(key->key()))
        return false;
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    auto *button = static_cast<QPushButton *>(watched);
    // A disabled, hidden or unfocused button lets the key go on as usual.
    if (!button->isEnabled() || !button->isVisible() || !button->hasFocus())
        return false;
    button->click();
    return true;
}
