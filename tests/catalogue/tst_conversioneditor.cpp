// The conversion editor: new, change and delete with their checks and messages, the maker
// rules however the maker got into its field, the pick lists, the tables and the day's audit
// lines each path leaves, and the hand-over from the conversion list.
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "platform/db/ClientDataSet.h"
#include "platform/os/Os.h"

#include "core/Messages.h"

#include "catalogue/ConversionEditor.h"
#include "catalogue/ConversionList.h"
#include "catalogue/FilterDataSheet.h"
#include "catalogue/MainVariables.h"
#include "catalogue/PickList.h"

#include "tests/catalogue/MainFixture.h"

namespace {

// The rights text every start() hands to MainEnv; viewOnlyWithoutTheRight takes the change right
// away later through DMM->setPermiteAlteracao, not through this text.
const QByteArray kAllRights = "<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Alteracoes>TRUE</Alteracoes>\n"
                              "<Exclusoes>TRUE</Exclusoes>\n";

// Clears the three tables, then lays down the rows each test case leans on: a quoted maker, a
// maker stored with a trailing blank, a mixed-case owner, an empty number and makers with and
// without applications.
void fillCatalogue(QSqlDatabase &db)
{
    // Only the rows below: every list and check sees a known catalogue.
    for (const char *table : {"filtro", "conv", "aplic"})
        runSql(db, QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // The valid filter codes, all in language 0.
    for (const char *code : {"F-1", "F-2", "F-3"})
        runSql(db, "insert into filtro (codigo, id_lang, original, aplic1) values (?, 0, 'OR', 'AGUA')", {code});
    // A code that exists only in language 1; refusedInput expects the same CONST_12 for it as for
    // a code that does not exist at all.
    runSql(db, "insert into filtro (codigo, id_lang, original, aplic1) values ('EN-ONLY', 1, 'OR', 'AGUA')");
    // Each row is oem, num_oem, num_kvo, preco. ACME has two numbers and SOLO has only one. "EDGE
    // " keeps its trailing blank and "Kestor" its mixed case. BLANK's number is empty.
    const QList<QStringList> conv {{"ACME", "A-1", "F-1", "10"},    {"ACME", "A-2", "F-2", ""},
                                   {"O'NEIL", "Q'1", "F-1", "1'0"}, {"SOLO", "S-1", "F-1", "5"},
                                   {"EDGE ", "E-1", "F-2", "3"},    {"Kestor", "K-1", "F-1", ""},
                                   {"BLANK", "", "F-3", ""}};
    // The four values are bound as parameters, so the quotes in the O'NEIL row reach the table as
    // typed.
    for (const QStringList &c : conv)
        runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values (?, ?, ?, ?)", {c[0], c[1], c[2], c[3]});
    // The application ids run 9001, 9002, 9003, one for each insert below.
    int id = 9001;
    // SOLO gets one application and ACME two. A maker whose only conversion is SOLO's is what the
    // refusal cases need.
    for (const char *make : {"SOLO", "ACME", "ACME"})
        runSql(db, "insert into aplic (id, id_lang, marca, modelo, motor, ano) values (?, 0, ?, 'M', 'E', '2000')",
               {id++, make});
}

// Answers the questions (Yes when yes) and keeps the texts of the message boxes.
struct Answers : ModalCatcher {
    // Defaults to answering yes. The texts it keeps are what the tests compare against the message
    // constants.
    explicit Answers(bool yes = true)
    {
        // The lambda holds this, so each Answers must stay in scope while boxes can still appear.
        // The tests keep it alive until their last check.
        inspect = [this, yes](QWidget *w) {
            // Only the title of cxGroupBox1 is kept, so a box without that group adds nothing to
            // texts.
            if (auto *group = w->findChild<QGroupBox *>(QStringLiteral("cxGroupBox1")))
                texts << group->title();
            // With yes false no button is pressed here.
            if (yes)
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cxButton1")))
                    b->click();
        };
    }
};

} // namespace

// Every test calls start() for a fresh catalogue, data module and conversion list. cleanup tears
// down the editor first, then the environment.
class TestConversionEditor : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The environment owns the catalogue copy, the data module and the main window that the editor
    // works against.
    std::unique_ptr<MainEnv> m_env;
    // Declared after m_env, so even without cleanup the editor is destroyed before the
    // environment.
    std::unique_ptr<TFormConversoes1> m_editor;

