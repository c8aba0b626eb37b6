// The application editor: its language rows in aplic and the audit lines of new, change and
// delete, the replay of the day's file, and the window driven through its keys and buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"

#include "core/ApplicationStore.h"
#include "core/FilterStore.h"

#include "catalogue/ApplicationEditor.h"
#include "catalogue/ApplicationList.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/MainVariables.h"

#include "tests/catalogue/AuditReplay.h"
#include "tests/catalogue/MainFixture.h"

using ApplicationStore::ApplicationData;

namespace {

// Configuration body for start(): Deploy off, with Inclusoes, Alteracoes and Exclusoes all on.
// viewOnlyWithoutTheChangeRight passes a body without Alteracoes instead.
const QByteArray kMaintenance = "<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Alteracoes>TRUE</Alteracoes>\n"
                                "<Exclusoes>TRUE</Exclusoes>\n";

// Four letters and a dash plus sixteen nines make 20 characters, two of them outside ASCII. The
// audit line in newApplicationStatement then shows these letters coming back whole after the file
// is read as Windows-1252.
const QString kLong = QStringLiteral("ÇÃO-%1").arg(QString(16, QLatin1Char('9'))); // 20 characters

// One filtro row for a code in one language. aplic1 and aplic2 name the positions the filter
// serves, and original is the code with "OR-" in front. A code typed into a box of another
// position is refused, as the "code of another position" row of badInputSavesNothing expects.
void addFilter(QSqlDatabase &db, const QString &code, int lang, const QString &aplic1, const QString &aplic2)
{
    runSql(db, "insert into filtro (codigo, id_lang, original, aplic1, aplic2) values (?, ?, ?, ?, ?)",
           {code, lang, "OR-" + code, aplic1, aplic2});
}

// One language row of an application with fixed values: make ACME, year 2000, category PE,
// catalogo S, catalogo2 N, catalogo3 S, AGUA F-1, and every other position empty. These values are
// the ones the expected strings such as "0|ACME|Gol|1.0|2000" and the list test's "PE" and "F-1"
// rely on.
void addApplicationRow(QSqlDatabase &db, int id, int lang, const QString &modelo, const QString &motor)
{
    runSql(db,
           "insert into aplic (id, id_lang, marca, modelo, motor, ano, categoria, catalogo, catalogo2, catalogo3, "
           "agua, ar_1, ar_2, bomba, bypass, comb_1, comb_2, direcao, hidr_int, hidr_ext, lubrif, precarga, "
           "sediment, succao, tomada, trans) values (?, ?, 'ACME', ?, ?, '2000', 'PE', 'S', 'N', 'S', 'F-1', '', "
           "'', '', '', '', '', '', '', '', '', '', '', '', '', '')",
           {id, lang, modelo, motor});
}

// Only these: F-1 serves AGUA and AR_1, O'K PRECARGA, G-2 BYPASS, the long code TRANS.
// Application 9007 has a Portuguese and an English row; 9008 a Portuguese row without model.
void fillCatalogue(QSqlDatabase &db)
{
    // Both tables are emptied first, so only the rows added below exist, whatever the built
    // catalogue held. With 9008 as the highest id, a new application gets 9009.
    runSql(db, "delete from filtro");
    runSql(db, "delete from aplic");
    // F-1 and G-2 exist in languages 0 and 1. O'K and the long code exist only in Portuguese, so
    // each of PRECARGA and TRANS has exactly one filter for the pick list.
    for (int lang : {0, 1}) {
        addFilter(db, "F-1", lang, "AGUA", "AR_1");
        addFilter(db, "G-2", lang, "BYPASS", "");
    }
    addFilter(db, "O'K", 0, "PRECARGA", "");
    addFilter(db, kLong, 0, "", "TRANS");
    // The second conv row writes the make D'OR with its quote doubled, as SQL string literals
    // need.
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('ACME', 'A-1', 'F-1', '1')");
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('D''OR', 'D-1', 'G-2', '2')");
    // 9007 has a Portuguese row and an English row for the language tests. 9008 has an empty
    // model, for the deletion of a row stored without one.
    addApplicationRow(db, 9007, 0, "Gol", "1.0");
    addApplicationRow(db, 9007, 1, "Gol EN", "1.0");
    addApplicationRow(db, 9008, 0, "", "2.0");
}

// Every column of every aplic row, ordered by id and then language, so two snapshots compare line
// by line. It is used to prove a refused save left the table as it was, and to compare the
// replayed copy with the live file.
QStringList aplic(QSqlDatabase db)
{
    return rows(db, "select * from aplic order by id, id_lang");
}

// Language, make, model, engine and year of each row of one application, ordered by language. An
// application without rows gives an empty list.
QStringList texts(QSqlDatabase db, int id)
{
    return rows(
        db,
        QStringLiteral("select id_lang, marca, modelo, motor, ano from aplic where id = %1 order by id_lang").arg(id));
}

// The column name is lowercased before it is looked up in PositionColumns, so callers may write it
// in either case. The index addresses ApplicationData::codes.
int position(const char *column)
{
    return FilterStore::PositionColumns().indexOf(QString::fromLatin1(column).toLower());
}

// The smallest application that saves. It has make ACME, category LV, only the first catalogue,
// F-1 in AGUA (which F-1 serves) and Portuguese texts with engine 1.6 and year 2001. The other
// languages stay empty, so they add no rows.
ApplicationData application(const QString &modelo)
{
    ApplicationData d;
    d.marca = "ACME";
    d.categoria = "LV";
    d.catalogues = {true, false, false};
    d.codes[size_t(position("agua"))] = "F-1";
    d.languages[0] = {modelo, "1.6", "2001"};
    return d;
}

} // namespace

