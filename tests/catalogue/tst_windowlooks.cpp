// What a user meets in the windows, in every skin and language: accelerators that press one
// control each, texts that fit their columns and captions, design column widths.
// With QV_LOOK_DIR set, each window looked at is also saved there as a picture.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "platform/db/ClientDataSet.h"
#include "platform/widgets/NavBar.h"

#include "core/ConversionStore.h"
#include "core/Messages.h"
#include "core/WindowTools.h"

#include "catalogue/ConversionList.h"
#include "catalogue/FilterDataSheet.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/MainVariables.h"
#include "catalogue/PickList.h"

#include "tests/catalogue/MainFixture.h"

namespace {

// The rights text the shared main environment is built with: each tag but Deploy is TRUE, so the
// lists and editors the tests open offer their new, change, delete and report controls.
const QByteArray kAllRights = "<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Alteracoes>TRUE</Alteracoes>\n"
                              "<Exclusoes>TRUE</Exclusoes>\n<Relatorios>TRUE</Relatorios>\n";

// Object names of the main window's language actions; look() triggers one by name, and every
// per-language test makes one data row from each entry.
const char *const kLanguages[] = {"LinguagemBR", "LinguagemEN", "LinguagemES"};

// Does nothing unless QV_LOOK_DIR names a folder, so a plain run writes no files; the picture is
// saved there as name plus ".png".
void saveLook(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("QV_LOOK_DIR");
    if (folder.isEmpty())
        return;
    // A window inside the MDI area is grabbed through its sub-window, so the picture shows the
    // frame and title bar too; a window outside the area is grabbed as it is.
    QWidget *shown = ChildWindows::SubWindowOf(w) ? static_cast<QWidget *>(ChildWindows::SubWindowOf(w)) : w;
    shown->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A control that answers to an Alt key: a button, a label with a buddy, a group box, or one tab.
struct KeyOwner {
    // A QPointer, so a control that a key press deletes reads as null later instead of dangling.
    QPointer<QWidget> control;
    // The tab's index when control is a tab bar; -1 for every other kind of control.
    int tab = -1;
    // The full text with its '&' marker, kept for the messages.
    QString text;
};

// The controls of one window shown now, by the Alt key each claims.
QMap<QString, QList<KeyOwner>> keyOwners(QWidget *window)
{
    QMap<QString, QList<KeyOwner>> owners;
    // QKeySequence::mnemonic returns Alt plus the letter after a single '&'; a text with no
    // marker, or only "&&", gives an empty sequence and claims no key. For example "&Ok" is filed
    // under "Alt+O".
    const auto add = [&owners](QWidget *w, const QString &text, int tab = -1) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()].append({w, tab, text});
    };
    // findChildren is recursive, so nested controls count. isVisibleTo(window) keeps only what
    // shows now, which leaves out the hidden pages of tab widgets. Other top-level windows
    // parented here are skipped because their keys do not compete with this window's.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || (w->isWindow() && w != window))
            continue;
        // QAbstractButton comes first, so push, tool, radio and check buttons all count as
        // buttons. A label counts only with a buddy, since only then does its key move the focus.
        // A tab bar adds each visible tab with its index.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b, b->text());
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            add(label, label->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            add(group, group->title());
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    add(tabs, tabs->tabText(i), i);
    }
    return owners;
}

// The controls of one window that claim the same Alt key, as "Alt+X: a, b".
QStringList mnemonicClashes(QWidget *window)
{
    // The map is sorted by key text, so clashes come out in key order.
    const QMap<QString, QList<KeyOwner>> owners = keyOwners(window);
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        // A key claimed by a single control is how it should be.
        if (it.value().size() < 2)
            continue;
        // Each owner reads as object name, " tab" for a tab, then its text: buttons named a and b
        // with "&Ok" and "&Open" give Alt+O: a "&Ok", b "&Open".
        QStringList who;
        for (const KeyOwner &o : it.value())
            who << QStringLiteral("%1 \"%2\"")
                       .arg(o.control->objectName() + (o.tab >= 0 ? QStringLiteral(" tab") : QString()), o.text);
        clashes << it.key() + QStringLiteral(": ") + who.join(QStringLiteral(", "));
    }
    return clashes;
}

// The Alt keys of the main menu: its titles' mnemonics and its entries' Alt shortcuts.
QList<QKeySequence> menuAltKeys(QMenuBar *bar)
{
    QList<QKeySequence> keys;
    // A std::function, so the lambda can call itself for submenus. An invisible action is skipped
    // together with its whole submenu.
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (!a->isVisible())
                continue;
            if (QMenu *menu = a->menu())
                walk(menu->actions());
            // Only a one-chord shortcut whose modifiers are exactly Alt counts; Alt+Shift or
            // Ctrl+Alt do not, and a key already listed is not added again.
            for (const QKeySequence &k : a->shortcuts())
                if (k.count() == 1 && k[0].keyboardModifiers() == Qt::AltModifier && !keys.contains(k))
                    keys << k;
        }
    };
    // Menu titles come first: a visible title that opens a menu and has a mnemonic adds its Alt
    // key.
    for (QAction *title : bar->actions()) {
        const QKeySequence k = QKeySequence::mnemonic(title->text());
        if (title->isVisible() && title->menu() && !k.isEmpty() && !keys.contains(k))
            keys << k;
    }
    // The walk starts at the bar again, so the titles' own shortcuts and every entry below them
    // are searched.
    walk(bar->actions());
    return keys;
}

// Clashes of the window on each page of its tab widgets.
QStringList clashesOnEveryPage(QWidget *window)
{
    // The window as shown gives the first clashes; then each tab widget turns through all its
    // pages. The string check keeps a clash seen on several pages to one line.
    QStringList clashes = mnemonicClashes(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // Changing the page changes what isVisibleTo reports, and with it the controls
            // keyOwners finds.
            tabs->setCurrentIndex(i);
            for (const QString &c : mnemonicClashes(window))
                if (!clashes.contains(c))
                    clashes << c;
        }
        // Each tab widget is put back on its page, so the window is left as it was found for
        // whatever looks at it next.
        tabs->setCurrentIndex(current);
    }
    return clashes;
}