    // Goes through the global DMM, so it is only usable after start() has started the data module.
    QSqlDatabase db() const { return DMM->GetConnection()->database(); }
    // The rows come sorted by maker and number, so two snapshots compare equal exactly when the
    // table holds the same rows.
    QStringList conv() const
    {
        // Each row comes back joined with '|', e.g. "ACME|A-1|F-1|10"; an empty price leaves a
        // trailing '|'.
        return rows(db(), "select oem, num_oem, num_kvo, preco from conv order by oem, num_oem");
    }

    // All of today's audit lines, including those written before the current test began.
    QStringList auditLines() const { return dayAuditLines(); }
    // The lines written since the test began.
    QStringList newAuditLines() const { return auditLines().mid(m_auditStart); }
    // Set at the end of start(), so lines from filling and starting the catalogue never count as
    // new.
    int m_auditStart = 0;

    // Rebuilds everything from scratch so no test sees another's rows, rights or audit lines.
    void start()
    {
        // The old editor goes before the old environment, the same order cleanup keeps.
        m_editor.reset();
        m_env.reset();
        m_env = std::make_unique<MainEnv>(kAllRights);
        // fillCatalogue runs before the data module starts, so the module opens the known rows.
        m_env->fill(fillCatalogue);
        m_env->startDataModule();
        m_env->createMain();
        m_env->showMain(QSize(1000, 700));
        // Sets the global ConversionListForm that open() gives to each editor and that
        // openedFromTheList drives directly.
        OpenConversionList();
        QVERIFY(ConversionListForm);
        // Counting here excludes everything written during startup.
        m_auditStart = auditLines().size();
    }

    // The editor as the list opens it, shown without its modal loop.
    TFormConversoes1 *open(int mode, const QStringList &row = {})
    {
        // Replacing the pointer deletes any editor left from an earlier open() in the same test.
        m_editor = std::make_unique<TFormConversoes1>();
        m_editor->EditMode = TOpcoes(mode);
        // value() yields an empty string past the end, so opNew with no row stores four empty
        // fields.
        m_editor->StoredRow = {row.value(0), row.value(1), row.value(2), row.value(3)};
        m_editor->List = ConversionListForm;
        // show() instead of a modal exec keeps control in the test, which drives the keys and
        // clicks itself.
        m_editor->show();
        m_editor->activateWindow();
        // Only a warning: a later focus or accelerator check fails on its own if activation did
        // not happen.
        if (!QTest::qWaitForWindowActive(m_editor.get()))
            qWarning("editor not active");
        return m_editor.get();
    }

    // Fields 1 to 4 are maker, number, filter code and price, the column order of conv().
    QLineEdit *edit(int n) const { return byName<QLineEdit>(m_editor, qPrintable(QStringLiteral("LblEdit%1").arg(n))); }
    // Button1 is Ok; Button2, used in makerWithoutConversions, is Fechar.
    QPushButton *ok() const { return byName<QPushButton>(m_editor, "Button1"); }

    // Clears the field through a Backspace on the selection rather than setText, so the editor
    // sees the change come from keys as a user's would.
    void type(int n, const QString &text)
    {
        edit(n)->setFocus();
        edit(n)->selectAll();
        QTest::keyClick(edit(n), Qt::Key_Backspace);
        QTest::keyClicks(edit(n), text);
    }
    // Types the four fields, leaving each with Enter as a user does.
    void typeRow(const QStringList &row)
    {
        // Enter follows fields 1 to 3 only. The price field is left focused, so each test chooses
        // how Ok is reached.
        for (int n = 1; n <= 4; ++n) {
            type(n, row.value(n - 1));
            if (n < 4) {
                // Leaving a field with Enter is what triggers the maker rules and the capitals
                // seen in newConversions.
                QTest::keyClick(edit(n), Qt::Key_Return);
                // Lets work queued by leaving the field run before the next field is typed.
                QCoreApplication::processEvents();
            }
        }
    }

private Q_SLOTS:
    // Keeps the program's settings inside the temporary home for the whole run.
    void initTestCase() { isolateUserSettings(m_home.path()); }
    // Explicit resets so no editor or window survives into the next test.
    void cleanup()
    {
        m_editor.reset();
        m_env.reset();
    }

