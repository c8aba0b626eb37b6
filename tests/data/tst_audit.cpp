// Statements, transactions and the day's audit file.
#include <QDate>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/DataModule.h"

#include "tests/data/Fixture.h"

#include "FullDisk.h"

namespace {

// A missing or unreadable file reads as empty, so "no file" and "no lines" compare alike in the
// checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// At the first "synced" step, a file size limit so small that the catalogue's journal cannot be
// written: the disk is full right after the day file got its lines.
std::unique_ptr<FileSizeLimit> g_fullAfterAppend;
// Installed as AuditTrail::StepHook. It acts only at the named step and only once, because an
// existing limit blocks a second one. The limit lasts until the test resets g_fullAfterAppend.
void fillDiskAfterAppend(const char *step)
{
    if (qstrcmp(step, "synced") == 0 && !g_fullAfterAppend)
        g_fullAfterAppend = std::make_unique<FileSizeLimit>(1);
}

QString price(TDMM &dm, const QString &oem)
{
    std::unique_ptr<ClientDataSet> ds(dm.NewDataSet());
    ds->setCommandText(QStringLiteral("select preco from conv where oem = :o"));
    ds->fetchParams();
    ds->setParam(QStringLiteral("o"), oem);
    ds->open();
    return ds->isEmpty() ? QStringLiteral("<none>") : ds->fieldText(QStringLiteral("preco"));
}

} // namespace

// Each test calls start() for a fresh folder and module. The global DMM is set alongside m_dm and
// cleared in cleanup before the module is destroyed, so the global never points at a dead module.
class TestAudit : public QObject {
    Q_OBJECT

    std::unique_ptr<InstallFolder> m_folder;
    // Declared after m_folder, so even default destruction drops the module before its folder;
    // cleanup does the same explicitly.
    std::unique_ptr<TDMM> m_dm;

    // Today's day file in the folder the module's audit currently uses; setFolder moves it.
    QString auditFile() const { return m_dm->Audit().dayFileName(QDate::currentDate()); }

    // The first value of a query on the program's connection.
    QString scalar(const QString &sql) const
    {
        QSqlQuery q(m_dm->GetConnection()->database());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }

    // With maintenance true, the configuration holds Deploy FALSE, and the tests show that
    // statements are then recorded. With false, the body is empty and no day file appears.
    void start(bool maintenance)
    {
        // The old module goes first, while its folder still exists.
        m_dm.reset();
        m_folder = std::make_unique<InstallFolder>();
        m_folder->writeConfig(maintenance ? "<Deploy>FALSE</Deploy>\n" : "");
        m_folder->buildCatalogue();
        m_dm = std::make_unique<TDMM>(m_folder->path());
        DMM = m_dm.get();
        // A QVERIFY2 failure inside this void helper returns only from start; the calling test
        // goes on.
        QVERIFY2(m_dm->GetConnection()->connected(), qPrintable(m_dm->StartError()));
        m_dm->ExecSQL(
            QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco) values ('Zeta', 'Z1', 'K1', '1')"));
        // The seed insert is itself recorded in maintenance mode; removing its line lets every
        // test begin with no day file.
        QFile::remove(auditFile());
    }

private Q_SLOTS:
    // The global first, then the module, then the folder that holds its files.
    void cleanup()
    {
        DMM = nullptr;
        m_dm.reset();
        m_folder.reset();
    }

