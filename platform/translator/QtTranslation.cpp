/*
 * Loads the qtbase translation that Qt ships for a chosen locale and keeps at most one such
 * translator installed, removing the previous one on each call to Use. A second translator is held
 * apart from it and answers only the four file-type texts of QAbstractFileIconProvider, from
 * strings that SetFileTypeTexts stores. It is created on the first call and reused afterwards.
 * Both need an existing QCoreApplication; without one they do nothing.
 */
#include "platform/translator/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace QtTranslation {

namespace {

// Holds the qtbase translator that Use installed last. QPointer turns null if the object is
// destroyed, so Use does not touch a deleted translator.
QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// Answers only for the file list's types; Qt's translation files, asked first, have none of
// them. The file list reads types in a thread of its own, hence the lock.
class FileTypeTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    void setTexts(const QString &drive, const QString &folder, const QString &shortcut, const QString &unknown)
    {
        const QMutexLocker lock(&m_mutex);
        m_texts[0] = drive;
        m_texts[1] = folder;
        m_texts[2] = shortcut;
        m_texts[3] = unknown;
    }

    // Anything outside the four known sources gets a null QString, so Qt asks the next translator
    // or keeps the source text.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const char *const sources[] = {"Drive", "Folder", "Shortcut", "Unknown"};
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(sourceText, sources[i]) == 0) {
                // Only reading the text is locked; the comparisons use constant data.
                const QMutexLocker lock(&m_mutex);
                return m_texts[i];
            }
        return QString();
    }

    // Reports that it holds translations although no file is ever loaded into it.
    bool isEmpty() const override { return false; }

private:
    mutable QMutex m_mutex;
    QString m_texts[4];
};

} // namespace

void SetFileTypeTexts(const QString &drive, const QString &folder, const QString &shortcut, const QString &unknown)
{
    // Created on the first call and parented to the application, so it lives as long as the
    // application does; QPointer lets a new one be made if it has been destroyed.
    static QPointer<FileTypeTranslator> translator;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (!translator) {
        translator = new FileTypeTranslator(app);
        // Installed only once; later calls only replace its texts, which take effect from the next
        // translate call.
        app->installTranslator(translator);
    }
    translator->setTexts(drive, folder, shortcut, unknown);
}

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
    // The C locale stands for Qt's built-in English. The old translator is already gone, so
    // nothing more is needed, and false reports that no translation is in force.
    if (locale.language() == QLocale::C)
        return false;
    auto *translator = new QTranslator(app);
    // Looks for qtbase_<locale>.qm in Qt's translations folder, trying the locale's UI languages
    // in turn. On a miss no qtbase translator stays installed.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), Folder())) {
        delete translator;
        return false;
    }
    app->installTranslator(translator);
    // Recorded so the next Use can remove it.
    installed() = translator;
    return true;
}

} // namespace QtTranslation
