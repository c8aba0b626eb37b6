#pragma once
// commitWhole: ends a QSaveFile so that a write the disk refused is a failure.
#include <QSaveFile>

// QSaveFile::commit() writes out what is still buffered without telling when that fails (a
// small file on a full disk lies wholly in the buffer, and commit installs it empty). The
// buffer is flushed and checked first; on failure the old file stays, and the uncommitted
// temporary file goes with the QSaveFile. It is not cancelled here: that would replace the
// disk's reason in errorString(), which callers report.
inline bool commitWhole(QSaveFile &file)
{
    if (!file.flush())
        return false;
    return file.commit();
}
