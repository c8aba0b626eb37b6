// SkinManager: the skins found in the folder, their style sheets and applying them to the windows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/skins/SkinManager.h"

// Stands in for the main window's wallpaper area, which paints its own picture.
class PictureArea : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
};

namespace {

// Files to lay out, relative path -> content; a value "<big>" stands for a file over the size limit.
void layOut(const QString &root, const QVariantMap &files)
{
    // Each entry becomes one file. Keys may contain folders, and a file that already exists is
    // overwritten.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        // Parent folders are created first, so unpacked skins such as Folder/skin.qss can be laid
        // out.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QByteArray content = it.value().toByteArray();
        if (content == "<big>")
            content = "QWidget { color: red; }\n" + QByteArray(SkinManager::MaxSkinSize, ' ');
        QFile f(path);
        // As in any QTest helper, a failed check records the failure and returns from layOut only;
        // the calling test goes on.
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.write(content);
    }
}

QString sourceDir()
{
    // A non-empty environment variable takes precedence over the source path fixed at build time.
    const QString env = qEnvironmentVariable("QUILVESTA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(QV_SOURCE_DIR) : env;
}

// Filled by collectStyleWarnings while it is installed; shippedSkins clears it before each use.
QStringList styleWarnings;

void collectStyleWarnings(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    // Only warnings and critical messages are kept, and only those that mention parsing, style
    // sheets or an unknown property, in any letter case. Every other message is dropped, not
    // passed on.
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (msg.contains(QLatin1String("parse"), Qt::CaseInsensitive)
        || msg.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)
        || msg.contains(QLatin1String("Unknown property"), Qt::CaseInsensitive))
        styleWarnings << msg;
}

// A window with every kind of widget the program's windows use, so that each skin rule meets its widget.
QMainWindow *buildShowcase()
{
    // The caller owns the returned window, and all widgets are its children.
    auto *win = new QMainWindow;
    auto *sys = win->menuBar()->addMenu(QStringLiteral("&Sistema"));
    sys->addAction(QStringLiteral("Sobre o sistema"));
    sys->addSeparator();
    // A disabled action and a checked action give the menu rules for disabled and checked items
    // something to draw.
    sys->addAction(QStringLiteral("Saida"))->setEnabled(false);
    auto *checked = sys->addAction(QStringLiteral("Português-Brasil"));
    checked->setCheckable(true);
    checked->setChecked(true);

    auto *splitter = new QSplitter(win);
    auto *nav = new QWidget(splitter);
    // This object name and the dynamic properties below match the selectors that shippedSkins
    // expects every skin to define.
    nav->setObjectName(QStringLiteral("dxNavBar1"));
    auto *navLayout = new QVBoxLayout(nav);
    auto *group = new QToolButton(nav);
    group->setProperty("navGroup", true);
    group->setText(QStringLiteral("Opções"));
    navLayout->addWidget(group);
    auto *item = new QToolButton(nav);
    item->setProperty("navItem", true);
    item->setText(QStringLiteral("Consulta de Aplicações"));
    navLayout->addWidget(item);
    auto *sep = new QFrame(nav);
    sep->setProperty("navSeparator", true);
    sep->setFrameShape(QFrame::HLine);
    navLayout->addWidget(sep);

    // Putting the MDI area in a splitter gives QSplitter::handle a handle to style.
    auto *mdi = new QMdiArea(splitter);
    auto *child = new QWidget;
    auto *form = new QVBoxLayout(child);
    auto *model = new QStandardItemModel(4, 3, child);
    auto *grid = new QTableView(child);
    grid->setModel(model);
    // Alternate row colours and a selected row exercise the view's alternate and selection rules.
    grid->setAlternatingRowColors(true);
    grid->selectRow(1);
    form->addWidget(grid);
    form->addWidget(new QLineEdit(QStringLiteral("PSL 55"), child));
    auto *combo = new QComboBox(child);
    combo->addItems({QStringLiteral("Vista"), QStringLiteral("Grafite")});
    form->addWidget(combo);
    form->addWidget(new QSpinBox(child));
    form->addWidget(new QTextEdit(child));
    auto *box = new QGroupBox(QStringLiteral("Tipo"), child);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(new QCheckBox(QStringLiteral("Ativo"), box));
    boxLayout->addWidget(new QRadioButton(QStringLiteral("Rosca"), box));
    form->addWidget(box);
    auto *tabs = new QTabWidget(child);
    tabs->addTab(new QLabel(QStringLiteral("Aplicações")), QStringLiteral("Aplicações"));
    tabs->addTab(new QWidget, QStringLiteral("Conversões"));
    form->addWidget(tabs);
    auto *progress = new QProgressBar(child);
    progress->setValue(40);
    form->addWidget(progress);
    auto *ok = new QPushButton(QStringLiteral("OK"), child);
    // A default button and a disabled button cover the :default and :disabled push-button states.
    ok->setDefault(true);
    form->addWidget(ok);
    auto *off = new QPushButton(QStringLiteral("Cancelar"), child);
    off->setEnabled(false);
    form->addWidget(off);
    // The child is shown inside the MDI area, so the subwindow frame is also styled when the
    // window is grabbed.
    mdi->addSubWindow(child)->show();
    win->setCentralWidget(splitter);
    win->resize(800, 600);
    return win;
}

} // namespace

