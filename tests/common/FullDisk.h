#pragma once
// Stand-ins for a disk that fills up. The file size limit fails writes with EFBIG, as a
// full disk fails them with ENOSPC, and needs no privileges; a small tmpfs is the real
// thing where the super-user may mount one.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// Limits the files this process writes to bytes; safe to call in a child before exec.
inline void limitFileSize(rlim_t bytes)
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit l {};
    getrlimit(RLIMIT_FSIZE, &l);
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
}

// The limit for the lifetime of the object.
struct FileSizeLimit {
    rlimit old {};
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        limitFileSize(bytes);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// A tmpfs of 64 KB (or size, as mount takes it) mounted on folder, when the process may mount one.
struct Tmpfs {
    QString path;
    bool mounted = false;
    explicit Tmpfs(const QString &folder, const char *size = "64k") : path(folder)
    {
        QDir().mkpath(path);
        const QByteArray options = QByteArray("size=") + size;
        mounted =
            geteuid() == 0 && mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // Takes every free byte but spare (a page holds one small file).
    void fill(qint64 spare = 0) const
    {
        QFile filler(path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {}
        filler.resize(qMax<qint64>(0, filler.size() - spare));
    }
    ~Tmpfs()
    {
        if (mounted)
            umount(QFile::encodeName(path).constData());
    }
};

// The folder a test of both kinds writes in: the given one under the file size limit, a fresh
// tmpfs below it otherwise. A test skips where the tmpfs could not be mounted (skip()).
struct FullDiskFolder {
    std::unique_ptr<Tmpfs> disk;
    QString path;
    FullDiskFolder(bool tmpfs, const QString &folder) : path(folder)
    {
        if (!tmpfs)
            return;
        disk = std::make_unique<Tmpfs>(folder + QStringLiteral("/disk"));
        path = disk->path;
    }
    bool skip() const { return disk && !disk->mounted; }
    // Fills the tmpfs but spare bytes; nothing under the file size limit.
    void fill(qint64 spare = 0) const
    {
        if (disk)
            disk->fill(spare);
    }
};

// The rows of a test that runs on both: column "tmpfs" is false for the file size limit.
inline void addFullDiskRows()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::newRow("file size limit") << false;
    QTest::newRow("full tmpfs") << true;
}
