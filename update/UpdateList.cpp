/*
 * Fetches, reads and compares the update list. FetchUpdateList downloads update.txt into a
 * nameless temporary file, writes a local copy line by line as Windows-1252 with CR LF breaks, and
 * parses each entry with a name until the first bad line. AdoptUpdateList then stores the result
 * in the globals UpdateList and UpdateListFileName. Each line holds '|'-separated fields: name,
 * file name, size, date and version. The date is read in the regional short date order through
 * TextToDateTime. ReadUpdateFileLines splits a file into lines for both the fetched and the local
 * list. IsAlreadyApplied, CompareVersions and IsNewerProgram decide which entries are new.
 */
#include "update/UpdateList.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryFile>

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

// Quoted text is skipped, so letters inside a literal are not counted. Examples: "dd/MM/yyyy"
// gives d=0, m=3, y=6, so DMY; "M/d/yyyy" gives MDY; "yyyy-MM-dd" gives YMD.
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
        // Only the first position of each letter counts, so "dd" and "yyyy" each mark one place.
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
    // A sign, a blank or more than maxDigits digits gives -1; for a two-digit field, "+5" and
    // "123" both fail.
    if (text.isEmpty() || text.size() > maxDigits)
        return -1;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return text.toInt();
}

QDate parseDate(const QString &text, const RegionalSettings &rs, int currentYear)
{
    // The regional separator and the usual ones, so a list written under another locale of
    // the same order still reads.
    QString sep = QStringLiteral("/-.");
    // Only a single character that is neither a letter nor a digit is taken, so a separator such
    // as "de" cannot split dates.
    if (rs.dateSeparator.size() == 1 && !rs.dateSeparator.at(0).isLetterOrNumber())
        sep += rs.dateSeparator;
    QStringList parts;
    QString current;
    // Two separators in a row make an empty part, which number then rejects.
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
    int day, month, year = currentYear, yearDigits = 4;
    if (parts.size() == 2) {
        // Day and month of the current year, in the format's order.
        const bool monthFirst = order != DateOrder::DMY;
        month = number(parts.at(monthFirst ? 0 : 1), 2);
        day = number(parts.at(monthFirst ? 1 : 0), 2);
    } else {
        // Indexes per order: DMY "31/12/2024" gives year 2, month 1, day 0; YMD gives 0, 1, 2; MDY
        // gives 2, 0, 1.
        const int y = order == DateOrder::YMD ? 0 : 2;
        const int m = order == DateOrder::MDY ? 0 : 1;
        const int d = order == DateOrder::DMY ? 0 : order == DateOrder::MDY ? 1 : 2;
        // The digit count comes from the text, so "0024" counts as four digits and stays year 24.
        yearDigits = int(parts.at(y).size());
        year = number(parts.at(y), 4);
        month = number(parts.at(m), 2);
        day = number(parts.at(d), 2);
    }
    if (day < 0 || month < 0 || year < 0)
        return QDate();
    // Example with currentYear 2024: start is 1974, so "85" becomes 1985, while "30" becomes 1930,
    // is below 1974, and ends as 2030.
    if (yearDigits <= 2) {
        // The century window of the run-time conversion: the 100 years that start 50 years ago.
        const int start = currentYear - 50;
        year += start / 100 * 100;
        if (year < start)
            year += 100;
    }
    // A day the month lacks, such as 31/02, makes an invalid QDate, which TextToDateTime rejects.
    return QDate(year, month, day);
}

QTime parseTime(QString text, const RegionalSettings &rs)
{
    text = text.trimmed();
    // A date without a time reads as midnight.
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
    // When the regional separator does not split the text, ':' is tried.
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
        // Examples: 12 AM gives 0, 12 PM gives 12, and 1 PM gives 13.
        hour = hour % 12 + shift;
    }
    return QTime(hour, minute, second);
}

} // namespace

ListClock ListClock::now()
{
    ListClock c;
    c.year = QDate::currentDate().year();
    c.zone = QTimeZone::systemTimeZone();
    return c;
}