// Texts of a grid that its columns cut: titles, and the cells of the rows shown.
QStringList cutTexts(QTableView *grid)
{
    // A title is cut when its header section is narrower than the section's size hint. A column's
    // cells are looked at only when the view's size hint for the column is wider than the column;
    // then every model row is measured with its delegate.
    QStringList cut;
    QHeaderView *header = grid->horizontalHeader();
    QAbstractItemModel *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const int width = header->sectionSize(c);
        if (header->sectionSizeHint(c) > width)
            cut << model->headerData(c, Qt::Horizontal).toString();
        // QTableView declares sizeHintForColumn protected; the call goes through
        // QAbstractItemView, where it is public, and still reaches QTableView's override.
        if (static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c) > width)
            for (int row = 0; row < model->rowCount(); ++row) {
                // The style option carries the grid's font and state, so the delegate measures the
                // cell as the grid draws it.
                QStyleOptionViewItem option;
                option.initFrom(grid);
                option.font = grid->font();
                const QModelIndex index = model->index(row, c);
                if (grid->itemDelegateForIndex(index)->sizeHint(option, index).width() > width)
                    cut << index.data().toString();
            }
    }
    return cut;
}

// Three skins by three languages gives nine rows, tagged like "Vista LinguagemBR"; rowName turns a
// tag into a file name part.
void addLookRows()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("language");
    for (const char *skin : {"Vista", "Areia", "Grafite"})
        for (const char *language : kLanguages)
            QTest::addRow("%s %s", skin, language) << QString::fromLatin1(skin) << QString::fromLatin1(language);
}

} // namespace

