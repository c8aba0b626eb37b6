// The conversion lookup on real widgets: its texts, the search with its pattern rules and every
// kind of search text, the trigram index kept true by the catalogue, sorting by title, the stored
// search text and opening data sheets.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/ConversionSearch.h"

#include "catalogue/ConversionLookup.h"
#include "catalogue/FilterDataSheet.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/VehicleSheet.h"

#include "tests/catalogue/ConversionFixture.h"

using Plan = ConversionSearch::Plan;
// Drives the conversion lookup window through the ConversionEnv fixture and checks what it shows
// against queries built directly by ConversionSearch::prepare. The helpers in the namespace below
// open the window from its main-window action, type a search text as key events, read a grid
// column, click a header title, and run a query with the index plan allowed or not. Many tests
// hold the window's rows, or the index query's rows, against the plain query's rows. Plan is
// declared a metatype so it can be a column of the data-driven search test.
Q_DECLARE_METATYPE(ConversionSearch::Plan)

namespace {

// Triggers the main window's action rather than building the form, then takes whatever the global
// FormConsultaConversao holds afterwards. If that is null, no wait happens and null is returned. A
// window that is never exposed only warns, so the caller's own checks report the failure.
TFormConsultaConversao *openLookup(ConversionEnv &env)
{
    byName<QAction>(env.main, "ActionConsultaConversao")->trigger();
    TFormConsultaConversao *form = FormConsultaConversao;
    if (form && !QTest::qWaitForWindowExposed(form))
        qWarning("the lookup was not shown");
    return form;
}

// Closes through ChildWindows and then polls with QTRY_VERIFY until the QPointer turns null. That
// means the form has really been destroyed, not just hidden, before the caller goes on.
void closeAndWait(QWidget *form)
{
    QPointer<QWidget> gone(form);
    ChildWindows::CloseFormWindow(form);
    QTRY_VERIFY(gone.isNull());
}

// Clears the edit, types the text so the edit's change handling runs as it would for a user, then
// presses Return to start the search. Texts of 40 characters or more are set in one call instead,
// which keeps the 900- to 6000-character rows fast.
void search(TFormConsultaConversao *form, const QString &text)
{
    QLineEdit *edit = byName<QLineEdit>(form, "LblEdit1");
    edit->clear();
    if (text.size() < 40) {
        // Letters beyond ASCII arrive as key events that carry only their text.
        for (const QChar c : text) {
            // QTest::keyClick takes a plain char, so only code units below 128 can pass through it
            // without loss.
            if (c.unicode() < 128) {
                QTest::keyClick(edit, char(c.unicode()));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
        }
    } else
        edit->setText(text);
    // Fails before searching if any key event was dropped or turned into another character, since
    // the search would otherwise run on a different text.
    QCOMPARE(edit->text(), text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Reads the display text of column c for every row the model reports, top to bottom; an empty
// model gives an empty list.
QStringList column(const QAbstractItemModel *m, int c)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

// The rows a query gives, as "num_oem|oem|num_kvo", in no particular order.
QStringList rowsOf(ClientDataSet *ds)
{
    QStringList out;
    for (ds->first(); !ds->eof(); ds->next())
        out << ds->fieldText(QStringLiteral("num_oem")) + QLatin1Char('|') + ds->fieldText(QStringLiteral("oem"))
                   + QLatin1Char('|') + ds->fieldText(QStringLiteral("num_kvo"));
    // Sorting makes two queries comparable even when the index plan and the plain plan return rows
    // in different orders.
    out.sort();
    return out;
}

// Builds the query with ConversionSearch::prepare on a fresh data set from DMM. Here index says
// whether the plan may use the trigram index, and language picks the data language, 0 unless
// given. The unique_ptr frees the data set once its rows are read.
QStringList searchRows(const QString &text, bool index, int language = 0)
{
    std::unique_ptr<ClientDataSet> ds(DMM->NewDataSet());
    ConversionSearch::prepare(ds.get(), text, language, index);
    ds->open();
    return rowsOf(ds.get());
}

// Clicks the middle of a header section in viewport coordinates. For example, a section starting
// at 120 with size 80 is clicked at x 160, half the header's height down.
void clickTitle(QTableView *grid, int section)
{
    QHeaderView *h = grid->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Compares neighbours ignoring case; equal neighbours never fail, and a list of zero or one item
// counts as sorted. Example: {"b", "A"} gives a positive compare at i 1, so the list is not
// ascending but is descending.
bool ascending(const QStringList &values, bool descending = false)
{
    for (int i = 1; i < values.size(); ++i) {
        const int c = QString::compare(values.at(i - 1), values.at(i), Qt::CaseInsensitive);
        if (descending ? c < 0 : c > 0)
            return false;
    }
    return true;
}

// The fourteen numbers an empty search returns in language 0. They include spaces, accents,
// Cyrillic, a Kelvin sign, the SQL wildcards % and _, both kinds of quote, and glob brackets, so
// the search rows can test each kind of text.
const QStringList kAllNumbers = {"46759541", "46759542",       "030129620", "F 026 400 133", "KS 100",
                                 "KS 101",   "KS 102",         "W 950",     "ÄBC-ÇÃO 1",     "\u212A99",
                                 "MA_1%X",   "O'REILLY \"7\"", "ЖЁ-55",     "[A]*?"};

} // namespace

// Qt Test runs each private slot as a test with init before it and cleanup after it, so every test
// starts from a new ConversionEnv held in m_env.
class TestConversionLookup : public QObject {
    Q_OBJECT

    std::unique_ptr<ConversionEnv> m_env;

private Q_SLOTS:
    void init() { m_env = std::make_unique<ConversionEnv>(); }

    void cleanup()
    {
        // Resetting m_env destroys the fixture first, so the checks that follow see whether the
        // lookup's global pointer was cleared and whether any cursor pushed during a search was
        // popped.
        m_env.reset();
        QVERIFY(!FormConsultaConversao);
        QVERIFY(!QApplication::overrideCursor());
    }

    void windowTexts()
    {
        TFormConsultaConversao *form = openLookup(*m_env);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Consulta de Conversões"));
        QCOMPARE(byName<QLabel>(form, "Label1")->text(),
                 QStringLiteral("&Entre com as iniciais ou parte do número de qualquer filtro:"));
        QCOMPARE(byName<QPushButton>(form, "Button1")->text(), QStringLiteral("&Ok"));
        QCOMPARE(byName<QPushButton>(form, "Button2")->text(), QStringLiteral("&Fechar"));
        QCOMPARE(byName<QPushButton>(form, "Button3")->text(), QStringLiteral("&Dados do filtro"));
        // Before any search, both the grid and the data sheet button are disabled, and the
        // keyboard is in the edit.
        QVERIFY(!byName<QTableView>(form, "DBGrid1")->isEnabled());
        QVERIFY(!byName<QPushButton>(form, "Button3")->isEnabled());
        QCOMPARE(ChildWindows::SubWindowOf(form)->pos(), QPoint(0, 0));
        QCOMPARE(form->width(), 488);
        QCOMPARE(QApplication::focusWidget(), byName<QLineEdit>(form, "LblEdit1"));

        // Among kAllNumbers only 46759541 contains 9541, so exactly one row appears.
        search(form, QStringLiteral("9541"));
        const QAbstractItemModel *m = byName<QTableView>(form, "DBGrid1")->model();
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Número original"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fabricante"));
        QCOMPARE(column(m, 0), QStringList {"46759541"});
        QCOMPARE(column(m, 1), QStringList {"Fiat"});
        QVERIFY(byName<QTableView>(form, "DBGrid1")->isEnabled());
        QVERIFY(byName<QPushButton>(form, "Button3")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), byName<QTableView>(form, "DBGrid1"));

        // Typing closes the result at once.
        QTest::keyClick(byName<QLineEdit>(form, "LblEdit1"), Qt::Key_2);
        QCOMPARE(m->rowCount(), 0);
        QVERIFY(!byName<QTableView>(form, "DBGrid1")->isEnabled());
        QVERIFY(!byName<QPushButton>(form, "Button3")->isEnabled());

        // A search that finds nothing leaves both disabled, without a message.
        ModalCatcher closer;
        search(form, QStringLiteral("nada disso"));
        QCOMPARE(m->rowCount(), 0);
        QVERIFY(!byName<QTableView>(form, "DBGrid1")->isEnabled());
        QVERIFY(closer.classes.isEmpty());

        // Escape in the edit closes the whole lookup, and the global pointer goes back to null.
        QTest::keyClick(byName<QLineEdit>(form, "LblEdit1"), Qt::Key_Escape);
        QVERIFY(!FormConsultaConversao);
    }

    // Each row gives a text, the plan planFor must choose with the index allowed, and the numbers
    // the window must show. In these rows, texts whose runs between % and _ are all shorter than
    // three characters expect Scan; for example, "4_7" splits into "4" and "7". A run of three or
    // more, such as "759" in "%759_4%", expects Trigram, letters beyond ASCII expect NonAscii, and
    // the 5001- and 6000-character texts expect Plain.
    void searchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Plan>("plan");
        QTest::addColumn<QStringList>("numbers");
        const QStringList all = kAllNumbers;
        QTest::newRow("empty: every conversion of a filter in the language") << "" << Plan::Scan << all;
        QTest::newRow("digits inside the number") << "9541" << Plan::Trigram << QStringList {"46759541"};
        QTest::newRow("two characters") << "46" << Plan::Scan << QStringList {"46759541", "46759542"};
        QTest::newRow("letter case ignored") << "ks 1" << Plan::Trigram << QStringList {"KS 100", "KS 101", "KS 102"};
        // Nothing in language 0 matches; dataLanguage finds PH 1 in language 1.
        QTest::newRow("filter only in English") << "PH 1" << Plan::Trigram << QStringList {};
        QTest::newRow("percent keeps its meaning") << "%" << Plan::Scan << all;
        QTest::newRow("underscore keeps its meaning") << "4_7" << Plan::Scan << QStringList {"46759541", "46759542"};
        QTest::newRow("underscore as any character") << "ma_1" << Plan::Scan << QStringList {"MA_1%X"};
        QTest::newRow("both wildcards") << "A_1%X" << Plan::Scan << QStringList {"MA_1%X"};
        QTest::newRow("wildcards around a run of three")
            << "%759_4%" << Plan::Trigram << QStringList {"46759541", "46759542"};
        QTest::newRow("single quote") << "'" << Plan::Scan << QStringList {"O'REILLY \"7\""};
        QTest::newRow("double quotes in an index phrase") << "\"7\"" << Plan::Trigram << QStringList {"O'REILLY \"7\""};
        // The statement must be matched as literal text and find nothing.
        QTest::newRow("statement in the text") << "'; drop table conv; --" << Plan::Trigram << QStringList {};
        QTest::newRow("glob characters are plain text") << "[a]*?" << Plan::Trigram << QStringList {"[A]*?"};
        QTest::newRow("accented letters, other case") << "äbc-çã" << Plan::NonAscii << QStringList {"ÄBC-ÇÃO 1"};
        QTest::newRow("cyrillic, other case") << "жё" << Plan::NonAscii << QStringList {"ЖЁ-55"};
        // The ASCII text k99 must still find the number written with a Kelvin sign, both through
        // the trigram plan here and through the scan for K9 below.
        QTest::newRow("ASCII text, number beyond ASCII (Kelvin sign)")
            << "k99" << Plan::Trigram << QStringList {"\u212A99"};
        QTest::newRow("short ASCII text, number beyond ASCII") << "K9" << Plan::Scan << QStringList {"\u212A99"};
        // Nine hundred fours match nothing, yet the text still takes the trigram plan.
        QTest::newRow("long text") << QString(900, QLatin1Char('4')) << Plan::Trigram << QStringList {};
        // The leading percent signs match anything, so exactly the eight numbers that contain a 1
        // must come back, out of the fourteen.
        QTest::newRow("very long text") << QString(5000, QLatin1Char('%')) + QStringLiteral("1") << Plan::Plain
                                        << QStringList {"46759541", "030129620", "F 026 400 133", "KS 100",
                                                        "KS 101",   "KS 102",    "ÄBC-ÇÃO 1",     "MA_1%X"};
        QTest::newRow("very long literal") << QString(6000, QChar(0x00E9)) << Plan::Plain << QStringList {};
    }

