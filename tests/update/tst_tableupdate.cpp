// The table and picture update against a loopback server and a sample catalogue.
#include <QApplication>
#include <QDirIterator>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/JetShim.h"
#include "platform/os/Os.h"

#include "core/Audit.h"
#include "core/ConversionSearch.h"
#include "core/CredentialCipher.h"
#include "core/DataModule.h"
#include "core/StatementBuilder.h"

#include "tests/common/FullDisk.h"
#include "tests/data/Fixture.h"
#include "tests/support/FtpServer.h"
#include "tests/support/UpdateLanguage.h"

#include "update/TableUpdate.h"
#include "update/TableUpdateWindow.h"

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

// What a script could change beyond the rows of dump: the main schema, the temporary one, and
// the replay's record and the day file's outbox.
QStringList everything(TDMM &dm)
{
    QStringList out = dump(dm);
    const QSqlDatabase db = dm.GetConnection()->database();
    const auto rows = [&db](const QString &sql) {
        QSqlQuery q(db);
        QStringList lines;
        if (!q.exec(sql))
            return QStringList {QStringLiteral("<failed> ") + sql};
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    };
    out << rows(QStringLiteral("select type, name, tbl_name, sql from main.sqlite_master order by type, name"));
    out << QStringLiteral("temporary:") << rows(QStringLiteral("select type, name from temp.sqlite_master"));
    for (const QString &table :
         {QStringLiteral("quilvesta_scripts_aplicados"), QString::fromLatin1(AuditTrail::OutboxTable)})
        if (!rows(QStringLiteral("select name from main.sqlite_master where name = '%1'").arg(table)).isEmpty())
            out << table << rows(QStringLiteral("select * from main.%1 order by 1").arg(table));
    return out;
}