QDateTime TextToDateTime(const QString &text, const RegionalSettings &rs, const ListClock &clock)
{
    // The first blank divides the text: the date is before it and the time after.
    const QString t = TrimControl(text);
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QDate date = parseDate(blank < 0 ? t : t.left(blank), rs, clock.year);
    const QTime time = parseTime(blank < 0 ? QString() : t.mid(blank + 1), rs);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The zone read once per list: local time would look the zone up again for every date.
    if (clock.zone.isValid())
        return QDateTime(date, time, clock.zone);
    return QDateTime(date, time);
}

QDateTime TextToDateTime(const QString &text, const RegionalSettings &rs)
{
    return TextToDateTime(text, rs, ListClock::now());
}

namespace {

QString field(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i) : QString();
}

} // namespace

UpdateLineError::UpdateLineError(Kind kind, QString value, QString line)
    : Exception((kind == Size
                     ? QStringLiteral("\"%1\" não é um tamanho válido na linha \"%2\" da lista de atualizações.")
                     : QStringLiteral("\"%1\" não é uma data válida na linha \"%2\" da lista de atualizações."))
                    .arg(value, line)),
      m_kind(kind),
      m_value(std::move(value)),
      m_line(std::move(line))
{}

QString UpdateLineErrorText(const UpdateLineError &e)
{
    return FormatText(e.kind() == UpdateLineError::Size ? UpdateTexts::CONST_LISTATAMANHO
                                                        : UpdateTexts::CONST_LISTADATA,
                      {e.value(), e.line()});
}

namespace {

// A whole number of bytes: digits only, within 64 bits. A negative size would switch the
// checks that sizes bound off; signed takes one all the same.
bool readSize(const QString &text, qint64 *size, bool signedSize = false)
{
    // With signedSize, "-5" skips its sign for the digit check and reads as -5. Without it, the
    // '-' fails the check. Twenty nines pass the check but overflow, so ok is false.
    const qsizetype from = signedSize && text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= from)
        return false;
    for (qsizetype i = from; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    *size = text.toLongLong(&ok);
    return ok;
}

// A missing field reads as empty, so a line without a size fails as a Size error. The whole line
// is kept in Line, which IsAlreadyApplied compares.
Tarquivo parseLine(const QString &line, const RegionalSettings &regional, const ListClock &clock, bool signedSize)
{
    QStringList fields;
    SplitByChar(line, fields, QLatin1Char('|'));
    Tarquivo e;
    e.Line = line;
    e.Name = field(fields, 0);
    e.FileName = field(fields, 1);
    if (!readSize(field(fields, 2), &e.Size, signedSize))
        throw UpdateLineError(UpdateLineError::Size, field(fields, 2), line);
    e.Date = TextToDateTime(field(fields, 3), regional, clock);
    if (!e.Date.isValid())
        throw UpdateLineError(UpdateLineError::Date, field(fields, 3), line);
    e.Version = field(fields, 4);
    return e;
}

} // namespace

Tarquivo ParseUpdateLine(const QString &line, const RegionalSettings &regional, const ListClock &clock)
{
    return parseLine(line, regional, clock, false);
}

Tarquivo ParseUpdateLine(const QString &line, const RegionalSettings &regional)
{
    return ParseUpdateLine(line, regional, ListClock::now());
}

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

} // namespace

void ReadUpdateFileLines(const QString &path, const std::function<bool(const QString &)> &take)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, f.errorString()));
    ReadUpdateFileLines(f, take);
}

