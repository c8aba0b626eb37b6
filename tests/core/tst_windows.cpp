// The progress dialog and the single-instance opening of windows.
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/FormEnter.h"
#include "core/Progress.h"
#include "core/WindowHelpers.h"

// A bare TEMFForm subclass that runs FormCreate in its constructor; it gives the window lookups
// one distinct class to find.
class FormA : public TEMFForm {
    Q_OBJECT
public:
    explicit FormA(QWidget *parent = nullptr) : TEMFForm(parent) { FormCreate(); }
};

// A second class unrelated to FormA, so the tests can see that lookups match by class and that
// another class opens its own subwindow.
class FormB : public TEMFForm {
    Q_OBJECT
public:
    explicit FormB(QWidget *parent = nullptr) : TEMFForm(parent) { FormCreate(); }
};

// Derives from FormA and so must not count as one.
class FormA2 : public FormA {
    Q_OBJECT
public:
    using FormA::FormA;
};

// A modal window that answers with `answer`, or with its close box when answer is -1.
class ModalForm : public TEMFForm {
    Q_OBJECT
public:
    // Shared by every instance: the test sets it before ShowModalForm, and the deferred lambda
    // reads it. Any negative value closes the form through its close box instead of calling
    // done().
    static inline int answer = -1;
    // A QPointer, so that once ShowModalForm returns, a null value shows that the instance was
    // deleted and not left behind.
    static inline QPointer<ModalForm> last;
    // Recorded from inside the modal event loop, when ShowModalForm has already applied the
    // caption, so the test checks the title actually shown.
    static inline QString titleSeen;

    explicit ModalForm(QWidget *parent = nullptr) : TEMFForm(parent)
    {
        last = this;
        // A zero-delay single shot runs only when an event loop processes events, which means
        // after the modal run has started, not during construction. Because `this` is the context
        // object, the call is dropped if the form is deleted first.
        QTimer::singleShot(0, this, [this] {
            titleSeen = windowTitle();
            if (answer < 0)
                close();
            else
                done(answer);
        });
    }
};

namespace {

// Flushes pending deleteLater requests on demand. sendPostedEvents with DeferredDelete delivers
// them outside the loop level they were posted at, and processEvents then delivers whatever those
// deletions queued.
void deliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void progressGeometry_data();
    void progressGeometry();
    void progressCancel();
    void progressFreesItselfOnClose();

    void showFormSingleInstance();
    void showFormByCaption();
    void showFormRestoresMinimised();
    void closedChildIsNotFound();
    void findFormByExactClass();
    void showFormWithoutMdiArea();
    void showModalForm_data();
    void showModalForm();
    void usableScreen();
    void findStorage_data();
    void findStorage();
    void findStorageCreates();
    void findStorageUnreadableFile();

private:
    // Owned here so that cleanup can delete it first. Deleting it also deletes m_area, its central
    // widget, along with every subwindow in it.
    std::unique_ptr<QMainWindow> m_main;
    // Not owned: setCentralWidget hands it to m_main.
    QMdiArea *m_area = nullptr;
};

// Runs before every test function and data row: a fresh, shown main window with an MDI area as its
// central widget. The tests expect MainMdiArea to find this area by itself, without
// SetMainMdiArea. Waiting for exposure makes the later visibility and activation checks
// dependable.
void TestWindows::init()
{
    m_main = std::make_unique<QMainWindow>();
    m_area = new QMdiArea;
    m_main->setCentralWidget(m_area);
    m_main->resize(800, 600);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

// The explicit area is cleared first, so no later test reaches an area deleted here. Then the main
// window goes, taking its MDI children with it. Then any top-level forms a test left behind are
// deleted, and pending deferred deletions are flushed so the next test starts with none.
void TestWindows::cleanup()
{
    SetMainMdiArea(nullptr);
    m_main.reset();
    m_area = nullptr;
    // topLevelWidgets returns a list copied before the loop, so deleting entries does not disturb
    // the iteration.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TEMFForm *>(w))
            delete w;
    deliverDeferredDeletes();
    // ProgressCancelCaption is global. progressCancel changes it, and progressGeometry expects
    // this default.
    ProgressCancelCaption = QStringLiteral("Cancelar");
}

// Layout, traced from the rows: the bar sits at x 7, y 88 and is 16 high. With the cancel button,
// the bar is width-120 wide (300 gives 180, 420 gives 300) and the 75×25 button starts at width-94
// (206, 326). Without the button, the bar is 298 wide for 300.
void TestWindows::progressGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<QRect>("button");

    QTest::newRow("300-with-cancel") << 300 << true << QRect(7, 88, 180, 16) << QRect(206, 88, 75, 25);
    QTest::newRow("300-without") << 300 << false << QRect(7, 88, 298, 16) << QRect();
    QTest::newRow("420-with-cancel") << 420 << true << QRect(7, 88, 300, 16) << QRect(326, 88, 75, 25);
}

