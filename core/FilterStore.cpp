/*
 * Carries out the filter editor's saves and deletions through the data module, each inside a
 * TransactionGuard, so a thrown Exception rolls every statement back. SaveFilter checks the code,
 * the positions and the picture copies before the transaction begins. It then writes the three
 * language rows, moves the filter's places in aplic with PositionMoveStatements, and rewrites the
 * media rows. DeleteFilter refuses when makers would lose their last conversion, then removes the
 * filter's rows and empties its positions. Media changes are recorded as DEL: and UPD: audit lines
 * in the same transaction; DeleteFilter removes its DEL: files only after the commit.
 */
#include "core/FilterStore.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"

#include "core/ConversionStore.h"
#include "core/DataModule.h"
#include "core/FilterPositions.h"
#include "core/MediaFiles.h"
#include "core/StatementBuilder.h"
#include "core/Utils.h"

namespace FilterStore {

namespace {

bool allEmpty(const FilterTexts &texts)
{
    // A text counts as empty when TrimControl leaves nothing of it; one non-empty text is enough
    // to return false.
    for (const QString &t : texts)
        if (!TrimControl(t).isEmpty())
            return false;
    return true;
}

bool sameTexts(const FilterTexts &a, const FilterTexts &b)
{
    // Compares the texts position by position after TrimControl; both arrays hold twelve texts, so
    // their sizes always match.
    for (size_t i = 0; i < a.size(); ++i)
        if (TrimControl(a[i]) != TrimControl(b[i]))
            return false;
    return true;
}

// Whether some other media row than id names the file.
bool usedElsewhere(TDMM *dm, const QString &name, const QVariant &id)
{
    // The row's own ID is left out, so the count tells whether some other row would still name the
    // file if this row's file were deleted.
    auto ds = Query(dm, QStringLiteral("select count(*) from filtroimagem where imagemfoto = :name and ID <> :id"));
    ds->setParam(QStringLiteral("name"), name);
    ds->setParam(QStringLiteral("id"), id);
    ds->open();
    return ds->fieldValue(0).toInt() > 0;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Two paths to the same file match without reading them; callers only pass a source and a
    // destination that both exist.
    if (QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath())
        return true;
    // Different sizes, or either file failing to open, count as different content.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    // Reads both files in 64 KiB chunks; since their sizes are equal, both reach the end together.
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

// The files a save copies in: entries with a folder part whose name is not in the picture
// folder yet. A name taken there by a different file would show another picture on every
// station, so it stops the save.
QList<PictureCopy> planCopies(const QStringList &pictures, const QString &folder)
{
    QList<PictureCopy> copies;
    for (const QString &entry : pictures) {
        // A bare name already lies in the picture folder, so there is nothing to copy.
        if (IsBareMediaName(entry))
            continue;
        const QString name = MediaFileName(entry);
        const QString destination = ResolveMediaFile(folder, name);
        // ResolveMediaFile gives an empty path for a name it refuses in the folder, and an entry
        // that ends in a separator has an empty name.
        if (name.isEmpty() || destination.isEmpty())
            throw Exception(
                QStringLiteral("O nome do arquivo \"%1\" não pode ser usado na pasta de imagens.").arg(entry));
        if (!QFileInfo(entry).isFile())
            throw Exception(QStringLiteral("O arquivo \"%1\" não foi encontrado.").arg(entry));
        // An identical file already in place needs no copy; the media row still gets the bare
        // name.
        if (QFileInfo::exists(destination)) {
            if (!sameContent(entry, destination))
                throw Exception(
                    QStringLiteral("Já existe na pasta de imagens outro arquivo com o nome \"%1\". Renomeie "
                                   "o arquivo \"%2\" e inclua-o de novo.")
                        .arg(name, entry));
            continue;
        }
        copies.append({entry, destination});
    }
    return copies;
}

bool listHoldsName(const QStringList &pictures, const QString &name)
{
    for (const QString &entry : pictures)
        if (MediaFileName(entry).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString block(const QStringList &lines)
{
    QString text;
    // Every line ends in a line break, the last one included; DEL:a and UPD:b give "DEL:a", break,
    // "UPD:b", break, so AuditLines leaves an empty line after the block.
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

void beginStatement(TDMM *dm)
{
    // Starts a new statement in the statement builder with the data module's Protocolo; the
    // SQLAddField and SQLAddWhere calls that follow fill it until SQLBuild.
    SQLBegin(false, dm->Protocolo(), false, true);
}

// Validates the language row and starts its statement; true when the row is not to be stored.
bool prepareLanguageRow(TDMM *dm, const FilterData &data, int index)
{
    const FilterTexts &texts = data.languages[size_t(index)];
    const bool empty = allEmpty(texts);
    // Only the base row (index 0) must have text; an empty translation is simply not stored.
    if (empty && index == 0)
        throw Exception(QStringLiteral("Sem informações digitadas"));
    // A translation identical to the base texts is skipped too, so id_lang 1 or 2 is stored only
    // where it differs; index 0 is never compared with itself.
    const bool skip = empty || (index > 0 && sameTexts(texts, data.languages[0]));
    // The fields are added even for a skipped row; the caller then runs a delete instead and never
    // builds this statement.
    beginStatement(dm);
    for (size_t i = 0; i < texts.size(); ++i)
        SQLAddField(QLatin1String(TextColumns()[i]), texts[i], ftString);
    SQLAddField(QStringLiteral("aplic1"), data.aplic1, ftString);
    SQLAddField(QStringLiteral("aplic2"), data.aplic2, ftString);
    SQLAddField(QStringLiteral("val_ret"), BoolToSN(data.valRet), ftString);
    SQLAddField(QStringLiteral("val_ali"), BoolToSN(data.valAli), ftString);
    return skip;
}

void writeLanguageRows(TDMM *dm, const FilterData &data)
{
    const QString code = SQLQuoted(data.code);
    // The index is the id_lang written with the row: 0 for the base language, 1 and 2 for the
    // others.
    for (int index = 0; index < 3; ++index) {
        const bool skip = prepareLanguageRow(dm, data, index);
        if (skip) {
            // A skipped language drops any row stored for it earlier, for example a translation
            // the user has since made equal to the base texts.
            dm->ExecSQL(QStringLiteral("delete from filtro where id_lang=%1 and codigo=%2").arg(index).arg(code));
            continue;
        }
        // This is checked after prepareLanguageRow, so the empty-texts message comes before the
        // missing-application one.
        if (index == 0 && data.aplic1.isEmpty() && data.aplic2.isEmpty())
            throw Exception(QStringLiteral("Defina ao menos uma aplicação"));
        auto stored = Query(dm, QStringLiteral("select codigo, aplic1, aplic2 from filtro where id_lang = :lang and "
                                               "codigo = :codigo"));
        stored->setParam(QStringLiteral("lang"), index);
        stored->setParam(QStringLiteral("codigo"), data.code);
        stored->open();
        const bool exists = !stored->isEmpty();
        // A filter that is being edited but was deleted in the meantime is refused here rather
        // than recreated by an insert.
        if (index == 0 && !exists && data.editing)
            throw Exception(QStringLiteral("O filtro %1 não existe mais; nada foi alterado.").arg(data.code));
        // An existing row is updated by code and id_lang; a missing one is inserted, with both
        // keys added as fields.
        if (exists) {
            SQLAddWhere(QStringLiteral("codigo=%1 and id_lang=%2").arg(code).arg(index), true);
        } else {
            SQLAddField(QStringLiteral("codigo"), data.code, ftString);
            SQLAddField(QStringLiteral("id_lang"), index, ftInteger);
        }
        dm->ExecSQL(SQLBuild(QStringLiteral("filtro")));
        // Position moves follow only the update of an existing base row; a new filter has no
        // stored positions to move from.
        if (index != 0 || !exists)
            continue;
        // The stored row was opened before the update, so its aplic1 and aplic2 are the positions
        // before this save; each is paired with its box's new value.
        const QList<PositionMove> boxes = {{data.aplic1, stored->fieldText(QStringLiteral("aplic1"))},
                                           {data.aplic2, stored->fieldText(QStringLiteral("aplic2"))}};
        for (const QString &statement : PositionMoveStatements(data.code, boxes))
            dm->ExecSQL(statement);
    }
}

// Rewrites the media rows in list order; returns the audit lines of the change.
QStringList writeMediaRows(TDMM *dm, const FilterData &data, const QString &folder)
{
    QStringList lines;
    QStringList keptMissing;
    auto rows = Query(dm, QStringLiteral("select * from filtroimagem where codigo = :codigo order by ID"));
    rows->setParam(QStringLiteral("codigo"), data.code);
    rows->open();
    for (rows->first(); !rows->eof(); rows->next()) {
        const QString name = rows->fieldText(QStringLiteral("ImagemFoto"));
        const QString path = ResolveMediaFile(folder, name);
        // here is true only when the stored file is present in the picture folder.
        const bool here = !path.isEmpty() && QFileInfo::exists(path);
        // A name the new list still holds keeps its file; its row is written again below.
        if (listHoldsName(data.pictures, MediaFileName(name)))
            continue;
        // Rows whose file is missing are kept once per name (case ignored) and written back after
        // the listed pictures.
        if (!here) {
            // The editor never showed it, so the user cannot have removed it.
            if (!keptMissing.contains(name, Qt::CaseInsensitive))
                keptMissing << name;
            continue;
        }
        // A present file the user removed is marked for deletion only when it lies in the picture
        // folder and no other row names it.
        if (IsBareMediaName(name) && !usedElsewhere(dm, name, rows->fieldValue(QStringLiteral("ID"))))
            lines << QStringLiteral("DEL:") + name;
    }
    rows->close();

    // Every row is deleted and re-inserted, so the new IDs follow the list order, with the kept
    // missing rows last.
    dm->ExecSQL(QStringLiteral("delete from filtroimagem where codigo=") + SQLQuoted(data.code));
    const auto insert = [dm, &data](const QString &name) {
        beginStatement(dm);
        SQLAddField(QStringLiteral("codigo"), data.code, ftString);
        SQLAddField(QStringLiteral("ImagemFoto"), name, ftString);
        dm->ExecSQL(SQLBuild(QStringLiteral("filtroimagem")));
    };
    for (const QString &entry : data.pictures) {
        const QString name = MediaFileName(entry);
        insert(name);
        // Every listed picture gets an UPD: line, whether it was copied in or already stored.
        lines << QStringLiteral("UPD:") + name;
    }
    // Missing files get no audit line; only their rows survive.
    for (const QString &name : keptMissing)
        insert(name);
    return lines;
}

} // namespace

const std::array<const char *, 12> &TextColumns()
{
    // Index i of a FilterTexts is written to columns[i], so the editor's texts must keep this
    // order.
    static const std::array<const char *, 12> columns = {"original", "Preco",   "Caixa", "funcao", "elemento", "altura",
                                                         "dia_ext",  "dia_int", "rosca", "estilo", "obs1",     "obs2"};
    return columns;
}

const QStringList &PositionColumns()
{
    // Built once on first use in the order of FilterPositions::Columns, so hidr_int comes before
    // hidr_ext here, unlike in DeleteEmptyApplications.
    static const QStringList columns = [] {
        QStringList names;
        for (const char *column : FilterPositions::Columns)
            names << QString::fromLatin1(column).toLower();
        return names;
    }();
    return columns;
}

const QString &DeleteEmptyApplications()
{
    static const QString statement = [] {
        QStringList empty;
        // WriteOrder gives "delete from aplic where agua='' and ar_1='' ... hidr_ext='' and
        // hidr_int='' ..."; NULL columns never match ''.
        for (int position : FilterPositions::WriteOrder)
            empty << QString::fromLatin1(FilterPositions::Columns[size_t(position)]).toLower() + QStringLiteral("=''");
        return QStringLiteral("delete from aplic where ") + empty.join(QStringLiteral(" and "));
    }();
    return statement;
}

std::unique_ptr<ClientDataSet> Query(TDMM *dm, const QString &sql)
{
    // NewDataSet is called without an owner; the unique_ptr frees the dataset when the caller's
    // scope ends.
    std::unique_ptr<ClientDataSet> ds(dm->NewDataSet());
    ds->setCommandText(sql);
    return ds;
}

bool IsBareMediaName(const QString &name)
{
    // A name with a folder or drive separator is a path to copy from, not a picture-folder entry.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'))
           && IsSafeMediaName(name);
}

QString MediaFileName(const QString &entry)
{
    // lastIndexOf gives -1 for an absent separator, so an entry without one is returned whole;
    // D:/fotos/a.jpg and D:a.jpg both give a.jpg.
    const int at = std::max({entry.lastIndexOf(QLatin1Char('\\')), entry.lastIndexOf(QLatin1Char('/')),
                             entry.lastIndexOf(QLatin1Char(':'))});
    return entry.mid(at + 1);
}

bool CodeExists(TDMM *dm, const QString &code)
{
    auto ds = Query(dm, QStringLiteral("select codigo from filtro where codigo = :codigo"));
    ds->setParam(QStringLiteral("codigo"), code);
    ds->open();
    return !ds->isEmpty();
}

QStringList PositionMoveStatements(const QString &code, const QList<PositionMove> &given)
{
    const QString q = SQLQuoted(code);
    QList<PositionMove> boxes;
    QStringList before, after;
    for (const PositionMove &m : given) {
        // Names are reduced to their Columns spelling and an unknown name becomes empty, so only
        // listed columns reach the statements; before and after collect the old and the new
        // columns.
        boxes.append({FilterPositions::CanonicalColumn(m.to), FilterPositions::CanonicalColumn(m.from)});
        if (!boxes.last().from.isEmpty())
            before << boxes.last().from;
        if (!boxes.last().to.isEmpty())
            after << boxes.last().to;
    }
    QList<PositionMove> moves;
    for (const PositionMove &m : boxes)
        if (m.to != m.from)
            moves.append(m);
    // When no box changed its column, no statement is needed, not even the deletion of empty
    // applications.
    if (moves.isEmpty())
        return {};

    // A position the filter keeps, in whichever box, keeps its vehicles; the vehicles of a
    // position it drops go to the position that box holds now.
    const auto kept = [&](const QString &c) { return before.contains(c) && after.contains(c); };
    // The plain case is when no move touches a kept position or a column of another move, so each
    // move's statements can run one after another.
    bool plain = true;
    for (int i = 0; i < moves.size(); ++i) {
        if (kept(moves[i].from) || kept(moves[i].to))
            plain = false;
        for (int j = i + 1; j < moves.size(); ++j)
            for (const QString &a : {moves[i].to, moves[i].from})
                if (!a.isEmpty() && (a == moves[j].to || a == moves[j].from))
                    plain = false;
    }
    QStringList statements;
    if (plain) {
        // For AR_1 changed to AGUA: set AGUA to the code where AR_1 holds it, clear AR_1 where it
        // holds it, then remove applications left empty. A newly filled box has no from, so only
        // the deletion runs; an emptied box has no to, so its vehicles lose the filter.
        for (const PositionMove &m : moves) {
            if (!m.to.isEmpty() && !m.from.isEmpty())
                statements << QStringLiteral("update aplic set %1=%2 where %3=%2").arg(m.to, q, m.from);
            if (!m.from.isEmpty())
                statements << QStringLiteral("update aplic set %1='' where %1=%2").arg(m.from, q);
            statements << DeleteEmptyApplications();
        }
        return statements;
    }

    // One statement, every value taken from the row as it was.
    QStringList dropped, targets;
    // Dropped columns are old ones that no box holds now; each box that dropped one names the
    // target that takes over its vehicles. A target is always a new column and a dropped one never
    // is, so no column gets two assignments.
    for (const PositionMove &m : boxes) {
        if (m.from.isEmpty() || after.contains(m.from))
            continue;
        if (!dropped.contains(m.from))
            dropped << m.from;
        if (!m.to.isEmpty() && !targets.contains(m.to))
            targets << m.to;
    }
    QStringList assignments, conditions;
    // Swapping AR_1 and AR_2 between the boxes drops nothing, so no update runs. With AR_1 moved
    // to AR_2 and AGUA moved to AR_1, only AGUA is dropped: AR_1 gets the code where AR_1 or AGUA
    // held it and AGUA is cleared, only in rows where AGUA held the code.
    for (const QString &column : targets) {
        QStringList tests {column + QLatin1Char('=') + q};
        for (const PositionMove &m : boxes)
            if (m.to == column && dropped.contains(m.from) && !tests.contains(m.from + QLatin1Char('=') + q))
                tests << m.from + QLatin1Char('=') + q;
        assignments
            << QStringLiteral("%1=case when %2 then %3 else %1 end").arg(column, tests.join(QStringLiteral(" or ")), q);
    }
    for (const QString &column : dropped) {
        assignments << QStringLiteral("%1=case when %1=%2 then '' else %1 end").arg(column, q);
        conditions << column + QLatin1Char('=') + q;
    }
    // There are assignments only when something was dropped, so conditions then always has an
    // entry.
    if (!assignments.isEmpty())
        statements << QStringLiteral("update aplic set ") + assignments.join(QStringLiteral(", "))
                          + QStringLiteral(" where ") + conditions.join(QStringLiteral(" or "));
    // Runs even when no update was built.
    statements << DeleteEmptyApplications();
    return statements;
}

void SaveFilter(TDMM *dm, const FilterData &data, const QString &pictureFolder,
                const std::function<void(const QList<PictureCopy> &)> &copyFiles)
{
    // These checks and the copy plan run before the transaction begins, so a refusal writes
    // nothing.
    if (data.code.isEmpty())
        throw Exception(QStringLiteral("Informe o código do filtro."));
    for (const QString &column : {data.aplic1, data.aplic2})
        if (!column.isEmpty() && FilterPositions::CanonicalColumn(column).isEmpty())
            throw Exception(QStringLiteral("A posição de filtro \"%1\" não existe.").arg(column));
    // Picture files are planned only when the list changed; otherwise the media rows stay as
    // stored.
    const QList<PictureCopy> copies =
        data.picturesChanged ? planCopies(data.pictures, pictureFolder) : QList<PictureCopy>();

    // Any throw from here on, copyFiles included, leaves the guard without a commit; it rolls back
    // when this guard began the transaction.
    TransactionGuard transaction(dm);
    writeLanguageRows(dm, data);
    if (data.picturesChanged) {
        const QStringList lines = writeMediaRows(dm, data, pictureFolder);
        // Held with the statements: the day's file gets both at the commit, or neither.
        if (!lines.isEmpty())
            AuditLines(block(lines));
        // copyFiles runs only after every statement has succeeded, so a refused statement never
        // leaves files copied.
        if (copyFiles && !copies.isEmpty())
            copyFiles(copies);
    }
    transaction.commit();
}

QStringList MakersLeftWithoutConversion(TDMM *dm, const QString &code)
{
    // An application the deletion keeps: a position it does not empty (a NULL one included,
    // which the deletion of empty applications never matches).
    QStringList emptied;
    // For each column, e.g. agua: ifnull(a.agua = '' or a.agua = :code, 0); these are joined with
    // and, and their negation selects the applications that keep some other filter.
    for (const QString &column : PositionColumns())
        emptied << QStringLiteral("ifnull(a.%1 = '' or a.%1 = :code, 0)").arg(column);
    // A maker qualifies when it has conversions to this code, none to any other code, and at least
    // one surviving application with that make.
    auto ds = Query(dm, QStringLiteral("select distinct c.oem from conv c where c.num_kvo = :code and not exists "
                                       "(select 1 from conv o where o.oem = c.oem and o.num_kvo <> :code) and "
                                       "exists (select 1 from aplic a where a.marca = c.oem and not (%1)) "
                                       "order by c.oem")
                            .arg(emptied.join(QStringLiteral(" and "))));
    ds->setParam(QStringLiteral("code"), code);
    ds->open();
    QStringList makers;
    for (ds->first(); !ds->eof(); ds->next())
        makers << ds->fieldText(QStringLiteral("oem"));
    return makers;
}

void DeleteFilter(TDMM *dm, const QString &code, bool deletePictureFiles, const QString &pictureFolder)
{
    if (code.isEmpty())
        throw Exception(QStringLiteral("Informe o código do filtro."));
    const QString q = SQLQuoted(code);
    QStringList lines;
    TransactionGuard transaction(dm);
    // Under the transaction's write lock, so no other copy's save comes between the check and
    // the deletion.
    if (!MakersLeftWithoutConversion(dm, code).isEmpty())
        throw Exception(ConversionStore::MakerOfApplicationsRefusal());
    // The names are gathered before the media rows are deleted, since afterwards no row tells
    // which files were this filter's.
    if (deletePictureFiles) {
        auto rows =
            Query(dm, QStringLiteral("select ImagemFoto, ID from FiltroImagem where codigo = :codigo order by ID"));
        rows->setParam(QStringLiteral("codigo"), code);
        rows->open();
        for (rows->first(); !rows->eof(); rows->next()) {
            const QString name = rows->fieldText(QStringLiteral("ImagemFoto"));
            // Only a file of the picture folder is this catalogue's to delete.
            if (IsBareMediaName(name) && !usedElsewhere(dm, name, rows->fieldValue(QStringLiteral("ID")))
                && !lines.contains(QStringLiteral("DEL:") + name))
                lines << QStringLiteral("DEL:") + name;
        }
    }
    // Media rows go first, then every language row; when no filter row is deleted, the throw also
    // rolls back the media deletion.
    dm->ExecSQL(QStringLiteral("delete from filtroimagem where codigo=") + q);
    if (dm->ExecSQL(QStringLiteral("delete from filtro where codigo=") + q) == 0)
        throw Exception(QStringLiteral("O filtro %1 não existe mais; nada foi alterado.").arg(code));
    // Conversions go, then the code is cleared from each position column, and applications left
    // with no filter are removed.
    dm->ExecSQL(QStringLiteral("delete from conv where num_kvo=") + q);
    for (const QString &column : PositionColumns())
        dm->ExecSQL(QStringLiteral("update aplic set %1='' where %1=%2").arg(column, q));
    dm->ExecSQL(DeleteEmptyApplications());
    if (!lines.isEmpty())
        AuditLines(block(lines));
    transaction.commit();

    // The database no longer names them; a file that cannot be deleted stays behind unused.
    for (const QString &line : lines) {
        // mid(4) drops the "DEL:" prefix; when ResolveMediaFile refuses a name, its path is empty
        // and no file is removed.
        const QString path = ResolveMediaFile(pictureFolder, line.mid(4));
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

} // namespace FilterStore
