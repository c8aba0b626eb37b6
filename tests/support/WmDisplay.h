#pragma once
// An X display of the test program's own, an Xvfb of the given size with openbox managing its
// windows, so windows are measured with the frames a window manager puts round them. The test
// program runs on it when it is started before the QApplication and used (useHere); a program
// the test starts runs on it with its environment().
#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class WmDisplay {
public:
    // False when Xvfb or openbox cannot run here.
    bool start(QSize size)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const QByteArray screen = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + "x24";
        m_xvfb = fork();
        if (m_xvfb == 0) {
            // Goes with the test, also when it aborts.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        char c;
        while (m_xvfb > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (m_xvfb <= 0 || number.isEmpty()) {
            stop();
            return false;
        }
        m_display = ":" + number;
        m_wm = fork();
        if (m_wm == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("DISPLAY", m_display.constData(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
            _exit(127);
        }
        if (m_wm <= 0 || !waitForManager()) {
            stop();
            return false;
        }
        return true;
    }

    // This program's windows go to the display (before the QApplication is made).
    void useHere() const
    {
        qputenv("DISPLAY", m_display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    void stop()
    {
        for (pid_t *pid : {&m_wm, &m_xvfb})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitpid(*pid, nullptr, 0);
                *pid = 0;
            }
    }

    ~WmDisplay() { stop(); }

    QByteArray display() const { return m_display; }

    // An X property of a window as xprop prints it ("_NET_WM_NAME(UTF8_STRING) = \"...\"").
    QString property(quintptr window, const char *name) const
    {
        QProcess xprop;
        // In another locale xprop writes what is not ASCII as octal escapes.
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name)});
        xprop.waitForFinished(10000);
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

private:
    // The manager announces itself on the root window once it runs.
    bool waitForManager() const
    {
        for (int i = 0; i < 200; ++i) {
            QProcess xprop;
            xprop.setProcessEnvironment(environment());
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (!xprop.waitForFinished(5000))
                return false;
            if (xprop.readAllStandardOutput().contains("window id"))
                return true;
            if (waitpid(m_wm, nullptr, WNOHANG) != 0)
                return false;
            usleep(50 * 1000);
        }
        return false;
    }

    pid_t m_xvfb = 0;
    pid_t m_wm = 0;
    QByteArray m_display;
};
