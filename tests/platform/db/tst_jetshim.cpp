// The Jet statement shim: alter column in place or by rebuilding the table, data and keys kept.
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/JetShim.h"

#include "tests/platform/db/DbFixture.h"

// The Jet statement shim: "alter table ... alter column" rebuilds and #date# literals.
class tst_JetShim : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::DbFile> m_file;
    // Both members are rebuilt in init for each test that needs a database. cleanup resets the
    // connection before the file, so the connection closes before the fixture's file goes away.
    std::unique_ptr<Connection> m_con;

    // Row 2 of conv is deleted and inserted again, so conv's rowids are 1, 3 and 4. A rebuild that
    // renumbers rows then shows in "rowid, *" comparisons. FiltroImagem's third row is deleted so
    // its next ID must be 4. The trigger logs every conv insert.
    static QStringList sample()
    {
        QStringList s = fixture::catalogueSchema();
        s << QStringLiteral("CREATE TABLE conv_log (num_oem varchar(20) COLLATE NOCASE)")
          << QStringLiteral("CREATE TRIGGER conv_added AFTER INSERT ON conv BEGIN "
                            "INSERT INTO conv_log VALUES (new.num_oem); END")
          << QStringLiteral("CREATE VIEW kestor AS SELECT num_oem, preco FROM conv WHERE oem = 'Kestor'")
          << QStringLiteral("INSERT INTO conv VALUES ('Kestor', 'AB1', 'X1', '007', NULL)")
          << QStringLiteral("INSERT INTO conv VALUES ('MANN', 'W 712', 'X1', '1,50', 'a''b')")
          << QStringLiteral("INSERT INTO conv VALUES ('Fram', 'PH-8A', 'X2', 'Preço', '*')")
          << QStringLiteral("DELETE FROM conv WHERE oem = 'MANN'")
          << QStringLiteral("INSERT INTO conv VALUES ('MANN', 'W 712', 'X1', '1,50', 'a''b')")
          << QStringLiteral(
                 "INSERT INTO aplic (id, id_lang, marca, modelo, ano) VALUES (1, 0, 'Fiat', 'Uno', '1990 a 2000')")
          << QStringLiteral("INSERT INTO FiltroImagem (codigo, ImagemFoto) VALUES ('X1', 'a.jpg')")
          << QStringLiteral("INSERT INTO FiltroImagem (codigo, ImagemFoto) VALUES ('X1', 'b.jpg')")
          << QStringLiteral("INSERT INTO FiltroImagem (codigo, ImagemFoto) VALUES ('X2', 'c.jpg')")
          << QStringLiteral("DELETE FROM FiltroImagem WHERE ImagemFoto = 'c.jpg'");
        return s;
    }

    // Each row's cells are joined with '|', and NULL is shown as "NULL". An SQL error becomes a
    // single "error: " entry, so comparisons fail visibly.
    QStringList rows(const QString &sql) const
    {
        QStringList out;
        QSqlQuery q(m_con->database());
        if (!q.exec(sql))
            return {QStringLiteral("error: ") + q.lastError().text()};
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QString columnType(const QString &table, const QString &column) const
    {
        QSqlQuery q(m_con->database());
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next())
            if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
                return q.value(2).toString();
        return QString();
    }

    QStringList schemaNames() const
    {
        // Lists every schema object as "type name". Lost, duplicated or leftover tables, indexes,
        // triggers and views all change this list.
        return rows(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY type, name"));
    }

    // Joined with ';' so that a healthy file gives exactly "ok".
    QString integrity() const { return rows(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char(';')); }

private slots:
    void init()
    {
        // The text-only checks need no database.
        const QByteArray test = QTest::currentTestFunction();
        // These three only call string functions, so no file or connection is made for them.
        if (test == "dateLiterals" || test == "recognisesAlterColumn" || test == "otherStatementsAreNotAlterColumn")
            return;
        m_file = std::make_unique<fixture::DbFile>(sample());
        QVERIFY2(m_file->ok(), qPrintable(m_file->error));
        m_con = std::make_unique<Connection>();
        m_con->setDatabaseName(m_file->path);
        // Each other test starts from a freshly built file with the sample rows.
        m_con->open();
    }

    void cleanup()
    {
        m_con.reset();
        m_file.reset();
    }

    void recognisesAlterColumn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        // The table and column come back without their quotes. The type is kept as written, inner
        // blanks included, without the trailing ';' and blanks.
        QTest::newRow("as written") << "alter table conv alter column PRECO varchar(20)"
                                    << "conv"
                                    << "PRECO"
                                    << "varchar(20)";
        QTest::newRow("capitals, blanks, semicolon")
            << "  ALTER  TABLE\tfiltro ALTER   COLUMN dia_ext  VARCHAR (20) ;  "
            << "filtro"
            << "dia_ext"
            << "VARCHAR (20)";
        QTest::newRow("brackets") << "alter table [conv] alter column [preco] text(30)"
                                  << "conv"
                                  << "preco"
                                  << "text(30)";
        // A doubled quote inside a quoted name stands for one quote, so "con""v" becomes con"v.
        QTest::newRow("double quotes") << "alter table \"con\"\"v\" alter column \"p\" integer"
                                       << "con\"v"
                                       << "p"
                                       << "integer";
    }

    void recognisesAlterColumn()
    {
        QFETCH(QString, sql);
        jet::AlterColumn a;
        QVERIFY(jet::parseAlterColumn(sql, &a));
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QCOMPARE(a.table, table);
        QCOMPARE(a.column, column);
        QCOMPARE(a.type, type);
    }

    void otherStatementsAreNotAlterColumn()
    {
        // A null out-pointer is allowed when only recognition matters.
        QVERIFY(!jet::parseAlterColumn(QStringLiteral("alter table conv add column x varchar(20)"), nullptr));
        QVERIFY(!jet::parseAlterColumn(QStringLiteral("alter table conv rename to c2"), nullptr));
        // The words inside a string literal do not count. Only the statement's own leading words
        // make it an alter column.
        QVERIFY(!jet::parseAlterColumn(QStringLiteral("update conv set preco = 'alter table t alter column c x'"),
                                       nullptr));
    }

    // Types, rows, rowids, key, collations, indexes, triggers and views survive the change, made
    // in place or by copying the table.
    void alterKeepsEverything_data()
    {
        QTest::addColumn<QString>("type");
        // varchar(20) keeps preco's text affinity, while blob changes it. The two rows take the
        // in-place path and the copying path.
        QTest::newRow("in place") << "varchar(20)";
        QTest::newRow("copied") << "blob";
    }

    void alterKeepsEverything()
    {
        QFETCH(QString, type);
        // Snapshots of rows with their rowids, schema object names and the trigger log, compared
        // after the change.
        const QStringList before = rows(QStringLiteral("SELECT rowid, * FROM conv ORDER BY rowid"));
        const QStringList namesBefore = schemaNames();
        const QStringList logBefore = rows(QStringLiteral("SELECT * FROM conv_log"));
        QCOMPARE(columnType(QStringLiteral("conv"), QStringLiteral("preco")), QStringLiteral("varchar(10)"));

        // PRECO in capitals still finds the column, and the stored name stays "preco", as the
        // column list below shows.
        m_con->execute(QStringLiteral("alter table conv alter column PRECO ") + type);

        QCOMPARE(columnType(QStringLiteral("conv"), QStringLiteral("preco")).toLower(), type);
        QCOMPARE(rows(QStringLiteral("SELECT rowid, * FROM conv ORDER BY rowid")), before);
        QCOMPARE(rows(QStringLiteral("SELECT name FROM pragma_table_info('conv')")),
                 QStringList({"oem", "num_oem", "num_kvo", "preco", "tipo"}));
        // The same schema names as before, so the scratch copy is gone and every index, trigger
        // and view is back.
        QCOMPARE(schemaNames(), namesBefore);
        QCOMPARE(integrity(), QStringLiteral("ok"));
        // An alter made outside beginTrans leaves no transaction open behind it.
        QVERIFY(!m_con->inTransaction());

        // Key (with its NOCASE rule) and the new column's collation.
        QVERIFY_THROWS_EXCEPTION(
            Exception, m_con->execute(QStringLiteral("insert into conv values ('KESTOR', 'ab1', 'x1', '', '')")));
        // 'Preço' and '007' are still found by equality, so the changed column compares as before
        // and its values are unchanged.
        QCOMPARE(rows(QStringLiteral("SELECT num_oem FROM conv WHERE preco = 'Preço'")), QStringList {"PH-8A"});
        // '007' keeps its leading zeros even through the blob copy, because values are copied as
        // stored.
        QCOMPARE(rows(QStringLiteral("SELECT preco FROM conv WHERE num_oem = 'AB1'")), QStringList {"007"});
        // Indexes are real indexes again, the trigger fires, the view reads the new table.
        QCOMPARE(rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'conv_preco'")),
                 QStringList {"CREATE INDEX conv_preco ON conv (preco)"});
        m_con->execute(QStringLiteral("insert into conv values ('Tecfil', 'PSL1', 'X3', '5', '')"));
        // The insert made after the change fires conv_added, which appends exactly one new entry
        // to the log.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM conv_log")), logBefore + QStringList {"PSL1"});
        // The view still reads the new conv and sees the sample row unchanged.
        QCOMPARE(rows(QStringLiteral("SELECT num_oem, preco FROM kestor")), QStringList {"AB1|007"});
    }

    // Temporary tables of the same names (sqlite looks those up first) are neither read, copied
    // into, dropped nor given the table's indexes: the change names main's tables.
    void alterLeavesTemporaryTablesAlone_data() { alterKeepsEverything_data(); }

    void alterLeavesTemporaryTablesAlone()
    {
        QFETCH(QString, type);
        QSqlQuery q(m_con->database());
        // Temp conv shadows main.conv for names without a schema. Temp jet_alter_conv has a
        // trigger that would empty temp conv if anything were inserted into it.
        for (const char *sql : {"CREATE TEMP TABLE conv (oem, num_oem, num_kvo, preco integer, tipo)",
                                "INSERT INTO temp.conv VALUES ('Temp', 'T1', 'X1', 1, '')",
                                "CREATE TEMP TABLE jet_alter_conv (oem, num_oem, num_kvo, preco, tipo)",
                                "CREATE TEMP TRIGGER jet_t AFTER INSERT ON jet_alter_conv BEGIN DELETE FROM conv; END"})
            QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
        const QStringList before = rows(QStringLiteral("SELECT rowid, * FROM main.conv ORDER BY rowid"));
        const QStringList schema =
            rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE name <> 'conv' "
                                "ORDER BY name"));

        m_con->execute(QStringLiteral("alter table conv alter column PRECO ") + type);

        QCOMPARE(rows(QStringLiteral("SELECT lower(type) FROM pragma_table_info('conv', 'main') WHERE name = 'preco'")),
                 QStringList {type});
        QCOMPARE(rows(QStringLiteral("SELECT rowid, * FROM main.conv ORDER BY rowid")), before);
        // main's other schema objects keep their type, name, table and SQL text exactly.
        QCOMPARE(rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE name <> 'conv' "
                                     "ORDER BY name")),
                 schema);
        // temp still holds exactly its three objects, its row and its integer preco.
        // jet_alter_conv's count of 0 shows nothing was copied into it.
        QCOMPARE(rows(QStringLiteral("SELECT type || ' ' || name FROM temp.sqlite_master ORDER BY name")),
                 QStringList({"table conv", "table jet_alter_conv", "trigger jet_t"}));
        QCOMPARE(rows(QStringLiteral("SELECT oem, preco FROM temp.conv")), QStringList {"Temp|1"});
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM temp.jet_alter_conv")), QStringList {"0"});
        QCOMPARE(rows(QStringLiteral("SELECT lower(type) FROM pragma_table_info('conv', 'temp') WHERE name = 'preco'")),
                 QStringList {"integer"});
        QCOMPARE(integrity(), QStringLiteral("ok"));
    }

    // What leaves every stored value, key and index entry as it is changes only the schema text:
    // the table keeps its pages, the file gets no free pages and other connections read the new
    // type. What changes values, their order or the rowid copies the table.
    void inPlaceWhereNoValueChanges_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("inPlace");
        // varchar(10) to varchar(20) stays text affinity with no value touched, so only the schema
        // text changes.
        QTest::newRow("longer text") << "conv"
                                     << "PRECO"
                                     << "varchar(20)" << true;
        QTest::newRow("text by another name") << "conv"
                                              << "preco"
                                              << "text(30)" << true;
        // integer and bigint share integer affinity.
        QTest::newRow("integer by another name") << "extra"
                                                 << "n"
                                                 << "bigint" << true;
        // integer affinity converts text that looks like a number, so the values may change and
        // the table is copied.
        QTest::newRow("text to integer") << "conv"
                                         << "preco"
                                         << "integer" << false;
        // t has no collation, and the new text type gains the catalogue's NOCASE collation, as
        // textTypeGetsTheCatalogueCollation shows. That changes index order, so the table is
        // copied.
        QTest::newRow("collation added") << "extra"
                                         << "t"
                                         << "varchar(9)" << false;
        // k integer primary key is the rowid. A bigint primary key is no longer the rowid, so the
        // table is copied.
        QTest::newRow("rowid column") << "extra"
                                      << "k"
                                      << "bigint" << false;
        // int is a type a strict table accepts, with the same affinity as integer, so the change
        // is made in place.
        QTest::newRow("strict table") << "strict_t"
                                      << "a"
                                      << "int" << true;
    }

    void inPlaceWhereNoValueChanges()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QFETCH(bool, inPlace);
        m_con->execute(QStringLiteral("create table extra (k integer primary key, n integer, t varchar(5))"));
        m_con->execute(QStringLiteral("create index extra_t on extra (t)"));
        m_con->execute(QStringLiteral("create table strict_t (a integer) strict"));
        m_con->execute(QStringLiteral("insert into extra values (5, 1, 'b'), (9, 2, 'A')"));
        m_con->execute(QStringLiteral("insert into strict_t values (7)"));
        // The table's root page stays the same only when the table was not copied.
        const QString rootSql = QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table);
        const QStringList root = rows(rootSql);
        const QStringList before = rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        // The schema version must rise on both paths, so that other connections read the schema
        // again.
        const int version = rows(QStringLiteral("PRAGMA schema_version")).value(0).toInt();

        m_con->execute(QStringLiteral("alter table %1 alter column %2 %3").arg(table, column, type));

        QCOMPARE(columnType(table, column).toLower(), type);
        QCOMPARE(rows(rootSql) == root, inPlace);
        // In place, no pages are freed. A copy leaves the old table's pages on the free list.
        QCOMPARE(rows(QStringLiteral("PRAGMA freelist_count")) == QStringList {"0"}, inPlace);
        QVERIFY(rows(QStringLiteral("PRAGMA schema_version")).value(0).toInt() > version);
        // integer is left out of the row check, because it is the one type here whose affinity may
        // convert the stored text.
        if (type != QLatin1String("integer"))
            QCOMPARE(rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)), before);
        QCOMPARE(integrity(), QStringLiteral("ok"));
        QVERIFY(!m_con->inTransaction());
        {
            // A second Connection opened after the change reads the new type. This shows the
            // change is in the file and not only in this connection's schema cache.
            Connection other;
            other.setDatabaseName(m_file->path);
            other.open();
            QSqlQuery q(other.database());
            // COLLATE NOCASE because the data may name the column in capitals, as in PRECO.
            QVERIFY(q.exec(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2' COLLATE NOCASE")
                               .arg(table, column)));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString().toLower(), type);
        }
        // Still a working table with working indexes.
        m_con->execute(QStringLiteral("insert into extra (n, t) values (3, 'c')"));
        // t = 'A' goes through extra_t and must still find row 9, whose n is 2.
        QCOMPARE(rows(QStringLiteral("SELECT n FROM extra WHERE t = 'A'")), QStringList {"2"});
    }

    void autoincrementSurvives()
    {
        // The deleted row 3 must not be handed out again.
        // A new affinity copies the table.
        m_con->execute(QStringLiteral("alter table FiltroImagem alter column codigo numeric"));
        QCOMPARE(columnType(QStringLiteral("FiltroImagem"), QStringLiteral("codigo")).toLower(),
                 QStringLiteral("numeric"));
        // IDs 1 and 2 keep their values through the copy.
        QCOMPARE(rows(QStringLiteral("SELECT ID, codigo, ImagemFoto FROM FiltroImagem ORDER BY ID")),
                 QStringList({"1|X1|a.jpg", "2|X1|b.jpg"}));
        m_con->execute(QStringLiteral("insert into FiltroImagem (codigo, ImagemFoto) values ('X9', 'd.jpg')"));
        // The next ID is 4, because the copy kept the sequence at 3. Reusing 3 would give "3"
        // here.
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM FiltroImagem WHERE codigo = 'X9'")), QStringList {"4"});
    }

    void textTypeGetsTheCatalogueCollation()
    {
        // A number column turned into text compares like every other text column.
        m_con->execute(
            QStringLiteral("create table extra (k integer primary key, code integer, t varchar(5) collate nocase)"));
        m_con->execute(QStringLiteral("insert into extra values (1, 10, 'Ab')"));
        // code changes from integer to text and gains " COLLATE NOCASE", written in capitals, in
        // the stored CREATE TABLE text.
        m_con->execute(QStringLiteral("alter table extra alter column code varchar(20)"));
        // t already has a collation, which stays as it was written in lower case and is not added
        // twice.
        m_con->execute(QStringLiteral("alter table extra alter column t varchar(20)"));
        const QString sql = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'extra'")).value(0);
        QVERIFY2(sql.contains(QLatin1String("code varchar(20) COLLATE NOCASE,")), qPrintable(sql));
        QVERIFY2(sql.contains(QLatin1String("t varchar(20) collate nocase)")), qPrintable(sql));
        // The copy into a text-affinity column stores 10 as the text '10'. 'AB' finds 'Ab' through
        // NOCASE.
        QCOMPARE(rows(QStringLiteral("SELECT typeof(code), code FROM extra WHERE t = 'AB'")), QStringList {"text|10"});
    }

    // Names, defaults and checks holding commas, parentheses and quotes do not confuse the rebuild.
    void awkwardDefinitions()
    {
        // A table name with parentheses, a column name with a comma, a default with a comma and a
        // parenthesis, a CHECK, and a comment that reads like a column definition. Each must be
        // split correctly when the definition is rewritten.
        m_con->execute(QStringLiteral("CREATE TABLE \"odd (t)\" (\"a,b\" varchar(5) DEFAULT 'x,(y' COLLATE NOCASE, "
                                      "[c d] integer CHECK ([c d] > 0), e, /* f int, */ g varchar(3))"));
        m_con->execute(QStringLiteral("INSERT INTO \"odd (t)\" (\"a,b\", [c d], e, g) VALUES ('A', 1, 5, 'g')"));
        // "A,B" in capitals must match the stored "a,b".
        m_con->execute(QStringLiteral("alter table \"odd (t)\" alter column \"A,B\" varchar(20)"));
        m_con->execute(QStringLiteral("alter table [odd (t)] alter column e varchar(9)"));
        m_con->execute(QStringLiteral("alter table [odd (t)] alter column [c d] bigint"));
        QCOMPARE(columnType(QStringLiteral("\"odd (t)\""), QStringLiteral("a,b")), QStringLiteral("varchar(20)"));
        QCOMPARE(columnType(QStringLiteral("\"odd (t)\""), QStringLiteral("e")), QStringLiteral("varchar(9)"));
        QCOMPARE(columnType(QStringLiteral("\"odd (t)\""), QStringLiteral("c d")), QStringLiteral("bigint"));
        // g was never altered and keeps its type.
        QCOMPARE(columnType(QStringLiteral("\"odd (t)\""), QStringLiteral("g")), QStringLiteral("varchar(3)"));
        // Four columns come back, so the commented-out text never became a column.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM \"odd (t)\"")), QStringList {"A|1|5|g"});
        m_con->execute(QStringLiteral("INSERT INTO [odd (t)] ([c d]) VALUES (2)"));
        // The default 'x,(y' survives the rewrites whole.
        QCOMPARE(rows(QStringLiteral("SELECT \"a,b\" FROM [odd (t)] WHERE [c d] = 2")), QStringList {"x,(y"});
        // CHECK ([c d] > 0) still holds after its own column changed.
        QVERIFY_THROWS_EXCEPTION(Exception, m_con->execute(QStringLiteral("INSERT INTO [odd (t)] ([c d]) VALUES (0)")));
        // e = '5' finds the row, and "a,b" = 'a' matches 'A' because its NOCASE collation was
        // kept.
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM [odd (t)] WHERE e = '5' AND \"a,b\" = 'a'")),
                 QStringList {"1"});

        // A table without rowids has no rowid to keep, and its primary key orders it.
        m_con->execute(QStringLiteral("CREATE TABLE w (k varchar(5) PRIMARY KEY, v integer) WITHOUT ROWID"));
        m_con->execute(QStringLiteral("INSERT INTO w VALUES ('b', 2), ('a', 1)"));
        m_con->execute(QStringLiteral("alter table w alter column v varchar(20)"));
        // Rows come back in key order, a then b, and v now holds text.
        QCOMPARE(rows(QStringLiteral("SELECT k, typeof(v) FROM w")), QStringList({"a|text", "b|text"}));
        QCOMPARE(integrity(), QStringLiteral("ok"));
    }

    // Numbers kept as text stay text: the rebuild copies values, it never re-reads them.
    void keepsTextThatLooksLikeNumbers()
    {
        m_con->execute(QStringLiteral("alter table conv alter column preco varchar(20)"));
        QCOMPARE(rows(QStringLiteral("SELECT typeof(preco), preco FROM conv WHERE num_oem = 'AB1'")),
                 QStringList {"text|007"});
    }

    void upgradeStatementsInOneTransaction()
    {
        const QStringList upgrade = {"alter table conv alter column PRECO varchar(20)",
                                     "alter table aplic alter column ANO varchar(20)",
                                     "alter table filtro alter column ALTURA varchar(20)",
                                     "alter table filtro alter column CAIXA varchar(20)",
                                     "alter table filtro alter column FUNCAO varchar(20)",
                                     "alter table filtro alter column ELEMENTO varchar(20)",
                                     "alter table filtro alter column PRECO varchar(20)",
                                     "alter table filtro alter column DIA_EXT varchar(20)",
                                     "alter table filtro alter column DIA_INT varchar(20)",
                                     "alter table filtro alter column ROSCA varchar(20)",
                                     "alter table filtro alter column ESTILO varchar(20)"};
        // '01' must keep its leading zero through nine changes to filtro.
        m_con->execute(QStringLiteral("insert into filtro (codigo, id_lang, estilo) values ('X1', 0, '01')"));
        // In the second round every column already has its target type, and the same statements
        // must succeed again without changing anything.
        for (int round = 0; round < 2; ++round) {
            // The second round is another user's first start: the columns stay as they are.
            m_con->beginTrans();
            for (const QString &s : upgrade)
                m_con->execute(s);
            // No alter committed or ended the caller's transaction.
            QVERIFY(m_con->inTransaction());
            m_con->commitTrans();
            for (const char *c :
                 {"altura", "caixa", "funcao", "elemento", "preco", "dia_ext", "dia_int", "rosca", "estilo"})
                QCOMPARE(columnType(QStringLiteral("filtro"), QLatin1String(c)), QStringLiteral("varchar(20)"));
            QCOMPARE(columnType(QStringLiteral("aplic"), QStringLiteral("ano")), QStringLiteral("varchar(20)"));
            // 'x1' finds 'X1' through case folding, and estilo is still the text '01'.
            QCOMPARE(rows(QStringLiteral("SELECT estilo FROM filtro WHERE codigo = 'x1'")), QStringList {"01"});
            QCOMPARE(integrity(), QStringLiteral("ok"));
        }
    }

    void rollsBackWithTheTransaction()
    {
        const QStringList before = rows(QStringLiteral("SELECT * FROM conv ORDER BY rowid"));
        const QStringList namesBefore = schemaNames();
        m_con->beginTrans();
        m_con->execute(QStringLiteral("alter table conv alter column preco varchar(20)"));
        m_con->execute(QStringLiteral("alter table aplic alter column ano varchar(20)"));
        QCOMPARE(columnType(QStringLiteral("conv"), QStringLiteral("preco")), QStringLiteral("varchar(20)"));
        QVERIFY(m_con->inTransaction());
        // The rollback undoes both changes. Types, rows and schema names are all as they were
        // before the transaction.
        m_con->rollbackTrans();
        QCOMPARE(columnType(QStringLiteral("conv"), QStringLiteral("preco")), QStringLiteral("varchar(10)"));
        QCOMPARE(columnType(QStringLiteral("aplic"), QStringLiteral("ano")), QStringLiteral("varchar(10)"));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM conv ORDER BY rowid")), before);
        QCOMPARE(schemaNames(), namesBefore);
    }

    // A rebuild that fails half way leaves the table and the running transaction as they were.
    void failureKeepsTheRunningTransaction()
    {
        // Text values in a strict table can still be cleared for a copy, but strict tables refuse
        // a varchar type, so both changes below fail.
        m_con->execute(QStringLiteral("CREATE TABLE strict_t (a TEXT, b INTEGER, c TEXT COLLATE NOCASE) STRICT"));
        m_con->execute(QStringLiteral("INSERT INTO strict_t VALUES ('x', 1, 'c')"));
        m_con->beginTrans();
        // An uncommitted row inside the caller's transaction, which must outlive the failed
        // changes.
        m_con->execute(QStringLiteral("INSERT INTO strict_t VALUES ('y', 2, 'c')"));
        // a needs a copy; c could change in place, were the type not one a strict table refuses.
        for (const char *column : {"a", "c"}) {
            const QString sql =
                QStringLiteral("alter table strict_t alter column %1 varchar(20)").arg(QLatin1String(column));
            try {
                m_con->execute(sql);
                QFAIL("no exception");
            } catch (const Exception &e) {
                // The error quotes the failed statement.
                QVERIFY2(e.message().contains(sql), qPrintable(e.message()));
            }
            // The column type is still TEXT after each failure.
            QCOMPARE(columnType(QStringLiteral("strict_t"), QLatin1String(column)), QStringLiteral("TEXT"));
        }
        // The transaction is still open, and the uncommitted row y is still there.
        QVERIFY(m_con->inTransaction());
        QCOMPARE(rows(QStringLiteral("SELECT a FROM strict_t ORDER BY b")), QStringList({"x", "y"}));
        QCOMPARE(integrity(), QStringLiteral("ok"));
        m_con->rollbackTrans();
        // Rolling back the caller's transaction removes only y.
        QCOMPARE(rows(QStringLiteral("SELECT a FROM strict_t")), QStringList {"x"});

        // And alone, it leaves no transaction behind.
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 m_con->execute(QStringLiteral("alter table strict_t alter column a varchar(20)")));
        // A failure outside beginTrans leaves no transaction open.
        QVERIFY(!m_con->inTransaction());
        // No scratch objects with "jet_alter" names are left in the schema.
        QVERIFY(!schemaNames().join(QLatin1Char(' ')).contains(QLatin1String("jet_alter")));
    }

    void alterErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no table") << "alter table nada alter column preco varchar(20)"
                                  << "Tabela \"nada\" não encontrada";
        QTest::newRow("no column") << "alter table conv alter column nada varchar(20)"
                                   << "Coluna \"nada\" não encontrada";
        // Anything after the type, even after ';', makes the type invalid, so the following drop
        // never runs.
        QTest::newRow("statement after the type") << "alter table conv alter column preco varchar(20); drop table aplic"
                                                  << "Tipo de coluna inválido";
        // A constraint clause after the type is refused, not passed on.
        QTest::newRow("constraint in the type") << "alter table conv alter column preco varchar(20) COLLATE BINARY"
                                                << "Tipo de coluna inválido";
        QTest::newRow("empty type") << "alter table conv alter column preco  ;"
                                    << "Tipo de coluna inválido";
        // sqlite's own schema table is reported as not found, like a missing table.
        QTest::newRow("sqlite's own table") << "alter table sqlite_master alter column sql text"
                                            << "não encontrada";
    }

    void alterErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const QStringList namesBefore = schemaNames();
        try {
            m_con->execute(sql);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(sql), qPrintable(e.message()));
        }
        // A failed statement leaves the schema names as they were.
        QCOMPARE(schemaNames(), namesBefore);
    }

    void dateLiterals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // #m/d/yyyy# becomes quoted ISO text with the month first, so 12/31/2020 becomes
        // '2020-12-31'.
        QTest::newRow("date") << "update t set d = #12/31/2020#"
                              << "update t set d = '2020-12-31'";
        QTest::newRow("date and time") << "values(#12/31/2020 10:30:15#)"
                                       << "values('2020-12-31 10:30:15')";
        // The hour is padded and missing seconds are added, so 9:05 becomes 09:05:00.
        QTest::newRow("no seconds") << "x = #12/31/2020 9:05#"
                                    << "x = '2020-12-31 09:05:00'";
        // Month and day get a leading zero: 1/2/2021 becomes 2021-01-02.
        QTest::newRow("one digit") << "x = #1/2/2021#"
                                   << "x = '2021-01-02'";
        QTest::newRow("two") << "between #01/02/2021# and #02/01/2021#"
                             << "between '2021-01-02' and '2021-02-01'";
        // Inside a string literal the text is left as it is.
        QTest::newRow("in text") << "values ('#12/31/2020#')"
                                 << "values ('#12/31/2020#')";
        // A doubled quote does not end the string, so only the literal after the string is
        // translated.
        QTest::newRow("after doubled quote") << "values ('it''s #12/31/2020#', #01/02/2021#)"
                                             << "values ('it''s #12/31/2020#', '2021-01-02')";
        // Names in brackets and in double quotes are left as they are.
        QTest::newRow("in brackets") << "select [#12/31/2020#] from t"
                                     << "select [#12/31/2020#] from t";
        QTest::newRow("in a quoted name") << "select \"#12/31/2020#\" from t"
                                          << "select \"#12/31/2020#\" from t";
        // A date that does not exist is left exactly as written.
        QTest::newRow("month 13") << "x = #13/01/2020#"
                                  << "x = #13/01/2020#";
        QTest::newRow("february 30") << "x = #02/30/2020#"
                                     << "x = #02/30/2020#";
        // 2020 is a leap year, so 02/29 is a real date and is translated.
        QTest::newRow("leap day") << "x = #02/29/2020#"
                                  << "x = '2020-02-29'";
        QTest::newRow("hour 24") << "x = #12/31/2020 24:00:00#"
                                 << "x = #12/31/2020 24:00:00#";
        // A '#' with no closing date is not a date literal.
        QTest::newRow("lone hash") << "select '#' || x from t where y = 1 # 2"
                                   << "select '#' || x from t where y = 1 # 2";
        // An unclosed string runs to the end, so nothing after its quote is translated.
        QTest::newRow("unclosed text") << "values ('#12/31/2020#"
                                       << "values ('#12/31/2020#";
    }

    void dateLiterals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(jet::translateDateLiterals(sql), expected);
    }

    void dateLiteralsReachTheDatabaseAsIsoText()
    {
        m_con->execute(QStringLiteral("create table d (w varchar(20), t varchar(30))"));
        // The quoted '#12/31/2020#' is kept as text, and only the bare literal becomes ISO text.
        m_con->execute(QStringLiteral("insert into d values ('#12/31/2020#', #12/31/2020 10:30:15#)"));
        QCOMPARE(rows(QStringLiteral("SELECT w, t FROM d")), QStringList {"#12/31/2020#|2020-12-31 10:30:15"});
        // '2020-12-31 10:30:15' sorts after '2020-12-31' because it is longer with the same
        // prefix, so the row is deleted.
        m_con->execute(QStringLiteral("delete from d where t > #12/31/2020#"));
        QVERIFY(rows(QStringLiteral("SELECT * FROM d")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_JetShim)
#include "tst_jetshim.moc"
