// Windows on an X display of 1024 x 768 (QV_SCREEN for another size) under a window manager,
// each screen saved as a picture in QV_LOOK_DIR when it is set: the pick list and the print
// preview whole on the screen with their frames, the columns of the filter-code pick list and
// of the filter usage window at their first size, window titles that are exactly their
// captions, and the exit status of a start that fails.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include "platform/report/Report.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/ConversionStore.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/FilterDataSheet.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/MainVariables.h"
#include "catalogue/PickList.h"

#include "tests/catalogue/MainFixture.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/reports/PrintFixture.h"
#include "tests/support/WmDisplay.h"

#include "reports/PrintGlobals.h"
#include "reports/PrintPreview.h"

namespace {

WmDisplay g_display;
bool g_managed = false;

const char *const kLanguages[] = {"LinguagemBR", "LinguagemEN", "LinguagemES"};

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// With QV_LOOK_DIR set, the screen as it is (frames included) is saved there as a picture.
void saveLook(const QString &name)
{
    const QString folder = qEnvironmentVariable("QV_LOOK_DIR");
    if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QRect usableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where a control lies on the screen.
QRect onScreen(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The whole window as the window manager frames it: its place on the screen and the frame
// the manager gives for it (_NET_FRAME_EXTENTS: left, right, top, bottom); null while the
// manager has given none.
QRect frameOnScreen(const QWidget *window)
{
    const QString text = g_display.property(window->winId(), "_NET_FRAME_EXTENTS");
    const qsizetype at = text.indexOf(QLatin1Char('='));
    const QStringList parts = at < 0 ? QStringList() : text.mid(at + 1).split(QLatin1Char(','));
    if (parts.size() != 4)
        return QRect();
    const QMargins frame(parts.at(0).trimmed().toInt(), parts.at(2).trimmed().toInt(), parts.at(1).trimmed().toInt(),
                         parts.at(3).trimmed().toInt());
    if (frame.isNull())
        return QRect();
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).marginsAdded(frame);
}

// The window is framed, and the whole of it, frame included, lies on the usable screen.
bool wholeOnScreen(const QWidget *window)
{
    const QRect frame = frameOnScreen(window);
    return !frame.isNull() && usableArea().contains(frame);
}

// Runs the list modally; while it is shown and framed, act runs on it.
int runModal(TFormSelectFiltro &list, const std::function<void()> &act)
{
    QTimer::singleShot(0, &list, [&list, act] {
        if (!QTest::qWaitForWindowExposed(&list))
            qWarning("pick list not shown");
        act();
        if (list.isVisible())
            list.done(mrCancel);
    });
    return list.exec();
}

QString windowName(const QWidget *window)
{
    return g_display.property(window->winId(), "_NET_WM_NAME");
}

QString expectedName(const QString &caption)
{
    return QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(caption);
}

// A filter of the sample catalogue used in two positions of applications.
QStringList usedFilter()
{
    const QStringList found = rows(DMM->GetConnection()->database(),
                                   QStringLiteral("select f.codigo from filtro f where f.id_lang = 0 and "
                                                  "f.aplic1 = 'LUBRIF' and f.aplic2 <> '' and exists (select 1 from "
                                                  "aplic a where a.id_lang = 0 and a.lubrif = f.codigo) "
                                                  "order by f.codigo"));
    return found;
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void init()
    {
        if (!g_managed)
            QSKIP("no X display with a window manager (Xvfb, openbox)");
        isolateUserSettings(m_home.path());
    }

    // The pick list docks at the right edge, as tall as the usable screen with its frame, so
    // "Fechar" shows whole; the filter codes, half the screen wide, show every column.
    void pickListInsideTheScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("filterCodes");
        for (const char *language : kLanguages) {
            QTest::addRow("%s makers", language) << QString::fromLatin1(language) << false;
            QTest::addRow("%s filter codes", language) << QString::fromLatin1(language) << true;
        }
    }
    void pickListInsideTheScreen()
    {
        QFETCH(QString, language);
        QFETCH(bool, filterCodes);
        MainEnv env("<Deploy>FALSE</Deploy>\n");
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(900, 600));
        byName<QAction>(env.main, qPrintable(language))->trigger();
        TFormSelectFiltro list;
        if (filterCodes) {
            list.setWindowTitle(CONST_006);
            ConversionStore::PrepareFilterCodePickList(list.ClientDataSet1, 0);
        } else {
            list.setWindowTitle(CONST_008);
            ConversionStore::PrepareOemPickList(list.ClientDataSet1);
        }
        runModal(list, [&] {
            const QRect area = usableArea();
            QTRY_VERIFY2_WITH_TIMEOUT(wholeOnScreen(&list) && frameOnScreen(&list).top() == area.top()
                                          && frameOnScreen(&list).bottom() == area.bottom()
                                          && frameOnScreen(&list).right() == area.right(),
                                      qPrintable(rectText(frameOnScreen(&list))), 5000);
            QVERIFY(area.contains(onScreen(byName<QPushButton>(list, "Button1"))));
            saveLook(QStringLiteral("picklist-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
            if (filterCodes) {
                QCOMPARE(list.width(), list.screen()->geometry().width() / 2);
                auto *grid = byName<QTableView>(list, "DBGrid1");
                QVERIFY(grid->model()->columnCount() >= 6);
                QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                         qPrintable(QStringLiteral("%1 > %2")
                                        .arg(grid->horizontalHeader()->length())
                                        .arg(grid->viewport()->width())));
                QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());
            }
            // The window's title is its caption alone.
            QTRY_COMPARE(windowName(&list), expectedName(list.windowTitle()));
        });
    }

