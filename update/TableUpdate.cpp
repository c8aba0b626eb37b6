#include "update/TableUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/JetShim.h"
#include "platform/os/Os.h"

#include "core/Audit.h"
#include "core/DataModule.h"
#include "core/MediaFiles.h"
#include "core/Utils.h"

#include "update/UpdateTexts.h"

QString UpdateTarget::pictureFolder() const
{
    return QDir(appPath).filePath(QStringLiteral("Imagens"));
}

UpdateTarget UpdateTarget::fromDMM(TDMM &dm)
{
    UpdateTarget t;
    t.appPath = dm.AppPath();
    t.cdrom = dm.CDROM();
    t.localListPath = LocalUpdateListPath(dm.AppPath(), dm.PathMDB(), dm.CDROM());
    t.dataModule = &dm;
    return t;
}

TableAndPictureUpdate::TableAndPictureUpdate(UpdateServer server, UpdateTarget target, UpdateCallbacks callbacks)
    : m_server(std::move(server)),
      m_target(std::move(target)),
      m_callbacks(std::move(callbacks))
{
    // The client asks too, so a transfer stops halfway.
    if (m_callbacks.cancelled)
        m_server.ftp.cancelled = m_callbacks.cancelled;
}

bool TableAndPictureUpdate::cancelRequested() const
{
    // A run that gives up stops where a cancel would, within a script too.
    return m_giveUp || (m_callbacks.cancelled && m_callbacks.cancelled());
}

bool TableAndPictureUpdate::cancelRequestedWhileRunning() const
{
    if (m_callbacks.cancelledWhileRunning)
        return m_callbacks.cancelledWhileRunning();
    return cancelRequested();
}

TableAndPictureUpdate::~TableAndPictureUpdate() = default;

void TableAndPictureUpdate::addError(const QString &line)
{
    // The first lines tell what went wrong; a server that fails every file would otherwise
    // grow the list without end.
    ++m_outcome.errorCount;
    if (m_outcome.errors.size() >= MaxUpdateErrorLines)
        return;
    m_outcome.errors << line;
    if (m_callbacks.error)
        m_callbacks.error(line);
}

void TableAndPictureUpdate::countTransfer(const net::FtpError *failure)
{
    const bool missing = failure && failure->kind() == net::FtpError::NotFound;
    const bool server = failure
                        && (failure->kind() == net::FtpError::Connect || failure->kind() == net::FtpError::Login
                            || failure->kind() == net::FtpError::Timeout);
    m_missingInARow = missing ? m_missingInARow + 1 : 0;
    m_serverFailuresInARow = server ? m_serverFailuresInARow + 1 : 0;
    if (m_missingInARow >= MaxMissingFilesInARow)
        m_outcome.stopReason = FormatText(UpdateTexts::CONST_SERIEAUSENTES, {QString::number(m_missingInARow)});
    else if (m_serverFailuresInARow >= MaxServerFailuresInARow)
        m_outcome.stopReason = FormatText(UpdateTexts::CONST_SERIESERVIDOR, {QString::number(m_serverFailuresInARow)});
    else
        return;
    m_giveUp = true;
}

const QString AppliedScriptsTable = QStringLiteral("quilvesta_scripts_aplicados");

namespace {

QString refusedName(const QString &file)
{
    return QStringLiteral("%1: nome de arquivo recusado, ele sairia da pasta de imagens.").arg(file);
}

QString listWriteError(const QString &path, const QString &why)
{
    return QStringLiteral("Não foi possível gravar a lista local de atualizações \"%1\": %2").arg(path, why);
}

// A script's lines: blank ones are skipped, "DEL:" and "UPD:" ones name pictures, and every
// other one is a statement.
bool isPictureLine(const QString &line)
{
    const QString prefix = line.left(4);
    return prefix == QLatin1String("DEL:") || prefix == QLatin1String("UPD:");
}

bool isStatementLine(const QString &line)
{
    return !TrimControl(line).isEmpty() && !isPictureLine(line);
}

// Flushed to the disk, so a failure shows here and a kill afterwards keeps the bytes.
bool flushToDisk(QFileDevice &f)
{
    return f.flush() && ::fdatasync(f.handle()) == 0;
}

} // namespace

void TableAndPictureUpdate::pictureFailed(const QString &file, const QString &why)
{
    if (!why.isEmpty())
        addError(why);
    if (!m_outcome.failedPictures.contains(file))
        m_outcome.failedPictures << file;
}

