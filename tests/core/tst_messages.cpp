// The message dialogs: captions, answers, cursor and stay-on-top windows.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "core/Messages.h"

namespace {

// Runs check on the modal box once it is up and active (ShowDialog blocks in exec()).
void onDialog(std::function<void(QMessageBox *)> check)
{
    // The timer is created before ShowDialog is called and fires inside the dialog's own event
    // loop, because exec() blocks the test until the box closes. It polls every 5 ms until a modal
    // box exists.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No modal box yet, so polling continues on the next tick.
        if (!box)
            return;
        // Stopping and deleting the timer makes check run exactly once; a timer left running would
        // act on the next test's dialog.
        timer->stop();
        timer->deleteLater();
        // Key presses only reach the focused button once the window is active; on a timeout the
        // check still runs, with only a warning.
        if (!QTest::qWaitForWindowActive(box))
            qWarning("message box never became active");
        check(box);
    });
    timer->start();
}

// Sorting makes the result independent of button order. Sorting is by character code, so "&" comes
// before capitals and capitals before lowercase, e.g. "&No", "&Yes", "Aborta", "Cancel", "Ok".
QStringList captions(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

// Matches the caption exactly, ampersand included; returns nullptr when no button has it.
QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Keys go where a user's keys go: the focused button, else the box.
void press(QMessageBox *box, Qt::Key key)
{
    // Uses the focus widget only when it belongs to the box; otherwise the key goes to the box
    // itself, where Escape is handled.
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != box)
        target = box;
    QTest::keyClick(target, key);
}

} // namespace

// Each test arms onDialog before calling a blocking dialog function, then checks what the callback
// recorded. Lambdas capture locals by reference, which holds because the callback runs before the
// called function returns.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void captionsAndResults_data();
    void captionsAndResults();
    void escapeAndCloseBox_data();
    void escapeAndCloseBox();
    void replacedCaptions();
    void confirm_data();
    void confirm();
    void errorBox();
    void warningBox();
    void plainTextMessage();
    void cursorIsRestored();
    void stayOnTopWindowsStepBack();
};

// Runs after every test function. It puts back the default captions and warning title and pops
// every override cursor, so replacedCaptions, errorBox and cursorIsRestored do not leak into the
// next test.
void TestMessages::cleanup()
{
    SetDialogButtonCaptions(QStringLiteral("&Cancelar"), QStringLiteral("&Sim"), QStringLiteral("&Nao"));
    DialogTexts::CONST_AVISO = QStringLiteral("Aviso...");
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestMessages::captionsAndResults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("result");

    // Set in the data function, which runs before the rows execute. The mtCustom rows expect this
    // text as their title.
    SetApplicationTitle(QStringLiteral("Quilvesta"));
    // Columns: dialog type, button set, expected title, sorted expected captions, caption to
    // click, expected result.
    QTest::newRow("warning-ok") << int(mtWarning) << int(mbOK) << "Aviso..." << QStringList {"Ok"} << "Ok" << int(mrOk);
    QTest::newRow("error-cancel") << int(mtError) << int(mbCancel) << "Erro..." << QStringList {"&Cancelar"}
                                  << "&Cancelar" << int(mrCancel);
    // Abort, Retry and Ignore show as Aborta, Reentra and Ignora; clicking Reentra must give
    // mrRetry.
    QTest::newRow("information-abort-retry-ignore")
        << int(mtInformation) << int(mbAbort | mbRetry | mbIgnore) << QString::fromUtf8("Informação...")
        << QStringList {"Aborta", "Ignora", "Reentra"} << "Reentra" << int(mrRetry);
    QTest::newRow("information-ignore") << int(mtInformation) << int(mbAbort | mbRetry | mbIgnore)
                                        << QString::fromUtf8("Informação...")
                                        << QStringList {"Aborta", "Ignora", "Reentra"} << "Ignora" << int(mrIgnore);
    QTest::newRow("confirmation-yes-no-cancel")
        << int(mtConfirmation) << int(mbYes | mbNo | mbCancel) << QString::fromUtf8("Confirmação...")
        << QStringList {"&Cancelar", "&Nao", "&Sim"} << "&Nao" << int(mrNo);
    QTest::newRow("custom-all") << int(mtCustom) << int(mbAll | mbNoToAll | mbYesToAll) << "Quilvesta"
                                << QStringList {QString::fromUtf8("Não para tudo"), "Sim para tudo", "Todos"} << "Todos"
                                << int(mrAll);
    QTest::newRow("custom-yes-to-all") << int(mtCustom) << int(mbYes | mbYesToAll | mbNoToAll) << "Quilvesta"
                                       << QStringList {"&Sim", QString::fromUtf8("Não para tudo"), "Sim para tudo"}
                                       << "Sim para tudo" << int(mrYesToAll);
    QTest::newRow("custom-no-to-all") << int(mtCustom) << int(mbYes | mbNoToAll) << "Quilvesta"
                                      << QStringList {"&Sim", QString::fromUtf8("Não para tudo")}
                                      << QString::fromUtf8("Não para tudo") << int(mrNoToAll);
    QTest::newRow("abort") << int(mtWarning) << int(mbAbort | mbRetry) << "Aviso..."
                           << QStringList {"Aborta", "Reentra"} << "Aborta" << int(mrAbort);
}

