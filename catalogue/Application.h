#pragma once
// The application object: an exception that escapes an event handler reaches the
// main window's exception handler instead of ending the program.
#include <QApplication>

#include <functional>

class QuilvestaApplication : public QApplication {
    Q_OBJECT
public:
    QuilvestaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the message of an exception that reached the application.
    std::function<void(const QString &)> onException;
    void handleException(const QString &message);
};
