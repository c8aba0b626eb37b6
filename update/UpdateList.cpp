#include "update/UpdateList.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

#include "platform/common/Exception.h"
#include "platform/common/SaveFile.h"
#include "platform/os/Os.h"

#include "core/DataModule.h"
#include "core/StatementBuilder.h"
#include "core/Utils.h"

#include "update/UpdateTexts.h"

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

// The order of day, month and year in a short date format, from the first letter of each;
// day-month-year when the format does not name all three (the C locale's "d MMM yyyy" does).
enum class DateOrder { DMY, MDY, YMD };

DateOrder dateOrderOf(const QString &format)
{
    int d = -1, m = -1, y = -1;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('d') && d < 0)
            d = i;
        else if (c == QLatin1Char('M') && m < 0)
            m = i;
        else if (c == QLatin1Char('y') && y < 0)
            y = i;
    }
    if (d < 0 || m < 0 || y < 0)
        return DateOrder::DMY;
    if (y < d && y < m)
        return DateOrder::YMD;
    return m < d ? DateOrder::MDY : DateOrder::DMY;
}

// A number of 1 to maxDigits digits, or -1.
int number(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return -1;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return text.toInt();
}

QDate parseDate(const QString &text, const RegionalSettings &rs)
{
    // The regional separator and the usual ones, so a list written under another locale of
    // the same order still reads.
    QString sep = QStringLiteral("/-.");
    if (rs.dateSeparator.size() == 1 && !rs.dateSeparator.at(0).isLetterOrNumber())
        sep += rs.dateSeparator;
    QStringList parts;
    QString current;
    for (const QChar c : text) {
        if (sep.contains(c)) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    if (parts.size() < 2 || parts.size() > 3)
        return QDate();
    const DateOrder order = dateOrderOf(rs.shortDateFormat);
    const QDate today = QDate::currentDate();
    int day, month, year = today.year(), yearDigits = 4;
    if (parts.size() == 2) {
        // Day and month of the current year, in the format's order.
        const bool monthFirst = order != DateOrder::DMY;
        month = number(parts.at(monthFirst ? 0 : 1), 2);
        day = number(parts.at(monthFirst ? 1 : 0), 2);
    } else {
        const int y = order == DateOrder::YMD ? 0 : 2;
        const int m = order == DateOrder::MDY ? 0 : 1;
        const int d = order == DateOrder::DMY ? 0 : order == DateOrder::MDY ? 1 : 2;
        yearDigits = int(parts.at(y).size());
        year = number(parts.at(y), 4);
        month = number(parts.at(m), 2);
        day = number(parts.at(d), 2);
    }
    if (day < 0 || month < 0 || year < 0)
        return QDate();
    if (yearDigits <= 2) {
        // The century window of the run-time conversion: the 100 years that start 50 years ago.
        const int start = today.year() - 50;
        year += start / 100 * 100;
        if (year < start)
            year += 100;
    }
    return QDate(year, month, day);
}

QTime parseTime(QString text, const RegionalSettings &rs)
{
    text = text.trimmed();
    if (text.isEmpty())
        return QTime(0, 0);
    int shift = -1; // -1: 24-hour clock; 0 AM, 12 PM
    for (const auto &[suffix, value] : {std::pair<const char *, int> {"AM", 0}, {"PM", 12}, {"A", 0}, {"P", 12}})
        if (text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            shift = value;
            text = text.left(text.size() - int(qstrlen(suffix))).trimmed();
            break;
        }
    const QString sep = rs.timeSeparator.isEmpty() ? QStringLiteral(":") : rs.timeSeparator;
    QStringList parts = text.split(sep);
    if (sep != QLatin1String(":") && parts.size() == 1)
        parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return QTime();
    int hour = number(parts.at(0), 2);
    const int minute = number(parts.at(1), 2);
    const int second = parts.size() > 2 ? number(parts.at(2), 2) : 0;
    if (hour < 0 || minute < 0 || second < 0)
        return QTime();
    if (shift >= 0) {
        if (hour < 1 || hour > 12)
            return QTime();
        hour = hour % 12 + shift;
    }
    return QTime(hour, minute, second);
}

} // namespace

QDateTime TextToDateTime(const QString &text, const RegionalSettings &rs)
{
    const QString t = TrimControl(text);
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QDate date = parseDate(blank < 0 ? t : t.left(blank), rs);
    const QTime time = parseTime(blank < 0 ? QString() : t.mid(blank + 1), rs);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

namespace {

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
    QString error;
    const bool written = f.write(bytes) == bytes.size();
    if (!written)
        error = f.errorString();
    if (!written || !commitWhole(f, error))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, error));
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
    e.Date = TextToDateTime(field(fields, 3), regional);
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
        const QString path = server.path(QStringLiteral("/updt/update.txt"));
        // The list's size bounds its transfer; a server that does not tell gets the floor.
        qint64 size = -1;
        try {
            size = client.size(path);
        } catch (const net::FtpError &e) {
            if (e.kind() != net::FtpError::NotFound && e.kind() != net::FtpError::Transfer)
                throw;
        }
        bytes = client.retrieve(path, size);
    } catch (const net::FtpError &e) {
        result.transferError = e.message();
        result.failure = e;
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

QString FetchFailureText(const UpdateListFetch &fetch)
{
    if (fetch.failure)
        return TransferErrorText(*fetch.failure);
    if (fetch.text.isEmpty() && !fetch.fileName.isEmpty())
        return UpdateTexts::CONST_LISTAVAZIA;
    return QString();
}

bool LooksLikeUtf8(const QByteArray &bytes)
{
    const bool beyondAscii = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
    if (!beyondAscii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return !decoded.isEmpty() && !utf8.hasError();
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
        throw Exception(
            QStringLiteral("Não foi possível ler a lista local de atualizações \"%1\": %2").arg(path, f.errorString()));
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
    // Size and date only tell builds of one version apart: a lower version is never offered.
    if (const int order = CompareVersions(entry.Version, ownVersion))
        return order > 0;
    if (entry.Size != ownSize)
        return true;
    return entry.Date > ownDate;
}
