#include "update/UpdateList.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include "platform/common/Exception.h"
#include "platform/os/Os.h"

#include "core/StatementBuilder.h"
#include "core/UnitDM1.h"
#include "core/Utils.h"

QList<Tarquivo> UpdateList;
QString UpdateListFileName;

UpdateServer UpdateServer::fromDMM(const TDMM &dm)
{
    UpdateServer s;
    s.ftp.host = dm.FTPURL();
    s.ftp.port = dm.FTPPorta();
    s.ftp.user = dm.FTPUserName();
    s.ftp.password = dm.FTPPassword();
    s.folder = dm.FTPPasta();
    return s;
}

namespace {

QDateTime parseDateTime(const QString &text, const RegionalSettings &rs)
{
    const QString t = TrimControl(text);
    QString sep = rs.timeSeparator.isEmpty() ? QStringLiteral(":") : rs.timeSeparator;
    sep = QLatin1Char('\'') + sep + QLatin1Char('\'');
    const QLocale c = QLocale::c();
    for (const QString &format : {rs.shortDateFormat + QStringLiteral(" H") + sep + QStringLiteral("m") + sep + QStringLiteral("s"),
                                  rs.shortDateFormat + QStringLiteral(" H") + sep + QStringLiteral("m"),
                                  rs.shortDateFormat}) {
        const QDateTime dt = c.toDateTime(t, format);
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

QString field(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i) : QString();
}

void writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, f.errorString()));
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += os::toWindows1252(line) + "\r\n";
    f.write(bytes);
    if (!f.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, f.errorString()));
}

} // namespace

Tarquivo ParseUpdateLine(const QString &line, const RegionalSettings &regional)
{
    QStringList fields;
    SplitByChar(line, fields, QLatin1Char('|'));
    Tarquivo e;
    e.Line = line;
    e.Name = field(fields, 0);
    e.FileName = field(fields, 1);
    bool ok = false;
    e.Size = field(fields, 2).toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" não é um tamanho válido na linha \"%2\" da lista de atualizações.")
                            .arg(field(fields, 2), line));
    e.Date = parseDateTime(field(fields, 3), regional);
    if (!e.Date.isValid())
        throw Exception(QStringLiteral("\"%1\" não é uma data válida na linha \"%2\" da lista de atualizações.")
                            .arg(field(fields, 3), line));
    e.Version = field(fields, 4);
    return e;
}

QStringList UpdateListLines(const QByteArray &bytes)
{
    return SplitLines(os::fromWindows1252(bytes));
}

QStringList SplitLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

UpdateListFetch FetchUpdateList(const UpdateServer &server, const QString &tempFolder)
{
    UpdateListFetch result;
    if (!server.configured())
        return result;
    QByteArray bytes;
    try {
        net::FtpClient client(server.ftp);
        bytes = client.retrieve(server.path(QStringLiteral("/updt/update.txt")));
    } catch (const net::FtpError &e) {
        result.transferError = e.message();
        bytes.clear();
    }
    const QStringList lines = UpdateListLines(bytes);
    result.text = lines.join(QLatin1String("\r\n"));
    result.fileName = QDir(tempFolder).filePath(QStringLiteral("update.txt"));
    writeLines(result.fileName, lines);
    if (result.text.isEmpty())
        return result;
    result.listFetched = true;
    const RegionalSettings &regional = RegionalSettings::current();
    try {
        for (const QString &line : lines) {
            QStringList fields;
            SplitByChar(line, fields, QLatin1Char('|'));
            if (field(fields, 0).isEmpty())
                continue;
            result.entries << ParseUpdateLine(line, regional);
        }
    } catch (const Exception &e) {
        result.parseError = e.message();
    }
    return result;
}

void AdoptUpdateList(const UpdateListFetch &fetch)
{
    UpdateList = fetch.entries;
    if (!fetch.fileName.isEmpty())
        UpdateListFileName = fetch.fileName;
}

QString LocalUpdateListPath(const QString &appPath, const QString &pathMDB, bool cdrom)
{
    return PathCombine(cdrom ? pathMDB : appPath, QStringLiteral("update.txt"));
}

void LoadLocalUpdateList(const QString &path, QList<Tarquivo> &list)
{
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler a lista local de atualizações \"%1\": %2").arg(path, f.errorString()));
    const RegionalSettings &regional = RegionalSettings::current();
    for (const QString &line : UpdateListLines(f.readAll())) {
        // A blank line is no entry; the server list may hold one.
        if (TrimControl(line).isEmpty())
            continue;
        list << ParseUpdateLine(line, regional);
    }
}

bool IsAlreadyApplied(const Tarquivo &entry, const QList<Tarquivo> &local)
{
    for (const Tarquivo &l : local)
        if (l.Line == entry.Line)
            return true;
    return false;
}

bool IsAlreadyApplied(int index, const QList<Tarquivo> &local)
{
    return index >= 0 && index < UpdateList.size() && IsAlreadyApplied(UpdateList.at(index), local);
}

QDateTime TruncToMinute(const QDateTime &value)
{
    const QTime t = value.time();
    return QDateTime(value.date(), QTime(t.hour(), t.minute(), 0, 0), value.timeSpec());
}

int CompareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        // Digits only, leading zeros dropped, so parts of any length compare as numbers.
        auto number = [](const QStringList &parts, int i) {
            QString d = i < parts.size() ? DigitsOnly(parts.at(i)) : QString();
            while (d.size() > 1 && d.startsWith(QLatin1Char('0')))
                d.remove(0, 1);
            return d.isEmpty() ? QStringLiteral("0") : d;
        };
        const QString x = number(pa, i);
        const QString y = number(pb, i);
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int c = x.compare(y))
            return c < 0 ? -1 : 1;
    }
    return 0;
}

bool IsNewerProgram(const Tarquivo &entry, const QString &ownVersion, qint64 ownSize, const QDateTime &ownDate)
{
    if (entry.kind() != QLatin1String("_exe"))
        return false;
    if (CompareVersions(entry.Version, ownVersion) > 0)
        return true;
    if (entry.Size != ownSize)
        return true;
    return entry.Date > ownDate;
}
