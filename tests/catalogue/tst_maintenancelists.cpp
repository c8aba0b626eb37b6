// The three maintenance lists on screen: opening from the main window, search, sort by the
// titles, the stored sort and widths, rights, and the hand-over to the filter editor.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/ApplicationList.h"
#include "catalogue/ConversionList.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/FilterList.h"
#include "catalogue/MainVariables.h"

#include "tests/catalogue/MainFixture.h"

namespace {

// Default configuration for start(): Deploy FALSE with Inclusoes, Alteracoes and Exclusoes all
// TRUE. rightsDecideTheButtons shows that Exclusoes alone gives only the delete button and
// Alteracoes alone only the edit button, so this set is the one where every list action is on
// offer.
const QByteArray kAllRights = "<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Alteracoes>TRUE</Alteracoes>\n"
                              "<Exclusoes>TRUE</Exclusoes>\n";

// Seeds the catalogue that every test searches. The codes hold a literal % and _ so searches can
// show whether these act as wildcards. Each code is stored for id_lang 0 and 1, yet the expected
// results list each code once. Prices run 10 to 14 and originals OR-0 to OR-4 in code order, so
// YA%9 is OR-4.
void fillCatalogue(QSqlDatabase &db)
{
    const QStringList codes {"ZA%1", "ZA_1", "ZB-2", "ZC-3", "YA%9"};
    for (int i = 0; i < codes.size(); ++i)
        for (int lang : {0, 1})
            runSql(db, "insert into filtro (codigo, id_lang, original, Preco, aplic1) values (?, ?, ?, ?, 'AGUA')",
                   {codes.at(i), lang, QStringLiteral("OR-%1").arg(i), QStringLiteral("%1").arg(10 + i)});
    // Four applications with ids 9100 to 9103. Makes alternate ZMAKE0, ZMAKE1, ZMAKE0, ZMAKE1 and
    // models run MODEL 3 down to MODEL 0, so two rows share a make and sorting by model reverses
    // the insert order.
    for (int i = 0; i < 4; ++i)
        runSql(
            db,
            "insert into aplic (id, id_lang, marca, modelo, motor, ano, agua) values (?, 0, ?, ?, 'M', '2000', 'ZA-1')",
            {9100 + i, QStringLiteral("ZMAKE%1").arg(i % 2), QStringLiteral("MODEL %1").arg(3 - i)});
    // Searching "-77" matches this row and the next (Q-77, P-77); the third row, Q-78, matches
    // only the ZOEM searches.
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('ZOEM', 'Q-77', 'ZA-1', '5')");
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('XOEM', 'P-77', 'ZB-2', '6')");
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('ZOEM', 'Q-78', 'ZB-2', '7')");
}

// Reads column c of every row loaded in the list's data set, in the data set's current order.
// Callers that only care which rows came back sort the result first.
QStringList column(const TFormBase *list, int c)
{
    QStringList out;
    const ClientDataSet *ds = list->ClientDataSet1;
    for (int row = 0; row < ds->rowCount(); ++row)
        out << ds->data(ds->index(row, c)).toString();
    return out;
}

// Clicks the middle of a header section rather than near its edges, where a press grabs the resize
// handle instead of the title. sectionViewportPosition gives the place in viewport coordinates,
// which is where the click is sent.
void clickTitle(TFormBase *list, int section)
{
    QHeaderView *header = byName<QTableView>(list, "DBGrid1")->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Each slot builds its own MainEnv through start() or by hand, and cleanup() drops it. m_home
// outlives every slot as the user-settings directory.
class TestMaintenanceLists : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<MainEnv> m_env;

    void start(const QByteArray &config = kAllRights)
    {
        // Resetting first destroys the old environment before the new one is built. make_unique
        // alone would construct the new MainEnv while the old one still existed.
        m_env.reset();
        m_env = std::make_unique<MainEnv>(config);
        // The database is filled before the data module starts and before the main window exists,
        // so the first reading already sees the rows.
        m_env->fill(fillCatalogue);
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1100, 800));
    }

    // Drives a search as a user would. The radio button chooses the kind of match; the data rows
    // pair RadioButton1 with starts-with, 2 with contains, 3 with ends-with and 4 with exact.
    // selectAll makes the typed text replace any earlier search. Empty text types nothing and
    // still sends Return. The list is returned so calls can be chained.
    template <class T> T *search(T *list, const QString &text, const char *kind = "RadioButton2")
    {
        byName<QRadioButton>(list, kind)->setChecked(true);
        auto *edit = byName<QLineEdit>(list, "LblEdit1");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        return list;
    }

