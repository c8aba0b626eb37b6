// Statements, transactions and the day's audit file.
#include <QDate>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/UnitDM1.h"

#include "tests/data/Fixture.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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

class TestAudit : public QObject {
    Q_OBJECT

    std::unique_ptr<InstallFolder> m_folder;
    std::unique_ptr<TDMM> m_dm;

    QString auditFile() const { return m_dm->Audit().dayFileName(QDate::currentDate()); }

    void start(bool maintenance)
    {
        m_dm.reset();
        m_folder = std::make_unique<InstallFolder>();
        m_folder->writeConfig(maintenance ? "<Deploy>FALSE</Deploy>\n" : "");
        m_folder->buildCatalogue();
        m_dm = std::make_unique<TDMM>(m_folder->path());
        DMM = m_dm.get();
        QVERIFY2(m_dm->GetConnection()->connected(), qPrintable(m_dm->StartError()));
        m_dm->ExecSQL(QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco) values ('Zeta', 'Z1', 'K1', '1')"));
        QFile::remove(auditFile());
    }

private Q_SLOTS:
    void cleanup()
    {
        DMM = nullptr;
        m_dm.reset();
        m_folder.reset();
    }

    void endUserModeWritesNoFile()
    {
        start(false);
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '5' where oem = 'Zeta'"));
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("5"));
        QVERIFY(!QFileInfo::exists(auditFile()));
    }

    void lineFormAndEncoding()
    {
        start(true);
        m_dm->ExecSQL(QStringLiteral("update conv set preco = 'Peça 10' where oem = 'Zeta'"));
        QCOMPARE(readAll(auditFile()), QByteArray("update conv set preco = 'Pe\xe7" "a 10' where oem = 'Zeta'\r\n"));
        QCOMPARE(QFileInfo(auditFile()).fileName(),
                 QStringLiteral("QuilvestaAudit_%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    }

    void repetitions_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("expectedLines");
        const QString s10 = QStringLiteral("update conv set preco = '10' where oem = 'Zeta'");
        const QString s12 = QStringLiteral("update conv set preco = '12' where oem = 'Zeta'");
        QTest::newRow("same statement twice in a row") << QStringList{s10, s10} << QStringList{s10};
        QTest::newRow("other letter case counts as the same") << QStringList{s10, s10.toUpper()} << QStringList{s10};
        QTest::newRow("value set back is kept") << QStringList{s10, s12, s10} << QStringList{s10, s12, s10};
    }

    void repetitions()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, expectedLines);
        start(true);
        for (const QString &s : statements)
            m_dm->ExecSQL(s);
        QCOMPARE(QString::fromLatin1(readAll(auditFile())), expectedLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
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
        QCOMPARE(readAll(auditFile()), s.toLatin1() + "\r\n");
    }

    void committedTransactionIsRecordedInOrder()
    {
        start(true);
        m_dm->BeginTrans();
        m_dm->BeginTrans(); // no nesting
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '1' where oem = 'Zeta'"));
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '2' where oem = 'Zeta'"));
        QVERIFY(!QFileInfo::exists(auditFile()) || readAll(auditFile()).isEmpty());
        m_dm->CommitTrans();
        m_dm->CommitTrans(); // nothing open: nothing happens
        QCOMPARE(readAll(auditFile()), QByteArray("update conv set preco = '1' where oem = 'Zeta'\r\n"
                                                  "update conv set preco = '2' where oem = 'Zeta'\r\n"));
    }

    void rolledBackTransactionLeavesNoLine()
    {
        start(true);
        m_dm->BeginTrans();
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '99' where oem = 'Zeta'"));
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
            QVERIFY2(e.message().contains(QLatin1String("nosuchtable")), qPrintable(e.message()));
        }
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void statementWithLineBreakIsRefused()
    {
        // Recorded, it would split into lines that a replay runs one by one.
        start(true);
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->ExecSQL(QStringLiteral(
                                                "update conv set preco = 'x\ndelete from filtro' where oem = 'Zeta'")));
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1"));
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void pictureBlock()
    {
        start(true);
        const QString block = QStringLiteral("DEL:foto1.jpg\nUPD:foto2.jpg\n");
        AuditLines(block);
        AuditLines(block);
        QCOMPARE(readAll(auditFile()), QByteArray("DEL:foto1.jpg\r\nUPD:foto2.jpg\r\n\r\nDEL:foto1.jpg\r\nUPD:foto2.jpg\r\n\r\n"));
    }

    void unwritableAuditKeepsDatabaseAndFileAgreeing()
    {
        start(true);
        // A folder in the way of the day file: it cannot be written, not even by root.
        QVERIFY(QDir().mkpath(auditFile()));
        try {
            m_dm->ExecSQL(QStringLiteral("update conv set preco = '3' where oem = 'Zeta'"));
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY(e.message().contains(QLatin1String("QuilvestaAudit_")));
        }
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1"));

        m_dm->BeginTrans();
        m_dm->ExecSQL(QStringLiteral("update conv set preco = '4' where oem = 'Zeta'"));
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->CommitTrans());
        QVERIFY(!m_dm->GetConnection()->inTransaction());
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), QStringLiteral("1"));
        QDir(auditFile()).removeRecursively();
    }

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
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->UpgradeSchema());
        QVERIFY(!m_dm->GetConnection()->inTransaction());
        QCOMPARE(tableSql("conv"), conv);
        QVERIFY(readAll(auditFile()).isEmpty());
    }

    void schemaUpgradeRunsAndKeepsData()
    {
        start(true);
        const QString before = price(*m_dm, QStringLiteral("Zeta"));
        static const char *upgrade[] = {
            "alter table conv alter column PRECO varchar(20)",     "alter table aplic alter column ANO varchar(20)",
            "alter table filtro alter column ALTURA varchar(20)",  "alter table filtro alter column CAIXA varchar(20)",
            "alter table filtro alter column FUNCAO varchar(20)",  "alter table filtro alter column ELEMENTO varchar(20)",
            "alter table filtro alter column PRECO varchar(20)",   "alter table filtro alter column DIA_EXT varchar(20)",
            "alter table filtro alter column DIA_INT varchar(20)", "alter table filtro alter column ROSCA varchar(20)",
            "alter table filtro alter column ESTILO varchar(20)"};
        m_dm->BeginTrans();
        for (const char *s : upgrade)
            m_dm->ExecSQL(QString::fromLatin1(s));
        m_dm->CommitTrans();
        QCOMPARE(price(*m_dm, QStringLiteral("Zeta")), before);
        QCOMPARE(readAll(auditFile()).count("\r\n"), 11);
        std::unique_ptr<ClientDataSet> ds(m_dm->NewDataSet());
        ds->setCommandText(QStringLiteral("select sql from sqlite_master where name = 'filtro'"));
        ds->open();
        QVERIFY2(ds->fieldText(QStringLiteral("sql")).contains(QLatin1String("varchar(20)"), Qt::CaseInsensitive),
                 qPrintable(ds->fieldText(QStringLiteral("sql"))));
    }
};

QTEST_MAIN(TestAudit)
#include "tst_audit.moc"