// Each test sets its own skin folder on a fresh SkinManager, which applies style sheets to the
// whole application.
class TestSkinManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_startFolder = QDir::currentPath(); }
    // Runs after every test function. Clearing the application's style sheet and restoring the
    // working folder keeps a skin or folder change from carrying over to the next test.
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        QDir::setCurrent(m_startFolder);
    }

    void skinNames_data();
    void skinNames();
    void missingFolder();
    void styleSheetFor_data();
    void styleSheetFor();
    void applyAndClear();
    void urlsResolvedAgainstSkinFolder();
    void shippedSkins_data();
    void shippedSkins();
    void focusAndChoiceShow_data();
    void focusAndChoiceShow();

private:
    QString m_startFolder;
};

void TestSkinManager::skinNames_data()
{
    QTest::addColumn<QVariantMap>("files");
    QTest::addColumn<QStringList>("names");

    // A skin is either a packed Name.qss or an unpacked Name/skin.qss. Other suffixes, a .qss with
    // no base name, and a folder whose sheet has another name are ignored. The expected names are
    // sorted without regard to letter case.
    QTest::newRow("packed and unpacked, others ignored")
        << QVariantMap {{"Vista.qss", "QWidget {}"},        {"Grafite/skin.qss", "QWidget {}"},
                        {"areia.qss", "QWidget {}"},        {"readme.txt", "text"},
                        {"Vista.qss.bak", "QWidget {}"},    {".qss", "QWidget {}"},
                        {"NoSkin/style.qss", "QWidget {}"}, {"NoSkin/picture.png", "x"}}
        << QStringList {"areia", "Grafite", "Vista"};
    // The same skin present packed and unpacked, plus a folder spelled in lower case, gives the
    // name only once, spelled Vista.
    QTest::newRow("present both ways once")
        << QVariantMap {{"Vista.qss", "QWidget {}"}, {"Vista/skin.qss", "QWidget {}"}, {"vista/skin.qss", "QWidget {}"}}
        << QStringList {"Vista"};
    // The .qss suffix and the skin.qss file name match in any letter case.
    QTest::newRow("suffix and file name in any case")
        << QVariantMap {{"Upper.QSS", "QWidget {}"}, {"Folder/SKIN.qss", "QWidget {}"}}
        << QStringList {"Folder", "Upper"};
    // A sheet must have real content to count. Empty files, whitespace-only files, files that fail
    // the content check and files over MaxSkinSize are all rejected, whether packed or unpacked.
    QTest::newRow("empty, blank, binary and oversized files are no skins")
        << QVariantMap {{"Blank.qss", ""},
                        {"Spaces.qss", "  \n\t "},
                        {"Binary.qss", QByteArray("\xff\xfe\x00Q\x80\x81", 6)},
                        {"Big.qss", "<big>"},
                        {"EmptyFolder/skin.qss", ""},
                        {"Good.qss", "QWidget {}"}}
        << QStringList {"Good"};
    // A UTF-8 byte order mark does not make the file unreadable, and a non-ASCII file name keeps
    // its accents in the listed name.
    QTest::newRow("byte order mark and accents")
        << QVariantMap {{"Peça.qss", "\xef\xbb\xbfQLabel { color: #123; }"}} << QStringList {QStringLiteral("Peça")};
    QTest::newRow("empty folder") << QVariantMap {} << QStringList {};
}

