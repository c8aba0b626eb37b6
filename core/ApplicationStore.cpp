/*
 * Validates and writes an application's language rows in aplic and prepares the editor's reads,
 * checking each filter code against filtro. The Prepare functions only set command text and
 * parameters on the caller's dataset and leave it closed for the caller to open. SaveApplication
 * works on a trimmed copy: it runs every check first, then updates, inserts or deletes one row per
 * language. Each row's statement is assembled through the shared SQLBegin, SQLAddField,
 * SQLAddWhere and SQLBuild calls, in that order. Saves and deletes run under a TransactionGuard,
 * and only its final commit keeps their changes, so any exception thrown earlier leaves nothing
 * committed.
 */
#include "core/ApplicationStore.h"

#include <algorithm>
#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"

#include "core/DataModule.h"
#include "core/FilterPositions.h"
#include "core/FilterStore.h"
#include "core/StatementBuilder.h"
#include "core/Utils.h"

namespace ApplicationStore {

using FilterStore::Query;

namespace {

// The column name of a position as the statements write it.
QString column(int position)
{
    // position is used directly as an index into FilterPositions::Columns, so it must lie within
    // that array.
    return QLatin1String(FilterPositions::Columns[size_t(position)]);
}

bool sameTexts(const LanguageTexts &a, const LanguageTexts &b)
{
    // The comparison is exact, so case differences count; SaveApplication compares only trimmed
    // texts.
    return a.ano == b.ano && a.motor == b.motor && a.modelo == b.modelo;
}

bool noTexts(const LanguageTexts &t)
{
    return t.ano.isEmpty() && t.motor.isEmpty() && t.modelo.isEmpty();
}

// Every value without its edge blanks: what the checks see is what the statements write.
ApplicationData trimmed(const ApplicationData &given)
{
    // A copy is changed, so the caller's data keeps its blanks.
    ApplicationData data = given;
    data.marca = TrimControl(data.marca);
    data.categoria = TrimControl(data.categoria);
    for (QString &code : data.codes)
        code = TrimControl(code);
    for (LanguageTexts &t : data.languages) {
        t.modelo = TrimControl(t.modelo);
        t.motor = TrimControl(t.motor);
        t.ano = TrimControl(t.ano);
    }
    return data;
}

void checkFilterCode(TDMM *dm, const QString &code, const QString &position)
{
    // An empty code means the position holds no filter, so nothing is looked up.
    if (code.isEmpty())
        return;
    // Only the Portuguese filter row (id_lang 0) is searched, with an exact code, and either of
    // its two application columns may name the position.
    auto ds = Query(dm, QStringLiteral("select codigo from filtro where (codigo=:codigo and id_lang=0) and "
                                       "(APLIC1=:aplic1 or APLIC2=:aplic2)"));
    ds->setParam(QStringLiteral("codigo"), code);
    ds->setParam(QStringLiteral("aplic1"), position);
    ds->setParam(QStringLiteral("aplic2"), position);
    ds->open();
    if (ds->isEmpty())
        throw Exception(QStringLiteral("Filtro [") + code + QStringLiteral("] não encontrado"));
}

int newId(TDMM *dm)
{
    auto ds = Query(dm, QStringLiteral("select max(id) from aplic"));
    ds->open();
    // One more than the largest id; for example, a largest id of 41 gives 42. It is read inside
    // the save's transaction.
    return ds->fieldValue(0).toInt() + 1;
}

// Whether some language row of the application is there.
bool exists(TDMM *dm, int id)
{
    auto ds = Query(dm, QStringLiteral("select count(*) from aplic where id=:id"));
    ds->setParam(QStringLiteral("id"), id);
    ds->open();
    return ds->fieldValue(0).toInt() > 0;
}

bool rowExists(TDMM *dm, int id, int language)
{
    auto ds = Query(dm, QStringLiteral("select id from aplic where id=:id and id_lang=:lang"));
    ds->setParam(QStringLiteral("id"), id);
    ds->setParam(QStringLiteral("lang"), language);
    ds->open();
    return !ds->isEmpty();
}

void addApplicationFields(TDMM *dm, const ApplicationData &data, const LanguageTexts &texts)
{
    // This starts a new statement. The caller must add either a where clause or the key fields
    // before calling SQLBuild.
    SQLBegin(false, dm->Protocolo(), false, true);
    SQLAddField(QStringLiteral("modelo"), texts.modelo, ftString);
    SQLAddField(QStringLiteral("motor"), texts.motor, ftString);
    SQLAddField(QStringLiteral("ano"), texts.ano, ftString);
    SQLAddField(QStringLiteral("marca"), data.marca, ftString);
    SQLAddField(QStringLiteral("catalogo"), BoolToSN(data.catalogues[0]), ftString);
    SQLAddField(QStringLiteral("catalogo2"), BoolToSN(data.catalogues[1]), ftString);
    SQLAddField(QStringLiteral("catalogo3"), BoolToSN(data.catalogues[2]), ftString);
    // Only the first two characters of the category are stored.
    SQLAddField(QStringLiteral("categoria"), data.categoria.left(2), ftString);
    for (int position : SaveOrder())
        SQLAddField(column(position), data.codes[size_t(position)], ftString);
}

} // namespace

const std::array<int, 16> &SaveOrder()
{
    return FilterPositions::WriteOrder;
}

QStringList Makes(ClientDataSet *ds)
{
    // The dataset is closed before its command text changes, and it is closed again once the list
    // is read.
    ds->close();
    ds->setCommandText(QStringLiteral("select distinct(OEM) as Codigo from conv order by oem"));
    QStringList makes;
    ds->open();
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString make = ds->fieldValue(0).toString();
        if (!make.isEmpty())
            makes << make;
    }
    ds->close();
    return makes;
}

