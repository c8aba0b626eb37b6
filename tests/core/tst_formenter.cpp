// Enter as Tab in TEMFForm, and who frees a closed window.
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "core/FormEnter.h"

namespace {

// Three edits and a button, in tab order.
struct EditForm {
    TEMFForm *form;
    QList<QWidget *> controls;
    QPushButton *button;

    explicit EditForm(QWidget *parent = nullptr) : form(new TEMFForm(parent))
    {
        auto *layout = new QVBoxLayout(form);
        for (int i = 0; i < 3; ++i) {
            auto *edit = new QLineEdit(form);
            edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
            layout->addWidget(edit);
            controls << edit;
        }
        button = new QPushButton(QStringLiteral("Ok"), form);
        button->setObjectName(QStringLiteral("Button1"));
        layout->addWidget(button);
        controls << button;
    }
};

// Flushes pending deleteLater() requests by sending the queued DeferredDelete events now, then
// processes any other queued events. A test has no running event loop, so without this a closed
// window would still exist when its QPointer is checked.
void deliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Each slot builds its own forms and windows, so slots share no state. Forms without a parent are
// held by a unique_ptr, and forms handed to a QMdiArea are owned by the main window on the stack.
class TestFormEnter : public QObject {
    Q_OBJECT

private slots:
    void enterMovesFocus_data();
    void enterMovesFocus();
    void enterInMdiChildStaysInsideIt();
    void plainFormWithoutDOSEmulation();
    void tabOnEnterControlGetsTheKey();
    void fontIsArial9();
    void mdiChildIsFreedOnClose_data();
    void mdiChildIsFreedOnClose();
    void formCloseCanRefuse();
    void escapeDoesNotEmptyMdiChild();
    void modalFormIsNotFreedOnClose();
};

// start and expected index EditForm::controls (0 to 2 are the edits, 3 is the button). key and
// modifiers are stored as int and cast back in the test, and clicks is how often the button must
// fire. For example, "shift-enter-previous" starts on Edit2 (1), and Shift+Return must move focus
// back to Edit1 (0). "enter-presses-button" starts on the button (3), where Return clicks it once
// and focus stays put.
void TestFormEnter::enterMovesFocus_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("clicks");

    QTest::newRow("enter-next") << 0 << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("keypad-enter-next") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 2 << 0;
    QTest::newRow("last-edit-to-button") << 2 << int(Qt::Key_Return) << int(Qt::NoModifier) << 3 << 0;
    QTest::newRow("shift-enter-previous") << 1 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0 << 0;
    QTest::newRow("ctrl-enter-stays") << 0 << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("alt-enter-stays") << 0 << int(Qt::Key_Return) << int(Qt::AltModifier) << 0 << 0;
    QTest::newRow("enter-presses-button") << 3 << int(Qt::Key_Return) << int(Qt::NoModifier) << 3 << 1;
}

void TestFormEnter::enterMovesFocus()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    QFETCH(int, clicks);

    EditForm f;
    // The form has no parent, so this owns it and deletes it at the end of the row.
    std::unique_ptr<TEMFForm> owner(f.form);
    QSignalSpy clicked(f.button, &QPushButton::clicked);
    // The spy watches only the first edit. It is checked only in the row that starts there and
    // moves to 1.
    QSignalSpy returnPressed(static_cast<QLineEdit *>(f.controls[0]), &QLineEdit::returnPressed);
    f.form->show();
    // Focus and key events reach the controls only once the window is active, hence the wait
    // before setFocus.
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    f.controls[start]->setFocus();
    // Confirms the starting focus, so a failure below points at the key handling, not at the
    // setup.
    QCOMPARE(QApplication::focusWidget(), f.controls[start]);

    QTest::keyClick(f.controls[start], Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(QApplication::focusWidget(), f.controls[expected]);
    QCOMPARE(clicked.count(), clicks);
    // A converted Enter never reaches the edit itself.
    if (start == 0 && expected == 1)
        QCOMPARE(returnPressed.count(), 0);
}

void TestFormEnter::enterInMdiChildStaysInsideIt()
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    auto *outside = new QLineEdit;
    // The line edit in the menu widget lies outside the child window. The wrap below must not land
    // on it.
    main.setMenuWidget(outside);
    main.resize(640, 480);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    EditForm f;
    // addSubWindow reparents the form into the area, so the stack window frees it and no
    // unique_ptr is used here.
    area->addSubWindow(f.form)->show();
    f.controls[2]->setFocus();
    QTest::keyClick(f.controls[2], Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.controls[3]);
    // From the first control the focus wraps inside the child window, as Backtab does.
    f.controls[0]->setFocus();
    QTest::keyClick(f.controls[0], Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f.controls[3]);
}