void TestWindows::progressGeometry()
{
    QFETCH(int, width);
    QFETCH(bool, withCancel);
    QFETCH(QRect, bar);
    QFETCH(QRect, button);

    // CreateProgress returns a hidden dialog with no parent, so the caller owns it; unique_ptr
    // deletes it at the end of the test.
    std::unique_ptr<TLoadProgress> p(CreateProgress(width, QStringLiteral("Copiando"), withCancel));
    QVERIFY(!p->isVisible());
    QCOMPARE(p->windowTitle(), QStringLiteral("Copiando"));
    // Only the width follows the argument; the height is always 148.
    QCOMPARE(p->size(), QSize(width, 148));
    QVERIFY(!p->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!p->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    QVERIFY(!p->parent());
    QVERIFY(!p->Cancelled);

    // PB, XLabel, YLabel and btnCancel are public members. findChild with the object name checks
    // that each member is the named child.
    QCOMPARE(p->PB, p->findChild<QProgressBar *>(QStringLiteral("PB")));
    QCOMPARE(p->PB->geometry(), bar);
    QCOMPARE(p->PB->value(), 0);
    // Both labels are width-10 wide, at y 18 and y 40, and start empty.
    QCOMPARE(p->XLabel->geometry(), QRect(1, 18, width - 10, 18));
    QCOMPARE(p->YLabel->geometry(), QRect(1, 40, width - 10, 18));
    for (QLabel *label : {p->XLabel, p->YLabel}) {
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSize(), 9);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->text().isEmpty());
    }
    if (withCancel) {
        QCOMPARE(p->btnCancel, p->findChild<QPushButton *>(QStringLiteral("btnCancel")));
        QCOMPARE(p->btnCancel->geometry(), button);
        QCOMPARE(p->btnCancel->text(), QStringLiteral("Cancelar"));
    } else {
        // Without cancel, the member stays null and the dialog holds no push button at all.
        QVERIFY(!p->btnCancel);
        QVERIFY(!p->findChild<QPushButton *>());
    }
}

void TestWindows::progressCancel()
{
    // The caption is read when the dialog is built, so it has to be set before CreateProgress.
    ProgressCancelCaption = QStringLiteral("Cancel");
    std::unique_ptr<TLoadProgress> p(CreateProgress(300, QStringLiteral("x"), true));
    QCOMPARE(p->btnCancel->text(), QStringLiteral("Cancel"));
    p->show();
    QVERIFY(QTest::qWaitForWindowActive(p.get()));

    // Escape neither cancels nor hides the dialog.
    QTest::keyClick(p.get(), Qt::Key_Escape);
    // Escape must not act as a cancel. Only the button sets Cancelled, and even then the dialog
    // stays visible; closing it is left to the caller.
    QVERIFY(p->isVisible());
    QVERIFY(!p->Cancelled);

    QTest::mouseClick(p->btnCancel, Qt::LeftButton);
    QVERIFY(p->Cancelled);
    QVERIFY(p->isVisible());
}