bool TableAndPictureUpdate::canRecord() const
{
    return m_target.dataModule && !m_target.readOnly;
}

void TableAndPictureUpdate::loadRecord()
{
    m_record.clear();
    if (!m_target.dataModule)
        return;
    Connection *con = m_target.dataModule->GetConnection();
    if (!con->connected())
        con->setConnected(true);
    QSqlQuery q(con->database());
    q.setForwardOnly(true);
    // A catalogue without the table has no record yet.
    if (!q.exec(QStringLiteral("select count(*) from main.sqlite_master where type = 'table' and name = '%1'")
                    .arg(AppliedScriptsTable))
        || !q.next())
        throw Exception(
            QStringLiteral("Não foi possível ler o registro de atualizações aplicadas: %1").arg(q.lastError().text()));
    if (q.value(0).toInt() == 0)
        return;
    if (!q.exec(QStringLiteral("select linha, pendente from main.%1").arg(AppliedScriptsTable)))
        throw Exception(
            QStringLiteral("Não foi possível ler o registro de atualizações aplicadas: %1").arg(q.lastError().text()));
    while (q.next())
        m_record.insert(q.value(0).toString(), q.value(1).toInt() != 0);
}

namespace {

// The list's lines as the server wrote them (Windows-1252 gives the bytes back unchanged).
bool listLooksUtf8(const QList<Tarquivo> &list)
{
    QByteArray bytes;
    for (const Tarquivo &e : list)
        for (const QChar c : e.Line)
            if (c.unicode() >= 0x80) {
                bytes += os::toWindows1252(e.Line) + '\n';
                break;
            }
    return LooksLikeUtf8(bytes);
}

} // namespace

UpdateOutcome TableAndPictureUpdate::UpdateTablesAndPictures(const QList<Tarquivo> &list)
{
    m_outcome = UpdateOutcome();
    m_giveUp = false;
    m_missingInARow = m_serverFailuresInARow = 0;
    if (listLooksUtf8(list))
        m_outcome.utf8Files << QStringLiteral("update.txt");
    QSet<QString> local;
    try {
        QList<Tarquivo> entries;
        LoadLocalUpdateList(m_target.localListPath, entries);
        local.reserve(entries.size());
        for (const Tarquivo &e : entries)
            local.insert(e.Line);
        // The local list is rebuilt from the record: a script recorded there was applied,
        // whether or not the list got its line.
        loadRecord();
        for (auto it = m_record.cbegin(); it != m_record.cend(); ++it)
            if (!it.value())
                local.insert(it.key());
    } catch (const Exception &e) {
        addError(e.message());
        m_outcome.stopped = true;
        return m_outcome;
    }
    QSet<int> failed;
    for (int i = 0; i < list.size(); ++i) {
        if (m_callbacks.entry)
            m_callbacks.entry(i + 1, int(list.size()));
        const Tarquivo &entry = list.at(i);
        if (local.contains(entry.Line))
            continue;
        if (cancelRequested()) {
            m_outcome.cancelled = true;
            break;
        }
        const int transfers = m_transfers;
        if (!applyEntry(entry)) {
            // A series of failures stops the run as a cancel does: the rest waits for a server
            // that has its files.
            if (m_giveUp) {
                m_outcome.gaveUp = true;
                break;
            }
            // Cut short, not failed: the entry is tried again by the next run.
            if (cancelRequested()) {
                m_outcome.cancelled = true;
                break;
            }
            failed.insert(i);
            continue;
        }
        ++m_outcome.applied;
        local.insert(entry.Line);
        // At once, so a run that stops later does not fetch this entry again.
        if (entry.kind() == QLatin1String("_fu_") || m_transfers != transfers)
            appendToLocalList(entry.Line);
    }
    m_ftp.reset();
    // The entries after the cancel were not looked at: the local list must not take them.
    if (!m_outcome.cancelled && !m_outcome.gaveUp)
        replaceLocalList(list, failed);
    if (m_outcome.gaveUp) {
        // Listed whatever the count, as the last line before the count of the rest.
        m_outcome.errors << m_outcome.stopReason;
        ++m_outcome.errorCount;
        if (m_callbacks.error)
            m_callbacks.error(m_outcome.stopReason);
    }
    const int unlisted = m_outcome.errorCount - int(m_outcome.errors.size());
    if (unlisted > 0) {
        const QString more = FormatText(UpdateTexts::CONST_MAISERROS, {QString::number(unlisted)});
        m_outcome.errors << more;
        if (m_callbacks.error)
            m_callbacks.error(more);
    }
    return m_outcome;
}

