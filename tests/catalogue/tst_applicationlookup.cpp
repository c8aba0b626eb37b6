// The application lookup on real widgets: the lists and how they fill, the search and its
// languages, the result window, live searches, the no-match box and what closing frees.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/XmlFileStorage.h"

#include "catalogue/ApplicationLookup.h"
#include "catalogue/ApplicationLookupResults.h"
#include "catalogue/VehicleSheet.h"

#include "tests/catalogue/LookupFixture.h"

namespace {

// Texts the lookup shows in its first list entries and its no-match box. They are compared
// literally.
const QString kAnyMake = QStringLiteral("(todas as marcas)");
const QString kAnyModel = QStringLiteral("(todos os modelos)");
const QString kAnyEngine = QStringLiteral("(todos os motores)");
const QString kNoMatch = QStringLiteral("Nenhuma aplicação encontrada.");

// The main window's action opens the lookup, and the global FormConsultaAplicacao points to it.
// Triggering the action again gives the same window.
TFormConsultaAplicacao *openLookup(LookupEnv &env)
{
    env.main->findChild<QAction *>(QStringLiteral("ActionConsultaAplicacao"))->trigger();
    return FormConsultaAplicacao;
}

// Plain searches by object name that return null without a warning, unlike byName.
QComboBox *list(QWidget *form, const char *name)
{
    return form->findChild<QComboBox *>(QLatin1String(name));
}

QPushButton *button(QWidget *form, const char *name)
{
    return form->findChild<QPushButton *>(QLatin1String(name));
}

QTableView *grid(QWidget *form)
{
    return form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
}

// The application numbers the search left in the lookup's dataset.
QList<int> foundIds(const TFormConsultaAplicacao *lookup)
{
    QList<int> ids;
    const ClientDataSet *ds = lookup->ADOQuery1APLIC;
    if (!ds->active())
        return ids;
    const int field = ds->fieldIndex(QStringLiteral("id"));
    for (int r = 0; r < ds->recordCount(); ++r)
        ids << ds->value(r, field).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// QTest sends a double click alone; a real one follows a click.
void doubleClick(QAbstractItemView *view, QPoint at)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Used to compare lists without regard to letter case, since a value spelled in two cases appears
// once in either spelling.
QStringList lowered(const QStringList &items)
{
    QStringList out;
    for (const QString &s : items)
        out << s.toLower();
    return out;
}

} // namespace

// Each test builds its own LookupEnv, with a deploy flag and a language where the case needs them.
class TestApplicationLookup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No test may leave an override cursor set, such as a busy cursor a search failed to restore.
    void cleanup() { QVERIFY(!QApplication::overrideCursor()); }

