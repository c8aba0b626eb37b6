/*
 * Sets up the application's name, organisation and a drawn window icon. notify wraps every event
 * delivery so that an exception thrown by a handler is caught and turned into a message for
 * handleException. handleException calls onException when it is set, and otherwise shows a
 * critical message box with no parent, so an exception raised before the callback is assigned
 * still reaches the user.
 */
#include "catalogue/Application.h"

#include <QMessageBox>
#include <QPainter>

#include "platform/common/Exception.h"

#include "core/Messages.h"

namespace {

// The program's icon: the owner's initial on a blue tile.
QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x1f, 0x5f, 0xa8));
        p.setPen(Qt::NoPen);
        // The corner radius is a fifth of the side: 32 / 5.0 gives 6.4 pixels on the 32-pixel
        // tile.
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setBold(true);
        f.setPixelSize(int(size * 0.7));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QuilvestaApplication::QuilvestaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quilvesta"));
    setOrganizationName(QStringLiteral("Kestor"));
    setWindowIcon(programIcon());
}

bool QuilvestaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        handleException(UserErrorText(e));
    } catch (...) {
        handleException(QStringLiteral("Erro desconhecido."));
    }
    // Reached only after a caught exception, so the event is reported as not handled.
    return false;
}

void QuilvestaApplication::handleException(const QString &message)
{
    if (onException)
        onException(message);
    else
        QMessageBox::critical(nullptr, QStringLiteral("Erro..."), message);
}
