#include "reports/DialogKeys.h"

#include <QKeyEvent>
#include <QPushButton>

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
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    auto *button = static_cast<QPushButton *>(watched);
    if (!button->isEnabled() || !button->isVisible() || !button->hasFocus())
        return false;
    button->click();
    return true;
}
