/*
 * Tracks the MDI area that windows open in and finds open windows by exact class and optional
 * caption, showing each one as an MDI sub-window when an area exists and as a top-level window
 * otherwise. It also finds XmlFileStorage objects by file name or object name. The search covers
 * owners registered here, then the application object, then each top-level widget, and can make a
 * new storage. Both lists of state are guarded pointers, so destroyed areas and owners drop out
 * without being unregistered.
 */
#include "core/WindowHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include <memory>

#include "platform/storage/XmlFileStorage.h"

namespace {

// Held as a widget: while the area is being destroyed it is no QMdiArea any more, and the
// windows it closes on the way must not reach it as one.
QPointer<QWidget> g_mainMdiArea;
// Weak references: dead entries are pruned on each registration and skipped by FindStorage.
QList<QPointer<QObject>> g_storageOwners;

// Compares class names exactly, so a subclass of cls does not match; an empty caption matches any
// title. A null widget, such as an empty sub-window, never matches.
bool matches(QWidget *w, const QMetaObject &cls, const QString &caption)
{
    if (!w || qstrcmp(w->metaObject()->className(), cls.className()) != 0)
        return false;
    return caption.isEmpty() || w->windowTitle() == caption;
}

} // namespace

void SetMainMdiArea(QMdiArea *area)
{
    g_mainMdiArea = area;
}

QMdiArea *MainMdiArea()
{
    // Once an area has been set, there is no fallback while its pointer lives; an area that is
    // mid-destruction fails the cast and gives null.
    if (g_mainMdiArea)
        return qobject_cast<QMdiArea *>(g_mainMdiArea.data());
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (auto *main = qobject_cast<QMainWindow *>(w))
            if (auto *area = qobject_cast<QMdiArea *>(main->centralWidget()))
                return area;
    }
    return nullptr;
}

namespace WindowHelpersDetail {

QWidget *FindForm(const QMetaObject &cls, const QString &caption)
{
    if (QMdiArea *area = MainMdiArea()) {
        // Bottom of the stacking order first, so with two matches the one lower down is returned.
        const QList<QMdiSubWindow *> children = area->subWindowList(QMdiArea::StackingOrder);
        for (QMdiSubWindow *sub : children) {
            if (matches(sub->widget(), cls, caption))
                return sub->widget();
        }
    }
    // Reached also when the area has no match, so a form shown top-level alongside an MDI area is
    // still found.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (matches(w, cls, caption))
            return w;
    }
    return nullptr;
}

void ShowCreated(QWidget *form)
{
    if (QMdiArea *area = MainMdiArea()) {
        // The sub-window deletes itself, and the form with it, when closed.
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose, true);
        sub->show();
        area->setActiveSubWindow(sub);
        return;
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void ShowExisting(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        // The form and its frame are both shown, since either may have been hidden on its own.
        form->show();
        sub->show();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        return;
    }
    if (form->isMinimized())
        form->showNormal();
    form->show();
    form->raise();
    form->activateWindow();
}

} // namespace WindowHelpersDetail

QWidget *FindFormByClass(const QMetaObject &cls)
{
    return WindowHelpersDetail::FindForm(cls, QString());
}

int UsableScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, for example with no display, both sizes are 0.
    return screen ? screen->availableGeometry().width() : 0;
}

int UsableScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 0;
}

void RegisterStorageOwner(QObject *owner)
{
    if (!owner)
        return;
    // Comparing against a default QPointer removes every entry whose object is gone.
    g_storageOwners.removeAll(QPointer<QObject>());
    if (!g_storageOwners.contains(owner))
        g_storageOwners.append(owner);
}

namespace {

XmlFileStorage *findIn(QObject *owner, const QString &fileName)
{
    // findChildren searches recursively, so storages nested at any depth under the owner are seen.
    QList<XmlFileStorage *> storages = owner->findChildren<XmlFileStorage *>();
    if (auto *self = qobject_cast<XmlFileStorage *>(owner))
        storages.prepend(self);
    for (XmlFileStorage *s : storages) {
        // The file name is tried before the object name, with case ignored for both.
        if (s->fileName().compare(fileName, Qt::CaseInsensitive) == 0
            || s->objectName().compare(fileName, Qt::CaseInsensitive) == 0)
            return s;
    }
    return nullptr;
}

} // namespace

XmlFileStorage *FindStorage(const QString &fileName, bool create)
{
    // An empty name would match any storage that has no file yet.
    if (fileName.isEmpty())
        return nullptr;

    QList<QObject *> owners;
    for (const QPointer<QObject> &o : qAsConst(g_storageOwners))
        if (o)
            owners.append(o);
    // Registered owners come first, so their storages win over ones with the same name under the
    // application or windows.
    owners.append(qApp);
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        owners.append(w);
    for (QObject *owner : qAsConst(owners))
        if (XmlFileStorage *found = findIn(owner, fileName))
            return found;

    if (!create || !fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return nullptr;
    // Held in a unique_ptr until set up, so it is freed if a setter throws, as setFileName can
    // when the file cannot be read.
    auto storage = std::make_unique<XmlFileStorage>(nullptr);
    storage->setRootName(QStringLiteral("MainRoot"));
    storage->setTag(-1);
    storage->setFileName(fileName);
    return storage.release();
}