// Each row gets its own temporary Skins folder. skinDirectory must return the path exactly as it
// was set.
void TestSkinManager::skinNames()
{
    QFETCH(QVariantMap, files);
    QFETCH(QStringList, names);
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Skins");
    QDir().mkpath(folder);
    layOut(folder, files);
    SkinManager manager;
    manager.setSkinDirectory(folder);
    QCOMPARE(manager.skinDirectory(), folder);
    QCOMPARE(manager.skinNames(), names);
}

void TestSkinManager::missingFolder()
{
    QTemporaryDir tmp;
    // An unset folder must not fall back to the current folder.
    QDir::setCurrent(tmp.path());
    layOut(tmp.path(), {{"Here.qss", "QWidget {}"}});
    SkinManager manager;
    QVERIFY(manager.skinNames().isEmpty());
    QVERIFY(manager.styleSheetFor(QStringLiteral("Here")).isEmpty());
    manager.setSkinDirectory(tmp.path() + QStringLiteral("/absent"));
    QVERIFY(manager.skinNames().isEmpty());
    // Even when activated with a skin name, an unset or missing folder leaves the application's
    // style sheet empty.
    manager.setSkinName(QStringLiteral("Here"));
    manager.setActive(true);
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestSkinManager::styleSheetFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("packed") << "Vista"
                            << "QLabel { color: #101010; }";
    // Skin names are looked up without regard to letter case.
    QTest::newRow("other letter case") << "vISTA"
                                       << "QLabel { color: #101010; }";
    // Grafite exists both packed (#999999) and unpacked (#202020); the unpacked sheet wins.
    QTest::newRow("unpacked before packed") << "Grafite"
                                            << "QLabel { color: #202020; }";
    // Areia.qss and areia.qss both exist; the exact spelling areia selects #303030 over the other
    // file.
    QTest::newRow("exact spelling first") << "areia"
                                          << "QLabel { color: #303030; }";
    QTest::newRow("unknown") << "Nope"
                             << "";
    QTest::newRow("empty name") << ""
                                << "";
    // A folder without skin.qss gives no sheet, and no other file in it is used.
    QTest::newRow("folder without sheet") << "NoSkin"
                                          << "";
    // Outside.qss lies one level above Skins. A name that climbs out of the folder must give
    // nothing, even though a file would be found there.
    QTest::newRow("name leaving the folder") << "../Outside"
                                             << "";
    // A name with a folder part, which would reach Grafite/skin.qss directly, is refused.
    QTest::newRow("name with a folder part") << "Grafite/skin"
                                             << "";
}

void TestSkinManager::styleSheetFor()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    // Laying out both Areia.qss and areia.qss needs a file system that tells letter case apart.
    layOut(tmp.path(), {{"Outside.qss", "QLabel { color: #666666; }"},
                        {"Skins/Vista.qss", "QLabel { color: #101010; }"},
                        {"Skins/Grafite.qss", "QLabel { color: #999999; }"},
                        {"Skins/Grafite/skin.qss", "QLabel { color: #202020; }"},
                        {"Skins/Areia.qss", "QLabel { color: #888888; }"},
                        {"Skins/areia.qss", "QLabel { color: #303030; }"},
                        {"Skins/NoSkin/readme.txt", "x"}});
    SkinManager manager;
    manager.setSkinDirectory(tmp.path() + QStringLiteral("/Skins"));
    QCOMPARE(manager.styleSheetFor(name), expected);
}

