// What an error box shows: a database error in the interface language, its statement and
// the driver's text in the log only; what failed first, in the three interface languages.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/Audit.h"
#include "core/Messages.h"

#include "tools/CatalogueSample.h"

// Checks the text UserErrorText builds for the user from caught exceptions. Database failures
// become translated messages without the SQL statement, and other exceptions pass their own text
// through.
class TestUserErrors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the sample catalogue, built once in m_dir. Rows that change the database work on a
    // copy of it.
    QString m_file;

    // The dialog texts of the interface language, as the main window's translation gives them.
    static void useLanguage(const QString &suffix)
    {
        // The suffix picks the translation file, so "EN" loads the English XML under dist in the
        // source tree named by QUILVESTA_SOURCE_DIR.
        Translator translator;
        translator.LoadFile(qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/Quilvesta") + suffix
                            + QStringLiteral(".xml"));
        QObject main;
        // The object name matches the section name handed to TranslateObject below, so the
        // translator finds the entries for this object.
        main.setObjectName(QStringLiteral("FormMainCatalogo"));
        // Parented to main, so it is deleted when main leaves scope at the end of the function.
        auto *variables = new TranslatorStrings(&main);
        variables->setObjectName(QStringLiteral("Variables"));
        // Each Add registers the address of a static DialogTexts string, so the chosen language
        // stays in those statics after the local objects are gone.
        variables->Add(QStringLiteral("CONST_ERROBD"), &DialogTexts::CONST_ERROBD);
        variables->Add(QStringLiteral("CONST_BDOCUPADO"), &DialogTexts::CONST_BDOCUPADO);
        variables->Add(QStringLiteral("CONST_BDCHEIO"), &DialogTexts::CONST_BDCHEIO);
        variables->Add(QStringLiteral("CONST_BDSOLEITURA"), &DialogTexts::CONST_BDSOLEITURA);
        variables->Add(QStringLiteral("CONST_AUDITARQ"), &DialogTexts::CONST_AUDITARQ);
        variables->Add(QStringLiteral("CONST_AUDITBD"), &DialogTexts::CONST_AUDITBD);
        translator.TranslateObject(&main, QStringLiteral("FormMainCatalogo"));
    }