// One main window is built in initTestCase and serves every test. cleanup closes its sub-windows
// after each test function and data row, and look() sets the skin and language a test needs,
// because both stay set from the test before.
class TestWindowLooks : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Built only in initTestCase, after the user settings have moved into m_home, and reset in
    // cleanupTestCase.
    std::unique_ptr<MainEnv> m_env;

    // The skin comes first, then the language action is triggered by object name as a user's menu
    // choice would be.
    void look(const QString &skin, const QString &language)
    {
        m_env->useShippedSkin(skin);
        byName<QAction>(m_env->main, qPrintable(language))->trigger();
    }

    QString rowName() const
    {
        // Spaces become dashes: "Areia LinguagemES" gives "Areia-LinguagemES" for picture names.
        return QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    }

    // A value of the sample catalogue.
    QString first(const QString &sql) const
    {
        // Runs the query on the data module's open connection; a query with no rows gives an empty
        // string, which the tests that need a value check for.
        const QStringList found = rows(DMM->GetConnection()->database(), sql);
        return found.isEmpty() ? QString() : found.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The settings go to the temporary folder before the environment exists, so nothing the
        // run writes lands in the real user's settings.
        isolateUserSettings(m_home.path());
        m_env = std::make_unique<MainEnv>(kAllRights);
        // The data module starts before the main window is created.
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1280, 800), true);
    }
    void cleanup()
    {
        // Closing can finish only after events are handled; QTRY_VERIFY waits until no sub-window
        // is left, so each test starts from an empty area.
        m_env->area()->closeAllSubWindows();
        QTRY_VERIFY(m_env->area()->subWindowList().isEmpty());
    }
    void cleanupTestCase()
    {
        // The skins style the whole application, so the style sheet is cleared before the
        // environment goes.
        qApp->setStyleSheet(QString());
        m_env.reset();
    }

    // Every window a user opens, in every language, the print dialog and its margins dialog
    // among them: no two of its controls share an Alt key, so each key presses or focuses the
    // one control it names; while a modal one is up, no key of the main menu reaches the menu.
    void acceleratorsAreUnique_data()
    {
        // One row per language; the skin stays Vista throughout.
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages)
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void acceleratorsAreUnique()
    {
        QFETCH(QString, language);
        look(QStringLiteral("Vista"), language);
        QStringList clashes;
        // Each window is saved as its class name plus the language, and every clash found on any
        // of its pages is filed under the class name.
        const auto check = [&clashes, &language](QWidget *window) {
            saveLook(window, QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('-') + language);
            for (const QString &c : clashesOnEveryPage(window))
                clashes << QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" ") + c;
        };
        // A modal window takes the keyboard from the main window: none of the menu's keys may
        // open a menu or run an entry while it is up.
        const QList<QKeySequence> menuKeys = menuAltKeys(m_env->main->menuBar());
        // A key the window itself claims is skipped, since the window's control should take it,
        // and without a focus widget there is nothing to press at. An open popup, or any other
        // widget now being the active modal one, means the key got through; one report per window
        // is enough, so the check stops there.
        const auto menuStaysShut = [&](QWidget *w) {
            const QMap<QString, QList<KeyOwner>> own = keyOwners(w);
            for (const QKeySequence &key : menuKeys) {
                if (own.contains(key.toString()) || !w->focusWidget())
                    continue;
                QTest::keyClick(w->focusWidget(), key[0].key(), key[0].keyboardModifiers());
                if (QApplication::activePopupWidget() || QApplication::activeModalWidget() != w) {
                    clashes << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" ") + key.toString()
                                   + QStringLiteral(" reached the main menu");
                    return;
                }
            }
        };
        // The catcher's inspect is given the modal windows as they come up, and its classes list
        // is what the check at the end looks in.
        ModalCatcher catcher;
        catcher.inspect = [&](QWidget *w) {
            // Message boxes are left alone.
            if (qobject_cast<QMessageBox *>(w))
                return;
            check(w);
            menuStaysShut(w);
            // The print dialog's margins dialog, opened from it.
            if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String("TppPrintDialog55")) {
                // The margins dialog is modal inside the print dialog, so a second catcher, alive
                // only while the button's click runs, looks at it. A failing QVERIFY here returns
                // from this lambda only, though it still fails the test.
                ModalCatcher margins;
                margins.inspect = [&](QWidget *m) {
                    check(m);
                    menuStaysShut(m);
                };
                byName<QPushButton>(w, "ButtonMargens")->click();
                QVERIFY(margins.classes.contains(QStringLiteral("TFormRBPrepareMargens")));
            }
        };
        // These actions open the lookup, list and report windows; the ones that come up modal are
        // looked at by the catcher while trigger() runs.
        for (const char *action :
             {"ActionConsultaAplicacao", "ActionConsultaConversao", "ActionFiltros", "ActionAplicacao",
              "ActionConversao", "Filtros2", "Aplicaes3", "Converses3", "ReferenciaCruzada"})
            byName<QAction>(m_env->main, action)->trigger();
        byName<NavBarItem>(m_env->main, "dxNavBar1Item6")->click();
        // Every window left in the area is checked. A list's new button opens its editor, which
        // the catcher looks at.
        for (QMdiSubWindow *sub : m_env->area()->subWindowList()) {
            check(sub->widget());
            // The editors of the maintenance lists.
            if (auto *list = qobject_cast<TFormBase *>(sub->widget()))
                byName<QToolButton>(list, "dbNavBtnNew")->click();
        }
        // The data sheet is built here, not opened from a menu, for the first conversion code of
        // the sample catalogue; FormActivate loads it before it is shown.
        const QString code = first(QStringLiteral("select num_kvo from conv"));
        auto *sheet = new TFormConsultaConversao2;
        sheet->ConvNumKvo = code;
        sheet->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, sheet);
        check(sheet);
        // Each of these modal windows must have been looked at, so one that stops coming up fails
        // the test instead of going unchecked; the message names the classes that were caught.
        QVERIFY2(catcher.classes.contains(QStringLiteral("TFormFiltros"))
                     && catcher.classes.contains(QStringLiteral("TFormConversoes1"))
                     && catcher.classes.contains(QStringLiteral("TFormAplicacoes1"))
                     && catcher.classes.contains(QStringLiteral("TFormReportConversao"))
                     && catcher.classes.contains(QStringLiteral("TppPrintDialog55"))
                     && catcher.classes.contains(QStringLiteral("TEMFForm1")),
                 qPrintable(catcher.classes.join(QLatin1Char(','))));
        // Every clash from every window goes into one message.
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // In every window inside the main window, every Alt key of the window and of the main menu,
    // pressed where the keyboard is: a key the window's controls claim is theirs (a button is
    // pressed, a label's field or a tab is chosen) and the menu stays shut; any other opens its
    // menu or runs its entry.
    void windowKeysComeBeforeTheMenu_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages)
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void windowKeysComeBeforeTheMenu()
    {
        QFETCH(QString, language);
        // Only the Vista skin; the language comes from the row.
        look(QStringLiteral("Vista"), language);
        QMdiArea *area = m_env->area();
        QMenuBar *bar = m_env->main->menuBar();
        const QList<QKeySequence> menuKeys = menuAltKeys(bar);
        // At least four menu keys must be found, so the test has keys to press.
        QVERIFY(menuKeys.size() >= 4);
        QList<QAction *> entries;
        // Every entry below the bar, hidden ones too, with no duplicates: a spy on each shows
        // which entry a key ran.
        std::function<void(const QList<QAction *> &)> collect = [&](const QList<QAction *> &actions) {
            for (QAction *a : actions) {
                if (QMenu *menu = a->menu())
                    collect(menu->actions());
                else if (!a->isSeparator() && !entries.contains(a))
                    entries << a;
            }
        };
        collect(bar->actions());
        const auto trigger = [this](const char *action) { byName<QAction>(m_env->main, action)->trigger(); };
        // A conversion code whose filter row in id_lang 0 has aplic1 'LUBRIF'; the data sheet and
        // the windows opened from it show this code.
        const QString code = first(QStringLiteral("select c.num_kvo from conv c join filtro f on f.codigo = c.num_kvo "
                                                  "and f.id_lang = 0 where f.aplic1 = 'LUBRIF'"));
        QVERIFY(!code.isEmpty());
        // Sub-windows are searched newest first, so a window opened again is found rather than an
        // older one. inherits() also matches subclasses of the named class.
        const auto lastOf = [area](const char *cls) -> QWidget * {
            const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
            for (auto it = subs.crbegin(); it != subs.crend(); ++it)
                if ((*it)->widget() && (*it)->widget()->inherits(cls))
                    return (*it)->widget();
            return nullptr;
        };
        // The application lookup's Button1 opens its result window, which is returned.
        const auto applicationResults = [&]() -> QWidget * {
            trigger("ActionConsultaAplicacao");
            byName<QPushButton>(lastOf("TFormConsultaAplicacao"), "Button1")->click();
            return lastOf("TFormConsultaAplicacao1");
        };
        const auto dataSheet = [&]() -> QWidget * {
            auto *sheet = new TFormConsultaConversao2;
            sheet->ConvNumKvo = code;
            sheet->FormActivate();
            ChildWindows::ShowOwnedChild(nullptr, sheet);
            return sheet;
        };
        // Each opener returns the window under test. Those written with a comma trigger first,
        // then return the lookup's value; the chained ones go through other windows first, so each
        // needs a fresh start.
        const QList<std::function<QWidget *()>> openers {
            [&] { return trigger("ActionConsultaAplicacao"), lastOf("TFormConsultaAplicacao"); },
            applicationResults,
            [&] {
                byName<QPushButton>(applicationResults(), "Button1")->click();
                return lastOf("TFormConsultaConversao4");
            },
            [&] { return trigger("ActionConsultaConversao"), lastOf("TFormConsultaConversao"); },
            dataSheet,
            [&] {
                byName<QPushButton>(dataSheet(), "Button1")->click();
                return lastOf("TFormConsultaConversao3");
            },
            [&] { return trigger("ActionFiltros"), lastOf("TFormFiltrosManutencao"); },
            [&] { return trigger("ActionAplicacao"), lastOf("TFormAplicacoesManutencao"); },
            [&] { return trigger("ActionConversao"), lastOf("TFormConversoesManutencao"); },
        };
        // It has no inspect: the modal windows a key brings up are not looked at here.
        ModalCatcher catcher; // the editors, questions and the exit question a key opens
        QStringList wrong;
        const auto closeAll = [area] {
            area->closeAllSubWindows();
            QTRY_VERIFY(area->subWindowList().isEmpty());
        };
        // Every window starts alone in the area, so keys and focus meet only it.
        for (const auto &open : openers) {
            closeAll();
            QPointer<QWidget> window = open();
            QVERIFY(window);
            const QString name = QString::fromLatin1(window->metaObject()->className());
            // Disabled controls take no key.
            const auto enabled = [](const KeyOwner &o) {
                auto *tabs = qobject_cast<QTabBar *>(o.control);
                return o.control && o.control->isEnabled() && (!tabs || tabs->isTabEnabled(o.tab));
            };
            // The menu keys plus each window key with at least one enabled owner, none twice. With
            // menu keys Alt+A and Alt+C and a window claiming Alt+C and Alt+S, the keys pressed
            // are Alt+A, Alt+C and Alt+S.
            QList<QKeySequence> keys = menuKeys;
            const QMap<QString, QList<KeyOwner>> windowKeys = keyOwners(window);
            for (auto it = windowKeys.cbegin(); it != windowKeys.cend(); ++it)
                if (!keys.contains(QKeySequence(it.key())) && std::any_of(it->cbegin(), it->cend(), enabled))
                    keys << QKeySequence(it.key());
            for (const QKeySequence &key : keys) {
                // A key that closed the window: a fresh one for the next.
                if (!window || !window->isVisibleTo(m_env->main.get())) {
                    closeAll();
                    window = open();
                    QVERIFY(window);
                }
                // The sub-windows up to now; any others after the key are what it opened.
                // QPointer, so one closed meanwhile is no dangling pointer.
                QList<QPointer<QMdiSubWindow>> before;
                for (QMdiSubWindow *sub : area->subWindowList())
                    before << sub;
                // A window system gives the activation back once a modal window has closed;
                // offscreen does not.
                m_env->main->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
                // Making the window's sub-window active gives its focus back, so the key goes
                // where a user's would.
                area->setActiveSubWindow(ChildWindows::SubWindowOf(window));
                QVERIFY2(window->isAncestorOf(QApplication::focusWidget()), qPrintable(name));
                // Owners are looked up again for each key, because a key before may have changed
                // the page and with it the visible controls. Disabled owners drop out; more than
                // one left is a clash.
                QList<KeyOwner> owners = keyOwners(window).value(key.toString());
                owners.erase(
                    std::remove_if(owners.begin(), owners.end(), [&](const KeyOwner &o) { return !enabled(o); }),
                    owners.end());
                QVERIFY2(owners.size() <= 1, qPrintable(name + QLatin1Char(' ') + key.toString()));
                // With no owner left, value(0) is an empty KeyOwner whose control is null, and the
                // key is then one for the menu.
                const KeyOwner owner = owners.value(0);
                auto *button = qobject_cast<QAbstractButton *>(owner.control);
                std::unique_ptr<QSignalSpy> clicked;
                if (button)
                    clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
                // QSignalSpy cannot be copied, so the list holds shared pointers.
                QList<std::shared_ptr<QSignalSpy>> triggered;
                for (QAction *a : entries)
                    triggered << std::make_shared<QSignalSpy>(a, &QAction::triggered);
                QTest::keyClick(QApplication::focusWidget(), key[0].key(), key[0].keyboardModifiers());
                QWidget *popup = QApplication::activePopupWidget();
                // A menu that opened is shut with Esc, and the wait until the bar lets go of the
                // focus keeps the next key from reaching the bar.
                if (popup) {
                    // Esc closes the menu and leaves the bar.
                    QTest::keyClick(popup, Qt::Key_Escape);
                    QTRY_VERIFY(!bar->hasFocus());
                }
                QStringList ran;
                for (int i = 0; i < entries.size(); ++i)
                    if (!triggered.at(i)->isEmpty())
                        ran << entries.at(i)->objectName();
                const QString what = QStringLiteral("%1 %2 (%3)").arg(name, key.toString(), owner.text);
                // With an owner, the menu must neither open nor run anything. The control's answer
                // then depends on its kind: a button clicked once, a label's buddy focused, the
                // tab chosen, or focus inside the group box. qWaitFor polls until one holds or it
                // times out.
                if (owner.control) {
                    if (popup || !ran.isEmpty())
                        wrong << what + QStringLiteral(": the menu took it ") + ran.join(QLatin1Char(','));
                    auto *label = qobject_cast<QLabel *>(owner.control);
                    auto *tabs = qobject_cast<QTabBar *>(owner.control);
                    auto *group = qobject_cast<QGroupBox *>(owner.control);
                    // Qt presses a button its own key names a moment later.
                    const bool answered = QTest::qWaitFor([&] {
                        QWidget *focus = QApplication::focusWidget();
                        return button  ? clicked->size() == 1
                               : label ? focus == label->buddy()
                               : tabs  ? tabs->currentIndex() == owner.tab
                               : group ? group->isAncestorOf(focus)
                                       : false;
                    });
                    if (!answered)
                        wrong << what + QStringLiteral(": the control did not answer");
                } else {
                    // Without an owner, a visible, enabled entry with this shortcut must have run;
                    // the last such entry is expected. Failing that, the title whose mnemonic it
                    // is must be the open popup, and when no title matches, no popup may be open.
                    QAction *entry = nullptr;
                    for (QAction *a : entries)
                        if (a->shortcuts().contains(key) && a->isVisible() && a->isEnabled())
                            entry = a;
                    QMenu *menu = nullptr;
                    for (QAction *title : bar->actions())
                        if (title->menu() && QKeySequence::mnemonic(title->text()) == key)
                            menu = title->menu();
                    if (entry ? !ran.contains(entry->objectName()) : popup != menu)
                        wrong << what + QStringLiteral(": the menu did not answer");
                }
                // What the key opened goes again.
                for (QMdiSubWindow *sub : area->subWindowList())
                    if (!before.contains(sub))
                        sub->close();
                QTRY_VERIFY(area->subWindowList().size() <= before.size());
            }
        }
        // The area is emptied before the failures are reported, so cleanup finds nothing left
        // open.
        closeAll();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Every control that Tab comes to shows the focus, in every skin: the windows inside the
    // main window and the modal ones (print dialog, report windows, editors, preferences).
    void focusShowsInEveryWindow_data()
    {
        QTest::addColumn<QString>("skin");
        for (const char *skin : {"Vista", "Areia", "Grafite"})
            QTest::newRow(skin) << QString::fromLatin1(skin);
    }
    void focusShowsInEveryWindow()
    {
        // One row per skin, in Portuguese.
        QFETCH(QString, skin);
        look(skin, QStringLiteral("LinguagemBR"));
        QStringList unseen;
        // focusNotShown's findings for each window, filed under the window's class name.
        const auto check = [&unseen](QWidget *window) {
            for (const QString &c : focusNotShown(window))
                unseen << QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ') + c;
        };
        // The main window's own controls first, the navigation bar among them.
        m_env->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
        // Without a focus widget, one Tab gives a control the focus before the main window is
        // checked.
        if (!QApplication::focusWidget())
            QTest::keyClick(m_env->main.get(), Qt::Key_Tab);
        check(m_env->main.get());
        ModalCatcher catcher;
        catcher.inspect = [&](QWidget *w) {
            if (qobject_cast<QMessageBox *>(w))
                return;
            // The window's own focus: offscreen, nothing makes the dialog active by itself.
            QApplication::setActiveWindow(w);
            check(w);
        };
        // The lookups and lists open in the area; the print dialog and the other modal windows
        // come up while the actions run, and the catcher checks them then.
        for (const char *action : {"ActionConsultaAplicacao", "ActionConsultaConversao", "ActionFiltros",
                                   "ActionAplicacao", "ActionConversao", "Filtros2", "Converses3"})
            byName<QAction>(m_env->main, action)->trigger();
        byName<NavBarItem>(m_env->main, "dxNavBar1Item6")->click();
        // A modal window took the activation; the main window gets it back before its sub-windows
        // are checked.
        m_env->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
        for (QMdiSubWindow *sub : m_env->area()->subWindowList()) {
            // Each sub-window is made active, so its focus widget is the application's focus
            // widget when it is checked.
            m_env->area()->setActiveSubWindow(sub);
            check(sub->widget());
            // The new button opens a list's editor; the main window is active again afterwards for
            // the next sub-window.
            if (auto *list = qobject_cast<TFormBase *>(sub->widget()))
                byName<QToolButton>(list, "dbNavBtnNew")->click();
            m_env->main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
        }
        // Both modal windows must have been checked, or the test fails.
        QVERIFY2(catcher.classes.contains(QStringLiteral("TppPrintDialog55"))
                     && catcher.classes.contains(QStringLiteral("TFormFiltros")),
                 qPrintable(catcher.classes.join(QLatin1Char(','))));
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QLatin1Char('\n'))));
    }

    // The editors' language tabs take the keyboard in every language: Tab comes to them, the
    // arrows choose a page there, Ctrl+Tab and Ctrl+Shift+Tab turn the pages round from a field,
    // and what is typed on a page stays that language's text.
    void languageTabsTakeTheKeyboard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("field"); // a text of each language, focused on a page change
        // Two rows per language: the filter list with edtPreco and the application list with
        // Modelo, each a field the editor has per language.
        for (const char *language : kLanguages) {
            QTest::addRow("%s filter", language) << language << "ActionFiltros"
                                                 << "edtPreco";
            QTest::addRow("%s application", language) << language << "ActionAplicacao"
                                                      << "Modelo";
        }
    }
    void languageTabsTakeTheKeyboard()
    {
        QFETCH(QString, language);
        QFETCH(QString, list);
        QFETCH(QString, field);
        look(QStringLiteral("Vista"), language);
        QStringList pages; // the page and the field's text after each key
        bool reached = false;
        ModalCatcher catcher;
        catcher.inspect = [&](QWidget *w) {
            // Only an editor with the language tab bar is looked at, and only once, since pages is
            // empty only before the first pass; later modal windows are left alone.
            auto *tabs = w->findChild<QTabBar *>(QStringLiteral("TabControl1"));
            if (!tabs || !pages.isEmpty())
                return;
            // The window's own focus: offscreen, nothing makes the dialog active by itself.
            QApplication::setActiveWindow(w);
            auto *edit = byName<QLineEdit>(w, qPrintable(field));
            const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            };
            // Each note is index:focus:text; the focus part is the field's name when the field has
            // the focus, "elsewhere" otherwise.
            const auto note = [&] {
                pages << QStringLiteral("%1:%2:%3")
                             .arg(tabs->currentIndex())
                             .arg(QApplication::focusWidget() == edit ? field : QStringLiteral("elsewhere"))
                             .arg(edit->text());
            };
            // Once round the window at most.
            const QImage unfocused = tabs->grab().toImage();
            for (int i = 0; i < 60 && !tabs->hasFocus(); ++i)
                press(Qt::Key_Tab);
            reached = tabs->hasFocus() && tabs->grab().toImage() != unfocused;
            // Right takes the tabs to page 1; Ctrl+A then selects the field's text, so the typed
            // text replaces it.
            press(Qt::Key_Right);
            press(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("EN-1"));
            note();
            // Ctrl+Tab from the field turns to page 2, where ES-2 replaces that page's text.
            press(Qt::Key_Tab, Qt::ControlModifier);
            press(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("ES-2"));
            note();
            // Another Ctrl+Tab goes round to page 0. Ctrl+Shift+Tab goes back to page 2, and
            // Backtab with Ctrl+Shift, the form some platforms send, must go back again to page 1.
            press(Qt::Key_Tab, Qt::ControlModifier);
            note();
            press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
            note();
            press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            note();
        };
        // Exactly one list must open. Its search lists every row; the edit button's click brings
        // the editor up modal, and the catcher runs all its keys inside that click.
        byName<QAction>(m_env->main, qPrintable(list))->trigger();
        const QList<TFormBase *> lists = m_env->windows<TFormBase>();
        QCOMPARE(lists.size(), 1);
        // An empty search lists every row; the first is changed.
        byName<QPushButton>(lists.first(), "Button1")->click();
        QVERIFY(byName<QToolButton>(lists.first(), "dbNavBtnEdit")->isEnabled());
        byName<QToolButton>(lists.first(), "dbNavBtnEdit")->click();
        QVERIFY2(reached, "Tab did not come to the tabs, or they showed no focus");
        QCOMPARE(pages.size(), 5);
        // section(':', 2) is the text part of the third note, page 0's own text. It may be neither
        // typed text, which shows each page keeps its own.
        const QString portuguese = pages.at(2).section(QLatin1Char(':'), 2);
        QVERIFY(portuguese != QLatin1String("EN-1") && portuguese != QLatin1String("ES-2"));
        // The third expected note takes its focus and text from what was noted, so only its page,
        // 0, is held against the actual value.
        QCOMPARE(pages,
                 (QStringList {"1:" + field + ":EN-1", "2:" + field + ":ES-2", "0:" + pages.at(2).section(':', 1),
                               "2:" + field + ":ES-2", "1:" + field + ":EN-1"}));
    }

    // In every grid that selects whole rows, Tab leaves it for the next control and Shift+Tab
    // for the one before, while the arrows move over its rows: the lookups and their result
    // windows, the data sheet, the maintenance lists and the editors' pick list.
    void tabLeavesRowGrids()
    {
        look(QStringLiteral("Vista"), QStringLiteral("LinguagemBR"));
        QStringList wrong, checked;
        // Only grids that select whole rows, are visible and enabled, and have two rows or more
        // are tried, and each tried one is listed in checked. From row 0, Down must keep the focus
        // and reach row 1.
        const auto check = [&](QWidget *window) {
            const QString name = QString::fromLatin1(window->metaObject()->className());
            for (QTableView *grid : window->findChildren<QTableView *>()) {
                if (grid->selectionBehavior() != QAbstractItemView::SelectRows || !grid->isVisible()
                    || !grid->isEnabled() || grid->model()->rowCount() < 2)
                    continue;
                const QString what = name + QLatin1Char(' ') + grid->objectName();
                checked << what;
                grid->setFocus(Qt::TabFocusReason);
                grid->setCurrentIndex(grid->model()->index(0, 0));
                QTest::keyClick(grid, Qt::Key_Down);
                if (!grid->hasFocus() || grid->currentIndex().row() != 1)
                    wrong << what + QStringLiteral(": Down did not move to the next row");
                // Tab and Shift+Tab each start from the grid. Focus must go to another control in
                // the same window, and the opposite key from there must bring it back; when the
                // focus did not leave, the return is not tried.
                for (bool back : {false, true}) {
                    grid->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(grid, back ? Qt::Key_Backtab : Qt::Key_Tab,
                                    back ? Qt::ShiftModifier : Qt::NoModifier);
                    QWidget *beside = QApplication::focusWidget();
                    if (beside == grid || !window->isAncestorOf(beside)) {
                        wrong << what + (back ? QStringLiteral(": Shift+Tab") : QStringLiteral(": Tab"))
                                     + QStringLiteral(" did not leave");
                        continue;
                    }
                    QTest::keyClick(beside, back ? Qt::Key_Tab : Qt::Key_Backtab,
                                    back ? Qt::NoModifier : Qt::ShiftModifier);
                    if (QApplication::focusWidget() != grid)
                        wrong << what + QStringLiteral(": the key back did not return to the grid");
                }
            }
        };
        // The main window is made active first, then the sub-window, so the grid's window has the
        // keyboard.
        const auto activate = [this](QWidget *form) {
            m_env->main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
            m_env->area()->setActiveSubWindow(ChildWindows::SubWindowOf(form));
        };
        ModalCatcher catcher; // the conversion editor, and the pick list F2 opens from it
        // Only the conversion editor is used. F2 in its code field opens the pick list, which the
        // inner catcher checks once its grid is enabled and has loaded more than one row.
        catcher.inspect = [&](QWidget *w) {
            if (QString::fromLatin1(w->metaObject()->className()) != QLatin1String("TFormConversoes1"))
                return;
            QApplication::setActiveWindow(w);
            ModalCatcher pickList;
            pickList.inspect = [&](QWidget *p) {
                auto *grid = p->findChild<QTableView *>(QStringLiteral("DBGrid1"));
                if (!qobject_cast<TFormSelectFiltro *>(p) || !grid)
                    return;
                QApplication::setActiveWindow(p);
                QVERIFY(QTest::qWaitFor([grid] { return grid->isEnabled() && grid->model()->rowCount() > 1; }));
                check(p);
            };
            auto *code = byName<QLineEdit>(w, "LblEdit3");
            code->setFocus();
            QTest::keyClick(code, Qt::Key_F2);
        };
        const auto lastOf = [this](const char *cls) -> QWidget * {
            const QList<QMdiSubWindow *> subs = m_env->area()->subWindowList(QMdiArea::CreationOrder);
            for (auto it = subs.crbegin(); it != subs.crend(); ++it)
                if ((*it)->widget() && (*it)->widget()->inherits(cls))
                    return (*it)->widget();
            return nullptr;
        };
        // The conversion lookup's field is cleared, so its search lists every row.
        byName<QAction>(m_env->main, "ActionConsultaConversao")->trigger();
        QWidget *lookup = lastOf("TFormConsultaConversao");
        byName<QLineEdit>(lookup, "LblEdit1")->clear();
        byName<QPushButton>(lookup, "Button1")->click();
        byName<QAction>(m_env->main, "ActionConsultaAplicacao")->trigger();
        byName<QPushButton>(lastOf("TFormConsultaAplicacao"), "Button1")->click();
        // The result window's Button1 opens another window; its grid is checked with the others in
        // the area.
        byName<QPushButton>(lastOf("TFormConsultaAplicacao1"), "Button1")->click();
        auto *sheet = new TFormConsultaConversao2;
        // A code with more than two conversion rows gives the data sheet's grid enough rows to be
        // tried.
        sheet->ConvNumKvo = first(QStringLiteral("select num_kvo from conv group by num_kvo having count(*) > 2"));
        sheet->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, sheet);
        // Each list opens as the active sub-window, and its Button1 fills the grid.
        for (const char *action : {"ActionFiltros", "ActionAplicacao", "ActionConversao"}) {
            byName<QAction>(m_env->main, action)->trigger();
            byName<QPushButton>(m_env->area()->activeSubWindow()->widget(), "Button1")->click();
        }
        for (QMdiSubWindow *sub : m_env->area()->subWindowList()) {
            activate(sub->widget());
            check(sub->widget());
        }
        // The conversion list's new button opens the editor, which reaches the pick list through
        // the catcher.
        activate(lastOf("TFormConversoesManutencao"));
        byName<QToolButton>(lastOf("TFormConversoesManutencao"), "dbNavBtnNew")->click();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // Each grid named here must have been tried, so one that no longer qualifies, with too few
        // rows for example, fails instead of being skipped unseen. Names read as class name plus
        // grid name.
        for (const char *grid :
             {"TFormConsultaConversao DBGrid1", "TFormConsultaAplicacao1 DBGrid1", "TFormConsultaConversao4 DBGrid1",
              "TFormConsultaConversao2 DBGrid1", "TFormFiltrosManutencao DBGrid1", "TFormAplicacoesManutencao DBGrid1",
              "TFormConversoesManutencao DBGrid1", "TFormSelectFiltro DBGrid1"})
            QVERIFY2(checked.contains(QLatin1String(grid)), qPrintable(checked.join(QLatin1Char(','))));
    }

    // A radio group is one stop: Shift+Tab from the maker list comes to the checked order, and
    // the arrows check the order they move to, round the group.
    void reportOrderGroupKeys()
    {
        // Vista in Portuguese; the report window comes up modal from the Converses3 action.
        look(QStringLiteral("Vista"), QStringLiteral("LinguagemBR"));
        QStringList path;
        ModalCatcher catcher;
        catcher.inspect = [&path](QWidget *w) {
            if (QString::fromLatin1(w->metaObject()->className()) != QLatin1String("TFormReportConversao"))
                return;
            // The window's own focus: the application's is empty until the window manager
            // (none here) has made the dialog active.
            QApplication::setActiveWindow(w);
            // focused names the window's own focus widget, and checked the first checked radio
            // button; both empty when there is none.
            const auto focused = [w] { return w->focusWidget() ? w->focusWidget()->objectName() : QString(); };
            const auto checked = [w] {
                for (auto *b : w->findChildren<QRadioButton *>())
                    if (b->isChecked())
                        return b->objectName();
                return QString();
            };
            const auto press = [w](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                if (QWidget *target = w->focusWidget())
                    QTest::keyClick(target, key, modifiers);
            };
            byName<QComboBox>(w, "LMDComboBox1")->setFocus();
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            // Shift+Tab from the combo box must land on the checked order, Item0, which is still
            // checked.
            path << focused() + QLatin1Char('/') + checked();
            // Down checks Item1, then Item2, then goes round to Item0; Up goes round back to
            // Item2. Each step notes focus and checked order, which must be the same button.
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
                press(key);
                path << focused() + QLatin1Char('/') + checked();
            }
            // Shift+Tab from the combo again must come to Item2, the order now checked, and not to
            // the first button.
            byName<QComboBox>(w, "LMDComboBox1")->setFocus();
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            path << focused();
            // Back to the stored order.
            byName<QRadioButton>(w, "RadioGroup1Item0")->setChecked(true);
        };
        byName<QAction>(m_env->main, "Converses3")->trigger();
        QCOMPARE(path, (QStringList {"RadioGroup1Item0/RadioGroup1Item0", "RadioGroup1Item1/RadioGroup1Item1",
                                     "RadioGroup1Item2/RadioGroup1Item2", "RadioGroup1Item0/RadioGroup1Item0",
                                     "RadioGroup1Item2/RadioGroup1Item2", "RadioGroup1Item2"}));
    }

    // The pick list shows every column; its position captions ("Combustível ...", "Lubrificante
    // by-pass") show whole where half the screen holds them.
    void pickListCaptionsFit_data() { addLookRows(); }
    void pickListCaptionsFit()
    {
        QFETCH(QString, skin);
        QFETCH(QString, language);
        look(skin, language);
        // A pick list dialog of its own, titled with CONST_006 and filled for id 0.
        TFormSelectFiltro list;
        list.setWindowTitle(CONST_006);
        ConversionStore::PrepareFilterCodePickList(list.ClientDataSet1, 0);
        QStringList cut;
        bool exposed = false;
        int length = 0, room = 0;
        // Posted with a zero delay, so the body runs once exec() has started the dialog's event
        // loop; done(mrCancel) ends that loop. The checks run after exec() returns, on values the
        // body kept.
        QTimer::singleShot(0, &list, [&] {
            auto *grid = byName<QTableView>(list, "DBGrid1");
            exposed = QTest::qWaitForWindowExposed(&list);
            length = grid->horizontalHeader()->length();
            room = grid->viewport()->width();
            // What the texts need, against what the list has.
            int needed = 0;
            // needed sums, column by column, the wider of the cells' and the title's size hint.
            // When even that is wider than the viewport, something must be cut, and the cut check
            // is skipped.
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                needed += std::max(static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c),
                                   grid->horizontalHeader()->sectionSizeHint(c));
            if (needed <= room)
                cut = cutTexts(grid);
            saveLook(&list, QStringLiteral("picklist-") + rowName());
            list.done(mrCancel);
        });
        list.exec();
        QVERIFY(exposed);
        // The header's full length must fit the viewport, so every column shows without scrolling.
        QVERIFY2(length <= room, qPrintable(QStringLiteral("%1 > %2").arg(length).arg(room)));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(','))));
    }

    // The data sheet's equivalents show their makers whole ("MASSEY FERGUSON").
    void dataSheetEquivalentsFit_data() { addLookRows(); }
    void dataSheetEquivalentsFit()
    {
        QFETCH(QString, skin);
        QFETCH(QString, language);
        look(skin, language);
        // A conversion whose oem starts with MASSEY; the test needs that maker in the grid.
        const QString code = first(QStringLiteral("select num_kvo from conv where oem like 'MASSEY%'"));
        QVERIFY(!code.isEmpty());
        auto *sheet = new TFormConsultaConversao2;
        sheet->ConvNumKvo = code;
        sheet->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // processEvents lets the layout run, so the columns have their shown widths when measured.
        QCoreApplication::processEvents();
        auto *grid = byName<QTableView>(sheet, "DBGrid1");
        QVERIFY(grid->model()->rowCount() > 0);
        const QStringList cut = cutTexts(grid);
        saveLook(sheet, QStringLiteral("datasheet-") + rowName());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(','))));
    }

    // The filter usage window shows every column, both positions included, at its first size.
    void usageWindowShowsEveryColumn_data() { addLookRows(); }
    void usageWindowShowsEveryColumn()
    {
        QFETCH(QString, skin);
        QFETCH(QString, language);
        look(skin, language);
        // rows() joins a row's columns with '|', split again below as code, aplic1 and aplic2. The
        // query wants a LUBRIF filter with a second position and at least one application row
        // using it.
        const QStringList filter =
            rows(DMM->GetConnection()->database(),
                 QStringLiteral("select f.codigo, f.aplic1, f.aplic2 from filtro f where f.id_lang = 0 "
                                "and f.aplic1 = 'LUBRIF' and f.aplic2 <> '' and exists (select 1 from "
                                "aplic a where a.id_lang = 0 and a.lubrif = f.codigo)"));
        QVERIFY(!filter.isEmpty());
        const QStringList parts = filter.first().split(QLatin1Char('|'));
        auto *usage = new TFormConsultaConversao3;
        usage->FilterCode = parts.at(0);
        usage->Aplic1Column = parts.at(1);
        usage->Aplic2Column = parts.at(2);
        usage->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, usage);
        QVERIFY(QTest::qWaitForWindowExposed(usage));
        QCoreApplication::processEvents();
        auto *grid = byName<QTableView>(usage, "DBGrid1");
        // Six columns, both positions among them, must be there.
        QCOMPARE(grid->model()->columnCount(), 6);
        saveLook(usage, QStringLiteral("usage-") + rowName());
        // The header's full length must fit the viewport at the window's first size.
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                 qPrintable(
                     QStringLiteral("%1 > %2").arg(grid->horizontalHeader()->length()).arg(grid->viewport()->width())));
        const QStringList cut = cutTexts(grid);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(','))));
    }

    // In the views with small images the captions beside them break onto a second line
    // rather than losing letters ("Manutenção de Conversões").
    void navigationCaptionsFit_data() { addLookRows(); }
    void navigationCaptionsFit()
    {
        QFETCH(QString, skin);
        QFETCH(QString, language);
        look(skin, language);
        NavBar *bar = m_env->main->dxNavBar1;
        // The view is put back by the scope guard even when a QVERIFY returns early, so later
        // tests see the bar as it was.
        const int view = bar->view();
        const auto restore = qScopeGuard([bar, view] { bar->setView(view); });
        // Each of the three views is set and laid out before its captions are measured.
        for (int v : {9, 13, 17}) {
            bar->setView(v);
            QCoreApplication::processEvents();
            saveLook(bar, QStringLiteral("navbar-%1-").arg(v) + rowName());
            for (NavBarItem *item : bar->findChildren<NavBarItem *>()) {
                if (!item->isVisibleTo(m_env->main.get()))
                    continue;
                const QFontMetrics fm = item->fontMetrics();
                // shownText gives the caption as drawn at the button's width, with '\n' where it
                // breaks.
                const QString shown = item->shownText(item->width());
                const QStringList lines = shown.split(QLatin1Char('\n'));
                // What the button needs beyond its caption: icon, frame, margins.
                const int around = item->sizeHint().width() - fm.horizontalAdvance(item->text());
                for (const QString &line : lines)
                    QVERIFY2(fm.horizontalAdvance(line) + (v == 9 ? 0 : around) <= item->width(),
                             qPrintable(QStringLiteral("view %1: %2").arg(v).arg(line)));
                // A button lower than its size hint would clip the second line.
                QVERIFY2(item->height() >= item->sizeHint().height(), qPrintable(item->text()));
            }
        }
    }

    // The conversion list starts its columns at the design widths (122, 133, 116, 106) and
    // spreads the grid's further width evenly over them.
    void conversionListDesignWidths()
    {
        look(QStringLiteral("Vista"), QStringLiteral("LinguagemBR"));
        // OpenConversionList makes ConversionListForm the list window; its Button1 search fills
        // the grid.
        OpenConversionList();
        TFormConversoesManutencao *list = ConversionListForm;
        QVERIFY(list);
        byName<QPushButton>(list, "Button1")->click();
        QHeaderView *header = byName<QTableView>(list, "DBGrid1")->horizontalHeader();
        QCOMPARE(header->count(), 4);
        // The width added to column 0 over its design width must be added to every column: grown
        // by 20, they read 142, 153, 136, 126.
        const int grow = header->sectionSize(0) - 122;
        QVERIFY(grow >= 0);
        QCOMPARE((QList<int> {header->sectionSize(0), header->sectionSize(1), header->sectionSize(2),
                              header->sectionSize(3)}),
                 (QList<int> {122 + grow, 133 + grow, 116 + grow, 106 + grow}));
        saveLook(list, QStringLiteral("conversionlist"));
    }
};

// QTEST_MAIN makes main(): initTestCase first, each test function with each of its data rows,
// cleanup after each, cleanupTestCase last.
QTEST_MAIN(TestWindowLooks)
#include "tst_windowlooks.moc"