void ReadUpdateFileLines(QFileDevice &f, const std::function<bool(const QString &)> &take)
{
    const QString path = f.fileName();
    // Reading starts at the beginning even on a device that was just written, as the download is.
    if (!f.seek(0))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, f.errorString()));
    // The marker bytes, when the file starts with them, are consumed so the first line does not
    // carry them.
    if (f.peek(3) == QByteArray(kBom))
        f.read(3);
    QByteArray pending;
    bool afterCr = false;
    const auto hand = [&](const QByteArray &bytes) { return take(os::fromWindows1252(bytes)); };
    for (;;) {
        // The file is read in 1 MiB chunks; pending keeps a line that a chunk cut in two until its
        // break comes.
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty()) {
            if (f.error() != QFileDevice::NoError)
                throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, f.errorString()));
            break;
        }
        pending += chunk;
        qsizetype start = 0;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            const char c = pending.at(i);
            if (c != '\r' && c != '\n') {
                afterCr = false;
                continue;
            }
            // The LF of a CR LF ends nothing more.
            if (c == '\n' && afterCr && i == start) {
                afterCr = false;
                start = i + 1;
                continue;
            }
            afterCr = c == '\r';
            // When take returns false, reading stops at once and the rest of the file is left
            // unread.
            if (!hand(pending.mid(start, i - start)))
                return;
            start = i + 1;
        }
        pending = pending.mid(start);
    }
    // A final line break ends the last line; text after it is a line of its own.
    if (!pending.isEmpty())
        hand(pending);
}

QStringList SplitLines(QString text)
{
    // Example: "a\r\nb\n" gives "a" and "b"; empty text gives no lines at all.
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
    // No server means no fetch and no file name.
    if (!server.configured())
        return result;
    const QString fileName = QDir(tempFolder).filePath(QStringLiteral("update.txt"));
    // The list comes to a file of its own beside its copy, and is read from there in pieces.
    // The file has no name once open, so nothing of it outlives the fetch, a kill included.
    QTemporaryFile download(QDir(tempFolder).filePath(QStringLiteral("update-XXXXXX.download")));
    bool came = false;
    try {
        if (!download.open())
            throw net::FtpError(net::FtpError::Local,
                                QStringLiteral("Não foi possível criar um arquivo em \"%1\": %2")
                                    .arg(tempFolder, download.errorString()),
                                QString(), QStringLiteral("/updt/update.txt"));
        QFile::remove(download.fileName());
        net::FtpClient client(server.ftp);
        // A server that does not tell the list's size gets the bound's floor; no size goes
        // past the list's ceiling.
        client.retrieveToDevice(server.path(QStringLiteral("/updt/update.txt")), download, -1, server.ceilings.list);
        came = true;
    } catch (const net::FtpError &e) {
        // Failures other than a cancel fall through, so an empty copy is still written and the
        // failure is kept for FetchFailureText.
        result.transferError = e.message();
        result.failure = e;
        // Abandoned, not failed: nothing of it is left behind.
        if (e.kind() == net::FtpError::Cancelled)
            return result;
    }
    result.fileName = fileName;
    // The copy is written whatever came, an empty file when nothing did.
    QSaveFile copy(fileName);
    if (!copy.open(QIODevice::WriteOnly))
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, copy.errorString()));
    QString writeError;
    const RegionalSettings &regional = RegionalSettings::current();
    const ListClock clock = ListClock::now();
    // After the first bad line, parsing stops but the copy goes on to the end.
    bool parsing = true, anyText = false;
    qsizetype lines = 0;
    QByteArray buffer;
    const auto flush = [&] {
        if (!buffer.isEmpty() && copy.write(buffer) != buffer.size() && writeError.isEmpty())
            writeError = copy.errorString();
        buffer.clear();
    };
    if (came) {
        ReadUpdateFileLines(download, [&](const QString &line) {
            ++lines;
            // A file holding one empty line counts as no text; any second line counts as text,
            // even when blank.
            anyText = anyText || !line.isEmpty() || lines > 1;
            buffer += os::toWindows1252(line) + "\r\n";
            if (buffer.size() >= (1 << 20))
                flush();
            if (!parsing)
                return true;
            QStringList fields;
            SplitByChar(line, fields, QLatin1Char('|'));
            // A line with an empty name is no entry.
            if (field(fields, 0).isEmpty())
                return true;
            try {
                result.entries << ParseUpdateLine(line, regional, clock);
            } catch (const UpdateLineError &e) {
                // Entries parsed before the bad line stay in entries.
                result.lineError = e;
                parsing = false;
            }
            return true;
        });
    }
    flush();
    // The copy replaces update.txt only when all of it was written and committed.
    if (!writeError.isEmpty() || !commitWhole(copy, writeError))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, writeError));
    // An empty list counts as not fetched; with a file name and no transfer failure,
    // FetchFailureText then reports the empty list.
    if (!anyText) {
        result.entries.clear();
        result.lineError.reset();
        return result;
    }
    result.listFetched = true;
    return result;
}

