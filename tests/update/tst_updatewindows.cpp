// The update windows as a user sees them on a real X display (an Xvfb of the test's own when
// there is one): every control inside its window and every text whole.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Messages.h"

#include "update/AutoUpdate.h"
#include "update/DownloadProgress.h"
#include "update/NewVersionDialog.h"
#include "update/TableUpdate.h"
#include "update/TableUpdateWindow.h"

namespace {

// Checks that the shown window has at least the size its layout asks and that its visible
// controls lie inside it, none narrower than its text needs.
void verifyWhole(QWidget *window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
    const QSize need = window->minimumSizeHint();
    QVERIFY2(window->width() >= need.width() && window->height() >= need.height(),
             qPrintable(QStringLiteral("%1x%2 < %3x%4")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(need.width())
                            .arg(need.height())));
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(window) || child->isWindow())
            continue;
        const QRect r(child->mapTo(window, QPoint(0, 0)), child->size());
        QVERIFY2(window->rect().contains(r), qPrintable(child->objectName()));
        if (qobject_cast<QLabel *>(child) || qobject_cast<QPushButton *>(child))
            QVERIFY2(child->width() >= child->minimumSizeHint().width(), qPrintable(child->objectName()));
    }
}

pid_t g_xvfb = 0;

// A display of our own, so the window system's sizing is the one checked.
void startDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // Goes with the test, also when it aborts.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    QByteArray number;
    char c;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (pid > 0 && !number.isEmpty()) {
        g_xvfb = pid;
        qputenv("DISPLAY", ":" + number);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
}

void stopDisplay()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
    }
}

} // namespace

class TestUpdateWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void progressWindow()
    {
        QWidget owner;
        owner.resize(600, 400);
        owner.show();
        TAutoUpdate updater;
        std::unique_ptr<TfrmAtualizando> w(new TfrmAtualizando(&owner));
        w->follow(updater);
        updater.OnStatus(QStringLiteral("Baixando a atualização..."));
        verifyWhole(w.get());
        updater.OnStatus(QStringLiteral("Descompactando..."));
        verifyWhole(w.get());
    }

    void newVersionNotice()
    {
        TForm4 w;
        w.show();
        verifyWhole(&w);
    }

    void tableUpdateProgress()
    {
        QWidget owner;
        TForm5 w(&owner);
        w.show();
        verifyWhole(&w);
        w.showEntry(3, 12);
        w.IdFTP1WorkBegin(QStringLiteral("filtros_de_ar_pesados_2025_marco.jpg"), 150000);
        w.IdFTP1Work(1000);
        w.IdFTP1WorkEnd();
        w.addError(QStringLiteral("script1.txt: no such table: TabelaQueNaoExiste: DELETE FROM TabelaQueNaoExiste"));
        w.finish();
        verifyWhole(&w);
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("Button1"))->isEnabled());
    }

    // Many failed pictures, the first with a name longer than the box is wide: the box fits the
    // screen and its text shows whole, the first names and the count of the rest.
    void closingBoxShowsWhole()
    {
        UpdateOutcome o;
        o.errors << QStringLiteral("x");
        o.errorCount = 1;
        const QString longName = QStringLiteral("filtro_") + QString(220, QLatin1Char('x')) + QStringLiteral(".jpg");
        o.failedPictures << longName;
        for (int i = 1; i < 2000; ++i)
            o.failedPictures << QStringLiteral("imagem_%1.jpg").arg(i);
        const UpdateClosing closing = UpdateClosingMessage(o, 0);
        QString shown;
        bool whole = false;
        QString why;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (!QTest::qWaitForWindowExposed(box))
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            shown = label ? label->text() : QString();
            const QRect screen = box->screen()->availableGeometry();
            whole = label && label->height() >= label->heightForWidth(label->width())
                    && screen.contains(box->frameGeometry()) && box->width() >= label->width();
            why = QStringLiteral("label %1x%2 needs %3; box %4x%5")
                      .arg(label ? label->width() : 0)
                      .arg(label ? label->height() : 0)
                      .arg(label ? label->heightForWidth(label->width()) : 0)
                      .arg(box->width())
                      .arg(box->height());
            box->close();
        });
        ShowError(closing.text);
        QVERIFY2(whole, qPrintable(why));
        QVERIFY2(shown.contains(longName) && shown.contains(QStringLiteral("imagem_9.jpg, e mais 1990")),
                 qPrintable(shown));
    }
};

int main(int argc, char **argv)
{
    startDisplay();
    int rc;
    {
        QApplication app(argc, argv);
        TestUpdateWindows test;
        rc = QTest::qExec(&test, argc, argv);
    }
    stopDisplay();
    return rc;
}

#include "tst_updatewindows.moc"
