// The table and picture update against a loopback server and a sample catalogue.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/Audit.h"
#include "core/ConversionSearch.h"
#include "core/DataModule.h"
#include "core/StatementBuilder.h"

#include "tests/common/FullDisk.h"
#include "tests/data/Fixture.h"
#include "tests/support/FtpServer.h"

#include "update/TableUpdate.h"

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QString scalar(TDMM &dm, const QString &sql)
{
    QSqlQuery q(dm.GetConnection()->database());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// Every row of every table of the catalogue, in a fixed order; the maintenance station's
// audit outbox is its own.
QStringList dump(TDMM &dm)
{
    QStringList out;
    const QSqlDatabase db = dm.GetConnection()->database();
    QSqlQuery tables(db);
    tables.prepare(
        QStringLiteral("select name, sql from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                       "and name not like '%_fts%' and name <> ? and name <> 'quilvesta_scripts_aplicados' "
                       "order by name"));
    tables.addBindValue(QString::fromLatin1(AuditTrail::OutboxTable));
    tables.exec();
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        out << QStringLiteral("table ") + table + QStringLiteral(": ") + tables.value(1).toString();
        QSqlQuery rows(db);
        rows.exec(QStringLiteral("select * from \"%1\"").arg(table));
        QStringList lines;
        while (rows.next()) {
            QStringList values;
            for (int i = 0; i < rows.record().count(); ++i)
                values << (rows.value(i).isNull() ? QStringLiteral("<null>") : rows.value(i).toString());
            lines << values.join(QLatin1Char('|'));
        }
        lines.sort();
        out << lines;
    }
    return out;
}

QByteArray listLine(const char *kind, const QByteArray &file, qint64 size, const QDateTime &date)
{
    return QByteArray(kind) + '|' + file + '|' + QByteArray::number(size) + '|'
           + date.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
}

} // namespace

class TestTableUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<FtpServer> m_server;
    std::unique_ptr<InstallFolder> m_folder;
    std::unique_ptr<TDMM> m_dm;
    QTemporaryDir m_temp;

    void startCatalogue(bool maintenance)
    {
        m_dm.reset();
        m_folder = std::make_unique<InstallFolder>();
        m_folder->writeConfig(maintenance ? "<Deploy>FALSE</Deploy>\n" : "");
        m_folder->buildCatalogue();
        m_dm = std::make_unique<TDMM>(m_folder->path());
        DMM = m_dm.get();
        QVERIFY2(m_dm->GetConnection()->connected(), qPrintable(m_dm->StartError()));
        QVERIFY(!m_dm->CDROM());
    }

    UpdateServer server() const
    {
        UpdateServer s;
        s.ftp = m_server->options();
        return s;
    }

    QString picture(const QString &name) const { return m_folder->file(QStringLiteral("Imagens/") + name); }

    // Fetches the server's list and runs the update on the installation.
    UpdateOutcome run(QStringList *errorLines = nullptr)
    {
        const UpdateListFetch f = FetchUpdateList(server(), m_temp.path());
        AdoptUpdateList(f);
        UpdateCallbacks cb;
        cb.error = [errorLines](const QString &line) {
            if (errorLines)
                *errorLines << line;
        };
        TableAndPictureUpdate update(server(), UpdateTarget::fromDMM(*m_dm), cb);
        return update.UpdateTablesAndPictures(UpdateList);
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegionalSettings::current().shortDateFormat = QStringLiteral("dd/MM/yyyy");
        RegionalSettings::current().timeSeparator = QStringLiteral(":");
        m_server = std::make_unique<FtpServer>();
        QVERIFY2(m_server->start(), "the FTP server did not start");
    }

    void init() { QDir(QDir(m_server->root.path()).filePath(QStringLiteral("updt"))).removeRecursively(); }

    void cleanup()
    {
        DMM = nullptr;
        m_dm.reset();
        m_folder.reset();
    }

    void cleanupTestCase() { m_server.reset(); }

    void eachKindOfEntry()
    {
        startCatalogue(false);
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray newPicture(3000, 'n');
        m_server->put(QStringLiteral("updt/imagens/nova.jpg"), newPicture);
        m_server->put(QStringLiteral("updt/imagens/igual.jpg"), "server copy");
        m_server->put(QStringLiteral("updt/imagens/viaupd.jpg"), "fetched by UPD");
        m_server->put(QStringLiteral("updt/imagens/drop.jpg"), QByteArray(300000, 'd'));
        writeFile(picture(QStringLiteral("igual.jpg")), "local copy!"); // same size as the server's
        writeFile(picture(QStringLiteral("velha.jpg")), "to delete");
        writeFile(picture(QStringLiteral("drop.jpg")), "old picture");
        m_server->put(QStringLiteral("updt/script1.txt"),
                      "update conv set preco = 'Pe\xe7"
                      "a' where oem = 'Kestor'\r\n"
                      "\r\n"
                      "insert into conv (oem, num_oem, num_kvo, preco) values ('Zeta', 'Z1', 'K1', #01/02/2024#)\r\n"
                      "update nosuchtable set x = 1\r\n"
                      "DEL:velha.jpg\r\n"
                      "DEL:naoexiste.jpg\r\n"
                      "DEL:../Quilvesta.xml\r\n"
                      "UPD:viaupd.jpg\n"
                      "insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'Z1', 'K1')\r"
                      "alter table conv alter column preco varchar(30)\r\n");
        QByteArray list;
        list += listLine("_img", "nova.jpg", newPicture.size(), now) + "\r\n";
        // Same size, server date in the same minute as the local file: not fetched.
        list +=
            listLine("_img", "igual.jpg", 11, QFileInfo(picture(QStringLiteral("igual.jpg"))).lastModified()) + "\r\n";
        list += listLine("_img", "../../fora.jpg", 3, now) + "\r\n";
        list += listLine("_img", "faltando.jpg", 3, now) + "\r\n";
        list += listLine("_img", "drop.jpg", 300000, now) + "\r\n";
        list += listLine("_fu_", "script1.txt", 1, now) + "\r\n";
        list += listLine("_fu_", "semscript.txt", 1, now) + "\r\n";
        list += listLine("_xyz", "other", 1, now) + "\r\n";
        m_server->put(QStringLiteral("updt/update.txt"), list);

        QStringList shown;
        const UpdateOutcome o = run(&shown);
        QCOMPARE(shown, o.errors);
        QVERIFY(o.downloaded);
        QCOMPARE(readFile(picture(QStringLiteral("nova.jpg"))), newPicture);
        QCOMPARE(readFile(picture(QStringLiteral("igual.jpg"))), QByteArray("local copy!"));
        QCOMPARE(readFile(picture(QStringLiteral("viaupd.jpg"))), QByteArray("fetched by UPD"));
        QCOMPARE(readFile(picture(QStringLiteral("drop.jpg"))), QByteArray("old picture"));
        QVERIFY(!QFileInfo::exists(picture(QStringLiteral("velha.jpg"))));
        QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("Quilvesta.xml"))));
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("fora.jpg"))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select preco from conv where oem = 'Kestor' limit 1")),
                 QStringLiteral("Peça"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select preco from conv where oem = 'Zeta'")),
                 QStringLiteral("2024-01-02"));
        QVERIFY(scalar(*m_dm, QStringLiteral("select sql from sqlite_master where name = 'conv'"))
                    .contains(QLatin1String("varchar(30)")));
        QCOMPARE(
            o.failedStatements,
            (QStringList {QStringLiteral("update nosuchtable set x = 1"),
                          QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'Z1', 'K1')")}));
        const QString errors = o.errors.join(QLatin1Char('\n'));
        for (const char *expected :
             {"fora.jpg", "faltando.jpg", "drop.jpg", "semscript.txt", "nosuchtable", "../Quilvesta.xml"})
            QVERIFY2(errors.contains(QLatin1String(expected)), qPrintable(errors));
        // The script's refused picture name keeps it from counting as applied.
        QVERIFY2(errors.contains(QStringLiteral("script1.txt: imagens não atualizadas")), qPrintable(errors));
        QCOMPARE(o.errors.size(), 8);
        QCOMPARE(o.failedPictures, (QStringList {QStringLiteral("../../fora.jpg"), QStringLiteral("faltando.jpg"),
                                                 QStringLiteral("drop.jpg"), QStringLiteral("../Quilvesta.xml")}));
        QCOMPARE(UpdateClosingMessage(o, 1).kind, UpdateClosing::Failed);
        QCOMPARE(UpdateClosingMessage(o, 0).text,
                 QStringLiteral("A atualização terminou com 8 erro(s), 2 deles em comandos SQL. Veja a lista de erros. "
                                "Imagens não atualizadas: ../../fora.jpg, faltando.jpg, drop.jpg, ../Quilvesta.xml."));
        QVERIFY(UpdateClosingMessage(o, 1).text.endsWith(
            QLatin1String("Pictures not updated: ../../fora.jpg, faltando.jpg, drop.jpg, ../Quilvesta.xml.")));

        // The failed entries stay out of the local list, in the list's own format.
        QVERIFY(o.listReplaced);
        QVERIFY(!QFileInfo::exists(UpdateListFileName));
        const QList<QByteArray> lines = list.split('\n');
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))),
                 lines[0] + "\n" + lines[1] + "\n" + lines[7] + "\n");

        // Next run: only what failed is tried again; the missing picture now exists. The
        // script's statements stand from the first run: only its picture lines run again.
        m_server->put(QStringLiteral("updt/imagens/faltando.jpg"), "abc");
        const UpdateOutcome again = run();
        QCOMPARE(again.applied, 1);
        QCOMPARE(readFile(picture(QStringLiteral("faltando.jpg"))), QByteArray("abc"));
        QCOMPARE(again.failedStatements, QStringList());
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Zeta'")), QStringLiteral("1"));
    }

    void everythingAppliedAlready()
    {
        startCatalogue(false);
        m_server->put(QStringLiteral("updt/imagens/a.jpg"), "abc");
        m_server->put(QStringLiteral("updt/update.txt"),
                      listLine("_img", "a.jpg", 3, QDateTime::currentDateTime()) + "\r\n");
        const UpdateOutcome first = run();
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join(QLatin1Char('\n'))));
        QCOMPARE(UpdateClosingMessage(first, 0).kind, UpdateClosing::Success);
        const UpdateOutcome o = run();
        QVERIFY(!o.downloaded && o.errors.isEmpty() && o.listReplaced);
        const UpdateClosing closing = UpdateClosingMessage(o, 2);
        QCOMPARE(closing.kind, UpdateClosing::NothingNew);
        QCOMPARE(closing.text, QStringLiteral("No hay ninguna actualización disponible"));
    }

    void badLocalListOrNoServerListKeepsTheLocalList_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<bool>("serverList");
        QTest::newRow("malformed local list") << QByteArray("_img|a.jpg|x|y\r\n") << true;
        QTest::newRow("server list not fetched") << QByteArray("_img|a.jpg|3|01/02/2024 10:00\r\n") << false;
    }

    void badLocalListOrNoServerListKeepsTheLocalList()
    {
        QFETCH(QByteArray, local);
        QFETCH(bool, serverList);
        startCatalogue(false);
        writeFile(m_folder->file(QStringLiteral("update.txt")), local);
        m_server->put(QStringLiteral("updt/imagens/a.jpg"), "abc");
        if (serverList)
            m_server->put(QStringLiteral("updt/update.txt"),
                          listLine("_img", "a.jpg", 3, QDateTime::currentDateTime()) + "\r\n");
        const UpdateOutcome o = run();
        QCOMPARE(o.stopped, serverList);
        QVERIFY(!o.listReplaced && !o.downloaded);
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))), local);
        QVERIFY(!QFileInfo::exists(picture(QStringLiteral("a.jpg"))));
    }

    void appliedEntriesAreRecordedAtOnce()
    {
        startCatalogue(false);
        const QDateTime now = QDateTime::currentDateTime();
        m_server->put(QStringLiteral("updt/s1.txt"), "update conv set preco = '11' where oem = 'Kestor'\r\n");
        m_server->put(QStringLiteral("updt/s2.txt"), "update conv set preco = '22' where oem = 'Kestor'\r\n");
        const QByteArray l1 = listLine("_fu_", "s1.txt", 1, now), l2 = listLine("_fu_", "s2.txt", 1, now);
        m_server->put(QStringLiteral("updt/update.txt"), l1 + "\r\n" + l2 + "\r\n");
        AdoptUpdateList(FetchUpdateList(server(), m_temp.path()));
        // The run stops after the first script, as when the program is ended part-way.
        QByteArray seen;
        UpdateCallbacks cb;
        cb.entry = [&](int number, int) {
            if (number == 2)
                seen = readFile(m_folder->file(QStringLiteral("update.txt")));
        };
        TableAndPictureUpdate(server(), UpdateTarget::fromDMM(*m_dm), cb).UpdateTablesAndPictures(UpdateList);
        QCOMPARE(seen, l1 + "\r\n");
    }

    // A cancel stops the run at the next file or statement: the transfer of the moment is
    // abandoned and leaves the old file, the script of the moment is undone and not recorded,
    // and nothing after it is looked at. The local list keeps what came before, so the next
    // run applies the rest.
    void cancelStopsAtTheNextBoundary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("during a stalled picture") << "_img" << QByteArray();
        QTest::newRow("during a stalled picture of a script")
            << "_fu_"
            << QByteArray("insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'A1', 'K1')\r\n"
                          "UPD:parada.jpg\r\n"
                          "DEL:fica.jpg\r\n"
                          "insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'B1', 'K1')\r\n");
        // The failed statement's error asks for the cancel: the next statement must not run.
        QTest::newRow("between two statements")
            << "_fu_"
            << QByteArray("insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'A1', 'K1')\r\n"
                          "update nosuchtable set x = 1\r\n"
                          "DEL:fica.jpg\r\n"
                          "insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'B1', 'K1')\r\n");
    }

    void cancelStopsAtTheNextBoundary()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, script);
        startCatalogue(false);
        const QDateTime now = QDateTime::currentDateTime();
        m_server->put(QStringLiteral("updt/imagens/antes.jpg"), "before");
        m_server->put(QStringLiteral("updt/imagens/depois.jpg"), "after");
        m_server->put(QStringLiteral("updt/imagens/parada.jpg"), "new picture");
        m_server->put(QStringLiteral("updt/imagens/parada.jpg.stall"), QByteArray());
        writeFile(picture(QStringLiteral("parada.jpg")), "old");
        writeFile(picture(QStringLiteral("fica.jpg")), "stays");
        const bool isScript = kind == QLatin1String("_fu_");
        if (isScript)
            m_server->put(QStringLiteral("updt/s.txt"), script);
        const QByteArray before = listLine("_img", "antes.jpg", 6, now);
        const QByteArray middle =
            isScript ? listLine("_fu_", "s.txt", script.size(), now) : listLine("_img", "parada.jpg", 11, now);
        const QByteArray after = listLine("_img", "depois.jpg", 5, now);
        m_server->put(QStringLiteral("updt/update.txt"), before + "\r\n" + middle + "\r\n" + after + "\r\n");
        AdoptUpdateList(FetchUpdateList(server(), m_temp.path()));

        bool stop = false;
        QStringList started;
        UpdateCallbacks cb;
        cb.transferStarted = [&](const QString &file, qint64) {
            started << file;
            if (file == QLatin1String("parada.jpg"))
                stop = true;
        };
        cb.error = [&](const QString &) { stop = true; };
        cb.cancelled = [&] { return stop; };
        const UpdateOutcome o =
            TableAndPictureUpdate(server(), UpdateTarget::fromDMM(*m_dm), cb).UpdateTablesAndPictures(UpdateList);
        QVERIFY(o.cancelled);
        QCOMPARE(UpdateClosingMessage(o, 0).kind, UpdateClosing::Cancelled);
        QVERIFY(!started.contains(QStringLiteral("depois.jpg")));
        QCOMPARE(readFile(picture(QStringLiteral("antes.jpg"))), QByteArray("before"));
        QCOMPARE(readFile(picture(QStringLiteral("parada.jpg"))), QByteArray("old"));
        // No half file beside the old one.
        QCOMPARE(QDir(m_folder->file(QStringLiteral("Imagens")))
                     .entryList({QStringLiteral("parada*"), QStringLiteral("depois*")}, QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("parada.jpg")});
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Zeta'")), QStringLiteral("0"));
        // The lines after the cancel do not run.
        QCOMPARE(readFile(picture(QStringLiteral("fica.jpg"))), QByteArray("stays"));
        // No record, not even its table, made in the script's transaction.
        const QString recorded = scalar(*m_dm, QStringLiteral("select count(*) from %1").arg(AppliedScriptsTable));
        QVERIFY2(recorded == QLatin1String("0") || recorded == QLatin1String("<none>"), qPrintable(recorded));
        QVERIFY(!o.listReplaced);
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))), before + "\r\n");

        // The next run, with a server that sends, applies the rest.
        m_server->remove(QStringLiteral("updt/imagens/parada.jpg.stall"));
        const UpdateOutcome again = run();
        QVERIFY(!again.cancelled && again.listReplaced);
        const bool fetchesParada = !isScript || script.contains("UPD:parada.jpg");
        QCOMPARE(readFile(picture(QStringLiteral("parada.jpg"))), QByteArray(fetchesParada ? "new picture" : "old"));
        QCOMPARE(readFile(picture(QStringLiteral("depois.jpg"))), QByteArray("after"));
        QCOMPARE(QFileInfo::exists(picture(QStringLiteral("fica.jpg"))), !isScript);
        if (isScript)
            QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Zeta'")),
                     QStringLiteral("2"));
    }

    // The time-outs the program sets: a server that takes the connection and never speaks
    // ends the fetch with an error by itself.
    void serverThatNeverAnswers()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        m_dm.reset();
        m_folder = std::make_unique<InstallFolder>();
        m_folder->writeConfig("<FTPURL>127.0.0.1</FTPURL><FTPPORTA>" + QByteArray::number(silent.serverPort())
                              + "</FTPPORTA>");
        m_folder->buildCatalogue();
        m_dm = std::make_unique<TDMM>(m_folder->path());
        const UpdateServer s = UpdateServer::fromDMM(*m_dm);
        QCOMPARE(s.ftp.port, int(silent.serverPort()));
        const UpdateListFetch f = FetchUpdateList(s, m_temp.path());
        QVERIFY(!f.listFetched && f.entries.isEmpty());
        QVERIFY2(f.transferError.contains(QStringLiteral("não respondeu a tempo")), qPrintable(f.transferError));
        QVERIFY(QFileInfo::exists(f.fileName));
        QVERIFY(readFile(f.fileName).isEmpty());
    }

    // Only statements on the catalogue's own tables run; each refused line is listed like a
    // failed statement and the script's other statements stand.
    void scriptWritesOnlyTheCatalogue_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("refused");
        const QString other = m_temp.filePath(QStringLiteral("other.db"));
        QTest::newRow("attach") << QStringLiteral("ATTACH DATABASE '%1' AS x").arg(other) << true;
        QTest::newRow("attach in lower case") << QStringLiteral("attach '%1' as x").arg(other) << true;
        QTest::newRow("detach") << QStringLiteral("DETACH DATABASE main") << true;
        QTest::newRow("extension")
            << QStringLiteral("select load_extension('%1')").arg(m_temp.filePath(QStringLiteral("x.so"))) << true;
        QTest::newRow("extension in a statement")
            << QStringLiteral("update conv set preco = load_extension('x') where 0") << true;
        QTest::newRow("pragma") << QStringLiteral("PRAGMA writable_schema = ON") << true;
        QTest::newRow("pragma after a comment") << QStringLiteral("/* x */ pragma journal_mode = delete") << true;
        QTest::newRow("vacuum") << QStringLiteral("  VACUUM") << true;
        QTest::newRow("vacuum into a file") << QStringLiteral("vacuum into '%1'").arg(other) << true;
        QTest::newRow("commit of the replay's transaction") << QStringLiteral("COMMIT") << true;
        QTest::newRow("savepoint") << QStringLiteral("savepoint s") << true;
        QTest::newRow("the replay's own record")
            << QStringLiteral("insert into quilvesta_scripts_aplicados (linha) values ('x')") << true;
        QTest::newRow("trigger on the record")
            << QStringLiteral("create temp trigger t before insert on quilvesta_scripts_aplicados "
                              "begin select raise(ignore); end")
            << true;
        QTest::newRow("alter column of the record")
            << QStringLiteral("alter table quilvesta_scripts_aplicados alter column linha varchar(9)") << true;
        QTest::newRow("the day file's outbox")
            << QStringLiteral("delete from %1").arg(QString::fromLatin1(AuditTrail::OutboxTable)) << true;
        QTest::newRow("alter column shim")
            << QStringLiteral("alter table conv alter column preco varchar(30)") << false;
        QTest::newRow("new table and index") << QStringLiteral("create table nova (a varchar(10))") << false;
        QTest::newRow("full-text index kept up")
            << QStringLiteral("update conv set num_kvo = num_kvo || 'z' where oem = 'Kestor'") << false;
    }

    void scriptWritesOnlyTheCatalogue()
    {
        QFETCH(QString, line);
        QFETCH(bool, refused);
        startCatalogue(false);
        QFile::remove(m_temp.filePath(QStringLiteral("other.db")));
        // A station that was once a maintenance one keeps its outbox; scripts leave it alone.
        QSqlQuery(m_dm->GetConnection()->database())
            .exec(QStringLiteral("create table %1 (linha text)").arg(QString::fromLatin1(AuditTrail::OutboxTable)));
        const QStringList lines {
            QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')"), line,
            QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'D1', 'K1')")};
        TableAndPictureUpdate update(server(), UpdateTarget::fromDMM(*m_dm));
        QVERIFY(update.ReplayScript(QStringLiteral("s.txt"), lines, QStringLiteral("_fu_|s.txt|1|01/02/2024 10:00")));
        const UpdateOutcome &o = update.outcome();
        QCOMPARE(o.failedStatements, refused ? QStringList {line} : QStringList());
        if (refused) {
            QCOMPARE(o.errors.size(), 1);
            QVERIFY2(o.errors.first().startsWith(QLatin1String("s.txt: comando recusado: ")),
                     qPrintable(o.errors.first()));
            QVERIFY(o.errors.first().endsWith(line));
        }
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem in ('Antes', 'Depois')")),
                 QStringLiteral("2"));
        QVERIFY(!QFileInfo::exists(m_temp.filePath(QStringLiteral("other.db"))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(linha) from quilvesta_scripts_aplicados")),
                 QStringLiteral("_fu_|s.txt|1|01/02/2024 10:00"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("pragma writable_schema")), QStringLiteral("0"));
    }

    // A script is applied once whatever happens to the local list: the catalogue records it in
    // the script's own transaction. The script's UPDATE adds to a value and its INSERT would
    // be a second row, so a second application shows.
    void scriptAppliedExactlyOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("killed after the commit, list not written") << QStringLiteral("kill");
        QTest::newRow("killed just before the commit") << QStringLiteral("kill before commit");
        QTest::newRow("local list on a full disk") << QStringLiteral("full list disk");
        QTest::newRow("every write fails") << QStringLiteral("file size limit");
    }

    void scriptAppliedExactlyOnce()
    {
        QFETCH(QString, fault);
        startCatalogue(false);
        const QString once = QStringLiteral(
            "select count(*) || ' ' || (select preco from conv where rowid = 1) from conv where oem = 'Uma vez'");
        const QString before = scalar(*m_dm, QStringLiteral("select preco from conv where rowid = 1"));
        m_server->put(QStringLiteral("updt/s1.txt"),
                      "update conv set preco = 'x' || preco where rowid = 1\r\n"
                      "insert into conv (oem, num_oem, num_kvo) values ('Uma vez', 'U1', 'K1')\r\n");
        const QByteArray l1 = listLine("_fu_", "s1.txt", 1, QDateTime::currentDateTime());
        m_server->put(QStringLiteral("updt/update.txt"),
                      l1 + "\r\n" + listLine("_xyz", "other", 1, QDateTime::currentDateTime()) + "\r\n");
        AdoptUpdateList(FetchUpdateList(server(), m_temp.path()));
        UpdateTarget target = UpdateTarget::fromDMM(*m_dm);
        const QString listPath = target.localListPath;

        if (fault.startsWith(QLatin1String("kill"))) {
            // A child applies the script and is killed before its list could be written.
            const pid_t child = fork();
            if (child == 0) {
                if (fault == QLatin1String("kill before commit"))
                    AuditTrail::StepHook = [](const char *step) {
                        if (qstrcmp(step, "staged") == 0)
                            raise(SIGKILL);
                    };
                TDMM dm(m_folder->path());
                UpdateTarget t = UpdateTarget::fromDMM(dm);
                t.localListPath = m_folder->file(QStringLiteral("missing/update.txt"));
                UpdateCallbacks cb;
                cb.entry = [](int number, int) {
                    if (number == 2)
                        raise(SIGKILL);
                };
                TableAndPictureUpdate(server(), t, cb).UpdateTablesAndPictures(UpdateList);
                _exit(3);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            QVERIFY(!QFileInfo::exists(listPath));
            m_dm->Reconnect();
            if (fault == QLatin1String("kill before commit"))
                QCOMPARE(scalar(*m_dm, once), QStringLiteral("0 ") + before);
        } else if (fault == QLatin1String("full list disk")) {
            Tmpfs disk(m_temp.filePath(QStringLiteral("full")));
            if (!disk.mounted)
                QSKIP("no tmpfs can be mounted here");
            target.localListPath = disk.path + QStringLiteral("/update.txt");
            disk.fill();
            const UpdateOutcome o = TableAndPictureUpdate(server(), target).UpdateTablesAndPictures(UpdateList);
            QCOMPARE(o.applied, 2);
            QVERIFY(!o.listReplaced);
            QVERIFY2(o.errors.join(QLatin1Char('\n')).contains(QStringLiteral("Não foi possível gravar a lista local")),
                     qPrintable(o.errors.join(QLatin1Char('\n'))));
            // No half line is left behind.
            QCOMPARE(readFile(target.localListPath), QByteArray());
            // The disk still full: the next run finds the script recorded.
            const UpdateOutcome again = TableAndPictureUpdate(server(), target).UpdateTablesAndPictures(UpdateList);
            QCOMPARE(again.failedStatements, QStringList());
            QCOMPARE(scalar(*m_dm, once), QStringLiteral("1 x") + before);
        } else {
            UpdateOutcome o;
            {
                FileSizeLimit limit(0);
                o = TableAndPictureUpdate(server(), target).UpdateTablesAndPictures(UpdateList);
            }
            QVERIFY(!o.errors.isEmpty());
            QVERIFY(!o.listReplaced);
            m_dm->Reconnect();
            QCOMPARE(scalar(*m_dm, once), QStringLiteral("0 ") + before);
        }
        const UpdateOutcome o = run();
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(scalar(*m_dm, once), QStringLiteral("1 x") + before);
        QCOMPARE(readFile(listPath), l1 + "\r\n" + listLine("_xyz", "other", 1, UpdateList.at(1).Date) + "\r\n");
        // And the run after that applies nothing.
        QCOMPARE(run().applied, 0);
        QCOMPARE(scalar(*m_dm, once), QStringLiteral("1 x") + before);
    }

    // A picture of a script that fails keeps the script from counting as applied; the next
    // run fetches the picture without applying the statements again.
    void failedPictureOfAScriptIsFetchedAgain()
    {
        startCatalogue(false);
        // The sample catalogue has no record; the first replay makes it.
        QCOMPARE(scalar(*m_dm, QStringLiteral(
                                   "select count(*) from sqlite_master where name = 'quilvesta_scripts_aplicados'")),
                 QStringLiteral("0"));
        m_server->put(QStringLiteral("updt/s1.txt"),
                      "insert into conv (oem, num_oem, num_kvo) values ('Uma vez', 'U1', 'K1')\r\n"
                      "UPD:tarde.jpg\r\n");
        const QByteArray l1 = listLine("_fu_", "s1.txt", 1, QDateTime::currentDateTime());
        m_server->put(QStringLiteral("updt/update.txt"), l1 + "\r\n");
        const UpdateOutcome first = run();
        QCOMPARE(first.applied, 0);
        QCOMPARE(first.failedPictures, QStringList {QStringLiteral("tarde.jpg")});
        QVERIFY(UpdateClosingMessage(first, 2).text.endsWith(QStringLiteral("Imágenes no actualizadas: tarde.jpg.")));
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))), QByteArray());
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Uma vez'")), QStringLiteral("1"));

        // Nothing new on the server: tried again, and failing again.
        QCOMPARE(run().failedPictures, QStringList {QStringLiteral("tarde.jpg")});
        // The server mended.
        m_server->put(QStringLiteral("updt/imagens/tarde.jpg"), "late");
        const UpdateOutcome mended = run();
        QVERIFY2(mended.errors.isEmpty(), qPrintable(mended.errors.join(QLatin1Char('\n'))));
        QCOMPARE(mended.applied, 1);
        QCOMPARE(readFile(picture(QStringLiteral("tarde.jpg"))), QByteArray("late"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Uma vez'")), QStringLiteral("1"));
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))), l1 + "\r\n");
        QCOMPARE(run().applied, 0);
        // The schema upgrade runs on a catalogue that holds the record.
        m_dm->UpgradeSchema();
        QCOMPARE(scalar(*m_dm, QStringLiteral("select pendente from quilvesta_scripts_aplicados")),
                 QStringLiteral("0"));
    }

    // A script whose transaction the catalogue ends, or whose commit it refuses, is undone whole
    // and not recorded; the data module has no transaction left open, and a later run applies
    // the script once.
    void scriptTheCatalogueUndoes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("rolled back by a trigger") << QStringLiteral("trigger");
        QTest::newRow("catalogue full during a statement") << QStringLiteral("full statement");
        QTest::newRow("catalogue full at the commit") << QStringLiteral("full commit");
    }

    void scriptTheCatalogueUndoes()
    {
        QFETCH(QString, fault);
        startCatalogue(false);
        const QString entryLine = QStringLiteral("_fu_|s.txt|1|01/02/2024 10:00");
        const QString big = QStringLiteral(
            "insert into conv (oem, num_oem, num_kvo, preco) with recursive n(i) as (select 1 union all "
            "select i + 1 from n where i < 3000) select 'Grande', 'G' || i, 'K1', printf('%0400d', i) from n");
        QStringList lines {QStringLiteral("update conv set preco = 'novo' where rowid = 1"),
                           QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')")};
        if (fault == QLatin1String("trigger"))
            lines << QStringLiteral("create trigger desfaz before insert on conv when new.oem = 'Desfaz' begin "
                                    "select raise(rollback, 'desfeito'); end")
                  << QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Desfaz', 'D1', 'K1')");
        else
            lines << big;
        lines << QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'D2', 'K1')");
        const QStringList before = dump(*m_dm);
        const QString record =
            QStringLiteral("select count(*) from sqlite_master where name = 'quilvesta_scripts_aplicados'");
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (fault != QLatin1String("trigger")) {
                // A small page cache writes the new rows out during the statement; sqlite's
                // own keeps them for the commit.
                if (fault == QLatin1String("full statement"))
                    QSqlQuery(m_dm->GetConnection()->database()).exec(QStringLiteral("pragma cache_size = 2"));
                // Room for the record's table and the small statements, not for the big one.
                const qint64 room = 16 * scalar(*m_dm, QStringLiteral("pragma page_size")).toLongLong();
                limit = std::make_unique<FileSizeLimit>(
                    QFileInfo(m_folder->file(QStringLiteral("Quilvesta.mdb"))).size() + room);
            }
            TableAndPictureUpdate update(server(), UpdateTarget::fromDMM(*m_dm));
            QVERIFY(!update.ReplayScript(QStringLiteral("s.txt"), lines, entryLine));
            const QString errors = update.outcome().errors.join(QLatin1Char('\n'));
            QVERIFY2(errors.startsWith(QLatin1String("s.txt: ")), qPrintable(errors));
            if (fault != QLatin1String("full commit"))
                QVERIFY2(errors.contains(QStringLiteral("a transação foi desfeita pelo banco de dados")),
                         qPrintable(errors));
            QVERIFY(!m_dm->GetConnection()->inTransaction());
        }
        QCOMPARE(dump(*m_dm), before);
        QCOMPARE(scalar(*m_dm, record), QStringLiteral("0"));
        // The data module goes on as before.
        QCOMPARE(m_dm->ExecSQL(QStringLiteral("update conv set preco = 'depois' where rowid = 2")), 1);
        QVERIFY(!m_dm->GetConnection()->inTransaction());

        if (fault == QLatin1String("trigger"))
            return;
        TableAndPictureUpdate update(server(), UpdateTarget::fromDMM(*m_dm));
        QVERIFY2(update.ReplayScript(QStringLiteral("s.txt"), lines, entryLine),
                 qPrintable(update.outcome().errors.join(QLatin1Char('\n'))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(oem) from (select distinct oem from conv where oem "
                                              "in ('Antes', 'Grande', 'Depois') order by oem)")),
                 QStringLiteral("Antes,Depois,Grande"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Grande'")),
                 QStringLiteral("3000"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(linha) from quilvesta_scripts_aplicados")),
                 entryLine);
    }

    // A conversion search after a script that changed the catalogue's indexes plans by what the
    // catalogue now has: a plan through the dropped index table would fail, one through a
    // half-kept index would miss the rows changed after.
    void searchFollowsAScriptsSchema_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("entryLine");
        QTest::newRow("index table dropped")
            << QStringLiteral("drop table conv_fts") << QStringLiteral("_fu_|s.txt|1|01/02/2024 10:00");
        QTest::newRow("trigger dropped, script not recorded")
            << QStringLiteral("  DROP TRIGGER conv_fts_au") << QString();
    }

    void searchFollowsAScriptsSchema()
    {
        QFETCH(QString, line);
        QFETCH(QString, entryLine);
        startCatalogue(false);
        const auto search = [this](QString *statement) {
            std::unique_ptr<ClientDataSet> ds(m_dm->NewDataSet());
            ConversionSearch::prepare(ds.get(), QStringLiteral("KS "), 0);
            *statement = ds->commandText();
            try {
                ds->open();
            } catch (const Exception &e) {
                return QStringList {QStringLiteral("<failed> ") + e.message()};
            }
            QStringList numbers;
            for (ds->first(); !ds->eof(); ds->next())
                numbers << ds->fieldText(QStringLiteral("num_oem"));
            numbers.sort();
            return numbers;
        };
        QString statement;
        const QStringList before = search(&statement);
        QVERIFY(!before.isEmpty());
        QVERIFY(statement.contains(QLatin1String("conv_fts")));

        TableAndPictureUpdate update(server(), UpdateTarget::fromDMM(*m_dm));
        QVERIFY(update.ReplayScript(QStringLiteral("s.txt"), {line}, entryLine));
        QVERIFY2(update.outcome().errors.isEmpty(), qPrintable(update.outcome().errors.join(QLatin1Char('\n'))));
        QCOMPARE(search(&statement), before);
        QVERIFY2(!statement.contains(QLatin1String("conv_fts")), qPrintable(statement));
    }

    // A maintenance day's audit file, published as an update script and applied on an
    // end-user copy, gives the master's tables.
    void replicaEqualsMaster()
    {
        startCatalogue(true);
        writeFile(picture(QStringLiteral("velha.jpg")), "x");
        m_dm->BeginTrans();
        m_dm->ExecSQL(QStringLiteral(
            "insert into conv (oem, num_oem, num_kvo, preco, tipo) values ('Ômega', 'Ç-1', 'K 1', '9,5', 'A')"));
        m_dm->ExecSQL(QStringLiteral("update filtro set preco = 'R$ 12', obs1 = 'it''s' where id_lang = 1"));
        m_dm->ExecSQL(QStringLiteral("delete from aplic where id % 3 = 0"));
        m_dm->CommitTrans();
        m_dm->ExecSQL(QStringLiteral("alter table filtro alter column obs2 varchar(60)"));
        m_dm->ExecSQL(QStringLiteral(
            "insert into FiltroImagem (codigo, Descricao, ImagemFoto) values ('F1', 'Nova', 'nova.jpg')"));
        AuditLines(QStringLiteral("DEL:velha.jpg\r\nUPD:nova.jpg\r\n"));
        const QString auditFile = m_dm->Audit().dayFileName(QDate::currentDate());
        const QByteArray script = readFile(auditFile);
        QVERIFY(script.contains("DEL:velha.jpg\r\nUPD:nova.jpg\r\n\r\n"));
        const QStringList master = dump(*m_dm);

        startCatalogue(false);
        writeFile(picture(QStringLiteral("velha.jpg")), "x");
        QVERIFY(dump(*m_dm) != master);
        m_server->put(QStringLiteral("updt/imagens/nova.jpg"), "picture");
        m_server->put(QStringLiteral("updt/dia.txt"), script);
        m_server->put(QStringLiteral("updt/update.txt"),
                      listLine("_fu_", "dia.txt", script.size(), QDateTime::currentDateTime()) + "\r\n");
        const UpdateOutcome o = run();
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(dump(*m_dm), master);
        QCOMPARE(readFile(picture(QStringLiteral("nova.jpg"))), QByteArray("picture"));
        QVERIFY(!QFileInfo::exists(picture(QStringLiteral("velha.jpg"))));
        // The replay writes no audit file of its own.
        QVERIFY(!QFileInfo::exists(m_dm->Audit().dayFileName(QDate::currentDate())));
    }
};

QTEST_MAIN(TestTableUpdate)
#include "tst_tableupdate.moc"
