// The main window on real widgets: visibility by mode and rights, the exit question,
// the language switch, the schema upgrade, "/updated" and damaged start files.
#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeView>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"
#include "platform/os/Os.h"
#include "platform/skins/SkinManager.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/Translator.h"
#include "platform/widgets/AlertWindow.h"
#include "platform/widgets/NavBar.h"

#include "core/MenuKeys.h"
#include "core/Messages.h"

#include "catalogue/FilterEditor.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/PictureListEditor.h"
#include "catalogue/PictureViewer.h"
#include "catalogue/Preferences.h"
#include "catalogue/QuestionBox.h"

#include "tests/catalogue/MainFixture.h"
#include "tests/common/FullDisk.h"

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A menu's place in the bar is shown or hidden through its menuAction. The QMenu widget itself is
// hidden whenever its popup is closed, so its own isVisible would say nothing about the bar.
bool menuVisible(QMenu *menu)
{
    return menu->menuAction()->isVisible();
}

// The menu entries a user can reach: visible, enabled, in visible menus.
void reachableEntries(const QList<QAction *> &actions, QList<QAction *> *out)
{
    // Hidden actions and separators are dropped, and a hidden submenu is skipped with everything
    // under it. A visible submenu is always descended into, even when its own action is disabled,
    // and is never collected itself. Only leaf entries that are visible and enabled reach the
    // list, in menu order.
    for (QAction *a : actions) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        // Recursion goes as deep as the menus nest; each level appends to the same output list.
        if (a->menu())
            reachableEntries(a->menu()->actions(), out);
        else if (a->isEnabled())
            out->append(a);
    }
}

// Only the first combination of the sequence is sent, with its modifiers, so a chord of several
// keys would arrive as its first part alone.
void press(const QKeySequence &key)
{
    // The key goes where a real keystroke would go: to the focused widget, or to the active window
    // when nothing has focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
}

// The menu the user has open, closed again; null when none is.
QMenu *takeOpenMenu()
{
    // Closing the popup means the next key press starts with no menu open. Callers only compare
    // the returned pointer with a known menu, and they do not use it afterwards.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (menu)
        menu->close();
    return menu;
}

} // namespace

