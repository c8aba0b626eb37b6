/*
 * Reads zip archives through libzip and writes their entries to disk under bare file names. Each
 * public function opens the archive anew through openArchive, whose unique_ptr discards the handle
 * on every exit, throws included. baseName reduces stored paths to one file name and drops
 * folders. extract streams one entry through a QSaveFile, so an unpack that throws leaves no
 * partial target. Failures become unzip::Error: Damaged for faults on the archive's side, Local
 * for the file system.
 */
#include "platform/zip/Unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <zip.h>

#include "platform/common/Exception.h"
#include "platform/common/SaveFile.h"

namespace unzip {

namespace {

struct ArchiveCloser {
    // zip_discard closes without writing anything back, which fits an archive opened read-only.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

Archive openArchive(const QString &archive)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!z) {
        zip_error_t e;
        // zip_open only gives a numeric code, so it is wrapped in a zip_error_t to get its text,
        // then finished to free it.
        zip_error_init_with_code(&e, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw Error(Error::Damaged,
                    QStringLiteral("Não foi possível abrir o arquivo compactado \"%1\": %2").arg(archive, why));
    }
    return Archive(z);
}

// The entry's name without its folder; empty for folders and names that are no file name.
QString baseName(zip_t *z, zip_uint64_t index)
{
    // ZIP_FL_ENC_GUESS makes libzip hand back the name as UTF-8 even when the archive stored
    // another encoding.
    const char *raw = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
    if (!raw)
        return QString();
    QString name = QString::fromUtf8(raw);
    // Backslashes count as separators too, so "docs\sub\a.txt" gives "a.txt" as "docs/sub/a.txt"
    // does; "dir/" gives empty, and a last part of "." or ".." is refused.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        return QString();
    name = name.section(QLatin1Char('/'), -1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QFileDevice::Permissions permissionsOf(zip_t *z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Default, and the result for non-Unix entries: owner read-write, group and others read-only
    // (0644).
    QFileDevice::Permissions p =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
        // Execute bits only: no set-id bits from a downloaded archive.
        const zip_uint32_t mode = attributes >> 16;
        if (mode & 0100)
            p |= QFileDevice::ExeOwner;
        if (mode & 0010)
            p |= QFileDevice::ExeGroup;
        if (mode & 0001)
            p |= QFileDevice::ExeOther;
    }
    return p;
}

bool isRegularFile(zip_t *z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Entries without Unix attributes cannot mark links or devices, so they count as regular
    // files.
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return true;
    // Archivers that store permission bits only leave the type zero.
    const zip_uint32_t type = (attributes >> 16) & 0170000;
    // 0100000 is a regular file; 0120000 (a symbolic link) or any other type gives false.
    return type == 0 || type == 0100000;
}

void extract(zip_t *z, zip_uint64_t index, const QString &archive, const QString &target, qint64 maxBytes = -1)
{
    if (!isRegularFile(z, index))
        throw Error(Error::Damaged,
                    QStringLiteral("\"%1\" em \"%2\" não é um arquivo comum.").arg(baseName(z, index), archive));
    // f is a raw handle, so each throw below closes it first.
    zip_file_t *f = zip_fopen_index(z, index, 0);
    if (!f)
        throw Error(Error::Damaged, QStringLiteral("Não foi possível ler \"%1\" de \"%2\": %3")
                                        .arg(baseName(z, index), archive, QString::fromUtf8(zip_strerror(z))));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        zip_fclose(f);
        throw Error(Error::Local,
                    QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(target, out.errorString()));
    }
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        // Never more than allowed is read, so an entry that unpacks to far more than it
        // declares costs no more than that.
        const zip_uint64_t want =
            maxBytes < 0 ? sizeof buffer : zip_uint64_t(qMin<qint64>(sizeof buffer, maxBytes - total + 1));
        const zip_int64_t n = zip_fread(f, buffer, want);
        if (n < 0) {
            const QString why = QString::fromUtf8(zip_error_strerror(zip_file_get_error(f)));
            zip_fclose(f);
            throw Error(Error::Damaged,
                        QStringLiteral("O arquivo compactado \"%1\" está danificado: %2").arg(archive, why));
        }
        if (n == 0)
            break;
        total += n;
        if (maxBytes >= 0 && total > maxBytes) {
            zip_fclose(f);
            throw Error(
                Error::Damaged,
                QStringLiteral("\"%1\" em \"%2\" passa de %3 bytes.").arg(baseName(z, index), archive).arg(maxBytes));
        }
        if (out.write(buffer, n) != n) {
            zip_fclose(f);
            throw Error(Error::Local,
                        QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(target, out.errorString()));
        }
    }
    zip_fclose(f);
    QString error;
    if (!commitWhole(out, error))
        throw Error(Error::Local, QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(target, error));
    // Permissions are set only after the commit succeeds, on the final file.
    QFile::setPermissions(target, permissionsOf(z, index));
}

} // namespace

QStringList entryNames(const QString &archive)
{
    Archive z = openArchive(archive);
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = baseName(z.get(), zip_uint64_t(i));
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QList<Entry> entries(const QString &archive)
{
    Archive z = openArchive(archive);
    QList<Entry> list;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        Entry e;
        e.name = baseName(z.get(), zip_uint64_t(i));
        if (e.name.isEmpty())
            continue;
        e.regularFile = isRegularFile(z.get(), zip_uint64_t(i));
        zip_stat_t st;
        zip_stat_init(&st);
        // size stays 0 when libzip cannot give the unpacked size.
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            e.size = qint64(st.size);
        list << e;
    }
    return list;
}

QStringList unpackAll(const QString &archive, const QString &folder)
{
    Archive z = openArchive(archive);
    if (!QDir().mkpath(folder))
        throw Error(Error::Local, QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
    QStringList written;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = baseName(z.get(), zip_uint64_t(i));
        if (name.isEmpty())
            continue;
        // Entries from different folders with the same base name all go to one path.
        const QString target = QDir(folder).filePath(name);
        extract(z.get(), zip_uint64_t(i), archive, target);
        // A path written again moves to the end, so each appears once, in the order of its last
        // write. Entries "a/x.txt" then "b/x.txt" give one path holding the second.
        written.removeAll(target);
        written << target;
    }
    return written;
}

void unpackEntry(const QString &archive, const QString &name, const QString &target, qint64 maxBytes)
{
    Archive z = openArchive(archive);
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    // Scanning from the end picks the last matching entry, the one unpackAll would leave in place.
    for (zip_int64_t i = n - 1; i >= 0; --i) {
        if (baseName(z.get(), zip_uint64_t(i)).compare(name, Qt::CaseInsensitive) == 0) {
            extract(z.get(), zip_uint64_t(i), archive, target, maxBytes);
            return;
        }
    }
    throw Error(Error::Damaged, QStringLiteral("O arquivo compactado \"%1\" não contém \"%2\".").arg(archive, name));
}

} // namespace unzip
