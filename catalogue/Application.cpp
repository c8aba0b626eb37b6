#include "Application.h"

#include "Exception.h"

#include <QMessageBox>

QuilvestaApplication::QuilvestaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quilvesta"));
    setOrganizationName(QStringLiteral("Kestor"));
}

bool QuilvestaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        handleException(e.message());
    } catch (const std::exception &e) {
        handleException(QString::fromUtf8(e.what()));
    } catch (...) {
        handleException(QStringLiteral("Erro desconhecido."));
    }
    return false;
}

void QuilvestaApplication::handleException(const QString &message)
{
    if (onException)
        onException(message);
    else
        QMessageBox::critical(nullptr, QStringLiteral("Erro..."), message);
}
