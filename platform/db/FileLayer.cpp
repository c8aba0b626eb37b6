/*
 * Wraps sqlite's default file layer in one registered under its own name. Every file call is
 * passed on to the system's methods, and two things are added. Temporary files have their written
 * extent added to one total shared by all connections. Unnamed files are created in a folder set
 * with setTemporaryFolder. A FileWatch set for a thread with watchFiles makes that thread's writes
 * fail with SQLITE_FULL once all temporary files together would pass its limit, and it records
 * full-disk and I/O failures. fileLayerName registers the layer on its first call.
 */
#include "platform/db/FileLayer.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

#include "platform/db/JetShim.h"

namespace {

constexpr const char *kName = "quilvesta";

// The system's default layer, which every call is forwarded to; when sqlite has none, the layer is
// never registered.
sqlite3_vfs *g_system = nullptr;
sqlite3_vfs g_layer;
std::once_flag g_registered;
QMutex g_folderLock;
// Guarded by g_folderLock; while it is empty, unnamed files are opened wherever the system layer
// puts them.
QByteArray g_folder;
// What the temporary files of every connection hold now.
std::atomic<sqlite3_int64> g_temporaryBytes {0};
// Per thread, so limits and failure flags apply only to the statement running on the thread that
// set the watch.
thread_local jet::FileWatch *t_watch = nullptr;

// sqlite allocates szOsFile bytes for each open file, so the system's own file struct lives
// directly after this one (p + 1); base must stay first for the casts in layer().
struct LayerFile {
    sqlite3_file base;
    sqlite3_file *real;
    bool temporary;
    sqlite3_int64 extent; // of a temporary file: how far it has been written
    char name[512];       // a temporary file's name, twice NUL-ended as sqlite expects
};

LayerFile *layer(sqlite3_file *f)
{
    return reinterpret_cast<LayerFile *>(f);
}

const sqlite3_io_methods *realMethods(sqlite3_file *f)
{
    return layer(f)->real->pMethods;
}

int noted(int rc)
{
    // Masks the extended code down to its primary one. A short read is left out because sqlite
    // treats it as an ordinary end of file.
    if (t_watch && ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR) && rc != SQLITE_IOERR_SHORT_READ)
        t_watch->fileFailed = true;
    return rc;
}

int xClose(sqlite3_file *f)
{
    LayerFile *p = layer(f);
    // The closed file's counted bytes leave the shared total.
    if (p->temporary)
        g_temporaryBytes -= p->extent;
    return realMethods(f)->xClose(p->real);
}

int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return noted(realMethods(f)->xRead(layer(f)->real, buffer, amount, offset));
}

int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    LayerFile *p = layer(f);
    sqlite3_int64 growth = 0;
    if (p->temporary) {
        // Only bytes past the extent count: with extent 4096, a 4096-byte write at offset 2048
        // grows it by 2048, and rewriting bytes already written adds 0.
        growth = qMax<sqlite3_int64>(0, offset + amount - p->extent);
        // Compares the total of every connection's temporary files against this thread's limit; a
        // refused write leaves the extent and the total unchanged.
        if (growth > 0 && t_watch && t_watch->temporaryLimit > 0
            && g_temporaryBytes.load() + growth > t_watch->temporaryLimit) {
            t_watch->temporaryExceeded = true;
            return SQLITE_FULL;
        }
    }
    const int rc = noted(realMethods(f)->xWrite(p->real, buffer, amount, offset));
    // Counted only once the real write has succeeded, so a failed write never inflates the total.
    if (rc == SQLITE_OK && growth > 0) {
        p->extent += growth;
        g_temporaryBytes += growth;
    }
    return rc;
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    LayerFile *p = layer(f);
    const int rc = noted(realMethods(f)->xTruncate(p->real, size));
    // Shrinking returns bytes to the total; truncating to a size beyond the extent changes
    // nothing.
    if (rc == SQLITE_OK && p->temporary && size < p->extent) {
        g_temporaryBytes -= p->extent - size;
        p->extent = size;
    }
    return rc;
}