    // Only one lookup exists. It opens at the area's corner with a fixed size, no maximize button
    // and the focus on MARCA.
    void opensOnceFromMainWindow()
    {
        LookupEnv env;
        TFormConsultaAplicacao *lookup = openLookup(env);
        QVERIFY(lookup);
        QCOMPARE(openLookup(env), lookup);
        QCOMPARE(env.windows<TFormConsultaAplicacao>().size(), 1);
        QMdiSubWindow *sub = ChildWindows::SubWindowOf(lookup);
        QVERIFY(sub);
        QCOMPARE(sub->pos(), QPoint(0, 0));
        QCOMPARE(lookup->size(), QSize(657, 258));
        QCOMPARE(lookup->minimumSize(), lookup->maximumSize());
        QCOMPARE(lookup->windowTitle(), QStringLiteral("Consulta de Aplicações"));
        QCOMPARE(QApplication::focusWidget(), list(lookup, "MARCA"));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));

        // Coming back from minimised keeps the choices.
        pick(list(lookup, "MARCA"), QStringLiteral("Volkswagen"));
        pick(list(lookup, "MODELO1"), QStringLiteral("Gol"));
        sub->showMinimized();
        sub->showNormal();
        QCOMPARE(list(lookup, "MARCA")->currentText(), QStringLiteral("Volkswagen"));
        QCOMPARE(list(lookup, "MODELO1")->currentText(), QStringLiteral("Gol"));
    }

    // Both the end-user installation and the maintenance one list each make once.
    void makeListEachMakeOnce_data()
    {
        QTest::addColumn<bool>("deploy");
        QTest::newRow("end user") << true;
        QTest::newRow("maintenance") << false;
    }

    void makeListEachMakeOnce()
    {
        QFETCH(bool, deploy);
        LookupEnv env(deploy);
        TFormConsultaAplicacao *lookup = openLookup(env);
        QComboBox *make = list(lookup, "MARCA");
        // Fiat in three language rows and as "FIAT" once, no empty or NULL make, Scania from English rows.
        QCOMPARE(lowered(itemsOf(make)), lowered({kAnyMake, "Agrale", "Fiat", "Ford", "Scania", "Volkswagen"}));
        QCOMPARE(make->currentIndex(), 0);
        // The model and engine lists hold only their "any" entry until one of them is opened.
        for (const char *name : {"MODELO1", "MODELO2", "MODELO3"})
            QCOMPARE(itemsOf(list(lookup, name)), QStringList {kAnyModel});
        QCOMPARE(itemsOf(list(lookup, "MOTOR")), QStringList {kAnyEngine});
    }

    // Each row gives the deploy flag, the language, the make picked and the model and engine lists
    // expected after opening them.
    void listsByLanguage_data()
    {
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QStringList>("engines");
        QTest::newRow("end user, Portuguese")
            << true << 0 << "Volkswagen" << QStringList {"Gol"} << QStringList {"1.6 AP", "2.0"};
        // Gol 2.0 has no English or Spanish row: its Portuguese one stands for it.
        QTest::newRow("end user, English")
            << true << 1 << "Volkswagen" << QStringList {"Gol", "Gol (EN)"} << QStringList {"1.6 AP", "2.0"};
        QTest::newRow("end user, Spanish")
            << true << 2 << "Volkswagen" << QStringList {"Gol", "Gol (ES)"} << QStringList {"1.6 AP", "2.0"};
        QTest::newRow("end user, English, a make of Portuguese rows only")
            << true << 1 << "Agrale" << QStringList {"T_1", "TX1"} << QStringList {"MWM", "Perkins"};
        QTest::newRow("maintenance: models of all languages, engines of Portuguese")
            << false << 1 << "Volkswagen" << QStringList {"Gol", "Gol (EN)", "Gol (ES)"}
            << QStringList {"1.6 AP", "2.0"};
        QTest::newRow("make matched without regard to case")
            << true << 0 << "Fiat" << QStringList {"Palio", "Strada", "Uno Mille"}
            << QStringList {"1.0 Fire", "1.4 Fire"};
        QTest::newRow("no make: every non-empty value")
            << true << 0 << QString()
            << QStringList {"Gol", "Ka", "Nulo", "Palio", "Sem marca", "Strada", "T_1", "TX1", "Uno Mille"}
            << QStringList {"1.0 Fire", "1.4 Fire", "1.6 AP", "2.0", "MWM", "Perkins", "X", "Y"};
    }

    // Opening MODELO2's popup also fills MODELO1 and MODELO3 with the same items. MOTOR is filled
    // by opening its own popup. None of them moves off the "any" entry.
    void listsByLanguage()
    {
        QFETCH(bool, deploy);
        QFETCH(int, language);
        QFETCH(QString, make);
        QFETCH(QStringList, models);
        QFETCH(QStringList, engines);
        LookupEnv env(deploy, language);
        TFormConsultaAplicacao *lookup = openLookup(env);
        if (!make.isEmpty())
            pick(list(lookup, "MARCA"), make);
        list(lookup, "MODELO2")->showPopup();
        list(lookup, "MODELO2")->hidePopup();
        list(lookup, "MOTOR")->showPopup();
        list(lookup, "MOTOR")->hidePopup();
        // Duplicates that differ in letter case come once, in either spelling.
        QCOMPARE(lowered(itemsOf(list(lookup, "MODELO1"))), lowered(QStringList {kAnyModel} + models));
        QCOMPARE(itemsOf(list(lookup, "MODELO2")), itemsOf(list(lookup, "MODELO1")));
        QCOMPARE(itemsOf(list(lookup, "MODELO3")), itemsOf(list(lookup, "MODELO1")));
        QCOMPARE(itemsOf(list(lookup, "MOTOR")), QStringList {kAnyEngine} + engines);
        for (const char *name : {"MODELO1", "MODELO2", "MODELO3", "MOTOR"})
            QCOMPARE(list(lookup, name)->currentIndex(), 0);
    }

    // Once filled, the lists are not read again for the same make. The row added now shows only
    // after the make changes and a list is opened again.
    void listsFillOncePerMake()
    {
        LookupEnv env;
        TFormConsultaAplicacao *lookup = openLookup(env);
        pick(list(lookup, "MARCA"), QStringLiteral("Fiat"));
        list(lookup, "MODELO1")->showPopup();
        list(lookup, "MODELO1")->hidePopup();
        list(lookup, "MOTOR")->showPopup();
        list(lookup, "MOTOR")->hidePopup();
        const QStringList models = itemsOf(list(lookup, "MODELO1"));
        const QStringList engines = itemsOf(list(lookup, "MOTOR"));
        // Three Fiat models plus the "any" entry.
        QCOMPARE(models.size(), 4);

        // A row added now is not seen until the make changes: the lists are not read again.
        env.exec(QStringLiteral("insert into aplic (id, id_lang, marca, modelo, motor, ano) values (20, 0, 'Fiat', "
                                "'Mobi', '1.0 Firefly', '2017')"));
        for (const char *name : {"MODELO3", "MODELO2", "MODELO1"}) {
            list(lookup, name)->showPopup();
            list(lookup, name)->hidePopup();
        }
        list(lookup, "MOTOR")->showPopup();
        list(lookup, "MOTOR")->hidePopup();
        QCOMPARE(itemsOf(list(lookup, "MODELO1")), models);
        QCOMPARE(itemsOf(list(lookup, "MOTOR")), engines);

        // Changing the make away and back empties all four lists down to their "any" entry.
        pick(list(lookup, "MARCA"), QStringLiteral("Volkswagen"));
        pick(list(lookup, "MARCA"), QStringLiteral("Fiat"));
        for (const char *name : {"MODELO1", "MODELO2", "MODELO3"})
            QCOMPARE(list(lookup, name)->count(), 1);
        QCOMPARE(list(lookup, "MOTOR")->count(), 1);
        // Opening MODELO3 fills MODELO1 as well, now with the new row.
        list(lookup, "MODELO3")->showPopup();
        list(lookup, "MODELO3")->hidePopup();
        QVERIFY(itemsOf(list(lookup, "MODELO1")).contains(QStringLiteral("Mobi")));
        list(lookup, "MOTOR")->showPopup();
        list(lookup, "MOTOR")->hidePopup();
        QVERIFY(itemsOf(list(lookup, "MOTOR")).contains(QStringLiteral("1.0 Firefly")));
    }

    // Each row gives the search input and the sorted ids expected. A empty id list means the
    // no-match box.
    void search_data()
    {
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QStringList>("models"); // for MODELO1..3, empty for "any"
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<int>>("ids"); // empty: the no-match box
        const QStringList any {QString(), QString(), QString()};
        QTest::newRow("nothing chosen: no NULL make, model or engine")
            << true << 0 << QString() << any << QString() << QList<int> {1, 2, 3, 4, 6, 7, 9, 10, 11};
        QTest::newRow("make, any case") << true << 0 << "Fiat" << any << QString() << QList<int> {1, 2, 3, 11};
        QTest::newRow("first model, any case")
            << true << 0 << "Fiat" << QStringList {"Uno Mille", "", ""} << QString() << QList<int> {1, 11};
        QTest::newRow("third model only")
            << true << 0 << "Fiat" << QStringList {"", "", "Palio"} << QString() << QList<int> {2};
        QTest::newRow("first and third model")
            << true << 0 << "Fiat" << QStringList {"Uno Mille", "", "Palio"} << QString() << QList<int> {1, 2, 11};
        QTest::newRow("all three models") << true << 0 << "Fiat" << QStringList {"Palio", "Strada", "Uno Mille"}
                                          << QString() << QList<int> {1, 2, 3, 11};
        // The underscore in T_1 matches any single character, so TX1's application 10 is found
        // besides 9.
        QTest::newRow("underscore keeps its pattern meaning")
            << true << 0 << "Agrale" << QStringList {"T_1", "", ""} << QString() << QList<int> {9, 10};
        QTest::newRow("engine") << true << 0 << "Fiat" << any << "1.4 Fire" << QList<int> {2, 3};
        QTest::newRow("model without make")
            << true << 0 << QString() << QStringList {"Gol", "", ""} << QString() << QList<int> {6, 7};
        // An application shows once in every language: by its own row there, or else by its Portuguese one.
        QTest::newRow("English: own rows and Portuguese rows of the rest")
            << true << 1 << "Volkswagen" << any << QString() << QList<int> {6, 7};
        QTest::newRow("Spanish: own rows and Portuguese rows of the rest")
            << true << 2 << "Fiat" << any << QString() << QList<int> {1, 2, 3, 11};
        QTest::newRow("English: nothing chosen")
            << true << 1 << QString() << any << QString() << QList<int> {1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
        QTest::newRow("English: a model of the own row")
            << true << 1 << "Volkswagen" << QStringList {"Gol (EN)", "", ""} << QString() << QList<int> {6};
        QTest::newRow("English: the Portuguese model of an application with an English row is not its own")
            << true << 1 << "Volkswagen" << QStringList {"Gol", "", ""} << QString() << QList<int> {7};
        QTest::newRow("Spanish: an engine of Portuguese rows only")
            << true << 2 << "Volkswagen" << any << "2.0" << QList<int> {7};
        QTest::newRow("make of English rows only") << true << 1 << "Scania" << any << QString() << QList<int> {8};
        QTest::newRow("no match") << true << 0 << "Agrale" << QStringList {"TX1", "", ""} << "MWM" << QList<int> {};
        QTest::newRow("maintenance searches Portuguese rows")
            << false << 1 << "Volkswagen" << any << QString() << QList<int> {6, 7};
        QTest::newRow("maintenance: a model of another language finds nothing")
            << false << 0 << "Volkswagen" << QStringList {"Gol (EN)", "", ""} << QString() << QList<int> {};
    }

    // The make is picked first, then the models, then the engine, since a make change resets the
    // other lists.
    void search()
    {
        QFETCH(bool, deploy);
        QFETCH(int, language);
        QFETCH(QString, make);
        QFETCH(QStringList, models);
        QFETCH(QString, engine);
        QFETCH(QList<int>, ids);
        LookupEnv env(deploy, language);
        TFormConsultaAplicacao *lookup = openLookup(env);
        if (!make.isEmpty())
            pick(list(lookup, "MARCA"), make);
        const char *names[] = {"MODELO1", "MODELO2", "MODELO3"};
        for (int i = 0; i < 3; ++i)
            if (!models.at(i).isEmpty())
                pick(list(lookup, names[i]), models.at(i));
        if (!engine.isEmpty())
            pick(list(lookup, "MOTOR"), engine);

        ModalCatcher answerer;
        button(lookup, "Button1")->click();
        QCOMPARE(foundIds(lookup), ids);
        // With no match the lookup shows the box, closes its dataset and opens no result window.
        if (ids.isEmpty()) {
            QCOMPARE(answerer.texts, QStringList {kNoMatch});
            QVERIFY(!lookup->ADOQuery1APLIC->active());
            QVERIFY(!FormConsultaAplicacao1);
            return;
        }
        QVERIFY(answerer.texts.isEmpty());
        QVERIFY(FormConsultaAplicacao1);
        // A match opens exactly one result window. Its grid has a row per application and the four
        // columns make, model, engine and year.
        QCOMPARE(env.windows<TFormConsultaAplicacao1>(), QList<TFormConsultaAplicacao1 *> {FormConsultaAplicacao1});
        QTableView *results = grid(FormConsultaAplicacao1);
        QCOMPARE(results->model()->rowCount(), ids.size());
        QCOMPARE(results->model()->columnCount(), 4);
        QStringList titles;
        for (int c = 0; c < 4; ++c)
            titles << results->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList {"Marca", "Modelo", "Motor", "Ano"}));
        QCOMPARE(FormConsultaAplicacao1->windowTitle(), QStringLiteral("Aplicações encontradas"));
    }

    // With a result window open, each later choice in the lookup searches at once and refills that
    // same window.
    void liveSearchAndNoMatchWithResultOpen()
    {
        LookupEnv env;
        TFormConsultaAplicacao *lookup = openLookup(env);
        pick(list(lookup, "MARCA"), QStringLiteral("Fiat"));
        button(lookup, "Button1")->click();
        QVERIFY(FormConsultaAplicacao1);
        QPointer<TFormConsultaAplicacao1> result = FormConsultaAplicacao1;
        // The model tester checks the result model stays consistent through each refill below.
        QAbstractItemModelTester tester(grid(result)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid(result)->model()->rowCount(), 4);

        // A make change searches at once, with every model and engine.
        pick(list(lookup, "MARCA"), QStringLiteral("Agrale"));
        QCOMPARE(foundIds(lookup), (QList<int> {9, 10}));
        QCOMPARE(grid(result)->model()->rowCount(), 2);
        QCOMPARE(grid(result)->model()->index(0, 0).data().toString(), QStringLiteral("Agrale"));

        pick(list(lookup, "MODELO1"), QStringLiteral("TX1"));
        QCOMPARE(foundIds(lookup), QList<int> {10});
        // The search brought the result window up; the list just chosen has the focus again.
        QCOMPARE(QApplication::focusWidget(), list(lookup, "MODELO1"));
        QCOMPARE(env.area()->activeSubWindow(), ChildWindows::SubWindowOf(lookup));

        ModalCatcher answerer;
        pick(list(lookup, "MOTOR"), QStringLiteral("MWM"));
        // No match with a result window open: the box comes up, the focus stays on MOTOR, and the
        // window stays, with no rows.
        QCOMPARE(answerer.texts, QStringList {kNoMatch});
        QCOMPARE(lookup->focusWidget(), list(lookup, "MOTOR"));
        QVERIFY(result);
        QCOMPARE(FormConsultaAplicacao1, result.data());
        QCOMPARE(grid(result)->model()->rowCount(), 0);

        // On its next activation the result window has nothing to open.
        env.area()->setActiveSubWindow(ChildWindows::SubWindowOf(result));
        QVERIFY(!button(result, "Button1")->isEnabled());
        QVERIFY(!grid(result)->isEnabled());
        byName<QPushButton>(result, "Button1")->click();
        QTest::keyClick(grid(result), Qt::Key_Return);
        QVERIFY(env.windows<TFormConsultaConversao4>().isEmpty());

        // A new match fills the window again, and its next activation enables the button.
        pick(list(lookup, "MOTOR"), QStringLiteral("Perkins"));
        QCOMPARE(grid(result)->model()->rowCount(), 1);
        env.area()->setActiveSubWindow(ChildWindows::SubWindowOf(result));
        QVERIFY(button(result, "Button1")->isEnabled());
    }

    // Uno Mille finds two applications, so the sheets of two different rows can be told apart by
    // their year.
    void resultOpensVehicleSheets()
    {
        LookupEnv env;
        TFormConsultaAplicacao *lookup = openLookup(env);
        pick(list(lookup, "MARCA"), QStringLiteral("Fiat"));
        pick(list(lookup, "MODELO1"), QStringLiteral("Uno Mille"));
        button(lookup, "Button1")->click();
        QPointer<TFormConsultaAplicacao1> result = FormConsultaAplicacao1;
        QVERIFY(result);
        QTableView *results = grid(result);
        QCOMPARE(results->model()->rowCount(), 2);

        results->setCurrentIndex(results->model()->index(1, 0));
        const QString secondYear = results->model()->index(1, 3).data().toString();
        // Return opens a sheet for the current row, that is the second one. The sheet shares the
        // result window's title and shows that row's year.
        QTest::keyClick(results, Qt::Key_Return);
        QList<TFormConsultaConversao4 *> sheets = env.windows<TFormConsultaConversao4>();
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.at(0)->windowTitle(), result->windowTitle());
        QCOMPARE(sheets.at(0)->findChild<QLineEdit *>(QStringLiteral("LblEdit4"))->text(), secondYear);

        // The new sheet lies over the grid: the user brings the result window back first.
        env.area()->setActiveSubWindow(ChildWindows::SubWindowOf(result));
        const QRect cell = results->visualRect(results->model()->index(0, 1));
        // The double click on the first row opens a second sheet. Both years are then present, in
        // whatever order the windows are listed.
        doubleClick(results, cell.center());
        sheets = env.windows<TFormConsultaConversao4>();
        QCOMPARE(sheets.size(), 2);
        const QString firstYear = results->model()->index(0, 3).data().toString();
        QStringList years;
        for (TFormConsultaConversao4 *s : sheets)
            years << s->findChild<QLineEdit *>(QStringLiteral("LblEdit4"))->text();
        QVERIFY2(years.contains(firstYear) && years.contains(secondYear), qPrintable(years.join(',')));

        // The sheets belong to the result window.
        QList<QPointer<TFormConsultaConversao4>> owned {sheets.at(0), sheets.at(1)};
        // Closing the result window also frees both sheets and clears the global. The lookup
        // stays.
        button(result, "Button2")->click();
        QTRY_VERIFY(!result);
        QVERIFY(!FormConsultaAplicacao1);
        QTRY_VERIFY(!owned.at(0) && !owned.at(1));
        QCOMPARE(FormConsultaAplicacao, lookup);
    }

    // Esc in the vehicle sheet brings back the result window it was opened from, though the
    // lookup was used since; Esc there brings back the lookup. One Esc closes one window.
    void closingReturnsToTheOpener()
    {
        LookupEnv env;
        env.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(env.main.get()));
        QPointer<TFormConsultaAplicacao> lookup = openLookup(env);
        pick(list(lookup, "MARCA"), QStringLiteral("Fiat"));
        QTest::keyClick(button(lookup, "Button1"), Qt::Key_Space);
        QPointer<TFormConsultaAplicacao1> result = FormConsultaAplicacao1;
        QVERIFY(result);
        QTest::keyClick(grid(result), Qt::Key_Return);
        QPointer<TFormConsultaConversao4> sheet = env.windows<TFormConsultaConversao4>().value(0);
        QVERIFY(sheet);
        // A click on the lookup's title bar.
        QMdiSubWindow *lookupSub = ChildWindows::SubWindowOf(lookup);
        // The click lands six pixels down, inside the title bar of the lookup's subwindow.
        QTest::mouseClick(lookupSub, Qt::LeftButton, Qt::NoModifier, QPoint(lookupSub->width() / 2, 6));
        QCOMPARE(env.area()->activeSubWindow(), lookupSub);
        QTest::mouseClick(grid(sheet)->viewport(), Qt::LeftButton);
        QCOMPARE(env.area()->activeSubWindow(), ChildWindows::SubWindowOf(sheet));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        QVERIFY(result && lookup);
        QCOMPARE(env.area()->activeSubWindow(), ChildWindows::SubWindowOf(result));
        QVERIFY(result->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!result);
        QVERIFY(lookup);
        QCOMPARE(env.area()->activeSubWindow(), ChildWindows::SubWindowOf(lookup));
        QVERIFY(lookup->isAncestorOf(QApplication::focusWidget()));
    }

    // Esc in the lookup closes it together with its result window and that window's sheet. Both
    // globals are cleared and the lookup's placement is saved under its key.
    void closingLookupFreesItsWindows()
    {
        LookupEnv env;
        QPointer<TFormConsultaAplicacao> lookup = openLookup(env);
        pick(list(lookup, "MARCA"), QStringLiteral("Volkswagen"));
        button(lookup, "Button1")->click();
        QPointer<TFormConsultaAplicacao1> result = FormConsultaAplicacao1;
        QVERIFY(result);
        byName<QPushButton>(result, "Button1")->click();
        QPointer<TFormConsultaConversao4> sheet = env.windows<TFormConsultaConversao4>().value(0);
        QVERIFY(sheet);

        QTest::keyClick(list(lookup, "MARCA"), Qt::Key_Escape);
        QTRY_VERIFY(!lookup);
        QVERIFY(!FormConsultaAplicacao);
        QVERIFY(!FormConsultaAplicacao1);
        QTRY_VERIFY(!result);
        QTRY_VERIFY(!sheet);
        QVERIFY(env.main->JvXmlFormPlacemnt1->valueExists(QStringLiteral("ConsultaAplicacao01x\\Left")));

        // A new lookup starts afresh.
        TFormConsultaAplicacao *again = openLookup(env);
        QVERIFY(again);
        QCOMPARE(list(again, "MARCA")->currentIndex(), 0);
    }

    // A search with nothing chosen opens the result window. The widths saved on closing are keyed
    // col1 to col4 for sections 0 to 3, so section 1 is col2.
    void resultColumnWidthsKept()
    {
        LookupEnv env;
        TFormConsultaAplicacao *lookup = openLookup(env);
        button(lookup, "Button1")->click();
        QPointer<TFormConsultaAplicacao1> result = FormConsultaAplicacao1;
        QVERIFY(result);
        grid(result)->horizontalHeader()->resizeSection(1, 251);
        button(result, "Button2")->click();
        QTRY_VERIFY(!result);
        XmlFileStorage *storage = env.main->JvXmlFormPlacemnt1;
        QCOMPARE(storage->readInteger(QStringLiteral("FormConsultaAplicacao1c\\col2")), 251);
        for (const char *key : {"col1", "col3", "col4"})
            QVERIFY(storage->readInteger(QStringLiteral("FormConsultaAplicacao1c\\") + QLatin1String(key)) > 0);

        // The next result window takes the saved width back.
        button(lookup, "Button1")->click();
        QVERIFY(FormConsultaAplicacao1);
        QCOMPARE(grid(FormConsultaAplicacao1)->horizontalHeader()->sectionSize(1), 251);
    }
};

QTEST_MAIN(TestApplicationLookup)
#include "tst_applicationlookup.moc"
