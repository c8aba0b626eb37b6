#pragma once
// An installation with the shipped translation files, a data module and the main window,
// started and stopped as a user would.
#include "tests/catalogue/FilterFixture.h"

struct MainEnv : WindowTestEnv {
    explicit MainEnv(const QByteArray &config, bool translations = true) : WindowTestEnv(config, false)
    {
        if (translations) {
            const QString dist = qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/");
            for (const char *f : {"QuilvestaBR.xml", "QuilvestaEN.xml", "QuilvestaES.xml"})
                QFile::copy(dist + QLatin1String(f), folder.file(QLatin1String(f)));
        }
    }

    void start(const QStringList &args = {})
    {
        startDataModule(args);
        createMain()->show();
    }
};
