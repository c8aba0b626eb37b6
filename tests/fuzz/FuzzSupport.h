#pragma once
// What the fuzz targets share: a private folder and writing one input into a file there.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline QTemporaryDir &fuzzFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the input to name inside the private folder and returns the path.
inline QString writeInput(const char *name, const uint8_t *data, size_t size)
{
    const QString path = fuzzFolder().filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray readBack(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
