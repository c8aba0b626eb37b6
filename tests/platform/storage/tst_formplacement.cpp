// FormPlacement / FormStorage on real widgets: restore at first show, save at an accepted close.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"

namespace {

// Test window for FormStorage: its object name matches the first segment of every storage key, and
// its two children are named so that the stored property paths "dxNavBar1.Value" and
// "check.checked" resolve to them.
class Form : public QWidget {
public:
    explicit Form(QWidget *parent = nullptr) : QWidget(parent)
    {
        // Same text as the first segment of kPath, which attach sets as the storage path, so
        // stored keys and the form name line up.
        setObjectName(QStringLiteral("TFormMain"));
        auto *layout = new QVBoxLayout(this);
        spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("dxNavBar1"));
        spin->setRange(0, 1000);
        // 169 is a value no test ever stores. nothingStoredLeavesTheWindowAlone checks that it
        // survives, which shows a restore with an empty storage wrote no property.
        spin->setValue(169);
        check = new QCheckBox(this);
        check->setObjectName(QStringLiteral("check"));
        layout->addWidget(spin);
        layout->addWidget(check);
    }
    QSpinBox *spin;
    QCheckBox *check;
    // Read by closeEvent. Setting it false makes close() return false, so tests can tell an
    // accepted close from a refused one or a plain hide.
    bool allowClose = true;

protected:
    // Accepting or ignoring here decides what close() returns. The tests expect FormStorage to
    // save only when the close goes through.
    void closeEvent(QCloseEvent *event) override
    {
        if (allowClose)
            event->accept();
        else
            event->ignore();
    }
};

// The trailing backslash lets k() build full keys by concatenation. For example, k("Left") gives
// TFormMain, a backslash, then Left.
const QString kPath = QStringLiteral("TFormMain\\");

QString k(const char *name)
{
    return kPath + QLatin1String(name);
}

// Writes the five placement keys a restore reads. ShowCmd 1 goes with a normal window and 3 with a
// maximised one, as the tests below assert.
void storePlacement(XmlFileStorage &s, int left, int top, int width, int height, int cmd)
{
    s.writeInteger(k("Left"), left);
    s.writeInteger(k("Top"), top);
    s.writeInteger(k("Width"), width);
    s.writeInteger(k("Height"), height);
    s.writeInteger(k("ShowCmd"), cmd);
}

// The FormStorage is parented to the form, so it is deleted with the form and needs no cleanup.
// The last two stored properties name a child that does not exist and a property the check box
// lacks. The tests show both are skipped on restore and on save, and no error is raised.
FormStorage *attach(Form &form, XmlFileStorage &storage)
{
    auto *fs = new FormStorage(&form, &form);
    fs->setObjectName(QStringLiteral("FormStorage1"));
    fs->setAppStorage(&storage);
    fs->setAppStoragePath(kPath);
    fs->setStoredProps({QStringLiteral("dxNavBar1.Value"), QStringLiteral("check.checked"),
                        QStringLiteral("windowTitle"), QStringLiteral("missing.width"),
                        QStringLiteral("check.nothing")});
    return fs;
}