void TestMessages::captionsAndResults()
{
    QFETCH(int, type);
    QFETCH(int, buttons);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QFETCH(QString, pressed);
    QFETCH(int, result);

    QString seenTitle;
    QStringList seenTexts;
    // A missing caption ends the box with done(0), so the comparisons fail instead of the test
    // hanging.
    onDialog([&](QMessageBox *box) {
        seenTitle = box->windowTitle();
        seenTexts = captions(box);
        if (QAbstractButton *b = buttonWithText(box, pressed))
            b->click();
        else
            box->done(0);
    });
    // The int columns are cast back to the enum types; this call returns only after the callback
    // has ended the box.
    const int answer = ShowDialog(QStringLiteral("text"), TMsgDlgType(type), TMsgDlgButtons(buttons));

    QCOMPARE(seenTitle, title);
    QCOMPARE(seenTexts, texts);
    QCOMPARE(answer, result);
}

void TestMessages::escapeAndCloseBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<int>("result");

    // Escape picks Cancel when it is shown, otherwise No, otherwise OK. The close box gives the
    // same results.
    QTest::newRow("escape-yes-no-cancel") << int(mbYes | mbNo | mbCancel) << false << int(mrCancel);
    QTest::newRow("escape-yes-no") << int(mbYes | mbNo) << false << int(mrNo);
    QTest::newRow("escape-ok") << int(mbOK) << false << int(mrOk);
    QTest::newRow("escape-ok-cancel") << int(mbOK | mbCancel) << false << int(mrCancel);
    QTest::newRow("close-box-yes-no") << int(mbYes | mbNo) << true << int(mrNo);
    QTest::newRow("close-box-ok-cancel") << int(mbOK | mbCancel) << true << int(mrCancel);
}

void TestMessages::escapeAndCloseBox()
{
    QFETCH(int, buttons);
    QFETCH(bool, closeBox);
    QFETCH(int, result);

    // closeBox is captured by value, since the callback only needs its flag.
    onDialog([closeBox](QMessageBox *box) {
        if (closeBox)
            box->close();
        else
            press(box, Qt::Key_Escape);
    });
    QCOMPARE(ShowDialog(QStringLiteral("text"), mtConfirmation, TMsgDlgButtons(buttons)), result);
}

void TestMessages::replacedCaptions()
{
    // Only the Cancel, Yes and No captions are replaced; Aborta and Ok keep their captions, as the
    // expected list shows.
    SetDialogButtonCaptions(QStringLiteral("Cancel"), QStringLiteral("&Yes"), QStringLiteral("&No"));
    DialogTexts::CONST_AVISO = QStringLiteral("Warning...");
    QString title;
    QStringList texts;
    onDialog([&](QMessageBox *box) {
        title = box->windowTitle();
        texts = captions(box);
        // Dereferences without a check; the expected captions assert that "&No" is present.
        buttonWithText(box, QStringLiteral("&No"))->click();
    });
    // Shows five buttons at once, mixing replaced and unchanged captions.
    const int answer = ShowDialog(QStringLiteral("text"), mtWarning, mbYes | mbNo | mbOK | mbCancel | mbAbort);

    QCOMPARE(answer, int(mrNo));
    QCOMPARE(title, QStringLiteral("Warning..."));
    QCOMPARE(texts, (QStringList {"&No", "&Yes", "Aborta", "Cancel", "Ok"}));
}

void TestMessages::confirm_data()
{
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("expected");

    // Return presses the default button, so defaultNo turns the answer to false; Escape and the
    // close box always give false.
    QTest::newRow("default-no-enter") << true << int(Qt::Key_Return) << false << false;
    QTest::newRow("default-yes-enter") << false << int(Qt::Key_Return) << false << true;
    QTest::newRow("default-yes-escape") << false << int(Qt::Key_Escape) << false << false;
    QTest::newRow("default-yes-close-box") << false << 0 << true << false;
    // Space presses the focused button, which only gives these answers if focus starts on the
    // default button.
    QTest::newRow("default-no-space-on-focus") << true << int(Qt::Key_Space) << false << false;
    QTest::newRow("default-yes-space-on-focus") << false << int(Qt::Key_Space) << false << true;
}

