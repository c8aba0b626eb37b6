// The Jet text rules on SQLite: case-insensitive collation and LIKE, and the row callbacks.
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"
#include "platform/db/RowCallback.h"

#include "tests/platform/db/DbFixture.h"

// The catalogue's text rules on a real connection: NOCASE folds every letter's case,
// like() ignores case for all letters, accents stay significant.
class tst_JetSemantics : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One connection named "jet" is opened once in initTestCase and shared by every test function.
    // Tables made by one test stay for the next, which is why each test uses its own table names.
    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("jet"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("t.mdb")));
        QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
        // Installed right after open(). refusesClosedOrForeignConnection shows that installing on
        // a database that was never opened throws.
        jet::installTextSemantics(m_db);
    }

    void cleanupTestCase()
    {
        m_db.close();
        // The member is emptied before removeDatabase, so no QSqlDatabase still refers to "jet"
        // when it is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("jet"));
    }

    void expression_data()
    {
        QTest::addColumn<QString>("expr");
        // The other expected values are SQL truth values, 1 or 0.
        QTest::addColumn<int>("expected"); // -1 stands for NULL

        QTest::newRow("accented capitals equal") << "'ÁGUA' = 'água' COLLATE NOCASE" << 1;
        QTest::newRow("accents significant") << "'água' = 'agua' COLLATE NOCASE" << 0;
        QTest::newRow("cedilla and tilde") << "'CONEXÃO E INSTALAÇÃO' = 'conexão e instalação' COLLATE NOCASE" << 1;
        QTest::newRow("greek") << "'ΑΒΓ' = 'αβγ' COLLATE NOCASE" << 1;
        QTest::newRow("ascii") << "'Kestor' = 'KESTOR' COLLATE NOCASE" << 1;
        QTest::newRow("not equal") << "'ÁGUA' <> 'água' COLLATE NOCASE" << 0;
        // The ASCII prefixes are equal. The folded é then sorts after f, so the result is false
        // and accented letters do not sort next to their base letter.
        QTest::newRow("ascii prefix then accent") << "'abÉ' < 'abf' COLLATE NOCASE" << 0;
        // A string that is a prefix of another sorts first. The trailing blank counts.
        QTest::newRow("shorter first") << "'ab' < 'AB ' COLLATE NOCASE" << 1;
        // Without COLLATE NOCASE the comparison stays binary, so the rules do not touch ordinary
        // equality.
        QTest::newRow("binary untouched") << "'ÁGUA' = 'água'" << 0;

        QTest::newRow("like accented capitals") << "'INSTALAÇÃO' LIKE '%ção%'" << 1;
        QTest::newRow("like tail") << "'CONEXÃO' LIKE '%xão'" << 1;
        QTest::newRow("like accents significant") << "'INSTALACAO' LIKE '%ção%'" << 0;
        QTest::newRow("like whole") << "'ÓLEO' LIKE 'óleo'" << 1;
        QTest::newRow("underscore one letter") << "'Óleo' LIKE 'ó_eo'" << 1;
        QTest::newRow("underscore not two") << "'Óleo' LIKE 'ó_o'" << 0;
        // '_' stands for one whole character. Here that character is stored as two UTF-16 units
        // and four UTF-8 bytes.
        QTest::newRow("underscore non-BMP") << "'😀x' LIKE '_X'" << 1;
        QTest::newRow("percent empty") << "'' LIKE '%'" << 1;
        // '_' needs exactly one character, so the empty text fails.
        QTest::newRow("underscore empty") << "'' LIKE '_'" << 0;
        QTest::newRow("percent runs") << "'abc' LIKE '%%%C'" << 1;
        // The first "ab" at position 0 leaves "cabd", and '_' cannot take all of it. The matcher
        // must go back and try the "ab" at position 3, which leaves "d" for '_'.
        QTest::newRow("percent backtracks") << "'abcabd' LIKE '%ab_'" << 1;
        QTest::newRow("percent inner") << "'aXbXc' LIKE 'a%b%c'" << 1;
        QTest::newRow("percent no match") << "'aXbXc' LIKE 'a%c%b'" << 0;
        // 3000 letters against nine '%a' and a final 'b' must return 0 quickly. A matcher that
        // tries every split for each '%' would run for far too long here.
        QTest::newRow("many percents, long text")
            << QStringLiteral("'%1' LIKE '%a%a%a%a%a%a%a%a%a%b'").arg(QString(3000, QLatin1Char('a'))) << 0;
        QTest::newRow("escape percent") << "'10%' LIKE '10!%' ESCAPE '!'" << 1;
        // After the escape, '%' matches only a literal percent sign, so "100" fails.
        QTest::newRow("escaped percent is literal") << "'100' LIKE '10!%' ESCAPE '!'" << 0;
        QTest::newRow("escape underscore") << "'A_B' LIKE 'a!_b' ESCAPE '!'" << 1;
        QTest::newRow("escaped underscore is literal") << "'AxB' LIKE 'a!_b' ESCAPE '!'" << 0;
        // The escape letter is found in the pattern as written. Folding "AX%B" first would lose
        // the capital X and break this match.
        QTest::newRow("capital escape letter") << "'a%b' LIKE 'AX%B' ESCAPE 'X'" << 1;
        QTest::newRow("capital escape letter literal") << "'azzb' LIKE 'AX%B' ESCAPE 'X'" << 0;
        QTest::newRow("escape escapes itself") << "'a!b' LIKE 'a!!b' ESCAPE '!'" << 1;
        // An escape at the very end has nothing to escape, and the pattern matches nothing.
        QTest::newRow("trailing escape") << "'abc!' LIKE 'abc!' ESCAPE '!'" << 0;
        // A search box's "%" + text + "%" in ASCII and beyond it, and its empty search.
        QTest::newRow("infix ascii") << "'Caterpillar' LIKE '%PIL%'" << 1;
        QTest::newRow("infix ascii at the ends") << "'ab' LIKE '%AB%'" << 1;
        QTest::newRow("infix ascii no match") << "'Caterpillar' LIKE '%pik%'" << 0;
        QTest::newRow("infix longer than text") << "'ab' LIKE '%abc%'" << 0;
        QTest::newRow("infix in accented text") << "'SÃO JOÃO' LIKE '%jo%'" << 1;
        QTest::newRow("infix kelvin sign") << "'K' LIKE '%K%'" << 1;
        // "!%" inside the infix search is a literal percent, so the pattern looks for "0%"
        // anywhere in the text.
        QTest::newRow("infix escaped percent") << "'10% off' LIKE '%0!%%' ESCAPE '!'" << 1;
        QTest::newRow("search of everything on an empty text") << "'' LIKE '%%'" << 1;
        // A NULL on either side gives NULL, not false. The search of everything and the NULL
        // pattern below keep this rule too.
        QTest::newRow("null text") << "NULL LIKE 'a'" << -1;
        QTest::newRow("null text in a search of everything") << "NULL LIKE '%%'" << -1;
        QTest::newRow("null pattern") << "'a' LIKE NULL" << -1;
        QTest::newRow("not like") << "'Filtro' NOT LIKE 'F%'" << 0;
    }

    void expression()
    {
        QFETCH(QString, expr);
        QFETCH(int, expected);
        QSqlQuery q(m_db);
        QVERIFY2(q.exec(QStringLiteral("SELECT ") + expr), qPrintable(q.lastError().text()));
        // Each expression gives exactly one row with one column.
        QVERIFY(q.next());
        if (expected < 0)
            QVERIFY(q.value(0).isNull());
        else
            QCOMPARE(q.value(0).toInt(), expected);
    }

    void escapeMustBeOneCharacter()
    {
        QSqlQuery q(m_db);
        // A two-character escape is an SQL error, and its database text mentions ESCAPE.
        QVERIFY(!q.exec(QStringLiteral("SELECT 'a' LIKE 'a' ESCAPE 'ab'")));
        QVERIFY2(q.lastError().databaseText().contains(QLatin1String("ESCAPE")), qPrintable(q.lastError().text()));
    }

    // ORDER BY, DISTINCT, GROUP BY and indexes of a NOCASE column all follow the folded order.
    void columnRules()
    {
        QSqlQuery q(m_db);
        // The column is declared NOCASE and indexed, so both the table and the index order depend
        // on the rules.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x varchar(20) COLLATE NOCASE)")));
        QVERIFY(q.exec(QStringLiteral("CREATE INDEX t_x ON t (x)")));
        // Eight values in five groups under folding: a/A, b, C, á/Á and ção/ÇÃO.
        for (const char *v : {"b", "Á", "a", "C", "á", "A", "ção", "ÇÃO"}) {
            q.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
            q.addBindValue(QString::fromUtf8(v));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }

        QStringList ordered;
        QVERIFY(q.exec(QStringLiteral("SELECT x FROM t ORDER BY x")));
        while (q.next())
            ordered << q.value(0).toString().toCaseFolded();
        // All ASCII letters sort before the accented ones, and á comes before ç.
        QCOMPARE(ordered, QString::fromUtf8("a a b c á á ção ção").split(QLatin1Char(' ')));

        QVERIFY(q.exec(QStringLiteral("SELECT count(DISTINCT x) FROM t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 5);

        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM (SELECT x FROM t GROUP BY x)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 5);

        // The equality goes through the index and must find both spellings.
        QVERIFY(q.exec(QString::fromUtf8("SELECT count(*) FROM t WHERE x = 'çÃo'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        // LIKE 'á' matches both Á and á.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t WHERE x LIKE 'á'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);

        // integrity_check walks the index and verifies its entries are ordered as the collation
        // says. An index ordered by other rules would be reported here.
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    }

    void uniqueFollowsFolding()
    {
        // The NOCASE primary key rejects 'água' once 'ÁGUA' is stored. It accepts 'agua', because
        // accents stay significant.
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE u (x varchar(20) COLLATE NOCASE PRIMARY KEY)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO u VALUES ('ÁGUA')")));
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO u VALUES ('água')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO u VALUES ('agua')")));
    }

    // Without the rules, sqlite's own NOCASE only folds A-Z: the override is what makes the difference.
    void builtInNocaseDiffers()
    {
        // An in-memory database with no rules installed shows what sqlite alone does.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plain.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(plain.open());
        {
            QSqlQuery q(plain);
            QVERIFY(q.exec(QStringLiteral("SELECT 'ÁGUA' = 'água' COLLATE NOCASE, 'ÓLEO' LIKE 'óleo'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QCOMPARE(q.value(1).toInt(), 0);
        }
        plain.close();
        // The handle is emptied before removeDatabase so the connection is no longer in use.
        plain = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }

    void refusesClosedOrForeignConnection()
    {
        QSqlDatabase closed = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed"));
        // This connection was added but never opened, so installing the rules throws.
        QVERIFY_THROWS_EXCEPTION(Exception, jet::installTextSemantics(closed));
        // handleOf gives nullptr for a connection that was never opened, and a real pointer for
        // the open one below.
        QVERIFY(jet::handleOf(closed) == nullptr);
        closed = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("closed"));
        QVERIFY(jet::handleOf(m_db) != nullptr);
    }
    // insert ... select with a row callback: told of each row, a stop or a throw fails the
    // statement and leaves no row, and the function is gone with the object.
    void rowCallback_data()
    {
        // A nonzero stopAt makes the callback return false on that call, or throw there when
        // throws is set.
        QTest::addColumn<int>("stopAt"); // 0: never
        QTest::addColumn<bool>("throws");
        QTest::newRow("every row") << 0 << false;
        QTest::newRow("stopped at the second") << 2 << false;
        QTest::newRow("throws at the third") << 3 << true;
    }

    void rowCallback()
    {
        QFETCH(int, stopAt);
        QFETCH(bool, throws);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("create temp table rc (v text)")));
        int calls = 0;
        bool done = false;
        bool stopped = false;
        bool rethrown = false;
        {
            // RowCallback registers the SQL function test_row on m_db for as long as the object
            // lives. Each call of the function runs the lambda once.
            const jet::RowCallback rows(m_db, "test_row", [&] {
                ++calls;
                if (throws && calls == stopAt)
                    throw Exception(QStringLiteral("boom"));
                // Returning false on the stopAt call stops the statement. Every other call returns
                // true.
                return calls != stopAt;
            });
            // The select feeds four rows, one of them NULL, through test_row into rc.
            done =
                q.exec(QStringLiteral("insert into rc select test_row(v) from (select 'a' as v union all select null "
                                      "union all select 'c' union all select 'd')"));
            // stopped() is true only when the callback returned false, not when it threw.
            stopped = rows.stopped();
            try {
                // The callback's exception does not leave q.exec, which only returns false.
                // rethrow() raises it here instead.
                rows.rethrow();
            } catch (const Exception &) {
                rethrown = true;
            }
        }
        QCOMPARE(done, stopAt == 0);
        QCOMPARE(stopped, stopAt != 0 && !throws);
        QCOMPARE(rethrown, throws);
        // After a stop or a throw, test_row is not called again: 2 calls for a stop at the second
        // row, 3 for a throw at the third.
        QCOMPARE(calls, stopAt == 0 ? 4 : stopAt);
        QVERIFY(q.exec(QStringLiteral("select count(*), count(v) from rc")) && q.next());
        // A stopped or failed statement adds no row at all. Only a full run inserts all 4.
        QCOMPARE(q.value(0).toInt(), stopAt == 0 ? 4 : 0);
        QCOMPARE(q.value(1).toInt(), stopAt == 0 ? 3 : 0); // values pass through, null too
        // Once the RowCallback is destroyed, test_row no longer exists in SQL.
        QVERIFY(!q.exec(QStringLiteral("select test_row(1)")));
        // The temp table is dropped so the next data row can create it again.
        QVERIFY(q.exec(QStringLiteral("drop table temp.rc")));
    }
};

QTEST_GUILESS_MAIN(tst_JetSemantics)
#include "tst_jetsemantics.moc"