private Q_SLOTS:
    // Builds one catalogue with two filters, two applications and two conversions. The read-lock
    // row later relies on conv having at least one row to step onto.
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("Quilvesta.mdb"));
        SampleOptions o;
        o.filters = 2;
        o.applications = 2;
        o.conversions = 2;
        buildSampleCatalogue(m_file, o);
    }

    // A held lock must show only the busy text. A statement the database refuses shows the generic
    // database text, a newline and the driver's own reason.
    void databaseErrors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("locked by another program") << "select * from conv" << true << DialogTexts::CONST_BDOCUPADO;
        QTest::newRow("refused statement") << "select nosuch_column from conv" << false
                                           << DialogTexts::CONST_ERROBD + "\nno such column: nosuch_column";
    }

    void databaseErrors()
    {
        QFETCH(QString, statement);
        QFETCH(bool, locked);
        QFETCH(QString, expected);
        {
            // A second, separately opened connection to the same file plays the other program. It
            // lives in the inner block so every handle is gone before removeDatabase, which Qt
            // otherwise warns about.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(m_file);
            QVERIFY(other.open());
            Connection con;
            // A zero busy timeout makes a lock held by the other connection fail at once instead
            // of waiting.
            con.setBusyTimeout(0);
            con.setDatabaseName(m_file);
            con.open();
            if (locked)
                QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            ClientDataSet ds;
            ds.setConnection(&con);
            ds.setCommandText(statement);
            try {
                ds.open();
                // Reaching this line means the statement ran without an error, which both rows
                // count as a failure.
                QFAIL("the statement ran");
            } catch (const std::exception &e) {
                // UserErrorText is expected to log a warning that contains the statement. Escaping
                // is needed because a statement such as "select * from conv" holds regex
                // characters like the star.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(statement)));
                const QString shown = UserErrorText(e);
                QCOMPARE(shown, expected);
                // The box must not carry the statement, even in the row that shows the driver's
                // text.
                QVERIFY(!shown.contains(QLatin1String("select")));
            }
            // Ends the exclusive transaction of the locked row. In the other row there is no
            // transaction, and the unchecked result is ignored.
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        // Only after the block has closed the handles can the named connection be removed.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // Saves that fail, as the stores and editors meet them, in each interface language: what
    // failed in that language, never sqlite's English words for it, never the statement.
    void failedSavesInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        // One entry per interface language: the file suffix and the text each failure kind is
        // expected to start with.
        struct Texts {
            const char *suffix;
            const char *locked, *full, *readOnly, *refused, *auditFile;
        };
        // The refused texts end with the trigger's own message after a newline. The audit texts
        // are only the start of the message, since matching uses startsWith.
        const Texts languages[] = {
            {"BR", "Outra cópia do programa está usando o catálogo. Tente de novo em instantes.",
             "O catálogo não pôde ser gravado: o disco está cheio. Libere espaço e tente de novo.",
             "O catálogo não pôde ser gravado: o arquivo ou a sua pasta não aceita gravação.",
             "O banco de dados não pôde atender ao pedido. Os detalhes foram gravados no registro do programa.\n"
             "conv bloqueada",
             "Não foi possível gravar o arquivo de auditoria"},
            {"EN", "Another copy of the program is using the catalogue. Try again in a moment.",
             "The catalogue could not be written: the disk is full. Free some space and try again.",
             "The catalogue could not be written: its file or its folder cannot be written to.",
             "The database could not carry out the request. The details were written to the program's log.\n"
             "conv bloqueada",
             "The audit file"},
            {"ES", "Otra copia del programa está usando el catálogo. Inténtelo de nuevo en unos instantes.",
             "El catálogo no pudo grabarse: el disco está lleno. Libere espacio e inténtelo de nuevo.",
             "El catálogo no pudo grabarse: el archivo o su carpeta no admite escritura.",
             "La base de datos no pudo atender la solicitud. Los detalles se grabaron en el registro del programa.\n"
             "conv bloqueada",
             "No se pudo grabar el archivo de auditoría"},
        };
        // Six rows per language give eighteen rows, named like "EN, disk full".
        for (const Texts &l : languages) {
            const auto row = [&](const char *failure, const char *expected) {
                QTest::addRow("%s, %s", l.suffix, failure)
                    << QString::fromLatin1(l.suffix) << QString::fromLatin1(failure) << QString::fromUtf8(expected);
            };
            row("commit while another program reads", l.locked);
            row("begin while another program writes", l.locked);
            row("disk full", l.full);
            row("read-only catalogue", l.readOnly);
            row("refused by the data", l.refused);
            row("audit file is a folder", l.auditFile);
        }
    }

    void failedSavesInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        // Switches the static dialog texts to the row's language before any failure is provoked.
        useLanguage(language);

        // A fresh folder and copy per row keep the triggers, size limits and audit folder of one
        // row from reaching the next.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Quilvesta.mdb"));
        QVERIFY(QFile::copy(m_file, file));
        QString shown;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(file);
            QVERIFY(other.open());
            // Kept alive on the other connection, so a stepped read stays open until finish below.
            QSqlQuery reading(other);
            Connection con;
            // As in databaseErrors, locks fail at once instead of waiting.
            con.setBusyTimeout(0);
            con.setDatabaseName(file);
            con.open();
            // Inserted by every save. Its text must never reach the user.
            const QString insert = QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('X', 'Y', 'Z')");
            // Runs the row's setup, then begin, insert and commit on con. Whatever throws along
            // the way becomes the shown text, and an open transaction is rolled back so con is not
            // closed inside one.
            const auto save = [&](const std::function<void()> &before) {
                try {
                    if (before)
                        before();
                    con.beginTrans(true);
                    // The disk-full row inserts 2000 rows. Each row after the first carries 1000
                    // hex characters from randomblob(500), about 2 MB in all, which cannot fit in
                    // the two spare pages allowed below. Every other row inserts once.
                    for (int i = 0; i < (failure == QLatin1String("disk full") ? 2000 : 1); ++i)
                        con.execute(i == 0 ? insert
                                           : QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('X%1', "
                                                            "hex(randomblob(500)), 'Z')")
                                                 .arg(i));
                    // In the "commit while another program reads" row, the error is expected here
                    // while the other connection's read is still open.
                    con.commitTrans();
                } catch (const std::exception &e) {
                    shown = UserErrorText(e);
                }
                if (con.inTransaction())
                    con.rollbackTrans();
            };
            if (failure == QLatin1String("commit while another program reads")) {
                save([&] {
                    // Stepping onto the first row leaves the select open on the other connection.
                    QVERIFY(reading.exec(QStringLiteral("select * from conv")));
                    QVERIFY(reading.next());
                });
            } else if (failure == QLatin1String("begin while another program writes")) {
                // The other connection takes the write lock first, so con's begin meets it, as the
                // row name says.
                save([&] { QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE"))); });
            } else if (failure == QLatin1String("disk full")) {
                save([&] {
                    QSqlQuery(con.database()).exec(QStringLiteral("PRAGMA max_page_count = 1"));
                    QSqlQuery pages(con.database());
                    pages.exec(QStringLiteral("PRAGMA page_count"));
                    pages.next();
                    // Current size of the database in pages.
                    const int count = pages.value(0).toInt();
                    pages.finish();
                    // Caps the database two pages above its current size; 40 pages, for example,
                    // give a cap of 42. The big inserts then fail with SQLite's full-database
                    // error.
                    QSqlQuery(con.database()).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(count + 2));
                });
            } else if (failure == QLatin1String("read-only catalogue")) {
                // Forbids every write on con, which gives the read-only error without touching
                // file permissions.
                save([&] { QSqlQuery(con.database()).exec(QStringLiteral("PRAGMA query_only = 1")); });
            } else if (failure == QLatin1String("refused by the data")) {
                save([&] {
                    // The trigger is created before the save begins. It aborts each insert into
                    // conv with the text the expected refused message carries after its newline.
                    con.execute(QStringLiteral("create trigger lockconv before insert on conv begin select "
                                               "raise(abort, 'conv bloqueada'); end"));
                });
            } else {
                // The day file's name taken by a folder: the write fails with the system's reason.
                AuditTrail audit;
                // The audit writes into the row's own folder, where the directory made next takes
                // the name of today's file.
                audit.setFolder(dir.path());
                audit.setEnabled(true);
                // Only the last section of the day file's name is used, since mkdir creates it
                // inside dir.
                QVERIFY(QDir(dir.path()).mkdir(audit.dayFileName(QDate::currentDate()).section(QLatin1Char('/'), -1)));
                // The audit steps run inside a transaction on con. The text to show is read from
                // level afterwards, not from an exception.
                con.beginTrans(true);
                audit.begin();
                audit.record(insert);
                audit.stage(con.database());
                con.commitTrans();
                shown = audit.level(con.database());
            }
            // Closes the open read before rolling back and closing the other connection.
            reading.finish();
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        // Puts the Portuguese texts back once the row is done, so no other language is left in the
        // shared statics.
        useLanguage(QStringLiteral("BR"));
        // startsWith leaves room for the system's reason after the audit text. On failure, the
        // shown text is printed.
        QVERIFY2(shown.startsWith(expected), qPrintable(shown));
        // Neither the statement nor sqlite's own words for what failed.
        for (const char *english :
             {"insert", "database is locked", "database or disk is full", "readonly", "not permitted"})
            QVERIFY2(!shown.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(shown));
    }

    // Exceptions that are not database errors, both the platform Exception and std::runtime_error,
    // come back with their message untouched.
    void otherErrorsKeepTheirText()
    {
        QCOMPARE(UserErrorText(Exception(QStringLiteral("Campo 'x' não encontrado."))),
                 QStringLiteral("Campo 'x' não encontrado."));
        QCOMPARE(UserErrorText(std::runtime_error("boom")), QStringLiteral("boom"));
    }
};

// No widgets are involved, so a core application is enough.
QTEST_GUILESS_MAIN(TestUserErrors)
#include "tst_usererrors.moc"
