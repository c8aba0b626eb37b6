// AlertWindow: every message fits the window.
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "platform/widgets/AlertWindow.h"

// The alert window as the user reads it: every message whole, whatever its length or the
// order in which the messages come up.
class TestAlertWindow : public QObject {
    Q_OBJECT

    static QString longText(int sentences)
    {
        // Rich-text title followed by n copies of one sentence, so the label's needed height grows
        // with n.
        QString s = QStringLiteral("<b>Título</b><br><br>");
        for (int i = 0; i < sentences; ++i)
            s += QStringLiteral("Uma frase bem comprida que passa da largura da janela de alerta. ");
        return s;
    }

    static void verifyWhole(AlertWindow &w)
    {
        auto *text = w.findChild<QLabel *>(QStringLiteral("AlertText"));
        QVERIFY(text);
        // Maps the label's origin into window coordinates, so the check below compares rectangles
        // in the same space.
        const QRect inWindow(text->mapTo(&w, QPoint(0, 0)), text->size());
        // heightForWidth gives the height the wrapped text needs at the label's current width; a
        // shorter label would clip lines.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        QVERIFY(w.rect().contains(inWindow));
        // Whole, in the bottom corner of the screen, a few pixels in.
        const QRect area = w.screen()->availableGeometry();
        QVERIFY(area.contains(w.geometry()));
        // Allows at most 10 pixels between the window's bottom edge and the bottom of the
        // available screen area.
        QVERIFY2(area.bottom() - w.geometry().bottom() <= 10, qPrintable(QString::number(w.geometry().bottom())));
    }

private Q_SLOTS:
    void everyMessageFits_data()
    {
        QTest::addColumn<QList<int>>("sentences");
        // Each list gives the sentence counts of the queued messages, in the order they are shown.
        QTest::newRow("one short") << QList<int> {1};
        QTest::newRow("one long") << QList<int> {12};
        QTest::newRow("short then long") << QList<int> {1, 8, 20};
        QTest::newRow("long then short") << QList<int> {20, 1};
    }

    void everyMessageFits()
    {
        QFETCH(QList<int>, sentences);
        AlertWindow w;
        w.setPopupWidth(550);
        w.setDisplayTime(0);
        for (int n : sentences)
            w.addMessage(longText(n));
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < sentences.size(); ++i) {
            // current() should be the index of the message on screen, advanced only by the
            // AlertNext clicks below.
            QCOMPARE(w.current(), i);
            QCoreApplication::processEvents();
            verifyWhole(w);
            // A failing QVERIFY in verifyWhole returns only from that helper, so the test must
            // stop here itself.
            if (QTest::currentTestFailed())
                return;
            // The width stays at the popup width for every message; only the height follows the
            // text.
            QCOMPARE(w.width(), 550);
            if (i + 1 < sentences.size())
                QMetaObject::invokeMethod(w.findChild<QWidget *>(QStringLiteral("AlertNext")), "click");
        }
    }
};

QTEST_MAIN(TestAlertWindow)
#include "tst_alertwindow.moc"