// All geometry checks use the primary screen's available area, which excludes panels and docks.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestFormPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The exception handler is static. Resetting it after each test stops one test's handler from
    // catching another test's errors.
    void cleanup() { FormPlacement::setExceptionHandler(nullptr); }

    // dxNavBar1.Width is stored but not among the stored properties, so only the listed keys are
    // expected to take effect.
    void restoresGeometryAndPropertiesAtFirstShow()
    {
        XmlFileStorage storage;
        storePlacement(storage, 50, 40, 400, 300, 1);
        storage.writeInteger(k("dxNavBar1.Width"), 1);
        storage.writeInteger(k("dxNavBar1.Value"), 7);
        storage.writeBoolean(k("check.checked"), true);
        storage.writeString(k("windowTitle"), QStringLiteral("Catálogo"));
        Form form;
        FormStorage *fs = attach(form, storage);
        QSignalSpy restored(fs, &FormPlacement::restoredPlacement);
        QRect geometryAtSignal;
        // Geometry is captured inside the slot to show the restore applies before
        // restoredPlacement is emitted, while show() is still running.
        connect(fs, &FormPlacement::restoredPlacement, this, [&] { geometryAtSignal = form.geometry(); });

        form.show();
        // The restore runs synchronously inside show(), so the spy already holds one emission
        // without any event processing.
        QCOMPARE(restored.count(), 1);
        QCOMPARE(geometryAtSignal, QRect(50, 40, 400, 300));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Compared again after exposure, so a window manager that moves the window on mapping
        // would make this fail.
        QCOMPARE(form.geometry(), QRect(50, 40, 400, 300));
        QCOMPARE(form.spin->value(), 7);
        QVERIFY(form.check->isChecked());
        QCOMPARE(form.windowTitle(), QStringLiteral("Catálogo"));

        // The restore happens only at the first show. Hiding and showing again must not emit again
        // or reapply stored values.
        form.hide();
        form.show();
        QCOMPARE(restored.count(), 1);
    }

    void savesOnlyWhenTheCloseIsAccepted()
    {
        XmlFileStorage storage;
        Form form;
        FormStorage *fs = attach(form, storage);
        QSignalSpy saved(fs, &FormPlacement::savedPlacement);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setGeometry(60, 70, 300, 200);
        // The window system may apply a geometry change asynchronously, so the test polls until it
        // sticks.
        QTRY_COMPARE(form.geometry(), QRect(60, 70, 300, 200));
        form.spin->setValue(9);
        form.setWindowTitle(QStringLiteral("a <b> & c"));

        form.allowClose = false;
        // The refused close, the event pass and the plain hide are the three cases that must not
        // save.
        QVERIFY(!form.close());
        // Processes pending events so that any save queued by the refused close would have run
        // before the counts are checked.
        QTest::qWait(1);
        form.hide(); // a hide that is not a close
        QCOMPARE(saved.count(), 0);
        QVERIFY(!storage.valueExists(k("Left")));

        form.show();
        form.allowClose = true;
        QVERIFY(form.close());
        // The save happens inside close(), before it returns.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(storage.readInteger(k("Left")), 60);
        QCOMPARE(storage.readInteger(k("Top")), 70);
        QCOMPARE(storage.readInteger(k("Width")), 300);
        QCOMPARE(storage.readInteger(k("Height")), 200);
        QCOMPARE(storage.readInteger(k("ShowCmd")), 1);
        // Properties are stored as text: the spin box value as "9" and the check box state as
        // "FALSE".
        QCOMPARE(storage.readString(k("dxNavBar1.Value")), QStringLiteral("9"));
        QCOMPARE(storage.readString(k("check.checked")), QStringLiteral("FALSE"));
        // Markup characters in the title must reach storage unchanged. The storage does any
        // escaping itself.
        QCOMPARE(storage.readString(k("windowTitle")), QStringLiteral("a <b> & c"));
        QVERIFY(!storage.valueExists(k("missing.width")));
    }

    void absurdValuesAreKeptOnTheScreen()
    {
        XmlFileStorage storage;
        // Off-screen position, width far beyond any screen, zero height, and a ShowCmd the tests
        // never pair with a state. The text "largo" in the integer property shows how bad property
        // text is read.
        storePlacement(storage, -32000, 99999, 50000, 0, 7);
        storage.writeString(k("dxNavBar1.Value"), QStringLiteral("largo"));
        Form form;
        form.resize(320, 240);
        FormStorage *fs = attach(form, storage);
        // The minimum size is set before show(), so the restore has it available when clamping.
        fs->setMinTrackSize(QSize(300, 200));
        form.show();
        // The whole window, frame included.
        const QRect g = form.frameGeometry();
        // The frame geometry is checked, not only the client area, so the title bar must also stay
        // inside the available area.
        QVERIFY2(screenArea().contains(g),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
        // The stored width of 50000 is cut down to exactly the screen width.
        QCOMPARE(g.width(), screenArea().width());
        // The zero stored height is not applied: the height from resize(320, 240) stays.
        QCOMPARE(form.height(), 240);
        QVERIFY(!form.isMaximized());
        QCOMPARE(form.spin->value(), 0); // not a number reads as -1, bounded by the spin box
    }

    // With no stored keys, restoredPlacement is still emitted once. A window placed partly off the
    // screen by its own code is not moved or resized.
    void nothingStoredLeavesTheWindowAlone()
    {
        XmlFileStorage storage;
        Form form;
        form.setGeometry(screenArea().right() - 100, 45, 333, 222); // partly outside, as its own code put it
        FormStorage *fs = attach(form, storage);
        QSignalSpy restored(fs, &FormPlacement::restoredPlacement);
        form.show();
        QCOMPARE(restored.count(), 1);
        QCOMPARE(form.geometry(), QRect(screenArea().right() - 100, 45, 333, 222));
        QCOMPARE(form.spin->value(), 169);
    }

    // The stored size of 100x50 is below the minimum of 300x200, so both dimensions are raised to
    // the minimum.
    void minimumTrackSizeHolds()
    {
        XmlFileStorage storage;
        storePlacement(storage, 10, 10, 100, 50, 1);
        Form form;
        FormStorage *fs = attach(form, storage);
        fs->setMinTrackSize(QSize(300, 200));
        form.show();
        QCOMPARE(form.size(), QSize(300, 200));
    }

    // While maximised, a save writes back the normal geometry, 20 and 400 here, with ShowCmd 3,
    // not the maximised size.
    void maximisedWindowKeepsItsNormalGeometry()
    {
        XmlFileStorage storage;
        storePlacement(storage, 20, 30, 400, 300, 3);
        Form form;
        FormStorage *fs = attach(form, storage);
        form.show();
        QVERIFY(form.isMaximized());
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Maximising finishes asynchronously. Checking for more than 700 in both dimensions shows
        // the window really grew before the save.
        QTRY_VERIFY(form.width() > 700 && form.height() > 700);

        fs->savePlacement();
        QCOMPARE(storage.readInteger(k("ShowCmd")), 3);
        QCOMPARE(storage.readInteger(k("Left")), 20);
        QCOMPARE(storage.readInteger(k("Width")), 400);
    }

    // With only Location set, the stored position 15,25 is applied, but the size from resize() and
    // the normal state stay.
    void locationOnly()
    {
        XmlFileStorage storage;
        storePlacement(storage, 15, 25, 400, 300, 3);
        Form form;
        form.resize(350, 250);
        FormStorage *fs = attach(form, storage);
        fs->setOptions(FormPlacement::Location);
        form.show();
        QCOMPARE(form.geometry(), QRect(15, 25, 350, 250));
        QVERIFY(!form.isMaximized());

        // Switching to an empty storage makes the exact set of keys written by a save visible. It
        // is only Left and Top plus the properties that resolve.
        XmlFileStorage other;
        fs->setAppStorage(&other);
        fs->savePlacement();
        QCOMPARE(other.childNames(kPath),
                 QStringList({QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("dxNavBar1.Value"),
                              QStringLiteral("check.checked"), QStringLiteral("windowTitle")}));
    }

    // An inactive FormStorage ignores show and close. An explicit restorePlacement still applies
    // the stored geometry and emits once.
    void inactiveDoesNothingByItself()
    {
        XmlFileStorage storage;
        storePlacement(storage, 50, 40, 400, 300, 1);
        Form form;
        form.setGeometry(5, 5, 200, 150);
        FormStorage *fs = attach(form, storage);
        fs->setActive(false);
        QSignalSpy restored(fs, &FormPlacement::restoredPlacement);
        QSignalSpy saved(fs, &FormPlacement::savedPlacement);
        form.show();
        QCOMPARE(form.geometry(), QRect(5, 5, 200, 150));
        fs->restorePlacement();
        QCOMPARE(form.geometry(), QRect(50, 40, 400, 300));
        form.close();
        QCOMPARE(restored.count(), 1);
        QCOMPARE(saved.count(), 0);
    }

    // For a form inside an MDI area, placement is read from and written to its QMdiSubWindow, not
    // the inner widget.
    void mdiChildUsesItsSubWindow()
    {
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(780, 560);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        XmlFileStorage storage;
        storePlacement(storage, 30, 20, 300, 220, 1);
        auto *form = new Form;
        FormStorage *fs = attach(*form, storage);
        QSignalSpy saved(fs, &FormPlacement::savedPlacement);
        QMdiSubWindow *sub = area->addSubWindow(form);
        // Deleting on close means the subwindow and form go away after the close. The save must
        // happen before that.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        QCOMPARE(sub->geometry(), QRect(30, 20, 300, 220));

        sub->setGeometry(40, 50, 320, 240);
        // The QPointer becomes null once the subwindow is deleted. This lets the test confirm
        // deletion after the save and wait for the deferred delete.
        QPointer<QMdiSubWindow> guard(sub);
        sub->close();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(storage.readInteger(k("Left")), 40);
        QCOMPARE(storage.readInteger(k("Top")), 50);
        QCOMPARE(storage.readInteger(k("Width")), 320);
        QCOMPARE(storage.readInteger(k("Height")), 240);
        QTRY_VERIFY(guard.isNull());
    }

    // Maximised MDI child: the stored normal geometry is kept while the subwindow fills the area.
    void maximisedMdiChild()
    {
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(780, 560);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        XmlFileStorage storage;
        storePlacement(storage, 30, 20, 300, 220, 3);
        auto *form = new Form;
        FormStorage *fs = attach(*form, storage);
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->show();
        QVERIFY(sub->isMaximized());
        // Left is overwritten with 0 first, so reading 30 back proves the save wrote the
        // remembered normal geometry.
        storage.writeInteger(k("Left"), 0);
        fs->savePlacement();
        QCOMPARE(storage.readInteger(k("ShowCmd")), 3);
        QCOMPARE(storage.readInteger(k("Left")), 30);
        QCOMPARE(storage.readInteger(k("Width")), 300);

        // Leaving the maximised state returns the subwindow to the restored normal geometry.
        sub->showNormal();
        QCOMPARE(sub->geometry(), QRect(30, 20, 300, 220));
    }

    // A plain FormPlacement with no storage path builds keys from the dialog's object name, as
    // keyPath shows.
    void dialogEndedByAcceptSavesOnce()
    {
        XmlFileStorage storage;
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("TEMFForm1"));
        FormPlacement placement(&dialog);
        placement.setAppStorage(&storage);
        QCOMPARE(placement.keyPath(QStringLiteral("Left")), QStringLiteral("TEMFForm1\\Left"));
        QSignalSpy saved(&placement, &FormPlacement::savedPlacement);
        dialog.show();
        dialog.setGeometry(100, 100, 250, 150);
        QTRY_COMPARE(dialog.geometry(), QRect(100, 100, 250, 150));
        // accept() ends the dialog by hiding it. It is expected to save like an accepted close.
        dialog.accept();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(storage.readInteger(QStringLiteral("TEMFForm1\\Width")), 250);

        dialog.show();
        // Each accepted close saves, so a second show and close makes two saves.
        dialog.close();
        QCOMPARE(saved.count(), 2);
    }

    // An exception thrown from a slot connected to restoredPlacement or savedPlacement reaches the
    // installed handler. It does not stop show() or close().
    void handlerErrorsReachTheApplicationAndTheWindowStillShows()
    {
        QString reported;
        FormPlacement::setExceptionHandler([&](const std::exception &e) { reported = QString::fromUtf8(e.what()); });
        XmlFileStorage storage;
        Form form;
        FormStorage *fs = attach(form, storage);
        connect(fs, &FormPlacement::restoredPlacement, this,
                [] { throw Exception(QStringLiteral("Arquivo de tradução não encontrado.")); });
        connect(fs, &FormPlacement::savedPlacement, this, [] { throw Exception(QStringLiteral("ao salvar")); });
        form.show();
        QVERIFY(form.isVisible());
        QCOMPARE(reported, QStringLiteral("Arquivo de tradução não encontrado."));
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(reported, QStringLiteral("ao salvar"));
    }
};

// Needs a full QApplication because the tests create and show real widgets.
QTEST_MAIN(TestFormPlacement)
#include "tst_formplacement.moc"
