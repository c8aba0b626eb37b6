/*
 * Linux versions of the program's operating-system helpers, built on Qt and POSIX calls. The two
 * per-user integer functions share parseKey, which turns a backslash registry-style key into a
 * QSettings organisation, application and group. isReadOnlyMedium finds the mount behind a path
 * and passes it to isReadOnlyMount, the same test used for mounts() entries. setInterfaceLocale
 * and userLocale share one static LocaleChoice, so userLocale returns the saved locale only after
 * setInterfaceLocale and only while Qt's default is still the locale it set. The regional-settings
 * functions read the system locale, so setInterfaceLocale does not change them.
 */
#include "platform/os/Os.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/Exception.h"

namespace os {

namespace {

// Uses Qt's path when an application object exists; before that, it resolves the /proc/self/exe
// link instead.
QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Delphi's Trim: everything up to the blank counts as blank or control character.
QString trimControls(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    // When the string is all blanks the two indexes meet and the result is empty; "\t ab \n" gives
    // "ab".
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

// A folder we own with no access for anyone else. lstat, so a planted symlink is refused.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted so a folder left by an earlier run is reused, but only after the checks
    // below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return false;
    // Anything other than a real directory owned by the effective user is refused rather than
    // reused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Group or other bits are cleared on an existing folder; for mode 0755, 0755 & 077 is 055, so
    // chmod runs.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// The QSettings constructor arguments, plus the group path joined with "/".
struct SettingsAddress {
    QString organisation;
    QString application;
    QString group;
};

bool parseKey(const QString &key, const QString &name, SettingsAddress *address)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // "Software\Kestor\Catalogo\Grid\Cols" gives Kestor, Catalogo and group "Grid/Cols". Empty
    // parts from doubled or trailing backslashes are dropped, and "Software" matches in any case.
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        return false;
    for (const QString &p : parts) {
        if (p.contains(QLatin1Char('/')))
            return false;
    }
    address->organisation = parts.at(1);
    address->application = parts.at(2);
    address->group = parts.mid(3).join(QLatin1Char('/'));
    return true;
}

// Returns the first character that is neither a letter nor a space, skipping text between single
// quotes. "dd.MM.yyyy" gives '.'; "HH 'h' mm" has none, so the fallback is returned.
QChar firstSeparator(const QString &format, QChar fallback)
{
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

QString programFolder()
{
    return QFileInfo(executablePath()).absolutePath();
}

QString programFilePath()
{
    return executablePath();
}

QString programVersion()
{
    return QStringLiteral(QUILVESTA_VERSION);
}

QString userName()
{
    // Each source is tried in turn: the password entry of the effective user, then USER, then
    // LOGNAME. A name that trims to nothing falls through to the next source.
    QString name;
    if (const passwd *pw = ::getpwuid(::geteuid()))
        name = QString::fromLocal8Bit(pw->pw_name);
    if (trimControls(name).isEmpty())
        name = qEnvironmentVariable("USER");
    if (trimControls(name).isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return trimControls(name);
}

QString privateTempFolder()
{
    QStringList candidates;
    // The system temporary folder, with the uid in the name (uid 1000 gives "quilvesta-1000"), is
    // tried before XDG_RUNTIME_DIR. The error names this first candidate.
    candidates << QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                      .filePath(QStringLiteral("quilvesta-%1").arg(::geteuid()));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        candidates << QDir(runtime).filePath(QStringLiteral("quilvesta"));
    for (const QString &folder : candidates) {
        if (ensurePrivateFolder(folder))
            return folder;
    }
    throw Exception(QStringLiteral("No private temporary folder can be made at %1.").arg(candidates.first()));
}

bool readUserInteger(const QString &key, const QString &name, int *value)
{
    SettingsAddress address;
    if (!parseKey(key, name, &address))
        return false;
    QSettings settings(address.organisation, address.application);
    if (settings.status() != QSettings::NoError)
        return false;
    if (!address.group.isEmpty())
        settings.beginGroup(address.group);
    const QVariant stored = settings.value(name);
    if (!stored.isValid())
        return false;
    bool ok = false;
    // Reading as a trimmed string accepts both a stored integer and text like " 42 ". When parsing
    // fails, *value is left untouched. A null value pointer still reports whether the value
    // exists.
    const int result = stored.toString().trimmed().toInt(&ok);
    if (!ok)
        return false;
    if (value)
        *value = result;
    return true;
}

void writeUserInteger(const QString &key, const QString &name, int value)
{
    SettingsAddress address;
    if (!parseKey(key, name, &address))
        throw Exception(QStringLiteral("The setting \"%1\" under \"%2\" is not a valid name.").arg(name, key));
    QSettings settings(address.organisation, address.application);
    if (!address.group.isEmpty())
        settings.beginGroup(address.group);
    settings.setValue(name, value);
    // sync writes at once, so the status check below sees a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError || !settings.isWritable())
        throw Exception(QStringLiteral("The setting \"%1\" cannot be written to %2.").arg(name, settings.fileName()));
}

QList<Mount> mounts()
{
    QList<Mount> result;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : volumes) {
        if (!v.isValid())
            continue;
        Mount m;
        m.root = v.rootPath();
        m.device = QString::fromLocal8Bit(v.device());
        m.fsType = QString::fromLatin1(v.fileSystemType());
        m.readOnly = v.isReadOnly();
        result << m;
    }
    return result;
}

bool isReadOnlyMount(const Mount &mount)
{
    // iso9660 and udf count as read-only even when mounted writable.
    return mount.readOnly || mount.fsType.compare(QLatin1String("iso9660"), Qt::CaseInsensitive) == 0
           || mount.fsType.compare(QLatin1String("udf"), Qt::CaseInsensitive) == 0;
}

bool isReadOnlyMedium(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    // The loop walks up to the nearest existing ancestor; "/media/cd/new/file" ends at "/media/cd"
    // if only that exists. At "/" the parent equals the path, so a missing chain gives false.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return false;
        info.setFile(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid())
        return false;
    Mount m;
    // The device is left empty because isReadOnlyMount does not read it.
    m.root = storage.rootPath();
    m.fsType = QString::fromLatin1(storage.fileSystemType());
    m.readOnly = storage.isReadOnly();
    return isReadOnlyMount(m);
}

namespace {

// A name starting with "-" would be read by xdg-open as an option.
QString shellOpenArgument(const QString &target)
{
    // "-x.txt" becomes "./-x.txt"; absolute paths and URLs pass unchanged.
    return target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target;
}

} // namespace

bool shellOpen(const QString &target)
{
    if (target.isEmpty())
        return false;
    // True means only that xdg-open started, not that anything opened.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {shellOpenArgument(target)});
}

void shellOpen(const QString &target, std::function<void(bool opened)> opened)
{
    if (target.isEmpty()) {
        // Even an empty target is reported through the event loop, never before this call returns.
        QTimer::singleShot(0, [opened] { opened(false); });
        return;
    }
    // Without a desktop of its own xdg-open may wait for the application it started; the
    // process has no parent, so neither the caller's end nor the program's kills that
    // application. Its output is not read.
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({shellOpenArgument(target)});
    const QFileInfo info(target);
    // The working folder is set only for an absolute target whose folder exists.
    if (info.isAbsolute() && info.absoluteDir().exists())
        process->setWorkingDirectory(info.absolutePath());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared by both handlers, so opened runs once and the process is freed once, whichever signal
    // comes first.
    auto told = std::make_shared<bool>(false);
    auto tell = [process, opened, told](bool ok) {
        if (*told)
            return;
        *told = true;
        process->deleteLater();
        opened(ok);
    };
    QObject::connect(process, &QProcess::finished, process, [tell](int code, QProcess::ExitStatus status) {
        // A crash or a nonzero exit code reports false.
        tell(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [tell](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which reports them.
        if (error == QProcess::FailedToStart)
            tell(false);
    });
    process->start();
}

bool startDetached(const QString &program, const QStringList &args, const QString &workDir)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, args, workDir);
}

namespace {

// Holds user, Qt's default locale from before the interface locale was installed, and interface,
// the locale installed. set becomes true on the first setInterfaceLocale call.
struct LocaleChoice {
    bool set = false;
    QLocale interface;
    QLocale user;
};

LocaleChoice &localeChoice()
{
    static LocaleChoice choice;
    return choice;
}

} // namespace

void setInterfaceLocale(const QLocale &locale)
{
    LocaleChoice &c = localeChoice();
    // The user locale is recaptured only on the first call or when someone else changed Qt's
    // default. With default de, setInterfaceLocale(en) saves de; a later setInterfaceLocale(fr)
    // keeps de, because the default is still en.
    if (!c.set || QLocale() != c.interface)
        c.user = QLocale();
    c.set = true;
    c.interface = locale;
    QLocale::setDefault(locale);
}

QLocale userLocale()
{
    const LocaleChoice &c = localeChoice();
    return c.set && QLocale() == c.interface ? c.user : QLocale();
}

QString shortDateFormat()
{
    // Uses the system locale, not Qt's default, so the interface language has no effect here.
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

QString shortTimeFormat()
{
    return QLocale::system().timeFormat(QLocale::ShortFormat);
}

QChar decimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // Qt gives the decimal point as a string; its first character is used, or '.' when it is
    // empty.
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

QChar dateSeparator()
{
    // '/' and ':' are the separators used when a format contains none.
    return firstSeparator(shortDateFormat(), QLatin1Char('/'));
}

QChar timeSeparator()
{
    return firstSeparator(shortTimeFormat(), QLatin1Char(':'));
}

} // namespace os