// Each test slot builds its own MainEnv and tears it down on return. The temporary home directory
// lives for the whole run, so every test writes user settings under it.
class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    // This runs once before all slots: user settings go to the temporary home, never to the
    // account running the tests.
    void initTestCase() { isolateUserSettings(m_home.path()); }

    void init()
    {
        // Values an earlier test wrote to the per-user store do not reach the next one; each test
        // starts with the store empty.
        QSettings(QStringLiteral("Kestor"), QStringLiteral("Catalogo")).clear();
        // Language switches change the default locale, so it is put back before each test.
        // standardDialogsFollowTheLanguage expects pt_BR when no switch is made.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    // The config column is the fragment of machine configuration that MainEnv starts with; the
    // other columns are the expected visibility. By these rows, <Deploy>FALSE</Deploy> marks
    // maintenance mode, and it hides the language menu. For example, "maintenance, only delete"
    // shows the maintenance menu through the delete right alone, while reports and languages stay
    // hidden. In end-user mode only the reports right survives. A server address shows the update
    // item, and a web address shows the web item together with the second group.
    void visibility_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("group2");
        QTest::addColumn<bool>("languages");
        QTest::newRow("end user, nothing configured")
            << QByteArray() << false << false << false << false << false << true;
        QTest::newRow("end user with server and web") << QByteArray("<FTPURL>ftp.x</FTPURL><url>http://x</url>")
                                                      << false << false << true << true << true << true;
        QTest::newRow("end user rights are dropped")
            << QByteArray("<Inclusoes>TRUE</Inclusoes><Relatorios>TRUE</Relatorios>") << false << true << false << false
            << false << true;
        QTest::newRow("maintenance without rights")
            << QByteArray("<Deploy>FALSE</Deploy>") << false << false << false << false << false << false;
        QTest::newRow("maintenance, only reports") << QByteArray("<Deploy>FALSE</Deploy><Relatorios>TRUE</Relatorios>")
                                                   << false << true << false << false << false << false;
        QTest::newRow("maintenance, only delete") << QByteArray("<Deploy>FALSE</Deploy><Exclusoes>TRUE</Exclusoes>")
                                                  << true << false << false << false << false << false;
        QTest::newRow("maintenance, web only") << QByteArray("<Deploy>FALSE</Deploy><url>https://x</url>") << false
                                               << false << false << true << true << false;
    }

    // A menu is checked through its menuAction, while actions and navigation items are checked
    // directly. The last three checks hold on every row: the RSS item and the users entry are
    // always hidden. The update item is never enabled, even on the row where it is shown.
    void visibility()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, maintenance);
        QFETCH(bool, reports);
        QFETCH(bool, update);
        QFETCH(bool, web);
        QFETCH(bool, group2);
        QFETCH(bool, languages);
        MainEnv env(config);
        env.start();
        TFormMainCatalogo *w = env.main.get();
        QCOMPARE(menuVisible(byName<QMenu>(w, "Manuteno1")), maintenance);
        QCOMPARE(byName<QAction>(w, "ActionFiltros")->isVisible(), maintenance);
        QCOMPARE(byName<QAction>(w, "Filtros1")->isVisible(), maintenance);
        QCOMPARE(w->dxNavBar1Item3->isItemVisible(), maintenance);
        QCOMPARE(menuVisible(byName<QMenu>(w, "Relatrios1")), reports);
        QCOMPARE(w->nbAtualizacao->isItemVisible(), update);
        QCOMPARE(w->nbCatalogoWEB->isItemVisible(), web);
        QCOMPARE(w->dxNavBar1Group2->isGroupVisible(), group2);
        QCOMPARE(menuVisible(byName<QMenu>(w, "Linguagem")), languages);
        QVERIFY(!w->nbItemRSS->isItemVisible());
        QVERIFY(!byName<QAction>(w, "usuarios")->isVisible());
        QVERIFY(!w->nbAtualizacao->isEnabled());
    }

    // Without a usable translation file the error box comes up, and every step of the
    // start that does not need the file still runs.
    void startWithoutAUsableTranslationFile_data()
    {
        QTest::addColumn<bool>("malformed");
        QTest::newRow("no file") << false;
        QTest::newRow("malformed file") << true;
    }

    // Both rows start in maintenance mode without rights, so every menu that needs a right must
    // stay hidden whether the translation file loaded or not.
    void startWithoutAUsableTranslationFile()
    {
        QFETCH(bool, malformed);
        MainEnv env("<Deploy>FALSE</Deploy>", malformed);
        if (malformed) {
            // The file is overwritten with XML that opens elements and never closes them, so it
            // exists but cannot be parsed.
            QFile f(env.folder.file(QStringLiteral("QuilvestaBR.xml")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<?xml version=\"1.0\"?><translation><FormMainCatalogo>");
        }
        // The skin is taken from the source tree named by the environment variable. The skin steps
        // of the start then have a file to apply, and the test can check that they ran without a
        // translation.
        const QString dist = qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/Skins");
        QDir().mkpath(env.folder.file(QStringLiteral("Skins")));
        QFile::copy(dist + QStringLiteral("/Vista.qss"), env.folder.file(QStringLiteral("Skins/Vista.qss")));
        {
            // The catcher records the text of each modal box. The error box may come up after
            // start returns, so the check waits for it instead of reading at once.
            ModalCatcher catcher;
            env.start();
            QTRY_VERIFY(!catcher.texts.isEmpty());
            // The box must name the translation file it could not use.
            QVERIFY2(catcher.texts.first().contains(QLatin1String("QuilvestaBR.xml")),
                     qPrintable(catcher.texts.first()));
        }
        // Found by name, as a user sees them.
        TFormMainCatalogo *w = env.main.get();
        // Hidden items stay hidden, and the Consultas title keeps its design text because nothing
        // translated it.
        QVERIFY(!menuVisible(byName<QMenu>(w, "Manuteno1")));
        QVERIFY(!menuVisible(byName<QMenu>(w, "Relatrios1")));
        QVERIFY(!byName<QAction>(w, "ActionConversao")->isVisible());
        QVERIFY(!byName<NavBarItem>(w, "nbItemRSS")->isItemVisible());
        QVERIFY(!byName<NavBarItem>(w, "nbAtualizacao")->isItemVisible());
        QCOMPARE(byName<QMenu>(w, "Consultas1")->title(), QStringLiteral("&Consultas"));
        // These checks confirm that the skin was applied and that the user storage holds the value
        // the schema upgrade writes (see schemaUpgradeOncePerUser). The version entry still ends
        // with the file version.
        QVERIFY(byName<SkinManager>(w, "sSkinManager1")->active());
        QCOMPARE(byName<QComboBox>(w, "Peles")->currentText(), QStringLiteral("Vista"));
        QCOMPARE(byName<XmlFileStorage>(w, "JvXmlFormPlacemnt1")->readString(QStringLiteral("Configuracao\\Att")),
                 QStringLiteral("x"));
        QVERIFY(byName<QAction>(w, "VersaoSistema")->text().endsWith(DMM->FileVersion()));

        // The exit question keeps the texts of its own window.
        ModalCatcher question;
        QStringList texts;
        // The inspect callback reads the title, the group box caption and both button texts of the
        // dialog while it is modal.
        question.inspect = [&texts](QWidget *d) {
            texts << d->windowTitle() << d->findChild<QGroupBox *>(QStringLiteral("cxGroupBox1"))->title()
                  << d->findChild<QPushButton *>(QStringLiteral("cxButton1"))->text()
                  << d->findChild<QPushButton *>(QStringLiteral("cxButton2"))->text();
        };
        w->close();
        // Four strings mean the exit dialog came up exactly once and the callback ran once.
        QCOMPARE(texts.size(), 4);
        for (const QString &t : std::as_const(texts))
            QVERIFY2(!t.trimmed().isEmpty(), qPrintable(texts.join(QLatin1Char('|'))));
        // The skin's style sheet is set on the whole application, so it is cleared here; otherwise
        // it would change how the widgets of later tests look.
        qApp->setStyleSheet(QString());
    }

    void languageOutOfRangeTranslatesNothing()
    {
        // The value 7 lies outside the three languages that languageButtons offers (0 Portuguese,
        // 1 English, 2 Spanish).
        MainEnv env {QByteArray()};
        os::writeUserInteger(QStringLiteral("Software\\Kestor\\Catalogo"), QStringLiteral("Linguagem"), 7);
        ModalCatcher catcher;
        env.start();
        // The stored id is taken as it is, without being corrected to a known language, and no
        // error box comes up for it.
        QCOMPARE(DMM->LanguageID(), 7);
        QVERIFY(catcher.texts.isEmpty());
        // No language button matches id 7, so none is checked.
        for (QAction *a : env.main->languageButtons())
            QVERIFY(!a->isChecked());
        // The design texts stay.
        QCOMPARE(byName<QMenu>(env.main, "Consultas1")->title(), QStringLiteral("&Consultas"));
        QCOMPARE(env.main->nbAtualizacao->text(), QStringLiteral("Verifica atualização"));
    }

    // The test closes the window twice: the first close is answered No, the second Yes.
    void exitQuestion()
    {
        MainEnv env {QByteArray()};
        env.start();
        {
            // With no inspect callback the catcher closes the dialog, which counts as No. The
            // close of the main window is then ignored, and it stays visible.
            ModalCatcher no; // closing the question answers No
            env.main->close();
            QVERIFY(no.classes.contains(QLatin1String("TFormExitApp")));
            QVERIFY(env.main->isVisible());
        }
        ModalCatcher yes;
        QString caption;
        // cxButton1 is the button that confirms leaving; clicking it lets the close go through.
        yes.inspect = [&caption](QWidget *w) {
            caption = w->windowTitle();
            if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cxButton1")))
                b->click();
        };
        env.main->close();
        QVERIFY(!env.main->isVisible());
        // The caption is read before the click, in the Portuguese the program starts in.
        QCOMPARE(caption, QStringLiteral("Saída do programa"));
    }

    void closingClosesThePictureViewerFirst()
    {
        MainEnv env {QByteArray()};
        env.start();
        // The viewer is a child of the main window; it is shown before the close so that the close
        // can be seen to reach it.
        auto *viewer = new TFormImagens(env.main.get());
        viewer->show();
        QVERIFY(viewer->isVisible());
        // Even when the exit is refused, the picture viewer has already been closed by the
        // attempt.
        ModalCatcher no; // the answer is No: the program stays, the viewer is gone
        env.main->close();
        QVERIFY(env.main->isVisible());
        QVERIFY(!viewer->isVisible());
    }

    // Without a stored placement the main window and the picture viewer open centred on the
    // screen; the exit question and the preferences keep a fixed frame.
    // The platform reports a window's geometry after the fact, so each check waits for the
    // geometry the window settles at rather than reading it at a moment the events decide.
    void firstShowIsCentredAndDialogsAreFixed()
    {
        MainEnv env {QByteArray()};
        env.start();
        const QPoint centre = env.main->screen()->availableGeometry().center();
        // Two pixels of tolerance, measured as a Manhattan distance, absorb the rounding when a
        // window or screen has an odd size.
        const auto centred = [centre](const QWidget &w) {
            return (w.frameGeometry().center() - centre).manhattanLength() <= 2;
        };
        // The test checks right after show and again, with retries, once the window is exposed, so
        // both the first placement and the settled one must be centred.
        QVERIFY(centred(*env.main));
        QVERIFY(QTest::qWaitForWindowExposed(env.main.get()));
        QTRY_VERIFY(centred(*env.main));
        TFormImagens viewer(env.main.get());
        viewer.show();
        QVERIFY(centred(viewer));
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QTRY_VERIFY(centred(viewer));
        viewer.close();

        // The two dialogs as the program opens them: the preferences from the navigation bar,
        // the exit question from the close.
        QList<bool> fixed;
        ModalCatcher catcher;
        // A dialog counts as fixed when its minimum size equals its maximum, so it cannot be
        // resized.
        catcher.inspect = [&fixed](QWidget *w) { fixed << (w->minimumSize() == w->maximumSize()); };
        // Item 6 opens the preferences modally; the catcher closes them, and the close that
        // follows brings up the exit question. The list order therefore proves which dialog came
        // first.
        byName<NavBarItem>(env.main, "dxNavBar1Item6")->click();
        env.main->close();
        QCOMPARE(catcher.classes, (QStringList {"TEMFForm1", "TFormExitApp"}));
        QCOMPARE(fixed, (QList<bool> {true, true}));

        // Their frames once shown and settled: the window has its fixed size.
        TEMFForm1 preferences(nullptr);
        TFormExitApp exit(nullptr);
        for (QDialog *d : std::initializer_list<QDialog *> {&preferences, &exit}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QCOMPARE(d->minimumSize(), d->maximumSize());
            // Both sizes are polled, because the platform may report the final geometry only after
            // several events.
            QTRY_COMPARE(d->size(), d->minimumSize());
            QTRY_COMPARE(d->windowHandle()->size(), d->minimumSize());
            d->close();
        }
    }

    void noExitQuestionFromReadOnlyMedia()
    {
        MainEnv env {QByteArray()};
        // The flag is static, so it is set only around the start and reset at once; later tests
        // then see the normal probe.
        TDMM::forceReadOnlyProbe = true;
        env.start();
        TDMM::forceReadOnlyProbe = false;
        // With the start treated as read-only media, the program closes without the exit question:
        // no modal dialog is caught at all.
        QVERIFY(DMM->CDROM());
        ModalCatcher catcher;
        env.main->close();
        QVERIFY(!env.main->isVisible());
        QVERIFY(catcher.classes.isEmpty());
    }

    void languageSwitch()
    {
        // The reports right and a server address make the reports menu and the update item exist,
        // so their translated texts can be checked.
        MainEnv env("<Relatorios>TRUE</Relatorios><FTPURL>ftp.x</FTPURL>");
        // An argument keeps the first start's preferences and update check away: the window
        // may become active at any point of the switch.
        const QStringList args {QStringLiteral("--sem-verificacao")};
        env.start(args);
        TFormMainCatalogo *w = env.main.get();
        QCOMPARE(byName<QMenu>(w, "Relatrios1")->title(), QStringLiteral("&Relatórios"));
        QCOMPARE(FilterTypes[0].Caption, QStringLiteral("Separador de água"));
        QVERIFY(byName<QAction>(w, "LinguagemBR")->isChecked());

        // The sub-window deletes itself on close, and the QPointer becomes null when it is
        // deleted. That shows whether the language switch closes the open windows.
        auto *child = w->mdiArea()->addSubWindow(new QWidget);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        QPointer<QMdiSubWindow> guard(child);

        // The active language again: nothing happens.
        byName<QAction>(w, "LinguagemBR")->trigger();
        // Choosing the language that is already active changes nothing, so the child window
        // survives.
        QVERIFY(guard);

        byName<QAction>(w, "LinguagemEN")->trigger();
        // The switch to English closes the child window, possibly after further events, hence the
        // retries.
        QTRY_VERIFY(!guard);
        // After the switch the test checks menu titles, navigation texts, the filter type table,
        // the version entry and the window title. The data connection must stay open through the
        // switch.
        QCOMPARE(DMM->LanguageID(), 1);
        QCOMPARE(byName<QMenu>(w, "Relatrios1")->title(), QStringLiteral("&Reports"));
        QCOMPARE(w->nbAtualizacao->text(), QStringLiteral("Check for updates"));
        QCOMPARE(w->dxNavBar1Group1->caption(), QStringLiteral("Options"));
        QCOMPARE(FilterTypes[0].Caption, QStringLiteral("Water separator"));
        QCOMPARE(FilterTypeCaption(QStringLiteral("PRECARGA")), QStringLiteral("Air conditioning"));
        QVERIFY(byName<QAction>(w, "VersaoSistema")->text().endsWith(QStringLiteral(": ") + DMM->FileVersion()));
        QVERIFY(w->windowTitle().contains(QLatin1String("Filter Catalogue")));
        QVERIFY(DMM->GetConnection()->connected());

        QStringList buttons;
        ModalCatcher catcher;
        // Every button text of the confirmation box is gathered, so the standard Yes and No
        // buttons can be seen to follow the new language.
        catcher.inspect = [&buttons](QWidget *box) {
            for (auto *b : box->findChildren<QAbstractButton *>())
                buttons << b->text();
        };
        Confirm(QStringLiteral("?"));
        QVERIFY2(buttons.contains(QStringLiteral("&Yes")) && buttons.contains(QStringLiteral("&No")),
                 qPrintable(buttons.join(',')));
        // ReadLanguage must already return the new id before the program stops.
        QCOMPARE(ReadLanguage(), 1);

        // Stored for the next start.
        env.stop();
        // The restart uses the same argument. English comes back both as the id and as the checked
        // menu entry.
        env.start(args);
        QCOMPARE(DMM->LanguageID(), 1);
        QVERIFY(byName<QAction>(env.main, "LinguagemEN")->isChecked());
    }

    // Every key that a menu entry's shortcut and a menu title's mnemonic both claim does what the
    // entry says; every other mnemonic opens its menu, also after F10 or Alt alone.
    void menuKeys_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Portuguese") << 0;
        QTest::newRow("English") << 1;
        QTest::newRow("Spanish") << 2;
    }

    void menuKeys()
    {
        QFETCH(int, language);
        // A warning containing "Ambiguous" fails the test, so two entries that claim the same key
        // cannot pass silently.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous")));
        MainEnv env("<Deploy>FALSE</Deploy><Inclusoes>TRUE</Inclusoes><Relatorios>TRUE</Relatorios>");
        // The exit entry opens the exit question; closing it answers No, so the window survives
        // that key.
        ModalCatcher no; // the exit entry asks; the answer is No
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(), true);
        // Index 1 or 2 of the language buttons switches to English or Spanish; row 0 stays in
        // Portuguese.
        if (language != 0)
            env.main->languageButtons().at(language)->trigger();
        QMenuBar *bar = env.main->menuBar();

        QList<QAction *> entries;
        reachableEntries(bar->actions(), &entries);
        QList<QKeySequence> keys;
        QMap<QString, QMenu *> menus;
        // Keys are gathered in two passes: first the mnemonic of each visible title with a menu,
        // mapped by its text to that menu; then each shortcut of a reachable entry that is not
        // already in the list.
        for (QAction *top : bar->actions()) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(top->text());
            if (top->isVisible() && top->menu() && !mnemonic.isEmpty()) {
                keys << mnemonic;
                menus.insert(mnemonic.toString(), top->menu());
            }
        }
        for (QAction *a : entries)
            for (const QKeySequence &k : a->shortcuts())
                if (!keys.contains(k))
                    keys << k;
        // If no title had a mnemonic, the loop below would test no menus at all.
        QVERIFY(!menus.isEmpty());

        for (const QKeySequence &key : keys) {
            // If several entries share a key, the last one in menu order is kept.
            QAction *entry = nullptr;
            for (QAction *a : entries)
                if (a->shortcuts().contains(key))
                    entry = a;
            // When no entry owns the key, the spy watches a spare action instead, so the spy
            // always has an object to watch.
            QSignalSpy triggered(entry ? entry : new QAction(this), &QAction::triggered);
            // The window is activated again on each round, because the previous key may have
            // opened a sub-window or a dialog.
            env.main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(env.main.get()));
            press(key);
            QMenu *open = takeOpenMenu();
            // Example: if Alt+R is both a title's mnemonic and an entry's shortcut, the entry is
            // found. Its trigger must then fire exactly once, no menu may open, and the bar must
            // keep neither focus nor a keyboard title.
            if (entry) {
                QVERIFY2(triggered.count() == 1, qPrintable(key.toString()));
                QVERIFY2(!open, qPrintable(key.toString()));
                // The Alt of a shortcut is no Alt alone: the keyboard stays where it was.
                QVERIFY2(!bar->hasFocus(), qPrintable(key.toString()));
                QVERIFY2(!byName<KeyboardMenuBar>(env.main, "dxBarManager1Bar1")->keyboardTitle(),
                         qPrintable(key.toString()));
            } else {
                QVERIFY2(open == menus.value(key.toString()), qPrintable(key.toString()));
            }
            // Windows opened by an entry are closed, and the test waits until none are left, so
            // the next key reaches the main window.
            env.area()->closeAllSubWindows();
            QTRY_VERIFY(env.area()->subWindowList().isEmpty());
        }

        // The menu of a clashing mnemonic is still there through the keyboard.
        for (QAction *top : bar->actions()) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(top->text());
            if (!top->isVisible() || !top->menu() || mnemonic.isEmpty())
                continue;
            const Qt::Key letter = mnemonic[0].key();
            QTest::keyClick(env.main.get(), Qt::Key_F10);
            QTest::keyClick(QApplication::focusWidget(), letter);
            QVERIFY2(takeOpenMenu() == top->menu(), qPrintable(top->text()));
            QTest::keyClick(env.main.get(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyClick(QApplication::focusWidget(), letter);
            QVERIFY2(takeOpenMenu() == top->menu(), qPrintable(top->text()));
        }
    }

    // F10 and Alt alone put the keyboard on the first title, which the bar paints as selected;
    // the arrows move over the titles, Down opens one, and leaving the menu (Escape, Alt again,
    // the menu closed) ends the highlight.
    void keyboardTitleIsHighlighted_data() { addSkinRows(); }

    void keyboardTitleIsHighlighted()
    {
        QFETCH(QString, skin);
        MainEnv env {QByteArray()};
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(), true);
        // The guard clears the application's style sheet when the test leaves, even when a check
        // fails.
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        env.useShippedSkin(skin);
        // An empty skin row means no style sheet at all, so the plain look is tested too.
        QCOMPARE(qApp->styleSheet().isEmpty(), skin.isEmpty());
        auto *bar = byName<KeyboardMenuBar>(env.main, "dxBarManager1Bar1");
        QVector<QAction *> titles;
        for (QAction *a : bar->actions())
            if (a->isVisible() && !a->isSeparator())
                titles << a;
        QVERIFY(titles.size() >= 2);
        // The look of a title is a grab of its rectangle on the bar; a highlighted title must
        // differ from the plain grab.
        const auto titleLook = [bar](QAction *title) { return bar->grab(bar->actionGeometry(title)).toImage(); };
        const QImage plain = titleLook(titles[0]);

        QTest::keyClick(env.main.get(), Qt::Key_F10);
        QCOMPARE(bar->keyboardTitle(), titles[0]);
        QVERIFY(bar->hasFocus());
        QVERIFY(titleLook(titles[0]) != plain);
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->keyboardTitle(), titles[1]);
        QCOMPARE(titleLook(titles[0]), plain);
        // From the second title, the first Left returns to the first title and the next one wraps
        // around to the last.
        QTest::keyClick(bar, Qt::Key_Left);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(bar->keyboardTitle(), titles.last());
        QTest::keyClick(bar, Qt::Key_Escape);
        // Escape clears the keyboard title, maybe after further events, and gives focus away from
        // the bar.
        QTRY_VERIFY(!bar->keyboardTitle());
        QVERIFY(!bar->hasFocus());

        QTest::keyClick(env.main.get(), Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(bar->keyboardTitle(), titles[0]);
        // Alt alone again leaves the bar, as Escape does.
        QTest::keyClick(bar, Qt::Key_Alt, Qt::AltModifier);
        QTRY_VERIFY(!bar->keyboardTitle());
        QVERIFY(!bar->hasFocus());
        QCOMPARE(titleLook(titles[0]), plain);

        QTest::keyClick(env.main.get(), Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(bar->keyboardTitle(), titles[0]);
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->keyboardTitle(), titles[1]);
        QTest::keyClick(bar, Qt::Key_Left);
        QVERIFY(titleLook(titles[0]) != plain);
        // Down opens the menu of the title the keyboard is on, here the first one again. Once that
        // menu is open, the bar's own highlight ends.
        QTest::keyClick(bar, Qt::Key_Down);
        QCOMPARE(takeOpenMenu(), titles[0]->menu());
        QTRY_VERIFY(!bar->keyboardTitle());
        QCOMPARE(titleLook(titles[0]), plain);
    }

    // One Escape closes a menu opened by its title's key or by the mouse and gives the keyboard
    // back to the field it was in: no title stays highlighted, and the next letters typed go
    // into the field.
    void escapeGivesTheKeyboardBack_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Portuguese") << 0;
        QTest::newRow("English") << 1;
        QTest::newRow("Spanish") << 2;
    }
    void escapeGivesTheKeyboardBack()
    {
        QFETCH(int, language);
        MainEnv env("<Deploy>FALSE</Deploy><Inclusoes>TRUE</Inclusoes><Relatorios>TRUE</Relatorios>");
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(), true);
        if (language != 0)
            env.main->languageButtons().at(language)->trigger();
        auto *bar = byName<KeyboardMenuBar>(env.main, "dxBarManager1Bar1");
        // The lookup opens as the active sub-window, and its field LblEdit1 is where the typed
        // letters are expected to land.
        byName<QAction>(env.main, "ActionConsultaConversao")->trigger();
        QWidget *lookup = env.area()->activeSubWindow()->widget();
        auto *edit = byName<QLineEdit>(lookup, "LblEdit1");
        // The lookup's own Alt keys are its own.
        QList<QKeySequence> own;
        // Mnemonics of the lookup's buttons and labels go to the lookup, so titles with one of
        // those keys are skipped.
        for (auto *b : lookup->findChildren<QAbstractButton *>())
            own << QKeySequence::mnemonic(b->text());
        for (auto *l : lookup->findChildren<QLabel *>())
            own << QKeySequence::mnemonic(l->text());
        QStringList titles;
        for (QAction *title : bar->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(title->text());
            if (!title->isVisible() || !title->menu() || key.isEmpty() || own.contains(key))
                continue;
            // Each title is tried twice: once by its key, once by a mouse click at the centre of
            // its rectangle.
            for (bool mouse : {false, true}) {
                const QString how = title->text() + (mouse ? QStringLiteral(" by the mouse") : QString());
                // The field is emptied first, so the check after Escape sees only the letters
                // typed in this round.
                edit->clear();
                env.main->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(env.main.get()));
                // Setting the active window explicitly, beyond asking for activation, keeps the
                // later focus checks from depending on when the window manager acts.
                QApplication::setActiveWindow(env.main.get());
                edit->setFocus();
                QVERIFY(edit->hasFocus());
                if (mouse)
                    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
                else
                    QTest::keyClick(edit, key[0].key(), key[0].keyboardModifiers());
                // A title whose key another claims too is reached otherwise (menuKeys).
                if (!QTest::qWaitFor([&] { return QApplication::activePopupWidget() == title->menu(); }, 200)) {
                    // A menu that does not open within 200 ms may only come from a key that
                    // another owner claims. The mouse must always open it, and the reports menu
                    // must open by key as well. The break skips the mouse round for that title.
                    QVERIFY2(!mouse && title->menu()->objectName() != QLatin1String("Relatrios1"), qPrintable(how));
                    break;
                }
                // Only menus opened by a key are counted; the final check relies on that count.
                if (!mouse)
                    titles << title->menu()->objectName();
                // One Escape must close the menu, give focus back to the field and leave no active
                // title, keyboard title or popup behind.
                QTest::keyClick(title->menu(), Qt::Key_Escape);
                QVERIFY2(edit->hasFocus(), qPrintable(how));
                QVERIFY2(!bar->activeAction() && !bar->keyboardTitle() && !QApplication::activePopupWidget(),
                         qPrintable(how));
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("CD"));
                QCOMPARE(edit->text(), QStringLiteral("CD"));
            }
        }
        // "Relatórios" (Alt+R) among them in Portuguese.
        QVERIFY2((language != 0 || titles.contains(QStringLiteral("Relatrios1"))) && titles.size() >= 2,
                 qPrintable(titles.join(QLatin1Char(','))));
    }

    // No caption of the navigation bar loses letters at its design width: one too wide for the
    // bar goes onto a second line, and the item grows to hold it.
    void navigationCaptionsFit_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Portuguese") << 0;
        QTest::newRow("English") << 1;
        QTest::newRow("Spanish") << 2;
    }

    void navigationCaptionsFit()
    {
        QFETCH(int, language);
        // All rights are granted in maintenance mode, so the navigation bar shows as many items as
        // it can.
        MainEnv env("<Deploy>FALSE</Deploy><Inclusoes>TRUE</Inclusoes><Alteracoes>TRUE</Alteracoes>"
                    "<Exclusoes>TRUE</Exclusoes><Relatorios>TRUE</Relatorios>");
        env.startDataModule();
        env.createMain();
        env.showMain(QSize(), true);
        if (language != 0)
            env.main->languageButtons().at(language)->trigger();
        // Pending events run first, so the items are laid out in the new language before they are
        // measured.
        QCoreApplication::processEvents();
        int broken = 0;
        for (NavBarItem *item : env.main->findChildren<NavBarItem *>()) {
            if (!item->isVisible())
                continue;
            // shownText returns the caption as the item draws it at that width, with line breaks
            // where it wraps.
            const QStringList lines = item->shownText(item->width()).split(u'\n');
            for (const QString &line : lines)
                QVERIFY2(item->fontMetrics().horizontalAdvance(line) < item->width(), qPrintable(line));
            if (lines.size() > 1) {
                ++broken;
                // A wrapped item must be tall enough for all its lines plus the icon. For example,
                // two lines at 16 px spacing with a 32 px icon need at least 64 px. The check
                // retries because the item grows only after layout.
                QTRY_VERIFY(item->height()
                            >= lines.size() * item->fontMetrics().lineSpacing() + item->iconSize().height());
            }
        }
        // "Manutenção de Conversões" is wider than the bar at its design width.
        if (language == 0)
            QVERIFY(broken > 0);
    }

    // Messages of the windows come from the translation files, in the interface language.
    void windowMessagesFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("picture");
        // The expected texts quote the offending value, "XX" for the position and "../x.jpg" for
        // the picture, as the windows insert them.
        QTest::newRow("Portuguese") << 0 << QStringLiteral("A posição de filtro \"XX\" não existe.")
                                    << QStringLiteral(
                                           "A imagem \"../x.jpg\" não está na pasta de imagens e não pode ser aberta.");
        QTest::newRow("English") << 1 << QStringLiteral("The filter position \"XX\" does not exist.")
                                 << QStringLiteral(
                                        "The picture \"../x.jpg\" is not in the pictures folder and cannot be opened.");
        QTest::newRow("Spanish")
            << 2 << QStringLiteral("La posición de filtro \"XX\" no existe.")
            << QStringLiteral("La imagen \"../x.jpg\" no está en la carpeta de imágenes y no se puede abrir.");
    }

    void windowMessagesFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, position);
        QFETCH(QString, picture);
        MainEnv env {QByteArray()};
        env.start();
        if (language != 0)
            env.main->languageButtons().at(language)->trigger();
        ModalCatcher catcher;
        // A filter position that does not exist makes FormActivate show the position message. The
        // window is deleted once that message has been caught.
        auto *usage = new TFormConsultaConversao3;
        usage->Aplic1Column = QStringLiteral("XX");
        usage->FormActivate();
        delete usage;
        TFormImagens viewer;
        // A path leading out of the pictures folder makes the viewer show the second message. The
        // catcher must hold both texts, in order, in the chosen language.
        viewer.ShowPicture(QStringLiteral("../x.jpg"));
        QCOMPARE(catcher.texts, (QStringList {position, picture}));
    }

    // Qt's own dialogs (here the picture list editor's file dialog) speak the interface
    // language, and change with it: texts, file and folder types, sizes and dates (in English,
    // as Qt writes them).
    void standardDialogsFollowTheLanguage_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QStringList>("texts"); // "Look in", "File name", Cancel, "All Files"
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("folderType"); // empty: Qt's own
        QTest::addColumn<QString>("date");       // empty: Qt's own
        // The switches are indices of the language buttons, applied in order; "back to Portuguese"
        // goes through Spanish first. In the size column, 1500 bytes shown as 1500/1024 gives 1.46
        // KiB, written with the decimal separator of the locale. The Portuguese row expects a
        // four-digit year, the Spanish row a two-digit one.
        QTest::newRow("Portuguese") << QList<int> {}
                                    << QStringList {"Procurar em:", "&Nome do arquivo:", "Cancelar",
                                                    "Todos os arquivos (*)"}
                                    << "pt_BR"
                                    << "1,46 KiB"
                                    << "Pasta"
                                    << "16/12/2026 17:53";
        QTest::newRow("English") << QList<int> {1} << QStringList {"Look in:", "File &name:", "Cancel", "All Files (*)"}
                                 << "en_US"
                                 << "1.46 KiB"
                                 << ""
                                 << "";
        QTest::newRow("Spanish after English")
            << QList<int> {1, 2} << QStringList {"Ver en:", "&Nombre de fichero:", "Cancelar", "Todos los ficheros (*)"}
            << "es_ES"
            << "1,46 KiB"
            << "Carpeta"
            << "16/12/26 17:53";
        QTest::newRow("back to Portuguese")
            << QList<int> {2, 0}
            << QStringList {"Procurar em:", "&Nome do arquivo:", "Cancelar", "Todos os arquivos (*)"} << "pt_BR"
            << "1,46 KiB"
            << "Pasta"
            << "16/12/2026 17:53";
    }
    void standardDialogsFollowTheLanguage()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QStringList, texts);
        QFETCH(QString, locale);
        QFETCH(QString, size);
        QFETCH(QString, folderType);
        QFETCH(QString, date);
        MainEnv env {QByteArray()};
        // The picture is 1500 bytes, which sets the size column the rows expect.
        env.folder.writeRaw(QStringLiteral("medida.jpg"), QByteArray(1500, 'x'));
        {
            QFile picture(env.folder.file(QStringLiteral("medida.jpg")));
            QVERIFY(picture.open(QIODevice::ReadWrite));
            // A fixed modification time makes the date column predictable.
            QVERIFY(picture.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(17, 53, 6)),
                                        QFileDevice::FileModificationTime));
        }
        // The folder gives the dialog a directory row, so its type text can be checked.
        QVERIFY(QDir(env.folder.path()).mkpath(QStringLiteral("Medidas")));
        env.start();
        for (int language : switches)
            env.main->languageButtons().at(language)->trigger();
        QCOMPARE(QLocale().name(), locale);
        // The type comes from the shared MIME database after the switch, so it follows the current
        // language. The Portuguese text is checked only for pt_BR.
        const QString type = QMimeDatabase().mimeTypeForName(QStringLiteral("image/jpeg")).comment();
        if (locale == QLatin1String("pt_BR"))
            QCOMPARE(type, QStringLiteral("Imagem JPEG"));
        QString shownSize, shownType, shownFolderType, qtFolderType, shownDate, qtDate;
        TFormFiltros editor;
        TFormFiltrosImagens pictures(&editor);
        pictures.show();
        QStringList seen;
        ModalCatcher catcher;
        catcher.inspect = [&](QWidget *w) {
            // Only the file dialog is examined; any other modal box that comes up is ignored.
            if (!qobject_cast<QFileDialog *>(w))
                return;
            seen << w->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text()
                 << w->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text();
            // The row of the file, once the folder is read.
            auto *view = w->findChild<QTreeView *>();
            auto *proxy = view ? qobject_cast<QAbstractProxyModel *>(view->model()) : nullptr;
            auto *files = proxy ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
            const QString path = QDir(DMM->AppPath()).filePath(QStringLiteral("medida.jpg"));
            // The file system model fills in its rows asynchronously, so the test waits up to five
            // seconds for the file's size column. Without a row the shown values stay empty, and
            // the comparisons below fail.
            if (files && QTest::qWaitFor([&] { return !files->index(path, 1).data().toString().isEmpty(); }, 5000)) {
                const QModelIndex row = proxy->mapFromSource(files->index(path));
                shownSize = row.siblingAtColumn(1).data().toString();
                shownType = row.siblingAtColumn(2).data().toString();
                shownDate = row.siblingAtColumn(3).data().toString();
                qtDate = files->index(path, 3).data().toString();
                const QString folder = QDir(DMM->AppPath()).filePath(QStringLiteral("Medidas"));
                QVERIFY(QTest::qWaitFor([&] { return !files->index(folder, 2).data().toString().isEmpty(); }, 5000));
                shownFolderType = proxy->mapFromSource(files->index(folder, 2)).data().toString();
                qtFolderType = files->index(folder, 2).data().toString();
            }
            // Every push button except Open is recorded, which in practice leaves Cancel.
            for (auto *b : w->findChildren<QPushButton *>())
                if (b->text() != QFileDialog::tr("&Open"))
                    seen << b->text();
            // The "All Files" filter is read through the translation now installed for
            // QFileDialog, not from the dialog's widgets.
            seen << QFileDialog::tr("All Files (*)");
        };
        QTest::mouseClick(byName<QPushButton>(pictures, "btnAdicionar"), Qt::LeftButton);
        QCOMPARE(seen, texts);
        QCOMPARE(shownSize, size);
        QCOMPARE(shownType, type);
        QCOMPARE(shownFolderType, folderType.isEmpty() ? QStringLiteral("Folder") : folderType);
        // The folder type the dialog shows must match what the file system model reports.
        QCOMPARE(shownFolderType, qtFolderType);
        QVERIFY(!qtDate.isEmpty());
        // Qt's own date while the system's locale speaks English too; an English one otherwise.
        const bool englishSystem =
            QLocale::system().language() == QLocale::C || QLocale::system().language() == QLocale::English;
        const QString english =
            englishSystem ? qtDate
                          : QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(QDateTime(QDate(2026, 12, 16), QTime(17, 53, 6)), QLocale::ShortFormat);
        QCOMPARE(shownDate, date.isEmpty() ? english : date);
    }

    void missingLanguageFileFallsBackToPortuguese()
    {
        MainEnv env {QByteArray()};
        // Without the English file, the switch has nothing to load texts from.
        QFile::remove(env.folder.file(QStringLiteral("QuilvestaEN.xml")));
        env.start();
        byName<QAction>(env.main, "LinguagemEN")->trigger();
        // The id still changes to 1, yet the file-driven title and the item text set in code both
        // stay in Portuguese.
        QCOMPARE(DMM->LanguageID(), 1);
        QCOMPARE(byName<QMenu>(env.main, "Consultas1")->title(), QStringLiteral("&Consultas"));
        // Texts chosen in code follow the language id.
        QCOMPARE(env.main->dxNavBar1Item6->text(), QStringLiteral("Preferências"));
    }

    void schemaUpgradeOncePerUser()
    {
        MainEnv env("<Deploy>FALSE</Deploy>");
        env.start();
        // The audit file for today is the one the start writes to.
        const QString audit = DMM->Audit().dayFileName(QDate::currentDate());
        auto lines = [&audit] {
            QFile f(audit);
            // Lines are counted by their CRLF endings; an unreadable file counts as zero.
            return f.open(QIODevice::ReadOnly) ? f.readAll().count("\r\n") : 0;
        };
        // The first start of this user writes eleven audit lines.
        QCOMPARE(lines(), 11);
        env.stop();
        {
            // A read-only storage object reads the user file without rewriting it, and the
            // upgrade's marker value must be there.
            XmlFileStorage s;
            s.setReadOnly(true);
            s.setFileName(env.userFile());
            QCOMPARE(s.readString(QStringLiteral("Configuracao\\Att")), QStringLiteral("x"));
        }
        env.start();
        // The second start adds no lines, so the upgrade does not run again once the marker is
        // stored.
        QCOMPARE(lines(), 11);
    }

    void updatedAlert_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown"); // the alert's text; empty: none
        // Only the single argument "/updated", in exactly that case, brings the success alert. A
        // second argument or a different case brings none, while "/updatefailed" brings its own
        // message.
        QTest::newRow("one argument") << QStringList {"/updated"} << "Programa atualizado com sucesso!";
        QTest::newRow("two arguments") << QStringList {"/updated", "x"} << "";
        QTest::newRow("other case") << QStringList {"/UPDATED"} << "";
        QTest::newRow("replacement failed")
            << QStringList {"/updatefailed"}
            << "A atualização do programa falhou; a versão anterior continua instalada.";
    }

    void updatedAlert()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        MainEnv env {QByteArray()};
        env.start(args);
        // Alerts are looked up as children of the main window; one must exist exactly when a text
        // is expected.
        const auto alerts = env.main->findChildren<AlertWindow *>();
        QCOMPARE(!alerts.isEmpty(), !shown.isEmpty());
        if (!shown.isEmpty())
            QVERIFY2(alerts.first()->currentText().contains(shown), qPrintable(alerts.first()->currentText()));
    }

    void damagedUserSettingsAreKept()
    {
        MainEnv env {QByteArray()};
        // The XML opens elements and never closes them, so the file cannot be parsed.
        const QByteArray damaged = "<?xml version=\"1.0\"?><MainRoot><Configuracao><Att>";
        QFile f(env.userFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();
        ModalCatcher catcher;
        env.start();
        QTRY_VERIFY(!catcher.texts.isEmpty());
        env.stop();
        // Exactly one backup matching Quilvesta_*.bak must exist, holding the damaged bytes
        // unchanged.
        const QStringList copies = QDir(env.folder.path()).entryList({QStringLiteral("Quilvesta_*.bak")});
        QCOMPARE(copies.size(), 1);
        QFile copy(env.folder.file(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);
        // The new file is whole again.
        XmlFileStorage s;
        s.setReadOnly(true);
        s.setFileName(env.userFile());
        QCOMPARE(s.readString(QStringLiteral("Configuracao\\Att")), QStringLiteral("x"));
    }

    // A link planted as the user settings file: neither copied nor written through; the
    // run goes on with the defaults.
    void userSettingsLinkIsNotFollowed()
    {
        MainEnv env {QByteArray()};
        const QString victim = env.folder.file(QStringLiteral("victim"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("precious\n");
        v.close();
        // The user settings path becomes a symbolic link to another file before the start.
        QVERIFY(QFile::link(victim, env.userFile()));
        ModalCatcher catcher;
        env.start();
        QTRY_VERIFY(!catcher.texts.isEmpty());
        // The box text must mention the link.
        QVERIFY2(catcher.texts.first().contains(QLatin1String("link")), qPrintable(catcher.texts.first()));
        env.stop();
        // After the run the path is still a link, no backup was made, and the file it points to
        // keeps its bytes.
        QVERIFY(QFileInfo(env.userFile()).isSymLink());
        QVERIFY(QDir(env.folder.path()).entryList({QStringLiteral("Quilvesta_*.bak")}).isEmpty());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("precious\n"));
    }

    // A disk that is full at exit: the box says so, and the old settings file stays whole.
    void userSettingsThatCannotBeSavedAreReported()
    {
        MainEnv env {QByteArray()};
        env.start();
        env.stop();
        // The first run creates the settings file, and its bytes are the reference the last check
        // compares against.
        const QByteArray before = readBytes(env.userFile());
        QVERIFY(!before.isEmpty());
        env.start();
        // A 300-character value makes the file to be saved larger than the one already on disk.
        byName<XmlFileStorage>(env.main.get(), "JvXmlFormPlacemnt1")
            ->writeString(QStringLiteral("Configuracao\\x"), QString(300, QLatin1Char('x')));
        ModalCatcher catcher;
        {
            // The size limit is in force only while the program stops, so it catches the save at
            // exit and nothing else.
            const FileSizeLimit full(64);
            env.stop();
        }
        // Exactly one box reports the failure, and the file on disk stays byte for byte as before.
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY2(catcher.texts.first().contains(QStringLiteral("não foram gravadas")),
                 qPrintable(catcher.texts.first()));
        QCOMPARE(readBytes(env.userFile()), before);
    }

    // Maintenance mode with an unwritable per-user store and a full disk: the language
    // fallback cannot save, the error leaves the constructor, and the machine
    // configuration is untouched.
    void failedLanguageFallbackKeepsTheConfiguration()
    {
        MainEnv env("<Deploy>FALSE</Deploy><Inclusoes>TRUE</Inclusoes>");
        // The per-user store is removed and a directory is created at its path, so nothing can be
        // written there. The guard removes that directory when the test ends.
        const QString userFile = QSettings(QStringLiteral("Kestor"), QStringLiteral("Catalogo")).fileName();
        QFile::remove(userFile);
        QVERIFY(QDir().mkpath(userFile));
        const auto unblock = qScopeGuard([&] { QDir(userFile).removeRecursively(); });
        const QByteArray before = readBytes(env.folder.file(QStringLiteral("Quilvesta.xml")));
        // The data module is created directly, and the window is then built by hand so that its
        // constructor can be observed throwing.
        env.dm = std::make_unique<TDMM>(env.folder.path());
        DMM = env.dm.get();
        {
            const FileSizeLimit full(64);
            // Under the size limit, the constructor must throw Exception.
            QVERIFY_THROWS_EXCEPTION(Exception, TFormMainCatalogo());
        }
        // The global window pointer must stay null after the failure, and the machine
        // configuration must keep its bytes.
        QVERIFY(!FormMainCatalogo);
        QCOMPARE(readBytes(env.folder.file(QStringLiteral("Quilvesta.xml"))), before);
    }

    void placementAndStoredPropertiesComeBack()
    {
        MainEnv env {QByteArray()};
        env.start();
        // A view value of 13 and a style value of 2 are set. They are stored when the window
        // closes with Yes and are read back on the next start.
        env.main->dxNavBar1->setView(13);
        env.main->dxBarManager1->setStyle(2);
        {
            ModalCatcher yes;
            yes.inspect = [](QWidget *w) {
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cxButton1")))
                    b->click();
            };
            env.main->close();
        }
        env.stop();
        env.start();
        QCOMPARE(env.main->dxNavBar1->view(), 13);
        QCOMPARE(env.main->dxBarManager1->style(), 2);
        // After the restart, the menu entries that stand for these values must be checked.
        QVERIFY(byName<QAction>(env.main, "bardxNavBarOffice11NavigatorPaneView")->isChecked());
        QVERIFY(byName<QAction>(env.main, "bar_bmsFlat")->isChecked());
    }

    void skinsAreListedAndApplied()
    {
        MainEnv env {QByteArray()};
        const QString dist = qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/Skins");
        QDir().mkpath(env.folder.file(QStringLiteral("Skins")));
        // Two skin files are copied from the source tree; both must be listed, and Vista must
        // start selected.
        QFile::copy(dist + QStringLiteral("/Vista.qss"), env.folder.file(QStringLiteral("Skins/Vista.qss")));
        QFile::copy(dist + QStringLiteral("/Areia.qss"), env.folder.file(QStringLiteral("Skins/Areia.qss")));
        env.start();
        QCOMPARE(env.main->Peles->count(), 2);
        QCOMPARE(env.main->Peles->currentText(), QStringLiteral("Vista"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        // Selecting a skin by index applies it at once; the data module's skin name changes
        // without any further step.
        env.main->Peles->setCurrentIndex(env.main->Peles->findText(QStringLiteral("Areia")));
        QCOMPARE(DMM->SkinName(), QStringLiteral("Areia"));
        // The application-wide style sheet is cleared so the skin does not change later tests.
        qApp->setStyleSheet(QString());
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
