// Quilinst: writes the machine configuration Quilvesta.xml in the current folder from
// key=value arguments, enciphering the update-server credentials.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "platform/common/Exception.h"
#include "platform/storage/SettingsFileLock.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/CredentialCipher.h"

namespace {

// Longer values are silently cut to their first 512 characters; keys are never cut, only checked.
constexpr int kMaxValue = 512;

struct Setting {
    QString key;
    QString value;
};

// The key becomes an element name under Configuracao, so it must be one.
bool isElementName(const QString &key)
{
    if (key.isEmpty())
        return false;
    const QChar first = key.at(0);
    if (!(first.isLetter() || first == QLatin1Char('_')))
        return false;
    for (const QChar c : key)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    return true;
}

// FTPUSER and FTPPASS, in any letter case, are the keys whose values are stored through
// EncryptString instead of as typed.
bool isCredential(const QString &key)
{
    return key.compare(QLatin1String("FTPUSER"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("FTPPASS"), Qt::CaseInsensitive) == 0;
}

// Only the password's value is kept off the console echo; the user name is still printed in clear.
bool isPassword(const QString &key)
{
    return key.compare(QLatin1String("FTPPASS"), Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString folder = QDir::currentPath();
    out << QDir::toNativeSeparators(folder) << Qt::endl;

    // Every argument is checked before the file is touched, so a single bad argument leaves the
    // configuration unwritten.
    QList<Setting> settings;
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        // The first "=" splits: "A=b=c" gives key "A" and value "b=c"; "=x" gives an empty key,
        // which isElementName rejects.
        const int eq = arg.indexOf(QLatin1Char('='));
        Setting s;
        s.key = eq < 0 ? QString() : arg.left(eq);
        s.value = (eq < 0 ? arg : arg.mid(eq + 1)).left(kMaxValue);
        if (eq < 0 || !isElementName(s.key)) {
            if (eq < 0)
                err << "Quilinst: \"" << arg << "\" is not of the form key=value. Nothing was written." << Qt::endl;
            else
                err << "Quilinst: \"" << s.key
                    << "\" is not a valid key: a key is a name that starts with a letter "
                       "and holds no blanks. Nothing was written."
                    << Qt::endl;
            err << "Usage: Quilinst key=value ... (for example: Quilinst FTPURL=ftp.example.com Deploy=FALSE)"
                << Qt::endl;
            // Exit codes: 2 for bad arguments, 1 for a failure while storing, 0 once "ok" is
            // printed.
            return 2;
        }
        settings << s;
    }

    try {
        const QString target = QDir(folder).filePath(QStringLiteral("Quilvesta.xml"));
        // Installers may run the tool several times at once; each run's keys must survive.
        const SettingsFileLock lock(target);
        XmlFileStorage storage;
        storage.setRootName(QStringLiteral("MainRoot"));
        storage.setFileName(target);
        // Written before the arguments, so a Deploy=... argument writes the same path after it;
        // duplicate keys likewise write in argument order.
        storage.writeBoolean(QStringLiteral("Configuracao\\Deploy"), true);
        for (const Setting &s : settings) {
            out << s.key << " -> " << (isPassword(s.key) ? QString() : s.value) << Qt::endl;
            const QString path = QStringLiteral("Configuracao\\") + s.key;
            storage.writeString(path, isCredential(s.key) ? EncryptString(s.value) : s.value);
        }
        // save() runs while lock is still in scope, so the file is written and saved under the
        // lock.
        storage.save();
    } catch (const Exception &e) {
        err << "Quilinst: " << e.message() << Qt::endl;
        return 1;
    }
    out << "ok" << Qt::endl;
    return 0;
}