void TestSkinManager::applyAndClear()
{
    QTemporaryDir tmp;
    const QByteArray vista = "QLabel { color: #102030; }\n";
    const QByteArray areia = "QLabel { color: #a05020; }\n";
    layOut(tmp.path(), {{"Vista.qss", vista}, {"Areia.qss", areia}});
    SkinManager manager;
    // Counts afterChange emissions, and the count is checked after each step below.
    QSignalSpy changes(&manager, &SkinManager::afterChange);

    // The main window deactivates and names the skin before it fills its combo: no change yet.
    manager.setActive(false);
    manager.setSkinDirectory(tmp.path());
    manager.setSkinName(QStringLiteral("Vista"));
    // While inactive, setting the folder and the name neither applies a sheet nor emits.
    QCOMPARE(changes.count(), 0);
    QVERIFY(qApp->styleSheet().isEmpty());

    // Activation applies the named skin and emits once, so the count goes from 0 to 1.
    manager.setActive(true);
    QVERIFY(manager.active());
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(vista));
    QCOMPARE(changes.count(), 1);

    // A name change while active reapplies at once, so the count goes from 1 to 2.
    manager.setSkinName(QStringLiteral("Areia"));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(areia));
    QCOMPARE(changes.count(), 2);

    // Setting the current name again changes nothing and does not emit.
    manager.setSkinName(QStringLiteral("Areia"));
    QCOMPARE(changes.count(), 2);

    // An unknown name is still stored; the sheet is cleared and a change is emitted, so the count
    // goes from 2 to 3.
    manager.setSkinName(QStringLiteral("Sumida"));
    QCOMPARE(manager.skinName(), QStringLiteral("Sumida"));
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(changes.count(), 3);

    // Switching back emits once (4) and deactivating emits once (5), and deactivating clears the
    // sheet.
    manager.setSkinName(QStringLiteral("Vista"));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(vista));
    manager.setActive(false);
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(changes.count(), 5);

    // Inactive: a new name is only remembered.
    manager.setSkinName(QStringLiteral("Areia"));
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(changes.count(), 5);

    // A folder change while active shows the skin of the new folder.
    QTemporaryDir other;
    layOut(other.path(), {{"Areia/skin.qss", "QLabel { color: #00ff00; }"}});
    // Reactivating applies Areia from the old folder (6); changing the folder then shows the new
    // folder's Areia (7).
    manager.setActive(true);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(areia));
    manager.setSkinDirectory(other.path());
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: #00ff00; }"));
    QCOMPARE(changes.count(), 7);
}

void TestSkinManager::urlsResolvedAgainstSkinFolder()
{
    QTemporaryDir tmp;
    // The space in the skin's folder name tests quoting of rewritten paths.
    const QString skinDir = tmp.path() + QStringLiteral("/Skins/Meu Tema");
    // Covers bare, double-quoted and single-quoted relative URLs, a parent-folder path, a resource
    // path, an absolute path, a qrc scheme written as URL, and an empty url().
    layOut(tmp.path(), {{"Skins/Meu Tema/skin.qss",
                         "QFrame#probe { background-image: url(img/red.png); }\n"
                         "QLabel { background-image: url( \"a b.png\" ); border-image: url('../c.png'); }\n"
                         "QLineEdit { background-image: url(:/res/d.png); border-image: url(/opt/e.png); }\n"
                         "QSpinBox { background-image: URL(qrc:/f.png); image: url(); }\n"},
                        {"Skins/Solto.qss", "QLabel { image: url(g.png); }"}});
    QDir().mkpath(skinDir + QStringLiteral("/img"));
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(skinDir + QStringLiteral("/img/red.png")));

    SkinManager manager;
    manager.setSkinDirectory(tmp.path() + QStringLiteral("/Skins"));
    const QString sheet = manager.styleSheetFor(QStringLiteral("Meu Tema"));
    // Relative URLs become absolute and double-quoted. For example, url('../c.png') in Skins/Meu
    // Tema resolves to <tmp>/Skins/c.png.
    QVERIFY2(sheet.contains(QStringLiteral("url(\"%1/img/red.png\")").arg(skinDir)), qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("url(\"%1/a b.png\")").arg(skinDir)), qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("url(\"%1/Skins/c.png\")").arg(tmp.path())), qPrintable(sheet));
    // Resource, absolute, scheme and empty URLs are kept exactly as written.
    QVERIFY(sheet.contains(QStringLiteral("url(:/res/d.png)")));
    QVERIFY(sheet.contains(QStringLiteral("url(/opt/e.png)")));
    QVERIFY(sheet.contains(QStringLiteral("URL(qrc:/f.png)")));
    QVERIFY(sheet.contains(QStringLiteral("image: url()")));
    // A packed skin resolves its relative URLs against the skins folder itself, since it has no
    // folder of its own.
    QCOMPARE(manager.styleSheetFor(QStringLiteral("Solto")),
             QStringLiteral("QLabel { image: url(\"%1/Skins/g.png\"); }").arg(tmp.path()));

    // Qt must find the picture although the current folder is elsewhere.
    QDir::setCurrent(tmp.path());
    manager.setSkinName(QStringLiteral("Meu Tema"));
    manager.setActive(true);
    QCOMPARE(qApp->styleSheet(), sheet);
    QFrame probe;
    probe.setObjectName(QStringLiteral("probe"));
    probe.resize(16, 16);
    probe.show();
    const QImage shot = probe.grab().toImage();
    // The centre pixel of the 16x16 probe shows whether the background picture was drawn.
    QCOMPARE(QColor(shot.pixel(8, 8)), QColor(Qt::red));
}