bool TableAndPictureUpdate::applyEntry(const Tarquivo &entry)
{
    const QString kind = entry.kind();
    if (kind == QLatin1String("_img")) {
        if (m_target.cdrom)
            return true;
        if (!IsSafeMediaName(entry.FileName)) {
            pictureFailed(entry.FileName, refusedName(entry.FileName));
            return false;
        }
        const QString localFile = ResolveMediaFile(m_target.pictureFolder(), entry.FileName);
        if (pictureIsCurrent(entry, localFile))
            return true;
        if (DownloadUpdateFile(true, entry.FileName, nullptr, entry.Size))
            return true;
        pictureFailed(entry.FileName, QString());
        return false;
    }
    if (kind == QLatin1String("_fu_")) {
        QStringList lines;
        if (!DownloadUpdateFile(false, entry.FileName, &lines, entry.Size))
            return false;
        return ReplayScript(entry.FileName, lines, entry.Line);
    }
    return true;
}

bool TableAndPictureUpdate::pictureIsCurrent(const Tarquivo &entry, const QString &localFile) const
{
    const QFileInfo info(localFile);
    return info.isFile() && info.size() == entry.Size
           && TruncToMinute(entry.Date) <= TruncToMinute(info.lastModified().toLocalTime());
}

bool TableAndPictureUpdate::DownloadUpdateFile(bool picture, const QString &fileName, QStringList *lines,
                                               qint64 listSize)
{
    if (lines)
        lines->clear();
    const QString remote =
        m_server.path((picture ? QStringLiteral("/updt/imagens/") : QStringLiteral("/updt/")) + fileName);
    QString localFile;
    if (picture) {
        // Names are resolved against the folder as it is on disk, so it must exist first.
        QDir().mkpath(m_target.pictureFolder());
        localFile = ResolveMediaFile(m_target.pictureFolder(), fileName);
        if (localFile.isEmpty()) {
            addError(refusedName(fileName));
            return false;
        }
        const QString folder = QFileInfo(localFile).absolutePath();
        if (!QDir().mkpath(folder)) {
            addError(QStringLiteral("%1: não foi possível criar a pasta \"%2\".").arg(fileName, folder));
            return false;
        }
    }
    try {
        if (!m_ftp) {
            m_ftp = std::make_unique<net::FtpClient>(m_server.ftp);
            m_ftp->setProgress(m_callbacks.transfer);
        }
        // A file of another size than its list line gives is cut short or not the one listed. A
        // server that does not tell the size of a script's picture still sends it, within the
        // ceiling of its kind.
        const qint64 expected = listSize >= 0 ? listSize : m_ftp->sizeIfKnown(remote);
        const qint64 length = expected >= 0 ? expected : net::FtpClient::UnknownLength;
        if (m_callbacks.transferStarted)
            m_callbacks.transferStarted(fileName, qMax<qint64>(0, expected));
        if (picture) {
            m_ftp->retrieveToFile(remote, localFile, length, m_server.ceilings.medium);
        } else {
            // To a file of its own in the private folder, never whole in memory while it comes.
            // It is read once and goes: it need not reach the disk's surface, and it has no name
            // once open, so nothing of it outlives the run, a kill included.
            QTemporaryFile script(QDir(os::privateTempFolder()).filePath(QStringLiteral("script-XXXXXX")));
            if (!script.open())
                throw Exception(QStringLiteral("%1: não foi possível criar um arquivo temporário: %2")
                                    .arg(fileName, script.errorString()));
            QFile::remove(script.fileName());
            m_ftp->retrieveToDevice(remote, script, length, m_server.ceilings.script);
            if (!readScript(script, fileName, lines))
                return false;
        }
        countTransfer(nullptr);
        m_outcome.downloaded = true;
        ++m_transfers;
        if (m_callbacks.transferEnded)
            m_callbacks.transferEnded(fileName);
        return true;
    } catch (const Exception &e) {
        // A cancel is no error of the file's. A transfer's reason is told in the interface language.
        if (!cancelRequested()) {
            const auto *transfer = dynamic_cast<const net::FtpError *>(&e);
            addError(fileName + QStringLiteral(": ") + (transfer ? TransferErrorText(*transfer) : e.message()));
            if (transfer)
                countTransfer(transfer);
        }
        return false;
    }
}

