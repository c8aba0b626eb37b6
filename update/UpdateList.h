#pragma once
// The update server's list: its entries (Tarquivo), the fetch, the local list of entries
// applied already, and the comparisons the updates make. Nothing here touches a window or
// a settings store, so a worker thread can run the fetch and hand its result over.
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

#include "platform/common/Exception.h"
#include "platform/net/FtpClient.h"

class TDMM;
struct RegionalSettings;

// The most the update takes of each kind of file, whatever the list or the server say. Real
// files are far smaller: a list of 100,000 entries is about 5 MB.
struct UpdateCeilings {
    qint64 list = qint64(64) << 20;
    qint64 script = qint64(64) << 20;
    qint64 medium = qint64(1) << 30; // pictures, sounds and videos
    qint64 program = qint64(512) << 20;
    qint64 news = qint64(4) << 20;
};

// Where the update files lie: the FTP server and its folder (FTPPasta).
struct UpdateServer {
    net::FtpOptions ftp;
    QString folder;
    UpdateCeilings ceilings;

    bool configured() const { return !ftp.host.isEmpty(); }
    // folder + relative, as the server paths are built ("kestor" + "/updt/update.txt").
    QString path(const QString &relative) const { return folder + relative; }
    static UpdateServer fromDMM(const TDMM &dm);
};

class Tarquivo {
public:
    QString Name;
    QString FileName;
    qint64 Size = 0;
    QDateTime Date;
    QString Version;
    QString Line;

    // The first four characters of Name: "_exe", "_img", "_fu_" or anything else.
    QString kind() const { return Name.left(4); }
};

// What reading dates needs besides their text: the current year (for dates without one and
// two-digit years) and the time zone they are in. Read once per list.
struct ListClock {
    int year = 0;
    QTimeZone zone;
    static ListClock now();
};

// A date and an optional time as the run-time conversion reads them: day, month and year
// in the order of the short date format (day-month-year when it gives none), one- or two-digit
// days and months, a two-digit year in the window of the 100 years from 50 years ago, a time
// with or without seconds and with an optional AM or PM. Invalid when the text is none.
QDateTime TextToDateTime(const QString &text, const RegionalSettings &regional);
QDateTime TextToDateTime(const QString &text, const RegionalSettings &regional, const ListClock &clock);

// A list line whose size or date does not convert. message() is for the log; what a user
// reads is UpdateLineErrorText.
class UpdateLineError : public Exception {
public:
    enum Kind { Size, Date };
    UpdateLineError(Kind kind, QString value, QString line);
    Kind kind() const { return m_kind; }
    const QString &value() const { return m_value; }
    const QString &line() const { return m_line; }

private:
    Kind m_kind;
    QString m_value, m_line;
};
// In the interface language.
QString UpdateLineErrorText(const UpdateLineError &e);

// One line of a list as an entry: fields at "|", trimmed; size and date converted with the
// regional settings (short date, time with or without seconds). The size is a whole number of
// bytes, digits only. Throws UpdateLineError for a size or date that does not convert, an empty
// one included.
Tarquivo ParseUpdateLine(const QString &line, const RegionalSettings &regional);
Tarquivo ParseUpdateLine(const QString &line, const RegionalSettings &regional, const ListClock &clock);

// Text split into lines at CR LF, CR or LF; a final line break ends the last line.
QStringList SplitLines(QString text);

// Reads a file in pieces and hands over its lines (ends as SplitLines, Windows-1252, a UTF-8
// byte order mark at its start dropped), so a large file is never held whole. The callback
// returns false to stop. Throws Exception when the file cannot be read.
void ReadUpdateFileLines(const QString &path, const std::function<bool(const QString &line)> &line);
// The same from an open file, from its start.
void ReadUpdateFileLines(QFileDevice &file, const std::function<bool(const QString &line)> &line);

struct UpdateListFetch {
    QList<Tarquivo> entries;                  // entries before the first malformed line
    QString fileName;                         // the temporary copy (UpdateListFileName)
    QString transferError;                    // why nothing came, for the log
    std::optional<net::FtpError> failure;     // the transfer's error, when one ended the fetch
    std::optional<UpdateLineError> lineError; // a malformed line stopped the parsing
    // A list with any text came (the Part's text is not empty): the caller stores today as
    // Configuracao\AutoUpdateUltima.
    bool listFetched = false;
};

// Downloads FTPPasta/updt/update.txt to a file, writes its temporary copy "update.txt" in
// tempFolder and parses it. Transfer errors are kept in the result; a temporary copy that
// cannot be written throws Exception. A fetch that was cancelled writes no copy.
UpdateListFetch FetchUpdateList(const UpdateServer &server, const QString &tempFolder);
// Why a fetch with a configured server brought no list, in the interface language; empty
// when a list came.
QString FetchFailureText(const UpdateListFetch &fetch);
// Why the list's parsing stopped, in the interface language; empty when it did not.
QString ParseFailureText(const UpdateListFetch &fetch);

// Bytes that are valid UTF-8 and hold characters beyond ASCII: a file written in UTF-8,
// where the update's files are Windows-1252.
bool LooksLikeUtf8(const QByteArray &bytes);

// The list of the last fetch and its temporary copy; set in the main thread.
extern QList<Tarquivo> UpdateList;
extern QString UpdateListFileName;
void AdoptUpdateList(const UpdateListFetch &fetch);

// "update.txt" in the program folder, or in PathMDB in CD-ROM mode.
QString LocalUpdateListPath(const QString &appPath, const QString &pathMDB, bool cdrom);
// Appends the entries of the local list at path (nothing when it is missing). Blank lines
// are skipped; a malformed line throws Exception.
void LoadLocalUpdateList(const QString &path, QList<Tarquivo> &list);

// Whether local holds a line equal to the entry's line (case and blanks significant).
bool IsAlreadyApplied(const Tarquivo &entry, const QList<Tarquivo> &local);
bool IsAlreadyApplied(int index, const QList<Tarquivo> &local);

// The same day, hour and minute; seconds and milliseconds zero.
QDateTime TruncToMinute(const QDateTime &value);

// Versions compared part by part at ".", each part as a number (its digits; none: 0),
// missing parts as 0: "2.1.10.0" < "2.2.0.0". Negative, zero or positive.
int CompareVersions(const QString &a, const QString &b);
// An "_exe" entry offers a newer program: a later version; for the same version, another size
// or a later date. A lower version never does.
bool IsNewerProgram(const Tarquivo &entry, const QString &ownVersion, qint64 ownSize, const QDateTime &ownDate);
