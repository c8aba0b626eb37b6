// The vehicle sheet and the filter usage window on real widgets: the sheet's lines and numbers,
// opening the filter read-only, the usage search with its position columns, widths kept.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/XmlFileStorage.h"

#include "catalogue/ConversionLookup.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/VehicleSheet.h"

#include "tests/catalogue/LookupFixture.h"

using Line = QStringList; // position caption, filter code, the make's own number

namespace {

// Looks up the form's table by object name; every test dereferences the result unchecked, so each
// form tested here must carry a table of that name.
QTableView *grid(QWidget *form)
{
    return form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
}

// findChild searches children recursively, so a button inside a nested panel is still found; the
// result is null when no button has that name.
QPushButton *button(QWidget *form, const char *name)
{
    return form->findChild<QPushButton *>(QLatin1String(name));
}

// Tries an edit first and falls back to a label, which is dereferenced unchecked, so the name
// passed must belong to one or the other.
QString text(QWidget *form, const char *name)
{
    if (auto *edit = form->findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    return form->findChild<QLabel *>(QLatin1String(name))->text();
}

// QTest sends a double click alone; a real one follows a click.
void doubleClick(QAbstractItemView *view, QPoint at)
{
    // The preceding click makes the row under the point current, so the double click acts on that
    // row as it would for a user.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Reads the first three columns of each model row as display strings, in the model's row order;
// other columns are ignored, and a model without rows gives an empty list.
QList<Line> linesOf(QTableView *view)
{
    QList<Line> lines;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        lines << Line {m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                       m->index(r, 2).data().toString()};
    return lines;
}

// A dataset on one application row, as a lookup leaves it.
ClientDataSet *vehicleRow(QObject *owner, int id, int lang = 0)
{
    // The dataset is owned by the given object, so it lives as long as that owner; id and language
    // are bound as query parameters, not pasted into the text.
    ClientDataSet *ds = DMM->NewDataSet(owner);
    ds->setCommandText(QStringLiteral("select * from aplic where id = :id and id_lang = :lang"));
    ds->setParam(QStringLiteral("id"), id);
    ds->setParam(QStringLiteral("lang"), lang);
    // Opening runs the query here, so the sheet receives a dataset already on its row, or an empty
    // one when the id matches nothing.
    ds->open();
    return ds;
}

// The dataset is handed over before FormActivate, which fills the grid and captions from it; the
// title set here is checked later to survive activation, and a null owner shows the sheet without
// one.
TFormConsultaConversao4 *openSheet(QWidget *owner, ClientDataSet *ds)
{
    auto *sheet = new TFormConsultaConversao4;
    sheet->SetVehicleDataSet(ds);
    sheet->setWindowTitle(QStringLiteral("Veículo"));
    sheet->FormActivate();
    ChildWindows::ShowOwnedChild(owner, sheet);
    return sheet;
}

// The code and both position column names must be set before FormActivate, which runs the search
// from them; an empty name leaves that position out, as the usageSearch rows expect.
TFormConsultaConversao3 *openUsage(const QString &code, const QString &aplic1, const QString &aplic2)
{
    auto *usage = new TFormConsultaConversao3;
    usage->FilterCode = code;
    usage->Aplic1Column = aplic1;
    usage->Aplic2Column = aplic2;
    usage->FormActivate();
    ChildWindows::ShowOwnedChild(nullptr, usage);
    return usage;
}

// Header texts of every model column, in column order, from the horizontal header data.
QStringList columnTitles(QTableView *view)
{
    QStringList titles;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        titles << view->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

} // namespace

class TestVehicleSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function: a test that left a wait cursor set, or never restored it,
    // fails here.
    void cleanup() { QVERIFY(!QApplication::overrideCursor()); }

    // Each row gives an application id, the four captions for make, model, engine and year, and
    // the expected grid lines; the row names state the rules the number column and the cut
    // captions must keep, such as "Lubrificante do" being fifteen characters.
    void sheetLines_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("vehicle");
        QTest::addColumn<QList<Line>>("lines");
        QTest::newRow("own number, original in brackets, nothing; long texts cut to 15")
            << 1 << QStringList {"Fiat", "Uno Mille", "1.0 Fire", "2004/2010"}
            << QList<Line> {{"Ar primário", "AR100", "46759541"},
                            {"Combustível 1", "CB200", "[WK 853/3]"},
                            {"Lubrificante do", "LB300", ""},
                            {"Transmissão", "TR1234567890ABC", ""}};
        // AR100 serves both air positions and AG1 both water and transmission, so one filter code
        // appears on two lines, each with the same number.
        QTest::newRow("one filter in two positions") << 6 << QStringList {"Volkswagen", "Gol", "1.6 AP", "1995/2000"}
                                                     << QList<Line> {{"Água", "AG1", ""},
                                                                     {"Ar primário", "AR100", "030129620"},
                                                                     {"Ar secundário", "AR100", "030129620"},
                                                                     {"Transmissão", "AG1", ""}};
        // An application without filters still fills its captions; only the grid is empty.
        QTest::newRow("no filter at all") << 3 << QStringList {"FIAT", "Strada", "1.4 Fire", "2015"} << QList<Line> {};
    }

    void sheetLines()
    {
        QFETCH(int, id);
        QFETCH(QStringList, vehicle);
        QFETCH(QList<Line>, lines);
        LookupEnv env;
        TFormConsultaConversao4 *sheet = openSheet(nullptr, vehicleRow(env.main.get(), id));
        // The tester watches the grid's model for the rest of this test and turns any breach of
        // the model rules into a QtTest failure.
        QAbstractItemModelTester tester(grid(sheet)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(linesOf(grid(sheet)), lines);
        QCOMPARE((QStringList {text(sheet, "LblEdit1"), text(sheet, "LblEdit2"), text(sheet, "LblEdit3"),
                               text(sheet, "LblEdit4")}),
                 vehicle);
        QCOMPARE((QStringList {text(sheet, "el_LblEdit1"), text(sheet, "el_LblEdit2"), text(sheet, "el_LblEdit3"),
                               text(sheet, "el_LblEdit4")}),
                 (QStringList {"Marca:", "Modelo:", "Motor:", "Ano:"}));
        QCOMPARE(columnTitles(grid(sheet)), (QStringList {"Posição", "Filtro", "Número"}));
        // With lines, the first row is made current so the button and Return act on it; with none
        // there is no current index and row() gives -1.
        QCOMPARE(grid(sheet)->currentIndex().row(), lines.isEmpty() ? -1 : 0);
        QCOMPARE(ChildWindows::SubWindowOf(sheet)->pos(), QPoint(0, 20));
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Veículo"));
    }

    // In every skin each grid's rows are as tall as its font needs, and the sheet shows eight
    // lines without scrolling.
    void rowHeightsInEverySkin_data() { addSkinRows(); }

    // The skin rows come from addSkinRows; an empty name means no style sheet, which is checked
    // before any form opens. Three forms are measured: the sheet, the usage window and the lookup
    // window opened through the main window's action.
    void rowHeightsInEverySkin()
    {
        QFETCH(QString, skin);
        LookupEnv env;
        env.useShippedSkin(skin);
        QCOMPARE(qApp->styleSheet().isEmpty(), skin.isEmpty());

        TFormConsultaConversao4 *sheet = openSheet(nullptr, vehicleRow(env.main.get(), 1));
        TFormConsultaConversao3 *usage =
            openUsage(QStringLiteral("AR100"), QStringLiteral("AR_1"), QStringLiteral("AR_2"));
        // Triggering the action sets the global FormConsultaConversao, which the next check needs
        // to be non-null.
        byName<QAction>(env.main, "ActionConsultaConversao")->trigger();
        QVERIFY(FormConsultaConversao);
        for (QWidget *form : {static_cast<QWidget *>(sheet), static_cast<QWidget *>(usage),
                              static_cast<QWidget *>(FormConsultaConversao)}) {
            // Waiting for exposure lets layout and the style sheet settle before any height is
            // read.
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QTableView *view = grid(form);
            const int text = view->fontMetrics().height();
            const int row = view->verticalHeader()->defaultSectionSize();
            // The row may be at most eight pixels taller than the text: a 16-pixel font allows
            // rows of 16 to 24.
            QVERIFY2(row >= text && row <= text + 8,
                     qPrintable(QStringLiteral("%1: row %2, text %3").arg(form->objectName()).arg(row).arg(text)));
            // An empty grid has no row 0, so only its default section size is checked.
            if (view->model()->rowCount() > 0)
                QCOMPARE(view->rowHeight(0), row);
        }
        const QTableView *lines = grid(sheet);
        // Whole rows that fit: a 200-pixel viewport with 22-pixel rows gives 9 by integer
        // division, which meets the minimum of eight.
        const int shown = lines->viewport()->height() / lines->verticalHeader()->defaultSectionSize();
        QVERIFY2(shown >= 8, qPrintable(QString::number(shown)));
        // The lookup window and the skin are closed at the end of each row, so the next skin row
        // starts without them.
        ChildWindows::CloseFormWindow(FormConsultaConversao);
        env.main->sSkinManager1->setActive(false);
    }

    // Application 3 has no filter, so the button, Return and double click have no line to act on;
    // the catcher records every modal window class, and the short wait lets queued events run
    // before the list must still be empty.
    void emptySheetOpensNothing()
    {
        LookupEnv env;
        TFormConsultaConversao4 *sheet = openSheet(nullptr, vehicleRow(env.main.get(), 3));
        ModalCatcher answerer;
        button(sheet, "Button2")->click();
        QTest::keyClick(grid(sheet), Qt::Key_Return);
        doubleClick(grid(sheet), QPoint(10, 10));
        QTest::qWait(30);
        QVERIFY(answerer.classes.isEmpty());

        // A closed dataset gives an empty sheet too.
        ClientDataSet *closed = vehicleRow(env.main.get(), 1);
        // Closed before the sheet gets it: the sheet must then show no rows and an empty make
        // caption rather than read a closed set.
        closed->close();
        TFormConsultaConversao4 *blank = openSheet(nullptr, closed);
        QCOMPARE(grid(blank)->model()->rowCount(), 0);
        QCOMPARE(text(blank, "LblEdit1"), QString());
    }

    // Row 1 of application 1 is the CB200 line. The button and Return each open the filter editor
    // modally; the inspector records code and mode as each appears, so two CB200 entries in
    // consultation mode show both paths open the current line read-only.
    void lineOpensFilterReadOnly()
    {
        LookupEnv env;
        QPointer<TFormConsultaConversao4> sheet = openSheet(nullptr, vehicleRow(env.main.get(), 1));
        grid(sheet)->setCurrentIndex(grid(sheet)->model()->index(1, 0));
        QStringList codes;
        QList<int> modes;
        ModalCatcher answerer;
        answerer.inspect = [&](QWidget *w) {
            if (auto *editor = qobject_cast<TFormFiltros *>(w)) {
                codes << editor->CodigoFiltro;
                modes << editor->Opcao;
            }
        };
        button(sheet, "Button2")->click();
        QTest::keyClick(grid(sheet), Qt::Key_Return);
        QCOMPARE(codes, (QStringList {"CB200", "CB200"}));
        QCOMPARE(modes, (QList<int> {opConsulta, opConsulta}));
        // Neither editor is left among the sheet's children once it has closed.
        QVERIFY(sheet->findChildren<TFormFiltros *>().isEmpty());

        // Esc closes the sheet, which frees itself.
        QTest::keyClick(grid(sheet), Qt::Key_Escape);
        // The guarded pointer clears only when the sheet is deleted, so hiding it alone would fail
        // this poll.
        QTRY_VERIFY(!sheet);
    }

    // Escape is sent to the modal editor's focus widget, or to the editor itself when nothing has
    // focus; the editor must be hidden at once while the sheet stays open and visible.
    void escapeInTheFilterClosesOnlyTheFilter()
    {
        LookupEnv env;
        QPointer<TFormConsultaConversao4> sheet = openSheet(nullptr, vehicleRow(env.main.get(), 1));
        grid(sheet)->setCurrentIndex(grid(sheet)->model()->index(1, 0));
        bool editorClosedByEscape = false;
        ModalCatcher answerer;
        answerer.inspect = [&](QWidget *w) {
            if (qobject_cast<TFormFiltros *>(w)) {
                QWidget *focus = w->focusWidget() ? w->focusWidget() : w;
                QTest::keyClick(focus, Qt::Key_Escape);
                editorClosedByEscape = !w->isVisible();
            }
        };
        button(sheet, "Button2")->click();
        QVERIFY(editorClosedByEscape);
        // Pending events run first, so a deferred close of the sheet caused by the same key would
        // show in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
    }

    // Fixture mode and language, the filter code, the two position column names, the expected
    // titles (the four base columns plus one per named position) and the vehicles found.
    void usageSearch_data()
    {
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("aplic1");
        QTest::addColumn<QString>("aplic2");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("vehicles"); // make and model, in row order
        const QStringList base {"Marca", "Modelo", "Motor", "Ano"};
        const QStringList air = base + QStringList {"Ar primário", "Ar secundário"};
        // One row per vehicle: its row of the language, or its Portuguese one where it has none.
        QTest::newRow("end user, Portuguese: one row for two positions")
            << true << 0 << "AR100"
            << "AR_1"
            << "AR_2" << air << QStringList {"Fiat Uno Mille", "Volkswagen Gol"};
        QTest::newRow("end user, English: the vehicles' English rows")
            << true << 1 << "AR100"
            << "AR_1"
            << "AR_2" << air << QStringList {"Fiat Uno Mille", "Volkswagen Gol (EN)"};
        QTest::newRow("end user, Spanish: a vehicle of Portuguese rows only")
            << true << 2 << "TR9"
            << "TRANS"
            << "" << (base + QStringList {"Transmissão"}) << QStringList {"Volkswagen Gol"};
        // In maintenance mode language 1 still yields the Portuguese rows: "Volkswagen Gol"
        // without the English suffix.
        QTest::newRow("maintenance: Portuguese rows")
            << false << 1 << "AR100"
            << "AR_1"
            << "AR_2" << air << QStringList {"Fiat Uno Mille", "Volkswagen Gol"};
        // A lower-case name still finds its position and title; the empty second name drops that
        // column.
        QTest::newRow("names in lower case, second empty")
            << false << 0 << "AR100"
            << "ar_1"
            << "" << (base + QStringList {"Ar primário"}) << QStringList {"Fiat Uno Mille", "Volkswagen Gol"};
        // With only the second position named, only vehicles using AR100 there are found, so Gol
        // alone.
        QTest::newRow("first empty") << false << 0 << "AR100"
                                     << ""
                                     << "AR_2" << (base + QStringList {"Ar secundário"})
                                     << QStringList {"Volkswagen Gol"};
    }

    // Make and model of each found row are joined with a space, in row order: "Fiat" and "Uno
    // Mille" give "Fiat Uno Mille".
    void usageSearch()
    {
        QFETCH(bool, deploy);
        QFETCH(int, language);
        QFETCH(QString, code);
        QFETCH(QString, aplic1);
        QFETCH(QString, aplic2);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, vehicles);
        LookupEnv env(deploy, language);
        TFormConsultaConversao3 *usage = openUsage(code, aplic1, aplic2);
        QTableView *rows = grid(usage);
        QCOMPARE(columnTitles(rows), titles);
        QStringList found;
        for (int r = 0; r < rows->model()->rowCount(); ++r)
            found << rows->model()->index(r, 0).data().toString() + QLatin1Char(' ')
                         + rows->model()->index(r, 1).data().toString();
        QCOMPARE(found, vehicles);
        QVERIFY(button(usage, "Button1")->isEnabled());
        QCOMPARE(ChildWindows::SubWindowOf(usage)->pos(), QPoint(0, 10));
    }

    // An unknown position, a real column that is no position, and text that is no column name at
    // all.
    void usageRefusesNamesThatAreNoPosition_data()
    {
        QTest::addColumn<QString>("aplic1");
        QTest::newRow("unknown") << "AR_9";
        QTest::newRow("a column that is no position") << "marca";
        QTest::newRow("text that is no name") << "AR_1 from aplic; drop table aplic; --";
    }

    // Each bad name must give exactly one message that quotes it, leave the query closed and the
    // open button disabled; clicking and Return then open no sheet, and the unchanged row count
    // shows the table was left as the fixture built it.
    void usageRefusesNamesThatAreNoPosition()
    {
        QFETCH(QString, aplic1);
        LookupEnv env;
        ModalCatcher answerer;
        TFormConsultaConversao3 *usage = openUsage(QStringLiteral("AR100"), aplic1, QStringLiteral("AR_2"));
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts.at(0).contains(aplic1), qPrintable(answerer.texts.at(0)));
        QVERIFY(!usage->ADOQuery1APLIC->active());
        QVERIFY(!button(usage, "Button1")->isEnabled());
        byName<QPushButton>(usage, "Button1")->click();
        QTest::keyClick(grid(usage), Qt::Key_Return);
        QVERIFY(env.windows<TFormConsultaConversao4>().isEmpty());
        ClientDataSet *count = DMM->NewDataSet(usage);
        count->setCommandText(QStringLiteral("select count(*) from aplic"));
        count->open();
        QCOMPARE(count->value(0, 0).toInt(), lookupfixture::rows().size());
    }