int xSync(sqlite3_file *f, int flags)
{
    return noted(realMethods(f)->xSync(layer(f)->real, flags));
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realMethods(f)->xFileSize(layer(f)->real, size);
}

int xLock(sqlite3_file *f, int level)
{
    return realMethods(f)->xLock(layer(f)->real, level);
}

int xUnlock(sqlite3_file *f, int level)
{
    return realMethods(f)->xUnlock(layer(f)->real, level);
}

int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return realMethods(f)->xCheckReservedLock(layer(f)->real, out);
}

int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return realMethods(f)->xFileControl(layer(f)->real, op, arg);
}

int xSectorSize(sqlite3_file *f)
{
    return realMethods(f)->xSectorSize(layer(f)->real);
}

int xDeviceCharacteristics(sqlite3_file *f)
{
    return realMethods(f)->xDeviceCharacteristics(layer(f)->real);
}

int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    const sqlite3_io_methods *m = realMethods(f);
    // The shared-memory calls are forwarded only when the real methods are version 2 or later.
    // Otherwise map and lock fail with SQLITE_IOERR and unmap reports success.
    return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(layer(f)->real, page, size, extend, out) : SQLITE_IOERR;
}

int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    const sqlite3_io_methods *m = realMethods(f);
    return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(layer(f)->real, offset, n, flags) : SQLITE_IOERR;
}

void xShmBarrier(sqlite3_file *f)
{
    const sqlite3_io_methods *m = realMethods(f);
    if (m->iVersion >= 2 && m->xShmBarrier)
        m->xShmBarrier(layer(f)->real);
}

int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    const sqlite3_io_methods *m = realMethods(f);
    return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(layer(f)->real, deleteFlag) : SQLITE_OK;
}

int xFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    const sqlite3_io_methods *m = realMethods(f);
    // A null page tells sqlite to read the bytes with xRead instead of mapping them.
    if (m->iVersion >= 3 && m->xFetch)
        return m->xFetch(layer(f)->real, offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}

int xUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    const sqlite3_io_methods *m = realMethods(f);
    return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(layer(f)->real, offset, page) : SQLITE_OK;
}

// Version 3 lets sqlite call the shared-memory and fetch methods; each of them checks the real
// file's version before forwarding.
const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

// Open flags of the files sqlite uses only as scratch space; their writes count against the
// temporary total.
constexpr int kTemporaryKinds =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    LayerFile *p = layer(f);
    // Left null until the real open succeeds, so that sqlite never calls xClose on a file that was
    // never opened.
    p->base.pMethods = nullptr;
    p->real = reinterpret_cast<sqlite3_file *>(p + 1);
    p->temporary = !name || (flags & kTemporaryKinds) != 0;
    p->extent = 0;
    p->name[0] = p->name[1] = 0;
    // A file without a name is one sqlite deletes when it closes it: made in the private
    // folder (removed at once, as sqlite does), never in the system's shared one.
    if (!name) {
        QMutexLocker lock(&g_folderLock);
        if (!g_folder.isEmpty()) {
            quint64 random = 0;
            // Gives the name a random hex suffix. With SQLITE_OPEN_EXCLUSIVE, a name that already
            // exists makes the open fail instead of reusing that file.
            sqlite3_randomness(int(sizeof random), &random);
            const QByteArray path = g_folder + "/etilqs_" + QByteArray::number(random, 16);
            // Needs room for two terminating NULs: a 510-byte path fits in the 512-byte buffer, a
            // 511-byte one does not.
            if (size_t(path.size()) + 2 > sizeof p->name)
                return SQLITE_CANTOPEN;
            std::memcpy(p->name, path.constData(), size_t(path.size()));
            p->name[path.size()] = p->name[path.size() + 1] = 0;
            name = p->name;
            flags |= SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
        }
    }
    // The system opens the real file in the space just after the LayerFile.
    const int rc = g_system->xOpen(g_system, name, p->real, flags, outFlags);
    if (p->real->pMethods)
        p->base.pMethods = &kMethods;
    return rc;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_system->xDelete(g_system, name, syncDir);
}

int xAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_system->xAccess(g_system, name, flags, out);
}

int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    return g_system->xFullPathname(g_system, name, n, out);
}

void *xDlOpen(sqlite3_vfs *, const char *)
{
    // The catalogue loads no extensions.
    return nullptr;
}

void xDlError(sqlite3_vfs *, int n, char *out)
{
    if (n > 0)
        qstrncpy(out, "extensions are not loaded", size_t(n));
}

void (*xDlSym(sqlite3_vfs *, void *, const char *))(void)
{
    return nullptr;
}

void xDlClose(sqlite3_vfs *, void *) {}

int xRandomness(sqlite3_vfs *, int n, char *out)
{
    return g_system->xRandomness(g_system, n, out);
}

int xSleep(sqlite3_vfs *, int microseconds)
{
    return g_system->xSleep(g_system, microseconds);
}

int xCurrentTime(sqlite3_vfs *, double *out)
{
    return g_system->xCurrentTime(g_system, out);
}

int xGetLastError(sqlite3_vfs *, int n, char *out)
{
    return g_system->xGetLastError ? g_system->xGetLastError(g_system, n, out) : 0;
}

int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    if (g_system->iVersion >= 2 && g_system->xCurrentTimeInt64)
        return g_system->xCurrentTimeInt64(g_system, out);
    double now = 0;
    const int rc = g_system->xCurrentTime(g_system, &now);
    *out = sqlite3_int64(now * 86400000.0);
    return rc;
}

void registerLayer()
{
    g_system = sqlite3_vfs_find(nullptr);
    if (!g_system)
        return;
    std::memset(&g_layer, 0, sizeof g_layer);
    // Version 2 covers xCurrentTimeInt64; the version 3 system-call hooks are left unset.
    g_layer.iVersion = 2;
    // Each file gets room for the LayerFile followed by the system's own file struct.
    g_layer.szOsFile = int(sizeof(LayerFile)) + g_system->szOsFile;
    g_layer.mxPathname = g_system->mxPathname;
    g_layer.zName = kName;
    g_layer.xOpen = xOpen;
    g_layer.xDelete = xDelete;
    g_layer.xAccess = xAccess;
    g_layer.xFullPathname = xFullPathname;
    g_layer.xDlOpen = xDlOpen;
    g_layer.xDlError = xDlError;
    g_layer.xDlSym = xDlSym;
    g_layer.xDlClose = xDlClose;
    g_layer.xRandomness = xRandomness;
    g_layer.xSleep = xSleep;
    g_layer.xCurrentTime = xCurrentTime;
    g_layer.xGetLastError = xGetLastError;
    g_layer.xCurrentTimeInt64 = xCurrentTimeInt64;
    // Registered as non-default, so only connections that name this layer use it.
    sqlite3_vfs_register(&g_layer, 0);
}

} // namespace

namespace jet {

void watchFiles(FileWatch *watch)
{
    // A null watch clears it. The watch object must outlive the time it is set, because writes
    // update its fields.
    t_watch = watch;
}

void setTemporaryFolder(const QString &folder)
{
    QMutexLocker lock(&g_folderLock);
    // Stored in the local file-name encoding; unnamed files opened after this use the new folder.
    g_folder = QFile::encodeName(folder);
}

const char *fileLayerName()
{
    // Registration happens once per process, even when threads call this at the same time. The
    // result is null when no default layer exists.
    std::call_once(g_registered, registerLayer);
    return g_system ? kName : nullptr;
}

} // namespace jet