// The pointer here is a QPointer and owns nothing. Closing the dialog alone must schedule its
// deletion, so after deferred deletes are flushed the pointer is null. A caller that has shown and
// closed the dialog must not delete it again.
void TestWindows::progressFreesItselfOnClose()
{
    QPointer<TLoadProgress> p(CreateProgress(300, QStringLiteral("x"), false));
    p->show();
    p->close();
    deliverDeferredDeletes();
    QVERIFY(p.isNull());
}

// ShowForm wraps a new form in a subwindow of the main area it found. Asking for the same class
// again returns that form, activates its subwindow and adds no new one. FindFormByClass takes
// either a template argument or a QMetaObject.
void TestWindows::showFormSingleInstance()
{
    FormA *first = ShowForm<FormA>();
    QVERIFY(first);
    auto *sub = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    QVERIFY(sub);
    QCOMPARE(sub->mdiArea(), m_area);
    QVERIFY(first->isVisible());

    FormB *other = ShowForm<FormB>();
    QCOMPARE(m_area->activeSubWindow(), other->parentWidget());

    QCOMPARE(ShowForm<FormA>(), first);
    QCOMPARE(m_area->subWindowList().size(), 2);
    QCOMPARE(m_area->activeSubWindow(), sub);
    QCOMPARE(FindFormByClass<FormA>(), first);
    QCOMPARE(FindFormByClass(FormB::staticMetaObject), other);
}

void TestWindows::showFormByCaption()
{
    // With a caption, the caption becomes part of the identity, so two captions give two forms.
    // The caption is applied to both the form and its subwindow.
    FormA *a = ShowForm<FormA>(QStringLiteral("Marca"));
    FormA *b = ShowForm<FormA>(QStringLiteral("Modelo"));
    QVERIFY(a != b);
    QCOMPARE(a->windowTitle(), QStringLiteral("Marca"));
    QCOMPARE(b->parentWidget()->windowTitle(), QStringLiteral("Modelo"));
    QCOMPARE(ShowForm<FormA>(QStringLiteral("Marca")), a);
    QCOMPARE(ShowForm<FormA>(QStringLiteral("Modelo")), b);
    QCOMPARE(m_area->subWindowList().size(), 2);
    // Without a caption any window of the class will do.
    FormA *any = ShowForm<FormA>();
    QVERIFY(any == a || any == b);
    // A caption-less request reuses an existing form and still adds no subwindow.
    QCOMPARE(m_area->subWindowList().size(), 2);
}

// Reusing an instance must also restore its minimised subwindow, not just activate it.
void TestWindows::showFormRestoresMinimised()
{
    FormA *form = ShowForm<FormA>();
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    sub->showMinimized();
    QVERIFY(sub->isMinimized());

    QCOMPARE(ShowForm<FormA>(), form);

    QVERIFY(!sub->isMinimized());
    QVERIFY(form->isVisible());
}

// Closing the subwindow only schedules its deletion. Until that happens, the lookup must skip the
// closed form, or ShowForm would hand back a form that is about to vanish.
void TestWindows::closedChildIsNotFound()
{
    QPointer<FormA> first(ShowForm<FormA>());
    first->parentWidget()->close();
    // Deletion is still pending; the closed window must not come back.
    QVERIFY(!first.isNull());
    // No match while the old form still exists, so ShowForm builds a new one.
    QVERIFY(!FindFormByClass<FormA>());
    FormA *second = ShowForm<FormA>();
    QVERIFY(second != first.data());
    deliverDeferredDeletes();
    QVERIFY(first.isNull());
    // Once the deferred delete runs, only the second form remains to be found.
    QCOMPARE(FindFormByClass<FormA>(), second);
}

void TestWindows::findFormByExactClass()
{
    // The match is on the exact class: a FormA2 is not returned for FormA, even though a
    // qobject_cast would accept it.
    QVERIFY(!FindFormByClass<FormA>());
    FormA2 *derived = ShowForm<FormA2>();
    QVERIFY(!FindFormByClass<FormA>());
    QCOMPARE(FindFormByClass<FormA2>(), derived);

    // Top-level windows are searched after the MDI children.
    auto *top = new FormB;
    // A form created without a parent is a top-level window and is found in that list. Deleting it
    // removes it from the search straight away.
    QCOMPARE(FindFormByClass<FormB>(), top);
    delete top;
    QVERIFY(!FindFormByClass<FormB>());
}

