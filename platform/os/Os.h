#pragma once
// Operating-system services the system expects of Windows, done the Linux way:
// program location and version, user name, private temporary folder, per-user
// values, drives, 8-bit text encodings, shell and process start, sounds and
// regional settings.
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

namespace os {

// Folder of the executable, without a trailing separator.
QString programFolder();
QString programFilePath();
// The compiled-in program version, "major.minor.release.build".
QString programVersion();

// Login name of the effective user, trimmed of blanks and control characters.
QString userName();

// A folder only this user can enter (mode 0700), created when missing; the
// stand-in for the Windows temporary folder. Throws Exception when none can be made safely.
QString privateTempFolder();

// Per-user integer values in the registry's place. A key "Software\<organisation>\<application>"
// (optionally followed by "\<group>...") addresses QSettings(<organisation>, <application>) and
// the groups below it; so `Software\Kestor\Catalogo` is QSettings("Kestor", "Catalogo").
// Reading gives false for a missing or non-integer value, a malformed key or an unreadable file.
bool readUserInteger(const QString &key, const QString &name, int *value);
// Throws Exception when the key or name is malformed or the settings file cannot be written.
void writeUserInteger(const QString &key, const QString &name, int value);

struct Mount {
    QString root;
    QString device;
    QString fsType;
    bool readOnly = false;
};
// Mounted file systems holding real storage (pseudo file systems left out).
QList<Mount> mounts();
// A CD/DVD file system (iso9660, udf) or a read-only mount.
bool isReadOnlyMount(const Mount &mount);
// True when the mount holding path (or its nearest existing parent) is a read-only medium.
bool isReadOnlyMedium(const QString &path);

// 8-bit encodings of audit files, update lists and XML storages. A character the
// code page lacks becomes "?". Bytes the code page leaves undefined decode to the C1 controls.
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);
QByteArray toLatin1(const QString &text);
QString fromLatin1(const QByteArray &bytes);
// The position of the first character Windows-1252 cannot hold, or -1 when it holds them all.
qsizetype firstOutsideWindows1252(const QString &text);
namespace detail {
// The built-in code page table, used when the Qt build has no ICU.
QByteArray toWindows1252Table(const QString &text);
QString fromWindows1252Table(const QByteArray &bytes);
} // namespace detail

// Hands a file or URL to the desktop (xdg-open); false when it could not be started.
bool shellOpen(const QString &target);
// The same, telling opened once, from the event loop, whether the desktop opened it:
// false when xdg-open could not be started or ended with an error (no application for the
// type, the application failed). xdg-open runs in the target's folder.
void shellOpen(const QString &target, std::function<void(bool opened)> opened);
bool startDetached(const QString &program, const QStringList &args, const QString &workDir = QString());

// Plays a wave file asynchronously, stopping the one playing before; a missing file
// only stops it. Errors are swallowed.
void playWave(const QString &file);
enum class BeepKind { Default, Information, Warning, Error, Question };
void beep(BeepKind kind = BeepKind::Default);

// Qt's default locale becomes the interface language's, so Qt's own dialogs speak it (file
// types, sizes). The user's locale, which reading numbers and dates and the first choice of
// language follow, stays as userLocale() gives it.
void setInterfaceLocale(const QLocale &locale);
// Qt's default locale as it was before setInterfaceLocale changed it; Qt's default locale when
// someone else has set one since.
QLocale userLocale();

// Regional settings of the user's locale.
QString shortDateFormat();
QString shortTimeFormat();
QChar decimalSeparator();
QChar dateSeparator();
QChar timeSeparator();

} // namespace os
