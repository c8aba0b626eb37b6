// Connection: opening the catalogue file and its errors, locks, transactions, statement errors.
#include <QFile>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"

#include "tests/platform/db/DbFixture.h"

// Opening the catalogue file (and every way it can fail), transactions and statements.
class tst_DbConnection : public QObject {
    Q_OBJECT

    static QStringList sample()
    {
        // One conv row on top of the shared schema, so every count of conv in these tests starts
        // from 1 and a change or its undoing shows as 2 or back to 1. The row's first column is
        // written in mixed case, so finding it through a capitalised literal tests case folding.
        QStringList s = fixture::catalogueSchema();
        s << QStringLiteral("INSERT INTO conv VALUES ('Kestor', 'AB1', 'X1', '10', NULL)");
        return s;
    }

    // The message of the Exception that open() throws, or "(opened)".
    static QString openError(Connection &c)
    {
        // Only Exception is caught; any other exception type leaves the helper and fails the test.
        // The "(opened)" text makes a row that expected an error fail with a readable message.
        try {
            c.open();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("(opened)");
    }

    // Returns -1 when the statement fails or yields no row. No expected count is -1, so a broken
    // query shows up as a failed comparison. It runs on the underlying QSqlDatabase, not through
    // Connection::execute.
    static int count(Connection &c, const QString &sql)
    {
        QSqlQuery q(c.database());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    // Checks the hook order. beforeConnect runs while the connection is still closed, afterConnect
    // runs once it is open, and each runs exactly once per real opening.
    void opensAndInstallsTextRules()
    {
        fixture::DbFile f(sample());
        QVERIFY2(f.ok(), qPrintable(f.error));
        Connection c;
        c.setDatabaseName(f.path);
        QCOMPARE(c.databaseName(), f.path);
        int before = 0, after = 0;
        // QVERIFY inside a lambda returns only from the lambda. A failure here is recorded, but
        // the test goes on to the counts below.
        c.beforeConnect = [&] {
            ++before;
            QVERIFY(!c.connected());
        };
        c.afterConnect = [&] {
            ++after;
            QVERIFY(c.connected());
        };
        c.setConnected(true);
        QVERIFY(c.connected());
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
        // The stored value is mixed case, so a match on the capitalised literal shows that this
        // comparison folds case.
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM conv WHERE oem = 'KESTOR'")), 1);
        // Returns 1 only if the connection's own text rules are in place. Without them, the NOCASE
        // built into sqlite folds only A-Z.
        QCOMPARE(count(c, QStringLiteral("SELECT 'ÁGUA' = 'água' COLLATE NOCASE")), 1);

        // Opening an open connection does nothing; a reopen installs the rules again.
        c.open();
        // before is still 1, so open() on an open connection returned without calling
        // beforeConnect.
        QCOMPARE(before, 1);
        // setConnected(false) closes the connection. The next open() goes through both hooks
        // again, which takes before to 2.
        c.setConnected(false);
        QVERIFY(!c.connected());
        c.open();
        QVERIFY(c.connected());
        QCOMPARE(before, 2);
        // LIKE on accented capitals shows the rules were installed on the new handle, not only on
        // the first one.
        QCOMPARE(count(c, QStringLiteral("SELECT 'ÓLEO' LIKE 'óleo'")), 1);
    }

    // The file name goes to sqlite as a URI: blanks, accents, "#", "?" and "%" must survive.
    void pathWithUriCharacters()
    {
        QTemporaryDir dir;
        // The folder name holds a blank, an accent, '#', '?' and "%20". In a URI these would read
        // as a fragment, a query and an escaped blank unless the path is escaped.
        const QString folder = dir.filePath(QStringLiteral("Catálogo 1 #?%20"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Quilvesta.mdb");
        const QString error = fixture::build(path, sample());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        Connection c;
        c.setDatabaseName(path);
        c.open();
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM conv")), 1);
        c.close();
        // After close the folder holds only the catalogue. A path cut or decoded wrongly would
        // have opened or created a file somewhere else.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList {"Quilvesta.mdb"});
        // The temporary folder still holds just the one folder, so no file was made at a shortened
        // path such as one cut at '#'.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"Catálogo 1 #?%20"});
    }

    void beforeConnectMaySetTheFileOrStopTheOpening()
    {
        fixture::DbFile f(sample());
        QVERIFY2(f.ok(), qPrintable(f.error));
        Connection c;
        bool afterRan = false;
        c.afterConnect = [&] { afterRan = true; };
        // An Exception thrown from beforeConnect stops open(). Its message reaches the caller
        // unchanged, the connection stays closed and afterConnect never runs.
        c.beforeConnect = [] { throw Exception(QStringLiteral("Arquivo de configuração não encontrado.")); };
        QCOMPARE(openError(c), QStringLiteral("Arquivo de configuração não encontrado."));
        QVERIFY(!c.connected());
        QVERIFY(!afterRan);

        // No database name was set before this. The hook supplies it, so open() reads the name
        // only after beforeConnect has run.
        c.beforeConnect = [&] { c.setDatabaseName(f.path); };
        c.open();
        QVERIFY(c.connected());
        QVERIFY(afterRan);
    }

    // Each row pairs a kind of damage with a fragment of the expected message. The fragment is
    // matched with contains(), so the full message may add the path and detail.
    void openErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << "missing"
                                      << "não encontrado";
        QTest::newRow("no file name") << "noname"
                                      << "Nenhum arquivo";
        QTest::newRow("folder") << "folder"
                                << "não é um arquivo";
        QTest::newRow("empty file") << "empty"
                                    << "não é um banco de dados";
        QTest::newRow("text file renamed") << "text"
                                           << "não é um banco de dados";
        QTest::newRow("header cut short") << "header"
                                          << "danificado";
        QTest::newRow("tail cut off") << "truncated"
                                      << "danificado";
        QTest::newRow("schema page overwritten") << "corrupt"
                                                 << "danificado";
        QTest::newRow("bad page size") << "pagesize"
                                       << "danificado";
    }

    void openErrors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quilvesta.mdb"));
        // Every kind gets a real catalogue first, except the two that need no file at all.
        if (kind != QLatin1String("missing") && kind != QLatin1String("noname")) {
            QStringList statements = sample();
            // Enough rows for several pages, so a cut-off tail is a real loss.
            statements << QStringLiteral("BEGIN");
            // 300 rows of more than 100 characters each come to over 30000 bytes of text. Halving
            // the file then removes real table pages, not just empty space.
            for (int i = 0; i < 300; ++i)
                statements << QStringLiteral("INSERT INTO filtro (codigo, id_lang, original) VALUES ('F%1', 0, '%2')")
                                  .arg(i)
                                  .arg(QString(100, QLatin1Char('x')));
            // BEGIN and COMMIT around the inserts make them one transaction, which keeps building
            // the file short.
            statements << QStringLiteral("COMMIT");
            QString error = fixture::build(path, statements);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QFile file(path);
        QByteArray bytes;
        if (file.exists()) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
            file.close();
            // The file must be over 8192 bytes. Then the damaged copies below, from 60 bytes to
            // half the file, are all strictly shorter than a whole file.
            QVERIFY(bytes.size() > 8192);
        }
        // Truncate makes the new content replace the old file completely. A QVERIFY failure here
        // leaves only the lambda.
        const auto rewrite = [&](const QByteArray &content) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
            file.close();
        };
        if (kind == QLatin1String("folder")) {
            // A directory of the same name takes the file's place, so the path exists but is not a
            // file.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Quilvesta.mdb")));
        } else if (kind == QLatin1String("empty")) {
            rewrite(QByteArray());
        } else if (kind == QLatin1String("text")) {
            rewrite("Filtros\r\nlista de precos\r\n");
        } else if (kind == QLatin1String("header")) {
            // 60 bytes is less than the 100-byte SQLite file header, so even the header is
            // incomplete.
            rewrite(bytes.left(60));
        } else if (kind == QLatin1String("truncated")) {
            rewrite(bytes.left(bytes.size() / 2));
        } else if (kind == QLatin1String("corrupt")) {
            // Bytes 100 to 399 come right after the header on page 1, where the schema table's
            // page begins. Filling them with 0xA5 destroys that page.
            QByteArray b = bytes;
            for (int i = 100; i < 400; ++i)
                b[i] = char(0xA5);
            rewrite(b);
        } else if (kind == QLatin1String("pagesize")) {
            QByteArray b = bytes;
            // Bytes 16-17 hold the page size, big-endian. 0x0300 is 768, which is not a power of
            // two, so the header is invalid.
            b[16] = 0x03;
            b[17] = 0x00;
            rewrite(b);
        }

        Connection c;
        // A 100 ms busy timeout keeps any lock wait short, so a wrongly reported lock cannot stall
        // the test.
        c.setBusyTimeout(100);
        if (kind != QLatin1String("noname"))
            c.setDatabaseName(path);
        const QString message = openError(c);
        QVERIFY2(message.contains(expected), qPrintable(message));
        if (kind != QLatin1String("noname"))
            QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY(!c.connected());
        if (kind == QLatin1String("missing")) {
            // sqlite would happily make an empty file: the catalogue must never be created.
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    void lockedByAnotherConnection()
    {
        fixture::DbFile f(sample());
        QVERIFY2(f.ok(), qPrintable(f.error));
        {
            // A plain Qt sqlite connection under its own name, outside Connection. It holds the
            // lock that the Connection must report.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(f.path);
            QVERIFY(other.open());
            QSqlQuery q(other);
            // BEGIN EXCLUSIVE takes the file's exclusive lock at once. The open below cannot get
            // its lock within its 100 ms and must fail with the "locked" message.
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));

            Connection c;
            c.setBusyTimeout(100);
            c.setDatabaseName(f.path);
            const QString message = openError(c);
            QVERIFY2(message.contains(QLatin1String("bloqueado")), qPrintable(message));
            QVERIFY(!c.connected());

            // Once the lock is released, the same Connection opens on a retry, so a failed open
            // leaves the object usable.
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            c.open();
            QVERIFY(c.connected());
            // The query is finished and the database closed before the scope ends. This way no
            // QSqlDatabase or QSqlQuery still refers to "other" when removeDatabase runs.
            q.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void connectionNameIsOwnAndRemoved()
    {
        QString name;
        {
            Connection a, b;
            // Each Connection registers its own named QSqlDatabase when it is constructed, before
            // any open. The count of 2 also needs every earlier test to have removed its named
            // connections.
            QCOMPARE(QSqlDatabase::connectionNames().size(), 2);
            QVERIFY(a.database().connectionName() != b.database().connectionName());
            name = a.database().connectionName();
        }
        // Destroying a Connection removes its registration, so the global list is empty again.
        QVERIFY(!QSqlDatabase::connectionNames().contains(name));
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void transactions()
    {
        fixture::DbFile f(sample());
        QVERIFY2(f.ok(), qPrintable(f.error));
        Connection c;
        c.setDatabaseName(f.path);
        // beginTrans on a closed connection throws instead of doing nothing.
        QVERIFY_THROWS_EXCEPTION(Exception, c.beginTrans());
        c.open();

        // Commit and rollback without a transaction do nothing.
        QVERIFY(!c.inTransaction());
        // Neither call throws without a transaction, and neither starts one.
        c.commitTrans();
        c.rollbackTrans();
        QVERIFY(!c.inTransaction());

        // A second begin is the same transaction; one rollback undoes everything in it.
        c.beginTrans();
        c.execute(QStringLiteral("INSERT INTO conv VALUES ('MANN', 'W1', 'X2', '', '')"));
        c.beginTrans();
        QVERIFY(c.inTransaction());
        c.execute(QStringLiteral("INSERT INTO conv VALUES ('MANN', 'W2', 'X2', '', '')"));
        c.rollbackTrans();
        QVERIFY(!c.inTransaction());
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM conv")), 1);

        // A single commit after two begins ends the transaction, so the rollback after it does
        // nothing and the count stays at 2.
        c.beginTrans();
        c.beginTrans();
        c.execute(QStringLiteral("INSERT INTO conv VALUES ('MANN', 'W1', 'X2', '', '')"));
        c.commitTrans();
        QVERIFY(!c.inTransaction());
        c.rollbackTrans();
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM conv")), 2);

        // A committed change is in the file, seen by a fresh connection.
        c.close();
        Connection d;
        d.setDatabaseName(f.path);
        d.open();
        QCOMPARE(count(d, QStringLiteral("SELECT count(*) FROM conv")), 2);
    }

    void closingEndsTheTransaction()
    {
        fixture::DbFile f(sample());
        QVERIFY2(f.ok(), qPrintable(f.error));
        Connection c;
        c.setDatabaseName(f.path);
        c.open();
        c.beginTrans();
        c.execute(QStringLiteral("DELETE FROM conv"));
        // Closing with the DELETE still uncommitted discards it. After reopening, conv still holds
        // its one row.
        c.close();
        QVERIFY(!c.inTransaction());
        c.open();
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM conv")), 1);
    }

    void executeErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no such table") << "insert into nosuch values (1)"
                                       << "no such table: nosuch";
        QTest::newRow("syntax") << "updat conv set preco = '1'"
                                << "syntax error";
        // The key values differ from the sample row only in case. They are rejected as taken
        // because the key compares without case.
        QTest::newRow("key taken") << "insert into conv values ('kestor', 'ab1', 'x1', '', '')"
                                   << "UNIQUE";
        // Two statements in one call are refused outright. The later count of 1 shows that not
        // even the first delete ran.
        QTest::newRow("two statements") << "delete from conv; delete from aplic"
                                        << "multiple statements";
        // Blanks only. There is no statement to quote, so the check below skips that part for this
        // row.
        QTest::newRow("empty") << "   "
                               << "vazio";
    }

    void executeErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        fixture::DbFile f(sample());
        QVERIFY2(f.ok(), qPrintable(f.error));
        Connection c;
        c.setDatabaseName(f.path);
        // execute on a closed connection throws before touching the file.
        QVERIFY_THROWS_EXCEPTION(Exception, c.execute(QStringLiteral("delete from conv")));
        c.open();
        try {
            c.execute(sql);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // Every error message also quotes the statement, except for blank input.
            if (!sql.trimmed().isEmpty())
                QVERIFY2(e.message().contains(sql), qPrintable(e.message()));
        }
        // A failed statement leaves the table as it was.
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM conv")), 1);
    }
};

QTEST_GUILESS_MAIN(tst_DbConnection)
#include "tst_dbconnection.moc"
