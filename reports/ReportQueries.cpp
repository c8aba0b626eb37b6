#include "reports/ReportQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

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
                + CatalogueKeyField() + QStringLiteral(" from aplic where (1=1)  and id_lang=")
                + QString::number(language);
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
    // Jet joins texts with "+"; on SQLite that adds numbers, "||" joins them (NULL when a
    // flag is NULL, as on Jet).
    sql += QStringLiteral(" order by marca, modelo, motor, ano, catalogo||catalogo2||catalogo3, categoria");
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

const char *const kColumns[] = {"OEM",   "NUM_OEM", "NUM_KVO", "PRECO",  "FABR1",  "FABR2",
                                "FABR3", "FABR4",   "FABR5",   "FABR6",  "PRECO1", "PRECO2",
                                "PRECO3", "PRECO4", "PRECO5",  "PRECO6", "original"};
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

} // namespace

CrossReferenceTable::CrossReferenceTable(Connection *connection)
    : m_connection(connection), m_name(QStringLiteral("RxMemoryData1"))
{
    QStringList columns;
    for (const char *c : kColumns)
        columns << QLatin1String(c) + QStringLiteral(" text collate nocase");
    run(m_connection, QStringLiteral("drop table if exists temp.") + m_name);
    run(m_connection, QStringLiteral("create temp table ") + m_name + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                          + QStringLiteral(")"));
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
    run(m_connection, QStringLiteral("delete from temp.") + m_name);
}

int CrossReferenceTable::Count() const
{
    QSqlQuery q = run(m_connection, QStringLiteral("select count(*) from temp.") + m_name);
    return q.next() ? q.value(0).toInt() : 0;
}

void CrossReferenceTable::PrepareRows(ClientDataSet *ds) const
{
    ds->close();
    ds->setCommandText(QStringLiteral("select * from temp.") + m_name + QStringLiteral(" order by NUM_OEM"));
}

bool CrossReferenceTable::Build(const Choices &c, int language, const std::function<void(int)> &total,
                                const std::function<bool()> &step)
{
    // Each chosen maker's number and price for the row's filter: the first conversion of that
    // maker for the filter, looked up by the index on (num_kvo, oem).
    QString select = QStringLiteral("select b.oem, b.num_oem, b.num_kvo, b.preco, filtro.original");
    QString joins;
    QVariantList values;
    for (int m = 0; m < 6; ++m) {
        if (c.makers[m].isEmpty()) {
            select += QStringLiteral(", null, null");
            continue;
        }
        const QString alias = QStringLiteral("m%1").arg(m + 1);
        select += QStringLiteral(", %1.num_oem, %1.preco").arg(alias);
        joins += QStringLiteral(" left join conv %1 on %1.rowid = (select rowid from conv where num_kvo = b.num_kvo "
                                "and oem = ? limit 1)")
                     .arg(alias);
        values << c.makers[m];
    }
    const QString from = QStringLiteral(" from conv b join filtro on filtro.codigo = b.num_kvo and filtro.id_lang = ?");
    {
        QSqlQuery count = run(m_connection, QStringLiteral("select count(*)") + from + QStringLiteral(" where b.oem = ?"),
                              {language, c.base});
        total(count.next() ? count.value(0).toInt() : 0);
    }
    values.prepend(language);
    values << c.base;

    run(m_connection, QStringLiteral("savepoint referencia"));
    try {
        Clear();
        QSqlQuery base = run(m_connection, select + from + joins + QStringLiteral(" where b.oem = ? order by b.num_oem"),
                             values);
        QStringList marks;
        for (int i = 0; i < kColumnCount; ++i)
            marks << QStringLiteral("?");
        QSqlQuery insert(m_connection->database());
        if (!insert.prepare(QStringLiteral("insert into temp.") + m_name + QStringLiteral(" values (")
                            + marks.join(QLatin1Char(',')) + QStringLiteral(")")))
            throw Exception(insert.lastError().text());

        bool cancelled = false;
        bool have = base.next();
        while (have) {
            if (!step()) {
                cancelled = true;
                break;
            }
            const QString numOem = base.value(1).toString();
            bool found[6];
            for (int m = 0; m < 6; ++m)
                found[m] = !base.value(5 + 2 * m).isNull();
            bool keep = false;
            for (bool f : found)
                keep = keep || f;
            if (keep && c.commonOnly) {
                keep = found[0];
                for (int m = 1; m < 6; ++m)
                    if (!c.makers[m].isEmpty() && !found[m])
                        keep = false;
            }
            if (keep) {
                insert.bindValue(0, base.value(0).toString());
                insert.bindValue(1, numOem);
                insert.bindValue(2, base.value(2).toString());
                insert.bindValue(3, base.value(3).toString());
                for (int m = 0; m < 6; ++m) {
                    insert.bindValue(4 + m, base.value(5 + 2 * m).toString());
                    insert.bindValue(10 + m, base.value(6 + 2 * m).toString());
                }
                insert.bindValue(16, base.value(4).toString());
                if (!insert.exec())
                    throw Exception(insert.lastError().text());
            }
            // One row per base part number: the first of its rows.
            do
                have = base.next();
            while (have && base.value(1).toString() == numOem);
        }
        base.finish();
        insert.finish();
        if (cancelled)
            Clear();
        run(m_connection, QStringLiteral("release referencia"));
        return !cancelled;
    } catch (...) {
        try {
            run(m_connection, QStringLiteral("rollback to referencia"));
            run(m_connection, QStringLiteral("release referencia"));
        } catch (...) {
        }
        throw;
    }
}

} // namespace ReportQueries
