#pragma once
// Writes a zip archive for a test, over libzip: each entry's stored name, bytes and Unix mode;
// and one whose entries declare another size than they hold.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>

struct ZipEntry {
    QString name;
    QByteArray bytes;
    unsigned mode = 0644; // with type bits (0120000 a symbolic link) or a regular file
};

inline bool makeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QFile::remove(path);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!z)
        return false;
    for (const ZipEntry &e : entries) {
        zip_source_t *src = zip_source_buffer(z, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t((e.mode & 0170000) ? e.mode : 0100000 | e.mode) << 16);
    }
    return zip_close(z) == 0;
}

// Sets the unpacked size that every entry of the archive declares, in its central directory
// and its local header alike, leaving the data as it is. False when bytes is no archive
// this can read (it walks the central directory from the end record; no zip64).
inline bool setDeclaredSize(QByteArray &zip, quint32 size)
{
    auto u16 = [&zip](qsizetype at) { return quint32(uchar(zip[at])) | quint32(uchar(zip[at + 1])) << 8; };
    auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    auto put32 = [&zip](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char(v >> (8 * i));
    };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return false;
    const quint32 count = u16(end + 10);
    qsizetype at = qsizetype(u32(end + 16));
    for (quint32 i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || !zip.mid(at, 4).startsWith("PK\x01\x02"))
            return false;
        const qsizetype local = qsizetype(u32(at + 42));
        if (local + 30 > zip.size() || !zip.mid(local, 4).startsWith("PK\x03\x04"))
            return false;
        put32(at + 24, size);
        put32(local + 22, size);
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return true;
}
