#pragma once
// Enter on a focused push button presses it, as the platform the print dialogs come from
// does, while no button of the dialog becomes its default: Qt presses a focused button on
// Enter only when it is an auto-default one, and a dialog shown with auto-default buttons
// and no default makes the first of them the default.
#include <QObject>

class QWidget;

class EnterPressesFocusedButton : public QObject {
public:
    // Watches every push button inside window; the object belongs to window.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