// Each test calls start() for an installation of its own, and cleanup() drops it again. The tests
// never share a data module or main window.
class TestApplicationEditor : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Holds the copy of the database taken right after start. DayReplay replays the day's audit
    // file onto it.
    QTemporaryDir m_morning;
    std::unique_ptr<MainEnv> m_env;

    // The copy lies under the fixed name Quilvesta.mdb in the morning folder, so each start
    // overwrites the same path.
    QString morningCopy() const { return QDir(m_morning.path()).filePath("Quilvesta.mdb"); }

    // The order matters. The old environment goes first, rows are filled through a plain
    // connection before the data module opens the file, and the main window is made and shown only
    // after DMM is set.
    void start(const QByteArray &config = kMaintenance)
    {
        m_env.reset();
        // QFile::copy does not replace an existing file. Without this removal, the copy below
        // would fail from the second start on.
        QFile::remove(morningCopy());
        m_env = std::make_unique<MainEnv>(config);
        m_env->fill(fillCatalogue);
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1100, 800));
        // The catalogue as it was before the day's work.
        QVERIFY(QFile::copy(m_env->folder.file("Quilvesta.mdb"), morningCopy()));
        // Lines already in today's audit file are counted here and skipped by auditLines. Each
        // test then sees only the statements its own actions wrote.
        m_startLines = dayAuditLines().size();
    }

    // The data module's own connection, so reads see what ApplicationStore wrote without a second
    // handle.
    QSqlDatabase db() const { return DMM->GetConnection()->database(); }

    int m_startLines = 0;

    // The audit lines written since the start.
    QStringList auditLines() const { return dayAuditLines().mid(m_startLines); }

    // An editor shown as a window of its own, so that only its messages come up modally.
    std::unique_ptr<TFormAplicacoes1> editor(int mode, int id = 0)
    {
        // The mode and id are set before show. The deletion tests rely on the editor having loaded
        // its rows by the time this returns, since they delete rows only afterwards.
        auto w = std::make_unique<TFormAplicacoes1>();
        w->EditMode = TOpcoes(mode);
        w->CurrentId = id;
        w->show();
        w->activateWindow();
        // A failure only warns, and the test goes on with whatever window has the focus.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the editor did not become active");
        return w;
    }

