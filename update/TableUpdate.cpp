#include "update/TableUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"
#include "platform/os/Os.h"

#include "core/MediaFiles.h"
#include "core/UnitDM1.h"
#include "core/Utils.h"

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
    t.connection = dm.GetConnection();
    return t;
}

TableAndPictureUpdate::TableAndPictureUpdate(UpdateServer server, UpdateTarget target, UpdateCallbacks callbacks)
    : m_server(std::move(server)), m_target(std::move(target)), m_callbacks(std::move(callbacks))
{
}

TableAndPictureUpdate::~TableAndPictureUpdate() = default;

void TableAndPictureUpdate::addError(const QString &line)
{
    m_outcome.errors << line;
    if (m_callbacks.error)
        m_callbacks.error(line);
}

UpdateOutcome TableAndPictureUpdate::UpdateTablesAndPictures(const QList<Tarquivo> &list)
{
    m_outcome = UpdateOutcome();
    QList<Tarquivo> local;
    try {
        LoadLocalUpdateList(m_target.localListPath, local);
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
        if (IsAlreadyApplied(entry, local))
            continue;
        if (!applyEntry(entry)) {
            failed.insert(i);
            continue;
        }
        ++m_outcome.applied;
        // At once, so a run that stops later does not apply this entry again.
        appendToLocalList(entry.Line);
        local << entry;
    }
    m_ftp.reset();
    replaceLocalList(list, failed);
    return m_outcome;
}

bool TableAndPictureUpdate::applyEntry(const Tarquivo &entry)
{
    const QString kind = entry.kind();
    if (kind == QLatin1String("_img")) {
        if (m_target.cdrom)
            return true;
        if (!IsSafeMediaName(entry.FileName)) {
            addError(QStringLiteral("%1: nome de arquivo recusado, ele sairia da pasta de imagens.").arg(entry.FileName));
            return false;
        }
        const QString localFile = ResolveMediaFile(m_target.pictureFolder(), entry.FileName);
        if (pictureIsCurrent(entry, localFile))
            return true;
        return DownloadUpdateFile(true, entry.FileName, nullptr);
    }
    if (kind == QLatin1String("_fu_")) {
        QString text;
        if (!DownloadUpdateFile(false, entry.FileName, &text))
            return false;
        return ReplayScript(entry.FileName, SplitLines(text));
    }
    return true;
}

bool TableAndPictureUpdate::pictureIsCurrent(const Tarquivo &entry, const QString &localFile) const
{
    const QFileInfo info(localFile);
    return info.isFile() && info.size() == entry.Size
        && TruncToMinute(entry.Date) <= TruncToMinute(info.lastModified().toLocalTime());
}