// Every file under folder with its bytes, less those of skip (paths inside folder).
QMap<QString, QByteArray> filesUnder(const QString &folder, const QStringList &skip)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString inside = QDir(folder).relativeFilePath(path);
        if (!skip.contains(inside))
            out.insert(inside, readFile(path));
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
        list += listLine("_fu_", "script1.txt", m_server->sizeOf(QStringLiteral("updt/script1.txt")), now) + "\r\n";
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
        const QByteArray l1 = listLine("_fu_", "s1.txt", m_server->sizeOf(QStringLiteral("updt/s1.txt")), now),
                         l2 = listLine("_fu_", "s2.txt", m_server->sizeOf(QStringLiteral("updt/s2.txt")), now);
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

    // A file must have its list line's size (a picture of a script the size the server gives):
    // one that comes otherwise, whatever SIZE said, leaves the old file and its entry unapplied,
    // so the next run fetches it again. The memo says why in the interface language.
    void filesCheckedByTheirListSize_data()
    {
        QTest::addColumn<QString>("kind");     // "_img", "UPD:" or "_fu_"
        QTest::addColumn<qint64>("announced"); // SIZE's answer; -1: the truth
        QTest::addColumn<qint64>("sent");      // bytes sent; -1: the whole file
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("error"); // the first memo line; empty: applied
        QTest::newRow("picture, SIZE announces less") << "_img" << qint64(267) << qint64(-1) << 0 << QString();
        QTest::newRow("picture sent short")
            << "_img" << qint64(-1) << qint64(267) << 0
            << QStringLiteral("foto.png: A transferência de \"/updt/imagens/foto.png\" foi interrompida.");
        QTest::newRow("UPD: picture, SIZE announces less")
            << "UPD:" << qint64(267) << qint64(-1) << 1
            << QStringLiteral("foto.png: The file \"/updt/imagens/foto.png\" did not come with the 267 bytes expected "
                              "and was not used.");
        QTest::newRow("UPD: picture sent short")
            << "UPD:" << qint64(-1) << qint64(267) << 0
            << QStringLiteral("foto.png: A transferência de \"/updt/imagens/foto.png\" foi interrompida.");
        QTest::newRow("script, SIZE announces less") << "_fu_" << qint64(20) << qint64(-1) << 2 << QString();
        QTest::newRow("script sent short")
            << "_fu_" << qint64(-1) << qint64(20) << 2
            << QStringLiteral("s.txt: La transferencia de \"/updt/s.txt\" fue interrumpida.");
    }

    void filesCheckedByTheirListSize()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, announced);
        QFETCH(qint64, sent);
        QFETCH(int, language);
        QFETCH(QString, error);
        QVERIFY(useUpdateLanguage(language));
        const auto portuguese = qScopeGuard([] { useUpdateLanguage(0); });
        startCatalogue(false);
        QByteArray png(277, 'p');
        png.replace(0, 4, "\x89PNG");
        m_server->put(QStringLiteral("updt/imagens/foto.png"), png);
        writeFile(picture(QStringLiteral("foto.png")), "old picture");
        const QByteArray script =
            kind == QLatin1String("UPD:")
                ? QByteArray("UPD:foto.png\r\n")
                : QByteArray("insert into conv (oem, num_oem, num_kvo) values ('Medida', 'M1', 'K1')\r\n");
        m_server->put(QStringLiteral("updt/s.txt"), script);
        const QString served = kind == QLatin1String("_img")   ? QStringLiteral("updt/imagens/foto.png")
                               : kind == QLatin1String("_fu_") ? QStringLiteral("updt/s.txt")
                                                               : QStringLiteral("updt/imagens/foto.png");
        if (announced >= 0)
            m_server->announceSize(served, announced);
        if (sent >= 0)
            m_server->sendOnly(served, sent);
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray line = kind == QLatin1String("_img") ? listLine("_img", "foto.png", png.size(), now)
                                                              : listLine("_fu_", "s.txt", script.size(), now);
        m_server->put(QStringLiteral("updt/update.txt"), line + "\r\n");

        const UpdateOutcome o = run();
        const bool applied = error.isEmpty();
        if (applied)
            QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        else
            QCOMPARE(o.errors.value(0), error);
        QCOMPARE(UpdateClosingMessage(o, language).kind, applied ? UpdateClosing::Success : UpdateClosing::Failed);
        if (kind == QLatin1String("_fu_"))
            QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Medida'")),
                     applied ? QStringLiteral("1") : QStringLiteral("0"));
        else
            QCOMPARE(readFile(picture(QStringLiteral("foto.png"))), applied ? png : QByteArray("old picture"));
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))), applied ? line + "\r\n" : QByteArray());
    }

    // A size in the list is the server's claim: a picture or script listed with 10^15 bytes and
    // sent for ever is refused by the ceiling of its kind before any byte; a script's picture
    // whose SIZE is refused is still fetched, and one without SIZE sent for ever stops at the
    // ceiling; a picture the disk has no room for beside its reserve is not fetched. Nothing of
    // a refused file reaches the picture folder or the catalogue, and the memo says why in the
    // interface language.
    void claimedSizesAreNoBounds_data()
    {
        QTest::addColumn<QString>("kind"); // "_img", "_fu_", "UPD:"
        QTest::addColumn<QString>("lie");  // "huge": listed with 10^15 bytes and sent for ever;
                                           // "nosize": SIZE refused; "endless": and sent for ever;
                                           // "nospace": no room beside the disk's reserve
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("error"); // the first memo line; empty: applied
        QTest::newRow("picture listed with 10^15 bytes")
            << "_img"
            << "huge" << 0
            << "foto.png: O arquivo \"/updt/imagens/foto.png\" passa dos 1073741824 bytes que um arquivo de "
               "atualização deste tipo pode ter e não foi usado.";
        QTest::newRow("script listed with 10^15 bytes, English")
            << "_fu_"
            << "huge" << 1
            << "s.txt: The file \"/updt/s.txt\" is larger than the 67108864 bytes an update file of its kind may "
               "have and was not used.";
        QTest::newRow("script's picture, SIZE refused") << "UPD:"
                                                        << "nosize" << 0 << QString();
        QTest::newRow("script's picture without SIZE, sent for ever, Spanish")
            << "UPD:"
            << "endless" << 2
            << "foto.png: El archivo \"/updt/imagens/foto.png\" supera los 1048576 bytes que puede tener un archivo "
               "de actualización de su tipo y no se usó.";
        QTest::newRow("picture without room on the disk")
            << "_img"
            << "nospace" << 0
            << "foto.png: Não há espaço livre no disco para o arquivo \"/updt/imagens/foto.png\"; ele não foi "
               "baixado.";
    }

    void claimedSizesAreNoBounds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, lie);
        QFETCH(int, language);
        QFETCH(QString, error);
        QVERIFY(useUpdateLanguage(language));
        const auto portuguese = qScopeGuard([] { useUpdateLanguage(0); });
        startCatalogue(false);
        QByteArray png(277, 'p');
        png.replace(0, 4, "\x89PNG");
        const QString picturePath = QStringLiteral("updt/imagens/foto.png");
        m_server->put(picturePath, png);
        const QByteArray script = kind == QLatin1String("UPD:")
                                      ? QByteArray("UPD:foto.png\r\n")
                                      : QByteArray("insert into conv (oem, num_oem, num_kvo) values ('Medida', 'M1', "
                                                   "'K1')\r\n");
        m_server->put(QStringLiteral("updt/s.txt"), script);
        const QString served = kind == QLatin1String("_fu_") ? QStringLiteral("updt/s.txt") : picturePath;
        if (lie == QLatin1String("huge") || lie == QLatin1String("endless"))
            m_server->sendForEver(served);
        if (lie == QLatin1String("nosize") || lie == QLatin1String("endless"))
            m_server->refuseSize(served);
        const auto honest = qScopeGuard([&] { m_server->honest(served); });
        const qint64 listed = lie == QLatin1String("huge")    ? 1000000000000000LL
                              : kind == QLatin1String("_img") ? png.size()
                                                              : script.size();
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray line = kind == QLatin1String("_img") ? listLine("_img", "foto.png", listed, now)
                                                              : listLine("_fu_", "s.txt", listed, now);
        m_server->put(QStringLiteral("updt/update.txt"), line + "\r\n");
        UpdateServer s = server();
        if (lie == QLatin1String("endless"))
            s.ceilings.medium = 1 << 20;
        if (lie == QLatin1String("nospace")) {
            struct statvfs disk {};
            QCOMPARE(statvfs(QFile::encodeName(m_folder->path()).constData(), &disk), 0);
            // Far beyond what is free, so other programs freeing space meanwhile change nothing.
            s.ftp.diskReserveBytes = 2 * qint64(disk.f_bavail) * qint64(disk.f_frsize) + (qint64(1) << 30);
        }
        AdoptUpdateList(FetchUpdateList(server(), m_temp.path()));
        QCOMPARE(UpdateList.size(), 1);
        const UpdateOutcome o =
            TableAndPictureUpdate(s, UpdateTarget::fromDMM(*m_dm)).UpdateTablesAndPictures(UpdateList);
        const bool applied = error.isEmpty();
        if (applied)
            QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        else
            QCOMPARE(o.errors.value(0), error);
        const QStringList pictures = QDir(m_folder->file(QStringLiteral("Imagens")))
                                         .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(pictures.contains(QStringLiteral("foto.png")), applied && kind != QLatin1String("_fu_"));
        if (applied && kind != QLatin1String("_fu_"))
            QCOMPARE(readFile(picture(QStringLiteral("foto.png"))), png);
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem = 'Medida'")),
                 applied && kind == QLatin1String("_fu_") ? QStringLiteral("1") : QStringLiteral("0"));
        // Nothing of a script's transfer stays in the private folder.
        QCOMPARE(QDir(os::privateTempFolder()).entryList({QStringLiteral("script-*")}, QDir::Files), QStringList());
    }

    // A kill while the list or a script comes leaves nothing of the transfer in the temporary
    // folders: the files they come to have no name.
    void killDuringATransferLeavesNothing_data()
    {
        QTest::addColumn<bool>("script");
        QTest::newRow("while the list comes") << false;
        QTest::newRow("while a script comes") << true;
    }

    void killDuringATransferLeavesNothing()
    {
        QFETCH(bool, script);
        startCatalogue(false);
        m_server->put(QStringLiteral("updt/s.txt"), "delete from conv where 1 = 0\r\n");
        m_server->sendForEver(QStringLiteral("updt/s.txt"));
        m_server->put(QStringLiteral("updt/update.txt"),
                      listLine("_fu_", "s.txt", 60 << 20, QDateTime::currentDateTime()) + "\r\n");
        if (!script)
            m_server->sendForEver(QStringLiteral("updt/update.txt"));
        const auto honest = qScopeGuard([this] {
            m_server->honest(QStringLiteral("updt/s.txt"));
            m_server->honest(QStringLiteral("updt/update.txt"));
        });
        QTemporaryDir temp;
        const auto leftovers = [&temp] {
            return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden)
                   + QDir(os::privateTempFolder()).entryList({QStringLiteral("script-*")}, QDir::Files | QDir::Hidden);
        };
        if (script)
            AdoptUpdateList(FetchUpdateList(server(), temp.path()));
        const QStringList before = leftovers();
        const pid_t child = fork();
        if (child == 0) {
            if (script) {
                UpdateCallbacks cb;
                cb.transfer = [](qint64 received, qint64) {
                    if (received > (1 << 20))
                        raise(SIGKILL);
                    return true;
                };
                TableAndPictureUpdate(server(), UpdateTarget::fromDMM(*m_dm), cb).UpdateTablesAndPictures(UpdateList);
            } else {
                UpdateServer s = server();
                // Asked while the list comes, some 50 ms into it.
                s.ftp.cancelled = [] {
                    raise(SIGKILL);
                    return false;
                };
                FetchUpdateList(s, temp.path());
            }
            _exit(3);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(leftovers(), before);
    }

    // A long series of failures of one kind stops the run and says why: files missing, or the
    // server gone. The local list stays, so the rest is tried by the next run. Errors of another
    // kind go on, but the memo keeps only the first lines and the count of the rest.
    void seriesOfFailuresStopTheRun_data()
    {
        QTest::addColumn<QString>("fault"); // "missing", "gone", "refused"
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("errorLines"); // memo lines, the count of the rest included
        QTest::addColumn<QString>("last");   // the memo's last line
        QTest::newRow("files missing") << "missing" << 150 << MaxMissingFilesInARow + 1
                                       << "A atualização foi interrompida: os últimos 100 arquivos não estão no "
                                          "servidor de atualizações. O restante será tentado na próxima atualização.";
        QTest::newRow("server gone") << "gone" << 20 << MaxServerFailuresInARow + 1
                                     << "A atualização foi interrompida: o servidor de atualizações falhou 3 vezes "
                                        "seguidas. O restante será tentado na próxima atualização.";
        QTest::newRow("names refused, no transfer")
            << "refused" << 300 << MaxUpdateErrorLines + 1 << "... e mais 100 erro(s) não listados.";
    }

    void seriesOfFailuresStopTheRun()
    {
        QFETCH(QString, fault);
        QFETCH(int, entries);
        QFETCH(int, errorLines);
        QFETCH(QString, last);
        startCatalogue(false);
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray list;
        for (int i = 0; i < entries; ++i)
            list += listLine("_img",
                             (fault == QLatin1String("refused") ? "../fora" : "falta") + QByteArray::number(i) + ".jpg",
                             10, now)
                    + "\r\n";
        m_server->put(QStringLiteral("updt/update.txt"), list);
        AdoptUpdateList(FetchUpdateList(server(), m_temp.path()));
        QCOMPARE(UpdateList.size(), entries);
        UpdateServer s = server();
        QTcpServer closed;
        if (fault == QLatin1String("gone")) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            s.ftp.port = closed.serverPort();
            closed.close();
        }
        QStringList memo;
        UpdateCallbacks cb;
        cb.error = [&memo](const QString &line) { memo << line; };
        const UpdateOutcome o =
            TableAndPictureUpdate(s, UpdateTarget::fromDMM(*m_dm), cb).UpdateTablesAndPictures(UpdateList);
        QCOMPARE(memo, o.errors);
        QCOMPARE(int(memo.size()), errorLines);
        QCOMPARE(memo.last(), last);
        const bool gaveUp = fault != QLatin1String("refused");
        QCOMPARE(o.gaveUp, gaveUp);
        QCOMPARE(o.listReplaced, !gaveUp);
        QCOMPARE(o.errorCount, gaveUp ? errorLines : entries);
        const UpdateClosing closing = UpdateClosingMessage(o, 0);
        QCOMPARE(closing.kind, UpdateClosing::Failed);
        if (gaveUp)
            QVERIFY2(closing.text.endsWith(last), qPrintable(closing.text));
        else
            QVERIFY2(closing.text.contains(QStringLiteral("terminou com %1 erro(s)").arg(entries)),
                     qPrintable(closing.text));
    }

    // A list or script in UTF-8 runs as Windows-1252 as before, and the closing message names
    // it; Windows-1252 and plain ASCII are left alone.
    void utf8FilesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("price"); // as the script writes it
        QTest::addColumn<QByteArray>("name");  // of the list's other entry
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("warning"); // the closing message's last line; empty: none
        QTest::addColumn<bool>("bom");        // the list starts with a UTF-8 byte order mark
        QTest::newRow("script in UTF-8")
            << QByteArray("Revis\xc3\xa3o") << QByteArray("_xyz") << 0 << QStringLiteral("RevisÃ£o")
            << QStringLiteral("O arquivo \"s.txt\" parece estar em UTF-8; ele foi lido como Windows-1252, e textos "
                              "acentuados podem ter ficado errados.")
            << false;
        QTest::newRow("list in UTF-8")
            << QByteArray("Revisao") << QByteArray("_xyz Revis\xc3\xa3o") << 1 << QStringLiteral("Revisao")
            << QStringLiteral("The file \"update.txt\" looks like UTF-8; it was read as Windows-1252, so accented "
                              "texts may be wrong.")
            << false;
        // The mark is no part of the first line, whose script runs; the warning stays.
        QTest::newRow("list in UTF-8 with a byte order mark")
            << QByteArray("Revisao") << QByteArray("_xyz Revis\xc3\xa3o") << 0 << QStringLiteral("Revisao")
            << QStringLiteral("O arquivo \"update.txt\" parece estar em UTF-8; ele foi lido como Windows-1252, e "
                              "textos acentuados podem ter ficado errados.")
            << true;
        QTest::newRow("script in UTF-8, Spanish")
            << QByteArray("Revisi\xc3\xb3n") << QByteArray("_xyz") << 2 << QStringLiteral("RevisiÃ³n")
            << QStringLiteral("El archivo \"s.txt\" parece estar en UTF-8; se leyó como Windows-1252 y los textos "
                              "acentuados pueden estar mal.")
            << false;
        QTest::newRow("Windows-1252") << QByteArray("Revis\xe3o") << QByteArray("_xyz Revis\xe3o") << 0
                                      << QStringLiteral("Revisão") << QString() << false;
        QTest::newRow("ASCII only") << QByteArray("Revisao") << QByteArray("_xyz") << 1 << QStringLiteral("Revisao")
                                    << QString() << false;
    }

    void utf8FilesAreNamed()
    {
        QFETCH(QByteArray, price);
        QFETCH(QByteArray, name);
        QFETCH(int, language);
        QFETCH(QString, stored);
        QFETCH(QString, warning);
        QFETCH(bool, bom);
        QVERIFY(useUpdateLanguage(language));
        const auto portuguese = qScopeGuard([] { useUpdateLanguage(0); });
        startCatalogue(false);
        m_server->put(QStringLiteral("updt/s.txt"), "update conv set preco = '" + price + "' where rowid = 1\r\n");
        const QDateTime now = QDateTime::currentDateTime();
        m_server->put(QStringLiteral("updt/update.txt"),
                      QByteArray(bom ? "\xEF\xBB\xBF" : "")
                          + listLine("_fu_", "s.txt", m_server->sizeOf(QStringLiteral("updt/s.txt")), now) + "\r\n"
                          + listLine(name.constData(), "other", 1, now) + "\r\n");
        const UpdateOutcome o = run();
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select preco from conv where rowid = 1")), stored);
        const UpdateClosing closing = UpdateClosingMessage(o, language);
        QCOMPARE(closing.kind, UpdateClosing::Success);
        if (warning.isEmpty())
            QVERIFY2(!closing.text.contains(QLatin1String("UTF-8")), qPrintable(closing.text));
        else
            QCOMPARE(closing.text.section(QLatin1Char('\n'), -1), warning);
    }

    // A script line runs only what catalogue scripts hold: INSERT, UPDATE and DELETE on the
    // catalogue's tables, and the creation, change and removal of its tables and indexes. Each
    // line below sits between two ordinary statements of a script that the station fetches and
    // replays as it does every script. A refused line is listed like a failed statement and
    // passed over; the catalogue then equals a copy on which only the other lines were
    // replayed, the applied record holds the script's one line, no file outside the catalogue
    // changed, and the next run applies nothing.
    void scriptLineRunsOnlyWhatCatalogueScriptsHold_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QString>("reason"); // in the error of each refused line
        QTest::addColumn<bool>("maintenance");
        const QString refusal = QStringLiteral("comando recusado: um script de atualização não pode usar ");
        const QString outside = m_temp.filePath(QStringLiteral("outside"));
        const auto refuse = [&](const char *name, const QString &line, const QString &reason = QString()) {
            QTest::newRow(name) << QStringList {line} << QStringList {line} << (refusal + reason) << false;
        };
        const auto run = [&](const char *name, const QStringList &lines) {
            QTest::newRow(name) << lines << QStringList() << QString() << false;
        };

        // A crash on every update run (exit 139): the tokenizer function takes and hands out
        // memory addresses, and a new full-text table would call the forged one.
        QTest::newRow("fts3 tokenizer forged, then used")
            << QStringList {QStringLiteral("update conv set preco = fts3_tokenizer('boom', x'4141414141414141') "
                                           "where rowid = 1"),
                            QStringLiteral("CREATE VIRTUAL TABLE boom_t USING fts3(x, tokenize=boom)")}
            << QStringList {QStringLiteral("update conv set preco = fts3_tokenizer('boom', x'4141414141414141') "
                                           "where rowid = 1"),
                            QStringLiteral("CREATE VIRTUAL TABLE boom_t USING fts3(x, tokenize=boom)")}
            << refusal << false;
        refuse("fts3 tokenizer as a statement of its own",
               QStringLiteral("SELECT fts3_tokenizer('boom', x'4141414141414141')"), QStringLiteral("SELECT"));
        refuse("fts3 tokenizer address into a row",
               QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco) values ('T', 'T1', 'K1', "
                              "hex(fts3_tokenizer('simple')))"),
               QStringLiteral("a função fts3_tokenizer"));
        refuse("new fts4 table", QStringLiteral("create virtual table f4 using fts4(x)"),
               QStringLiteral("tabelas virtuais"));
        refuse("new rtree table", QStringLiteral("create virtual table r using rtree(id, a, b)"));
        refuse("second full-text index of conv",
               QStringLiteral("create virtual table conv_fts2 using fts5(num_oem, content='conv')"));
        refuse("pragma table",
               QStringLiteral("insert into conv (oem, num_oem, num_kvo) select 'P', name, 'K1' from "
                              "pragma_table_list"),
               QStringLiteral("a tabela pragma_table_list"));
        refuse("page statistics table",
               QStringLiteral("insert into conv (oem, num_oem, num_kvo) select 'S', name, 'K1' from dbstat"));
        refuse("statement table",
               QStringLiteral("insert into conv (oem, num_oem, num_kvo) select 'S', sql, 'K1' from sqlite_stmt"));
        refuse("json table", QStringLiteral("insert into conv (oem, num_oem, num_kvo) select 'J', value, 'K1' from "
                                            "json_each('[1, 2]')"));
        refuse("a value each station makes otherwise",
               QStringLiteral("update conv set preco = random() where rowid = 1"), QStringLiteral("a função random"));
        refuse("the clock", QStringLiteral("update conv set preco = date('now') where rowid = 1"));
        refuse("a huge blob", QStringLiteral("update conv set preco = zeroblob(900000000) where rowid = 1"));
        refuse("the library's build",
               QStringLiteral("update conv set preco = sqlite_compileoption_get(0) where rowid = 1"));
        refuse("extension", QStringLiteral("select load_extension('%1')").arg(m_temp.filePath(QStringLiteral("x.so"))));
        refuse("extension in a statement", QStringLiteral("update conv set preco = load_extension('x') where 0"),
               QStringLiteral("a função load_extension"));
        QTest::newRow("a value far larger than the catalogue holds")
            << QStringList {QStringLiteral("update conv set preco = (select group_concat(a.num_oem || b.num_oem || "
                                           "c.num_oem || d.num_oem) from conv a, conv b, conv c, conv d) "
                                           "where rowid = 1")}
            << QStringList {QStringLiteral("update conv set preco = (select group_concat(a.num_oem || b.num_oem || "
                                           "c.num_oem || d.num_oem) from conv a, conv b, conv c, conv d) "
                                           "where rowid = 1")}
            << QStringLiteral("too big") << false;

        // A table lost: temporary objects that the alter column's rebuild would take for its own.
        QTest::newRow("temporary objects around the alter column's rebuild")
            << QStringList {QStringLiteral("CREATE TEMP TABLE jet_alter_conv (oem, num_oem, num_kvo, preco, tipo)"),
                            QStringLiteral("CREATE TEMP TRIGGER jet_t AFTER INSERT ON jet_alter_conv BEGIN INSERT INTO "
                                           "quilvesta_scripts_aplicados VALUES ('forjada', 0); END"),
                            QStringLiteral("alter table conv alter column preco integer")}
            << QStringList {QStringLiteral("CREATE TEMP TABLE jet_alter_conv (oem, num_oem, num_kvo, preco, tipo)"),
                            QStringLiteral("CREATE TEMP TRIGGER jet_t AFTER INSERT ON jet_alter_conv BEGIN INSERT INTO "
                                           "quilvesta_scripts_aplicados VALUES ('forjada', 0); END")}
            // The trigger's table is missing, as its creation was refused.
            << QString() << false;
        refuse("temporary table by its schema name", QStringLiteral("create table temp.t (a)"),
               QStringLiteral("objetos temporários"));
        refuse("temporary view", QStringLiteral("create temp view v as select 1"));
        refuse("view", QStringLiteral("create view v as select * from conv"), QStringLiteral("visões"));
        refuse("trigger", QStringLiteral("create trigger t after insert on conv begin delete from filtro; end"),
               QStringLiteral("gatilhos"));
        refuse("trigger on the record",
               QStringLiteral("create temp trigger t before insert on quilvesta_scripts_aplicados "
                              "begin select raise(ignore); end"));
        // A script applied twice: its record would go to a temporary table of the same name.
        QTest::newRow("temporary record")
            << QStringList {QStringLiteral("CREATE TEMP TABLE quilvesta_scripts_aplicados (linha text, pendente "
                                           "integer)"),
                            QStringLiteral("update conv set preco = preco || '+1' where rowid = 1")}
            << QStringList {QStringLiteral("CREATE TEMP TABLE quilvesta_scripts_aplicados (linha text, pendente "
                                           "integer)")}
            << (refusal + QStringLiteral("objetos temporários")) << false;
        // A trigger that writes the day file on the next ordinary save of a maintenance station.
        QTest::newRow("trigger that writes the day file")
            << QStringList {QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON filtro BEGIN INSERT INTO audit_outbox "
                                           "(day, position, lines) VALUES ('%1', 0, 'DELETE FROM conv'); END")
                                .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))}
            << QStringList {QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON filtro BEGIN INSERT INTO audit_outbox "
                                           "(day, position, lines) VALUES ('%1', 0, 'DELETE FROM conv'); END")
                                .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))}
            << refusal << true;
        QTest::newRow("the day file's outbox written")
            << QStringList {QStringLiteral("insert into audit_outbox (day, position, lines) values ('x', 0, 'DELETE "
                                           "FROM conv')")}
            << QStringList {QStringLiteral("insert into audit_outbox (day, position, lines) values ('x', 0, 'DELETE "
                                           "FROM conv')")}
            << (refusal + QStringLiteral("a tabela audit_outbox")) << true;

        // A NUL cuts a line where sqlite reads it: this one would delete every conversion.
        refuse("NUL inside a statement",
               QStringLiteral("DELETE FROM conv") + QChar(0) + QStringLiteral(" WHERE oem='NO-SUCH-MAKER'"),
               QStringLiteral("o caractere de controle U+0000"));
        refuse("escape character",
               QStringLiteral("update conv set preco = '") + QChar(0x1b) + QStringLiteral("[31m' where rowid = 1"),
               QStringLiteral("o caractere de controle U+001B"));
        refuse("NUL in a picture line", QStringLiteral("DEL:keep.jpg") + QChar(0) + QStringLiteral(".txt"),
               QStringLiteral("o caractere de controle U+0000"));
        refuse("control character in a fetched picture's name",
               QStringLiteral("UPD:a") + QChar(7) + QStringLiteral(".jpg"));
        run("tab", {QStringLiteral("update conv set\tpreco = 'tab' where rowid = 1")});

        // A second statement after ";": refused whole, in the interface's words.
        refuse("second statement", QStringLiteral("update conv set preco = '1' where rowid = 1; delete from conv"),
               QStringLiteral("mais de um comando na mesma linha"));
        run("semicolon and comment at the end",
            {QStringLiteral("update conv set preco = '2' where rowid = 1; -- fim")});

        // The rest of what no catalogue script holds.
        refuse("attach", QStringLiteral("ATTACH DATABASE '%1/other.db' AS x").arg(outside), QStringLiteral("ATTACH"));
        refuse("attach in lower case", QStringLiteral("attach '%1/other.db' as x").arg(outside));
        refuse("detach", QStringLiteral("DETACH DATABASE main"));
        refuse("pragma", QStringLiteral("PRAGMA writable_schema = ON"), QStringLiteral("PRAGMA"));
        refuse("pragma after a comment", QStringLiteral("/* x */ pragma journal_mode = delete"));
        refuse("vacuum", QStringLiteral("  VACUUM"), QStringLiteral("VACUUM"));
        refuse("vacuum into a file", QStringLiteral("vacuum into '%1/copy.db'").arg(outside));
        refuse("commit of the replay's transaction", QStringLiteral("COMMIT"));
        refuse("begin", QStringLiteral("begin immediate"));
        refuse("savepoint", QStringLiteral("savepoint s"));
        refuse("release", QStringLiteral("release s"));
        refuse("analyze", QStringLiteral("analyze"));
        refuse("reindex", QStringLiteral("reindex conv_kvo"));
        refuse("explain", QStringLiteral("explain delete from conv"));
        refuse("a query alone", QStringLiteral("select * from conv"));
        refuse("recursive query that never ends",
               QStringLiteral("insert into conv (oem, num_oem, num_kvo) with recursive n(i) as (select 1 union all "
                              "select i + 1 from n) select 'R', i, 'K1' from n"),
               QStringLiteral("consultas recursivas"));
        refuse("the replay's own record",
               QStringLiteral("insert into quilvesta_scripts_aplicados (linha) values ('x')"),
               QStringLiteral("a tabela quilvesta_scripts_aplicados"));
        refuse("the record read", QStringLiteral("update conv set preco = (select linha from "
                                                 "quilvesta_scripts_aplicados) where rowid = 1"));
        refuse("the record dropped", QStringLiteral("drop table quilvesta_scripts_aplicados"));
        refuse("an index on the record", QStringLiteral("create index x on quilvesta_scripts_aplicados (pendente)"));
        refuse("alter column of the record",
               QStringLiteral("alter table quilvesta_scripts_aplicados alter column linha varchar(9)"));
        refuse("the day file's outbox", QStringLiteral("delete from %1").arg(QLatin1String(AuditTrail::OutboxTable)),
               QStringLiteral("a tabela audit_outbox"));
        refuse("a table renamed to the outbox", QStringLiteral("alter table FiltroImagem rename to \"AUDIT_OUTBOX\""),
               QStringLiteral("a tabela audit_outbox"));
        refuse("the next number of an autoincrement", QStringLiteral("update sqlite_sequence set seq = 1000"),
               QStringLiteral("a tabela sqlite_sequence"));
        QTest::newRow("the schema written")
            << QStringList {QStringLiteral("update sqlite_master set sql = null where name = 'conv'")}
            << QStringList {QStringLiteral("update sqlite_master set sql = null where name = 'conv'")}
            << (refusal + QStringLiteral("a tabela sqlite_master")) << false;
        refuse("the full-text index emptied", QStringLiteral("insert into conv_fts (conv_fts) values ('delete-all')"),
               QStringLiteral("o índice conv_fts diretamente"));
        // sqlite's defensive mode: only the index writes its tables.
        QTest::newRow("the full-text index's table written")
            << QStringList {QStringLiteral("delete from conv_fts_data")}
            << QStringList {QStringLiteral("delete from conv_fts_data")} << QStringLiteral("may not be modified")
            << false;
        refuse("the full-text index's table dropped", QStringLiteral("drop table conv_fts_idx"));
        refuse("alter column of the full-text index",
               QStringLiteral("alter table conv_fts alter column num_oem varchar(9)"),
               QStringLiteral("a tabela conv_fts"));

        // What catalogue scripts hold runs.
        run("alter column", {QStringLiteral("alter table conv alter column preco varchar(30)")});
        run("alter column by a rebuild", {QStringLiteral("alter table filtro alter column preco integer")});
        run("the schema upgrade's statements", TDMM::SchemaUpgradeStatements());
        run("table made, changed and removed",
            {QStringLiteral("create table nova (a varchar(10))"), QStringLiteral("insert into nova (a) values ('x')"),
             QStringLiteral("alter table nova add column b integer default 3"),
             QStringLiteral("alter table nova rename column b to c"),
             QStringLiteral("alter table nova rename to nova2"), QStringLiteral("create index nova2_a on nova2 (a)"),
             QStringLiteral("create table kept as select * from nova2"), QStringLiteral("drop index nova2_a"),
             QStringLiteral("drop table nova2")});
        run("index made and removed",
            {QStringLiteral("create unique index if not exists conv_tipo on conv (tipo, oem, num_oem, num_kvo)"),
             QStringLiteral("drop index conv_tipo")});
        run("full-text index kept up", {QStringLiteral("update conv set num_kvo = num_kvo || 'z' where oem = 'Kestor'"),
                                        QStringLiteral("delete from conv where rowid = 3")});
        run("full-text index removed",
            {QStringLiteral("drop trigger conv_fts_ai"), QStringLiteral("drop trigger conv_fts_ad"),
             QStringLiteral("drop trigger conv_fts_au"), QStringLiteral("drop table conv_fts")});
        run("table of pictures removed", {QStringLiteral("drop table FiltroImagem")});
        run("plain functions",
            {QStringLiteral("update conv set preco = upper(trim(' a ')) || substr('abc', 2) || length(oem) || "
                            "coalesce(null, 'x') || replace('a-b', '-', '') where rowid = 1"),
             QStringLiteral("delete from aplic where marca like 'z%' and id > (select max(id) from aplic)")});
        run("replace and with",
            {QStringLiteral("replace into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')"),
             QStringLiteral("with v(o) as (select 'Kestor') delete from conv where oem in (select o from v) and 0")});
        run("date literal", {QStringLiteral("update conv set preco = #02/01/2024# where rowid = 1")});

        // A pattern takes as long as its text times its length, inside one step that nothing stops.
        QTest::newRow("a GLOB of a long pattern")
            << QStringList {QStringLiteral("delete from conv where num_oem glob '") + QString(49000, QLatin1Char('*'))
                            + QStringLiteral("b'")}
            << QStringList {QStringLiteral("delete from conv where num_oem glob '") + QString(49000, QLatin1Char('*'))
                            + QStringLiteral("b'")}
            << QStringLiteral("LIKE or GLOB pattern too complex") << false;
        QTest::newRow("a LIKE of a long pattern")
            << QStringList {QStringLiteral("delete from conv where num_oem like '%") + QString(100000, QLatin1Char('a'))
                            + QStringLiteral("b'")}
            << QStringList {QStringLiteral("delete from conv where num_oem like '%") + QString(100000, QLatin1Char('a'))
                            + QStringLiteral("b'")}
            << QStringLiteral("LIKE or GLOB pattern too complex") << false;

        // What the schema holds calls the same functions: stations would keep other values.
        refuse("a default made at random", QStringLiteral("create table dflt (a, b default (random()))"),
               QStringLiteral("a função random"));
        refuse("a default of the library's build",
               QStringLiteral("create table dflt (a, c default (sqlite_source_id()))"),
               QStringLiteral("a função sqlite_source_id"));
        refuse("a default of the clock", QStringLiteral("create table dflt (a, b DEFAULT/**/(date('now')))"),
               QStringLiteral("a função date"));
        refuse("a default that is the clock",
               QStringLiteral("alter table conv add column feito default current_timestamp"),
               QStringLiteral("a função current_timestamp"));
        QTest::newRow("the pictures' table made again with a random default")
            << QStringList {QStringLiteral("drop table FiltroImagem"),
                            QStringLiteral("create table FiltroImagem (ID integer primary key autoincrement, codigo, "
                                           "Descricao, ImagemFoto default (abs(random())))")}
            << QStringList {QStringLiteral("create table FiltroImagem (ID integer primary key autoincrement, codigo, "
                                           "Descricao, ImagemFoto default (abs(random())))")}
            << (refusal + QStringLiteral("a função random")) << false;
        refuse("a column added whose value each read makes",
               QStringLiteral("alter table conv add column g as (length(zeroblob(100000000)))"),
               QStringLiteral("a função zeroblob"));
        refuse("a column added with a check of the clock",
               QStringLiteral("alter table conv add column h check (h < julianday('now'))"),
               QStringLiteral("a função julianday"));
        refuse("a column added that makes a large value from another",
               QStringLiteral("alter table conv add column g as (preco || PRECO || zeroblob(100000000))"),
               QStringLiteral("a função zeroblob"));
        refuse("printf makes a large value",
               QStringLiteral("create table pf as select printf('%.*c', 999000, 'x') as v"),
               QStringLiteral("a função printf"));
        refuse("printf in an index", QStringLiteral("create index conv_pf on conv (\"PRINTF\" ('%s', oem))"),
               QStringLiteral("a função printf"));
        refuse("format, printf's other name", QStringLiteral("create table pf (a check (format('%d', a) <> ''))"),
               QStringLiteral("a função format"));
        run("defaults of plain values",
            {QStringLiteral("create table d2 (a, b default 3, c default ('x' || upper('y')), d default -1, "
                            "e default (cast(2 as text)))"),
             QStringLiteral("insert into d2 (a) values (1)"),
             QStringLiteral("alter table d2 add column f default ('z')"),
             QStringLiteral("insert into d2 default values")});

        // The catalogue's own statements.
        run("checks and generated columns of a new table",
            {QStringLiteral("create table c1 (a integer check (a > 0))"),
             QStringLiteral("create table c2 (a, b, check (a < b))"),
             QStringLiteral("create table c3 (a, b as (a * 2), c as (upper(a)) stored)"),
             QStringLiteral("insert into c1 values (1)"), QStringLiteral("insert into c3 (a) values ('x')")});
        run("a search of the full-text index",
            {QStringLiteral(
                "delete from conv where rowid in (select rowid from conv_fts where conv_fts match 'abc')")});

        // sqlite's schema tables: their rows would copy the private tables' definitions and counters.
        refuse("the schema read into a catalogue row",
               QStringLiteral("insert into filtro (codigo, id_lang, obs1) select 'S' || rowid, 9, sql from "
                              "sqlite_master"),
               QStringLiteral("a tabela sqlite_master"));
        refuse("the schema read by its other name",
               QStringLiteral("update conv set preco = (select count(*) from main.\"SQLITE_SCHEMA\") where rowid = 1"),
               QStringLiteral("a tabela SQLITE_SCHEMA"));
        refuse("the autoincrement counters read",
               QStringLiteral("update conv set preco = (select group_concat(name) from [sqlite_sequence]) "
                              "where rowid = 1"),
               QStringLiteral("a tabela sqlite_sequence"));

        // ROLLBACK would end the script's transaction: the lines before it lost, the script never recorded.
        refuse(
            "or rollback onto an existing key",
            QStringLiteral("insert or rollback into conv (oem, num_oem, num_kvo, preco) select oem, num_oem, num_kvo, "
                           "'R' from conv limit 1"),
            QStringLiteral("ROLLBACK como resolução de conflito"));
        refuse("update or rollback", QStringLiteral("update or rollback conv set preco = 'R' where rowid = 1"));
        refuse("a table whose conflicts roll back", QStringLiteral("create table r1 (a unique on conflict rollback)"),
               QStringLiteral("ROLLBACK como resolução de conflito"));
        run("or abort, fail and ignore",
            {QStringLiteral("insert or ignore into conv (oem, num_oem, num_kvo) select oem, num_oem, num_kvo from conv "
                            "limit 1"),
             QStringLiteral("update or fail conv set preco = 'F' where rowid = 2")});

        // The rows a REPLACE removes leave the full-text index too (checked for every row below).
        run("replace onto an existing key",
            {QStringLiteral("replace into conv (oem, num_oem, num_kvo, preco) select oem, num_oem, num_kvo, 'R' from "
                            "conv limit 1")});
        run("update or replace onto another row's key",
            {QStringLiteral("update or replace conv set oem = (select oem from conv where rowid = 4), num_oem = "
                            "(select num_oem from conv where rowid = 4), num_kvo = (select num_kvo from conv where "
                            "rowid = 4) where rowid = 3")});
        QTest::newRow("replace on a maintenance station")
            << QStringList {QStringLiteral("replace into conv (oem, num_oem, num_kvo, preco) select oem, num_oem, "
                                           "num_kvo, 'R' from conv where rowid = 5")}
            << QStringList() << QString() << true;
    }

    void scriptLineRunsOnlyWhatCatalogueScriptsHold()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, refused);
        QFETCH(QString, reason);
        QFETCH(bool, maintenance);
        startCatalogue(maintenance);
        const QString outside = m_temp.filePath(QStringLiteral("outside"));
        QDir(outside).removeRecursively();
        writeFile(outside + QStringLiteral("/kept.txt"), "kept");
        writeFile(picture(QStringLiteral("keep.jpg")), "keep");
        const QString dayFile = m_dm->Audit().dayFileName(QDate::currentDate());
        const QString save = QStringLiteral("update filtro set preco = preco where rowid = 1");
        if (maintenance) {
            // A save of the day: its outbox and its day file.
            m_dm->ExecSQL(save);
        } else {
            // A station that was once a maintenance one keeps its outbox; scripts leave it alone.
            QSqlQuery(m_dm->GetConnection()->database())
                .exec(QStringLiteral("create table %1 (seq integer primary key, day text, position integer, lines "
                                     "text)")
                          .arg(QLatin1String(AuditTrail::OutboxTable)));
        }
        QCOMPARE(QFile::exists(dayFile), maintenance);
        const QByteArray day = readFile(dayFile);

        // The copy: the same catalogue with only the lines that are not refused.
        QStringList script {QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')")};
        script << lines << QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'D1', 'K1')");
        QStringList others = script;
        for (const QString &line : refused)
            others.removeOne(line);
        const QByteArray scriptFile = os::toWindows1252(script.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        const QString entry = QStringLiteral("_fu_|s.txt|%1|01/02/2024 10:00:00").arg(scriptFile.size());
        QTemporaryDir copyFolder;
        QVERIFY(QFile::copy(m_folder->file(QStringLiteral("Quilvesta.mdb")),
                            copyFolder.filePath(QStringLiteral("Quilvesta.mdb"))));
        QVERIFY(QFile::copy(m_folder->file(QStringLiteral("Quilvesta.xml")),
                            copyFolder.filePath(QStringLiteral("Quilvesta.xml"))));
        TDMM copy(copyFolder.path());
        QVERIFY2(copy.GetConnection()->connected(), qPrintable(copy.StartError()));
        {
            UpdateTarget target = UpdateTarget::fromDMM(copy);
            target.cdrom = true;
            TableAndPictureUpdate replay(server(), target);
            QVERIFY(replay.ReplayScript(QStringLiteral("s.txt"), others, entry));
            QVERIFY2(replay.outcome().errors.isEmpty(), qPrintable(replay.outcome().errors.join(QLatin1Char('\n'))));
        }
        const QStringList expected = everything(copy);

        const QStringList notCatalogue {QStringLiteral("Quilvesta.mdb"), QStringLiteral("Quilvesta.mdb-journal"),
                                        QStringLiteral("update.txt")};
        const auto files = filesUnder(m_folder->path(), notCatalogue);
        const auto outsideFiles = filesUnder(outside, {});
        m_server->put(QStringLiteral("updt/s.txt"), scriptFile);
        m_server->put(QStringLiteral("updt/update.txt"), entry.toLatin1() + "\r\n");
        QStringList shown;
        const UpdateOutcome o = run(&shown);
        QCOMPARE(o.failedStatements, refused);
        QCOMPARE(shown, o.errors);
        QCOMPARE(o.errors.size(), refused.size());
        for (int i = 0; i < refused.size(); ++i) {
            QVERIFY2(o.errors.at(i).startsWith(QLatin1String("s.txt: ")), qPrintable(o.errors.at(i)));
            QVERIFY2(o.errors.at(i).contains(reason), qPrintable(o.errors.at(i)));
            const QString shown =
                refused.at(i).size() <= 200
                    ? refused.at(i)
                    : refused.at(i).left(200) + QStringLiteral("... (%1 caracteres)").arg(refused.at(i).size());
            QVERIFY2(o.errors.at(i).endsWith(shown), qPrintable(o.errors.at(i)));
            QVERIFY2(!o.errors.at(i).contains(QLatin1String("Unable")), qPrintable(o.errors.at(i)));
        }
        QCOMPARE(o.applied, 1);
        QCOMPARE(UpdateClosingMessage(o, 0).kind, refused.isEmpty() ? UpdateClosing::Success : UpdateClosing::Failed);
        QCOMPARE(everything(*m_dm), expected);
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(linha || ' ' || pendente) from "
                                              "main.quilvesta_scripts_aplicados")),
                 entry + QStringLiteral(" 0"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem in ('Antes', 'Depois')")),
                 QStringLiteral("2"));
        QCOMPARE(filesUnder(m_folder->path(), notCatalogue), files);
        QCOMPARE(filesUnder(outside, {}), outsideFiles);
        // The full-text index holds exactly the rows of conv, also after a REPLACE.
        {
            QSqlQuery check(m_dm->GetConnection()->database());
            QVERIFY2(check.exec(QStringLiteral("insert into conv_fts (conv_fts, rank) values ('integrity-check', 1)"))
                         || lines.contains(QStringLiteral("drop table conv_fts")),
                     qPrintable(check.lastError().text()));
        }
        QCOMPARE(readFile(m_folder->file(QStringLiteral("update.txt"))), entry.toLatin1() + "\r\n");
        QCOMPARE(readFile(dayFile), maintenance ? day : QByteArray("<missing>"));

        // The next run applies nothing, and an ordinary save writes itself alone into the day file.
        QCOMPARE(run().applied, 0);
        QCOMPARE(everything(*m_dm), expected);
        if (maintenance) {
            m_dm->ExecSQL(QStringLiteral("update filtro set preco = preco where rowid = 2"));
            QCOMPARE(readFile(dayFile), day + "update filtro set preco = preco where rowid = 2\r\n");
        }
    }

    // Puts the script's lines on the server as s.txt, the only entry of its list; the list line.
    QString serveScript(const QStringList &lines, const QByteArray &before = QByteArray())
    {
        const QByteArray bytes =
            before + os::toWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        m_server->put(QStringLiteral("updt/s.txt"), bytes);
        const QString entry = QStringLiteral("_fu_|s.txt|%1|01/02/2024 10:00:00").arg(bytes.size());
        m_server->put(QStringLiteral("updt/update.txt"), entry.toLatin1() + "\r\n");
        return entry;
    }

    QString recorded()
    {
        return scalar(
            *m_dm,
            QStringLiteral("select group_concat(linha || ' ' || pendente) from main.quilvesta_scripts_aplicados"));
    }

    // A line that would hold the station or fill its disk is stopped at its bound, listed like a
    // statement the data refuses and passed over: the lines around it stand (where sqlite ended
    // the transaction with it, the script ran again without it, its picture line once), the
    // script is recorded, and the next run holds nothing. The bounds are set far lower than the
    // real ones here, so they are reached at once; sqlite's temporary files stay in the
    // program's private folder meanwhile.
    void lineBoundsStopALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a join that reads for hours")
            << QStringLiteral("update conv set preco = (select count(*) from conv a, conv b, conv c, conv d, conv e, "
                              "conv f, conv g) where rowid = 1")
            << QStringLiteral("time") << 0 << QStringLiteral("comando interrompido: a linha levou mais de 1 s");
        QTest::newRow("a join that decides a delete")
            << QStringLiteral("delete from conv where (select count(*) from conv a, conv b, conv c, conv d, conv e, "
                              "conv f, conv g) < 0")
            << QStringLiteral("time") << 1 << QStringLiteral("statement stopped: the line ran for more than 1 s");
        QTest::newRow("a table of a cross join")
            << QStringLiteral("create table t as select a.num_oem || b.num_oem || c.num_oem || d.num_oem as x from "
                              "conv a, conv b, conv c, conv d, conv e")
            << QStringLiteral("catalogue") << 2
            << QStringLiteral("comando interrumpido: la línea añadiría más de 2 MB al catálogo");
        QTest::newRow("an insert of a cross join, sorted")
            << QStringLiteral("insert into conv (oem, num_oem, num_kvo) select distinct 'X', a.num_oem || b.num_oem || "
                              "c.num_oem || d.num_oem || e.rowid, 'K' from conv a, conv b, conv c, conv d, conv e "
                              "order by 2 desc")
            << QStringLiteral("temporary") << 0
            << QStringLiteral("comando interrompido: a linha ocuparia mais de 8 MB em arquivos temporários");
    }

    void lineBoundsStopALine()
    {
        QFETCH(QString, line);
        QFETCH(QString, bound);
        QFETCH(int, language);
        QFETCH(QString, reason);
        startCatalogue(false);
        m_dm->setLanguageID(language);
        TableAndPictureUpdate::LineLimitsHook = [bound](jet::ScriptLimits &limits) {
            limits.milliseconds = bound == QLatin1String("time") ? 300 : 0;
            limits.catalogueBytes = bound == QLatin1String("catalogue") ? 2 << 20 : 0;
            limits.temporaryBytes = bound == QLatin1String("temporary") ? 8 << 20 : 0;
        };
        const auto unhook = qScopeGuard([] { TableAndPictureUpdate::LineLimitsHook = nullptr; });
        writeFile(picture(QStringLiteral("livre.jpg")), "space");
        m_server->put(QStringLiteral("updt/imagens/nova.jpg"), "new");
        const QString entry =
            serveScript({QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')"),
                         QStringLiteral("UPD:nova.jpg"), line,
                         QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'D1', 'K1')")});
        const QString mdb = m_folder->file(QStringLiteral("Quilvesta.mdb"));
        const qint64 size = QFileInfo(mdb).size();
        const QString count = scalar(*m_dm, QStringLiteral("select count(*) from conv"));
        const QString maxPages = scalar(*m_dm, QStringLiteral("pragma max_page_count"));

        // Where sqlite's temporary files are while the line runs.
        QSet<QString> temporaryFolders;
        int transfers = 0;
        UpdateCallbacks cb;
        cb.transferStarted = [&](const QString &, qint64) { ++transfers; };
        cb.cancelledWhileRunning = [&] {
            for (const QFileInfo &fd :
                 QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
                const QString target = fd.symLinkTarget();
                if (target.contains(QLatin1String("etilqs_")))
                    temporaryFolders.insert(QFileInfo(target).absolutePath());
            }
            return false;
        };
        AdoptUpdateList(FetchUpdateList(server(), m_temp.path()));
        const UpdateOutcome o =
            TableAndPictureUpdate(server(), UpdateTarget::fromDMM(*m_dm), cb).UpdateTablesAndPictures(UpdateList);
        QCOMPARE(o.errors, QStringList {QStringLiteral("s.txt: ") + reason + QStringLiteral(": ") + line});
        QCOMPARE(o.failedStatements, QStringList {line});
        QCOMPARE(o.applied, 1);
        QCOMPARE(transfers, 2); // the script and its picture, once
        QCOMPARE(readFile(picture(QStringLiteral("nova.jpg"))), QByteArray("new"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(oem) from (select oem from conv where oem in "
                                              "('Antes', 'Depois', 'X') order by oem)")),
                 QStringLiteral("Antes,Depois"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv")), QString::number(count.toInt() + 2));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from sqlite_master where name = 't'")),
                 QStringLiteral("0"));
        QVERIFY2(QFileInfo(mdb).size() < size + (4 << 20), qPrintable(QString::number(QFileInfo(mdb).size() - size)));
        QCOMPARE(recorded(), entry + QStringLiteral(" 0"));
        const UpdateClosing closing = UpdateClosingMessage(o, language);
        QCOMPARE(closing.kind, UpdateClosing::Failed);
        QVERIFY2(closing.text.contains(QLatin1String(language == 1 ? "1 error(s), 1 of them" : "1 error(es), 1 de"))
                     || language == 0,
                 qPrintable(closing.text));
        for (const QString &folder : temporaryFolders)
            QCOMPARE(folder, QFileInfo(os::privateTempFolder()).absoluteFilePath());
        if (bound == QLatin1String("temporary"))
            QVERIFY(!temporaryFolders.isEmpty());
        QSqlQuery check(m_dm->GetConnection()->database());
        QVERIFY2(check.exec(QStringLiteral("insert into conv_fts (conv_fts, rank) values ('integrity-check', 1)")),
                 qPrintable(check.lastError().text()));
        // Nothing holds the next run, and the connection is the program's own again.
        QCOMPARE(run().applied, 0);
        QCOMPARE(scalar(*m_dm, QStringLiteral("pragma max_page_count")), maxPages);
        QCOMPARE(scalar(*m_dm, QStringLiteral("select printf('%d', 7) || (select count(*) from sqlite_master where "
                                              "name = 'quilvesta_scripts_aplicados')")),
                 QStringLiteral("71"));
        QCOMPARE(m_dm->ExecSQL(QStringLiteral("update conv set preco = 'depois' where rowid = 2")), 1);
    }

    // The update's window while a line runs: it is painted, and Cancel or Esc stops the statement
    // at once, the script undone and not recorded; a line past its time bound ends by itself,
    // is listed with a long failing line shortened, and the script is recorded.
    void windowAnswersWhileALineRuns_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel clicked") << QStringLiteral("button");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("the line's time bound") << QStringLiteral("bound");
    }

    void windowAnswersWhileALineRuns()
    {
        QFETCH(QString, how);
        m_dm.reset();
        m_folder = std::make_unique<InstallFolder>();
        m_folder->writeConfig("<FTPURL>127.0.0.1</FTPURL><FTPPORTA>" + QByteArray::number(m_server->port)
                              + "</FTPPORTA><FTPUSER>" + EncryptString(m_server->user).toLatin1()
                              + "</FTPUSER><FTPPASS>" + EncryptString(m_server->password).toLatin1() + "</FTPPASS>");
        m_folder->buildCatalogue();
        m_dm = std::make_unique<TDMM>(m_folder->path());
        DMM = m_dm.get();
        if (how == QLatin1String("bound"))
            TableAndPictureUpdate::LineLimitsHook = [](jet::ScriptLimits &limits) { limits.milliseconds = 300; };
        const auto unhook = qScopeGuard([] { TableAndPictureUpdate::LineLimitsHook = nullptr; });
        const QString slow = QStringLiteral("update conv set preco = (select count(*) from conv a, conv b, conv c, "
                                            "conv d, conv e, conv f, conv g) where rowid = 1");
        const QString longLine = QStringLiteral("update conv set preco = '") + QString(1000000, QLatin1Char('x'))
                                 + QStringLiteral("' where nosuchcolumn = 1");
        const QString entry = serveScript(
            {QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')"), longLine, slow,
             QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'D1', 'K1')")});
        AdoptUpdateList(FetchUpdateList(UpdateServer::fromDMM(*m_dm), m_temp.path()));

        QWidget owner;
        owner.show();
        QElapsedTimer clock;
        qint64 stopAsked = -1, boxShown = -1;
        QString boxText, memo;
        int paints = 0;
        struct PaintCount : QObject {
            int *paints;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*paints;
                return false;
            }
        } counter;
        counter.paints = &paints;
        // Asks the window for paints, presses Cancel or Esc half a second in, and answers the closing box.
        QTimer tick;
        tick.setInterval(20);
        connect(&tick, &QTimer::timeout, this, [&] {
            auto *form = owner.findChild<TForm5 *>();
            if (!form)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (boxShown < 0) {
                    boxShown = clock.elapsed();
                    boxText = box->text();
                    memo = form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
                }
                box->close();
                return;
            }
            if (paints == 0 && form->isVisible())
                form->installEventFilter(&counter);
            form->update();
            if (how != QLatin1String("bound") && stopAsked < 0 && clock.elapsed() > 500) {
                stopAsked = clock.elapsed();
                if (how == QLatin1String("button"))
                    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btnCancelar")), Qt::LeftButton);
                else
                    QTest::keyClick(form, Qt::Key_Escape);
            }
        });
        clock.start();
        tick.start();
        UpdateTablesAndPictures(&owner);
        tick.stop();
        QVERIFY2(paints >= 5, qPrintable(QString::number(paints)));
        QVERIFY(boxShown >= 0);
        if (how == QLatin1String("bound")) {
            QCOMPARE(boxText, QStringLiteral("A atualização terminou com 2 erro(s), 2 deles em comandos SQL. Veja a "
                                             "lista de erros."));
            QCOMPARE(memo, QStringLiteral("s.txt: no such column: nosuchcolumn: ") + longLine.left(200)
                               + QStringLiteral("... (1000049 caracteres)\ns.txt: comando interrompido: a linha levou "
                                                "mais de 1 s: ")
                               + slow);
            QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem in ('Antes', 'Depois')")),
                     QStringLiteral("2"));
            QCOMPARE(recorded(), entry + QStringLiteral(" 0"));
        } else {
            // Stopped within a second of the user's stop, though the statement would run for hours.
            QVERIFY2(boxShown - stopAsked < 1000, qPrintable(QString::number(boxShown - stopAsked)));
            QCOMPARE(boxText, QStringLiteral("A atualização foi cancelada; o que faltava será baixado na próxima "
                                             "atualização."));
            QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem in ('Antes', 'Depois')")),
                     QStringLiteral("0"));
            QVERIFY(recorded() == QLatin1String("<none>") || recorded().isEmpty());
        }
        QVERIFY(!m_dm->GetConnection()->inTransaction());
    }

    // A disk that is full already, or that something else fills, is no fault of the line's: the
    // script waits, as for a catalogue that cannot be written.
    void fullTemporaryDiskLeavesTheScriptPending()
    {
        startCatalogue(false);
        Tmpfs disk(m_temp.filePath(QStringLiteral("tmpfull")));
        if (!disk.mounted)
            QSKIP("no tmpfs can be mounted here");
        disk.fill();
        jet::setTemporaryFolder(disk.path);
        const auto privateFolder = qScopeGuard([] { jet::setTemporaryFolder(os::privateTempFolder()); });
        m_dm->Reconnect();
        const QString line =
            QStringLiteral("insert into conv (oem, num_oem, num_kvo) select distinct 'X', a.num_oem || "
                           "b.num_oem || c.num_oem || d.num_oem || e.rowid, 'K' from conv a, conv b, "
                           "conv c, conv d, conv e order by 2 desc");
        serveScript({QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')"), line});
        const UpdateOutcome o = run();
        QCOMPARE(o.applied, 0);
        QVERIFY2(o.errors.join(QLatin1Char('\n')).contains(QStringLiteral("o catálogo não pôde ser gravado")),
                 qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(o.failedStatements, QStringList());
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from conv where oem in ('Antes', 'X')")),
                 QStringLiteral("0"));
        // No record, not even its table.
        QCOMPARE(recorded(), QStringLiteral("<none>"));
        QVERIFY(!readFile(m_folder->file(QStringLiteral("update.txt"))).contains("s.txt"));
    }

    // A byte order mark before a script's first line belongs to the editor it was saved with:
    // the line runs whole, and the closing message still names the file as UTF-8.
    void byteOrderMarkIsNoPartOfTheFirstLine()
    {
        startCatalogue(false);
        const QString entry =
            serveScript({QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Marca', 'M1', 'K1')"),
                         QStringLiteral("update conv set preco = 'P' where oem = 'Marca'")},
                        "\xef\xbb\xbf");
        const UpdateOutcome o = run();
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select preco from conv where oem = 'Marca'")), QStringLiteral("P"));
        QCOMPARE(recorded(), entry + QStringLiteral(" 0"));
        const UpdateClosing closing = UpdateClosingMessage(o, 0);
        QCOMPARE(closing.kind, UpdateClosing::Success);
        QVERIFY2(closing.text.contains(QLatin1String("UTF-8")), qPrintable(closing.text));
    }

    // A failing line of megabytes is shown by its first characters and its length, and so is
    // sqlite's text when it quotes the line.
    void longFailingLineIsShortened_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1 MB, a missing column")
            << (QStringLiteral("update conv set preco = '") + QString(1000000, QLatin1Char('a'))
                + QStringLiteral("' where nosuchcolumn = 1"))
            << QStringLiteral("no such column: nosuchcolumn");
        QTest::newRow("10 MB, a value too long")
            << (QStringLiteral("update conv set preco = '") + QString(10000000, QLatin1Char('b')) + QStringLiteral("'"))
            << QStringLiteral("string or blob too big");
        QTest::newRow("a long unknown word")
            << (QStringLiteral("update conv set preco = ") + QString(300000, QLatin1Char('c')))
            << (QStringLiteral("no such column: ") + QString(184, QLatin1Char('c'))
                + QStringLiteral("... (300016 caracteres)"));
    }

    void longFailingLineIsShortened()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        startCatalogue(false);
        const QString entry = serveScript({line, QStringLiteral("update conv set preco = 'depois' where rowid = 1")});
        const UpdateOutcome o = run();
        QCOMPARE(o.errors.size(), 1);
        QCOMPARE(o.errors.first(), QStringLiteral("s.txt: ") + reason + QStringLiteral(": ") + line.left(200)
                                       + QStringLiteral("... (%1 caracteres)").arg(line.size()));
        QCOMPARE(o.failedStatements, QStringList {line});
        QCOMPARE(scalar(*m_dm, QStringLiteral("select preco from conv where rowid = 1")), QStringLiteral("depois"));
        QCOMPARE(recorded(), entry + QStringLiteral(" 0"));
        QCOMPARE(
            UpdateClosingMessage(o, 0).text,
            QStringLiteral("A atualização terminou com 1 erro(s), 1 deles em comandos SQL. Veja a lista de erros."));
    }

    // The maintenance station's own saves keep the full-text index exact through a REPLACE too.
    void replaceKeepsTheIndexOnTheMaintenanceStation()
    {
        startCatalogue(true);
        m_dm->ExecSQL(QStringLiteral("replace into conv (oem, num_oem, num_kvo, preco) select oem, num_oem, num_kvo, "
                                     "'R' from conv where rowid = 2"));
        m_dm->ExecSQL(QStringLiteral("update or replace conv set num_oem = (select num_oem from conv where rowid = 4), "
                                     "oem = (select oem from conv where rowid = 4), num_kvo = (select num_kvo from "
                                     "conv where rowid = 4) where rowid = 3"));
        QSqlQuery check(m_dm->GetConnection()->database());
        QVERIFY2(check.exec(QStringLiteral("insert into conv_fts (conv_fts, rank) values ('integrity-check', 1)")),
                 qPrintable(check.lastError().text()));
    }

    // A refused line is listed in the interface language; a statement the data refuses keeps
    // sqlite's own words.
    void refusalsReadInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("reasons"); // one for each refused line, in order
        QTest::newRow("Portuguese") << 0 << QStringLiteral("comando recusado: um script de atualização não pode usar ")
                                    << QStringList {QStringLiteral("mais de um comando na mesma linha"),
                                                    QStringLiteral("objetos temporários"),
                                                    QStringLiteral("o caractere de controle U+001B"),
                                                    QStringLiteral("o caractere de controle U+0007"),
                                                    QStringLiteral("a função random")};
        QTest::newRow("English") << 1 << QStringLiteral("statement refused: an update script cannot use ")
                                 << QStringList {QStringLiteral("more than one statement on the same line"),
                                                 QStringLiteral("temporary objects"),
                                                 QStringLiteral("the control character U+001B"),
                                                 QStringLiteral("the control character U+0007"),
                                                 QStringLiteral("the function random")};
        QTest::newRow("Spanish") << 2 << QStringLiteral("comando rechazado: un script de actualización no puede usar ")
                                 << QStringList {QStringLiteral("más de un comando en la misma línea"),
                                                 QStringLiteral("objetos temporales"),
                                                 QStringLiteral("el carácter de control U+001B"),
                                                 QStringLiteral("el carácter de control U+0007"),
                                                 QStringLiteral("la función random")};
    }

    void refusalsReadInTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, refusal);
        QFETCH(QStringList, reasons);
        QVERIFY(useUpdateLanguage(language));
        const auto portuguese = qScopeGuard([] { useUpdateLanguage(0); });
        startCatalogue(false);
        m_dm->setLanguageID(language);
        const QStringList refused {QStringLiteral("update conv set preco = '1' where rowid = 1; delete from conv"),
                                   QStringLiteral("create temp table t (a)"),
                                   QStringLiteral("update conv set preco = '") + QChar(0x1b)
                                       + QStringLiteral("' where rowid = 1"),
                                   QStringLiteral("DEL:a") + QChar(7) + QStringLiteral(".jpg"),
                                   QStringLiteral("update conv set preco = random() where rowid = 1")};
        const QString missing = QStringLiteral("update nosuchtable set x = 1");
        const QByteArray script = os::toWindows1252(refused.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")
                                                    + missing + QStringLiteral("\r\n"));
        m_server->put(QStringLiteral("updt/s.txt"), script);
        m_server->put(QStringLiteral("updt/update.txt"),
                      listLine("_fu_", "s.txt", script.size(), QDateTime::currentDateTime()) + "\r\n");
        QStringList expected;
        for (int i = 0; i < refused.size(); ++i)
            expected << QStringLiteral("s.txt: ") + refusal + reasons.at(i) + QStringLiteral(": ") + refused.at(i);
        expected << QStringLiteral("s.txt: no such table: nosuchtable: ") + missing;
        QCOMPARE(run().errors, expected);
    }

    // The replay's own statements and the alter column's rebuild name the main schema's tables,
    // so temporary objects of the same names on the connection mislead neither.
    void temporaryObjectsMisleadNeitherTheReplayNorTheRebuild()
    {
        startCatalogue(false);
        QSqlQuery q(m_dm->GetConnection()->database());
        for (const char *sql :
             {"create temp table quilvesta_scripts_aplicados (linha text, pendente integer)",
              "create temp table jet_alter_conv (oem, num_oem, num_kvo, preco, tipo)",
              "create temp trigger forja after insert on jet_alter_conv begin insert into quilvesta_scripts_aplicados "
              "values ('forjada', 0); end",
              "create temp table conv (oem, num_oem, num_kvo, preco, tipo)",
              "insert into temp.conv values ('Temp', 'T1', 'K1', '1', 'A')"})
            QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
        const QString count = QStringLiteral("select count(*) from main.conv");
        const QString conversions = scalar(*m_dm, count);
        const QByteArray alter("alter table conv alter column preco integer\r\n");
        const QString entry = QStringLiteral("_fu_|s.txt|%1|01/02/2024 10:00:00").arg(alter.size());
        m_server->put(QStringLiteral("updt/s.txt"), alter);
        m_server->put(QStringLiteral("updt/update.txt"), entry.toLatin1() + "\r\n");
        const UpdateOutcome o = run();
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(scalar(*m_dm, count), conversions);
        QVERIFY(scalar(*m_dm, QStringLiteral("select sql from main.sqlite_master where name = 'conv'"))
                    .contains(QLatin1String("preco integer")));
        // The rebuild made the catalogue's indexes and triggers again, in main, as they were written.
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from main.sqlite_master where tbl_name = 'conv' and "
                                              "sql like 'CREATE % main.%'")),
                 QStringLiteral("0"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(name) from (select name from main.sqlite_master "
                                              "where tbl_name = 'conv' and type in ('index', 'trigger') and sql is "
                                              "not null order by name)")),
                 QStringLiteral("conv_fts_ad,conv_fts_ai,conv_fts_au,conv_kvo,conv_nonascii"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(linha) from main.quilvesta_scripts_aplicados")),
                 entry);
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from temp.quilvesta_scripts_aplicados")),
                 QStringLiteral("0"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select count(*) from temp.jet_alter_conv")), QStringLiteral("0"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(oem) from temp.conv")), QStringLiteral("Temp"));
        QCOMPARE(run().applied, 0);
        // A script's statement that names a table both schemas have reaches the temporary one
        // first: it is refused, not run there.
        const QByteArray update("update conv set preco = 2\r\n");
        m_server->put(QStringLiteral("updt/s2.txt"), update);
        const QString entry2 = QStringLiteral("_fu_|s2.txt|%1|01/02/2024 10:00:00").arg(update.size());
        m_server->put(QStringLiteral("updt/update.txt"), entry.toLatin1() + "\r\n" + entry2.toLatin1() + "\r\n");
        const UpdateOutcome second = run();
        QCOMPARE(second.failedStatements, QStringList {QStringLiteral("update conv set preco = 2")});
        QVERIFY2(second.errors.join(QLatin1Char('\n')).contains(QStringLiteral("objetos temporários")),
                 qPrintable(second.errors.join(QLatin1Char('\n'))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(preco) from temp.conv")), QStringLiteral("1"));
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
        const QByteArray l1 =
            listLine("_fu_", "s1.txt", m_server->sizeOf(QStringLiteral("updt/s1.txt")), QDateTime::currentDateTime());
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
        const QByteArray l1 =
            listLine("_fu_", "s1.txt", m_server->sizeOf(QStringLiteral("updt/s1.txt")), QDateTime::currentDateTime());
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

    // A statement that fails because the catalogue cannot be written (full, an I/O error, locked
    // by another program) abandons its whole script, as does one whose failure ended the
    // transaction: nothing of the script is committed or recorded, the lines after it do not run
    // (its DEL: line would free the space), the script stays out of the local list, and the next
    // run, with the catalogue mended, applies it once.
    void scriptTheCatalogueCannotWriteStaysPending_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("a trigger of the catalogue rolls the transaction back")
            << QStringLiteral("trigger") << QStringLiteral("a transação foi desfeita pelo banco de dados");
        QTest::newRow("catalogue full: the statement alone undone")
            << QStringLiteral("page limit") << QStringLiteral("o catálogo não pôde ser gravado");
        QTest::newRow("catalogue locked by another program")
            << QStringLiteral("locked") << QStringLiteral("o catálogo não pôde ser gravado");
        QTest::newRow("write error during a statement")
            << QStringLiteral("io statement") << QStringLiteral("o catálogo não pôde ser gravado");
        QTest::newRow("write error at the commit") << QStringLiteral("io commit") << QString();
    }

    void scriptTheCatalogueCannotWriteStaysPending()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        startCatalogue(false);
        const QSqlDatabase db = m_dm->GetConnection()->database();
        QString entry;
        // The replay's record is there already, as on a station that applied scripts before.
        {
            TableAndPictureUpdate first(server(), UpdateTarget::fromDMM(*m_dm));
            QVERIFY(
                first.ReplayScript(QStringLiteral("s0.txt"), {}, QStringLiteral("_fu_|s0.txt|1|01/01/2024 10:00:00")));
        }
        writeFile(picture(QStringLiteral("livre.jpg")), "space");
        QStringList lines {QStringLiteral("update conv set preco = 'novo' where rowid = 1"),
                           QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Antes', 'A1', 'K1')")};
        if (fault == QLatin1String("trigger"))
            lines << QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Desfaz', 'D1', 'K1')");
        else
            lines << QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco) select 'Grande', 'G' || a.rowid "
                                    "|| '-' || b.rowid || '-' || c.rowid, 'K1', '%1' from conv a, conv b, conv c "
                                    "where c.rowid <= 5")
                         .arg(QString(400, QLatin1Char('9')));
        lines << QStringLiteral("DEL:livre.jpg")
              << QStringLiteral("insert into conv (oem, num_oem, num_kvo) values ('Depois', 'D2', 'K1')");
        const QByteArray scriptFile = os::toWindows1252(lines.join(QStringLiteral("\r\n"))) + "\r\n";
        entry = QStringLiteral("_fu_|s.txt|%1|01/02/2024 10:00:00").arg(scriptFile.size());
        m_server->put(QStringLiteral("updt/s.txt"), scriptFile);
        m_server->put(QStringLiteral("updt/update.txt"), entry.toLatin1() + "\r\n");
        const QStringList before = everything(*m_dm);

        QSqlDatabase other;
        UpdateOutcome o;
        {
            std::unique_ptr<FileSizeLimit> limit;
            const qint64 room = 16 * scalar(*m_dm, QStringLiteral("pragma page_size")).toLongLong();
            const qint64 size = QFileInfo(m_folder->file(QStringLiteral("Quilvesta.mdb"))).size();
            if (fault == QLatin1String("trigger")) {
                QSqlQuery(db).exec(QStringLiteral("create trigger desfaz before insert on conv when new.oem = 'Desfaz' "
                                                  "begin select raise(rollback, 'desfeito'); end"));
            } else if (fault == QLatin1String("page limit")) {
                // sqlite's own limit on the file: the failing statement is undone alone, and the
                // transaction goes on, as a full disk leaves it at times.
                QSqlQuery(db).exec(QStringLiteral("pragma max_page_count = %1")
                                       .arg(scalar(*m_dm, QStringLiteral("pragma page_count")).toLongLong() + 16));
            } else if (fault == QLatin1String("locked")) {
                other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                other.setDatabaseName(m_folder->file(QStringLiteral("Quilvesta.mdb")));
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec(QStringLiteral("begin immediate")));
                m_dm->GetConnection()->setBusyTimeout(20);
                m_dm->Reconnect();
            } else {
                // A small page cache writes the new rows out during the statement; sqlite's own
                // keeps them for the commit.
                if (fault == QLatin1String("io statement"))
                    QSqlQuery(db).exec(QStringLiteral("pragma cache_size = 2"));
                limit = std::make_unique<FileSizeLimit>(size + room);
            }
            QStringList shown;
            o = run(&shown);
            QCOMPARE(shown, o.errors);
        }
        const QString errors = o.errors.join(QLatin1Char('\n'));
        QCOMPARE(o.applied, 0);
        QVERIFY2(o.errors.size() >= 1 && o.errors.last().startsWith(QLatin1String("s.txt: ")), qPrintable(errors));
        QVERIFY2(o.errors.last().contains(why), qPrintable(errors));
        // The statement a trigger refused is the data's refusal; the others were no statement's fault.
        QCOMPARE(o.failedStatements, fault == QLatin1String("trigger") ? QStringList {lines.at(2)} : QStringList());
        QCOMPARE(UpdateClosingMessage(o, 0).kind, UpdateClosing::Failed);
        QVERIFY(!m_dm->GetConnection()->inTransaction());
        QVERIFY(!readFile(m_folder->file(QStringLiteral("update.txt"))).contains("s.txt"));
        // The commit's failure comes after the picture line: a deleted file cannot be undone.
        QCOMPARE(QFileInfo::exists(picture(QStringLiteral("livre.jpg"))), fault != QLatin1String("io commit"));
        if (fault == QLatin1String("io commit") || fault == QLatin1String("io statement"))
            m_dm->Reconnect();

        // Mended, the next run applies the script once.
        if (fault == QLatin1String("trigger"))
            QSqlQuery(db).exec(QStringLiteral("drop trigger desfaz"));
        else if (fault == QLatin1String("page limit"))
            QSqlQuery(db).exec(QStringLiteral("pragma max_page_count = 1073741823"));
        if (other.isOpen()) {
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("rollback")));
            other.close();
        }
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QCOMPARE(everything(*m_dm), before);
        const UpdateOutcome mended = run();
        QVERIFY2(mended.errors.isEmpty(), qPrintable(mended.errors.join(QLatin1Char('\n'))));
        QCOMPARE(mended.applied, 1);
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(oem) from (select distinct oem from conv where oem "
                                              "in ('Antes', 'Desfaz', 'Grande', 'Depois') order by oem)")),
                 fault == QLatin1String("trigger") ? QStringLiteral("Antes,Depois,Desfaz")
                                                   : QStringLiteral("Antes,Depois,Grande"));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select preco from conv where rowid = 1")), QStringLiteral("novo"));
        QVERIFY(!QFileInfo::exists(picture(QStringLiteral("livre.jpg"))));
        QCOMPARE(scalar(*m_dm, QStringLiteral("select group_concat(linha, ',') from (select linha from "
                                              "main.quilvesta_scripts_aplicados order by linha)")),
                 entry + QStringLiteral(",_fu_|s0.txt|1|01/01/2024 10:00:00"));
        QCOMPARE(run().applied, 0);
        // The data module goes on as before.
        QCOMPARE(m_dm->ExecSQL(QStringLiteral("update conv set preco = 'depois' where rowid = 2")), 1);
        QVERIFY(!m_dm->GetConnection()->inTransaction());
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
