#include "core/ConversionStore.h"

#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"

#include "core/DataModule.h"
#include "core/FilterStore.h"
#include "core/StatementBuilder.h"
#include "core/Utils.h"

namespace ConversionStore {

namespace {

using FilterStore::Query;

// Skips the row being changed in a check.
void excludeChanged(ClientDataSet *ds, const Conversion *changed)
{
    ds->setParam(QStringLiteral("so"), changed ? changed->oem : QString());
    ds->setParam(QStringLiteral("sn"), changed ? changed->numOem : QString());
    ds->setParam(QStringLiteral("sk"), changed ? changed->numKvo : QString());
    ds->setParam(QStringLiteral("skip"), changed ? 1 : 0);
}

const QString kNotChanged = QStringLiteral(" and not (:skip = 1 and oem = :so and num_oem = :sn and num_kvo = :sk)");

void beginStatement(TDMM *dm)
{
    SQLBegin(false, dm->Protocolo(), false, true);
}

void insertStatement(TDMM *dm, const Conversion &c)
{
    beginStatement(dm);
    SQLAddField(QStringLiteral("oem"), c.oem, ftString);
    SQLAddField(QStringLiteral("num_oem"), c.numOem, ftString);
    SQLAddField(QStringLiteral("num_kvo"), c.numKvo, ftString);
    SQLAddField(QStringLiteral("preco"), c.preco, ftString);
    dm->ExecSQL(SQLBuild(QStringLiteral("conv")));
}

// A statement on the stored row that found it no longer there ends the write.
void expectStoredRow(int rows, const Conversion &stored)
{
    if (rows == 0)
        throw Exception(QStringLiteral("A conversão %1 / %2 / %3 não existe mais; nada foi alterado.")
                            .arg(stored.oem, stored.numOem, stored.numKvo));
}

// The stored values exactly as they are: quoted, quotes doubled, blanks kept.
void deleteStored(TDMM *dm, const Conversion &stored)
{
    expectStoredRow(dm->ExecSQL(QStringLiteral("delete from conv where num_kvo=%1 and oem=%2 and num_oem=%3")
                                    .arg(SQLQuoted(stored.numKvo), SQLQuoted(stored.oem), SQLQuoted(stored.numOem))),
                    stored);
}

// The last conversion of a maker that applications have as their make stays: without it no
// list offers that make.
void keepMakerOfApplications(TDMM *dm, const Conversion &stored)
{
    if (UsedByApplications(dm, stored.oem))
        throw Exception(MakerOfApplicationsRefusal());
}

// True when a Portuguese filter row has the code.
bool FilterCodeExists(TDMM *dm, const QString &code)
{
    auto ds = Query(dm, QStringLiteral("select codigo from filtro where id_lang = 0 and codigo = :codigo"));
    ds->setParam(QStringLiteral("codigo"), code);
    ds->open();
    return !ds->isEmpty();
}

// True when the number is not used with this maker but is used with another one. The row
// being changed (when given) does not count, so its maker can be corrected.
bool NumberOfAnotherOem(TDMM *dm, const QString &oem, const QString &numOem, const Conversion *changed)
{
    auto same = Query(dm, QStringLiteral("select num_oem from conv where num_oem = :n and oem = :oem") + kNotChanged);
    same->setParam(QStringLiteral("n"), numOem);
    same->setParam(QStringLiteral("oem"), oem);
    excludeChanged(same.get(), changed);
    same->open();
    if (!same->isEmpty())
        return false;
    auto other = Query(dm, QStringLiteral("select oem from conv where num_oem = :n and oem <> :oem") + kNotChanged
                               + QStringLiteral(" limit 1"));
    other->setParam(QStringLiteral("n"), numOem);
    other->setParam(QStringLiteral("oem"), oem);
    excludeChanged(other.get(), changed);
    other->open();
    return !other->isEmpty() && other->fieldText(QStringLiteral("oem")) != oem;
}

// The filter code of the conversion with this maker, number and code (so the code itself)
// when it exists, leaving out the row being changed; empty when there is none.
QString ExistingConversion(TDMM *dm, const Conversion &c, const Conversion *changed)
{
    auto ds =
        Query(dm, QStringLiteral("SELECT * from conv where oem=:a0 and num_oem=:a1 and num_kvo=:a2") + kNotChanged);
    ds->setParam(QStringLiteral("a0"), c.oem);
    ds->setParam(QStringLiteral("a1"), c.numOem);
    ds->setParam(QStringLiteral("a2"), c.numKvo);
    excludeChanged(ds.get(), changed);
    ds->open();
    return ds->isEmpty() ? QString() : ds->fieldText(QStringLiteral("num_kvo"));
}

} // namespace

void PrepareOemPickList(ClientDataSet *ds)
{
    ds->setCommandText(QStringLiteral("select distinct(oem) as Código from conv where oem like :FCodigo order by oem"));
}

void PrepareOemNumberPickList(ClientDataSet *ds, const QString &oem)
{
    ds->setCommandText(
        QStringLiteral("select Num_OEM, OEM, Num_Kvo from conv where oem = :oem and num_oem like :FCodigo "
                       "order by num_oem, num_kvo"));
    ds->setParam(QStringLiteral("oem"), oem);
}

void PrepareFilterCodePickList(ClientDataSet *ds, int language)
{
    ds->setCommandText(QStringLiteral("select Codigo, Original, APLIC1 as [Aplicação 1], APLIC2 as [Aplicação 2], "
                                      "Elemento, Funcao from filtro where id_lang=%1 and codigo like :FCodigo "
                                      "order by codigo")
                           .arg(language));
}

QString StoredOem(TDMM *dm, const QString &oem)
{
    auto ds = Query(dm, QStringLiteral("select oem from conv where oem = :oem limit 1"));
    ds->setParam(QStringLiteral("oem"), oem);
    ds->open();
    return ds->isEmpty() ? QString() : ds->fieldText(QStringLiteral("oem"));
}

InputProblem CheckConversion(TDMM *dm, const Conversion &c, const Conversion *changed, const CheckTexts &texts)
{
    if (!FilterCodeExists(dm, c.numKvo))
        return {texts.unknownFilterCode, QStringLiteral("num_kvo")};
    if (NumberOfAnotherOem(dm, c.oem, c.numOem, changed))
        return {QStringLiteral("Divergência entre número do OEM e número do fabricante original"),
                QStringLiteral("num_oem")};
    const QString existing = ExistingConversion(dm, c, changed);
    if (!existing.isEmpty())
        return {FormatText(texts.existingFormat, {existing}), QStringLiteral("num_oem")};
    return {};
}

bool UsedByApplications(TDMM *dm, const QString &oem)
{
    auto ds = Query(dm, QStringLiteral("select (select count(*) from conv where oem = :oem), "
                                       "exists (select 1 from aplic where marca = :oem)"));
    ds->setParam(QStringLiteral("oem"), oem);
    ds->open();
    return ds->fieldValue(0).toInt() == 1 && ds->fieldValue(1).toInt() != 0;
}

QString MakerOfApplicationsRefusal()
{
    return QStringLiteral("Conversão associada a aplicações, não pode ser excluida");
}

void InsertConversion(TDMM *dm, const Conversion &c)
{
    TransactionGuard transaction(dm);
    insertStatement(dm, c);
    transaction.commit();
}

void ChangeConversion(TDMM *dm, const Conversion &stored, const Conversion &edited)
{
    TransactionGuard transaction(dm);
    const bool sameKey = edited.oem == stored.oem.trimmed() && edited.numOem == stored.numOem.trimmed()
                         && edited.numKvo == stored.numKvo.trimmed();
    if (sameKey) {
        beginStatement(dm);
        SQLAddField(QStringLiteral("preco"), edited.preco, ftString);
        SQLAddWhere(QStringLiteral("oem=%1 and num_oem=%2 and num_kvo=%3")
                        .arg(SQLQuoted(stored.oem), SQLQuoted(stored.numOem), SQLQuoted(stored.numKvo)),
                    true);
        expectStoredRow(dm->ExecSQL(SQLBuild(QStringLiteral("conv"))), stored);
    } else {
        // A new spelling of the maker's letter case keeps the make its applications name.
        if (edited.oem.compare(stored.oem.trimmed(), Qt::CaseInsensitive) != 0)
            keepMakerOfApplications(dm, stored);
        deleteStored(dm, stored);
        insertStatement(dm, edited);
    }
    transaction.commit();
}

void DeleteConversion(TDMM *dm, const Conversion &stored)
{
    TransactionGuard transaction(dm);
    keepMakerOfApplications(dm, stored);
    deleteStored(dm, stored);
    transaction.commit();
}

} // namespace ConversionStore