bool TableAndPictureUpdate::readScript(QFileDevice &f, const QString &name, QStringList *lines)
{
    // In pieces, asking between them, so the window answers while a large script is read:
    // first whether it looks like UTF-8 (as LooksLikeUtf8 tells it), then its lines.
    if (!f.seek(0))
        throw Exception(QStringLiteral("%1: não foi possível ler o script recebido: %2").arg(name, f.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool beyondAscii = false;
    for (;;) {
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (!beyondAscii)
            beyondAscii = std::any_of(chunk.cbegin(), chunk.cend(), [](char c) { return uchar(c) >= 0x80; });
        if (beyondAscii)
            (void)QString(utf8.decode(chunk));
        if (cancelRequested())
            return false;
        if (utf8.hasError())
            break;
    }
    if (f.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("%1: não foi possível ler o script recebido: %2").arg(name, f.errorString()));
    bool stopped = false;
    int sinceAsked = 0;
    ReadUpdateFileLines(f, [&](const QString &line) {
        *lines << line;
        if (++sinceAsked < 4096)
            return true;
        sinceAsked = 0;
        stopped = cancelRequested();
        return !stopped;
    });
    if (stopped || cancelRequested()) {
        lines->clear();
        return false;
    }
    if (beyondAscii && !utf8.hasError())
        m_outcome.utf8Files << name;
    return true;
}

// One "DEL:" or "UPD:" line (isPictureLine); false when its picture was not fetched or deleted.
bool TableAndPictureUpdate::pictureLine(const QString &line)
{
    if (m_target.cdrom)
        return true;
    const QString file = line.mid(4, 255);
    if (!IsSafeMediaName(file)) {
        pictureFailed(file, refusedName(file));
        return false;
    }
    if (line.startsWith(QLatin1String("UPD:"))) {
        if (DownloadUpdateFile(true, file, nullptr))
            return true;
        pictureFailed(file, QString());
        return false;
    }
    const QString path = ResolveMediaFile(m_target.pictureFolder(), file);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        pictureFailed(file, QStringLiteral("%1: não foi possível excluir o arquivo.").arg(file));
        return false;
    }
    return true;
}

std::function<void(jet::ScriptLimits &)> TableAndPictureUpdate::LineLimitsHook;

namespace {

// A line or an error shown in the error list: its first characters and its length, so a line of
// megabytes neither fills the list nor holds the window while the list lays it out.
QString shortened(const QString &text)
{
    constexpr int kShown = 200;
    if (text.size() <= kShown)
        return text;
    return FormatText(UpdateTexts::CONST_LINHALONGA, {text.left(kShown), QString::number(text.size())});
}

} // namespace

bool TableAndPictureUpdate::ReplayScript(const QString &name, const QStringList &lines, const QString &entryLine)
{
    TDMM *dm = m_target.dataModule;
    auto abandon = [&](const QString &why) {
        addError(QStringLiteral("%1: %2").arg(name, why));
        return false;
    };
    const bool record = !entryLine.isEmpty() && canRecord();
    // Statements applied and recorded already: only the pictures are tried again.
    const bool picturesOnly = record && m_record.value(entryLine, false);
    const bool statements = dm && !m_target.readOnly && !picturesOnly;
    bool picturesFailed = false;
    // "script: the first line of why: the line", each line's error once, also when the script
    // runs again after a line past its bound ended the transaction.
    QSet<int> listed;
    const auto lineError = [&](const QString &line, const QString &why) {
        addError(QStringLiteral("%1: %2").arg(name, shortened(why.section(QLatin1Char('\n'), 0, 0)))
                 + QStringLiteral(": ") + shortened(line));
    };
    const auto listFailed = [&](int index, const QString &line, const QString &why) {
        if (listed.contains(index))
            return;
        listed.insert(index);
        m_outcome.failedStatements << line;
        lineError(line, why);
    };
    // Lines passed over because they went past a bound and took the transaction with them.
    QSet<int> passedOver;
    int picturesDone = -1;
    jet::ScriptLimits limits;
    if (statements) {
        limits = jet::scriptLimitsFor(QFileInfo(dm->GetConnection()->databaseName()).size());
        if (LineLimitsHook)
            LineLimitsHook(limits);
    }
    for (;;) {
        try {
            // The script's one transaction, begun before its first line when it has statements to
            // run or is recorded; rolled back when the script is abandoned.
            std::optional<TransactionGuard> transaction;
            if (record || (statements && std::any_of(lines.cbegin(), lines.cend(), isStatementLine))) {
                Connection *con = dm->GetConnection();
                if (!con->connected())
                    con->setConnected(true);
                transaction.emplace(dm);
            }
            if (record) {
                // Made first, so the script finds the table there and its statements on it refused.
                dm->GetConnection()->execute(
                    QStringLiteral("create table if not exists main.%1 (linha text collate binary "
                                   "primary key not null, pendente integer not null default 0)")
                        .arg(AppliedScriptsTable));
            }
            std::unique_ptr<jet::ScriptSession> script;
            if (statements && transaction)
                // The day file's outbox is the maintenance station's own, as the applied record is ours.
                script = dm->BeginScript({AppliedScriptsTable, QString::fromLatin1(AuditTrail::OutboxTable)}, limits,
                                         [this] { return cancelRequestedWhileRunning(); });
            bool again = false;
            for (int i = 0; i < lines.size() && !again; ++i) {
                const QString &line = lines.at(i);
                // Cancelled: the transaction goes back and nothing of the script is recorded.
                if (cancelRequested())
                    return false;
                if (!isStatementLine(line)) {
                    // Done once, also when the statements run again.
                    if (isPictureLine(line) && i > picturesDone) {
                        // A control character would cut the name where the system reads it.
                        const QString refusal = jet::controlCharacterRefusal(line, dm ? dm->LanguageID() : 0);
                        if (!refusal.isEmpty())
                            listFailed(i, line, refusal);
                        else if (!pictureLine(line))
                            picturesFailed = true;
                    }
                    picturesDone = qMax(picturesDone, i);
                    continue;
                }
                picturesDone = qMax(picturesDone, i);
                if (!script || passedOver.contains(i))
                    continue;
                try {
                    dm->ExecScriptStatement(*script, line);
                } catch (const jet::StatementCancelled &) {
                    return false;
                } catch (const jet::LineBoundExceeded &e) {
                    // The line's fault: listed and passed over. Where sqlite ended the transaction
                    // with it, the script runs again from its start without it.
                    listFailed(i, line, e.message());
                    if (!dm->GetConnection()->inTransaction()) {
                        passedOver.insert(i);
                        again = true;
                    }
                } catch (const StoreFailure &e) {
                    // Not the statement's fault: the whole script waits for a catalogue that can be written.
                    lineError(line, e.message());
                    return abandon(QStringLiteral("o catálogo não pôde ser gravado; o script não foi aplicado e será "
                                                  "tentado de novo na próxima atualização."));
                } catch (const Exception &e) {
                    // A statement the data refuses: SQLite undoes it alone; the rest of the script stands.
                    listFailed(i, line, e.message());
                    if (!dm->GetConnection()->inTransaction())
                        return abandon(
                            QStringLiteral("a transação foi desfeita pelo banco de dados; o script não foi aplicado."));
                }
            }
            script.reset();
            if (again)
                continue;
            if (cancelRequested())
                return false;
            if (record) {
                // In the script's own transaction: committed together or not at all.
                QSqlQuery q(dm->GetConnection()->database());
                if (!q.prepare(QStringLiteral("insert or replace into main.%1 (linha, pendente) values (?, ?)")
                                   .arg(AppliedScriptsTable)))
                    throw Exception(q.lastError().text());
                q.addBindValue(entryLine);
                q.addBindValue(picturesFailed ? 1 : 0);
                if (!q.exec())
                    throw Exception(
                        QStringLiteral("Não foi possível registrar o script aplicado: %1").arg(q.lastError().text()));
            }
            if (transaction)
                transaction->commit();
            if (record)
                m_record.insert(entryLine, picturesFailed);
            if (picturesFailed)
                addError(
                    QStringLiteral("%1: imagens não atualizadas; o script será tentado de novo na próxima atualização.")
                        .arg(name));
            return !picturesFailed;
        } catch (const Exception &e) {
            return abandon(e.message());
        }
    }
}

void TableAndPictureUpdate::appendToLocalList(const QString &line)
{
    QFile f(m_target.localListPath);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) {
        addError(listWriteError(m_target.localListPath, f.errorString()));
        return;
    }
    QByteArray bytes;
    if (f.size() > 0) {
        f.seek(f.size() - 1);
        const QByteArray last = f.read(1);
        if (last != "\n" && last != "\r")
            bytes = "\r\n";
    }
    bytes += os::toWindows1252(line) + "\r\n";
    const qint64 before = f.size();
    if (f.write(bytes) != bytes.size() || !flushToDisk(f)) {
        const QString why = f.errorString();
        // No half line stays behind for the next append to run into.
        f.resize(before);
        addError(listWriteError(m_target.localListPath, why));
    }
}

