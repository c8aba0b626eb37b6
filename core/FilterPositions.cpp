/*
 * Maps a name onto its Columns spelling, trimming edge blanks and ignoring letter case; returns
 * empty when nothing matches.
 */
#include "core/FilterPositions.h"

namespace FilterPositions {

QString CanonicalColumn(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (const char *column : Columns)
        if (trimmed.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return QLatin1String(column);
    return QString();
}

} // namespace FilterPositions
