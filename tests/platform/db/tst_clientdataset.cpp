// ClientDataSet: parameters, navigation with the VCL meaning of Bof and Eof, fields, indexes and its grid model.
#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <limits>
#include <sqlite3.h>
#include <thread>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/JetSemantics.h"

#include "tests/platform/db/DbFixture.h"

// In-memory query results: parameters, VCL navigation, fields, in-memory orders, model.
class tst_ClientDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::DbFile> m_file;
    // Opened on the fixture file in init and destroyed before the file in cleanup, so the database
    // is closed before its folder goes.
    std::unique_ptr<Connection> m_con;

    // Table v holds six rows in this natural order: ids 10, 9, 100, NULL, 7, 8, marcas in mixed
    // case, one accented, one NULL marca and one NULL preco. The conv and filtro rows serve the
    // parameter tests.
    static QStringList sample()
    {
        QStringList s = fixture::catalogueSchema();
        s << QStringLiteral("CREATE TABLE v (id integer, marca varchar(15) COLLATE NOCASE, "
                            "modelo varchar(60) COLLATE NOCASE, preco real)")
          << QStringLiteral("INSERT INTO v VALUES (10, 'fiat', 'Uno', 1.5)")
          << QStringLiteral("INSERT INTO v VALUES (9, 'Ford', 'Ka', NULL)")
          << QStringLiteral("INSERT INTO v VALUES (100, 'Ágrale', 'Marruá', 20)")
          << QStringLiteral("INSERT INTO v VALUES (NULL, 'FIAT', 'Palio', 3)")
          << QStringLiteral("INSERT INTO v VALUES (7, NULL, 'Sem marca', 2.25)")
          << QStringLiteral("INSERT INTO v VALUES (8, 'agrale', 'A8500', 10)")
          << QStringLiteral("INSERT INTO conv VALUES ('Kestor', 'AB1', 'X1', '10', NULL)")
          << QStringLiteral("INSERT INTO conv VALUES ('MANN', 'W1', 'Z', '', NULL)")
          << QStringLiteral("INSERT INTO conv VALUES ('Fram', 'Z', 'X5', '', NULL)")
          << QStringLiteral("INSERT INTO filtro (codigo, id_lang, original) VALUES ('X1', 0, 'orig-pt')")
          << QStringLiteral("INSERT INTO filtro (codigo, id_lang, original) VALUES ('X1', 1, 'orig-en')");
        return s;
    }

    // The modelo column of every row in the dataset's current order.
    static QStringList modelos(const ClientDataSet &ds)
    {
        QStringList out;
        const int f = ds.fieldIndex(QStringLiteral("modelo"));
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, f).toString();
        return out;
    }

    // The owner parents the dataset, so it is deleted with the owner at the end of each test; the
    // name cds1 prefixes its error messages.
    ClientDataSet *makeDataSet(const QString &sql, QObject *owner)
    {
        auto *ds = new ClientDataSet(owner);
        ds->setObjectName(QStringLiteral("cds1"));
        ds->setConnection(m_con.get());
        ds->setCommandText(sql);
        return ds;
    }

    // Returns the message of an Exception, or a marker when nothing was thrown; other exception
    // types pass through.
    static QString errorOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("(no exception)");
    }