QString FetchFailureText(const UpdateListFetch &fetch)
{
    // A transfer failure is reported before an empty list.
    if (fetch.failure)
        return TransferErrorText(*fetch.failure);
    if (!fetch.listFetched && !fetch.fileName.isEmpty())
        return UpdateTexts::CONST_LISTAVAZIA;
    return QString();
}

QString ParseFailureText(const UpdateListFetch &fetch)
{
    return fetch.lineError ? UpdateLineErrorText(*fetch.lineError) : QString();
}

bool LooksLikeUtf8(const QByteArray &bytes)
{
    const bool beyondAscii = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
    // Pure ASCII reads the same in both encodings, so it never counts as UTF-8.
    if (!beyondAscii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return !decoded.isEmpty() && !utf8.hasError();
}

void AdoptUpdateList(const UpdateListFetch &fetch)
{
    // A fetch without a file name, such as one with no server or a cancelled one, keeps the
    // earlier file name.
    UpdateList = fetch.entries;
    if (!fetch.fileName.isEmpty())
        UpdateListFileName = fetch.fileName;
}

QString LocalUpdateListPath(const QString &appPath, const QString &pathMDB, bool cdrom)
{
    // With cdrom set, the local list lives beside the database and not beside the program.
    return PathCombine(cdrom ? pathMDB : appPath, QStringLiteral("update.txt"));
}

void LoadLocalUpdateList(const QString &path, QList<Tarquivo> &list)
{
    QFile f(path);
    // A missing local list leaves list as it was.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Não foi possível ler a lista local de atualizações \"%1\": %2").arg(path, f.errorString()));
    const RegionalSettings &regional = RegionalSettings::current();
    const ListClock clock = ListClock::now();
    ReadUpdateFileLines(f, [&](const QString &line) {
        // A blank line is no entry; the server list may hold one. A local entry is only the
        // line it was: the negative sizes that older programs let in still read.
        if (!TrimControl(line).isEmpty())
            list << parseLine(line, regional, clock, true);
        return true;
    });
}

bool IsAlreadyApplied(const Tarquivo &entry, const QList<Tarquivo> &local)
{
    // The whole line text is compared, so a change of size, date or version makes an entry new
    // again.
    for (const Tarquivo &l : local)
        if (l.Line == entry.Line)
            return true;
    return false;
}

bool IsAlreadyApplied(int index, const QList<Tarquivo> &local)
{
    // An index outside UpdateList is never applied.
    return index >= 0 && index < UpdateList.size() && IsAlreadyApplied(UpdateList.at(index), local);
}

QDateTime TruncToMinute(const QDateTime &value)
{
    // In the value's own zone or offset, whichever kind it has.
    QDateTime minute = value;
    const QTime t = value.time();
    // Seconds and milliseconds are dropped; setTime keeps the value's zone.
    minute.setTime(QTime(t.hour(), t.minute(), 0, 0));
    return minute;
}

// Example: "1.10" against "1.9" compares "10" with "9"; the longer part is larger, so it returns
// 1. A missing part reads as "0", so "1.0" equals "1", and "2a" reads as "2".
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
        // Parts of equal length without leading zeros compare as text in the same order as
        // numbers.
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
    // Within one version, a different size is newer whatever the date; only equal sizes fall to
    // the date.
    if (entry.Size != ownSize)
        return true;
    return entry.Date > ownDate;
}