    // A first preview covers the usable screen with its frame: the status line and the scroll
    // bar on it; a later preview comes back whole on the screen too.
    void previewInsideTheScreen()
    {
        XmlFileStorage store;
        store.setRootName(QStringLiteral("MainRoot"));
        rbStorage = &store;
        const auto restore = qScopeGuard([] { rbStorage = nullptr; });
        fixture::Rows rows(fixture::numberedRows(250));
        report::Report report;
        printfixture::formResource(report, QStringLiteral("Relatório de Conversões"));
        report.setDataSet(&rows.dataSet);
        report.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 2, 0, 1, 0.2);
        // The program's main window is on the screen, framed, whenever a report is previewed.
        QWidget main;
        main.resize(600, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        if (!QTest::qWaitFor([&main] { return main.frameGeometry() != main.geometry(); }, 5000))
            qWarning("the main window is not framed");
        for (int round = 0; round < 2; ++round) {
            TppPrintPreview1 preview(report);
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            if (round == 0)
                QTRY_VERIFY2_WITH_TIMEOUT(frameOnScreen(&preview)
                                              == QRect(0, 0, UsableScreenWidth(), UsableScreenHeight()),
                                          qPrintable(rectText(frameOnScreen(&preview))), 5000);
            QTRY_VERIFY2_WITH_TIMEOUT(wholeOnScreen(&preview), qPrintable(rectText(frameOnScreen(&preview))), 5000);
            QTRY_VERIFY(usableArea().contains(onScreen(byName<QLabel>(preview, "lblStatus"))));
            QTRY_VERIFY(usableArea().contains(onScreen(byName<QScrollArea>(preview, "ppViewer1"))));
            saveLook(QStringLiteral("preview-%1").arg(round + 1));
            QTRY_COMPARE(windowName(&preview), expectedName(QStringLiteral("Relatório de Conversões")));
            preview.close();
        }
    }