    // A new row through Enter-separated typing: lower case is corrected, the window stays open,
    // and each save writes one INSERT to the day's audit file.
    void newConversions()
    {
        start();
        open(opNew);
        QCOMPARE(m_editor->windowTitle(), CONST_4);
        // Ok starts disabled in a blank new editor and becomes enabled once the fields are typed.
        QVERIFY(!ok()->isEnabled());
        // Answers yes, but no box is expected at all during these two saves.
        Answers answers;
        typeRow({"acme", "a-9", "f-3", "7"});
        // The maker as stored, the number and code in capitals.
        QCOMPARE(edit(1)->text(), QStringLiteral("ACME"));
        QCOMPARE(edit(2)->text(), QStringLiteral("A-9"));
        QVERIFY(ok()->isEnabled());
        QTest::mouseClick(ok(), Qt::LeftButton);
        // An empty list means no message box came up during the save.
        QCOMPARE(answers.texts, QStringList());
        // The window stays for the next number of the same maker.
        QVERIFY(m_editor->isVisible());
        QCOMPARE(edit(1)->text(), QStringLiteral("ACME"));
        // After a save only the maker survives, so the next number of the same maker can follow
        // straight away.
        QVERIFY(edit(2)->text().isEmpty() && edit(3)->text().isEmpty() && edit(4)->text().isEmpty());
        QVERIFY(edit(1)->hasFocus());

        // Quotes, an empty price and a value at the 20-character limit.
        typeRow({"ACME", "Q'UOTE 2345678901234", "F-2", ""});
        // The number is exactly 20 characters, 7 for "Q'UOTE " and 13 digits, and it is saved
        // whole.
        QTest::mouseClick(ok(), Qt::LeftButton);
        QCOMPARE(answers.texts, QStringList());
        // The audit text doubles each quote ('Q''UOTE...'), and an empty price is written as ''
        // rather than left out.
        QCOMPARE(newAuditLines(),
                 (QStringList {
                     "INSERT INTO conv (oem,num_oem,num_kvo,preco) VALUES('ACME','A-9','F-3','7')",
                     "INSERT INTO conv (oem,num_oem,num_kvo,preco) VALUES('ACME','Q''UOTE 2345678901234','F-2','')"}));
        QVERIFY(conv().contains("ACME|A-9|F-3|7"));
        QVERIFY(conv().contains("ACME|Q'UOTE 2345678901234|F-2|"));
        // ChangeSaved is set once any save in this window has gone through.
        QVERIFY(m_editor->ChangeSaved);
    }

