#pragma once
// The replay of the day's audit file on the morning's copy of the catalogue, the way an
// update script reaches every other station.
#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

#include "platform/db/Connection.h"

#include "core/DataModule.h"

#include "tests/catalogue/WindowTestEnv.h"

#include "update/TableUpdate.h"

// The catalogue file in folder with today's audit lines replayed on it, through a data module of
// an end-user station there; it stays open while the test compares its tables.
struct DayReplay {
    std::unique_ptr<TDMM> copy;
    bool replayed = false;
    QStringList failed;

    explicit DayReplay(const QString &folder)
    {
        // The station reads its configuration from its folder and works from there; the test
        // goes on in the folder it was in.
        const QString current = QDir::currentPath();
        QFile config(QDir(folder).filePath(QStringLiteral("Quilvesta.xml")));
        if (!config.exists() && config.open(QIODevice::WriteOnly))
            config.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot><Configuracao/></MainRoot>\n");
        config.close();
        copy = std::make_unique<TDMM>(folder);
        QDir::setCurrent(current);
        UpdateTarget target;
        target.appPath = folder;
        target.cdrom = true; // pictures are not the replay's business here
        target.dataModule = copy.get();
        TableAndPictureUpdate replay(UpdateServer {}, target);
        replayed = replay.ReplayScript(QStringLiteral("audit"), dayAuditLines());
        failed = replay.outcome().failedStatements;
    }

    QSqlDatabase db() const { return copy->GetConnection()->database(); }
};