void PrepareApplicationRows(ClientDataSet *ds, int id, bool oneLanguage, int language)
{
    ds->close();
    if (oneLanguage) {
        ds->setCommandText(
            QStringLiteral("SELECT * FROM aplic WHERE id=:id and id_lang in (0,:lang) order by id_lang desc"));
        ds->setParam(QStringLiteral("lang"), language);
    } else {
        ds->setCommandText(QStringLiteral("select * from aplic WHERE ID=:id order by id_lang"));
    }
    ds->setParam(QStringLiteral("id"), id);
}

void PreparePickList(ClientDataSet *ds, int language, const QString &code, const QString &position)
{
    ds->setCommandText(QStringLiteral("select Codigo, Original, APLIC1 as [Aplicação 1], APLIC2 AS [Aplicação 2], "
                                      "Elemento, Funcao from filtro where id_lang=:lang and ((codigo LIKE :FCodigo) "
                                      "and (APLIC1 LIKE :aplic1 or APLIC2 LIKE :aplic2)) order by codigo"));
    ds->fetchParams();
    ds->setParam(QStringLiteral("lang"), language);
    ds->setParam(QStringLiteral("FCodigo"), code);
    ds->setParam(QStringLiteral("aplic1"), position);
    ds->setParam(QStringLiteral("aplic2"), position);
}

bool CodeFitsPosition(TDMM *dm, const QString &code, const QString &position, int language)
{
    // Unlike checkFilterCode, the code is matched with LIKE in the given language, while the
    // position must match exactly.
    auto ds = Query(dm, QStringLiteral("select APLIC1, APLIC2 from filtro where id_lang=:lang and ((codigo LIKE "
                                       ":FCodigo) and (APLIC1=:f0 or APLIC2=:f1))"));
    ds->setParam(QStringLiteral("lang"), language);
    ds->setParam(QStringLiteral("FCodigo"), code);
    ds->setParam(QStringLiteral("f0"), position);
    ds->setParam(QStringLiteral("f1"), position);
    ds->open();
    return !ds->isEmpty();
}

int SaveApplication(TDMM *dm, const ApplicationData &given, int id, int onlyLanguage)
{
    const ApplicationData data = trimmed(given);
    TransactionGuard transaction(dm);
    // The editor asks for them before Ok, on the tab shown; the first written row must have them.
    const LanguageTexts &first = data.languages[size_t(std::max(onlyLanguage, 0))];
    if (data.marca.isEmpty() || first.modelo.isEmpty() || first.motor.isEmpty())
        throw Exception(QStringLiteral("Informe a marca, o modelo e o motor."));
    bool anyCode = false;
    for (const QString &code : data.codes)
        anyCode = anyCode || !code.isEmpty();
    if (!anyCode)
        throw Exception(QStringLiteral("Informe ao menos uma aplicação/filtro"));
    // Every code is checked before any row is written, so a bad code throws before aplic changes.
    for (int position : SaveOrder())
        checkFilterCode(dm, data.codes[size_t(position)], column(position));
    if (id <= 0) {
        id = newId(dm);
    } else {
        if (!exists(dm, id))
            throw Exception(QStringLiteral("A aplicação %1 não existe mais.").arg(id));
        // A row deleted elsewhere since the editor loaded it would come back under its old id;
        // the change is refused as for the whole application.
        static const char *const names[] = {"português", "inglês", "espanhol"};
        // Only rows that the editor loaded are required. A language with no loaded row may be
        // missing and is then inserted.
        for (int index = 0; index < 3; ++index)
            if (data.loaded[size_t(index)] && !rowExists(dm, id, index))
                throw Exception(QStringLiteral("A linha em %1 da aplicação %2 não existe mais; nada foi alterado.")
                                    .arg(QString::fromUtf8(names[index]))
                                    .arg(id));
    }

    const LanguageTexts &portuguese = data.languages[0];
    for (int index = 0; index < 3; ++index) {
        if (onlyLanguage >= 0 && index != onlyLanguage)
            continue;
        const LanguageTexts &texts = data.languages[size_t(index)];
        const bool exists = rowExists(dm, id, index);
        // A language without texts of its own shows the Portuguese ones; it needs no row.
        if (index > 0 && (sameTexts(texts, portuguese) || noTexts(texts))) {
            if (exists)
                dm->ExecSQL(QStringLiteral("delete from aplic where id=%1 and id_lang=%2").arg(id).arg(index));
            continue;
        }
        addApplicationFields(dm, data, texts);
        // An update keeps the row's key. An insert adds id and id_lang as fields, so the statement
        // creates the row under this application.
        if (exists) {
            SQLAddWhere(QStringLiteral("id=%1 and id_lang=%2").arg(id).arg(index), true);
        } else {
            SQLAddField(QStringLiteral("id"), id, ftInteger);
            SQLAddField(QStringLiteral("id_lang"), index, ftInteger);
        }
        dm->ExecSQL(SQLBuild(QStringLiteral("aplic")));
    }
    // This is reached only when every row's statement succeeded.
    transaction.commit();
    return id;
}

void DeleteApplication(TDMM *dm, int id)
{
    TransactionGuard transaction(dm);
    // The existence check runs inside the transaction, so the count and the delete see the same
    // rows.
    if (!exists(dm, id))
        throw Exception(QStringLiteral("A aplicação %1 não existe mais.").arg(id));
    dm->ExecSQL(QStringLiteral("delete from aplic where id=%1").arg(id));
    transaction.commit();
}

} // namespace ApplicationStore
