#pragma once
// Jet's text rules on SQLite: NOCASE compares with Unicode case folding and
// like() ignores the case of every letter, so = <> DISTINCT ORDER BY LIKE behave as on Jet.
#include <QSqlDatabase>

struct sqlite3;

namespace jet {
// The NOCASE order of two UTF-8 texts: negative, 0 or positive.
int compareText(const char *a, int lengthA, const char *b, int lengthB);
// The sqlite handle behind a QSQLITE connection; nullptr when it is not one or not open.
sqlite3 *handleOf(const QSqlDatabase &db);
// Registers the collation and like() on an open QSQLITE connection. Throws Exception on failure.
void installTextSemantics(const QSqlDatabase &db);
// The same on an open sqlite handle.
void installTextSemantics(sqlite3 *handle);
} // namespace jet