void TestWindows::showFormWithoutMdiArea()
{
    // Removing the main window leaves no area for the search to find, and nothing has been set
    // explicitly.
    m_main.reset();
    m_area = nullptr;
    QVERIFY(!MainMdiArea());

    FormA *form = ShowForm<FormA>(QStringLiteral("Filtros"));
    // With no MDI area, the form is shown as its own top-level window. Reuse by caption still
    // finds it and restores it from minimised.
    QVERIFY(form->isWindow());
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Filtros"));
    form->showMinimized();
    QCOMPARE(ShowForm<FormA>(QStringLiteral("Filtros")), form);
    QVERIFY(!form->isMinimized());

    // An area set explicitly wins over the search.
    QMainWindow other;
    // The area is nested under a plain central widget instead of being the central widget, so
    // MainMdiArea keeps reporting none until SetMainMdiArea names it.
    auto *area = new QMdiArea;
    other.setCentralWidget(new QWidget);
    area->setParent(other.centralWidget());
    QVERIFY(!MainMdiArea());
    SetMainMdiArea(area);
    QCOMPARE(MainMdiArea(), area);
    FormB *child = ShowForm<FormB>();
    QCOMPARE(qobject_cast<QMdiSubWindow *>(child->parentWidget())->mdiArea(), area);
}

// Only Accepted and mrYes give true. The close box, Rejected, mrNo and mrCancel all give false.
void TestWindows::showModalForm_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("expected");

    QTest::newRow("close-box") << -1 << false;
    QTest::newRow("accepted") << int(QDialog::Accepted) << true;
    QTest::newRow("rejected") << int(QDialog::Rejected) << false;
    QTest::newRow("yes") << int(mrYes) << true;
    QTest::newRow("no") << int(mrNo) << false;
    QTest::newRow("cancel") << int(mrCancel) << false;
}

// ShowModalForm applies the caption, runs the form modally outside the MDI area and deletes it on
// return. `last` goes null and no subwindow is left.
void TestWindows::showModalForm()
{
    QFETCH(int, answer);
    QFETCH(bool, expected);
    ModalForm::answer = answer;
    // titleSeen is static, so it is cleared for each row; otherwise a stale value from an earlier
    // row could pass the title check.
    ModalForm::titleSeen.clear();

    QCOMPARE(ShowModalForm<ModalForm>(QStringLiteral("Preferências")), expected);

    QCOMPARE(ModalForm::titleSeen, QStringLiteral("Preferências"));
    QVERIFY(ModalForm::last.isNull());
    QVERIFY(m_area->subWindowList().isEmpty());
}

void TestWindows::usableScreen()
{
    // The offscreen platform has no panels: the usable area is the whole screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Rules out a zero-size screen, which would let the equalities pass trivially.
    QVERIFY(screen.width() > 0);
    QCOMPARE(UsableScreenWidth(), screen.width());
    QCOMPARE(UsableScreenHeight(), screen.height());
}

// `<dir>` is replaced by each row's temporary folder. File names match regardless of case
// (FORM.xml finds Form.xml), and so do object names (mdistorage finds MdiStorage). A storage is
// found on a form, below an MDI child, under a registered owner or under the application. Create
// only makes a storage for .xml; .ini, .txt and an empty query give null even with create set, and
// an existing match wins over creating.
void TestWindows::findStorage_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("expected"); // object name of the storage found, empty for none

    QTest::newRow("file-name-in-form") << "<dir>/FORM.xml" << false << "FormStorage";
    QTest::newRow("object-name-in-mdi-child") << "mdistorage" << false << "MdiStorage";
    QTest::newRow("registered-owner") << "<dir>/Quilvesta.XML" << false << "DataModuleStorage";
    QTest::newRow("application-child") << "<dir>/app.xml" << false << "AppStorage";
    QTest::newRow("ini-not-found") << "<dir>/Config.ini" << false << "";
    QTest::newRow("xml-not-found") << "<dir>/none.xml" << false << "";
    QTest::newRow("ini-create") << "<dir>/Config.ini" << true << "";
    QTest::newRow("txt-create") << "<dir>/notes.txt" << true << "";
    QTest::newRow("empty-create") << "" << true << "";
    QTest::newRow("found-before-create") << "<dir>/form.xml" << true << "FormStorage";
}