private slots:
    void init()
    {
        m_file = std::make_unique<fixture::DbFile>(sample());
        QVERIFY2(m_file->ok(), qPrintable(m_file->error));
        m_con = std::make_unique<Connection>();
        m_con->setDatabaseName(m_file->path);
        m_con->open();
    }

    void cleanup()
    {
        m_con.reset();
        m_file.reset();
    }

    void parameters()
    {
        QObject owner;
        ClientDataSet *ds =
            makeDataSet(QStringLiteral("select NUM_OEM from conv where num_kvo = :fnum_kvo and oem = :foem"), &owner);
        // Names keep the case and order they are written in, while setParam and param match them
        // ignoring case.
        QCOMPARE(ds->paramNames(), QStringList({"fnum_kvo", "foem"}));
        // "x1" and "KESTOR" still match 'X1' and 'Kestor' because those columns are COLLATE
        // NOCASE.
        ds->setParam(QStringLiteral("FNUM_KVO"), QStringLiteral("x1"));
        ds->setParam(QStringLiteral("foem"), QStringLiteral("KESTOR"));
        QCOMPARE(ds->param(QStringLiteral("Foem")).toString(), QStringLiteral("KESTOR"));
        // An unknown name throws, and the message quotes it.
        const QString unknown = errorOf([&] { ds->setParam(QStringLiteral("nada"), 1); });
        QVERIFY2(unknown.contains(QLatin1String("'nada'")), qPrintable(unknown));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->param(QStringLiteral("nada")));
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldText(QStringLiteral("num_oem")), QStringLiteral("AB1"));

        // Another value needs a close and open: open on an open dataset does nothing.
        ds->setParam(QStringLiteral("foem"), QStringLiteral("MANN"));
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        ds->close();
        ds->open();
        // After the reopen MANN is used: MANN's row has num_kvo 'Z', not 'X1', so no row matches.
        QCOMPARE(ds->recordCount(), 0);
    }

    void integerParameter()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(
            QStringLiteral("select original from filtro where codigo = :Fcodigo and id_lang=:id_lang"), &owner);
        // Reading the names again keeps them as written, so "Fcodigo" stays capitalised.
        ds->fetchParams();
        QCOMPARE(ds->paramNames(), QStringList({"Fcodigo", "id_lang"}));
        ds->setParam(QStringLiteral("fcodigo"), QStringLiteral("X1"));
        // The integer 1 matches the integer id_lang of the English row.
        ds->setParam(QStringLiteral("id_lang"), 1);
        ds->open();
        QCOMPARE(ds->fieldText(QStringLiteral("ORIGINAL")), QStringLiteral("orig-en"));
    }

    void parameterUsedTwiceIsOne()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(
            QStringLiteral("select num_oem from conv where num_kvo = :k or num_oem = :K order by num_oem"), &owner);
        // :k and :K are one parameter under its first spelling; 'Z' matches MANN by num_kvo and
        // Fram by num_oem, giving 2 rows.
        QCOMPARE(ds->paramNames(), QStringList {"k"});
        ds->setParam(QStringLiteral("k"), QStringLiteral("Z"));
        ds->open();
        QCOMPARE(ds->recordCount(), 2);
    }

    void colonsInTextAreNotParameters()
    {
        QObject owner;
        // Colons inside a string literal, a bracketed name, a double-quoted name, a line comment
        // and a block comment are all text; only :oem is a parameter.
        ClientDataSet *ds = makeDataSet(
            QStringLiteral("select ':x' as lit, [a:b] as \"c:d\", num_oem from (select num_oem, 1 as [a:b] from conv) "
                           "where num_oem = :oem -- :comment\n and 1 = 1 /* :other */"),
            &owner);
        QCOMPARE(ds->paramNames(), QStringList {"oem"});
        ds->setParam(QStringLiteral("oem"), QStringLiteral("ab1"));
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldText(QStringLiteral("lit")), QStringLiteral(":x"));
        QCOMPARE(ds->fieldText(QStringLiteral("c:d")), QStringLiteral("1"));
    }

    void fetchParamsKeepsValues()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from conv where oem = :foem"), &owner);
        ds->setParam(QStringLiteral("foem"), QStringLiteral("Kestor"));
        // A new command text takes the new spelling FOEM but keeps its value, matched ignoring
        // case; kvo is new and starts as NULL.
        ds->setCommandText(QStringLiteral("select * from conv where oem = :FOEM or num_kvo = :kvo"));
        QCOMPARE(ds->paramNames(), QStringList({"FOEM", "kvo"}));
        QCOMPARE(ds->param(QStringLiteral("foem")).toString(), QStringLiteral("Kestor"));
        QVERIFY(ds->param(QStringLiteral("kvo")).isNull());
        ds->fetchParams();
        QCOMPARE(ds->param(QStringLiteral("foem")).toString(), QStringLiteral("Kestor"));
        ds->open();
        // With kvo NULL, num_kvo = NULL is never true, so only the Kestor row matches.
        QCOMPARE(ds->recordCount(), 1); // a parameter without a value is NULL
    }

    // recNo counts from 1 and is 0 on an empty result. Bof holds after open, first and a prior at
    // the first row; eof holds after last and after a next at the last row. A moved-back step
    // clears both, and an out-of-range recno leaves both the row and bof as they were.
    void navigation_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("bof");
        QTest::addColumn<bool>("eof");
        QTest::newRow("open") << 3 << "" << 1 << true << false;
        QTest::newRow("next") << 3 << "next" << 2 << false << false;
        QTest::newRow("to the last row") << 3 << "next next" << 3 << false << false;
        QTest::newRow("past the last row") << 3 << "next next next" << 3 << false << true;
        QTest::newRow("next at eof") << 3 << "last next next" << 3 << false << true;
        QTest::newRow("last") << 3 << "last" << 3 << false << true;
        QTest::newRow("last prior") << 3 << "last prior" << 2 << false << false;
        QTest::newRow("prior at bof") << 3 << "prior" << 1 << true << false;
        QTest::newRow("back to the first row") << 3 << "next prior" << 1 << false << false;
        QTest::newRow("before the first row") << 3 << "next prior prior" << 1 << true << false;
        QTest::newRow("first") << 3 << "last first" << 1 << true << false;
        QTest::newRow("recno") << 3 << "recno2" << 2 << false << false;
        QTest::newRow("recno out of range") << 3 << "recno9" << 1 << true << false;
        QTest::newRow("eof loop ends") << 3 << "next next next next next" << 3 << false << true;
        QTest::newRow("one row open") << 1 << "" << 1 << true << false;
        QTest::newRow("one row next") << 1 << "next" << 1 << false << true;
        QTest::newRow("one row last") << 1 << "last" << 1 << false << true;
        QTest::newRow("empty open") << 0 << "" << 0 << true << true;
        QTest::newRow("empty next") << 0 << "next prior" << 0 << true << true;
        QTest::newRow("empty last") << 0 << "last" << 0 << true << true;
        QTest::newRow("empty first") << 0 << "first" << 0 << true << true;
    }

    void navigation()
    {
        QFETCH(int, rows);
        QFETCH(QString, moves);
        QObject owner;
        ClientDataSet *ds =
            makeDataSet(QStringLiteral("select * from v where id is not null order by id limit :n"), &owner);
        ds->setParam(QStringLiteral("n"), rows);
        ds->open();
        QCOMPARE(ds->recordCount(), rows);
        QCOMPARE(ds->isEmpty(), rows == 0);
        for (const QString &m : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (m == QLatin1String("next"))
                ds->next();
            else if (m == QLatin1String("prior"))
                ds->prior();
            else if (m == QLatin1String("first"))
                ds->first();
            else if (m == QLatin1String("last"))
                ds->last();
            else if (m.startsWith(QLatin1String("recno")))
                ds->setRecNo(m.mid(5).toInt());
        }
        QTEST(ds->recNo(), "recNo");
        QTEST(ds->bof(), "bof");
        QTEST(ds->eof(), "eof");
    }

    void walkingAllRowsAndSignals()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select id from v where id is not null order by id"), &owner);
        QSignalSpy moved(ds, &ClientDataSet::currentChanged);
        ds->open();
        // Opening counts as one move.
        QCOMPARE(moved.count(), 1);
        QList<int> ids;
        while (!ds->eof()) {
            ids << ds->fieldValue(0).toInt();
            ds->next();
        }
        QCOMPARE(ids, QList<int>({7, 8, 9, 10, 100}));
        QCOMPARE(moved.count(), 5); // four moves; the step past the end moves nothing
        ds->close();
        QCOMPARE(moved.count(), 6);
        // Once closed, recNo is 0 and navigation throws.
        QCOMPARE(ds->recNo(), 0);
        QVERIFY_THROWS_EXCEPTION(Exception, ds->next());
        QVERIFY_THROWS_EXCEPTION(Exception, ds->first());
    }

    void fields()
    {
        QObject owner;
        ClientDataSet *ds =
            makeDataSet(QStringLiteral("select id, marca, modelo AS Modelo, preco from v order by id"), &owner);
        // Field access on a closed dataset throws a message prefixed with the dataset's name.
        const QString closed = errorOf([&] { ds->fieldValue(QStringLiteral("marca")); });
        QVERIFY2(closed.startsWith(QLatin1String("cds1: ")) && closed.contains(QLatin1String("fechado")),
                 qPrintable(closed));
        ds->open();
        QCOMPARE(ds->fieldCount(), 4);
        // fieldName keeps the alias's case; fieldIndex ignores case and returns -1 for an unknown
        // name, where fieldValue throws instead.
        QCOMPARE(ds->fieldName(2), QStringLiteral("Modelo"));
        QCOMPARE(ds->fieldIndex(QStringLiteral("MODELO")), 2);
        QCOMPARE(ds->fieldIndex(QStringLiteral("nada")), -1);
        // First row: id NULL.
        QVERIFY(ds->fieldValue(QStringLiteral("ID")).isNull());
        QCOMPARE(ds->fieldText(QStringLiteral("id")), QString());
        QCOMPARE(ds->fieldText(QStringLiteral("modelo")), QStringLiteral("Palio"));
        ds->next();
        QCOMPARE(ds->fieldValue(QStringLiteral("id")).toInt(), 7);
        QVERIFY(ds->fieldValue(QStringLiteral("marca")).isNull());
        QCOMPARE(ds->fieldValue(3).toDouble(), 2.25);
        // value(row, column) reads any row without moving; row 5 is the last, id 100.
        QCOMPARE(ds->value(5, 1).toString(), QStringLiteral("Ágrale"));
        const QString unknown = errorOf([&] { ds->fieldValue(QStringLiteral("nada")); });
        QCOMPARE(unknown, QStringLiteral("cds1: Campo 'nada' não encontrado."));
        // Field 4 of 4, field -1 and row 6 of 6 are all out of range and throw.
        QVERIFY_THROWS_EXCEPTION(Exception, ds->fieldValue(4));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->fieldName(-1));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->value(6, 0));
        ds->close();

        // An empty result still has the statement's four fields, but no current row to read from.
        ds->setCommandText(QStringLiteral("select * from v where 1 = 0"));
        ds->open();
        QCOMPARE(ds->fieldCount(), 4);
        QVERIFY_THROWS_EXCEPTION(Exception, ds->fieldValue(QStringLiteral("marca")));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->fieldText(QStringLiteral("marca")));
    }

    void openFailures()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from nada"), &owner);
        // The error carries both sqlite's message and the statement text, and the dataset stays
        // closed.
        const QString message = errorOf([&] { ds->open(); });
        QVERIFY2(message.contains(QLatin1String("no such table: nada"))
                     && message.contains(QLatin1String("select * from nada")),
                 qPrintable(message));
        QVERIFY(!ds->active());

        // Text that is empty or only a comment has no statement, and open throws.
        ds->setCommandText(QString());
        QVERIFY_THROWS_EXCEPTION(Exception, ds->open());
        ds->setCommandText(QStringLiteral("-- nothing"));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->open());

        // One statement only: a second one after a semicolon never runs.
        ds->setCommandText(QStringLiteral("select * from v; delete from v"));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->open());
        // A semicolon followed only by a comment is still one statement.
        ds->setCommandText(QStringLiteral("select * from v; -- the end"));
        ds->open();
        QCOMPARE(ds->recordCount(), 6);
        ds->close();

        // Without a connection, or with a closed one, open throws; setActive(true) opens like
        // open().
        ClientDataSet loose;
        loose.setCommandText(QStringLiteral("select 1"));
        QVERIFY_THROWS_EXCEPTION(Exception, loose.open());
        loose.setConnection(m_con.get());
        m_con->close();
        QVERIFY_THROWS_EXCEPTION(Exception, loose.open());
        m_con->open();
        loose.setActive(true);
        QVERIFY(loose.active());
    }

    void hooks()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        QStringList calls;
        // Each hook records one call; afterOpen sees all 6 rows and afterClose sees the dataset
        // already inactive.
        ds->beforeOpen = [&] { calls << "before"; };
        ds->afterOpen = [&] { calls << QStringLiteral("after %1").arg(ds->recordCount()); };
        ds->afterClose = [&] { calls << QStringLiteral("closed %1").arg(ds->active()); };
        ds->setActive(true);
        ds->setActive(false);
        // Closing a dataset that is already closed calls no hook, so only one "closed" is
        // recorded.
        ds->close();
        QCOMPARE(calls, QStringList({"before", "after 6", "closed 0"}));

        // An exception from beforeOpen stops the open and leaves the dataset closed.
        ds->beforeOpen = [] { throw Exception(QStringLiteral("não")); };
        QVERIFY_THROWS_EXCEPTION(Exception, ds->open());
        QVERIFY(!ds->active());
    }

    void rowsAreACopy()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        ds->open();
        // The rows were copied at open: the delete changes neither the count nor a later sort, and
        // only a reopen reads the empty table.
        m_con->execute(QStringLiteral("delete from v"));
        ds->setIndexFieldNames(QStringLiteral("modelo"));
        QCOMPARE(ds->recordCount(), 6);
        ds->close();
        ds->open();
        QCOMPARE(ds->recordCount(), 0);
    }

    // Every kind of value comes back as sqlite stored it, whatever its size, next to its neighbours.
    void storedValues_data()
    {
        // Values cover integer sizes up to both 64-bit extremes, a real, accented text, text of
        // lengths up to 70,000 and a blob holding a NUL byte.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("NULL") << "NULL" << QVariant() << "";
        QTest::newRow("empty text") << "''" << QVariant(QString(QLatin1String(""))) << "";
        QTest::newRow("zero") << "0" << QVariant(qlonglong(0)) << "0";
        QTest::newRow("-1") << "-1" << QVariant(qlonglong(-1)) << "-1";
        QTest::newRow("127") << "127" << QVariant(qlonglong(127)) << "127";
        QTest::newRow("128") << "128" << QVariant(qlonglong(128)) << "128";
        QTest::newRow("-129") << "-129" << QVariant(qlonglong(-129)) << "-129";
        QTest::newRow("2^40") << "1099511627776" << QVariant(qlonglong(1) << 40) << "1099511627776";
        QTest::newRow("largest") << "9223372036854775807" << QVariant(std::numeric_limits<qlonglong>::max())
                                 << "9223372036854775807";
        QTest::newRow("smallest") << "-9223372036854775808" << QVariant(std::numeric_limits<qlonglong>::min())
                                  << "-9223372036854775808";
        QTest::newRow("real") << "-2.5e-3" << QVariant(-0.0025) << "-0.0025";
        QTest::newRow("accents") << "'Marruá ção'" << QVariant(QStringLiteral("Marruá ção")) << "Marruá ção";
        for (int n : {243, 244, 300, 70000}) {
            const QString text = QString(n, QLatin1Char('x'));
            QTest::addRow("text of %d bytes", n) << QStringLiteral("'%1'").arg(text) << QVariant(text) << text;
        }
        QTest::newRow("blob with NUL") << "x'00ff41'"
                                       << QVariant(QByteArray("\0\xff"
                                                              "A",
                                                              3))
                                       << QString();
    }

    void storedValues()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        QFETCH(QString, shown);
        QObject owner;
        // Two rows joined by UNION ALL check that a value is read right in a later row as well as
        // the first.
        ClientDataSet *ds = makeDataSet(
            QStringLiteral("select 'before', %1, 'after' union all select 'b2', %1, 'a2'").arg(expression), &owner);
        ds->open();
        QCOMPARE(ds->recordCount(), 2);
        for (int r = 0; r < 2; ++r) {
            const QVariant v = ds->value(r, 1);
            QCOMPARE(v.isNull(), expected.isNull());
            // The type must match too: integers come back as qlonglong, reals as double, text as
            // QString, blobs as QByteArray.
            QCOMPARE(v.typeId(), expected.typeId());
            QCOMPARE(v, expected);
            QCOMPARE(ds->value(r, 2).toString(), r == 0 ? QStringLiteral("after") : QStringLiteral("a2"));
            // The display text of a blob is not checked; its EditRole value still is.
            if (expected.typeId() != QMetaType::QByteArray)
                QCOMPARE(ds->data(ds->index(r, 1)).toString(), shown);
            QCOMPARE(ds->data(ds->index(r, 1), Qt::EditRole), expected);
        }
        // The last row read through the current record gives the same neighbour as value(r, 2).
        ds->last();
        QCOMPARE(ds->fieldValue(2).toString(), QStringLiteral("a2"));
    }

    // Large enough to fill many blocks of rows.
    void largeResultKeepsEveryValue()
    {
        // Twenty thousand rows: rep is 'm' with i % 7, uniq is 'u' with i.
        m_con->execute(QStringLiteral("create table big (i integer, rep varchar(5), uniq varchar(9))"));
        m_con->execute(QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < 20000) "
                                      "insert into big select i, 'm' || (i % 7), 'u' || i from c"));
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from big order by i"), &owner);
        ds->open();
        QCOMPARE(ds->recordCount(), 20000);
        for (int r = 0; r < 20000; ++r) {
            const int i = r + 1;
            if (ds->value(r, 0).toInt() != i || ds->value(r, 1).toString() != QStringLiteral("m%1").arg(i % 7)
                || ds->value(r, 2).toString() != QStringLiteral("u%1").arg(i))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(r)));
        }
        // Sorted as text: the first group is m0, and its smallest uniq is u10003 (10003 % 7 = 0,
        // and u1000, u10000 to u10002 are not multiples of 7); the last is u9995, the textually
        // largest in m6.
        ds->setIndexFieldNames(QStringLiteral("rep;uniq"));
        QCOMPARE(ds->value(0, 2).toString(), QStringLiteral("u10003"));
        QCOMPARE(ds->value(19999, 2).toString(), QStringLiteral("u9995"));
    }

    // A reopen writes its rows into the memory of the last one: smaller, larger and with
    // values longer than a block, every value comes back as stored.
    void reopenKeepsEveryValue()
    {
        m_con->execute(QStringLiteral("create table big (i integer, t text)"));
        // Row i's text is i padded with zeros to 1 + i % 90 digits; row 0 holds 200,000
        // characters, more than a block, and i < n gives exactly n rows.
        m_con->execute(QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < 30000) "
                                      "insert into big select i, printf('%0*d', 1 + i % 90, i) from c"));
        m_con->execute(QStringLiteral("insert into big values (0, printf('%0*d', 200000, 7))"));
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select i, t from big where i < :n order by i"), &owner);
        // Large, small, large and middling results in turn make each reopen reuse memory sized by
        // a different earlier one.
        for (int n : {30001, 100, 30001, 5000}) {
            ds->close();
            ds->setParam(QStringLiteral("n"), n);
            ds->open();
            QCOMPARE(ds->recordCount(), n);
            QCOMPARE(ds->value(0, 1).toString().size(), 200000);
            for (int r = 1; r < n; ++r)
                if (ds->value(r, 1).toString() != QStringLiteral("%1").arg(r, 1 + r % 90, 10, QLatin1Char('0')))
                    QFAIL(qPrintable(QStringLiteral("row %1 of %2 differs").arg(r).arg(n)));
        }
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("index");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        // The insertion order, used when no order is set.
        const QStringList natural = {"Uno", "Ka", "Marruá", "Palio", "Sem marca", "A8500"};
        QTest::newRow("none") << "" << false << false << natural;
        // Case is ignored with ties in natural order (fiat's Uno before FIAT's Palio), NULL first,
        // and Ágrale sorts after Ford.
        QTest::newRow("text, NULL first, case and accents by folding")
            << "marca" << false << false << QStringList({"Sem marca", "A8500", "Uno", "Palio", "Ka", "Marruá"});
        // Upper case and a blank after the semicolon are accepted; modelo breaks the fiat tie, so
        // Palio comes before Uno.
        QTest::newRow("two fields") << "MARCA; modelo" << false << false
                                    << QStringList({"Sem marca", "A8500", "Palio", "Uno", "Ka", "Marruá"});
        // Numeric, not textual: 7, 8, 9, 10, 100 after the NULL id.
        QTest::newRow("integers numerically")
            << "id" << false << false << QStringList({"Palio", "Sem marca", "A8500", "Ka", "Uno", "Marruá"});
        // NULL preco (Ka) first, then 1.5, 2.25, 3, 10, 20.
        QTest::newRow("reals numerically")
            << "preco" << false << false << QStringList({"Ka", "Uno", "Sem marca", "Palio", "A8500", "Marruá"});
        QTest::newRow("descending index, NULL last")
            << "id" << true << true << QStringList({"Marruá", "Uno", "Ka", "A8500", "Sem marca", "Palio"});
        QTest::newRow("descending keeps ties in natural order")
            << "marca" << true << true << QStringList({"Marruá", "Ka", "Uno", "Palio", "A8500", "Sem marca"});
        // Blanks around field names are ignored.
        QTest::newRow("ascending index, trailing blank")
            << "marca ;modelo " << true << false << QStringList({"Sem marca", "A8500", "Palio", "Uno", "Ka", "Marruá"});
    }

    void sorting()
    {
        QFETCH(QString, fields);
        QFETCH(bool, index);
        QFETCH(bool, descending);
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        // The tester checks the model's consistency through open, sort, close and reopen.
        QAbstractItemModelTester tester(ds, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->open();
        if (index) {
            ds->addIndex(QStringLiteral("idx_cds1"), fields, descending);
            // The index name matches ignoring case, is reported as it was added, and selecting it
            // leaves indexFieldNames empty.
            ds->setIndexName(QStringLiteral("IDX_CDS1"));
            QCOMPARE(ds->indexName(), QStringLiteral("idx_cds1"));
            QCOMPARE(ds->indexFieldNames(), QString());
        } else {
            ds->setIndexFieldNames(fields);
            QCOMPARE(ds->indexFieldNames(), fields);
        }
        QTEST(modelos(*ds), "expected");

        // The model shows the same order.
        QStringList shown;
        for (int r = 0; r < ds->rowCount(); ++r)
            shown << ds->data(ds->index(r, ds->columnOfField(ds->fieldIndex(QStringLiteral("modelo"))))).toString();
        QTEST(shown, "expected");

        // The order is kept over a close and open.
        ds->close();
        ds->open();
        QTEST(modelos(*ds), "expected");
    }

    void sortKeepsTheCurrentRecord()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        ds->open();
        // With the default options "ka" finds "Ka", the second row.
        QVERIFY(ds->locate(QStringLiteral("modelo"), QStringLiteral("ka")));
        QCOMPARE(ds->recNo(), 2);
        QSignalSpy moved(ds, &ClientDataSet::currentChanged);
        ds->setIndexFieldNames(QStringLiteral("marca"));
        // Sorted by marca, Ka is fifth (after Sem marca, A8500, Uno and Palio) and is still the
        // current record, with one move signalled.
        QCOMPARE(ds->recNo(), 5);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(ds->fieldText(QStringLiteral("modelo")), QStringLiteral("Ka"));
        ds->addIndex(QStringLiteral("d"), QStringLiteral("marca"), true);
        ds->setIndexName(QStringLiteral("d"));
        // Descending by marca puts Ka second, after Marruá.
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(ds->fieldText(QStringLiteral("modelo")), QStringLiteral("Ka"));
        // Deleting the selected index, named here in another case, returns the natural order with
        // Ka back at row 2.
        ds->deleteIndex(QStringLiteral("D"));
        QCOMPARE(ds->indexName(), QString());
        QCOMPARE(ds->recNo(), 2); // back to the natural order
        QCOMPARE(ds->fieldText(QStringLiteral("modelo")), QStringLiteral("Ka"));
    }

    void indexErrors()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        ds->open();
        ds->setIndexFieldNames(QStringLiteral("marca"));
        const QStringList byMarca = modelos(*ds);

        // A list with an unknown field throws and leaves the earlier order and its field list in
        // place.
        QVERIFY_THROWS_EXCEPTION(Exception, ds->setIndexFieldNames(QStringLiteral("marca;nada")));
        QCOMPARE(ds->indexFieldNames(), QStringLiteral("marca"));
        QCOMPARE(modelos(*ds), byMarca);

        const QString missing = errorOf([&] { ds->deleteIndex(QStringLiteral("idx_cds1")); });
        QVERIFY2(missing.contains(QLatin1String("'idx_cds1'")), qPrintable(missing));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->setIndexName(QStringLiteral("nada")));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->addIndex(QStringLiteral("i"), QStringLiteral("nada"), false));
        // A list of only blanks and a separator names no field and is refused.
        QVERIFY_THROWS_EXCEPTION(Exception, ds->addIndex(QStringLiteral("i"), QStringLiteral(" ; "), false));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->deleteIndex(QStringLiteral("i")));
        ds->addIndex(QStringLiteral("i"), QStringLiteral("id"), false);
        // An index name that differs only in case is a duplicate.
        QVERIFY_THROWS_EXCEPTION(Exception, ds->addIndex(QStringLiteral("I"), QStringLiteral("id"), true));
        QCOMPARE(modelos(*ds), byMarca); // adding an index does not select it

        // An order on a field the next query lacks fails that open and leaves the dataset closed.
        ds->close();
        ds->setCommandText(QStringLiteral("select id from v"));
        QVERIFY_THROWS_EXCEPTION(Exception, ds->open());
        QVERIFY(!ds->active());
        ds->setIndexFieldNames(QString());
        ds->open();
        QCOMPARE(ds->recordCount(), 6);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        // The test starts on row 3, Marruá with id 100.
        QTest::addColumn<int>("recNo"); // 0: not found, the current row stays (row 3)
        QTest::newRow("exact") << "modelo" << QVariant("Palio") << false << false << 4;
        QTest::newRow("case ignored") << "MODELO" << QVariant("PALIO") << true << false << 4;
        QTest::newRow("case kept") << "modelo" << QVariant("PALIO") << false << false << 0;
        QTest::newRow("accents ignore case") << "marca" << QVariant("ÁGRALE") << true << false << 3;
        // Without folded accents, "AGRALE" cannot match Ágrale and finds agrale at row 6.
        QTest::newRow("accents are significant") << "marca" << QVariant("AGRALE") << true << false << 6;
        QTest::newRow("partial") << "modelo" << QVariant("sem") << true << true << 5;
        QTest::newRow("partial needs the start") << "modelo" << QVariant("marca") << true << true << 0;
        QTest::newRow("whole needs all") << "modelo" << QVariant("sem") << true << false << 0;
        QTest::newRow("integer") << "id" << QVariant(100) << true << false << 3;
        // Text "9" matches the integer id 9.
        QTest::newRow("integer as text") << "id" << QVariant("9") << true << false << 2;
        QTest::newRow("real") << "preco" << QVariant(2.25) << true << false << 5;
        // A null value finds the row whose marca is NULL.
        QTest::newRow("null") << "marca" << QVariant() << true << false << 5;
    }

    void locate()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, recNo);
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        ds->open();
        ds->setRecNo(3);
        QCOMPARE(ds->locate(field, value, caseInsensitive, partial), recNo != 0);
        QCOMPARE(ds->recNo(), recNo != 0 ? recNo : 3);
        // Found or not, the dataset is never left at bof or eof.
        QVERIFY(!ds->bof() && !ds->eof());
    }

    void locateUnknownField()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select * from v"), &owner);
        // locate on a closed dataset throws, as does an unknown field once it is open.
        QVERIFY_THROWS_EXCEPTION(Exception, ds->locate(QStringLiteral("modelo"), QStringLiteral("Ka")));
        ds->open();
        QVERIFY_THROWS_EXCEPTION(Exception, ds->locate(QStringLiteral("nada"), QStringLiteral("Ka")));
    }

    // Rows enough that open() reads only the first of them.
    void makeBig(int rows)
    {
        // t is 't' and five digits of (i * 7919) % rows; i is the primary key, so rows without an
        // order come out by i.
        m_con->execute(QStringLiteral("create table big (i integer primary key, t varchar(9) COLLATE NOCASE)"));
        m_con->execute(QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                                      "insert into big select i, printf('t%05d', (i * 7919) % %1) from c")
                           .arg(rows));
    }

    // The rest of the rows come from the event loop while the model stays sound; the order the
    // statement was asked for needs no sort afterwards.
    void rowsArriveWhileTheModelIsShown()
    {
        makeBig(20000);
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select i, t from big"), &owner);
        QAbstractItemModelTester tester(ds, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(ds, &ClientDataSet::fetchFinished);
        QSignalSpy inserted(ds, &QAbstractItemModel::rowsInserted);
        // The order is part of the statement, descending by t, so the first row read already has
        // the largest t.
        ds->setOpenOrder(QStringLiteral("t"), true);
        ds->open();
        // open returns with only part of the rows; the rest are added through rowsInserted and
        // fetchFinished marks the end.
        QVERIFY(ds->rowCount() > 0);
        QVERIFY(ds->rowCount() < 20000);
        QVERIFY(ds->canFetchMore());
        QCOMPARE(ds->fieldText(QStringLiteral("t")), QStringLiteral("t19999"));
        QVERIFY(finished.wait(5000));
        QVERIFY(!inserted.isEmpty());
        QCOMPARE(ds->rowCount(), 20000);
        QVERIFY(!ds->canFetchMore());
        // Every row must be strictly below the one before.
        for (int r = 1; r < 20000; ++r)
            if (ds->value(r - 1, 1).toString() <= ds->value(r, 1).toString())
                QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(r)));
        QSignalSpy layout(ds, &QAbstractItemModel::layoutChanged);
        // A descending index on t is the order the rows already have, so no layout change; sorting
        // by i is one, and puts i = 1 first.
        ds->addIndex(QStringLiteral("d"), QStringLiteral("t"), true);
        ds->setIndexName(QStringLiteral("d"));
        QCOMPARE(layout.count(), 0);
        ds->setIndexFieldNames(QStringLiteral("i"));
        QCOMPARE(layout.count(), 1);
        QCOMPARE(ds->value(0, 0).toInt(), 1);
    }

    // What needs the whole result reads the rest at once, with no event loop.
    void wholeResultWithoutWaiting_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count") << "count"
                               << "20000";
        QTest::newRow("last") << "last"
                              << "20000";
        QTest::newRow("value of the last row") << "value"
                                               << "20000";
        QTest::newRow("record number") << "recno"
                                       << "20000";
        QTest::newRow("locate") << "locate"
                                << "19990";
        QTest::newRow("walk to the end") << "walk"
                                         << "20000";
        QTest::newRow("sort") << "sort"
                              << "20000";
    }

    void wholeResultWithoutWaiting()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        makeBig(20000);
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select i, t from big"), &owner);
        ds->setOpenOrder(QStringLiteral("i"), false);
        ds->open();
        // The reading is still under way when open returns.
        QVERIFY(ds->fetching());
        QString got;
        if (what == QLatin1String("count")) {
            got = QString::number(ds->recordCount());
        } else if (what == QLatin1String("last")) {
            ds->last();
            QVERIFY(ds->eof());
            got = ds->fieldText(QStringLiteral("i"));
        } else if (what == QLatin1String("value")) {
            got = ds->value(19999, 0).toString();
        } else if (what == QLatin1String("recno")) {
            ds->setRecNo(20000);
            got = QString::number(ds->recNo());
        } else if (what == QLatin1String("locate")) {
            QVERIFY(ds->locate(QStringLiteral("i"), 19990));
            got = QString::number(ds->recNo());
        } else if (what == QLatin1String("walk")) {
            int n = 0;
            for (ds->first(); !ds->eof(); ds->next())
                ++n;
            got = QString::number(n);
        } else {
            // A descending index needs every row, so the first row becomes 20000.
            ds->setIndexFieldNames(QStringLiteral("i")); // the order it has: nothing to read
            QVERIFY(ds->fetching());
            ds->addIndex(QStringLiteral("d"), QStringLiteral("i"), true);
            ds->setIndexName(QStringLiteral("d"));
            got = ds->value(0, 0).toString();
        }
        QCOMPARE(got, expected);
        // Reading up to the asked row may leave the reading under way, so only the other cases
        // must have ended it.
        if (what != QLatin1String("recno") && what != QLatin1String("value"))
            QVERIFY(!ds->fetching());
    }

    // The statement's order is the one a sort here gives; a field the query lacks asks nothing.
    void statementOrderIsTheSortOrder_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("descending");
        QTest::newRow("text, accents and case") << "marca;modelo" << false;
        QTest::newRow("text descending") << "modelo" << true;
        QTest::newRow("integer with NULL") << "id" << false;
        QTest::newRow("real with NULL descending") << "preco" << true;
        QTest::newRow("field not in the query") << "nada" << false;
    }

    void statementOrderIsTheSortOrder()
    {
        QFETCH(QString, fields);
        QFETCH(bool, descending);
        QObject owner;
        ClientDataSet *sorted = makeDataSet(QStringLiteral("select id, marca, modelo, preco from v"), &owner);
        sorted->open();
        // For "nada" the sorted dataset keeps its natural order, and asking for that field in the
        // statement must give it too, without an error.
        if (fields != QLatin1String("nada")) {
            sorted->addIndex(QStringLiteral("x"), fields, descending);
            sorted->setIndexName(QStringLiteral("x"));
        }
        // The trailing comment checks that the asked order still takes effect after a comment at
        // the statement's end.
        ClientDataSet *asked = makeDataSet(QStringLiteral("select id, marca, modelo, preco from v -- ;"), &owner);
        asked->setOpenOrder(fields, descending);
        asked->open();
        QCOMPARE(modelos(*asked), modelos(*sorted));
    }

    // A reading that fails half way leaves no part of the result passing for the whole, read on
    // a connection of its own or, inside a transaction, on this one.
    void failureWhileReadingCloses_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("on a connection of its own") << false;
        QTest::newRow("inside a transaction") << true;
    }

    void failureWhileReadingCloses()
    {
        QFETCH(bool, inTransaction);
        makeBig(20000);
        QObject owner;
        // Row 15,000 fails: abs() of the smallest integer overflows.
        ClientDataSet *ds = makeDataSet(
            QStringLiteral("select i, t, case when i = 15000 then abs(-9223372036854775807 - 1) end from big"), &owner);
        // Inside a transaction the reading stays on this connection.
        if (inTransaction)
            m_con->beginTrans();
        ds->open();
        QVERIFY(ds->fetching());
        QSignalSpy reset(ds, &QAbstractItemModel::modelReset);
        // Outside a transaction the event loop hands the rest to a reader of its own.
        if (!inTransaction)
            QCoreApplication::processEvents();
        // last needs the rows past 15,000, so the failure surfaces here; the dataset closes, drops
        // every row and resets its model once.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->last());
        QVERIFY(!ds->active());
        QVERIFY(!ds->fetching());
        QCOMPARE(ds->rowCount(), 0);
        QCOMPARE(reset.count(), 1);
        // The same dataset opens again without the failing column and reads all 20,000 rows.
        ds->setCommandText(QStringLiteral("select i, t from big"));
        ds->open();
        QCOMPARE(ds->recordCount(), 20000);
        if (inTransaction)
            m_con->rollbackTrans();
    }

    // Another program that waits to commit when the reading is handed over commits at once, and
    // the result is read anew after it, as if opened again: whole, and with its row.
    void handoverLetsAWaitingWriterCommit()
    {
        makeBig(20000);
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select i, t from big"), &owner);
        ds->open();
        QVERIFY(ds->fetching());
        QSignalSpy reset(ds, &QAbstractItemModel::modelReset);
        // The other program holds the write lock and waits at its commit for this reading's lock.
        int committed = -1;
        qint64 waited = -1;
        std::thread other([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(m_file->path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(db, 10000);
            // BEGIN IMMEDIATE takes the write lock before this reading is handed over.
            sqlite3_exec(db, "begin immediate; insert into big values (20001, 'new')", nullptr, nullptr, nullptr);
            QElapsedTimer timer;
            timer.start();
            committed = sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
            waited = timer.elapsed();
            sqlite3_close(db);
        });
        // The pause lets the other thread reach its commit; processing events then hands the
        // reading over.
        QThread::msleep(300);
        QCoreApplication::processEvents();
        other.join();
        QCOMPARE(committed, SQLITE_OK);
        // Well under the 10 s busy timeout, so the commit did not wait for that timeout.
        QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
        // One reset: the result is read again and now has 20,001 rows, the new row last since rows
        // come out by i.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(ds->recordCount(), 20001);
        QCOMPARE(ds->value(20000, 1).toString(), QStringLiteral("new"));
    }

    // A write or a closing connection ends a reading under way: sqlite would refuse to drop a
    // table while a statement steps, and rows would be lost with the handle.
    void writesEndTheReading()
    {
        makeBig(20000);
        m_con->execute(QStringLiteral("create table scratch (x)"));
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select i, t from big"), &owner);
        ds->open();
        QVERIFY(ds->fetching());
        // A write on the connection reads the rest at once, so all 20,000 rows are there when it
        // returns.
        m_con->execute(QStringLiteral("drop table scratch"));
        QVERIFY(!ds->fetching());
        QCOMPARE(ds->rowCount(), 20000);

        ds->close();
        ds->open();
        QVERIFY(ds->fetching());
        // Starting a transaction ends the reading too.
        m_con->beginTrans();
        QVERIFY(!ds->fetching());
        m_con->rollbackTrans();

        ds->close();
        ds->open();
        // Closing the connection keeps every row already read, up to the last.
        m_con->close();
        QCOMPARE(ds->rowCount(), 20000);
        QCOMPARE(ds->value(19999, 0).toInt(), 20000);
    }

    void model()
    {
        QObject owner;
        ClientDataSet *ds = makeDataSet(QStringLiteral("select id, marca, modelo, preco from v"), &owner);
        QAbstractItemModelTester tester(ds, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before open the model is empty; a display label can be set already, matched ignoring
        // case.
        QCOMPARE(ds->rowCount(), 0);
        QCOMPARE(ds->columnCount(), 0);
        ds->setDisplayLabel(QStringLiteral("MARCA"), QStringLiteral("Marca:"));
        ds->open();
        QCOMPARE(ds->rowCount(), 6);
        QCOMPARE(ds->columnCount(), 4);
        QCOMPARE(ds->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Marca:"));
        // A field without a label shows its name.
        QCOMPARE(ds->headerData(2, Qt::Horizontal).toString(), QStringLiteral("modelo"));
        QCOMPARE(ds->data(ds->index(0, 0)).toString(), QStringLiteral("10"));
        QCOMPARE(ds->data(ds->index(0, 0), Qt::EditRole).toInt(), 10);
        // Row 3 is Palio, whose id is NULL.
        QCOMPARE(ds->data(ds->index(3, 0)).toString(), QString()); // NULL shows empty
        QVERIFY(ds->data(ds->index(3, 0), Qt::EditRole).isNull());

        QSignalSpy header(ds, &QAbstractItemModel::headerDataChanged);
        // Changing a label signals headerDataChanged once.
        ds->setDisplayLabel(QStringLiteral("modelo"), QStringLiteral("Modelo:"));
        QCOMPARE(header.count(), 1);
        QCOMPARE(ds->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Modelo:"));

        // A hidden field is no column; the others keep their labels.
        ds->setFieldVisible(QStringLiteral("id"), false);
        QCOMPARE(ds->columnCount(), 3);
        QVERIFY(!ds->fieldVisible(QStringLiteral("ID")));
        QCOMPARE(ds->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Marca:"));
        // Hidden, id has no column: model column 0 is field 1, and field 0 maps to -1.
        QCOMPARE(ds->fieldOfColumn(0), 1);
        QCOMPARE(ds->columnOfField(0), -1);
        QCOMPARE(ds->data(ds->index(0, 1)).toString(), QStringLiteral("Uno"));

        // A persistent index (a grid's current cell) follows its record through a sort.
        QPersistentModelIndex uno(ds->index(0, 1));
        // By marca then modelo, Uno moves to row 3 (after Sem marca, A8500 and Palio), and the
        // persistent index follows it.
        ds->setIndexFieldNames(QStringLiteral("marca;modelo"));
        QCOMPARE(uno.row(), 3);
        QCOMPARE(uno.data().toString(), QStringLiteral("Uno"));
        ds->setFieldVisible(QStringLiteral("id"), true);
        QCOMPARE(ds->columnCount(), 4);
        ds->close();
        // Closing empties the model again.
        QCOMPARE(ds->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ClientDataSet)
#include "tst_clientdataset.moc"