void TableAndPictureUpdate::replaceLocalList(const QList<Tarquivo> &list, const QSet<int> &failed)
{
    // An empty list is a fetch that brought nothing: the local list stays.
    if (list.isEmpty())
        return;
    QByteArray bytes;
    for (int i = 0; i < list.size(); ++i)
        if (!failed.contains(i))
            bytes += os::toWindows1252(list.at(i).Line) + "\r\n";
    // Written beside the old list and renamed over it, so a failure keeps the old one.
    QSaveFile f(m_target.localListPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !flushToDisk(f) || !f.commit()) {
        addError(listWriteError(m_target.localListPath, f.errorString()));
        return;
    }
    m_outcome.listReplaced = true;
    if (!UpdateListFileName.isEmpty())
        QFile::remove(UpdateListFileName);
}

namespace {

UpdateClosing closingOf(const UpdateOutcome &outcome, int languageId)
{
    const int lang = (languageId == 1 || languageId == 2) ? languageId : 0;
    if (outcome.cancelled) {
        static const char *const cancelled[] = {
            "A atualização foi cancelada; o que faltava será baixado na próxima atualização.",
            "The update was cancelled; what was left will be downloaded by the next update.",
            "La actualización fue cancelada; lo que faltaba se descargará en la próxima actualización."};
        return {UpdateClosing::Cancelled, QString::fromUtf8(cancelled[lang])};
    }
    if (!outcome.errors.isEmpty()) {
        static const char *const failed[] = {
            "A atualização terminou com %1 erro(s), %2 deles em comandos SQL. Veja a lista de erros.",
            "The update ended with %1 error(s), %2 of them in SQL statements. See the list of errors.",
            "La actualización terminó con %1 error(es), %2 de ellos en comandos SQL. Vea la lista de errores."};
        QString text = QString::fromUtf8(failed[lang])
                           .arg(qMax(outcome.errorCount, int(outcome.errors.size())))
                           .arg(outcome.failedStatements.size());
        if (!outcome.failedPictures.isEmpty()) {
            static const char *const pictures[] = {"Imagens não atualizadas: %1.", "Pictures not updated: %1.",
                                                   "Imágenes no actualizadas: %1."};
            // The first names and the count of the rest, so the box stays within the screen.
            QStringList names = outcome.failedPictures.mid(0, MaxClosingPictureNames);
            if (outcome.failedPictures.size() > MaxClosingPictureNames)
                names << FormatText(UpdateTexts::CONST_MAISIMAGENS,
                                    {QString::number(outcome.failedPictures.size() - MaxClosingPictureNames)});
            text += QLatin1Char(' ') + QString::fromUtf8(pictures[lang]).arg(names.join(QStringLiteral(", ")));
        }
        if (outcome.gaveUp)
            text += QLatin1Char('\n') + outcome.stopReason;
        return {UpdateClosing::Failed, text};
    }
    if (outcome.downloaded) {
        static const char *const success[] = {"Atualização efetuada com sucesso", "Update was successful",
                                              "Actualización se ha realizado correctamente"};
        return {UpdateClosing::Success, QString::fromUtf8(success[lang])};
    }
    static const char *const nothing[] = {"Não há atualização disponivel", "There is no update available",
                                          "No hay ninguna actualización disponible"};
    return {UpdateClosing::NothingNew, QString::fromUtf8(nothing[lang])};
}

} // namespace

UpdateClosing UpdateClosingMessage(const UpdateOutcome &outcome, int languageId)
{
    UpdateClosing closing = closingOf(outcome, languageId);
    for (const QString &file : outcome.utf8Files)
        closing.text += QLatin1Char('\n') + FormatText(UpdateTexts::CONST_UTF8, {file});
    return closing;
}