void TestMessages::confirm()
{
    QFETCH(bool, defaultNo);
    QFETCH(int, key);
    QFETCH(bool, closeBox);
    QFETCH(bool, expected);

    QString title;
    onDialog([&](QMessageBox *box) {
        title = box->windowTitle();
        if (closeBox)
            box->close();
        else
            press(box, Qt::Key(key));
    });
    QCOMPARE(Confirm(QStringLiteral("Go on?"), defaultNo), expected);
    // Confirm uses the confirmation title rather than the warning one.
    QCOMPARE(title, QString::fromUtf8("Confirmação..."));
}

// ShowError shows a single button with the cancel caption and a critical icon; Return and Escape
// each end it.
void TestMessages::errorBox()
{
    QString title;
    QStringList texts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onDialog([&](QMessageBox *box) {
        title = box->windowTitle();
        texts = captions(box);
        icon = box->icon();
        press(box, Qt::Key_Return);
    });
    ShowError(QStringLiteral("failed"));
    QCOMPARE(title, QStringLiteral("Erro..."));
    QCOMPARE(texts, QStringList {"&Cancelar"});
    QCOMPARE(icon, QMessageBox::Critical);

    // The error box's only caption follows SetDialogButtonCaptions.
    SetDialogButtonCaptions(QStringLiteral("Cancel"), QStringLiteral("Yes"), QStringLiteral("No"));
    onDialog([&](QMessageBox *box) {
        texts = captions(box);
        press(box, Qt::Key_Escape);
    });
    ShowError(QStringLiteral("failed"));
    QCOMPARE(texts, QStringList {"Cancel"});
}

void TestMessages::warningBox()
{
    QString title;
    QStringList texts;
    onDialog([&](QMessageBox *box) {
        title = box->windowTitle();
        texts = captions(box);
        press(box, Qt::Key_Return);
    });
    QCOMPARE(ShowWarning(QStringLiteral("note")), int(mrOk));
    QCOMPARE(title, QStringLiteral("Aviso..."));
    QCOMPARE(texts, QStringList {"Ok"});
}

void TestMessages::plainTextMessage()
{
    // Markup and an ampersand must reach the box unchanged.
    const QString message = QStringLiteral("<b>Filtro</b> & <i>x</i>");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    onDialog([&](QMessageBox *box) {
        shown = box->text();
        format = box->textFormat();
        box->close();
    });
    ShowWarning(message);
    QCOMPARE(shown, message);
    // Plain text format keeps the tags from being rendered as rich text.
    QCOMPARE(format, Qt::PlainText);
}

void TestMessages::cursorIsRestored()
{
    // The caller's wait cursor must be replaced by an arrow while the box is up, and be back
    // afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape during = Qt::WaitCursor;
    onDialog([&](QMessageBox *box) {
        during = QApplication::overrideCursor()->shape();
        box->close();
    });
    ShowWarning(QStringLiteral("note"));
    QCOMPARE(during, Qt::ArrowCursor);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    onDialog([&](QMessageBox *box) {
        during = QApplication::overrideCursor()->shape();
        box->close();
    });
    ShowError(QStringLiteral("failed"));
    QCOMPARE(during, Qt::ArrowCursor);
    // After ShowError the test accepts either no override cursor or an arrow, and does not expect
    // the caller's wait cursor back.
    QVERIFY(!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() == Qt::ArrowCursor);

    // Without a cursor of the caller's there is none afterwards either.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // With no override cursor before the call, none may remain after it.
    onDialog([](QMessageBox *box) { box->close(); });
    ShowWarning(QStringLiteral("note"));
    QVERIFY(!QApplication::overrideCursor());
}

void TestMessages::stayOnTopWindowsStepBack()
{
    // A visible stay-on-top window must lose that flag while the box is up so that the box is not
    // hidden behind it, yet stay visible.
    QWidget splash(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // Never shown: it must stay hidden and keep its flag, so restoring does not show windows that
    // were hidden.
    QWidget hidden(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);

    bool onTopDuring = true;
    bool visibleDuring = false;
    onDialog([&](QMessageBox *box) {
        onTopDuring = splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        visibleDuring = splash.isVisible();
        box->close();
    });
    ShowWarning(QStringLiteral("note"));

    // Checked after ShowWarning returns: the flag was off during the box and is back now.
    QVERIFY(!onTopDuring);
    QVERIFY(visibleDuring);
    QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(splash.isVisible());
    QVERIFY(hidden.isHidden());
    QVERIFY(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Widgets need a full QApplication, unlike the GUI-less test mains.
QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
