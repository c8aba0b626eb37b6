// What a user meets in the windows, in every skin and language: accelerators that press one
// control each, texts that fit their columns and captions, design column widths.
// With QV_LOOK_DIR set, each window looked at is also saved there as a picture.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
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

const QByteArray kAllRights = "<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Alteracoes>TRUE</Alteracoes>\n"
                              "<Exclusoes>TRUE</Exclusoes>\n<Relatorios>TRUE</Relatorios>\n";

const char *const kLanguages[] = {"LinguagemBR", "LinguagemEN", "LinguagemES"};

void saveLook(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("QV_LOOK_DIR");
    if (folder.isEmpty())
        return;
    QWidget *shown = ChildWindows::SubWindowOf(w) ? static_cast<QWidget *>(ChildWindows::SubWindowOf(w)) : w;
    shown->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The controls of one window that claim the same Alt key, as "Alt+X: a, b".
QStringList mnemonicClashes(QWidget *window)
{
    QMap<QString, QStringList> owners;
    const auto add = [&owners](const QString &text, const QString &who) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()] << QStringLiteral("%1 \"%2\"").arg(who, text);
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || (w->isWindow() && w != window))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b->text(), b->objectName());
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            add(label->text(), label->objectName());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            add(group->title(), group->objectName());
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    add(tabs->tabText(i), tabs->objectName() + QStringLiteral(" tab"));
    }
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            clashes << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return clashes;
}

// Clashes of the window on each page of its tab widgets.
QStringList clashesOnEveryPage(QWidget *window)
{
    QStringList clashes = mnemonicClashes(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (const QString &c : mnemonicClashes(window))
                if (!clashes.contains(c))
                    clashes << c;
        }
        tabs->setCurrentIndex(current);
    }
    return clashes;
}

// Texts of a grid that its columns cut: titles, and the cells of the rows shown.
QStringList cutTexts(QTableView *grid)
{
    QStringList cut;
    QHeaderView *header = grid->horizontalHeader();
    QAbstractItemModel *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const int width = header->sectionSize(c);
        if (header->sectionSizeHint(c) > width)
            cut << model->headerData(c, Qt::Horizontal).toString();
        if (static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c) > width)
            for (int row = 0; row < model->rowCount(); ++row) {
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

void addLookRows()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("language");
    for (const char *skin : {"Vista", "Areia", "Grafite"})
        for (const char *language : kLanguages)
            QTest::addRow("%s %s", skin, language) << QString::fromLatin1(skin) << QString::fromLatin1(language);
}

} // namespace