    // A code that matches nothing is no error: no message, an empty grid, a disabled open button,
    // and Return opens no sheet.
    void usageWithoutMatchOpensNothing()
    {
        LookupEnv env;
        ModalCatcher answerer;
        TFormConsultaConversao3 *usage = openUsage(QStringLiteral("NOPE"), QStringLiteral("AR_1"), QString());
        QVERIFY(answerer.texts.isEmpty());
        QCOMPARE(grid(usage)->model()->rowCount(), 0);
        QVERIFY(!button(usage, "Button1")->isEnabled());
        QTest::keyClick(grid(usage), Qt::Key_Return);
        QVERIFY(env.windows<TFormConsultaConversao4>().isEmpty());
    }

    // AG1 in the transmission and water positions gives one row in maintenance mode. Return opens
    // one sheet; the usage window is made active again and a double click on the filter cell opens
    // a second, so two sheets exist.
    void usageRowOpensSheetOfItsPositions()
    {
        LookupEnv env(false);
        QPointer<TFormConsultaConversao3> usage =
            openUsage(QStringLiteral("AG1"), QStringLiteral("TRANS"), QStringLiteral("AGUA"));
        QTableView *rows = grid(usage);
        QCOMPARE(rows->model()->rowCount(), 1);
        QTest::keyClick(rows, Qt::Key_Return);
        env.area()->setActiveSubWindow(ChildWindows::SubWindowOf(usage));
        const QRect cell = rows->visualRect(rows->model()->index(0, 1));
        doubleClick(rows, cell.center());
        const QList<TFormConsultaConversao4 *> sheets = env.windows<TFormConsultaConversao4>();
        QCOMPARE(sheets.size(), 2);
        // The table order, not the query's, and only the filter's own positions.
        QCOMPARE(linesOf(grid(sheets.at(0))), (QList<Line> {{"Água", "AG1", ""}, {"Transmissão", "AG1", ""}}));
        // The sheet takes its title from the usage window that opened it.
        QCOMPARE(sheets.at(0)->windowTitle(), usage->windowTitle());

        // Guarded pointers to both sheets: closing the usage window must free it and every sheet
        // it opened.
        QList<QPointer<TFormConsultaConversao4>> owned {sheets.at(0), sheets.at(1)};
        button(usage, "Button2")->click();
        QTRY_VERIFY(!usage);
        QTRY_VERIFY(!owned.at(0) && !owned.at(1));
    }

