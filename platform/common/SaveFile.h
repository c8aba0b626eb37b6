#pragma once
// commitWhole: ends a QSaveFile so that a write the disk refused is a failure.
#include <QSaveFile>

// Writes out what file still buffers; false, with the system's reason in error, when the disk
// refused any of it.
inline bool flushWhole(QFileDevice &file, QString &error)
{
    if (file.error() == QFileDevice::NoError && file.flush())
        return true;
    // A write the disk took only part of fails with no reason and keeps the rest buffered;
    // written again, the rest meets the refusal with its reason.
    file.flush();
    error = file.errorString();
    return false;
}

// QSaveFile::commit() writes out what is still buffered without telling when that fails (a
// small file on a full disk lies wholly in the buffer, and commit installs it empty). The
// buffer is flushed and checked first; on failure the old file stays, nothing is left, and
// error holds the reason.
inline bool commitWhole(QSaveFile &file, QString &error)
{
    if (!flushWhole(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
