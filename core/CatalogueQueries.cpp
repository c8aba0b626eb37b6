#include "core/CatalogueQueries.h"

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"

#include "core/FilterPositions.h"

namespace CatalogueQueries {

namespace {

// The first field of every record of an open dataset, as text (NULL as the empty text).
QStringList firstFieldTexts(const ClientDataSet *ds)
{
    QStringList texts;
    const int n = ds->recordCount();
    texts.reserve(n);
    for (int row = 0; row < n; ++row) {
        const QVariant v = ds->value(row, 0);
        texts << (v.isNull() ? QString() : v.toString());
    }
    return texts;
}

// Opens ds and returns its first field's texts; ds is closed again however the read ends.
QStringList readList(ClientDataSet *ds)
{
    struct Closer {
        ClientDataSet *ds;
        ~Closer() { ds->close(); }
    } closer {ds};
    ds->open();
    return firstFieldTexts(ds);
}

// "%%" stands for "any value but NULL".
QString patternOf(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("%%") : value;
}

// A pattern without "%" and "_" matches exactly the values "=" finds under the catalogue's
// case-insensitive collation; only "=" lets the database use its indexes.
bool isLiteral(const QString &value)
{
    return !value.isEmpty() && !value.contains(QLatin1Char('%')) && !value.contains(QLatin1Char('_'));
}

// The distinct values a select of one column gives for a make, or the non-empty ones of every
// make, in order.
QStringList valuesOfMake(ClientDataSet *ds, QString select, const QString &column, const QString &make)
{
    ds->close();
    select += make.isEmpty() ? QStringLiteral(" and %1 <> ''").arg(column) : QStringLiteral(" and marca = :marca");
    select += QStringLiteral(" order by ") + column;
    ds->setCommandText(select);
    if (!make.isEmpty())
        ds->setParam(QStringLiteral("marca"), make);
    return readList(ds);
}

} // namespace

QString ApplicationRowsOf(int language)
{
    if (language == 0)
        return QStringLiteral("id_lang = 0");
    // The language's own rows and the Portuguese rows come by the language index in two ranges;
    // a Portuguese row is passed over through the key when its application has the language's.
    return QStringLiteral("id_lang in (0, %1) and (id_lang = %1 or not exists (select 1 from aplic own where "
                          "own.id = aplic.id and own.id_lang = %1))")
        .arg(language);
}

QStringList Makes(ClientDataSet *ds)
{
    ds->close();
    ds->setCommandText(QStringLiteral("select distinct(Marca) as Codigo from aplic order by Marca"));
    QStringList makes = readList(ds);
    makes.removeAll(QString());
    return makes;
}

QStringList Models(ClientDataSet *ds, const QString &make, bool allLanguages, int language)
{
    QString select = QStringLiteral("select distinct modelo from aplic where (1=1)");
    if (!allLanguages)
        select += QStringLiteral(" and ") + ApplicationRowsOf(language);
    return valuesOfMake(ds, select, QStringLiteral("modelo"), make);
}

QStringList Engines(ClientDataSet *ds, const QString &make, int language)
{
    return valuesOfMake(ds, QStringLiteral("select distinct motor from aplic where ") + ApplicationRowsOf(language),
                        QStringLiteral("motor"), make);
}

void PrepareApplicationSearch(ClientDataSet *ds, const ApplicationChoices &c, int language)
{
    ds->close();
    QString sql = QStringLiteral("select * from aplic where (1=1) ") + QStringLiteral(" and ")
                  + ApplicationRowsOf(language)
                  + QStringLiteral(" and ((Marca like :FMarca) and ((Modelo like :Modelo1) or (Modelo like "
                                   ":Modelo2) or (Modelo like :Modelo3)) and (Motor like :FMotor)) ");
    // Implied by the like conditions above, so the rows are the same; they let the database
    // go to the chosen make's rows instead of reading the whole language.
    if (isLiteral(c.make))
        sql += QStringLiteral(" and (Marca = :FMarca)");
    if (isLiteral(c.model1) && isLiteral(c.model2) && isLiteral(c.model3))
        sql += QStringLiteral(" and ((Modelo = :Modelo1) or (Modelo = :Modelo2) or (Modelo = :Modelo3))");
    if (isLiteral(c.engine))
        sql += QStringLiteral(" and (Motor = :FMotor)");
    ds->setCommandText(sql);
    ds->setParam(QStringLiteral("FMarca"), patternOf(c.make));
    ds->setParam(QStringLiteral("Modelo1"), patternOf(c.model1));
    ds->setParam(QStringLiteral("Modelo2"), patternOf(c.model2));
    ds->setParam(QStringLiteral("Modelo3"), patternOf(c.model3));
    ds->setParam(QStringLiteral("FMotor"), patternOf(c.engine));
}

void PrepareFilterUsage(ClientDataSet *ds, const QString &filterCode, const QStringList &columns, int language)
{
    for (const QString &column : columns)
        if (column != column.trimmed() || FilterPositions::CanonicalColumn(column).isEmpty())
            throw Exception(QStringLiteral("A posição de filtro \"%1\" não existe.").arg(column));
    // Aliases give the fields the names' own spelling; the database would take the table's.
    QString sql = QStringLiteral("select Marca as Marca, Modelo as Modelo, Motor as Motor, Ano as Ano");
    for (const QString &column : columns)
        sql += QStringLiteral(", ") + column + QStringLiteral(" as ") + column;
    sql += QStringLiteral(" from aplic where (1=1)");
    if (!columns.isEmpty()) {
        QStringList matches;
        for (const QString &column : columns)
            matches << column + QStringLiteral(" like :FilterCode");
        sql += QStringLiteral(" and (") + matches.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    sql += QStringLiteral(" and ") + ApplicationRowsOf(language);
    sql += QStringLiteral(" order by marca, modelo");
    ds->close();
    ds->setCommandText(sql);
    if (!columns.isEmpty())
        ds->setParam(QStringLiteral("FilterCode"), filterCode);
}

void PrepareFilterData(ClientDataSet *ds)
{
    ds->setCommandText(QStringLiteral("select * from filtro where codigo = :num_kvo and id_lang=:lang"));
}

void PrepareEquivalents(ClientDataSet *ds, const QString &numKvo, const QString &numOem, const QString &oem)
{
    // Maker names compare as the catalogue compares text, whatever the columns declare.
    ds->setCommandText(
        QStringLiteral("select * from conv where ((num_kvo=:num_kvo) and not ((num_oem=:num_oem collate nocase) and "
                       "(oem=:oem collate nocase)) and (oem<>'Kestor' collate nocase)) order by oem"));
    ds->fetchParams();
    const QStringList names = ds->paramNames();
    const QString values[] = {numKvo, numOem, oem};
    for (int i = 0; i < names.size() && i < 3; ++i)
        ds->setParam(names.at(i), values[i]);
}

void PrepareFilterMedia(ClientDataSet *ds, const QString &code, bool sorted)
{
    ds->setCommandText(
        sorted ? QStringLiteral("select ImagemFoto from FiltroImagem where codigo = :codigo order by ImagemFoto")
               : QStringLiteral("select ImagemFoto from FiltroImagem where codigo = :codigo"));
    ds->setParam(QStringLiteral("codigo"), code);
}

void PrepareFilterRecords(ClientDataSet *ds, const QString &code, bool oneLanguage, int language)
{
    if (oneLanguage) {
        ds->setCommandText(QStringLiteral("select * from filtro where codigo = :codigo and (id_lang = 0 or "
                                          "id_lang = :id_lang) order by id_lang desc"));
        ds->setParam(QStringLiteral("id_lang"), language);
    } else {
        ds->setCommandText(QStringLiteral("select * from filtro where codigo = :codigo order by id_lang"));
    }
    ds->setParam(QStringLiteral("codigo"), code);
}

void PrepareMaintenanceList(ClientDataSet *ds, MaintenanceList list)
{
    // Aliases keep the fields spelt as the select writes them (the database would give the
    // table's spelling): the title click compares them with the sort letter for letter.
    switch (list) {
    case MaintenanceList::Filters:
        ds->setCommandText(QStringLiteral("select Codigo as Codigo, Original as Original, Preco as Preco from filtro "
                                          "where id_lang=:IDLang and (codigo "
                                          "like :FCodigo or Original like :FCodigo)"));
        break;
    case MaintenanceList::Conversions:
        ds->setCommandText(
            QStringLiteral("select OEM as OEM, Num_OEM as [Número|OEM],  Num_Kvo as [Número|Ombrix],  Preco as "
                           "Preço FROM conv where oem like :FCodigo or num_oem like :FCodigo or num_kvo "
                           "like :FCodigo"));
        break;
    case MaintenanceList::Applications:
        ds->setCommandText(QStringLiteral("select Marca as Marca, Modelo as Modelo, Motor as Motor, Ano as Ano, ID as "
                                          "ID from aplic where id_lang=:IDLang and "
                                          "(marca like :FCodigo or modelo like :FCodigo)"));
        break;
    }
    ds->fetchParams();
}

} // namespace CatalogueQueries
