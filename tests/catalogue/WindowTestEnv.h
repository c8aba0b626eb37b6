#pragma once
// The installation, data module and main window every window test stands on: set up, started
// and stopped in the same order the program uses.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets>

#include <functional>
#include <memory>

#include "platform/db/Connection.h"
#include "platform/os/Os.h"
#include "platform/skins/SkinManager.h"

#include "core/DataModule.h"

#include "catalogue/MainWindow.h"

#include "tests/catalogue/TestSupport.h"
#include "tests/data/Fixture.h"

// Today's audit file of the data module, line by line; none when it does not exist.
inline QStringList dayAuditLines()
{
    QFile f(DMM->Audit().dayFileName(QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = os::fromWindows1252(f.readAll());
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

struct WindowTestEnv {
    QTemporaryDir home;
    InstallFolder folder;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<TFormMainCatalogo> main;

    // config: the body of Configuracao. With isolate, the user's own settings and language
    // choice stay out of the test (a folder of its own for them).
    explicit WindowTestEnv(const QByteArray &config, bool isolate = true)
    {
        if (isolate)
            isolateUserSettings(home.path());
        folder.writeConfig(config);
        folder.buildCatalogue();
    }

    WindowTestEnv(const WindowTestEnv &) = delete;
    WindowTestEnv &operator=(const WindowTestEnv &) = delete;

    ~WindowTestEnv() { stop(); }

    // Adds rows through a plain connection, before the data module opens the file.
    void fill(const std::function<void(QSqlDatabase &)> &rows) const
    {
        const QString name = QStringLiteral("windowtestenv");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(folder.file(QStringLiteral("Quilvesta.mdb")));
            if (!db.open())
                qFatal("fixture database: %s", qPrintable(db.lastError().text()));
            rows(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The data module on the installation; a failure to open ends the test program.
    void startDataModule(const QStringList &args = {})
    {
        dm = std::make_unique<TDMM>(folder.path(), args);
        if (!dm->StartError().isEmpty())
            qFatal("data module: %s", qPrintable(dm->StartError()));
        DMM = dm.get();
    }

    // The main window, made as the program makes it; not shown.
    TFormMainCatalogo *createMain()
    {
        main = std::make_unique<TFormMainCatalogo>();
        return main.get();
    }

    // Shown (its first show restores the placement and runs the start) at size, and active.
    void showMain(QSize size = QSize(), bool activate = false)
    {
        if (size.isValid())
            main->resize(size);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qFatal("main window not shown");
        if (activate) {
            main->activateWindow();
            if (!QTest::qWaitForWindowActive(main.get()))
                qFatal("main window not active");
        }
    }

    void stop()
    {
        main.reset();
        DMM = nullptr;
        dm.reset();
    }

    // A statement on the program's own connection (its text rules in force).
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlDatabase db = DMM->GetConnection()->database();
        runSql(db, sql, values);
    }

    QString picture(const QString &name) const { return QDir(folder.file(QStringLiteral("Imagens"))).filePath(name); }

    QString userFile() const
    {
        return folder.file(QStringLiteral("Quilvesta_") + TFormMainCatalogo::CurrentUserName()
                           + QStringLiteral(".xml"));
    }

    QMdiArea *area() const { return main->mdiArea(); }

    // The shipped skin of that name on the program; none for an empty name.
    void useShippedSkin(const QString &name) const
    {
        SkinManager *skins = main->sSkinManager1;
        skins->setSkinDirectory(qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/Skins"));
        skins->setSkinName(name);
        skins->setActive(true);
    }

    template <class T> QList<T *> windows() const
    {
        QList<T *> found;
        for (QMdiSubWindow *sub : area()->subWindowList())
            if (auto *w = qobject_cast<T *>(sub->widget()))
                found << w;
        return found;
    }
};

// One row per shipped skin and one without a skin, in the column "skin".
inline void addSkinRows()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("no skin") << QString();
    for (const char *skin : {"Vista", "Areia", "Grafite"})
        QTest::newRow(skin) << QString::fromLatin1(skin);
}

// Tab through the window as a user does, once round: the controls whose look does not change
// when the focus comes to them, by object name. The window must be active.
inline QStringList focusNotShown(QWidget *window)
{
    QStringList unseen;
    QWidget *start = QApplication::focusWidget();
    if (!start || !window->isAncestorOf(start))
        return {QStringLiteral("no focus in the window")};
    QList<QWidget *> seen;
    for (QWidget *w = start; w && window->isAncestorOf(w) && !seen.contains(w);) {
        seen << w;
        const QImage with = w->grab().toImage();
        QTest::keyClick(w, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        if (next == w)
            break;
        if (w->grab().toImage() == with)
            unseen << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        w = next;
    }
    return unseen;
}

// A child of a window by object name; null (and the test fails) when there is none.
template <class T = QWidget> T *byName(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("%s has no %s named %s", qPrintable(window->objectName()), T::staticMetaObject.className(), name);
    return found;
}
template <class T = QWidget, class W> T *byName(const std::unique_ptr<W> &window, const char *name)
{
    return byName<T>(window.get(), name);
}
template <class T = QWidget> T *byName(const QObject &window, const char *name)
{
    return byName<T>(&window, name);
}
