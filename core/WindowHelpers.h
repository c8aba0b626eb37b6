#pragma once
// Window services: single-instance opening of windows, the usable screen area, storages by file name.
#include <QDialog>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

#include "core/Messages.h"

class QMdiArea;
class XmlFileStorage;

// The MDI area windows open in: the one set here, else the central QMdiArea of a top-level
// QMainWindow; null when there is none (windows then open as top-level windows).
void SetMainMdiArea(QMdiArea *area);
QMdiArea *MainMdiArea();

// The open window whose class is exactly cls (no subclasses): MDI children first, from the
// bottom of the stacking order to the top, then all top-level widgets; null when none.
QWidget *FindFormByClass(const QMetaObject &cls);
template <class T> T *FindFormByClass()
{
    return qobject_cast<T *>(FindFormByClass(T::staticMetaObject));
}

namespace WindowHelpersDetail {
QWidget *FindForm(const QMetaObject &cls, const QString &caption);
void ShowCreated(QWidget *form);
void ShowExisting(QWidget *form);
} // namespace WindowHelpersDetail

// The single window of class T (with that caption, when one is given): an open one is
// restored when minimised and brought to the front, else a new one is made, as an MDI child
// when there is an MDI area. T is constructed with a QWidget *parent.
// setup, when given, runs on the window (found or new) before it is shown.
template <class T> T *ShowForm(const QString &caption = QString(), const std::function<void(T *)> &setup = nullptr)
{
    if (T *found = qobject_cast<T *>(WindowHelpersDetail::FindForm(T::staticMetaObject, caption))) {
        if (setup)
            setup(found);
        WindowHelpersDetail::ShowExisting(found);
        return found;
    }
    auto *form = new T(nullptr);
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    if (setup)
        setup(form);
    WindowHelpersDetail::ShowCreated(form);
    return form;
}

// Makes a T, shows it modally and frees it; true when it closed with OK (Accepted) or Yes.
template <class T> bool ShowModalForm(const QString &caption = QString())
{
    static_assert(std::is_base_of<QDialog, T>::value, "ShowModalForm needs a QDialog");
    std::unique_ptr<T> form(new T(nullptr));
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    const int result = form->exec();
    return result == mrOk || result == mrYes;
}

// The primary screen's size less the desktop panels (the available geometry).
int UsableScreenWidth();
int UsableScreenHeight();

// Storages living outside any window (the data module) are found through their owner.
void RegisterStorageOwner(QObject *owner);

// The storage whose file name, or else object name, equals fileName ignoring case, looked
// for in the registered owners, among the application's children and inside the top-level
// widgets. With create, a name ending in ".xml" gives a new storage (root "MainRoot", the
// file loaded when it exists, tag -1) that belongs to the caller; any other name gives null.
// Throws Exception when a new storage's file cannot be read.
XmlFileStorage *FindStorage(const QString &fileName, bool create);