    // The window's rows are exactly those of the plain query, whichever way they were found.
    void searchTexts()
    {
        QFETCH(QString, text);
        QFETCH(Plan, plan);
        QFETCH(QStringList, numbers);
        // planFor is asked with the index allowed, as searchRows(text, true) does below.
        QCOMPARE(ConversionSearch::planFor(text, true), plan);

        TFormConsultaConversao *form = openLookup(*m_env);
        // The tester watches the grid model's signals and counts through every change the search
        // makes, and reports any inconsistency as a test failure.
        QAbstractItemModelTester tester(byName<QTableView>(form, "DBGrid1")->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        ModalCatcher closer;
        search(form, text);
        // Prints the texts of any modal window that appeared, so an error message from the query
        // shows up in the failure output.
        QVERIFY2(closer.texts.isEmpty(), qPrintable(closer.texts.join(QLatin1Char('\n'))));
        QStringList shown = column(byName<QTableView>(form, "DBGrid1")->model(), 0);
        // Both lists are sorted, since the window keeps the database's order.
        shown.sort();
        numbers.sort();
        QCOMPARE(shown, numbers);
        // Whatever plan the text gets, the index query and the plain query must return the same
        // rows.
        QCOMPARE(searchRows(text, true), searchRows(text, false));
        QCOMPARE(byName<QTableView>(form, "DBGrid1")->isEnabled(), !numbers.isEmpty());
        // The search must leave the index in place on the connection.
        QVERIFY(ConversionSearch::hasIndex(DMM->GetConnection()));
    }

    void textsNoOneTypes()
    {
        // A NUL inside the text must take the plain plan and find nothing.
        const QString nul = QStringLiteral("46") + QChar(0) + QStringLiteral("759");
        QCOMPARE(ConversionSearch::planFor(nul, true), Plan::Plain);
        QCOMPARE(searchRows(nul, true), QStringList {});
        const QString loneSurrogate = QStringLiteral("12") + QChar(0xD800);
        // A lone high surrogate must give the same rows by either plan.
        QCOMPARE(searchRows(loneSurrogate, true), searchRows(loneSurrogate, false));
        // A search leaves the connection a page cache that holds a large catalogue's scattered rows.
        std::unique_ptr<ClientDataSet> cache(DMM->NewDataSet());
        cache->setCommandText(QStringLiteral("select cache_size from pragma_cache_size"));
        cache->open();
        // SQLite reads a negative cache_size as a size in kibibytes rather than in pages.
        QCOMPARE(cache->fieldValue(0).toInt(), -65536);
    }

    void dataLanguage()
    {
        // The English rows: LB300 exists there, AR100 and CB200 do not.
        QCOMPARE(searchRows(QStringLiteral("PH 1"), true, 1).size(), 1);
        // 9541 finds 46759541 in language 0 but nothing in language 1.
        QCOMPARE(searchRows(QStringLiteral("9541"), true, 1).size(), 0);
        // The empty text, which matches every row of language 1, must give the same rows by both
        // plans.
        QCOMPARE(searchRows(QString(), true, 1), searchRows(QString(), false, 1));
    }

    // Editors and update scripts change conv with plain statements; the index follows, also
    // after a column type change rebuilt the table.
    void indexFollowsChanges()
    {
        // The numbers found through the index, which must be those of the plain query.
        const auto numbers = [](const QString &text) {
            const QStringList rows = searchRows(text, true);
            // On a mismatch it returns a one-item marker list, so the QCOMPARE prints the marker
            // in place of numbers.
            if (rows != searchRows(text, false))
                return QStringList {QStringLiteral("differs from the plain query")};
            QStringList out;
            for (const QString &r : rows)
                out << r.section(QLatin1Char('|'), 0, 0);
            return out;
        };
        DMM->ExecSQL(QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Novo', 'ZZ9876', 'AR100')"));
        QCOMPARE(numbers(QStringLiteral("9876")), QStringList {"ZZ9876"});
        DMM->ExecSQL(QStringLiteral("update conv set num_oem = 'ZZ5432' where oem = 'Novo'"));
        // After the update the old number must be gone from the index and the new one found, so
        // updates remove old entries as well as add new ones.
        QCOMPARE(numbers(QStringLiteral("9876")), QStringList {});
        QCOMPARE(numbers(QStringLiteral("z5432")), QStringList {"ZZ5432"});

        DMM->BeginTrans();
        DMM->ExecSQL(QStringLiteral("alter table conv alter column PRECO varchar(20)"));
        DMM->CommitTrans();
        // The index must still be there after the column change rebuilt the table, and the row
        // added before it must still be found.
        QVERIFY(ConversionSearch::hasIndex(DMM->GetConnection()));
        QCOMPARE(numbers(QStringLiteral("z5432")), QStringList {"ZZ5432"});
        DMM->ExecSQL(QStringLiteral("delete from conv where oem = 'Novo'"));
        DMM->ExecSQL(QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'YY1357', 'AR100')"));
        // Renames KS 100, so "ks 1" must give KS 199 in its place.
        DMM->ExecSQL(QStringLiteral("update conv set num_oem = 'KS 199' where num_oem = 'KS 100'"));
        QCOMPARE(numbers(QStringLiteral("5432")), QStringList {});
        QCOMPARE(numbers(QStringLiteral("1357")), QStringList {"YY1357"});
        QCOMPARE(numbers(QStringLiteral("ks 1")), (QStringList {"KS 101", "KS 102", "KS 199"}));
        // The full-text integrity-check command checks the index against the conv rows after all
        // these changes.
        DMM->ExecSQL(QStringLiteral("insert into conv_fts (conv_fts) values ('integrity-check')"));

        // A catalogue without the index is searched by the plain query, with the same rows.
        DMM->ExecSQL(QStringLiteral("drop trigger conv_fts_au"));
        // Dropping only the update trigger is already enough for hasIndex to report no index.
        QVERIFY(!ConversionSearch::hasIndex(DMM->GetConnection()));
        QCOMPARE(numbers(QStringLiteral("ks 1")), (QStringList {"KS 101", "KS 102", "KS 199"}));
    }

    // The planner looks at the catalogue once per opened connection; a schema change through the
    // data module makes it look again.
    void planFollowsSchemaChange()
    {
        const QStringList before = searchRows(QStringLiteral("ks 1"), true);
        // At least the three KS 10x rows.
        QVERIFY(before.size() >= 3);
        // A new connection makes the planner look at the catalogue again, and it must give the
        // same rows.
        DMM->Reconnect();
        QCOMPARE(searchRows(QStringLiteral("ks 1"), true), before);
        // The index table gone: a plan through it would fail.
        DMM->ExecSQL(QStringLiteral("drop table conv_fts"));
        // The drop went through DMM, so the next search must plan without the missing table and
        // still return the same rows.
        QCOMPARE(searchRows(QStringLiteral("ks 1"), true), before);
    }

    void titleClickSorts()
    {
        TFormConsultaConversao *form = openLookup(*m_env);
        QTableView *grid = byName<QTableView>(form, "DBGrid1");
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The header must be a TitleHeader, which reports the section shown in bold.
        auto *header = qobject_cast<TitleHeader *>(grid->horizontalHeader());
        QVERIFY(header);
        // The empty search fills the grid with all fourteen conversions.
        search(form, QString());
        QCOMPARE(grid->model()->rowCount(), kAllNumbers.size());
        // The first search marks the remembered column and keeps the database's order.
        QCOMPARE(header->boldSection(), 0);
        QCOMPARE(form->ColumnSort, QStringLiteral("num_oem"));

        // A first click on another title sorts by its field ascending, marks it bold, and sets the
        // class-wide LastMarkedColumn.
        clickTitle(grid, 1);
        QCOMPARE(form->ColumnSort, QStringLiteral("OEM"));
        QCOMPARE(header->boldSection(), 1);
        QCOMPARE(TFormConsultaConversao::LastMarkedColumn(), 1);
        QVERIFY(ascending(column(grid->model(), 1)));
        // Sorting leaves the first row current.
        QCOMPARE(grid->currentIndex().row(), 0);
        // Clicking the same title again switches between ascending and descending: OEM, then OEM
        // DESC, then OEM.
        clickTitle(grid, 1);
        QCOMPARE(form->ColumnSort, QStringLiteral("OEM DESC"));
        QVERIFY(ascending(column(grid->model(), 1), true));
        clickTitle(grid, 1);
        QCOMPARE(form->ColumnSort, QStringLiteral("OEM"));
        QVERIFY(ascending(column(grid->model(), 1)));
        clickTitle(grid, 0);
        // Clicking column 0 gives NUM_OEM in upper case, unlike the num_oem set by the first
        // search.
        QCOMPARE(form->ColumnSort, QStringLiteral("NUM_OEM"));
        QCOMPARE(form->ColumnIndex, 0);
        QCOMPARE(header->boldSection(), 0);
        QVERIFY(ascending(column(grid->model(), 0)));

        // The order stays in force for the next search of the window.
        clickTitle(grid, 0);
        search(form, QStringLiteral("KS"));
        // The second click on column 0 made it NUM_OEM DESC, so KS 102 comes first.
        QCOMPARE(column(grid->model(), 0), (QStringList {"KS 102", "KS 101", "KS 100"}));
    }

    void searchTextAndSortAreRemembered()
    {
        TFormConsultaConversao *form = openLookup(*m_env);
        search(form, QStringLiteral("ks 1"));
        clickTitle(byName<QTableView>(form, "DBGrid1"), 1);
        // Closing stores the search text and the sort, and the next window opened reads them back.
        closeAndWait(form);
        QVERIFY(!FormConsultaConversao);

        form = openLookup(*m_env);
        QCOMPARE(byName<QLineEdit>(form, "LblEdit1")->text(), QStringLiteral("ks 1"));
        // The text comes back selected, so typing replaces it, but no search runs until Return.
        QCOMPARE(byName<QLineEdit>(form, "LblEdit1")->selectedText(), QStringLiteral("ks 1"));
        QCOMPARE(byName<QTableView>(form, "DBGrid1")->model()->rowCount(), 0);
        QVERIFY(!byName<QTableView>(form, "DBGrid1")->isEnabled());
        QCOMPARE(form->ColumnSort, QStringLiteral("OEM"));
        QCOMPARE(form->ColumnIndex, 1);
        QTest::keyClick(byName<QLineEdit>(form, "LblEdit1"), Qt::Key_Return);
        // Return runs the remembered search and gets the three KS 10x rows, with column 1 still
        // bold.
        QCOMPARE(byName<QTableView>(form, "DBGrid1")->model()->rowCount(), 3);
        QCOMPARE(qobject_cast<TitleHeader *>(byName<QTableView>(form, "DBGrid1")->horizontalHeader())->boldSection(),
                 1);
    }

    // Quitting closes the open windows first, so each stores what it stores on its own close;
    // a window that refuses to close keeps the program open.
    void exitStoresWhatOpenWindowsStore()
    {
        // A window that ignores its close event until refuse is cleared, which holds the main
        // window open.
        struct Refusing : QWidget {
            bool refuse = true;
            void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
        };
        auto *stubborn = new Refusing;
        QMdiSubWindow *stubbornSub = m_env->area()->addSubWindow(stubborn);
        stubbornSub->show();

        TFormConsultaConversao *form = openLookup(*m_env);
        // 4675954 finds 46759541 and 46759542, and Return on the grid opens the data sheet of its
        // current row.
        search(form, QStringLiteral("4675954"));
        QTest::keyClick(byName<QTableView>(form, "DBGrid1"), Qt::Key_Return);
        // value(0) gives null when no sheet was opened, and the check below catches that.
        QPointer<TFormConsultaConversao2> sheet(m_env->windows<TFormConsultaConversao2>().value(0));
        QVERIFY(sheet);
        // The sheet came up in front, so the lookup is brought back before typing in it.
        m_env->area()->setActiveSubWindow(ChildWindows::SubWindowOf(form));
        QLineEdit *edit = byName<QLineEdit>(form, "LblEdit1");
        edit->clear();
        // The edit now holds 0301, not the text last searched, so the stored value shows the text
        // at closing.
        QTest::keyClicks(edit, QStringLiteral("0301"));

        ModalCatcher yes;
        // inspect clicks cxButton1 in any window handed to it that has such a button.
        yes.inspect = [](QWidget *w) {
            if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cxButton1")))
                b->click();
        };
        m_env->main->close();
        // The first quit closes the lookup and its sheet, but the refusing window keeps the main
        // window visible.
        QVERIFY(m_env->main->isVisible());
        QTRY_VERIFY(!FormConsultaConversao && sheet.isNull());
        XmlFileStorage *settings = m_env->main->JvXmlFormPlacemnt1;
        // The lookup stored its edit text, and the sheet its position, although the quit as a
        // whole failed.
        QCOMPARE(settings->readString(QStringLiteral("ConsultaConversao01\\pesquisa")), QStringLiteral("0301"));
        QVERIFY(settings->valueExists(QStringLiteral("TFormConsultaConversao2a\\Left")));

        // Now the last window accepts, so the second quit closes the main window.
        stubborn->refuse = false;
        m_env->main->close();
        QVERIFY(!m_env->main->isVisible());
    }

    // The grid's columns and titles stand before the first search, while typing and after it.
    void columnsAreFixed()
    {
        TFormConsultaConversao *form = openLookup(*m_env);
        QTableView *grid = byName<QTableView>(form, "DBGrid1");
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto titles = [grid] {
            QStringList out;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                out << grid->model()->headerData(c, Qt::Horizontal).toString();
            return out;
        };
        const QStringList expected {QStringLiteral("Número original"), QStringLiteral("Fabricante")};
        QCOMPARE(titles(), expected);
        // Both sections already have a width before any search has given the model rows.
        QVERIFY(grid->horizontalHeader()->sectionSize(0) > 0 && grid->horizontalHeader()->sectionSize(1) > 0);
        search(form, QStringLiteral("4675954"));
        QCOMPARE(titles(), expected);
        // 4675954 gives the two Fiat rows.
        QCOMPARE(column(grid->model(), 1), (QStringList {"Fiat", "Fiat"}));
        // One more character empties the rows but keeps the titles.
        QTest::keyClick(byName<QLineEdit>(form, "LblEdit1"), Qt::Key_1);
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(titles(), expected);
    }

    void opensDataSheets()
    {
        TFormConsultaConversao *form = openLookup(*m_env);
        search(form, QStringLiteral("4675954"));
        QTableView *grid = byName<QTableView>(form, "DBGrid1");
        // Row 1 is current for the Return; the clicks below then make row 0 current.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        // Each sheet comes up in front; the user brings the lookup back before clicking in it.
        m_env->area()->setActiveSubWindow(ChildWindows::SubWindowOf(form));
        // A double click: press and release, then the double click itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(0, 0)).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                           grid->visualRect(grid->model()->index(0, 0)).center());
        m_env->area()->setActiveSubWindow(ChildWindows::SubWindowOf(form));
        // Button3 opens the sheet of the current row, which is row 0 after the clicks.
        QTest::mouseClick(byName<QPushButton>(form, "Button3"), Qt::LeftButton);

        const QList<TFormConsultaConversao2 *> sheets = m_env->windows<TFormConsultaConversao2>();
        QCOMPARE(sheets.size(), 3);
        // The sheet opened by Return on row 1 holds 46759542; the next, from the double click on
        // row 0, holds 46759541.
        QCOMPARE(sheets.at(0)->ConvNumOem, QStringLiteral("46759542"));
        QCOMPARE(sheets.at(0)->ConvTipo, QStringLiteral("*"));
        QCOMPARE(sheets.at(1)->ConvNumOem, QStringLiteral("46759541"));
        for (TFormConsultaConversao2 *s : sheets) {
            QCOMPARE(s->ConvOem, QStringLiteral("Fiat"));
            QCOMPARE(s->ConvNumKvo, QStringLiteral("AR100"));
        }

        // A sheet that closes brings the lookup back to the front; closing the lookup frees the rest.
        closeAndWait(sheets.at(2));
        QCOMPARE(m_env->area()->activeSubWindow(), ChildWindows::SubWindowOf(form));
        QPointer<TFormConsultaConversao2> first(sheets.at(0)), second(sheets.at(1));
        // Closing the lookup must also destroy the sheets opened from it.
        closeAndWait(form);
        QTRY_VERIFY(first.isNull() && second.isNull());
    }

    // Lookup, data sheet, usage window, vehicle sheet: closing the one in front, by Esc or by its
    // title bar's close button, brings back the window it was opened from, with the keyboard in
    // it, and closes nothing else.
    // Tab goes from the edit through Ok, the grid, the data sheet button and Fechar, and
    // Shift+Tab back the same way; inside the grid the arrows move over the rows.
    void tabPassesThroughTheGrid()
    {
        // Keyboard focus moves between the sub-windows only while the main window is the active
        // window.
        m_env->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
        TFormConsultaConversao *form = openLookup(*m_env);
        search(form, QStringLiteral("KS"));
        auto *grid = byName<QTableView>(form, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 3);
        auto *edit = byName<QLineEdit>(form, "LblEdit1");
        // The search moved focus to the grid, so focus is put back in the edit before the walk
        // starts.
        edit->setFocus();
        const auto focused = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        QStringList path {focused()};
        // Four Tabs from the edit. When focus reaches the grid, two Down presses move from row 0
        // to row 2 and the row is recorded, which shows the arrows stay inside the grid.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            path << focused();
            if (QApplication::focusWidget() == grid) {
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Down);
                path << QStringLiteral("row %1").arg(grid->currentIndex().row());
            }
        }
        // Four Shift+Tabs from Fechar come back to the edit, passing the grid in one step despite
        // its rows.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            path << focused();
        }
        QCOMPARE(path, (QStringList {"LblEdit1", "Button1", "DBGrid1", "row 2", "Button3", "Button2", "Button3",
                                     "DBGrid1", "Button1", "LblEdit1"}));
        // The data sheet button, reached by the keyboard, opens the sheet of the row chosen.
        grid->setFocus();
        // Tab from the grid reaches Button3 and Space presses it; row 2 is still current, so the
        // sheet must hold that row's number.
        QTest::keyClick(grid, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_env->windows<TFormConsultaConversao2>().size(), 1);
        QCOMPARE(m_env->windows<TFormConsultaConversao2>().first()->ConvNumOem,
                 grid->model()->index(2, 0).data().toString());
    }

    void closingReturnsToTheOpener_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("close button") << false;
    }
    void closingReturnsToTheOpener()
    {
        QFETCH(bool, escape);
        // A vehicle row for AR100, so the usage window has a row whose Return opens a vehicle
        // sheet.
        m_env->exec(QStringLiteral("insert into aplic (id, id_lang, marca, modelo, motor, ano, ar_1) "
                                   "values (90001, 0, 'FIAT', 'UNO', '1.0', '2000', 'AR100')"));
        m_env->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_env->main.get()));
        TFormConsultaConversao *form = openLookup(*m_env);
        search(form, QStringLiteral("46759541"));
        QTest::keyClick(byName<QTableView>(form, "DBGrid1"), Qt::Key_Return);
        QCOMPARE(m_env->windows<TFormConsultaConversao2>().size(), 1);
        QWidget *sheet = m_env->windows<TFormConsultaConversao2>().first();
        QTest::mouseClick(byName<QPushButton>(sheet, "Button1"), Qt::LeftButton);
        QCOMPARE(m_env->windows<TFormConsultaConversao3>().size(), 1);
        QWidget *usage = m_env->windows<TFormConsultaConversao3>().first();
        QTest::keyClick(byName<QTableView>(usage, "DBGrid1"), Qt::Key_Return);
        QCOMPARE(m_env->windows<TFormConsultaConversao4>().size(), 1);
        QWidget *vehicle = m_env->windows<TFormConsultaConversao4>().first();

        // The user has been back in the lookup before the sheet: the window used last is not
        // the one the sheet was opened from.
        QTest::mouseClick(byName<QLineEdit>(form, "LblEdit1"), Qt::LeftButton);
        QCOMPARE(m_env->area()->activeSubWindow(), ChildWindows::SubWindowOf(form));
        // Clicking into the vehicle sheet brings it back to the front, the last window of the
        // chain.
        QTest::mouseClick(byName<QTableView>(vehicle, "DBGrid1")->viewport(), Qt::LeftButton);

        // QPointer lets the loop see which windows have been destroyed.
        QList<QPointer<QWidget>> chain {form, sheet, usage, vehicle};
        // A window counts as in front only when its sub-window is active and the keyboard focus is
        // inside it.
        const auto inFront = [this](QWidget *w) {
            QMdiSubWindow *sub = m_env->area()->activeSubWindow();
            return sub && sub == ChildWindows::SubWindowOf(w) && w->isAncestorOf(QApplication::focusWidget());
        };
        // Closes from the vehicle sheet back to the lookup. At each step the top window must be in
        // front, must close, and must leave every earlier window alive.
        for (qsizetype i = chain.size() - 1; i >= 0; --i) {
            QVERIFY2(inFront(chain.at(i)), qPrintable(chain.at(i)->metaObject()->className()));
            // Counts the activations caused by this one close.
            QSignalSpy activated(m_env->area(), &QMdiArea::subWindowActivated);
            if (escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                ChildWindows::SubWindowOf(chain.at(i))->close();
            QTRY_VERIFY(chain.at(i).isNull());
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY2(chain.at(j), qPrintable(QStringLiteral("window %1 closed with window %2").arg(j).arg(i)));
            // Straight to the opener, no other window on the way.
            if (i > 0)
                QCOMPARE(activated.size(), 1);
        }
        // Once the whole chain is closed, no sub-window may remain.
        QVERIFY(m_env->area()->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestConversionLookup)
#include "tst_conversionlookup.moc"