private Q_SLOTS:
    // Set once for the whole run, in a temporary home that lives as long as the test object.
    void initTestCase() { isolateUserSettings(m_home.path()); }
    // Destroying the environment closes the main window and the data module before the next test
    // starts.
    void cleanup() { m_env.reset(); }

    // Each row gives the English and Spanish texts and the rows expected in aplic. In the second
    // row, " Golf" and "1.6 " equal the Portuguese texts once trimmed, so they add no row.
    // "2001/02" differs, so an English row with id_lang 1 is written.
    void languageRowsOfANewApplication_data()
    {
        QTest::addColumn<QStringList>("english");
        QTest::addColumn<QStringList>("spanish");
        QTest::addColumn<QStringList>("expected");
        const QStringList none {"", "", ""};
        QTest::newRow("languages never opened") << none << none << QStringList {"0|ACME|Golf|1.6|2001"};
        QTest::newRow("equal to Portuguese once trimmed")
            << QStringList {" Golf", "1.6 ", "2001"} << QStringList {"Golf", "1.6", "2001"}
            << QStringList {"0|ACME|Golf|1.6|2001"};
        QTest::newRow("English year differs") << QStringList {"Golf", "1.6", "2001/02"} << none
                                              << QStringList {"0|ACME|Golf|1.6|2001", "1|ACME|Golf|1.6|2001/02"};
    }
    void languageRowsOfANewApplication()
    {
        QFETCH(QStringList, english);
        QFETCH(QStringList, spanish);
        QFETCH(QStringList, expected);
        start();
        ApplicationData d = application("Golf");
        d.languages[1] = {english[0], english[1], english[2]};
        d.languages[2] = {spanish[0], spanish[1], spanish[2]};
        // An id of 0 asks for a new application. The returned id is one above the highest, 9008,
        // so 9009.
        const int id = ApplicationStore::SaveApplication(DMM, d, 0);
        QCOMPARE(id, 9009);
        QCOMPARE(texts(db(), id), expected);
    }

    // The audit line checks the column order, the trimming of " Go'l " and " O'K", the doubling of
    // each quote and the S/N flags of the three catalogues. It also checks that the long code is
    // written whole. id and id_lang come last.
    void newApplicationStatement()
    {
        start();
        ApplicationData d = application(" Go'l ");
        d.marca = "D'OR";
        d.codes[size_t(position("precarga"))] = " O'K";
        d.codes[size_t(position("trans"))] = kLong;
        ApplicationStore::SaveApplication(DMM, d, 0);
        QCOMPARE(
            auditLines(),
            QStringList {"INSERT INTO aplic (modelo,motor,ano,marca,catalogo,catalogo2,catalogo3,categoria,AGUA,AR_1,"
                         "AR_2,BOMBA,BYPASS,COMB_1,COMB_2,DIRECAO,HIDR_EXT,HIDR_INT,LUBRIF,PRECARGA,SEDIMENT,SUCCAO,"
                         "TOMADA,TRANS,id,id_lang) VALUES('Go''l','1.6','2001','D''OR','S','N','N','LV','F-1','','',"
                         "'','','','','','','','','O''K','','','','"
                         + kLong + "',9009,0)"});
    }

    // With aplic empty there is no highest id, and the first application gets 1.
    void emptyTableGivesIdOne()
    {
        start();
        m_env->exec("delete from aplic");
        QCOMPARE(ApplicationStore::SaveApplication(DMM, application("Golf"), 0), 1);
    }

    // Saving 9007 rewrites each language row. The Portuguese row is updated. The English row now
    // equals the Portuguese and is deleted. The Spanish row is new and is inserted. The audit
    // keeps this order: update, delete, insert.
    void changeRewritesEveryLanguageRow()
    {
        start();
        ApplicationData d = application("Gol");
        d.languages[0].motor = "1.0";
        d.languages[1] = {"Gol", "1.0", "2001"};    // now equal: the English row goes
        d.languages[2] = {"Gol ES", "1.0", "2001"}; // new
        QCOMPARE(ApplicationStore::SaveApplication(DMM, d, 9007), 9007);
        QCOMPARE(texts(db(), 9007), QStringList({"0|ACME|Gol|1.0|2001", "2|ACME|Gol ES|1.0|2001"}));
        const QStringList audit = auditLines();
        QCOMPARE(audit.size(), 3);
        QCOMPARE(audit[0],
                 "UPDATE aplic SET modelo='Gol',motor='1.0',ano='2001',marca='ACME',catalogo='S',catalogo2='N',"
                 "catalogo3='N',categoria='LV',AGUA='F-1',AR_1='',AR_2='',BOMBA='',BYPASS='',COMB_1='',"
                 "COMB_2='',DIRECAO='',HIDR_EXT='',HIDR_INT='',LUBRIF='',PRECARGA='',SEDIMENT='',SUCCAO='',"
                 "TOMADA='',TRANS='' WHERE ( id=9007 and id_lang=0)");
        QCOMPARE(audit[1], "delete from aplic where id=9007 and id_lang=1");
        QVERIFY(audit[2].startsWith("INSERT INTO aplic (modelo,motor,ano,marca,"));
        QVERIFY(audit[2].endsWith(",9007,2)"));
    }

    // Deleted elsewhere while the editor was open: the change is refused, not inserted again.
    void changeOfAnApplicationDeletedMeanwhile()
    {
        // The rows are deleted only after the editor has loaded them, so Ok must notice the
        // application is gone rather than insert it again.
        start();
        auto w = editor(opEdit, 9007);
        m_env->exec("delete from aplic where id = 9007");
        ModalCatcher catcher;
        QTest::mouseClick(byName<QPushButton>(w, "Button1"), Qt::LeftButton);
        // QTRY_COMPARE waits until the message box has been caught. The editor stays open and
        // neither the table nor the audit changes.
        QTRY_COMPARE(catcher.texts, QStringList {"A aplicação 9007 não existe mais."});
        QVERIFY(w->isVisible());
        QCOMPARE(texts(db(), 9007), QStringList());
        QCOMPARE(auditLines(), QStringList());
    }

    // One of the rows the editor loaded was deleted elsewhere, the others are still there: the
    // change is refused whole, as for the whole application, and no row comes back.
    void changeOfAnApplicationWhoseRowWasDeletedMeanwhile_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("Portuguese") << 0
                                    << "A linha em português da aplicação 9007 não existe mais; nada foi alterado.";
        QTest::newRow("English") << 1 << "A linha em inglês da aplicação 9007 não existe mais; nada foi alterado.";
    }
    // Only one language row is deleted behind the editor's back. The whole change is refused, and
    // the table must still equal the snapshot taken after the deletion.
    void changeOfAnApplicationWhoseRowWasDeletedMeanwhile()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        start();
        auto w = editor(opEdit, 9007);
        m_env->exec(QStringLiteral("delete from aplic where id = 9007 and id_lang = %1").arg(language));
        const QStringList before = aplic(db());
        ModalCatcher catcher;
        QTest::mouseClick(byName<QPushButton>(w, "Button1"), Qt::LeftButton);
        QTRY_COMPARE(catcher.texts, QStringList {message});
        QVERIFY(w->isVisible());
        QCOMPARE(aplic(db()), before);
        QCOMPARE(auditLines(), QStringList());

        // A row that was not there when the editor loaded may be written.
        ApplicationData d = application("Gol");
        // loaded marks the rows the editor read. With language 0 deleted it is {false, true,
        // false}: the Portuguese row may now be inserted, and the English row, loaded and left
        // empty, is removed. Either way only the Portuguese row remains.
        d.loaded = {language != 0, language != 1, false};
        QCOMPARE(ApplicationStore::SaveApplication(DMM, d, 9007), 9007);
        QCOMPARE(texts(db(), 9007), QStringList({"0|ACME|Gol|1.6|2001"}));
    }

    // Each row names the box, the code typed into it and the message expected. The code "-" is not
    // a code: it selects the case of a blank model with a valid filter.
    void badInputSavesNothing_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no filter") << "agua"
                                   << ""
                                   << "Informe ao menos uma aplicação/filtro";
        QTest::newRow("unknown code") << "agua"
                                      << "F-9"
                                      << "Filtro [F-9] não encontrado";
        QTest::newRow("code of another position") << "ar_2"
                                                  << "F-1"
                                                  << "Filtro [F-1] não encontrado";
        // O'K serves only PRECARGA. In AGUA it is refused like any unknown code, and the quote
        // does not break the lookup.
        QTest::newRow("quote, another position") << "agua"
                                                 << "O'K"
                                                 << "Filtro [O'K] não encontrado";
        // The code is matched as it stands, so a % in it finds no filter.
        QTest::newRow("pattern is no code") << "agua"
                                            << "F%"
                                            << "Filtro [F%] não encontrado";
        QTest::newRow("no model") << "agua"
                                  << "-"
                                  << "Informe a marca, o modelo e o motor.";
    }
    void badInputSavesNothing()
    {
        QFETCH(QString, column);
        QFETCH(QString, code);
        QFETCH(QString, message);
        start();
        const QStringList before = aplic(db());
        ApplicationData d = application("Golf");
        // AGUA is emptied first, so the chosen box holds the only code. The "no filter" row leaves
        // every box empty.
        d.codes[size_t(position("agua"))].clear();
        if (code == "-") {
            d.codes[size_t(position("agua"))] = "F-1";
            d.languages[0].modelo = "  ";
        } else {
            d.codes[size_t(position(qPrintable(column)))] = code;
        }
        // An English text is set, so the refusal must also keep back a language row.
        d.languages[1] = {"x", "y", "z"};
        // The same input is refused both as a new application and as a change of 9007, each time
        // with the same message.
        for (int id : {0, 9007}) {
            try {
                ApplicationStore::SaveApplication(DMM, d, id);
                QFAIL("saved");
            } catch (const Exception &e) {
                QCOMPARE(e.message(), message);
            }
        }
        QCOMPARE(aplic(db()), before);
        QCOMPARE(auditLines(), QStringList());
    }

    // Deleting an application removes all its language rows with one statement and one audit line,
    // and the line carries no id_lang. A row without a model deletes like any other. A second
    // deletion of 9007 throws and writes nothing.
    void deleteRemovesEveryLanguageRow()
    {
        start();
        ApplicationStore::DeleteApplication(DMM, 9007);
        ApplicationStore::DeleteApplication(DMM, 9008); // stored without a model
        QCOMPARE(rows(db(), "select id from aplic where id > 9000"), QStringList());
        QCOMPARE(auditLines(), QStringList({"delete from aplic where id=9007", "delete from aplic where id=9008"}));
        QVERIFY_THROWS_EXCEPTION(Exception, ApplicationStore::DeleteApplication(DMM, 9007));
        QCOMPARE(auditLines().size(), 2);
    }

    // The day's work mixes quotes in model and make, an added and a removed Spanish row, an added
    // English row, a change and a deletion. Replaying the audit file onto the morning copy must
    // give the same aplic table.
    void replayOfTheDayGivesTheSameTable()
    {
        start();
        ApplicationData d = application("Go'l");
        d.marca = "D'OR";
        d.languages[2] = {"Gol ES", "1.6", "2001"};
        const int id = ApplicationStore::SaveApplication(DMM, d, 0);
        // Setting Spanish equal to Portuguese makes the second save delete the Spanish row it just
        // wrote.
        d.languages[2] = d.languages[0];
        d.languages[1] = {"Gol EN", "1.6", "2001"};
        ApplicationStore::SaveApplication(DMM, d, id);
        ApplicationStore::SaveApplication(DMM, application("Gol"), 9007);
        ApplicationStore::DeleteApplication(DMM, 9008);

        const DayReplay replay(m_morning.path());
        QVERIFY(replay.replayed);
        QCOMPARE(replay.failed, QStringList());
        QCOMPARE(aplic(replay.db()), aplic(db()));
    }

    // Through the list: Enter opens the change, Delete the deletion; the list shows the result.
    void listOpensTheEditorAndShowsTheChange()
    {
        // The search for ACME in the list finds the two rows the list shows for that make. locate
        // puts the current row on Gol before Enter.
        start();
        OpenApplicationList();
        TFormAplicacoesManutencao *list = ApplicationListForm;
        auto *search = byName<QLineEdit>(list, "LblEdit1");
        QTest::keyClicks(search, "ACME");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(list->ClientDataSet1->recordCount(), 2);
        QVERIFY(list->ClientDataSet1->locate("Modelo", "Gol"));

        QStringList seen;
        bool acted = false;
        // The editor opens modally, so the key click below returns only once it closes. This
        // timer, every 10 ms, acts from inside that modal loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *w = qobject_cast<TFormAplicacoes1 *>(modal)) {
                // acted keeps the timer from acting twice while the same editor is still up.
                if (acted)
                    return;
                acted = true;
                // The editor's title, make, the first two letters of the category, model, AGUA
                // code and the check box. They are compared with the values addApplicationRow
                // stored.
                seen << w->windowTitle() << byName<QComboBox>(w, "MARCA")->currentText()
                     << byName<QComboBox>(w, "Categoria")->currentText().left(2)
                     << byName<QLineEdit>(w, "Modelo")->text() << byName<QLineEdit>(w, "LblEditAGUA")->text()
                     << QString::number(byName<QCheckBox>(w, "CheckBox3")->isChecked());
                auto *modelo = byName<QLineEdit>(w, "Modelo");
                modelo->setFocus();
                modelo->end(false);
                QTest::keyClicks(modelo, " G5");
                // Later, so that this timer sees the deletion question.
                QTimer::singleShot(0, byName<QPushButton>(w, "Button1"), &QPushButton::click);
            } else if (modal && modal->findChild<QPushButton *>("cxButton1")) {
                // Any other modal window with a cxButton1 is answered by clicking that button.
                modal->findChild<QPushButton *>("cxButton1")->click();
            }
        });
        poll.start(10);
        QTest::keyClick(byName<QTableView>(list, "DBGrid1"), Qt::Key_Return);
        // The list's Enter opened the change with the selected row's values, and Ok closed it.
        // Control then returned here.
        QCOMPARE(seen, QStringList({CONST_003, "ACME", "PE", "Gol", "F-1", "1"}));
        QVERIFY(list->ClientDataSet1->locate("Modelo", "Gol G5"));
        // The English row keeps its own text. Only the Portuguese model got " G5".
        QCOMPARE(texts(db(), 9007), QStringList({"0|ACME|Gol G5|1.0|2000", "1|ACME|Gol EN|1.0|2000"}));

        // Reset so that the editor opened by Delete is handled once too. Its title becomes the
        // seventh entry of seen.
        acted = false;
        QTest::keyClick(byName<QTableView>(list, "DBGrid1"), Qt::Key_Delete);
        QCOMPARE(seen.mid(6, 1), QStringList {CONST_004});
        QCOMPARE(texts(db(), 9007), QStringList());
        // The list read its data again: one ACME row is left.
        QCOMPARE(list->ClientDataSet1->recordCount(), 1);
    }

    // On the English tab the model box shows the English text. Ok saves that text into the English
    // row and leaves the Portuguese row as loaded.
    void okOnTheEnglishTabKeepsThePortugueseTexts()
    {
        start();
        auto w = editor(opEdit, 9007);
        byName<TabControl>(w, "TabControl1")->setCurrentIndex(1);
        auto *modelo = byName<QLineEdit>(w, "Modelo");
        QCOMPARE(modelo->text(), QStringLiteral("Gol EN"));
        modelo->selectAll();
        QTest::keyClicks(modelo, "Gol EN2");
        QTest::mouseClick(byName<QPushButton>(w, "Button1"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(texts(db(), 9007), QStringList({"0|ACME|Gol|1.0|2000", "1|ACME|Gol EN2|1.0|2000"}));
    }

    // In a new application Ok stays disabled until make, model and engine are all filled. A code
    // typed in lowercase is shown in uppercase.
    void tabsStartFromPortugueseAndF10Copies()
    {
        start();
        auto w = editor(opNew);
        QCOMPARE(w->windowTitle(), CONST_001);
        auto *marca = byName<QComboBox>(w, "MARCA");
        marca->setCurrentIndex(marca->findText("D'OR"));
        auto *modelo = byName<QLineEdit>(w, "Modelo");
        auto *ok = byName<QPushButton>(w, "Button1");
        QTest::keyClicks(modelo, "Up");
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(byName<QLineEdit>(w, "Motor"), "1.0");
        QVERIFY(ok->isEnabled());
        QTest::keyClicks(byName<QLineEdit>(w, "Ano"), "2015");
        QTest::keyClicks(byName<QLineEdit>(w, "LblEditAR_1"), "f-1");
        QCOMPARE(byName<QLineEdit>(w, "LblEditAR_1")->text(), QStringLiteral("F-1"));

        auto *tabs = byName<TabControl>(w, "TabControl1");
        // The English and Spanish tabs start with the Portuguese text until the user changes it.
        tabs->setCurrentIndex(1);
        QCOMPARE(modelo->text(), QStringLiteral("Up"));
        modelo->selectAll();
        QTest::keyClicks(modelo, "Up EN");
        tabs->setCurrentIndex(2);
        QCOMPARE(modelo->text(), QStringLiteral("Up"));
        modelo->selectAll();
        QTest::keyClicks(modelo, "Up ES");
        // F10 on the Spanish tab puts the Portuguese text back there and leaves the English text
        // alone.
        QTest::keyClick(w.get(), Qt::Key_F10);
        QCOMPARE(modelo->text(), QStringLiteral("Up"));
        tabs->setCurrentIndex(1);
        QCOMPARE(modelo->text(), QStringLiteral("Up EN"));

        ModalCatcher catcher;
        // The Spanish texts equal the Portuguese, so only two rows are written. The English row
        // also receives the AR_1 code, which was typed only once.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(catcher.texts, QStringList());
        QCOMPARE(texts(db(), 9009), QStringList({"0|D'OR|Up|1.0|2015", "1|D'OR|Up EN|1.0|2015"}));
        QCOMPARE(rows(db(), "select ar_1 from aplic where id = 9009 and id_lang = 1"), QStringList {"F-1"});
        // Ready for the next application.
        QVERIFY(w->isVisible());
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(modelo->text(), QString());
        QCOMPARE(byName<QLineEdit>(w, "LblEditAR_1")->text(), QString());
        QVERIFY(!ok->isEnabled());
    }

    // G-2 serves only BYPASS. Leaving AGUA with it shows the refusal and puts the focus back into
    // AGUA.
    void leavingABoxChecksItsCode()
    {
        start();
        auto w = editor(opEdit, 9007);
        auto *agua = byName<QLineEdit>(w, "LblEditAGUA");
        agua->setFocus();
        agua->selectAll();
        QTest::keyClicks(agua, "G-2"); // a BYPASS filter
        ModalCatcher catcher;
        QTest::keyClick(agua, Qt::Key_Tab);
        QTRY_COMPARE(catcher.texts, QStringList {CONST_007});
        QTRY_COMPARE(w->focusWidget(), agua);
        // Ok checks the box being edited first, and saves nothing.
        QTest::mouseClick(byName<QPushButton>(w, "Button1"), Qt::LeftButton);
        // Ok checks the box still being edited, shows the same message a second time, and leaves
        // both rows with F-1.
        QTRY_COMPARE(catcher.texts.size(), 2);
        QCOMPARE(rows(db(), "select agua from aplic where id = 9007"), QStringList({"F-1", "F-1"}));
        QVERIFY(w->isVisible());
        // Fechar closes without the check.
        QTest::mouseClick(byName<QPushButton>(w, "Button2"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(catcher.texts.size(), 2);
        // So does Esc.
        w = editor(opNew);
        agua = byName<QLineEdit>(w, "LblEditAGUA");
        agua->setFocus();
        QTest::keyClicks(agua, "G-2");
        QTest::keyClick(agua, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(catcher.texts.size(), 2);
    }

    // Each row opens the pick list in one way and gives the one code that serves the box. For
    // example, PRECARGA has only O'K and TRANS only the long code.
    void pickListFillsItsBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("code");
        QTest::newRow("button PRECARGA") << "button"
                                         << "PRECARGA"
                                         << "O'K";
        QTest::newRow("button BYPASS") << "button"
                                       << "BYPASS"
                                       << "G-2";
        QTest::newRow("F2 AR_1") << "F2"
                                 << "AR_1"
                                 << "F-1";
        QTest::newRow("double click TRANS") << "double"
                                            << "TRANS" << kLong;
    }
    void pickListFillsItsBox()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        QFETCH(QString, code);
        start();
        auto w = editor(opNew);
        auto *edit = byName<QLineEdit>(w, qPrintable("LblEdit" + box));
        QString caption;
        ModalCatcher catcher;
        // When the pick list comes up, its title is kept and Return in its grid chooses the
        // current row. That is the box's only filter.
        catcher.inspect = [&caption](QWidget *list) {
            caption = list->windowTitle();
            if (auto *grid = list->findChild<QTableView *>("DBGrid1"))
                QTest::keyClick(grid, Qt::Key_Return);
        };
        if (how == "button")
            byName<QToolButton>(w, qPrintable("SpeedButton" + box))->click();
        else if (how == "F2")
            QTest::keyClick(edit, Qt::Key_F2);
        else
            QTest::mouseDClick(edit, Qt::LeftButton);
        // The pick list comes up modally, and exactly one such window is caught.
        QCOMPARE(catcher.classes, QStringList {"TFormSelectFiltro"});
        QCOMPARE(caption, CONST_006);
        QCOMPARE(edit->text(), code);
        // The window's focus control (its window comes back active only with a window manager).
        QTRY_COMPARE(w->focusWidget(), edit);
    }

    // At the screen's top left corner the first time; where the user left it afterwards.
    void opensAtTheTopLeftCorner()
    {
        start();
        auto w = editor(opNew);
        QCOMPARE(w->frameGeometry().topLeft(), QPoint(0, 0));
        w->move(120, 90);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        w = editor(opNew);
        QCOMPARE(w->pos(), QPoint(120, 90));
    }

    // The configuration has no Alteracoes right. The editor opens with its viewing title, Ok
    // hidden and Panel1 disabled, yet loads its texts as in a change.
    void viewOnlyWithoutTheChangeRight()
    {
        start("<Deploy>FALSE</Deploy>\n<Exclusoes>TRUE</Exclusoes>\n");
        auto w = editor(opEdit, 9007);
        QCOMPARE(w->windowTitle(), CONST_002);
        QVERIFY(byName<QPushButton>(w, "Button1")->isHidden());
        QVERIFY(!byName<QWidget>(w, "Panel1")->isEnabled());
        QCOMPARE(byName<QLineEdit>(w, "Modelo")->text(), QStringLiteral("Gol"));
        QVERIFY(byName<QLineEdit>(w, "LblEditAGUA")->isEnabled());
    }

    void deleteThroughTheEditor()
    {
        start();
        ModalCatcher yes;
        // Every modal window that has a cxButton1 is answered by clicking it, which confirms the
        // deletion. The message boxes' texts are still collected.
        yes.inspect = [](QWidget *w) {
            if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cxButton1")))
                b->click();
        };
        // A row stored without a model can still be deleted.
        auto w = editor(opDelete, 9008);
        // In delete mode the title and Ok's text change, and Ok is enabled while Panel1 is not. A
        // row without a model can therefore still be deleted.
        QCOMPARE(w->windowTitle(), CONST_004);
        auto *ok = byName<QPushButton>(w, "Button1");
        QCOMPARE(ok->text(), CONST_005);
        QVERIFY(ok->isEnabled());
        QVERIFY(!byName<QWidget>(w, "Panel1")->isEnabled());
        // Deleted meanwhile: the editor says so and stays open.
        m_env->exec("delete from aplic where id = 9008");
        QTest::mouseClick(ok, Qt::LeftButton);
        // The confirmation is answered, but the application is already gone. The editor says so,
        // stays open and writes no audit line.
        QTRY_COMPARE(yes.texts, QStringList {"A aplicação 9008 não existe mais."});
        QVERIFY(w->isVisible());
        QCOMPARE(auditLines(), QStringList());

        // A real deletion closes the editor and writes one audit line for all the language rows of
        // 9007.
        w = editor(opDelete, 9007);
        QTest::mouseClick(byName<QPushButton>(w, "Button1"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(texts(db(), 9007), QStringList());
        QCOMPARE(auditLines(), QStringList {"delete from aplic where id=9007"});
    }
};

QTEST_MAIN(TestApplicationEditor)
#include "tst_applicationeditor.moc"
