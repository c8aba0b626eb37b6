#pragma once
// Writes a zip archive for a test, over libzip: each entry's stored name, bytes and Unix mode.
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
