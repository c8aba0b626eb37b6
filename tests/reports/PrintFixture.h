#pragma once
// What the printing layer's tests share: a report made as the system's reports are, and a way
// to act on a modal window once the code under test has opened it.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "platform/report/Report.h"

namespace printfixture {

// A report as the four reports are made: inches, A4, margins 6.35 mm, one column, a detail
// band of 0.2 inch holding the row's code (about 55 rows a page).
inline void formResource(report::Report &r, const QString &documentName)
{
    using namespace report;
    r.setUnits(Units::Inches);
    PrinterSetup &ps = r.printerSetup();
    ps.documentName = documentName;
    ps.paperName = QStringLiteral("A4");
    ps.marginTop = ps.marginBottom = ps.marginLeft = ps.marginRight = 0.25;
    ps.orientation = Orientation::Portrait;
    ps.copies = 1;
    r.setColumns(1);
    r.setColumnWidth(0);
    r.detailBand()->height = 0.2;
    r.detailBand()->addLabel(QStringLiteral("l"), QStringLiteral("LINHA"), 0, 0, 2, 0.2);
}

// Runs act once, on the first modal window of class T that comes up and is active (polled by
// the event loop the code under test runs); what act leaves open is closed, so a failed check
// inside act ends the test instead of hanging it. The watch ends when it has acted or when the
// returned object is deleted.
template <class T> QObject *onModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || !w->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<T> alive(w);
        act(w);
        if (alive && alive->isVisible())
            alive->close();
    });
    timer->start();
    return timer;
}

// A child of a window by object name; null (with a warning) when there is none.
template <class T = QWidget> T *child(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("%s has no %s", qPrintable(window->objectName()), name);
    return found;
}

} // namespace printfixture
