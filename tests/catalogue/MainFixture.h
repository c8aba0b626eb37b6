#pragma once
// An installation with the shipped translation files, a data module and the main window,
// started and stopped as a user would.
#include "FilterFixture.h"

struct MainEnv {
    InstallFolder folder;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<TFormMainCatalogo> main;

    explicit MainEnv(const QByteArray &config, bool translations = true)
    {
        folder.writeConfig(config);
        folder.buildCatalogue();
        if (translations) {
            const QString dist = qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/");
            for (const char *f : {"QuilvestaBR.xml", "QuilvestaEN.xml", "QuilvestaES.xml"})
                QFile::copy(dist + QLatin1String(f), folder.file(QLatin1String(f)));
        }
    }

    void start(const QStringList &args = {})
    {
        dm = std::make_unique<TDMM>(folder.path(), args);
        QVERIFY2(dm->StartError().isEmpty(), qPrintable(dm->StartError()));
        DMM = dm.get();
        main = std::make_unique<TFormMainCatalogo>();
        main->show();
    }

    void stop()
    {
        main.reset();
        DMM = nullptr;
        dm.reset();
    }

    ~MainEnv() { stop(); }

    QString userFile() const
    {
        return folder.file(QStringLiteral("Quilvesta_") + TFormMainCatalogo::CurrentUserName() + QStringLiteral(".xml"));
    }
};