private Q_SLOTS:
    // Points the user settings at the temporary directory, which lives as long as the test object.
    void initTestCase() { isolateUserSettings(m_home.path()); }
    // Dropping the environment after each slot closes its windows before the next slot builds its
    // own.
    void cleanup() { m_env.reset(); }

    void opensFromTheMainWindowOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        // Each row gives the action's object name, the expected window caption and the search
        // label text, where & marks the mnemonic.
        QTest::newRow("filters") << "ActionFiltros"
                                 << "Manutenção de Filtros"
                                 << "Partes do código o&u original";
        QTest::newRow("conversions") << "ActionConversao"
                                     << "Manutenção de Conversões"
                                     << "&Partes dos códigos:";
        QTest::newRow("applications") << "ActionAplicacao"
                                      << "Manutenção de Aplicações"
                                      << "Partes da marca o&u modelo";
    }
    void opensFromTheMainWindowOnce()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        start();
        auto *a = m_env->main->findChild<QAction *>(action);
        QVERIFY(a && a->isVisible());
        // Triggering twice checks that the second trigger reuses the open list: exactly one
        // TFormBase must exist afterwards.
        a->trigger();
        a->trigger();
        const QList<TFormBase *> lists = m_env->windows<TFormBase>();
        QCOMPARE(lists.size(), 1);
        TFormBase *list = lists.first();
        QCOMPARE(list->windowTitle(), caption);
        QCOMPARE(byName<QLabel>(list, "el_LblEdit1")->text(), label);
        // Collapsed to the search panel until a search finds rows.
        QVERIFY(byName<QTableView>(list, "DBGrid1")->isHidden());
        QCOMPARE(list->height(), list->CollapsedHeight);
        QVERIFY(byName<QToolButton>(list, "dbNavBtnNew")->isVisible());
        // Before any rows are found, new is offered but edit is not.
        QVERIFY(!byName<QToolButton>(list, "dbNavBtnEdit")->isEnabled());

        // A contains search for "Z" finds rows in each of the three lists, so the grid opens and
        // edit becomes enabled.
        search(list, "Z");
        QVERIFY(byName<QTableView>(list, "DBGrid1")->isVisible());
        QVERIFY(list->height() > list->CollapsedHeight);
        QVERIFY(byName<QToolButton>(list, "dbNavBtnEdit")->isEnabled());
        // The tester checks the model's consistency when it is built on the loaded data set.
        QAbstractItemModelTester tester(list->ClientDataSet1, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void filterSearchKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("codes");
        // Matching ignores case: "b-" finds ZB-2 and "zb-2" is an exact match for it.
        QTest::newRow("contains") << "b-"
                                  << "RadioButton2" << QStringList {"ZB-2"};
        QTest::newRow("starts") << "za"
                                << "RadioButton1" << QStringList {"ZA%1", "ZA_1"};
        // Ends-with "A_1" finds ZA%1 as well as ZA_1, because _ matches the %.
        QTest::newRow("ends") << "A_1"
                              << "RadioButton3" << QStringList {"ZA%1", "ZA_1"};
        QTest::newRow("exact") << "zb-2"
                               << "RadioButton4" << QStringList {"ZB-2"};
        // Starts-with "Z_-" means Z, any one character, then -. ZB-2 and ZC-3 match; ZA%1 and ZA_1
        // fail on their third character.
        QTest::newRow("underscore is any character") << "Z_-"
                                                     << "RadioButton1" << QStringList {"ZB-2", "ZC-3"};
        // "ZA%" lets % match any run, so both ZA codes come back.
        QTest::newRow("percent keeps its meaning") << "ZA%"
                                                   << "RadioButton1" << QStringList {"ZA%1", "ZA_1"};
        QTest::newRow("quotes are dropped") << "\"ZC\"'"
                                            << "RadioButton2" << QStringList();
        // An exact search on an original number finds its code: YA%9 is the row with OR-4.
        QTest::newRow("original number") << "OR-4"
                                         << "RadioButton4" << QStringList {"YA%9"};
    }
    void filterSearchKinds()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QStringList, codes);
        start();
        OpenFilterList();
        // The temporary QByteArray lives until the end of this full expression, and search() uses
        // the pointer before returning.
        TFormFiltrosManutencao *list = search(FilterListForm, text, kind.toLatin1().constData());
        QStringList found = column(list, 0);
        found.sort();
        QCOMPARE(found, codes);
        QCOMPARE(byName<QTableView>(list, "DBGrid1")->isVisible(), !codes.isEmpty());
        // With no rows, the list stays collapsed and focus goes back to the search text.
        if (codes.isEmpty()) {
            QCOMPARE(list->height(), list->CollapsedHeight);
            QCOMPARE(QApplication::focusWidget(), byName<QLineEdit>(list, "LblEdit1"));
        }
    }

    void titleClicksSortAndEmphasise()
    {
        start();
        OpenFilterList();
        TFormFiltrosManutencao *filters = search(FilterListForm, "Z", "RadioButton1");
        // A starts-with search for "Z" arrives ordered by code with the code title emphasised.
        QCOMPARE(column(filters, 0), QStringList({"ZA%1", "ZA_1", "ZB-2", "ZC-3"}));
        QCOMPARE(filters->EmphasizedColumnIndex(), 0);
        // Clicks on one title alternate: Codigo, Codigo DESC, then Codigo again. A click on
        // another title starts ascending on that column.
        clickTitle(filters, 0);
        QCOMPARE(filters->SortText, QStringLiteral("Codigo"));
        clickTitle(filters, 0);
        QCOMPARE(filters->SortText, QStringLiteral("Codigo DESC"));
        QCOMPARE(column(filters, 0).first(), QStringLiteral("ZC-3"));
        clickTitle(filters, 0);
        QCOMPARE(filters->SortText, QStringLiteral("Codigo"));
        clickTitle(filters, 1);
        QCOMPARE(filters->SortText, QStringLiteral("Original"));
        QCOMPARE(filters->EmphasizedColumnIndex(), 1);

        // A double click on a title sorts once.
        QHeaderView *header = byName<QTableView>(filters, "DBGrid1")->horizontalHeader();
        // A point 5 px inside the left edge of the third section.
        const QPoint at(header->sectionViewportPosition(2) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        // The press, double click and release on one title must sort only once. If the double
        // click counted as a second click, SortText would read "Preco DESC".
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at); // as a real mouse ends it
        // Lets any queued handling of the clicks run before the result is checked.
        QCoreApplication::processEvents();
        QCOMPARE(filters->SortText, QStringLiteral("Preco"));
        // Title clicks must not stay switched off after the double click.
        QVERIFY(filters->TitleClickEnabled);

        // Each list keeps its own bold title.
        OpenConversionList();
        TFormConversoesManutencao *conversions = search(ConversionListForm, "-77");
        clickTitle(conversions, 2);
        QCOMPARE(conversions->EmphasizedColumnIndex(), 2);
        // The filter list still emphasises the third title from its own double click, unaffected
        // by the conversion list's click.
        QCOMPARE(filters->EmphasizedColumnIndex(), 2);
        // Sorted by the third title, the two "-77" rows come with ZOEM first.
        QCOMPARE(column(conversions, 0), QStringList({"ZOEM", "XOEM"}));
        QCOMPARE(conversions->ClientDataSet1->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Número OEM"));
    }

    // After a search the rows get the window's height and, before the user sets any width,
    // the columns fill the grid's width, in every list.
    void searchResultsFillTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("filters") << "ActionFiltros";
        QTest::newRow("conversions") << "ActionConversao";
        QTest::newRow("applications") << "ActionAplicacao";
    }
    void searchResultsFillTheWindow()
    {
        QFETCH(QString, action);
        start();
        // Opens whichever list the row names; search() then takes the only TFormBase window.
        m_env->main->findChild<QAction *>(action)->trigger();
        TFormBase *list = search(m_env->windows<TFormBase>().first(), "Z");
        auto *grid = byName<QTableView>(list, "DBGrid1");
        auto *panel = byName<QWidget>(list, "Panel1");
        QVERIFY(grid->isVisible());
        // The search panel keeps its natural height and the grid takes the rest: panel bottom plus
        // grid height equals the window height.
        QCOMPARE(panel->height(), panel->sizeHint().height());
        QCOMPARE(panel->y() + panel->height() + grid->height(), list->height());
        // The label stays over its search text.
        auto *label = byName<QLabel>(list, "el_LblEdit1");
        auto *edit = byName<QLineEdit>(list, "LblEdit1");
        // Fewer than 10 px between the bottom of the label and the top of the edit.
        QVERIFY(edit->y() - (label->y() + label->height()) < 10);
        int used = 0;
        for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
            used += grid->horizontalHeader()->sectionSize(c);
        // The sections together must come within 40 px of the viewport width; the message gives
        // both numbers on failure.
        QVERIFY2(used > grid->viewport()->width() - 40,
                 qPrintable(QStringLiteral("%1 of %2").arg(used).arg(grid->viewport()->width())));
    }

    void sortAndWidthsAreKeptPerUser()
    {
        start();
        OpenApplicationList();
        TFormAplicacoesManutencao *apps = search(ApplicationListForm, "ZMAKE");
        // Four columns are on view while the data set hides ID.
        QCOMPARE(apps->ClientDataSet1->columnCount(), 4); // ID is hidden
        clickTitle(apps, 1);
        QHeaderView *header = byName<QTableView>(apps, "DBGrid1")->horizontalHeader();
        // A width set by the user, which must be stored for this list.
        header->resizeSection(2, 211);
        ChildWindows::CloseFormWindow(apps);
        // Closing completes later, so QTRY polls until the global form pointer is cleared.
        QTRY_VERIFY(!ApplicationListForm);

        OpenFilterList();
        // The filter list gets a sort click but no width change.
        search(FilterListForm, "");
        clickTitle(FilterListForm, 1);
        ChildWindows::CloseFormWindow(FilterListForm);
        QTRY_VERIFY(!FilterListForm);

        XmlFileStorage *settings = AppContext::current()->userSettings();
        QCOMPARE(settings->readString("TFormAplicacoesManutencao\\Sort"), QStringLiteral("Modelo"));
        QCOMPARE(settings->readInteger("TFormAplicacoesManutencao\\ColumnWidth2", 0), 211);
        // The filter list stored no column width, as none was resized there; the -1 default comes
        // back.
        QCOMPARE(settings->readInteger("TFormFiltrosManutencao\\ColumnWidth0", -1), -1);

        OpenApplicationList();
        apps = search(ApplicationListForm, "ZMAKE");
        QCOMPARE(apps->SortText, QStringLiteral("Modelo"));
        // The stored Modelo sort orders the four ZMAKE rows MODEL 0 to MODEL 3 on the next search.
        QCOMPARE(column(apps, 1), QStringList({"MODEL 0", "MODEL 1", "MODEL 2", "MODEL 3"}));
        QCOMPARE(byName<QTableView>(apps, "DBGrid1")->horizontalHeader()->sectionSize(2), 211);

        // A stored index of no column: the column the stored sort names is emphasised.
        ChildWindows::CloseFormWindow(apps);
        QTRY_VERIFY(!ApplicationListForm);
        // The application list has four visible columns, so index 9 names none, and the emphasis
        // must come from the stored Sort text instead.
        settings->writeInteger("TFormAplicacoesManutencao\\SortIndex", 9);
        OpenApplicationList();
        apps = search(ApplicationListForm, "ZMAKE");
        QCOMPARE(apps->EmphasizedColumnIndex(), 1);
    }

    // A list longer than its first reading: rows on screen at once in the list's order, the rest
    // while the window stands, and what needs the whole list (Last, a title click, Enter after
    // Last) acts on all of it.
    void longListArrivesWhileShown()
    {
        // Built by hand rather than through start(), to add 5000 conversion rows to the usual
        // catalogue.
        m_env.reset();
        m_env = std::make_unique<MainEnv>(kAllRights);
        m_env->fill([](QSqlDatabase &db) {
            fillCatalogue(db);
            // For i from 1 to 5000 the OEM is LONG plus 4999 - i % 5000. For example, i = 1 gives
            // LONG4998, i = 4999 gives LONG0 and i = 5000 gives LONG4999, so LONG0 to LONG4999
            // each occur once. As text, LONG0 sorts first and LONG999 last.
            runSql(db, "with recursive c(i) as (select 1 union all select i + 1 from c where i < 5000) "
                       "insert into conv (oem, num_oem, num_kvo, preco) select 'LONG' || (4999 - i % 5000), 'N-' || i, "
                       "'ZA-1', '1' from c");
        });
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1100, 800));
        OpenConversionList();
        TFormBase *list = search(ConversionListForm, "LONG");
        ClientDataSet *ds = list->ClientDataSet1;
        auto *grid = byName<QTableView>(list, "DBGrid1");
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(grid->isVisible());
        // Right after the search the data set is still reading. Only part of the rows are counted,
        // and the first row is already the first in the list's order.
        QVERIFY(ds->fetching());
        QVERIFY(list->ListRowCount > 0 && list->ListRowCount < 5000);
        QCOMPARE(ds->data(ds->index(0, 0)).toString(), QStringLiteral("LONG0"));
        QTRY_VERIFY(!ds->fetching());
        QCOMPARE(list->ListRowCount, 5000);
        QCOMPARE(grid->model()->rowCount(), 5000);

        // This toolbar button moves to the last record, so recNo is 5000 and the text-ordered last
        // OEM is LONG999. All rows must be loaded for this.
        QTest::mouseClick(byName<QToolButton>(list, "dxBarButton4"), Qt::LeftButton);
        QCOMPARE(ds->recNo(), 5000);
        QCOMPARE(ds->fieldText(QStringLiteral("OEM")), QStringLiteral("LONG999"));
        clickTitle(list, 0); // "OEM", as the title spells it
        QCOMPARE(ds->data(ds->index(0, 0)).toString(), QStringLiteral("LONG0"));
        // Waiting past the double-click interval keeps the second click from being taken as a
        // double click, which sorts only once.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        clickTitle(list, 0); // then descending
        QCOMPARE(ds->data(ds->index(0, 0)).toString(), QStringLiteral("LONG999"));
        QCOMPARE(ds->data(ds->index(4999, 0)).toString(), QStringLiteral("LONG0"));

        // The next search comes in the order the click chose, from the statement.
        search(ConversionListForm, "LONG1");
        QVERIFY(ds->fetching());
        QCOMPARE(ds->data(ds->index(0, 0)).toString(), QStringLiteral("LONG1999"));
        QTRY_VERIFY(!ds->fetching());
        // Text starting LONG1 means numbers starting with 1: 1, 10 to 19, 100 to 199 and 1000 to
        // 1999, giving 1 + 10 + 100 + 1000 = 1111. The descending first is LONG1999.
        QCOMPARE(list->ListRowCount, 1111);
    }

    // After an editor's save the list reads its rows again and stays on the same row, also
    // where another row shares its first column (a make, a maker), and a row added before it
    // moves it down.
    void refreshStaysOnTheSameRow_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("added");
        // Id 9000 with model A is inserted under make ZMAKE0, the make two rows already share.
        QTest::newRow("applications") << 0 << "ZMAKE"
                                      << "ID"
                                      << "insert into aplic (id, id_lang, marca, modelo, motor, ano) values "
                                         "(9000, 0, 'ZMAKE0', 'A', 'M', '2000')";
        QTest::newRow("conversions")
            << 1 << "ZOEM"
            << "Número|OEM"
            << "insert into conv (oem, num_oem, num_kvo, preco) values ('ZOEM', 'Q-70', 'ZA-1', '1')";
    }
    void refreshStaysOnTheSameRow()
    {
        QFETCH(int, list);
        QFETCH(QString, pattern);
        QFETCH(QString, keyField);
        QFETCH(QString, added);
        start();
        TFormBase *form = nullptr;
        if (list == 0) {
            OpenApplicationList();
            form = search(ApplicationListForm, pattern);
        } else {
            OpenConversionList();
            form = search(ConversionListForm, pattern);
        }
        ClientDataSet *ds = form->ClientDataSet1;
        QVERIFY(ds->recordCount() >= 2);
        // The first two rows share the first column, so that column alone cannot find the row
        // again after a refresh.
        QCOMPARE(ds->value(0, 0), ds->value(1, 0)); // two rows share the first column
        // The second of the two rows sharing that value.
        ds->setRecNo(2);
        const QVariant key = ds->fieldValue(keyField);
        // Inserts through the data module's own connection, so the refresh reads the new row from
        // the same database.
        QSqlDatabase db = DMM->GetConnection()->database();
        runSql(db, added);
        form->RefreshList();
        // The same key value proves the same record is current, wherever the added row moved it.
        QCOMPARE(ds->fieldValue(keyField), key);
    }

    void rightsDecideTheButtons_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("newVisible");
        QTest::addColumn<bool>("editVisible");
        QTest::addColumn<bool>("deleteVisible");
        // Deploy FALSE with a single right. The bools are the expected visibility of new, edit and
        // delete.
        QTest::newRow("only delete") << QByteArray("<Deploy>FALSE</Deploy>\n<Exclusoes>TRUE</Exclusoes>\n") << false
                                     << false << true;
        QTest::newRow("only change") << QByteArray("<Deploy>FALSE</Deploy>\n<Alteracoes>TRUE</Alteracoes>\n") << false
                                     << true << false;
    }
    void rightsDecideTheButtons()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, newVisible);
        QFETCH(bool, editVisible);
        QFETCH(bool, deleteVisible);
        start(config);
        OpenApplicationList();
        TFormAplicacoesManutencao *apps = search(ApplicationListForm, "");
        QCOMPARE(byName<QToolButton>(apps, "dbNavBtnNew")->isVisible(), newVisible);
        QCOMPARE(byName<QToolButton>(apps, "dbNavBtnEdit")->isVisible(), editVisible);
        QCOMPARE(byName<QToolButton>(apps, "dbNavBtnDelete")->isVisible(), deleteVisible);
        // The last record, so the check below covers a row other than the first.
        apps->ClientDataSet1->last();
        ModalCatcher catcher; // closes the editor the key opens
        // Delete opens the editor in delete mode only when the delete right is held; otherwise no
        // window opens and EditMode stays 0.
        QTest::keyClick(byName<QTableView>(apps, "DBGrid1"), Qt::Key_Delete);
        QCOMPARE(catcher.classes, deleteVisible ? QStringList {"TFormAplicacoes1"} : QStringList());
        QCOMPARE(int(apps->EditMode), deleteVisible ? int(opDelete) : 0);
        // CurrentId follows field 4 of the current row whether or not an editor opened.
        QCOMPARE(apps->CurrentId, apps->ClientDataSet1->fieldValue(4).toInt());
        // Enter opens the editor for a change whatever the rights (as a double-click does):
        // without the change right it shows its read-only view.
        apps->ClientDataSet1->first();
        catcher.classes.clear();
        QStringList titles;
        // Records each caught window's title, which depends on whether the change right is held.
        catcher.inspect = [&titles](QWidget *w) { titles << w->windowTitle(); };
        auto *grid = byName<QTableView>(apps, "DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(catcher.classes, QStringList {"TFormAplicacoes1"});
        QCOMPARE(int(apps->EditMode), int(opEdit));
        QCOMPARE(titles, QStringList {editVisible ? CONST_003 : CONST_002});
    }

    void endUserReachesNothing()
    {
        start(QByteArray("<Deploy>TRUE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n"));
        // Deploy TRUE hides the filter list's action even though Inclusoes is TRUE.
        QVERIFY(!m_env->main->findChild<QAction *>("ActionFiltros")->isVisible());
    }

    void filterListHandsOverToTheEditor()
    {
        start();
        OpenFilterList();
        TFormFiltrosManutencao *list = search(FilterListForm, "ZB");
        QString code;
        int mode = -1;
        bool changed = false;
        // The editor is modal, so the key click below returns only once the editor closes. The
        // timer keeps firing inside the modal's own event loop and answers the editor from there.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *editor = qobject_cast<TFormFiltros *>(QApplication::activeModalWidget());
            if (!editor)
                return;
            code = editor->CodigoFiltro;
            mode = editor->Opcao;
            QCOMPARE(FilterEditorForm, editor);
            // The first edit changes the price and saves. Every later opening is closed unchanged,
            // so each test step opens the editor only once.
            if (mode == opEdit && !changed) {
                changed = true;
                byName<QLineEdit>(editor, "edtPreco")->setText("99,90");
                byName<QPushButton>(editor, "ButtonOK")->click();
            } else {
                byName<QPushButton>(editor, "ButtonFechar")->click();
            }
        });
        poll.start(10);
        QTest::keyClick(byName<QTableView>(list, "DBGrid1"), Qt::Key_Return);
        QCOMPARE(code, QStringLiteral("ZB-2"));
        QCOMPARE(mode, int(opEdit));
        QVERIFY(!FilterEditorForm);
        // The list shows what the editor saved, on the same row.
        QCOMPARE(column(list, 2), QStringList {"99,90"});
        QCOMPARE(list->ClientDataSet1->fieldText("Codigo"), QStringLiteral("ZB-2"));

        list->ClientDataSet1->first();
        // The delete button and Insert both open the editor; for a new filter, no code is handed
        // over.
        byName<QToolButton>(list, "dbNavBtnDelete")->click();
        QCOMPARE(mode, int(opDelete));
        QTest::keyClick(list, Qt::Key_Insert);
        QCOMPARE(mode, int(opNew));
        QCOMPARE(code, QString());

        // Enter after the Last button beeps instead of opening the editor.
        mode = -1;
        byName<QToolButton>(list, "dxBarButton4")->click();
        QTest::keyClick(byName<QTableView>(list, "DBGrid1"), Qt::Key_Return);
        QCOMPARE(mode, -1);
    }
};

QTEST_MAIN(TestMaintenanceLists)
#include "tst_maintenancelists.moc"