    void endUserModeWritesNoFile()
    {
        start(false);
        // The update applies normally; nothing is recorded.
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '5' where oem = 'Zeta'"));
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("5"));
        QVERIFY(!QFileInfo::exists(auditFile()));
    }

    void lineFormAndEncoding()
    {
        // A line is the statement as given, with ç written as the single byte 0xE7, ended by CR
        // LF. The file is named QuilvestaAudit_ followed by the date as yyyyMMdd.
        start(true);
        m_dm->ExecSQL(QStringLiteral("update conv set preco = 'Peça 10' where oem = 'Zeta'"));
        QCOMPARE(readAll(auditFile()), QByteArray("update conv set preco = 'Pe\xe7"
                                                  "a 10' where oem = 'Zeta'\r\n"));
        QCOMPARE(
            QFileInfo(auditFile()).fileName(),
            QStringLiteral("QuilvestaAudit_%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    }

    // Only a byte-exact repeat of the line just before is dropped. Any difference, even letter
    // case alone, is written, and so is a value set back after another statement.
    void repetitions_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("expectedLines");
        const QString s10 = QStringLiteral("update conv set preco = '10' where oem = 'Zeta'");
        const QString s12 = QStringLiteral("update conv set preco = '12' where oem = 'Zeta'");
        const QString lower = QStringLiteral("update aplic set modelo = 'Uno mille' where id = 1");
        const QString upper = QStringLiteral("update aplic set modelo = 'Uno Mille' where id = 1");
        QTest::newRow("same statement twice in a row") << QStringList {s10, s10} << QStringList {s10};
        QTest::newRow("letter-case correction is kept") << QStringList {lower, upper} << QStringList {lower, upper};
        QTest::newRow("letter case set back is kept")
            << QStringList {lower, upper, lower} << QStringList {lower, upper, lower};
        QTest::newRow("whole statement in other case is kept")
            << QStringList {s10, s10.toUpper()} << QStringList {s10, s10.toUpper()};
        QTest::newRow("value set back is kept") << QStringList {s10, s12, s10} << QStringList {s10, s12, s10};
    }

    void repetitions()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, expectedLines);
        start(true);
        for (const QString &s : statements)
            m_dm->ExecSQL(s);
        // Expected lines are joined with CR LF and end with one more; fromLatin1 matches the
        // file's single-byte encoding.
        QCOMPARE(QString::fromLatin1(readAll(auditFile())),
                 expectedLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    void repetitionAcrossRunsIsSeen()
    {
        start(true);
        const QString s = QStringLiteral("update conv set preco = '7' where oem = 'Zeta'");
        m_dm->ExecSQL(s);
        // A new start of the program on the same day knows the file's last line.
        const QString folder = m_folder->path();
        m_dm.reset();
        m_dm = std::make_unique<TDMM>(folder);
        DMM = m_dm.get();
        m_dm->ExecSQL(s);
        // The second run's identical statement counts as a repeat and adds nothing.
        QCOMPARE(readAll(auditFile()), s.toLatin1() + "\r\n");
    }

    void committedTransactionIsRecordedInOrder()
    {
        start(true);
        // The second BeginTrans is absorbed, so the first CommitTrans ends the transaction.
        m_dm->BeginTrans();
        m_dm->BeginTrans(); // no nesting
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '1' where oem = 'Zeta'"));
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '2' where oem = 'Zeta'"));
        // Inside the transaction nothing reaches the day file; it may not even exist yet.
        QVERIFY(!QFileInfo::exists(auditFile()) || readAll(auditFile()).isEmpty());
        m_dm->CommitTrans();
        m_dm->CommitTrans(); // nothing open: nothing happens
        // Both lines arrive at commit, in the order the statements ran.
        QCOMPARE(readAll(auditFile()), QByteArray("update conv set preco = '1' where oem = 'Zeta'\r\n"
                                                  "update conv set preco = '2' where oem = 'Zeta'\r\n"));
    }

    void rolledBackTransactionLeavesNoLine()
    {
        start(true);
        m_dm->BeginTrans();
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '99' where oem = 'Zeta'"));
        // Rollback discards both the change (the price is back to the seed 1) and the lines
        // waiting for it. The second RollbackTrans, with nothing open, must not throw.
        m_dm->RollbackTrans();
        m_dm->RollbackTrans();
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1"));
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void failingStatementIsNotRecorded()
    {
        start(true);
        try {
            m_dm->ExecSQL(QStringLiteral("update nosuchtable set x = 1"));
            QFAIL("no error");
        } catch (const Exception &e) {
            // The error message must name the table, and a failing statement leaves no line.
            QVERIFY2(e.message().contains(QLatin1String("nosuchtable")), qPrintable(e.message()));
        }
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void statementWithLineBreakIsRefused()
    {
        // Recorded, it would split into lines that a replay runs one by one.
        start(true);
        // The line break sits inside a quoted value, yet the statement is refused before it runs:
        // the price stays 1 and no line is written.
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->ExecSQL(QStringLiteral(
                                                "update conv set preco = 'x\ndelete from filtro' where oem = 'Zeta'")));
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1"));
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void pictureBlock()
    {
        start(true);
        const QString block = QStringLiteral("DEL:foto1.jpg\nUPD:foto2.jpg\n");
        // AuditLines takes LF-ended lines, writes each with CR LF and closes the block with an
        // empty line. Two identical blocks in a row are both kept, unlike repeated statements.
        AuditLines(block);
        AuditLines(block);
        QCOMPARE(readAll(auditFile()),
                 QByteArray("DEL:foto1.jpg\r\nUPD:foto2.jpg\r\n\r\nDEL:foto1.jpg\r\nUPD:foto2.jpg\r\n\r\n"));
    }

    // An INSERT adds a row each time it runs: the same one twice in a row is two lines, in one
    // save and across saves.
    void repeatedInsertIsKept()
    {
        // Leading spaces and letter case reach the file as given. All four runs take effect, and
        // the count of four rows shows it.
        start(true);
        const QString s = QStringLiteral("INSERT INTO filtroimagem (codigo,ImagemFoto) VALUES('K1','a.png')");
        m_dm->BeginTrans();
        m_dm->ExecSQL(s);
        m_dm->ExecSQL(s);
        m_dm->CommitTrans();
        m_dm->ExecSQL(QStringLiteral("  ") + s.toLower());
        m_dm->ExecSQL(QStringLiteral("  ") + s.toLower());
        QCOMPARE(readAll(auditFile()), (s + QStringLiteral("\r\n") + s + QStringLiteral("\r\n  ") + s.toLower()
                                        + QStringLiteral("\r\n  ") + s.toLower() + QStringLiteral("\r\n"))
                                           .toLatin1());
        QCOMPARE(scalar(QStringLiteral("select count(*) from filtroimagem where codigo = 'K1'")), QStringLiteral("4"));
    }

    // A last line without its line end (cut by a tool, edited by hand) is ended before the next
    // save's lines, which would be glued to it otherwise.
    void unfinishedLastLineIsEnded_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("ended");
        const QByteArray line = "update conv set preco = '9' where oem = 'Zeta' and 8195 = 8195";
        // `ended` is what must be added first. No ending gets CR LF and a lone CR gets LF. A bare
        // LF counts as ended and is left alone.
        QTest::newRow("no line end") << line << QByteArray("\r\n");
        QTest::newRow("carriage return only") << line + "\r" << QByteArray("\n");
        QTest::newRow("line feed only") << line + "\n" << QByteArray();
        QTest::newRow("ended") << line + "\r\n" << QByteArray();
    }
    void unfinishedLastLineIsEnded()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, ended);
        start(true);
        // Puts back, with the row's bytes, the day file that start() removed.
        m_folder->writeRaw(QFileInfo(auditFile()).fileName(), before);
        const QString s = QStringLiteral("update conv set preco = '10' where oem = 'Zeta'");
        m_dm->ExecSQL(s);
        QCOMPARE(readAll(auditFile()), before + ended + s.toLatin1() + "\r\n");
    }

    // The file changed by hand while lines waited for it: they start a line of their own all
    // the same.
    void fileCutWhileLinesWait()
    {
        start(true);
        // A no-op handler, so the write failure is reported nowhere.
        m_dm->AuditProblem = [](const QString &) {};
        // A directory at the day file's path makes the write fail, which leaves the line waiting.
        QVERIFY(QDir().mkpath(auditFile()));
        const QString s = QStringLiteral("update conv set preco = '11' where oem = 'Zeta'");
        m_dm->ExecSQL(s);
        QDir(auditFile()).removeRecursively();
        // The hand-made file has no line end. LevelAuditFile must end it before appending the
        // waiting line.
        m_folder->writeRaw(QFileInfo(auditFile()).fileName(), "update conv set preco = '1' where 1 = 1");
        m_dm->LevelAuditFile();
        QCOMPARE(readAll(auditFile()), "update conv set preco = '1' where 1 = 1\r\n" + s.toLatin1() + "\r\n");
    }

    // The outbox's numbers are never used again, even when it is empty.
    void outboxNumbersAreNotUsedAgain()
    {
        // Written lines leave audit_outbox, so it is empty. sqlite_sequence has a row only for an
        // AUTOINCREMENT table, and a positive seq shows that its numbering outlives the emptied
        // box.
        start(true);
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '12' where oem = 'Zeta'"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from audit_outbox")), QStringLiteral("0"));
        const int used = scalar(QStringLiteral("select seq from sqlite_sequence where name = 'audit_outbox'")).toInt();
        QVERIFY(used > 0);
        m_dm->AuditProblem = [](const QString &) {};
        QVERIFY(QFile::remove(auditFile()));
        QVERIFY(QDir().mkpath(auditFile())); // the next line waits
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '13' where oem = 'Zeta'"));
        // The waiting line gets used+1, not a number that was freed.
        QCOMPARE(scalar(QStringLiteral("select seq from audit_outbox")), QString::number(used + 1));
    }

    // A catalogue whose outbox an earlier version made (its numbers used again once it was
    // empty), with a line still waiting: the start carries the line over into an outbox whose
    // numbers are never used again, and writes it to the day file.
    void outboxOfAnEarlierVersionIsCarriedOver()
    {
        // Built by hand instead of start(), so the catalogue can be prepared before any module
        // opens it.
        m_dm.reset();
        m_folder = std::make_unique<InstallFolder>();
        m_folder->writeConfig("<Deploy>FALSE</Deploy>\n");
        m_folder->buildCatalogue();
        const QString waiting = QStringLiteral("update conv set preco = '14' where num_oem = 'N''X'");
        {
            // A separate connection creates the old table shape, without AUTOINCREMENT, and stores
            // one waiting row numbered 7 for today. It closes at the end of its scope, before the
            // module opens the file.
            Connection c;
            c.setDatabaseName(m_folder->file(QStringLiteral("Quilvesta.mdb")));
            c.open();
            QSqlQuery q(c.database());
            QVERIFY(q.exec(QStringLiteral("create table audit_outbox (seq integer primary key, day text not null, "
                                          "position integer not null, lines blob not null)")));
            q.prepare(QStringLiteral("insert into audit_outbox values (7, ?, 0, ?)"));
            q.addBindValue(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            q.addBindValue(waiting.toLatin1() + "\r\n");
            QVERIFY(q.exec());
        }
        m_dm = std::make_unique<TDMM>(m_folder->path());
        DMM = m_dm.get();
        QVERIFY2(m_dm->GetConnection()->connected(), qPrintable(m_dm->StartError()));
        // The rebuilt table's SQL must carry AUTOINCREMENT; the message shows the SQL found.
        QVERIFY2(scalar(QStringLiteral("select sql from sqlite_master where name = 'audit_outbox'"))
                     .contains(QLatin1String("autoincrement"), Qt::CaseInsensitive),
                 qPrintable(scalar(QStringLiteral("select sql from sqlite_master where name = 'audit_outbox'"))));
        QCOMPARE(readAll(auditFile()), waiting.toLatin1() + "\r\n");
        QCOMPARE(scalar(QStringLiteral("select count(*) from audit_outbox")), QStringLiteral("0"));
        // The numbers go on from the carried line's.
        QCOMPARE(scalar(QStringLiteral("select seq from sqlite_sequence where name = 'audit_outbox'")),
                 QStringLiteral("7"));
        const QString next = QStringLiteral("update conv set preco = '15' where num_oem = 'N''X'");
        m_dm->ExecSQL(next);
        QCOMPARE(scalar(QStringLiteral("select seq from sqlite_sequence where name = 'audit_outbox'")),
                 QStringLiteral("8"));
        QCOMPARE(readAll(auditFile()), (waiting + QStringLiteral("\r\n") + next + QStringLiteral("\r\n")).toLatin1());
    }

    // The lines reached the day file, but the outbox's note of them cannot be deleted (the disk
    // is full right after the append): the box says that the file holds them, and they are not
    // written again when the note is cleared at the next chance.
    void outboxNoteThatCannotBeCleared()
    {
        // The module is built by start() as usual, and every report is collected.
        start(true);
        QStringList problems;
        m_dm->AuditProblem = [&problems](const QString &message) { problems << message; };
        const QString s1 = QStringLiteral("update conv set preco = '15' where oem = 'Zeta'");
        // The hook fires inside the write path and is cleared right after, so no later statement
        // trips it. The limit is read and dropped before any QVERIFY can return early and leave it
        // in force.
        AuditTrail::StepHook = fillDiskAfterAppend;
        m_dm->ExecSQL(s1);
        AuditTrail::StepHook = nullptr;
        const bool filled = bool(g_fullAfterAppend);
        g_fullAfterAppend.reset();
        QVERIFY(filled);
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("15"));
        // Exactly one report. It names the day file and carries the already-written wording, but
        // not the other phrase the check excludes.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.at(0).contains(QStringLiteral("já estão no arquivo de auditoria")),
                 qPrintable(problems.at(0)));
        QVERIFY2(problems.at(0).contains(QFileInfo(auditFile()).fileName()), qPrintable(problems.at(0)));
        QVERIFY2(!problems.at(0).contains(QStringLiteral("será completado")), qPrintable(problems.at(0)));
        QCOMPARE(readAll(auditFile()), s1.toLatin1() + "\r\n");
        // The line is in the file, and its note still stays in the box.
        QCOMPARE(scalar(QStringLiteral("select count(*) from audit_outbox")), QStringLiteral("1"));

        // The next chance clears the note and writes nothing twice.
        const QString s2 = QStringLiteral("update conv set preco = '16' where oem = 'Zeta'");
        // The next save clears the stale note without writing s1 again, then adds s2.
        m_dm->ExecSQL(s2);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(readAll(auditFile()), (s1 + QStringLiteral("\r\n") + s2 + QStringLiteral("\r\n")).toLatin1());
        QCOMPARE(scalar(QStringLiteral("select count(*) from audit_outbox")), QStringLiteral("0"));
    }

    void unwritableDayFileCatchesUp()
    {
        start(true);
        QStringList problems;
        m_dm->AuditProblem = [&problems](const QString &message) { problems << message; };
        // A folder in the way of the day file: it cannot be written, not even by root.
        QVERIFY(QDir().mkpath(auditFile()));
        const QString s3 = QStringLiteral("update conv set preco = '3' where oem = 'Zeta'");
        m_dm->ExecSQL(s3);
        // Saved; the box says which file failed and why.
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("3"));
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.at(0).contains(QFileInfo(auditFile()).fileName()), qPrintable(problems.at(0)));
        // The report must carry the real reason for the failure, not the generic text.
        QVERIFY2(!problems.at(0).contains(QLatin1String("Unknown error")), qPrintable(problems.at(0)));
        // Removing the folder frees the path for the catch-up.
        QDir(auditFile()).removeRecursively();

        // The next save writes what waited first, then its own line.
        const QString s4 = QStringLiteral("update conv set preco = '4' where oem = 'Zeta'");
        m_dm->ExecSQL(s4);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(readAll(auditFile()), (s3 + QStringLiteral("\r\n") + s4 + QStringLiteral("\r\n")).toLatin1());
    }

    // Another copy of the program holds the catalogue's write lock past the busy timeout: the
    // lines wait without a word, and the next level writes them.
    void levelWhileAnotherCopyHoldsTheLock()
    {
        start(true);
        QStringList problems;
        m_dm->AuditProblem = [&problems](const QString &message) { problems << message; };
        // Blocks the day file so the line is left waiting, with its one report.
        QVERIFY(QDir().mkpath(auditFile()));
        const QString s = QStringLiteral("update conv set preco = '17' where oem = 'Zeta'");
        m_dm->ExecSQL(s);
        QCOMPARE(problems.size(), 1);
        QDir(auditFile()).removeRecursively();
        Connection other;
        other.setDatabaseName(m_folder->file(QStringLiteral("Quilvesta.mdb")));
        other.open();
        QSqlQuery hold(other.database());
        // begin immediate takes the catalogue's write lock on the other connection. The level then
        // gives up quietly: no new report and no file.
        QVERIFY(hold.exec(QStringLiteral("begin immediate")));
        m_dm->LevelAuditFile();
        QCOMPARE(problems.size(), 1);
        QVERIFY(!QFileInfo::exists(auditFile()));
        QVERIFY(hold.exec(QStringLiteral("rollback")));
        // Once rollback releases the lock, the same call writes the line, and there is still no
        // new report.
        m_dm->LevelAuditFile();
        QCOMPARE(problems.size(), 1);
        QCOMPARE(readAll(auditFile()), s.toLatin1() + "\r\n");
    }

    // A line still waiting when the module is destroyed is written by the next module's start,
    // without any save.
    void waitingLinesAreWrittenAtStart()
    {
        start(true);
        m_dm->AuditProblem = [](const QString &) {};
        QVERIFY(QDir().mkpath(auditFile()));
        const QString s = QStringLiteral("update conv set preco = '6' where oem = 'Zeta'");
        m_dm->ExecSQL(s);
        QDir(auditFile()).removeRecursively();
        const QString folder = m_folder->path();
        m_dm.reset();
        m_dm = std::make_unique<TDMM>(folder);
        DMM = m_dm.get();
        QCOMPARE(readAll(auditFile()), s.toLatin1() + "\r\n");
    }

    // Rows come from addFullDiskRows. Their tmpfs flag chooses a really full filesystem or a file
    // size limit.
    void fullDiskLeavesNoPartOfALine_data() { addFullDiskRows(); }
    void fullDiskLeavesNoPartOfALine()
    {
        QFETCH(bool, tmpfs);
        start(true);
        QStringList problems;
        m_dm->AuditProblem = [&problems](const QString &message) { problems << message; };
        const QString s1 = QStringLiteral("update conv set preco = '1a' where oem = 'Zeta'");
        const QString s2 = QStringLiteral("INSERT INTO filtro (codigo,id_lang,original) VALUES('ZZ',0,'x')");
        m_dm->ExecSQL(s1);
        // The day file as it stands before the disk runs short.
        const QByteArray before = readAll(auditFile());
        // The catalogue stays where it is; the day file goes to a full disk or meets the limit.
        std::unique_ptr<Tmpfs> disk;
        std::unique_ptr<FileSizeLimit> limit;
        if (tmpfs) {
            disk = std::make_unique<Tmpfs>(m_folder->file(QStringLiteral("full")));
            if (!disk->mounted)
                QSKIP("no tmpfs without the super-user");
            // Only the audit folder moves; the catalogue and its journal keep their room.
            m_dm->Audit().setFolder(disk->path);
            QFile f(m_dm->Audit().dayFileName(QDate::currentDate()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One whole page, so the next line needs a page the full disk lacks (a blank line
            // is nothing to a replay).
            f.write(before + QByteArray(4096 - before.size() - 2, ' ') + "\r\n");
            f.close();
            disk->fill();
        } else {
            QFile f(auditFile());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Room for a few bytes of the next line only; the catalogue file lies below the limit.
            const qint64 at =
                qMax<qint64>(QFileInfo(m_folder->file(QStringLiteral("Quilvesta.mdb"))).size(), 1 << 20) * 4;
            f.resize(at);
            // A whole line, so nothing but the limit stands between the file and the next lines.
            f.seek(at - 2);
            f.write("\r\n");
            f.close();
            // Ten bytes of room, fewer than either line, so a partial write would show.
            limit = std::make_unique<FileSizeLimit>(at + 10);
        }
        const QByteArray full = readAll(auditFile());
        m_dm->BeginTrans();
        m_dm->ExecSQL(s2);
        m_dm->ExecSQL(s1);
        m_dm->CommitTrans();
        // The transaction committed, yet no byte of either line reached the file.
        QCOMPARE(readAll(auditFile()), full);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.at(0).contains(QLatin1String("QuilvestaAudit_")), qPrintable(problems.at(0)));
        QVERIFY2(!problems.at(0).contains(QLatin1String("Unknown error")), qPrintable(problems.at(0)));
        // The commit stands: s2 ran, and s1 set the price it already had.
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1a"));

        // Room again: the waiting lines follow, whole and once.
        limit.reset();
        if (disk)
            QFile::remove(disk->path + QStringLiteral("/filler"));
        m_dm->LevelAuditFile();
        QCOMPARE(readAll(auditFile()), full + (s2 + QStringLiteral("\r\n") + s1 + QStringLiteral("\r\n")).toLatin1());
        // A second level finds nothing waiting. The size is only the two lines plus their two CR
        // LF, 4 bytes.
        m_dm->LevelAuditFile();
        QCOMPARE(readAll(auditFile()).size(), full.size() + s2.size() + s1.size() + 4);
    }

    // The catalogue file cannot grow: the save fails whole, and the day file names nothing of it.
    void fullDiskForTheCatalogueKeepsBothAsTheyWere()
    {
        start(true);
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '2' where oem = 'Zeta'"));
        const QByteArray before = readAll(auditFile());
        const auto bulk = [this] {
            std::unique_ptr<ClientDataSet> ds(m_dm->NewDataSet());
            ds->setCommandText(QStringLiteral("select count(*) from conv where oem = 'Bulk'"));
            ds->open();
            return ds->fieldValue(0).toInt();
        };
        {
            // The limit is the catalogue's present size, so any growth of it fails. The limit ends
            // with this scope, before the checks.
            FileSizeLimit limit(QFileInfo(m_folder->file(QStringLiteral("Quilvesta.mdb"))).size());
            try {
                m_dm->BeginTrans();
                // 400 rows with 200-character prices, about 80 KB, so the batch has to grow the
                // catalogue file.
                for (int i = 0; i < 400; ++i)
                    m_dm->ExecSQL(QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco) values ('Bulk', "
                                                 "'N%1', 'K1', '%2')")
                                      .arg(i)
                                      .arg(QString(200, QLatin1Char('p'))));
                m_dm->CommitTrans();
                QFAIL("saved");
            } catch (const Exception &) {
                // The failure can surface at any insert or at commit. Rolling back here must leave
                // no transaction open, which is checked next.
                m_dm->RollbackTrans();
            }
        }
        QVERIFY(!m_dm->GetConnection()->inTransaction());
        QCOMPARE(bulk(), 0);
        // No line of the failed batch reached the day file.
        QCOMPARE(readAll(auditFile()), before);
        const QString next = QStringLiteral("update conv set preco = '3' where oem = 'Zeta'");
        m_dm->ExecSQL(next);
        // The following save is recorded as usual.
        QCOMPARE(readAll(auditFile()), before + next.toLatin1() + "\r\n");
    }

    void textOutsideTheCodePageIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("character");
        // The error names the offending character in quotes. A control character has no visible
        // form, so it is named by its U+ code instead.
        QTest::newRow("Cyrillic") << QStringLiteral("\u0416\u04161") << QStringLiteral("\"\u0416\"");
        QTest::newRow("after Latin text") << QStringLiteral("Pe\u00e7a \u0414\u04141") << QStringLiteral("\"\u0414\"");
        QTest::newRow("outside the BMP") << QStringLiteral("x\U0001F600") << QStringLiteral("\"\U0001F600\"");
        // In the code page, but a station would refuse the line.
        QTest::newRow("NUL") << QStringLiteral("a\u0000b") << QStringLiteral("U+0000");
        QTest::newRow("control character") << QStringLiteral("a\u0001b") << QStringLiteral("U+0001");
        QTest::newRow("C1 control") << QStringLiteral("a\u0081b") << QStringLiteral("U+0081");
    }
    void textOutsideTheCodePageIsRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, character);
        start(true);
        try {
            m_dm->ExecSQL(QStringLiteral("update conv set preco = '%1' where oem = 'Zeta'").arg(text));
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(character), qPrintable(e.message()));
        }
        // The picture-block path refuses the same text.
        QVERIFY_THROWS_EXCEPTION(Exception, AuditLines(QStringLiteral("UPD:%1.jpg\n").arg(text)));
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1"));
        QVERIFY(readAll(auditFile()).isEmpty());
        // The code page's own characters above Latin-1 pass.
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '\u20ac 5' where oem = 'Zeta'"));
        // U+20AC is a single byte in the code page, so the file gets that one byte.
        QCOMPARE(readAll(auditFile()), QByteArray("update conv set preco = '\x80 5' where oem = 'Zeta'\r\n"));
    }

    // outer opens a transaction around the guard. commit calls the guard's commit. fail makes a
    // statement throw inside the guard's scope. lines counts CR LF in the day file.
    void transactionGuard_data()
    {
        QTest::addColumn<bool>("outer");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("lines");
        QTest::newRow("committed") << false << true << false << "8" << 1;
        QTest::newRow("scope left without commit") << false << false << false << "1" << 0;
        QTest::newRow("error leaves the scope") << false << true << true << "1" << 0;
        QTest::newRow("inside a running transaction, its owner commits") << true << false << false << "8" << 1;
    }

    // A guard that was not committed rolls back when its scope ends, and an exception leaving the
    // scope does the same. Inside a transaction already running, the guard neither commits nor
    // rolls back; the outer CommitTrans records the line.
    void transactionGuard()
    {
        QFETCH(bool, outer);
        QFETCH(bool, commit);
        QFETCH(bool, fail);
        QFETCH(QString, price);
        QFETCH(int, lines);
        start(true);
        if (outer)
            m_dm->BeginTrans();
        try {
            TransactionGuard transaction(m_dm.get());
            m_dm->ExecSQL(QStringLiteral("update conv set preco = '8' where oem = 'Zeta'"));
            if (fail)
                m_dm->ExecSQL(QStringLiteral("update nosuchtable set x = 1"));
            if (commit)
                transaction.commit();
        } catch (const Exception &) {
            QVERIFY(fail);
        }
        if (outer) {
            QVERIFY(m_dm->GetConnection()->inTransaction());
            m_dm->CommitTrans();
        }
        QVERIFY(!m_dm->GetConnection()->inTransaction());
        // The fetched local `price` hides the helper, so the helper is named with ::.
        QCOMPARE(::price(*m_dm, QStringLiteral("Zeta")), price);
        QCOMPARE(readAll(auditFile()).count("\r\n"), lines);
    }

    void failedSchemaUpgradeChangesNothing()
    {
        start(true);
        const auto tableSql = [this](const char *table) {
            std::unique_ptr<ClientDataSet> ds(m_dm->NewDataSet());
            ds->setCommandText(QStringLiteral("select sql from sqlite_master where type = 'table' and name = :t"));
            ds->fetchParams();
            ds->setParam(QStringLiteral("t"), QString::fromLatin1(table));
            ds->open();
            return ds->fieldText(QStringLiteral("sql"));
        };
        // Statement 5 names a column the catalogue lacks.
        m_dm->ExecSQL(QStringLiteral("alter table filtro drop column FUNCAO"));
        QFile::remove(auditFile());
        const QString conv = tableSql("conv");
        // The upgrade fails as a whole. Comparing conv's definition shows that no statement run
        // before the failing one remains, and the transaction is closed.
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->UpgradeSchema());
        QVERIFY(!m_dm->GetConnection()->inTransaction());
        QCOMPARE(tableSql("conv"), conv);
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void schemaUpgradeRunsAndKeepsData()
    {
        start(true);
        const QString before = price(*m_dm, QStringLiteral("Zeta"));
        // The start-up upgrade: eleven column changes, one audit line each.
        m_dm->UpgradeSchema();
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), before);
        // One CR LF per statement.
        QCOMPARE(readAll(auditFile()).count("\r\n"), 11);
        std::unique_ptr<ClientDataSet> ds(m_dm->NewDataSet());
        ds->setCommandText(QStringLiteral("select sql from sqlite_master where name = 'filtro'"));
        ds->open();
        // The upgraded filtro definition must hold a varchar(20) column.
        QVERIFY2(ds->fieldText(QStringLiteral("sql")).contains(QLatin1String("varchar(20)"), Qt::CaseInsensitive),
                 qPrintable(ds->fieldText(QStringLiteral("sql"))));
    }
};

QTEST_MAIN(TestAudit)
#include "tst_audit.moc"