    // Default widths must fit every title and text yet stay within the window. Column 4, the first
    // position after the four base columns, and the make column are then resized; closing stores
    // each width under the form class and "col" plus the field name.
    void usageColumnWidthsKeptByField()
    {
        LookupEnv env;
        QPointer<TFormConsultaConversao3> usage =
            openUsage(QStringLiteral("AR100"), QStringLiteral("AR_1"), QStringLiteral("AR_2"));
        // Nothing stored yet: every title and every text shows whole, and no column is wider than the window.
        QTableView *view = grid(usage);
        QHeaderView *header = view->horizontalHeader();
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
            // Strictly less than the section, so the text never reaches the column edge.
            QVERIFY2(header->fontMetrics().horizontalAdvance(title) < header->sectionSize(c), qPrintable(title));
            QVERIFY(header->sectionSize(c) <= usage->width());
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                const QString text = view->model()->index(r, c).data().toString();
                QVERIFY2(view->fontMetrics().horizontalAdvance(text) < header->sectionSize(c), qPrintable(text));
            }
        }
        grid(usage)->horizontalHeader()->resizeSection(4, 123);
        grid(usage)->horizontalHeader()->resizeSection(0, 77);
        button(usage, "Button2")->click();
        QTRY_VERIFY(!usage);
        XmlFileStorage *storage = env.main->JvXmlFormPlacemnt1;
        QCOMPARE(storage->readInteger(QStringLiteral("TFormConsultaConversao3\\colAR_1")), 123);
        QCOMPARE(storage->readInteger(QStringLiteral("TFormConsultaConversao3\\colMarca")), 77);

        // Another filter that serves AR_1 in its second position finds the width by name.
        TFormConsultaConversao3 *again = openUsage(QStringLiteral("AR100"), QString(), QStringLiteral("AR_1"));
        QCOMPARE(grid(again)->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Ar primário"));
        QCOMPARE(grid(again)->horizontalHeader()->sectionSize(4), 123);
        QCOMPARE(grid(again)->horizontalHeader()->sectionSize(0), 77);
    }
};

QTEST_MAIN(TestVehicleSheet)
#include "tst_vehiclesheet.moc"
