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

} // namespace

bool IsSafeMediaName(const QString &name)
{
    const QString t = name.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\')) || t.contains(QLatin1Char(':')))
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
    return path;
}