void TestSkinManager::shippedSkins_data()
{
    QTest::addColumn<QString>("name");
    // Builds one data row per skin found in the shipped dist/Skins folder.
    SkinManager manager;
    manager.setSkinDirectory(sourceDir() + QStringLiteral("/dist/Skins"));
    QStringList names = manager.skinNames();
    // The default skin and the two others must be among them; a missing one fails below.
    for (const QString wanted : {"Areia", "Grafite", "Vista"}) {
        if (!names.contains(wanted))
            names << wanted;
    }
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestSkinManager::shippedSkins()
{
    QFETCH(QString, name);
    SkinManager manager;
    manager.setSkinDirectory(sourceDir() + QStringLiteral("/dist/Skins"));
    const QString sheet = manager.styleSheetFor(name);
    QVERIFY(!sheet.isEmpty());

    // Every widget the program's windows are made of is restyled.
    for (const char *selector : {"QMainWindow",
                                 "QMdiArea",
                                 "QMenuBar",
                                 "QMenu::item:selected",
                                 "QMenu::separator",
                                 "QWidget#dxNavBar1",
                                 "QToolButton[navGroup=\"true\"]",
                                 "QToolButton[navItem=\"true\"]",
                                 "QFrame[navSeparator=\"true\"]",
                                 "QSplitter::handle",
                                 "QTableView",
                                 "QHeaderView::section",
                                 "QLineEdit",
                                 "QComboBox",
                                 "QSpinBox",
                                 "QTextEdit",
                                 "QPushButton:hover",
                                 "QPushButton:pressed",
                                 "QPushButton:default",
                                 "QPushButton:disabled",
                                 "QGroupBox",
                                 "QTabBar::tab",
                                 "QCheckBox",
                                 "QRadioButton",
                                 "QScrollBar",
                                 "QToolTip",
                                 "QDialog",
                                 "QProgressBar::chunk",
                                 "QLabel"})
        QVERIFY2(sheet.contains(QLatin1String(selector)), selector);

    // Pictures a skin refers to lie in the skin.
    static const QRegularExpression url(QStringLiteral(R"re(url\("([^"]+)"\))re"));
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    }

    // The main window's wallpaper area sets its own brush. After the skin is applied, this brush
    // must still be unchanged.
    PictureArea wallpaper;
    const QBrush picture(QColor(1, 2, 3));
    wallpaper.setBackground(picture);
    wallpaper.show();

    styleWarnings.clear();
    // The handler is installed only while the skin is applied and widgets are painted. The grabs
    // force styling and painting, so parse and property warnings are raised inside this window.
    const QtMessageHandler previous = qInstallMessageHandler(collectStyleWarnings);
    manager.setSkinName(name);
    manager.setActive(true);
    QScopedPointer<QMainWindow> win(buildShowcase());
    win->show();
    win->grab();
    wallpaper.grab();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ombrix"), QStringLiteral("Texto"), QMessageBox::Ok);
    box.grab();
    // The first menu-bar action is the Sistema menu built by buildShowcase.
    QMenu *menu = win->menuBar()->actions().first()->menu();
    menu->grab();
    // The previous handler is restored before the checks, so a failed check below still logs
    // normally.
    qInstallMessageHandler(previous);
    QVERIFY2(styleWarnings.isEmpty(), qPrintable(styleWarnings.join(QLatin1Char('\n'))));
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(wallpaper.background(), picture);
    // Plain MDI areas do take the skin's background.
    QVERIFY(win->findChild<QMdiArea *>()->background() != QMdiArea().background());
}

void TestSkinManager::focusAndChoiceShow_data()
{
    QTest::addColumn<QString>("name");
    // Runs for the three skins that shippedSkins_data requires.
    for (const char *name : {"Vista", "Areia", "Grafite"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The focus can be seen on every kind of control that takes it, also when it was put there
// without Tab (as Enter and the program do); a disabled check box or radio button still shows
// whether it is chosen.
void TestSkinManager::focusAndChoiceShow()
{
    QFETCH(QString, name);
    SkinManager manager;
    manager.setSkinDirectory(sourceDir() + QStringLiteral("/dist/Skins"));
    manager.setSkinName(name);
    manager.setActive(true);
    // Clears the application's style sheet on any exit, including an early return from a failed
    // check.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *check = new QCheckBox(QStringLiteral("Ativo"), &window);
    auto *radio = new QRadioButton(QStringLiteral("Sim"), &window);
    auto *combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Agua"), QStringLiteral("Ar primário")});
    // Tool buttons as the windows have them: a text one ("..."), an icon one, a checkable one.
    auto *browse = new QToolButton(&window);
    browse->setText(QStringLiteral("..."));
    auto *zoom = new QToolButton(&window);
    QPixmap glyph(16, 16);
    glyph.fill(Qt::darkGreen);
    zoom->setIcon(QIcon(glyph));
    auto *stretch = new QToolButton(&window);
    stretch->setIcon(QIcon(glyph));
    stretch->setCheckable(true);
    stretch->setChecked(true);
    // Strong focus policy lets these tool buttons take focus like the windows' buttons do.
    for (QToolButton *b : {browse, zoom, stretch})
        b->setFocusPolicy(Qt::StrongFocus);
    auto *push = new QPushButton(QStringLiteral("&Ok"), &window);
    auto *spin = new QSpinBox(&window);
    auto *grid = new QTableView(&window);
    auto *rows = new QStandardItemModel(2, 2, grid);
    grid->setModel(rows);
    auto *text = new QTextEdit(&window);
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("Português"));
    tabs->addTab(new QWidget, QStringLiteral("Inglês"));
    tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
    // The line edit is left out because focus is moved to it before each unfocused grab.
    const std::initializer_list<QWidget *> focusable {check, radio, combo, browse, zoom,          stretch,
                                                      push,  spin,  grid,  text,   tabs->tabBar()};
    for (QWidget *w : std::initializer_list<QWidget *> {edit, check, radio, combo, browse, zoom, stretch, push, spin,
                                                        grid, text, tabs})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // For each widget, focus first goes to the line edit and the widget is grabbed without focus.
    // It is then focused without Tab and grabbed again, and the two images must differ.
    for (QWidget *w : focusable) {
        edit->setFocus(Qt::OtherFocusReason);
        const QImage without = w->grab().toImage();
        w->setFocus(Qt::OtherFocusReason);
        QVERIFY(w->hasFocus());
        QVERIFY2(w->grab().toImage() != without,
                 qPrintable(QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName())));
    }

    QWidget disabled;
    auto *column = new QVBoxLayout(&disabled);
    QList<QAbstractButton *> buttons;
    // Builds two rows, unchecked and then checked. The buttons list holds them in the order box,
    // dot, box, dot.
    for (bool chosen : {false, true}) {
        auto *box = new QCheckBox(QStringLiteral("Ativo"), &disabled);
        // Each radio button sits in its own frame. Otherwise the two buttons would be
        // auto-exclusive and could not keep their own states.
        auto *frame = new QWidget(&disabled); // a radio button of its own group
        auto *dot = new QRadioButton(QStringLiteral("Sim"), frame);
        new QVBoxLayout(frame);
        frame->layout()->addWidget(dot);
        box->setChecked(chosen);
        dot->setChecked(chosen);
        column->addWidget(box);
        column->addWidget(frame);
        buttons << box << dot;
    }
    // Disabling the parent disables every button in it. Shown like this, a disabled button must
    // still look different when checked.
    disabled.setEnabled(false);
    disabled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&disabled));
    // Confirms that separate parents kept the radio states apart before their images are compared.
    QVERIFY(buttons[1]->isChecked() == false && buttons[3]->isChecked());
    QVERIFY2(buttons[0]->grab().toImage() != buttons[2]->grab().toImage(), "check box");
    QVERIFY2(buttons[1]->grab().toImage() != buttons[3]->grab().toImage(), "radio button");
}

QTEST_MAIN(TestSkinManager)
#include "tst_skinmanager.moc"
