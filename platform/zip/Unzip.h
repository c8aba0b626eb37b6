#pragma once
// Unpacking zip archives over libzip. Entries are written under their own file names;
// the folder paths stored in the archive are dropped, so nothing lands outside the target
// folder. Every error throws unzip::Error with the archive's name.
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/common/Exception.h"

namespace unzip {

// Damaged: the archive cannot be read, an entry is damaged, no regular file, missing or
// larger than allowed. Local: the unpacked file could not be written.
class Error : public Exception {
public:
    enum Kind { Damaged, Local };
    Error(Kind kind, QString message) : Exception(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The file names (without folder) of the archive's file entries, in archive order.
QStringList entryNames(const QString &archive);

// A file entry as the archive describes it: a symbolic link, a device or a pipe stored by a
// Unix archiver is no regular file; size is the unpacked size.
struct Entry {
    QString name;
    bool regularFile = true;
    qint64 size = 0;
};
QList<Entry> entries(const QString &archive);

// Entries that are no regular file are never unpacked: unpackAll and unpackEntry throw.

// Unpacks every file entry into folder (created when missing); a later entry of the same
// name replaces an earlier one. Returns the paths written.
QStringList unpackAll(const QString &archive, const QString &folder);

// Unpacks the last file entry whose name without folder equals name (letter case ignored)
// to target. Throws when the archive holds no such entry. With maxBytes >= 0 unpacking stops
// with an error once the entry gives more, whatever size it declares.
void unpackEntry(const QString &archive, const QString &name, const QString &target, qint64 maxBytes = -1);

} // namespace unzip
