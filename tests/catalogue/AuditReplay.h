#pragma once
// The replay of the day's audit file on the morning's copy of the catalogue, the way an
// update script reaches every other station.
#include <QDir>
#include <QStringList>

#include "platform/db/Connection.h"

#include "tests/catalogue/WindowTestEnv.h"
#include "update/TableUpdate.h"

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
        replayed = replay.ReplayScript(QStringLiteral("audit"), dayAuditLines());
        failed = replay.outcome().failedStatements;
    }

    QSqlDatabase db() const { return copy.database(); }
};