void TestFormEnter::plainFormWithoutDOSEmulation()
{
    EditForm f;
    std::unique_ptr<TEMFForm> owner(f.form);
    QVERIFY(f.form->DOSEmulation());
    // setProperty returns true only for a declared Q_PROPERTY, so this also proves DOSEmulation is
    // one and not a dynamic property.
    QVERIFY(f.form->setProperty("DOSEmulation", false));
    QVERIFY(!f.form->DOSEmulation());
    auto *edit = static_cast<QLineEdit *>(f.controls[0]);
    QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_Return);

    // With emulation off, Return goes to the edit itself: focus stays and returnPressed fires
    // once.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(returnPressed.count(), 1);
}

void TestFormEnter::tabOnEnterControlGetsTheKey()
{
    EditForm f;
    std::unique_ptr<TEMFForm> owner(f.form);
    auto *memo = new QPlainTextEdit(f.form);
    // The memo opts out with TabOnEnter, so Return must insert a line break in it instead of
    // moving focus.
    memo->setProperty("TabOnEnter", true);
    f.form->layout()->addWidget(memo);
    auto *edit = static_cast<QLineEdit *>(f.controls[1]);
    edit->setProperty("TabOnEnter", true);
    // Only a Boolean property counts.
    f.controls[0]->setProperty("TabOnEnter", QStringLiteral("true"));
    QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(returnPressed.count(), 1);

    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    // Typing "a", Return and "b" must give two lines, showing the memo got the Return key.
    QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb"));
    QCOMPARE(QApplication::focusWidget(), memo);

    f.controls[0]->setFocus();
    QTest::keyClick(f.controls[0], Qt::Key_Return);
    // The string-valued property on Edit1 is ignored, so Return there still moves focus to Edit2.
    QCOMPARE(QApplication::focusWidget(), f.controls[1]);
}

void TestFormEnter::fontIsArial9()
{
    TEMFForm form;
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pointSize(), 9);
}

void TestFormEnter::mdiChildIsFreedOnClose_data()
{
    QTest::addColumn<bool>("closeSubWindow");
    QTest::newRow("close-box-of-sub-window") << true;
    QTest::newRow("form-close") << false;
}

void TestFormEnter::mdiChildIsFreedOnClose()
{
    QFETCH(bool, closeSubWindow);
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.show();

    EditForm f;
    QPointer<TEMFForm> form(f.form);
    QPointer<QMdiSubWindow> sub(area->addSubWindow(f.form));
    // A sub-window made without delete-on-close must still go.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->show();

    // close() returns true only when the close is accepted, so both paths must succeed.
    QVERIFY(closeSubWindow ? sub->close() : form->close());
    deliverDeferredDeletes();

    QVERIFY(form.isNull());
    QVERIFY(sub.isNull());
    QVERIFY(area->subWindowList().isEmpty());
}

namespace {
// Calls the base FormClose, then refuses every close by ignoring the event, and counts how often
// FormClose ran.
class StubbornForm : public TEMFForm {
public:
    using TEMFForm::TEMFForm;
    int closes = 0;
    void FormClose(QCloseEvent *event) override
    {
        TEMFForm::FormClose(event);
        ++closes;
        event->ignore();
    }
};
} // namespace

void TestFormEnter::formCloseCanRefuse()
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.show();
    auto *form = new StubbornForm;
    QPointer<QMdiSubWindow> sub(area->addSubWindow(form));
    sub->show();

    QVERIFY(!sub->close());
    QVERIFY(!form->close());
    // Flushing deletes here makes any wrongly scheduled deleteLater show up as a null sub below.
    deliverDeferredDeletes();

    QVERIFY(!sub.isNull());
    QVERIFY(sub->isVisible());
    QVERIFY(form->isVisible());
    // Both the sub-window close and the form close reach FormClose, one call each, for two in all.
    QCOMPARE(form->closes, 2);
}

void TestFormEnter::escapeDoesNotEmptyMdiChild()
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    EditForm f;
    QMdiSubWindow *sub = area->addSubWindow(f.form);
    sub->show();
    f.controls[0]->setFocus();

    // Escape must not close the form out of its sub-window and leave an empty frame behind.
    QTest::keyClick(f.controls[0], Qt::Key_Escape);

    QVERIFY(f.form->isVisible());
    QVERIFY(sub->isVisible());
}

void TestFormEnter::modalFormIsNotFreedOnClose()
{
    auto *raw = new TEMFForm;
    std::unique_ptr<TEMFForm> owner(raw);
    QPointer<TEMFForm> form(raw);
    // The zero timer fires inside exec()'s own event loop, closing the running modal form. With
    // raw as the context object, the timer is dropped if raw is deleted first.
    QTimer::singleShot(0, raw, [raw] { raw->close(); });

    // Closing a modal form ends exec() with Rejected.
    QCOMPARE(raw->exec(), int(QDialog::Rejected));
    deliverDeferredDeletes();

    // Unlike an MDI child, a modal form survives its close, so the caller can still read it after
    // exec().
    QVERIFY(!form.isNull());
    QVERIFY(!form->isVisible());
}

QTEST_MAIN(TestFormEnter)
#include "tst_formenter.moc"
