// What an error box shows: a database error in the interface language, its statement and
// the driver's text in the log only.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "core/Messages.h"

#include "tools/CatalogueSample.h"

class TestUserErrors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private Q_SLOTS:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("Quilvesta.mdb"));
        SampleOptions o;
        o.filters = 2;
        o.applications = 2;
        o.conversions = 2;
        buildSampleCatalogue(m_file, o);
    }

    void databaseErrors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("locked by another program") << "select * from conv" << true << DialogTexts::CONST_BDOCUPADO;
        QTest::newRow("refused statement") << "select nosuch_column from conv" << false << DialogTexts::CONST_ERROBD;
    }

    void databaseErrors()
    {
        QFETCH(QString, statement);
        QFETCH(bool, locked);
        QFETCH(QString, expected);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(m_file);
            QVERIFY(other.open());
            Connection con;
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
                QFAIL("the statement ran");
            } catch (const std::exception &e) {
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(statement)));
                const QString shown = UserErrorText(e);
                QCOMPARE(shown, expected);
                QVERIFY(!shown.contains(QLatin1String("select")));
            }
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void otherErrorsKeepTheirText()
    {
        QCOMPARE(UserErrorText(Exception(QStringLiteral("Campo 'x' não encontrado."))),
                 QStringLiteral("Campo 'x' não encontrado."));
        QCOMPARE(UserErrorText(std::runtime_error("boom")), QStringLiteral("boom"));
    }
};

QTEST_GUILESS_MAIN(TestUserErrors)
#include "tst_usererrors.moc"