class TestWindowLooks : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<MainEnv> m_env;

    void look(const QString &skin, const QString &language)
    {
        m_env->useShippedSkin(skin);
        byName<QAction>(m_env->main, qPrintable(language))->trigger();
    }

    QString rowName() const
    {
        return QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    }

    // A value of the sample catalogue.
    QString first(const QString &sql) const
    {
        const QStringList found = rows(DMM->GetConnection()->database(), sql);
        return found.isEmpty() ? QString() : found.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserSettings(m_home.path());
        m_env = std::make_unique<MainEnv>(kAllRights);
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1280, 800), true);
    }
    void cleanup()
    {
        m_env->area()->closeAllSubWindows();
        QTRY_VERIFY(m_env->area()->subWindowList().isEmpty());
    }
    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        m_env.reset();
    }

    // Every window a user opens, in every language: no two of its controls share an Alt key,
    // so each key presses or focuses the one control it names.
    void acceleratorsAreUnique_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages)
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void acceleratorsAreUnique()
    {
        QFETCH(QString, language);
        look(QStringLiteral("Vista"), language);
        QStringList clashes;
        const auto check = [&clashes, &language](QWidget *window) {
            saveLook(window, QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('-') + language);
            for (const QString &c : clashesOnEveryPage(window))
                clashes << QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" ") + c;
        };
        ModalCatcher catcher;
        catcher.inspect = [&](QWidget *w) {
            if (!qobject_cast<QMessageBox *>(w))
                check(w);
        };
        for (const char *action :
             {"ActionConsultaAplicacao", "ActionConsultaConversao", "ActionFiltros", "ActionAplicacao",
              "ActionConversao", "Aplicaes3", "Converses3", "ReferenciaCruzada"})
            byName<QAction>(m_env->main, action)->trigger();
        byName<NavBarItem>(m_env->main, "dxNavBar1Item6")->click();
        for (QMdiSubWindow *sub : m_env->area()->subWindowList()) {
            check(sub->widget());
            // The editors of the maintenance lists.
            if (auto *list = qobject_cast<TFormBase *>(sub->widget()))
                byName<QToolButton>(list, "dbNavBtnNew")->click();
        }
        const QString code = first(QStringLiteral("select num_kvo from conv"));
        auto *sheet = new TFormConsultaConversao2;
        sheet->ConvNumKvo = code;
        sheet->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, sheet);
        check(sheet);
        QVERIFY2(catcher.classes.contains(QStringLiteral("TFormFiltros"))
                     && catcher.classes.contains(QStringLiteral("TFormConversoes1"))
                     && catcher.classes.contains(QStringLiteral("TFormAplicacoes1"))
                     && catcher.classes.contains(QStringLiteral("TFormReportConversao"))
                     && catcher.classes.contains(QStringLiteral("TEMFForm1")),
                 qPrintable(catcher.classes.join(QLatin1Char(','))));
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // A radio group is one stop: Shift+Tab from the maker list comes to the checked order, and
    // the arrows check the order they move to, round the group.
    void reportOrderGroupKeys()
    {
        look(QStringLiteral("Vista"), QStringLiteral("LinguagemBR"));
        QStringList path;
        ModalCatcher catcher;
        catcher.inspect = [&path](QWidget *w) {
            if (QString::fromLatin1(w->metaObject()->className()) != QLatin1String("TFormReportConversao"))
                return;
            // The window's own focus: the application's is empty until the window manager
            // (none here) has made the dialog active.
            QApplication::setActiveWindow(w);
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
            path << focused() + QLatin1Char('/') + checked();
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
                press(key);
                path << focused() + QLatin1Char('/') + checked();
            }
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
        TFormSelectFiltro list;
        list.setWindowTitle(CONST_006);
        ConversionStore::PrepareFilterCodePickList(list.ClientDataSet1, 0);
        QStringList cut;
        bool exposed = false;
        int length = 0, room = 0;
        QTimer::singleShot(0, &list, [&] {
            auto *grid = byName<QTableView>(list, "DBGrid1");
            exposed = QTest::qWaitForWindowExposed(&list);
            length = grid->horizontalHeader()->length();
            room = grid->viewport()->width();
            // What the texts need, against what the list has.
            int needed = 0;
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
        const QString code = first(QStringLiteral("select num_kvo from conv where oem like 'MASSEY%'"));
        QVERIFY(!code.isEmpty());
        auto *sheet = new TFormConsultaConversao2;
        sheet->ConvNumKvo = code;
        sheet->FormActivate();
        ChildWindows::ShowOwnedChild(nullptr, sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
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
        QCOMPARE(grid->model()->columnCount(), 6);
        saveLook(usage, QStringLiteral("usage-") + rowName());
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
        const int view = bar->view();
        const auto restore = qScopeGuard([bar, view] { bar->setView(view); });
        for (int v : {9, 13, 17}) {
            bar->setView(v);
            QCoreApplication::processEvents();
            saveLook(bar, QStringLiteral("navbar-%1-").arg(v) + rowName());
            for (NavBarItem *item : bar->findChildren<NavBarItem *>()) {
                if (!item->isVisibleTo(m_env->main.get()))
                    continue;
                const QFontMetrics fm = item->fontMetrics();
                const QString shown = item->shownText(item->width());
                const QStringList lines = shown.split(QLatin1Char('\n'));
                // What the button needs beyond its caption: icon, frame, margins.
                const int around = item->sizeHint().width() - fm.horizontalAdvance(item->text());
                for (const QString &line : lines)
                    QVERIFY2(fm.horizontalAdvance(line) + (v == 9 ? 0 : around) <= item->width(),
                             qPrintable(QStringLiteral("view %1: %2").arg(v).arg(line)));
                QVERIFY2(item->height() >= item->sizeHint().height(), qPrintable(item->text()));
            }
        }
    }

    // The conversion list starts its columns at the design widths (122, 133, 116, 106) and
    // spreads the grid's further width evenly over them.
    void conversionListDesignWidths()
    {
        look(QStringLiteral("Vista"), QStringLiteral("LinguagemBR"));
        OpenConversionList();
        TFormConversoesManutencao *list = ConversionListForm;
        QVERIFY(list);
        byName<QPushButton>(list, "Button1")->click();
        QHeaderView *header = byName<QTableView>(list, "DBGrid1")->horizontalHeader();
        QCOMPARE(header->count(), 4);
        const int grow = header->sectionSize(0) - 122;
        QVERIFY(grow >= 0);
        QCOMPARE((QList<int> {header->sectionSize(0), header->sectionSize(1), header->sectionSize(2),
                              header->sectionSize(3)}),
                 (QList<int> {122 + grow, 133 + grow, 116 + grow, 106 + grow}));
        saveLook(list, QStringLiteral("conversionlist"));
    }
};

QTEST_MAIN(TestWindowLooks)
#include "tst_windowlooks.moc"
