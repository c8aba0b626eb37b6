// The editors' pick list: its three column layouts chosen by the caption in every language,
// the search pattern, picking and cancelling, the position captions, and the centring panel.
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"

#include "core/ConversionStore.h"
#include "core/Messages.h"

#include "catalogue/CenterPanel.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"
#include "catalogue/PickList.h"

#include "tests/catalogue/MainFixture.h"

namespace {

// Seeds three filter codes, each in languages 0 and 1, so every list built from them has exactly
// three known rows. Row i gets original "OR-i". aplic1 is "ar_1" except for PK-20, which gets
// "NOPE". aplic2 is empty for PK-10 and "AGUA" otherwise. positionColumnsShowCaptions depends on
// exactly these values.
void fillCatalogue(QSqlDatabase &db)
{
    // Only the rows below: each list's whole result is known.
    runSql(db, "delete from filtro");
    // conv is cleared as well, so the makers list holds only PKOEM and PKOTHER.
    runSql(db, "delete from conv");
    const QStringList codes {"PK-10", "PK-11", "PK-20"};
    for (int i = 0; i < codes.size(); ++i)
        for (int lang : {0, 1})
            runSql(db,
                   "insert into filtro (codigo, id_lang, original, aplic1, aplic2, elemento, funcao) "
                   "values (?, ?, ?, ?, ?, 'papel', 'ar')",
                   {codes.at(i), lang, QStringLiteral("OR-%1").arg(i), i == 2 ? "NOPE" : "ar_1", i == 0 ? "" : "AGUA"});
    // N-2 goes in before N-1, yet the numbers rows expect N-1 then N-2. That order therefore has
    // to come from the list's query, not from insertion order.
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('PKOEM', 'N-2', 'PK-11', '1')");
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('PKOEM', 'N-1', 'PK-10', '1')");
    // The PKOTHER row is the one the numbers list must leave out. It also gives the makers list a
    // second entry, and queryWithoutSearchParameterAndFailingQuery expects it as the single row
    // M-1.
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('PKOTHER', 'M-1', 'PK-10', '1')");
}

// Reads the horizontal header text of every model column, left to right, so the whole translated
// column layout can be compared at once.
QStringList titles(const QTableView *grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Reads column 0 straight from the dataset rather than from the grid. The result is what the query
// returned, in its order.
QStringList firstColumn(const TFormSelectFiltro &list)
{
    QStringList out;
    const ClientDataSet *ds = list.ClientDataSet1;
    for (int row = 0; row < ds->rowCount(); ++row)
        out << ds->data(ds->index(row, 0)).toString();
    return out;
}

// Runs the list modally; while it is shown, act runs on it (the rows are loaded by then).
int runModal(TFormSelectFiltro &list, const std::function<void()> &act)
{
    // The zero-delay timer only fires once exec() below has entered its event loop, so act always
    // sees the list already shown, with its rows loaded.
    QTimer::singleShot(0, &list, [&list, act] {
        list.activateWindow();
        // A failed activation only warns. The checks still run, and any focus check that depends
        // on activation then fails on its own.
        if (!QTest::qWaitForWindowActive(&list))
            qWarning("pick list not active");
        act();
        // A test that did not end the list ends it here.
        if (list.isVisible())
            list.done(mrCancel);
    });
    return list.exec();
}

// The three list layouts. Test data stores them as int and casts back with Kind(kind).
enum class Kind { Oem, OemNumber, FilterCode };

// Pairs each caption constant with the store's preparation of the dataset. The caption is set
// first, so the list's layout has it before the form is run.
void prepare(TFormSelectFiltro &list, Kind kind)
{
    switch (kind) {
    case Kind::Oem:
        list.setWindowTitle(CONST_008);
        ConversionStore::PrepareOemPickList(list.ClientDataSet1);
        break;
    case Kind::OemNumber:
        list.setWindowTitle(CONST_7);
        // The maker is passed in lower case while the rows hold "PKOEM", and N-1 and N-2 are still
        // expected. The lookup must therefore match the maker whatever its case.
        ConversionStore::PrepareOemNumberPickList(list.ClientDataSet1, "pkoem");
        break;
    case Kind::FilterCode:
        list.setWindowTitle(CONST_006);
        ConversionStore::PrepareFilterCodePickList(list.ClientDataSet1, 0);
        break;
    }
}

} // namespace

class TestPickList : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<MainEnv> m_env;

private Q_SLOTS:
    // Order matters. User settings are redirected before the environment exists, so nothing reads
    // the real ones. The catalogue is filled before the data module starts. The main window is
    // created and shown because the language actions live on it.
    void initTestCase()
    {
        isolateUserSettings(m_home.path());
        m_env = std::make_unique<MainEnv>("<Deploy>FALSE</Deploy>\n");
        m_env->fill(fillCatalogue);
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1000, 700));
    }
    void cleanupTestCase() { m_env.reset(); }

    // Each language gets three rows. Only the filter-code layout is expected to be half the screen
    // wide; the other two are expected at 333 pixels.
    void layoutFollowsTheCaption_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("halfScreen");
        const QStringList filterPt {"Código", "Original", "Aplicação 1", "Aplicação 2", "Elemento", "Função"};
        const QStringList filterEn {"Code", "Original", "Application 1", "Application 2", "Medium", "Function"};
        const QStringList codes {"PK-10", "PK-11", "PK-20"};
        for (const char *lang : {"LinguagemBR", "LinguagemEN"}) {
            // Both captions and titles switch together on this flag, so a Portuguese row never
            // expects English titles.
            const bool en = QByteArray(lang) == "LinguagemEN";
            QTest::addRow("%s makers", lang) << lang << int(Kind::Oem) << QStringList {en ? "Code" : "Código"}
                                             << QStringList {"PKOEM", "PKOTHER"} << false;
            QTest::addRow("%s numbers", lang) << lang << int(Kind::OemNumber)
                                              << (en ? QStringList {"OEM number", "OEM", "Kestor number"}
                                                     : QStringList {"Número OEM", "OEM", "Número Kestor"})
                                              << QStringList {"N-1", "N-2"} << false;
            QTest::addRow("%s filter codes", lang)
                << lang << int(Kind::FilterCode) << (en ? filterEn : filterPt) << codes << true;
        }
    }
    void layoutFollowsTheCaption()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, rows);
        QFETCH(bool, halfScreen);
        // Switches the interface language through the main window's action. The trigger at the end
        // of the test puts Portuguese back for the tests that follow.
        byName<QAction>(m_env->main, qPrintable(language))->trigger();
        TFormSelectFiltro list;
        prepare(list, Kind(kind));
        // The caption is read before the list runs, so the check inside proves that opening does
        // not change it.
        const QString caption = list.windowTitle();
        auto *grid = byName<QTableView>(list, "DBGrid1");
        runModal(list, [&] {
            // The translation leaves the caller's caption alone.
            QCOMPARE(list.windowTitle(), caption);
            QCOMPARE(::titles(grid), titles);
            QCOMPARE(firstColumn(list), rows);
            // Integer half of the screen width; a 1920-pixel screen gives 960, which the list must
            // match exactly for the filter codes.
            const int half = list.screen()->geometry().width() / 2;
            QCOMPARE(list.width() == half, halfScreen);
            if (!halfScreen)
                QCOMPARE(list.width(), 333);
            // Docked at the right edge of the screen.
            QCOMPARE(list.frameGeometry().right(), list.screen()->availableGeometry().right());
            QVERIFY(grid->isEnabled());
            QVERIFY(grid->hasFocus());
        });
        // Puts the language back to Portuguese even after a passing English row.
        byName<QAction>(m_env->main, "LinguagemBR")->trigger();
    }

    void searchBindsThePattern_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        // "k-1" matches PK-10 and PK-11 but not PK-20, even though the codes hold an upper-case K.
        // The search is expected to ignore case.
        QTest::newRow("part of a code") << "k-1" << QStringList {"PK-10", "PK-11"};
        QTest::newRow("empty lists all") << "" << QStringList {"PK-10", "PK-11", "PK-20"};
        // The quote and percent sign are typed into the pattern, giving "%'%%". No row matches, so
        // they reached the query as a bound value rather than as SQL or a wildcard.
        QTest::newRow("quote and wildcard stay text") << "'%" << QStringList {};
    }
    void searchBindsThePattern()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        TFormSelectFiltro list;
        prepare(list, Kind::FilterCode);
        // The caller's own value is replaced at every open.
        list.ClientDataSet1->setParam("FCodigo", "PK-20");
        auto *edit = byName<QLineEdit>(list, "edtPesquisa");
        auto *grid = byName<QTableView>(list, "DBGrid1");
        // Starting at -1 means a run that never assigned a result cannot pass for mrOk or
        // mrCancel.
        int result = -1;
        QString picked;
        result = runModal(list, [&] {
            QCOMPARE(firstColumn(list).size(), 3);
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            // The typed text is wrapped in percent signs, for example "k-1" becomes "%k-1%", and
            // empty text becomes "%%", which lists every code.
            QCOMPARE(list.ClientDataSet1->param("FCodigo").toString(), "%" + typed + "%");
            QCOMPARE(firstColumn(list), codes);
            // With no rows the grid is disabled and focus stays in the search box. With rows,
            // Return moves focus to the grid.
            QCOMPARE(grid->isEnabled(), !codes.isEmpty());
            if (codes.isEmpty()) {
                QVERIFY(edit->hasFocus());
                // Nothing to pick: Enter on the grid does not end the list.
                QTest::keyClick(grid, Qt::Key_Return);
                QVERIFY(list.isVisible());
                QTest::keyClick(&list, Qt::Key_Escape);
                return;
            }
            QVERIFY(grid->hasFocus());
            // Down moves from the first row to the second, so the expected pick is codes[1], for
            // example PK-11 for "k-1".
            QTest::keyClick(grid, Qt::Key_Down);
            picked = list.ClientDataSet1->fieldText("Codigo");
            QTest::keyClick(grid, Qt::Key_Return);
        });
        // Escape on an empty list ends with mrCancel; Return on a grid row ends with mrOk.
        QCOMPARE(result, codes.isEmpty() ? int(mrCancel) : int(mrOk));
        if (!codes.isEmpty()) {
            QCOMPARE(picked, codes.value(1));
            QCOMPARE(list.PickedValue(), codes.value(1));
        }
    }

    void doubleClickPicksAndFecharCancels()
    {
        TFormSelectFiltro list;
        prepare(list, Kind::Oem);
        auto *grid = byName<QTableView>(list, "DBGrid1");
        int result = runModal(list, [&] {
            // Row 1 of the makers list is PKOTHER, since the list holds PKOEM then PKOTHER.
            const QPoint cell = grid->visualRect(grid->model()->index(1, 0)).center();
            // QTest sends a double click alone; a real one follows a click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        });
        QCOMPARE(result, int(mrOk));
        QCOMPARE(list.PickedValue(), QStringLiteral("PKOTHER"));

        TFormSelectFiltro other;
        prepare(other, Kind::Oem);
        // Button1 is expected to end the list with mrCancel.
        result = runModal(other, [&] { QTest::mouseClick(byName<QPushButton>(other, "Button1"), Qt::LeftButton); });
        QCOMPARE(result, int(mrCancel));

        // The callers' way: the first field of the row picked with Enter.
        QTimer::singleShot(0, [] {
            auto *shown = qobject_cast<TFormSelectFiltro *>(QApplication::activeModalWidget());
            QVERIFY(shown);
            QTest::keyClick(byName<QTableView>(shown, "DBGrid1"), Qt::Key_Return);
        });
        QString picked;
        QVERIFY(RunPickList(
            CONST_7, [](ClientDataSet *ds) { ConversionStore::PrepareOemNumberPickList(ds, "PKOEM"); }, picked));
        QCOMPARE(picked, QStringLiteral("N-1"));
    }

    // Reads columns 1 to 3 (original, aplic1, aplic2) of all three rows, in row-major order. When
    // a QStyledItemDelegate is set, its displayText is used, so any caption it substitutes is what
    // gets compared.
    void positionColumnsShowCaptions()
    {
        TFormSelectFiltro list;
        prepare(list, Kind::FilterCode);
        auto *grid = byName<QTableView>(list, "DBGrid1");
        QStringList shown;
        runModal(list, [&] {
            for (int row = 0; row < 3; ++row)
                for (int column : {1, 2, 3}) {
                    const QModelIndex index = grid->model()->index(row, column);
                    auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(index));
                    shown << (delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString());
                }
        });
        // The stored value is lower-case "ar_1", yet the expected text is the caption looked up
        // for "AR_1". The captions must therefore be found whatever the case.
        const QString ar1 = FilterTypeCaption("AR_1");
        const QString agua = FilterTypeCaption("AGUA");
        // The caption must differ from its key, or a column showing the raw value would pass as
        // translated.
        QVERIFY(!ar1.isEmpty() && ar1 != "AR_1");
        // The original number is not a position column; an unknown or empty name shows as stored.
        QCOMPARE(shown, (QStringList {"OR-0", ar1, "", "OR-1", ar1, agua, "OR-2", "NOPE", agua}));
    }

    void queryWithoutSearchParameterAndFailingQuery()
    {
        TFormSelectFiltro list;
        list.setWindowTitle(CONST_008);
        // This query has no :FCodigo parameter, so opening must not depend on the search parameter
        // being there.
        list.ClientDataSet1->setCommandText("select num_oem from conv where oem = :oem order by num_oem");
        list.ClientDataSet1->setParam("oem", "PKOTHER");
        runModal(list, [&] { QCOMPARE(firstColumn(list), QStringList {"M-1"}); });

        TFormSelectFiltro broken;
        broken.setWindowTitle(CONST_008);
        broken.ClientDataSet1->setCommandText("select nothing from nowhere where x like :FCodigo");
        // The query error comes out of exec() as an Exception. The list must not stay on screen,
        // and no override cursor may be left set.
        QVERIFY_THROWS_EXCEPTION(Exception, broken.exec());
        QVERIFY(!broken.isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Worked rows. Centred: (300 − 100) / 2 = 100. With buffer 120 the child is placed at 120
    // rather than at the centred 100. The two 50-wide children keep their 20 gap: the group is 120
    // wide, (301 − 120) / 2 = 90, and the second child goes at 90 + 70 = 160.
    void centrePanelPlacesItsChildren_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<QList<QRect>>("children"); // x, width used
        QTest::addColumn<QList<int>>("lefts");
        // Every child starts at y 3 with height 20. The test checks that y stays 3, so only x is
        // moved.
        const auto child = [](int x, int w) { return QRect(x, 3, w, 20); };
        QTest::newRow("centre") << int(Qt::AlignHCenter) << 300 << 0 << QList<QRect> {child(10, 100)}
                                << QList<int> {100};
        QTest::newRow("centre with buffer")
            << int(Qt::AlignHCenter) << 300 << 120 << QList<QRect> {child(10, 100)} << QList<int> {120};
        QTest::newRow("centre keeps spacing")
            << int(Qt::AlignHCenter) << 301 << 0 << QList<QRect> {child(0, 50), child(70, 50)} << QList<int> {90, 160};
        // Right alignment packs from the right with 5-pixel gaps: 400 − 5 − 120 = 275, then 275 −
        // 5 − 75 = 195. Children keep their list order, whatever their starting x.
        QTest::newRow("right") << int(Qt::AlignRight) << 400 << 0 << QList<QRect> {child(0, 75), child(0, 120)}
                               << QList<int> {195, 275};
        // Left alignment starts at 5 and leaves 5 between children: 5 + 75 + 5 = 85. The second
        // child comes after the first even though it started further left.
        QTest::newRow("left") << int(Qt::AlignLeft) << 400 << 0 << QList<QRect> {child(50, 75), child(9, 120)}
                              << QList<int> {5, 85};
    }
    void centrePanelPlacesItsChildren()
    {
        QFETCH(int, alignment);
        QFETCH(int, width);
        QFETCH(int, buffer);
        QFETCH(QList<QRect>, children);
        QFETCH(QList<int>, lefts);
        TCenterPanel panel;
        panel.SetAlignment(Qt::Alignment(alignment));
        panel.SetBufferSpace(buffer);
        QList<QWidget *> widgets;
        for (const QRect &r : children) {
            auto *w = new QWidget(&panel);
            w->setGeometry(r);
            widgets << w;
        }
        // The size is set before showing, and positions are read only after the panel is exposed,
        // when placement must already have happened.
        panel.resize(width, 34);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QList<int> placed;
        for (QWidget *w : widgets) {
            placed << w->x();
            QCOMPARE(w->y(), 3);
        }
        QCOMPARE(placed, lefts);
    }

    void bufferSpaceIsNeverNegative()
    {
        TCenterPanel panel;
        // A negative buffer is expected to be stored as 0.
        panel.SetBufferSpace(-4);
        QCOMPARE(panel.BufferSpace(), 0);
    }
};

QTEST_MAIN(TestPickList)
#include "tst_picklist.moc"
