#include "reports/ReportQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/RowCallback.h"
#include "platform/db/StepWatch.h"

#include "core/CatalogueQueries.h"

namespace ReportQueries {

void PrepareFilters(ClientDataSet *ds, int language)
{
    ds->close();
    ds->setCommandText(QStringLiteral("select * from filtro where id_lang=:id_lang order by codigo"));
    ds->setParam(QStringLiteral("id_lang"), language);
}

QStringList FirstColumn(ClientDataSet *ds, const QString &sql)
{
    ds->close();
    ds->setCommandText(sql);
    ds->open();
    QStringList values;
    for (ds->first(); !ds->eof(); ds->next())
        values << ds->fieldValue(0).toString();
    ds->close();
    return values;
}

QStringList ApplicationMakes(ClientDataSet *ds)
{
    return FirstColumn(ds, QStringLiteral("select distinct(marca) from aplic order by marca"));
}

QStringList ConversionMakers(ClientDataSet *ds)
{
    return FirstColumn(ds, QStringLiteral("select distinct(oem) from conv order by oem"));
}

QStringList CrossReferenceMakers(ClientDataSet *ds)
{
    return FirstColumn(ds, QStringLiteral("SELECT distinct(oem) from conv"));
}

QString CatalogueKeyField()
{
    return QStringLiteral("CATALOGOS");
}

void PrepareApplications(ClientDataSet *ds, const ApplicationChoices &c, int language)
{
    // The catalogue group breaks on the text its header prints, so every flag is compared as
    // that text compares it: exactly.
    QString sql = QStringLiteral("select *, (case when catalogo = 'S' collate binary then 'E' else '' end"
                                 " || case when catalogo2 = 'S' collate binary then 'S' else '' end"
                                 " || case when catalogo3 = 'S' collate binary then 'O' else '' end) as ")
                  + CatalogueKeyField() + QStringLiteral(" from aplic where (1=1)  and ")
                  + CatalogueQueries::ApplicationRowsOf(language);
    if (!c.make.isEmpty())
        sql += QStringLiteral(" and marca=:marca");
    if (!c.line.isEmpty())
        sql += QStringLiteral(" and categoria=:categoria");
    sql += QStringLiteral(" and ");
    if (c.exportCatalogue) {
        sql += QStringLiteral("((catalogo='S')");
        if (c.simplified)
            sql += QStringLiteral(" or (catalogo2='S') ");
        if (c.others)
            sql += QStringLiteral(" or (catalogo3='S') ");
        sql += QStringLiteral(")");
    } else if (c.simplified) {
        sql += QStringLiteral("((catalogo2='S') ");
        if (c.others)
            sql += QStringLiteral(" or (catalogo3='S') ");
        sql += QStringLiteral(")");
    } else {
        sql += QStringLiteral("(catalogo3='S')");
    }
    // The catalogue flags joined, as Jet's "+" joins them, with every flag that is not "S"
    // (NULL too) taken as "N": the group key counts them so, and rows of one group must sort
    // together.
    QStringList flags;
    for (const char *flag : {"catalogo", "catalogo2", "catalogo3"})
        flags << QStringLiteral("case when %1 = 'S' collate binary then 'S' else 'N' end").arg(QLatin1String(flag));
    sql += QStringLiteral(" order by marca, modelo, motor, ano, ") + flags.join(QStringLiteral(" || "))
           + QStringLiteral(", categoria");
    ds->close();
    ds->setCommandText(sql);
    if (!c.make.isEmpty())
        ds->setParam(QStringLiteral("marca"), c.make);
    if (!c.line.isEmpty())
        ds->setParam(QStringLiteral("categoria"), c.line);
}

QString PrepareConversions(ClientDataSet *ds, const QString &maker, int order, int language)
{
    QString sql = QStringLiteral("select conv.*, filtro.original, filtro.preco as fpreco from conv, filtro "
                                 "where filtro.codigo=conv.NUM_KVO and filtro.id_lang=")
                  + QString::number(language);
    if (!maker.isEmpty())
        sql += QStringLiteral(" and conv.oem=:oem");
    QString breakField;
    switch (order) {
    case 0:
        breakField = QStringLiteral("OEM");
        sql += QStringLiteral(" order by conv.oem, conv.num_oem");
        break;
    case 1:
        breakField = QStringLiteral("NUM_OEM");
        sql += QStringLiteral(" order by conv.num_oem, conv.oem");
        break;
    case 2:
        breakField = QStringLiteral("NUM_KVO");
        sql += QStringLiteral(" order by conv.num_kvo, conv.oem, conv.num_oem");
        break;
    default:
        break;
    }
    ds->close();
    ds->setCommandText(sql);
    if (!maker.isEmpty())
        ds->setParam(QStringLiteral("oem"), maker);
    return breakField;
}

// ---- cross reference

namespace {

QSqlQuery run(Connection *c, const QString &sql, const QVariantList &values = {})
{
    c->endReadings();
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw Exception(q.lastError().text());
    return q;
}

const char *const kColumns[] = {"OEM",    "NUM_OEM", "NUM_KVO", "PRECO",  "FABR1",   "FABR2",
                                "FABR3",  "FABR4",   "FABR5",   "FABR6",  "PRECO1",  "PRECO2",
                                "PRECO3", "PRECO4",  "PRECO5",  "PRECO6", "original"};

} // namespace

CrossReferenceTable::CrossReferenceTable(Connection *connection)
    : m_connection(connection),
      m_name(QStringLiteral("RxMemoryData1"))
{
    QStringList columns;
    for (const char *c : kColumns)
        columns << QLatin1String(c) + QStringLiteral(" text collate nocase");
    run(m_connection, QStringLiteral("drop table if exists temp.") + m_name);
    run(m_connection, QStringLiteral("create temp table ") + m_name + QStringLiteral(" (")
                          + columns.join(QStringLiteral(", ")) + QStringLiteral(")"));
    // The rows are read in this order: kept in it as they go in, as a sort after the build
    // would take the whole table in one step that no event can break into.
    run(m_connection, QStringLiteral("create index temp.") + m_name + QStringLiteral("_order on ") + m_name
                          + QStringLiteral(" (NUM_OEM, NUM_KVO)"));
}

CrossReferenceTable::~CrossReferenceTable()
{
    try {
        if (m_connection && m_connection->connected())
            run(m_connection, QStringLiteral("drop table if exists temp.") + m_name);
    } catch (const std::exception &) {
        // The connection is going away; the temporary table goes with it.
    }
}

void CrossReferenceTable::Clear()
{
    // Emptying a large table at once is one step no event can break into, and a change of
    // maker would wait for it: the rows are only marked gone here, and the next build
    // removes them one at a time while events pass.
    m_stale = true;
}

int CrossReferenceTable::Count() const
{
    if (m_stale)
        return 0;
    QSqlQuery q = run(m_connection, QStringLiteral("select count(*) from temp.") + m_name);
    return q.next() ? q.value(0).toInt() : 0;
}

void CrossReferenceTable::PrepareRows(ClientDataSet *ds) const
{
    ds->close();
    ds->setCommandText(QStringLiteral("select * from temp.") + m_name + QStringLiteral(" order by NUM_OEM, NUM_KVO"));
}

namespace {

struct Statement {
    QString sql;
    QVariantMap values;
};

// The first row of each base part number in the base maker's order (a number that converts
// to two filters gives one row), each chosen maker's first conversion of that row's filter,
// and the keep rule: some maker has the filter, or with commonOnly maker 1 and every other
// chosen maker have it. The makers are looked up once per filter, not once per row: a base
// maker has far more numbers than there are filters. perNumber, when given, is a function of
// one argument called once for each base part number, kept or not. ordered: in NUM_OEM order;
// otherwise as the rows come.
Statement crossReferenceStatement(const CrossReferenceTable::Choices &c, int language,
                                  const QString &perNumber = QString(), bool ordered = true)
{
    Statement st;
    // Every base part number passes through k, whether the keep rule takes it or not.
    QString select =
        QStringLiteral("select b.oem, b.num_oem, b.num_kvo, b.preco, ")
        + (perNumber.isEmpty() ? QStringLiteral("b.original") : perNumber + QStringLiteral("(b.original) as original"));
    QString lookups = QStringLiteral("select f.num_kvo");
    QString joins;
    QStringList found;
    for (int m = 0; m < 6; ++m) {
        if (c.makers[m].isEmpty()) {
            select += QStringLiteral(", null as m%1_num, null as m%1_preco").arg(m + 1);
            continue;
        }
        const QString alias = QStringLiteral("m%1").arg(m + 1);
        select += QStringLiteral(", l.%1_num, l.%1_preco").arg(alias);
        lookups += QStringLiteral(", %1.num_oem as %1_num, %1.preco as %1_preco").arg(alias);
        joins += QStringLiteral(" left join conv %1 on %1.rowid = (select rowid from conv where num_kvo = f.num_kvo "
                                "and oem = :%1 limit 1)")
                     .arg(alias);
        // num_oem is never null in a conversion: null means the maker has none.
        found << QStringLiteral("%1_num is not null").arg(alias);
        st.values.insert(alias, c.makers[m]);
    }
    QString keep;
    if (found.isEmpty())
        keep = QStringLiteral("0");
    else if (c.commonOnly)
        keep = c.makers[0].isEmpty() ? QStringLiteral("0") : found.join(QStringLiteral(" and "));
    else
        keep = found.join(QStringLiteral(" or "));
    // A base number's rows come in the conversions' key order (maker, number ignoring case,
    // filter): partitioned by the number ignoring case first, they are sorted only within
    // each such number, never all in one step.
    st.sql = QStringLiteral(
                 "with b as materialized (select conv.oem, conv.num_oem, conv.num_kvo, conv.preco, filtro.original,"
                 " row_number() over (partition by conv.num_oem, conv.num_oem collate binary order by conv.num_kvo)"
                 " as n"
                 " from conv join filtro on filtro.codigo = conv.num_kvo and filtro.id_lang = :id_lang"
                 " where conv.oem = :base), l as materialized (")
             + lookups + QStringLiteral(" from (select distinct num_kvo from b where n = 1) f") + joins
             + QStringLiteral("), k as materialized (") + select
             + QStringLiteral(" from b join l on l.num_kvo = b.num_kvo where b.n = 1) select * from k where (") + keep
             + QStringLiteral(")") + (ordered ? QStringLiteral(" order by num_oem, num_kvo") : QString());
    st.values.insert(QStringLiteral("id_lang"), language);
    st.values.insert(QStringLiteral("base"), c.base);
    return st;
}

} // namespace

void CrossReferenceTable::PrepareStatement(ClientDataSet *ds, const Choices &choices, int language)
{
    const Statement st = crossReferenceStatement(choices, language);
    ds->close();
    ds->setCommandText(st.sql);
    for (auto it = st.values.cbegin(); it != st.values.cend(); ++it)
        ds->setParam(it.key(), it.value());
}

bool CrossReferenceTable::Build(const Choices &c, int language, const std::function<void(int)> &total,
                                const std::function<bool()> &step, const std::function<bool()> &wait)
{
    // SQLite ends the whole transaction of a writing statement it stops in the middle: the
    // insert is stopped there only when that transaction is the build's own. Inside the
    // caller's, a stop waits for the next base part number, which ends only the statement,
    // or for the statement's end.
    const bool ownTransaction = !m_connection->inTransaction();
    bool waitStopped = false;
    const auto watch = [&](bool mayInterrupt) -> std::unique_ptr<jet::StepWatch> {
        if (!wait)
            return nullptr;
        return std::make_unique<jet::StepWatch>(m_connection->database(), [&, mayInterrupt] {
            if (!waitStopped && !wait())
                waitStopped = true;
            return !(waitStopped && mayInterrupt);
        });
    };
    int n = 0;
    {
        // A read: stopping it undoes nothing. Other readings end before it is watched.
        m_connection->endReadings();
        auto watching = watch(true);
        try {
            QSqlQuery count =
                run(m_connection,
                    QStringLiteral("select count(distinct conv.num_oem collate binary) from conv join filtro on "
                                   "filtro.codigo = conv.num_kvo and filtro.id_lang = ? where conv.oem = ?"),
                    {language, c.base});
            n = count.next() ? count.value(0).toInt() : 0;
        } catch (const Exception &) {
            if (!watching || !watching->interrupted())
                throw;
        }
        if (watching) {
            watching->rethrow();
            if (watching->interrupted()) {
                watching.reset();
                Clear();
                return false;
            }
        }
    }
    total(n);
    // The table keeps its rows in order through its index.
    const Statement st = crossReferenceStatement(c, language, QStringLiteral("referencia_row"), false);
    // The rows go from the statement into the table inside SQLite; the callback is told of
    // each base part number. A null is kept as an empty text.
    QStringList columns;
    for (const char *name : {"oem", "num_oem", "num_kvo", "preco"})
        columns << QStringLiteral("ifnull(%1, '')").arg(QLatin1String(name));
    for (const char *part : {"num", "preco"})
        for (int m = 1; m <= 6; ++m)
            columns << QStringLiteral("ifnull(m%1_%2, '')").arg(m).arg(QLatin1String(part));
    columns << QStringLiteral("ifnull(original, '')");
    const QString sql = QStringLiteral("insert into temp.") + m_name + QStringLiteral(" select ")
                        + columns.join(QStringLiteral(", ")) + QStringLiteral(" from (") + st.sql + QStringLiteral(")");

    run(m_connection, QStringLiteral("savepoint referencia"));
    bool interrupted = false; // SQLite has then rolled the savepoint back and ended it
    try {
        if (m_stale) {
            const auto watching = watch(ownTransaction);
            QSqlQuery remove(m_connection->database());
            const bool removed = remove.exec(QStringLiteral("delete from temp.") + m_name + QStringLiteral(" where 1"));
            interrupted = watching && watching->interrupted();
            if (watching)
                watching->rethrow();
            if (interrupted)
                return false;
            if (!removed)
                throw Exception(remove.lastError().text());
        }
        bool cancelled = false;
        {
            const jet::RowCallback kept(m_connection->database(), "referencia_row",
                                        [&] { return step() && !waitStopped; });
            QSqlQuery insert(m_connection->database());
            if (!insert.prepare(sql))
                throw Exception(insert.lastError().text());
            for (auto it = st.values.cbegin(); it != st.values.cend(); ++it)
                insert.bindValue(QLatin1Char(':') + it.key(), it.value());
            const auto watching = watch(ownTransaction);
            const bool done = insert.exec();
            interrupted = watching && watching->interrupted();
            kept.rethrow();
            if (watching)
                watching->rethrow();
            cancelled = kept.stopped() || interrupted || waitStopped;
            if (!done && !cancelled)
                throw Exception(insert.lastError().text());
        }
        if (interrupted) {
            Clear();
            return false;
        }
        if (cancelled)
            Clear();
        run(m_connection, QStringLiteral("release referencia"));
        m_stale = cancelled;
        return !cancelled;
    } catch (...) {
        if (!interrupted) {
            try {
                run(m_connection, QStringLiteral("rollback to referencia"));
                run(m_connection, QStringLiteral("release referencia"));
            } catch (const std::exception &e) {
                // The first failure is the one the user sees; this one goes to the log.
                qWarning("Rollback of the cross reference failed: %s", e.what());
            }
        }
        throw;
    }
}

} // namespace ReportQueries
