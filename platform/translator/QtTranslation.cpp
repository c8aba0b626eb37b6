#include "platform/translator/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace QtTranslation {

namespace {

QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QLocale LocaleOfLanguage(int languageId)
{
    switch (languageId) {
    case 0:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case 1:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    case 2:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    default:
        return QLocale::c();
    }
}

QString Folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool Use(const QLocale &locale)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The old one goes first: the newest translator installed is asked first.
    if (QTranslator *old = installed().data()) {
        app->removeTranslator(old);
        delete old;
    }
    if (locale.language() == QLocale::C)
        return false;
    auto *translator = new QTranslator(app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), Folder())) {
        delete translator;
        return false;
    }
    app->installTranslator(translator);
    installed() = translator;
    return true;
}

} // namespace QtTranslation