    // Opened from the data sheet of an end-user station, where the rows of all three languages
    // are listed, the usage window shows both position columns at its first size.
    void usageWindowFitsItsColumns_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages)
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void usageWindowFitsItsColumns()
    {
        QFETCH(QString, language);
        MainEnv env {QByteArray()};
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(1000, 740), true);
        QVERIFY(DMM->Deploy());
        byName<QAction>(env.main, qPrintable(language))->trigger();
        const QStringList codes = usedFilter();
        QVERIFY(!codes.isEmpty());
        auto *sheet = new TFormConsultaConversao2;
        sheet->ConvNumKvo = codes.first();
        sheet->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        byName<QPushButton>(sheet, "Button1")->click();
        QList<TFormConsultaConversao3 *> usages = env.windows<TFormConsultaConversao3>();
        QCOMPARE(usages.size(), 1);
        TFormConsultaConversao3 *usage = usages.first();
        QVERIFY(QTest::qWaitForWindowExposed(usage));
        QCoreApplication::processEvents();
        auto *grid = byName<QTableView>(usage, "DBGrid1");
        saveLook(QStringLiteral("usage-") + language);
        QCOMPARE(grid->model()->columnCount(), 6);
        // Rows of more than one language.
        QVERIFY(grid->model()->rowCount() > 1);
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                 qPrintable(
                     QStringLiteral("%1 > %2").arg(grid->horizontalHeader()->length()).arg(grid->viewport()->width())));
        QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());
        // Inside the main window's area.
        QMdiSubWindow *sub = ChildWindows::SubWindowOf(usage);
        QVERIFY(env.area()->rect().contains(sub->geometry()));
    }

    // Separate windows are titled by their captions alone, in every language.
    void titlesAreTheCaptions_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages)
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void titlesAreTheCaptions()
    {
        QFETCH(QString, language);
        MainEnv env {QByteArray()};
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(900, 600));
        byName<QAction>(env.main, qPrintable(language))->trigger();
        QVERIFY(!env.main->windowTitle().isEmpty());
        QTRY_COMPARE(windowName(env.main.get()), expectedName(env.main->windowTitle()));
        QString boxName, boxCaption;
        ModalCatcher catcher;
        catcher.inspect = [&](QWidget *box) {
            if (!QTest::qWaitForWindowExposed(box))
                return;
            boxCaption = box->windowTitle();
            if (!QTest::qWaitFor([&] { return windowName(box) == expectedName(boxCaption); }, 3000))
                qWarning("the box kept another name");
            boxName = windowName(box);
        };
        ShowError(QStringLiteral("x"));
        QVERIFY(!boxCaption.isEmpty());
        QCOMPARE(boxName, expectedName(boxCaption));
    }

    // Without its machine configuration the program shows why in a box, and once the box is
    // answered it ends with a status a script can tell from success.
    void failedStartEndsWithAnError()
    {
        const QString bin = qEnvironmentVariable("QUILVESTA_BIN_DIR");
        if (bin.isEmpty() || !QFileInfo::exists(bin + QStringLiteral("/Quilvesta")))
            QSKIP("Quilvesta is not built");
        QTemporaryDir folder;
        QVERIFY(QFile::copy(bin + QStringLiteral("/Quilvesta"), folder.filePath(QStringLiteral("Quilvesta"))));
        QFile::setPermissions(folder.filePath(QStringLiteral("Quilvesta")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess program;
        QProcessEnvironment env = g_display.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.start(folder.filePath(QStringLiteral("Quilvesta")), {});
        QVERIFY(program.waitForStarted());
        // The box: the program's only window, answered with Enter once it has the focus.
        QProcess find;
        find.setProcessEnvironment(g_display.environment());
        find.start(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(program.processId())});
        QVERIFY(find.waitForFinished(20000));
        const QString window = QString::fromLatin1(find.readAllStandardOutput()).split(QLatin1Char('\n')).first();
        QVERIFY(!window.isEmpty());
        QVERIFY(program.state() == QProcess::Running);
        QProcess key;
        key.setProcessEnvironment(g_display.environment());
        for (int attempt = 0; attempt < 50 && program.state() == QProcess::Running; ++attempt) {
            key.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                                  QStringLiteral("key"), QStringLiteral("Return")});
            key.waitForFinished(5000);
            program.waitForFinished(200);
        }
        if (program.state() != QProcess::NotRunning)
            QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
    }
};

int main(int argc, char **argv)
{
    // QV_SCREEN ("1280x1024") looks at another screen size.
    const QStringList size = qEnvironmentVariable("QV_SCREEN", QStringLiteral("1024x768")).split(QLatin1Char('x'));
    g_managed = size.size() == 2 && g_display.start(QSize(size.at(0).toInt(), size.at(1).toInt()));
    if (g_managed)
        g_display.useHere();
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc;
    {
        QApplication app(argc, argv);
        TestScreenFit test;
        rc = QTest::qExec(&test, argc, argv);
    }
    g_display.stop();
    return rc;
}

#include "tst_screenfit.moc"