bool TableAndPictureUpdate::DownloadUpdateFile(bool picture, const QString &fileName, QString *text)
{
    if (text)
        text->clear();
    const QString remote = m_server.path((picture ? QStringLiteral("/updt/imagens/") : QStringLiteral("/updt/")) + fileName);
    QString localFile;
    if (picture) {
        // Names are resolved against the folder as it is on disk, so it must exist first.
        QDir().mkpath(m_target.pictureFolder());
        localFile = ResolveMediaFile(m_target.pictureFolder(), fileName);
        if (localFile.isEmpty()) {
            addError(QStringLiteral("%1: nome de arquivo recusado, ele sairia da pasta de imagens.").arg(fileName));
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
        const qint64 expected = m_ftp->size(remote);
        if (m_callbacks.transferStarted)
            m_callbacks.transferStarted(fileName, expected);
        if (picture) {
            m_ftp->retrieveToFile(remote, localFile, expected);
        } else {
            const QByteArray bytes = m_ftp->retrieve(remote);
            if (bytes.size() != expected)
                throw Exception(QStringLiteral("transferência incompleta: %1 de %2 bytes recebidos.").arg(bytes.size()).arg(expected));
            *text = os::fromWindows1252(bytes);
        }
        m_outcome.downloaded = true;
        if (m_callbacks.transferEnded)
            m_callbacks.transferEnded(fileName);
        return true;
    } catch (const Exception &e) {
        addError(fileName + QStringLiteral(": ") + e.message());
        return false;
    }
}

bool TableAndPictureUpdate::ReplayScript(const QString &name, const QStringList &lines)
{
    Connection *con = m_target.connection;
    auto abandon = [&](const QString &why) {
        if (con && con->inTransaction())
            con->rollbackTrans();
        addError(QStringLiteral("%1: %2").arg(name, why));
        return false;
    };
    try {
        for (const QString &line : lines) {
            if (TrimControl(line).isEmpty())
                continue;
            const QString prefix = line.left(4);
            if (prefix == QLatin1String("DEL:") || prefix == QLatin1String("UPD:")) {
                if (m_target.cdrom)
                    continue;
                const QString file = line.mid(4, 255);
                if (!IsSafeMediaName(file)) {
                    addError(QStringLiteral("%1: nome de arquivo recusado, ele sairia da pasta de imagens.").arg(file));
                    continue;
                }
                if (prefix == QLatin1String("UPD:")) {
                    DownloadUpdateFile(true, file, nullptr);
                    continue;
                }
                const QString path = ResolveMediaFile(m_target.pictureFolder(), file);
                if (QFileInfo::exists(path) && !QFile::remove(path))
                    addError(QStringLiteral("%1: não foi possível excluir o arquivo.").arg(file));
                continue;
            }
            if (m_target.readOnly || !con)
                continue;
            if (!con->connected())
                con->setConnected(true);
            con->beginTrans();
            try {
                con->execute(line);
            } catch (const Exception &e) {
                // SQLite undoes the failed statement alone; the rest of the script stands.
                m_outcome.failedStatements << line;
                addError(QStringLiteral("%1: %2").arg(name, e.message().section(QLatin1Char('\n'), 0, 0)) + QStringLiteral(": ") + line);
                if (!con->inTransaction())
                    return abandon(QStringLiteral("a transação foi desfeita pelo banco de dados; o script não foi aplicado."));
            }
        }
        if (con && con->inTransaction())
            con->commitTrans();
        return true;
    } catch (const Exception &e) {
        return abandon(e.message());
    }
}

void TableAndPictureUpdate::appendToLocalList(const QString &line)
{
    QFile f(m_target.localListPath);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) {
        addError(QStringLiteral("Não foi possível gravar a lista local de atualizações \"%1\": %2")
                     .arg(m_target.localListPath, f.errorString()));
        return;
    }
    QByteArray bytes;
    if (f.size() > 0) {
        f.seek(f.size() - 1);
        const char last = f.read(1).at(0);
        if (last != '\n' && last != '\r')
            bytes = "\r\n";
    }
    bytes += os::toWindows1252(line) + "\r\n";
    if (f.write(bytes) != bytes.size())
        addError(QStringLiteral("Não foi possível gravar a lista local de atualizações \"%1\": %2")
                     .arg(m_target.localListPath, f.errorString()));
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
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        addError(QStringLiteral("Não foi possível gravar a lista local de atualizações \"%1\": %2")
                     .arg(m_target.localListPath, f.errorString()));
        return;
    }
    m_outcome.listReplaced = true;
    if (!UpdateListFileName.isEmpty())
        QFile::remove(UpdateListFileName);
}

UpdateClosing UpdateClosingMessage(const UpdateOutcome &outcome, int languageId)
{
    const int lang = (languageId == 1 || languageId == 2) ? languageId : 0;
    if (!outcome.errors.isEmpty()) {
        static const char *const failed[] = {
            "A atualização terminou com %1 erro(s), %2 deles em comandos SQL. Veja a lista de erros.",
            "The update ended with %1 error(s), %2 of them in SQL statements. See the list of errors.",
            "La actualización terminó con %1 error(es), %2 de ellos en comandos SQL. Vea la lista de errores."};
        return {UpdateClosing::Failed,
                QString::fromUtf8(failed[lang]).arg(outcome.errors.size()).arg(outcome.failedStatements.size())};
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
