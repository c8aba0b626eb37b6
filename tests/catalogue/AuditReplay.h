#pragma once
// The day's audit file as the tests read it, and its replay on the morning's copy of the
// catalogue, the way an update script reaches every other station.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "platform/db/Connection.h"
#include "platform/os/Os.h"

#include "core/UnitDM1.h"

#include "update/TableUpdate.h"

// The rows of a query, each as its cells joined by "|".
inline QStringList TableRows(QSqlDatabase db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join('|');
    }
    return out;
}

// Today's audit lines of the data module; none when the file does not exist.
inline QStringList DayAuditLines()
{
    QFile f(DMM->Audit().dayFileName(QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = os::fromWindows1252(f.readAll());
    if (text.endsWith("\r\n"))
        text.chop(2);
    return text.split("\r\n");
}

// The catalogue file in folder with today's audit lines replayed on it; it stays open while
// the test compares its tables.
struct DayReplay {
    Connection copy;
    bool replayed = false;
    QStringList failed;

    explicit DayReplay(const QString &folder)
    {
        copy.setDatabaseName(QDir(folder).filePath(QStringLiteral("Quilvesta.mdb")));
        copy.open();
        UpdateTarget target;
        target.appPath = folder;
        target.cdrom = true; // pictures are not the replay's business here
        target.connection = &copy;
        TableAndPictureUpdate replay(UpdateServer {}, target);
        replayed = replay.ReplayScript(QStringLiteral("audit"), DayAuditLines());
        failed = replay.outcome().failedStatements;
    }

    QSqlDatabase db() const { return copy.database(); }
};
