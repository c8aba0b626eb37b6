/*
 * Keeps the interface language number in a per-user integer store, with an XML file as the second
 * store. That file lies in the program folder, or in a private temporary folder when the program
 * runs from a CD-ROM. ReadLanguage tries the per-user value, then the file, then falls back to 0,
 * and the user's locale overrides all three. WriteLanguage tries the per-user store and only on an
 * exception writes the file, which must already exist. A CD-ROM is recognised by its mount's file
 * system type.
 */
#include "core/LanguageSetting.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>

#include "platform/common/Exception.h"
#include "platform/os/Os.h"
#include "platform/storage/SettingsFileLock.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/DataModule.h"

namespace {

const QString kKey = QStringLiteral("Software\\Kestor\\Catalogo");
const QString kValue = QStringLiteral("Linguagem");
const QString kFileKey = QStringLiteral("Configuracao\\Linguagem");

QString programFolder()
{
    // The data module's path while it exists, else the operating system's program folder.
    return DMM ? DMM->AppPath() : os::programFolder();
}

} // namespace

bool IsCDROMDrive(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QStorageInfo info(folder);
    if (!info.isValid())
        return false;
    // Lower-cased so that a type reported as "ISO9660" or "UDF" still matches.
    const QByteArray type = info.fileSystemType().toLower();
    return type == "iso9660" || type == "udf";
}

QString FirstFixedDrive()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty() || IsCDROMDrive(base))
        return QString();
    return base;
}

QString LanguageFallbackFolder()
{
    const QString folder = programFolder();
    return IsCDROMDrive(folder) ? os::privateTempFolder() : folder;
}

int ReadLanguage()
{
    int result = -1;
    try {
        int value = -1;
        if (os::readUserInteger(kKey, kValue, &value))
            result = value;
    } catch (const Exception &) {
        // An unreadable per-user store counts as no choice: the configuration file is asked next.
        result = -1;
    }
    // Still -1: the per-user store had no value or failed, so the file is asked.
    if (result == -1) {
        const QString file = QDir(LanguageFallbackFolder()).filePath(QStringLiteral("Quilvesta.xml"));
        if (QFileInfo::exists(file)) {
            try {
                XmlFileStorage storage;
                storage.setReadOnly(true);
                storage.setRootName(QStringLiteral("MainRoot"));
                storage.setFileName(file);
                result = storage.readInteger(kFileKey, -1);
            } catch (const Exception &) {
                // A damaged configuration file names no language: the default one is used.
                result = -1;
            }
        }
    }
    // Neither store gave a language, so language 0 is used.
    if (result == -1)
        result = 0;
    // The locale wins over any stored choice: an English locale reads 1 even after 2 was written;
    // any other locale keeps the stored value.
    switch (os::userLocale().language()) {
    case QLocale::English:
        return 1;
    case QLocale::Spanish:
        return 2;
    default:
        return result;
    }
}

void WriteLanguage(int id)
{
    try {
        os::writeUserInteger(kKey, kValue, id);
        // Returns here, so the file is touched only when the per-user write throws.
        return;
    } catch (const Exception &) {
        // Handled below: the choice goes to the machine configuration instead.
    }
    // The per-user store failed: keep the choice in the machine configuration, which
    // keeps every other key as it is.
    const QString file = QDir(LanguageFallbackFolder()).filePath(QStringLiteral("Quilvesta.xml"));
    if (!QFileInfo::exists(file))
        throw Exception(QStringLiteral("Não foi possível gravar o idioma: o arquivo \"%1\" não existe.")
                            .arg(QDir::toNativeSeparators(file)));
    // Lives to the end of the function, covering the write and the save.
    const SettingsFileLock lock(file);
    XmlFileStorage storage;
    storage.setRootName(QStringLiteral("MainRoot"));
    storage.setFileName(file);
    storage.writeInteger(kFileKey, id);
    storage.save();
}
