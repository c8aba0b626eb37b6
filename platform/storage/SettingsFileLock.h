#pragma once
// Serialises the writers of one settings file across processes, so that a load, change and
// save by one of them never overwrites what another saved in between.
#include <QLockFile>
#include <QString>

class SettingsFileLock {
public:
    // Waits up to timeoutMs for other writers of fileName; throws Exception when the lock
    // cannot be had. A lock left by a process that died is taken over.
    explicit SettingsFileLock(const QString &fileName, int timeoutMs = 30000);
    ~SettingsFileLock();

    SettingsFileLock(const SettingsFileLock &) = delete;
    SettingsFileLock &operator=(const SettingsFileLock &) = delete;

private:
    QLockFile m_lock;
};