// Every row builds all four owners, so each query can only be answered by the storage it names.
// The locals are destroyed at the end of the scope, taking their storages with them before the
// folder is removed.
void TestWindows::findStorage()
{
    QFETCH(QString, query);
    QFETCH(bool, create);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    query.replace(QStringLiteral("<dir>"), dir.path());

    auto *formStorage = new XmlFileStorage;
    formStorage->setObjectName(QStringLiteral("FormStorage"));
    formStorage->setFileName(dir.filePath(QStringLiteral("Form.xml")));
    TEMFForm form;
    formStorage->setParent(&form);

    FormA *child = ShowForm<FormA>();
    // The storage is a grandchild of the MDI form, under an anonymous QObject, so the search has
    // to look deeper than direct children.
    auto *mdiStorage = new XmlFileStorage(new QObject(child));
    mdiStorage->setObjectName(QStringLiteral("MdiStorage"));

    QObject dataModule;
    auto *dmStorage = new XmlFileStorage(&dataModule);
    dmStorage->setObjectName(QStringLiteral("DataModuleStorage"));
    dmStorage->setFileName(dir.filePath(QStringLiteral("Quilvesta.xml")));
    // Adds the plain object to the owners FindStorage searches; it belongs to no window.
    RegisterStorageOwner(&dataModule);

    // It has qApp as parent but lives on the stack. Its destructor detaches it from the
    // application when the function returns, so later rows do not find it.
    XmlFileStorage appStorage(qApp);
    appStorage.setObjectName(QStringLiteral("AppStorage"));
    appStorage.setFileName(dir.filePath(QStringLiteral("app.xml")));

    XmlFileStorage *found = FindStorage(query, create);
    QCOMPARE(found ? found->objectName() : QString(), expected);
}

void TestWindows::findStorageCreates()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lista.XML"));
    {
        // Scoped so that the file is saved and the writer is gone before the search runs.
        XmlFileStorage writer;
        writer.setRootName(QStringLiteral("MainRoot"));
        writer.setFileName(path);
        writer.writeString(QStringLiteral("Configuracao\\Idioma"), QStringLiteral("2"));
        writer.save();
    }

    // With create set and no owner, FindStorage loads the existing file into a new storage that
    // has no parent and tag -1, taking the root name from the file. The caller owns it.
    std::unique_ptr<XmlFileStorage> made(FindStorage(path, true));
    QVERIFY(made);
    QCOMPARE(made->tag(), -1);
    QVERIFY(!made->parent());
    QCOMPARE(made->rootName(), QStringLiteral("MainRoot"));
    QCOMPARE(made->fileName(), path);
    QCOMPARE(made->readString(QStringLiteral("Configuracao\\Idioma")), QStringLiteral("2"));
    // Nobody owns it, so the next search does not find it.
    QVERIFY(!FindStorage(path, false));

    // A missing .xml file still yields a new storage, with no values.
    std::unique_ptr<XmlFileStorage> fresh(FindStorage(dir.filePath(QStringLiteral("novo.xml")), true));
    QVERIFY(fresh);
    QCOMPARE(fresh->tag(), -1);
    QVERIFY(!fresh->valueExists(QStringLiteral("Configuracao\\Idioma")));
}

// A truncated XML file makes loading throw. The failure must leave the bytes on disk untouched,
// with nothing rewritten over them.
void TestWindows::findStorageUnreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><MainRoot><a>");
    file.close();

    QVERIFY_THROWS_EXCEPTION(Exception, FindStorage(path, true));
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("<?xml version=\"1.0\"?><MainRoot><a>"));
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
