/*
 * Holds the QLockFile fileName + ".lock" from construction to destruction; a timeout or any other
 * failure throws Exception instead.
 */
#include "platform/storage/SettingsFileLock.h"

#include <QDir>

#include "platform/common/Exception.h"

SettingsFileLock::SettingsFileLock(const QString &fileName, int timeoutMs) : m_lock(fileName + QStringLiteral(".lock"))
{
    if (m_lock.tryLock(timeoutMs))
        return;
    const QString file = QDir::toNativeSeparators(fileName);
    // LockFailedError means another process still held the lock when the timeout ran out; other
    // errors mean the lock could not be made.
    if (m_lock.error() == QLockFile::LockFailedError)
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" está sendo gravado por outro programa; "
                                       "tente de novo.")
                            .arg(file));
    throw Exception(
        QStringLiteral("O arquivo de configurações \"%1\" não pôde ser bloqueado para gravação.").arg(file));
}

SettingsFileLock::~SettingsFileLock()
{
    m_lock.unlock();
}
