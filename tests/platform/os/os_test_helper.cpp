// A second program for the operating-system tests: a later start, a crashing first
// start, a running first start, and the regional settings under another locale.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "platform/os/Os.h"
#include "platform/os/SingleInstance.h"

static void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    const QString key = args.value(1);

    if (mode == QLatin1String("regional")) {
        say(os::shortDateFormat());
        say(os::decimalSeparator());
        say(os::dateSeparator());
        say(os::timeSeparator());
        return 0;
    }

    os::SingleInstance instance(key);
    if (mode == QLatin1String("send")) {
        if (instance.tryRunAsFirst()) {
            say(QStringLiteral("first"));
            return 2;
        }
        return instance.sendToRunning(args.mid(2)) ? 0 : 1;
    }
    if (mode == QLatin1String("crash")) {
        if (!instance.tryRunAsFirst())
            return 1;
        say(QStringLiteral("first"));
        // Gone without unlocking or closing the socket, as after a crash.
        std::_Exit(0);
    }
    if (mode == QLatin1String("serve")) {
        if (!instance.tryRunAsFirst())
            return 1;
        QObject::connect(&instance, &os::SingleInstance::messageReceived, &app, [](const QStringList &got) {
            say(got.join(QLatin1Char('|')));
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(3); });
        say(QStringLiteral("ready"));
        return app.exec();
    }
    return 4;
}
