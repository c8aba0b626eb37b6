#include "core/MediaFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList segments(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// True when path, links resolved, stays inside root (a canonical folder). A link that leads
// nowhere is refused too: writing through it would create its target wherever it points.
bool staysInside(const QString &root, const QString &path)
{
    QString probe = path;
    while (!QFileInfo::exists(probe)) {
        if (QFileInfo(probe).isSymLink())
            return false;
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return false;
        probe = parent;
    }
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
}

} // namespace

bool IsSafeMediaName(const QString &name)
{
    const QString t = name.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\'))
        || t.contains(QLatin1Char(':')))
        return false;
    for (const QString &s : segments(t))
        if (s == QLatin1String("..") || s == QLatin1String("."))
            return false;
    return true;
}

QString ResolveMediaFile(const QString &folder, const QString &name)
{
    if (!IsSafeMediaName(name))
        return QString();
    QDir dir(folder);
    const QStringList parts = segments(name.trimmed());
    QString path = dir.absolutePath();
    for (int i = 0; i < parts.size(); ++i) {
        const QString exact = path + QLatin1Char('/') + parts.at(i);
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        // The catalogue was made on a system that ignores letter case in file names.
        QString found;
        const QDir here(path);
        const QStringList entries = here.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &e : entries)
            if (e.compare(parts.at(i), Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        path += QLatin1Char('/') + (found.isEmpty() ? parts.at(i) : found);
    }
    // A link inside the folder may lead out of it; such a file is not the catalogue's.
    const QString root = QFileInfo(dir.absolutePath()).canonicalFilePath();
    if (root.isEmpty() || !staysInside(root, path))
        return QString();
    return path;
}
