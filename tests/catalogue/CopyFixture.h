#pragma once
// Installations laid out from one template for tests that save in child processes of their
// own (the test program run again), and the check once they ended: a start levels what waits,
// the day's audit file replayed on the morning's copy gives the catalogue, and nothing waits.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Audit.h"
#include "core/DataModule.h"

#include "tests/catalogue/AuditReplay.h"
#include "tests/catalogue/SaveFixture.h"

inline void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

// The save tests' installation in folder: their catalogue, its pictures, no day file.
inline void makeSaveTemplate(const QString &folder)
{
    {
        CatalogueEnv env(kMaintenance, fillCatalogue);
        for (const char *name : {"own.png", "shared.png"})
            QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(env.picture(name)));
        env.stop();
        copyTree(env.folder.path(), folder);
    }
    for (const QFileInfo &f : QDir(folder).entryInfoList({"QuilvestaAudit_*"}, QDir::Files))
        QFile::remove(f.filePath());
}

// A fresh installation from the template in run, with its morning copy in run/morning.
inline void layOutCopy(const QString &templateFolder, const QTemporaryDir &run)
{
    copyTree(templateFolder, run.path());
    QDir().mkpath(run.filePath(QStringLiteral("morning")));
    QVERIFY(QFile::copy(run.filePath(QStringLiteral("Quilvesta.mdb")),
                        run.filePath(QStringLiteral("morning/Quilvesta.mdb"))));
}

// After the saves ended, killed or not: a start of the program levels the day file, whose
// replay on the morning's copy gives the catalogue's tables, and nothing waits in the outbox.
inline void checkDayReplaysToCatalogue(const QTemporaryDir &run)
{
    TDMM dm(run.path());
    QVERIFY2(dm.StartError().isEmpty(), qPrintable(dm.StartError()));
    DMM = &dm;
    const DayReplay replay(run.filePath(QStringLiteral("morning")));
    const QStringList failed = replay.failed;
    const QStringList expected = dump(dm.GetConnection()->database());
    const QStringList replayed = dump(replay.db());
    // The outbox is made by the first save that gets as far as its commit.
    const QString outbox = QLatin1String(AuditTrail::OutboxTable);
    const bool made = !rows(dm.GetConnection()->database(),
                            QStringLiteral("select name from sqlite_master where name = '%1'").arg(outbox))
                           .isEmpty();
    const QStringList waiting =
        made ? rows(dm.GetConnection()->database(), QStringLiteral("select count(*) from %1").arg(outbox))
             : QStringList();
    DMM = nullptr;
    QCOMPARE(failed, QStringList());
    QCOMPARE(replayed, expected);
    QVERIFY(waiting.isEmpty() || waiting == QStringList {"0"});
}