    // focus is the number of the field that must hold focus after the refusal, e.g. 2 for a number
    // that is already taken.
    void refusedInput_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // A code missing from filtro is refused at the code field.
        QTest::newRow("unknown code") << QStringList {"ACME", "A-7", "NONE", "1"} << CONST_12 << 3;
        QTest::newRow("code of another language only") << QStringList {"ACME", "A-7", "EN-ONLY", "1"} << CONST_12 << 3;
        // S-1 belongs to SOLO, so typing it under ACME is refused at the number.
        QTest::newRow("number of another maker")
            << QStringList {"ACME", "S-1", "F-1", "1"}
            << "Divergência entre número do OEM e número do fabricante original" << 2;
        // A-1 under ACME already exists in conv, so the message names its code F-1.
        QTest::newRow("existing conversion") << QStringList {"ACME", "A-1", "F-1", "1"}
                                             << "Este número já está convertido "
                                                "para o filtro F-1."
                                             << 2;
        // "kestor" differs only in case from the stored "Kestor" and is refused at the maker.
        QTest::newRow("stored owner") << QStringList {"kestor", "K-2", "F-1", "1"} << CONST_9 << 1;
        // Trailing blank and upper case; with the Kestor rows deleted first, the refusal cannot
        // come from a stored spelling.
        QTest::newRow("owner without conversions") << QStringList {"KESTOR ", "K-2", "F-1", "1"} << CONST_9 << 1;
    }
    // Every refusal leaves the window open, the table and audit file untouched and ChangeSaved
    // false.
    void refusedInput()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, message);
        QFETCH(int, focus);
        start();
        // Owner rows out of the way for the second owner case: the refusal holds without a stored spelling.
        if (row.first() == "KESTOR ")
            m_env->exec("delete from conv where oem = 'Kestor'");
        // Taken after the optional delete, so only the editor's own effect is compared.
        const QStringList before = conv();
        open(opNew);
        Answers answers;
        // Straight to Ok through its accelerator, without leaving the last field.
        for (int n = 1; n <= 4; ++n)
            edit(n)->setText(row.value(n - 1));
        // setText fires no leaving of fields, so the checks run only when Ok is reached.
        edit(4)->setFocus();
        // Alt+O is Ok's accelerator.
        QTest::keyClick(m_editor.get(), Qt::Key_O, Qt::AltModifier);
        // QTRY because the accelerator's click arrives a moment later.
        QTRY_VERIFY(!answers.texts.isEmpty());
        QCOMPARE(answers.texts, QStringList {message});
        QVERIFY(m_editor->isVisible());
        QCOMPARE(m_editor->focusWidget(), edit(focus));
        QCOMPARE(conv(), before);
        QCOMPARE(newAuditLines(), QStringList());
        QVERIFY(!m_editor->ChangeSaved);
    }

    // A maker with no conversions asks CONST_009 on leaving its field. No keeps the focus there;
    // yes lets the row be saved without asking again.
    void makerWithoutConversions()
    {
        start();
        open(opNew);
        {
            // In its own block, so this catcher is gone before the yes catcher below starts.
            Answers no(false);
            type(1, "NEWMAKER");
            QTest::keyClick(edit(1), Qt::Key_Tab);
            QTRY_COMPARE(no.texts, QStringList {CONST_009});
            QTRY_COMPARE(m_editor->focusWidget(), edit(1));
        }
        // Restores activation after the box, so the next Tab reaches the editor.
        m_editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
        Answers yes;
        // The first answer was no, so leaving again asks again.
        QTest::keyClick(edit(1), Qt::Key_Tab);
        QTRY_COMPARE(yes.texts, QStringList {CONST_009});
        QCOMPARE(edit(1)->text(), QStringLiteral("NEWMAKER"));
        type(2, "N-1");
        type(3, "F-1");
        QTest::mouseClick(ok(), Qt::LeftButton);
        // Still one text: the save after yes raised no further box.
        QCOMPARE(yes.texts, QStringList {CONST_009});
        QVERIFY(conv().contains("NEWMAKER|N-1|F-1|"));
        // Leaving for Fechar asks nothing.
        type(1, "OTHERMAKER");
        // Leaving the maker field for Fechar asks nothing, even with an unknown maker typed.
        QTest::mouseClick(byName<QPushButton>(m_editor, "Button2"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(yes.texts, QStringList {CONST_009});
        QVERIFY(!m_editor->isVisible());
    }

    // Each row gives the stored and edited values, the audit lines the save must write and the
    // resulting rows of both makers.
    void changes_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QStringList>("audit");
        QTest::addColumn<QStringList>("expected"); // the rows of the makers involved afterwards
        // Only the price differs, so one UPDATE is written with every quote doubled and the key
        // columns in the WHERE clause.
        QTest::newRow("price only")
            << QStringList {"O'NEIL", "Q'1", "F-1", "1'0"} << QStringList {"O'NEIL", "Q'1", "F-1", "2'0"}
            << QStringList {"UPDATE conv SET preco='2''0' WHERE ( oem='O''NEIL' and num_oem='Q''1' and "
                            "num_kvo='F-1')"}
            << QStringList {"O'NEIL|Q'1|F-1|2'0"};
        // A new number is written as a delete of the old row followed by an insert, not as an
        // update.
        QTest::newRow("number")
            << QStringList {"ACME", "A-2", "F-2", ""} << QStringList {"ACME", "A-3", "F-2", ""}
            << QStringList {"delete from conv where num_kvo='F-2' and oem='ACME' and num_oem='A-2'",
                            "INSERT INTO conv (oem,num_oem,num_kvo,preco) VALUES('ACME','A-3','F-2','')"}
            << QStringList {"ACME|A-1|F-1|10", "ACME|A-3|F-2|"};
        // A stored edge blank is found; the edited values are trimmed.
        QTest::newRow("edge blank")
            << QStringList {"EDGE ", "E-1", "F-2", "3"} << QStringList {"ACME", "E-1", "F-2", "3"}
            << QStringList {"delete from conv where num_kvo='F-2' and oem='EDGE ' and num_oem='E-1'",
                            "INSERT INTO conv (oem,num_oem,num_kvo,preco) VALUES"
                            "('ACME','E-1','F-2','3')"}
            << QStringList {"ACME|A-1|F-1|10", "ACME|A-2|F-2|", "ACME|E-1|F-2|3"};
    }
    // The maker is changed first with Enter so its rules run before the other fields. Then Ok by
    // accelerator, with the window expected to close.
    void changes()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, edited);
        QFETCH(QStringList, audit);
        QFETCH(QStringList, expected);
        start();
        // Snapshot of the applications: no conversion change may touch aplic.
        const QStringList applications = rows(db(), "select * from aplic order by id");
        open(opEdit, stored);
        QCOMPARE(m_editor->windowTitle(), CONST_2);
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(edit(n)->text(), stored.value(n - 1));
        Answers answers;
        // Only changed fields are retyped, so "price only" never leaves the maker field.
        if (edited.value(0) != stored.value(0)) {
            type(1, edited.value(0));
            QTest::keyClick(edit(1), Qt::Key_Return);
        }
        for (int n = 2; n <= 4; ++n)
            if (edited.value(n - 1) != stored.value(n - 1))
                type(n, edited.value(n - 1));
        // The accelerator clicks the button a moment later.
        QTest::keyClick(m_editor.get(), Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!m_editor->isVisible());
        QCOMPARE(answers.texts, QStringList());
        QCOMPARE(newAuditLines(), audit);
        QStringList involved;
        // For "edge blank", "EDGE " trims to "EDGE", and no EDGE rows remain. The three ACME rows
        // A-1, A-2 and E-1 make up the expected list.
        for (const QString &r : conv())
            if (r.startsWith(stored.value(0).trimmed() + "|") || r.startsWith(edited.value(0) + "|"))
                involved << r;
        QCOMPARE(involved, expected);
        QCOMPARE(rows(db(), "select * from aplic order by id"), applications);
    }

    // Refusals of a change: one for a maker move that would strand an application, two for rows
    // deleted after the editor opened.
    void changeRefused_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::addColumn<QString>("message");
        // Names the stored maker, number and code of the row that has gone.
        const QString gone = "A conversão ACME / A-2 / F-2 não existe mais; nada foi alterado.";
        // Its application would have a make that no list offers.
        QTest::newRow("maker of the only number of a maker with applications")
            << QStringList {"SOLO", "S-1", "F-1", "5"} << QStringList {"ACME", "S-1", "F-1", "5"} << false
            << "Conversão associada a aplicações, não pode ser excluida";
        // Deleted after opening, so the editor still holds values of a row that is gone.
        QTest::newRow("price of a row deleted meanwhile")
            << QStringList {"ACME", "A-2", "F-2", ""} << QStringList {"ACME", "A-2", "F-2", "7"} << true << gone;
        QTest::newRow("number of a row deleted meanwhile")
            << QStringList {"ACME", "A-2", "F-2", ""} << QStringList {"ACME", "A-3", "F-2", ""} << true << gone;
    }
    void changeRefused()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, edited);
        QFETCH(bool, deletedMeanwhile);
        QFETCH(QString, message);
        start();
        open(opEdit, stored);
        // Runs after open(), so the editor keeps the stored values of a row that no longer exists.
        if (deletedMeanwhile)
            m_env->exec("delete from conv where oem = ? and num_oem = ?", {stored.value(0), stored.value(1)});
        const QStringList before = conv();
        Answers answers;
        if (edited.value(0) != stored.value(0)) {
            type(1, edited.value(0));
            QTest::keyClick(edit(1), Qt::Key_Return);
        }
        for (int n = 2; n <= 4; ++n)
            if (edited.value(n - 1) != stored.value(n - 1))
                type(n, edited.value(n - 1));
        // A plain click here, unlike the accelerator in changes().
        QTest::mouseClick(ok(), Qt::LeftButton);
        QTRY_COMPARE(answers.texts, QStringList {message});
        QVERIFY(m_editor->isVisible());
        QVERIFY(!m_editor->ChangeSaved);
        QCOMPARE(conv(), before);
        QCOMPARE(newAuditLines(), QStringList());
    }

    // First the change lands on an existing row and is refused; then the stored values come back
    // and Ok closes with no statement.
    void changeThatMakesADuplicateOrNothing()
    {
        start();
        const QStringList before = conv();
        open(opEdit, {"ACME", "A-2", "F-2", ""});
        Answers answers;
        type(2, "A-1");
        type(3, "F-1");
        QTest::mouseClick(ok(), Qt::LeftButton);
        // A-1 under ACME is F-1's conversion, so the number-taken message names F-1.
        QCOMPARE(answers.texts, QStringList {"Este número já está convertido para o filtro F-1."});
        QVERIFY(m_editor->isVisible());
        QCOMPARE(conv(), before);

        // Back to the stored values: the window closes with no statement.
        type(2, "A-2");
        type(3, "F-2");
        QTest::mouseClick(ok(), Qt::LeftButton);
        QVERIFY(!m_editor->isVisible());
        QCOMPARE(newAuditLines(), QStringList());
        QVERIFY(!m_editor->ChangeSaved);
    }

    // A failing change leaves the filter code focused and selected, ready to be retyped.
    void failedChangeSelectsTheFilterCode()
    {
        start();
        // The trigger aborts every update of conv with 'conv bloqueada'. A price-only change is an
        // UPDATE, as the "price only" row of changes shows, so the save fails inside the database.
        m_env->exec("create trigger lockconv before update on conv begin select raise(abort, 'conv bloqueada'); end");
        const QStringList before = conv();
        open(opEdit, {"ACME", "A-1", "F-1", "10"});
        Answers answers;
        type(4, "12");
        QTest::keyClick(m_editor.get(), Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(answers.texts.size(), 1);
        // The box carries the database's own abort text.
        QVERIFY(answers.texts.first().contains("conv bloqueada"));
        QVERIFY(m_editor->isVisible());
        QCOMPARE(m_editor->focusWidget(), edit(3));
        // The whole code is selected, so typing replaces it.
        QCOMPARE(edit(3)->selectedText(), QStringLiteral("F-1"));
        QCOMPARE(conv(), before);
        QVERIFY(!m_editor->ChangeSaved);
    }

    // A save while another copy of the program holds the catalogue says so, in the interface
    // language, and changes nothing; once the other copy lets go the same Ok saves.
    void saveWhileAnotherCopyHoldsTheCatalogue()
    {
        start();
        const QStringList before = conv();
        {
            // A second connection under its own name to the same file as the editor's catalogue.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other copy"));
            other.setDatabaseName(m_env->folder.file(QStringLiteral("Quilvesta.mdb")));
            QVERIFY(other.open());
            // BEGIN IMMEDIATE takes SQLite's write lock, so the editor's write meets "database is
            // locked".
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            open(opEdit, {"ACME", "A-1", "F-1", "10"});
            Answers answers;
            type(4, "12");
            // The lock failure also raises that warning, which the test declares expected.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("database is locked")));
            QTest::keyClick(m_editor.get(), Qt::Key_O, Qt::AltModifier);
            QTRY_COMPARE(answers.texts, QStringList {DialogTexts::CONST_BDOCUPADO});
            // Pins the text so a change of its language shows up here.
            QCOMPARE(DialogTexts::CONST_BDOCUPADO,
                     QStringLiteral("Outra cópia do programa está usando o catálogo. Tente de novo em instantes."));
            QVERIFY(m_editor->isVisible());
            QVERIFY(!m_editor->ChangeSaved);
            // Releasing the lock lets the same values be saved below.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        // Called after the block, once the QSqlDatabase copies have left scope, so the named
        // connection is no longer in use when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("other copy"));
        QCOMPARE(conv(), before);
        // A fresh catcher, so only boxes from this second Ok are counted.
        Answers again;
        QTest::mouseClick(ok(), Qt::LeftButton);
        // On failure, prints any texts that did appear.
        QTRY_VERIFY2(!m_editor->isVisible(), qPrintable(again.texts.join(QLatin1Char('|'))));
        QCOMPARE(again.texts, QStringList());
        QVERIFY(m_editor->ChangeSaved);
        QVERIFY(conv() != before);
    }

    // Leaving the maker's field for Ok asks once, whether Ok is clicked or reached by its key.
    void makerQuestionOncePerOk_data()
    {
        // Both ways of reaching Ok, each with either answer.
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("yes");
        QTest::newRow("click, yes") << false << true;
        QTest::newRow("click, no") << false << false;
        QTest::newRow("accelerator, yes") << true << true;
        QTest::newRow("accelerator, no") << true << false;
    }
    // The maker is typed last, so focus is still in its field when Ok is reached by click or key.
    void makerQuestionOncePerOk()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, yes);
        start();
        open(opNew);
        // setText fills number and code without leaving fields, so the maker is the only field
        // left when Ok comes.
        edit(2)->setText("N-1");
        edit(3)->setText("F-1");
        type(1, "NEWMAKER");
        Answers answers(yes);
        if (byKey)
            QTest::keyClick(m_editor.get(), Qt::Key_O, Qt::AltModifier);
        else
            QTest::mouseClick(ok(), Qt::LeftButton);
        QTRY_COMPARE(answers.texts, QStringList {CONST_009});
        // Long enough for a delayed click and a queued leave check.
        QTest::qWait(300);
        // After the wait there is still one question, so the leave check and Ok did not both ask.
        QCOMPARE(answers.texts, QStringList {CONST_009});
        // The row is saved only after yes.
        QCOMPARE(conv().contains("NEWMAKER|N-1|F-1|"), yes);
        // After no the maker field keeps focus for retyping.
        if (!yes)
            QCOMPARE(m_editor->focusWidget(), edit(1));
    }

    // Without the change right the editor only shows the row: view title, disabled panel, hidden
    // Ok, and Escape closes without saving.
    void viewOnlyWithoutTheRight()
    {
        start();
        // Set after start(), so the list and editor meet the right as withdrawn.
        DMM->setPermiteAlteracao(false);
        open(opEdit, {"ACME", "A-1", "F-1", "10"});
        QCOMPARE(m_editor->windowTitle(), CONST_1);
        QVERIFY(!byName<QWidget>(m_editor, "Panel1")->isEnabled());
        QVERIFY(!ok()->isVisible());
        QCOMPARE(edit(3)->text(), QStringLiteral("F-1"));
        QTest::keyClick(m_editor.get(), Qt::Key_Escape);
        QVERIFY(!m_editor->isVisible());
        QVERIFY(!m_editor->ChangeSaved);
    }

    // closes tells whether the editor hides after Ok; audit is empty wherever nothing may be
    // deleted.
    void deletions_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("audit");
        QTest::addColumn<bool>("closes");
        const QString question = CONST_CONFEXCLUSAO;
        // ACME keeps A-2, so its applications still have a conversion.
        QTest::newRow("one of several of a maker with applications")
            << QStringList {"ACME", "A-1", "F-1", "10"} << true << QStringList {question}
            << QStringList {"delete from conv where num_kvo='F-1' and oem='ACME' and num_oem='A-1'"} << true;
        QTest::newRow("quotes and an empty price")
            << QStringList {"O'NEIL", "Q'1", "F-1", "1'0"} << true << QStringList {question}
            << QStringList {"delete from conv where num_kvo='F-1' and "
                            "oem='O''NEIL' and num_oem='Q''1'"}
            << true;
        QTest::newRow("edge blank")
            << QStringList {"EDGE ", "E-1", "F-2", "3"} << true << QStringList {question}
            << QStringList {"delete from conv where num_kvo='F-2' and oem='EDGE ' and num_oem='E-1'"} << true;
        // The empty number is matched with num_oem='' in the delete.
        QTest::newRow("empty number")
            << QStringList {"BLANK", "", "F-3", ""} << true << QStringList {question}
            << QStringList {"delete from conv where num_kvo='F-3' and oem='BLANK' and num_oem=''"} << true;
        // Answering no deletes nothing, yet the window still closes.
        QTest::newRow("answered no") << QStringList {"ACME", "A-1", "F-1", "10"} << false << QStringList {question}
                                     << QStringList {} << true;
        // SOLO's only conversion with an application: refused before any question, so one message
        // and the window stays.
        QTest::newRow("only conversion of a maker with applications")
            << QStringList {"SOLO", "S-1", "F-1", "5"} << true
            << QStringList {"Conversão associada a aplicações, não pode ser excluida"} << QStringList {} << false;
        // A-5 was never inserted, so the question is followed by the row-gone message and nothing
        // is written.
        QTest::newRow("row no longer there")
            << QStringList {"ACME", "A-5", "F-1", ""} << true
            << QStringList {question, "A conversão ACME / A-5 / F-1 não existe mais; nada foi "
                                      "alterado."}
            << QStringList {} << false;
    }
    // Deletion opens read-only: panel disabled, SpeedButton1 hidden, Ok enabled with CONST_005 as
    // its text.
    void deletions()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, yes);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, audit);
        QFETCH(bool, closes);
        start();
        const QStringList before = conv();
        open(opDelete, stored);
        QCOMPARE(m_editor->windowTitle(), CONST_3);
        QCOMPARE(ok()->text(), CONST_005);
        QVERIFY(ok()->isEnabled());
        QVERIFY(!byName<QWidget>(m_editor, "Panel1")->isEnabled());
        QVERIFY(byName<QToolButton>(m_editor, "SpeedButton1")->isHidden());
        Answers answers(yes);
        QTest::mouseClick(ok(), Qt::LeftButton);
        QCOMPARE(answers.texts, messages);
        QCOMPARE(m_editor->isVisible(), !closes);
        QCOMPARE(newAuditLines(), audit);
        // The stored row is removed from the expectation only when a delete line was written, e.g.
        // "EDGE |E-1|F-2|3".
        QStringList expected = before;
        if (!audit.isEmpty())
            expected.removeOne(stored.join('|'));
        QCOMPARE(conv(), expected);
    }

    // Each pick list is reached a different way: double-click on the maker, F2 on the number,
    // SpeedButton3 for the code. Each list's second row is picked.
    void pickListsOnDoubleClickF2AndButtons()
    {
        start();
        open(opNew);
        QStringList captions;
        // Picks the second row of whatever list comes up.
        const auto pickSecond = [&captions] {
            QTimer::singleShot(0, [&captions] {
                auto *list = qobject_cast<TFormSelectFiltro *>(QApplication::activeModalWidget());
                QVERIFY(list);
                captions << list->windowTitle();
                // Down then Return picks the second row and closes the list.
                auto *grid = byName<QTableView>(list, "DBGrid1");
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Return);
            });
        };
        pickSecond();
        QTest::mouseClick(edit(1), Qt::LeftButton);
        QTest::mouseDClick(edit(1), Qt::LeftButton);
        // The maker list's second row here is BLANK.
        QCOMPARE(edit(1)->text(), QStringLiteral("BLANK"));
        type(1, "ACME");
        pickSecond();
        QTest::keyClick(edit(2), Qt::Key_F2);
        // With ACME in field 1, the number list's second row is A-2.
        QCOMPARE(edit(2)->text(), QStringLiteral("A-2"));
        pickSecond();
        QTest::mouseClick(byName<QToolButton>(m_editor, "SpeedButton3"), Qt::LeftButton);
        QCOMPARE(edit(3)->text(), QStringLiteral("F-2"));
        QCOMPARE(m_editor->focusWidget(), edit(3));
        // The captions show which list came up for each field, in order.
        QCOMPARE(captions, (QStringList {CONST_008, CONST_7, CONST_006}));

        // A picked owner meets the maker rules too.
        m_editor.reset();
        // A fresh new editor, so the owner case starts from blank fields.
        open(opNew);
        // Types "kest" into the search field, applies it with Enter, then picks the grid's row
        // with Return.
        QTimer::singleShot(0, [] {
            auto *list = qobject_cast<TFormSelectFiltro *>(QApplication::activeModalWidget());
            QVERIFY(list);
            auto *edit = byName<QLineEdit>(list, "edtPesquisa");
            QTest::keyClicks(edit, "kest");
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(byName<QTableView>(list, "DBGrid1"), Qt::Key_Return);
        });
        QTest::keyClick(edit(1), Qt::Key_F2);
        QCOMPARE(edit(1)->text(), QStringLiteral("Kestor"));
        Answers answers;
        typeRow({"Kestor", "K-2", "F-1", ""});
        // Puts back the picked spelling in case typing changed it, so the owner reaches Ok exactly
        // as the list gave it.
        edit(1)->setText("Kestor");
        QTest::mouseClick(ok(), Qt::LeftButton);
        // Even a picked owner is refused with CONST_9, and no row is written.
        QTRY_VERIFY(answers.texts.contains(CONST_9));
        QVERIFY(!conv().contains("Kestor|K-2|F-1|"));
    }

    // The list opens the editor modally with its mode and current row, and shows the change.
    void openedFromTheList()
    {
        // Searching O'NEIL leaves one row, so the edit button acts on that row.
        start();
        TFormConversoesManutencao *list = ConversionListForm;
        auto *search = byName<QLineEdit>(list, "LblEdit1");
        search->setFocus();
        QTest::keyClicks(search, "O'NEIL");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(list->ClientDataSet1->recordCount(), 1);
        // Queued before the click, because the edit button opens the editor modally and blocks
        // until it closes.
        QTimer::singleShot(0, [] {
            auto *editor = qobject_cast<TFormConversoes1 *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), CONST_2);
            auto *price = byName<QLineEdit>(editor, "LblEdit4");
            // The editor opens with the list's current row, quote included.
            QCOMPARE(price->text(), QStringLiteral("1'0"));
            price->setText("99");
            QTest::mouseClick(byName<QPushButton>(editor, "Button1"), Qt::LeftButton);
        });
        QTest::mouseClick(byName<QToolButton>(list, "dbNavBtnEdit"), Qt::LeftButton);
        // The list keeps the mode it opened the editor with.
        QCOMPARE(list->EditMode, opEdit);
        // The grid shows the saved price straight away.
        QCOMPARE(list->ClientDataSet1->fieldText("Preço"), QStringLiteral("99"));
        QCOMPARE(list->CurrentPreco, QStringLiteral("99"));

        // A second queued action for the Delete key below; its Answers answers the confirmation
        // with yes from inside the modal loop.
        QTimer::singleShot(0, [] {
            auto *editor = qobject_cast<TFormConversoes1 *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), CONST_3);
            Answers answers;
            QTest::mouseClick(byName<QPushButton>(editor, "Button1"), Qt::LeftButton);
        });
        // The Delete key on the grid opens the editor in delete mode for the same row.
        QTest::keyClick(byName<QTableView>(list, "DBGrid1"), Qt::Key_Delete);
        QCOMPARE(list->EditMode, opDelete);
        // The refresh found no rows: the list collapsed again.
        QVERIFY(byName<QTableView>(list, "DBGrid1")->isHidden());
        // The only O'NEIL row is gone from the table.
        QVERIFY(!conv().join(' ').contains("O'NEIL"));
    }
};

// Builds main with an application object and runs every private slot above as a test.
QTEST_MAIN(TestConversionEditor)
#include "tst_conversioneditor.moc"
