#include "core/Audit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"
#include "platform/db/JetShim.h"
#include "platform/os/Os.h"

#include "core/Messages.h"

const char *AuditTrail::OutboxTable = "audit_outbox";
void (*AuditTrail::StepHook)(const char *) = nullptr;

namespace {

const QString kDayFormat = QStringLiteral("yyyyMMdd");

// A block's line breaks, whichever form they have, as the file's CR LF.
QString normalisedEntry(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

// The last line of bytes that end with a line end.
QString lastLineOf(QByteArray tail)
{
    if (tail.endsWith("\r\n"))
        tail.chop(2);
    else if (tail.endsWith('\n'))
        tail.chop(1);
    const int nl = tail.lastIndexOf('\n');
    return os::fromWindows1252(nl >= 0 ? tail.mid(nl + 1) : tail);
}

QString readLastLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    f.seek(qMax<qint64>(0, f.size() - 8192));
    return lastLineOf(f.readAll());
}

QString fileError(const QString &name, const QFile &f, int error)
{
    // A write cut short by a full disk leaves no error in the QFile: errno names it.
    const QString reason = f.error() != QFileDevice::NoError && !f.errorString().isEmpty()
                                   && f.errorString() != QLatin1String("Unknown error")
                               ? f.errorString()
                               : QString::fromLocal8Bit(std::strerror(error ? error : EIO));
    // What failed in the interface language; the system's own reason follows it.
    return DialogTexts::CONST_AUDITARQ.arg(QDir::toNativeSeparators(name), reason);
}

int sqliteCodeOf(const QSqlError &e)
{
    const int code = jet::sqliteCodeOf(e);
    return code != SQLITE_OK ? code : SQLITE_ERROR;
}

// The day file's lines could not be kept in or read from the catalogue: what failed and why in
// the interface language; sqlite's words and the statement go to the log.
QString sqlError(const QSqlQuery &q)
{
    qWarning("Audit outbox: %s\n%s", qUtf8Printable(q.lastError().text()), qUtf8Printable(q.lastQuery()));
    return DialogTexts::CONST_AUDITBD + QLatin1Char(' ') + DatabaseFailureText(sqliteCodeOf(q.lastError()));
}

// The same, thrown while a save stages its lines: the save is undone.
[[noreturn]] void throwSqlError(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    const int code = sqliteCodeOf(e);
    throw StoreFailure(
        QStringLiteral("Não foi possível gravar as linhas do arquivo de auditoria no catálogo: %1").arg(e.text()), code,
        jet::isBusy(code), jet::errorText(e), q.lastQuery());
}

// The outbox: numbers are never used again (AUTOINCREMENT), so a row deleted by number can
// only be the one that was read.
const char *const kOutboxColumns = "(seq integer primary key autoincrement, day text not null, "
                                   "position integer not null, lines blob not null)";

// The statement that made the outbox; empty when there is none.
QString outboxSql(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"));
    q.addBindValue(QString::fromLatin1(AuditTrail::OutboxTable));
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

bool outboxExists(const QSqlDatabase &db)
{
    return !outboxSql(db).isEmpty();
}

// A write transaction at once: no other copy writes the catalogue, or levels the day file,
// until it ends (the busy timeout waits for one that does).
bool beginWrite(QSqlQuery &q)
{
    return q.exec(QStringLiteral("begin immediate"));
}

// The last statement failed because another program holds the catalogue's lock.
bool lockedByAnother(const QSqlDatabase &db)
{
    sqlite3 *handle = jet::handleOf(db);
    return handle && (sqlite3_extended_errcode(handle) & 0xff) == SQLITE_BUSY;
}

// Ends the transaction unless sqlite ended it already (a failed commit may have).
void endWrite(const QSqlDatabase &db)
{
    sqlite3 *handle = jet::handleOf(db);
    if (handle && sqlite3_get_autocommit(handle))
        return;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("rollback")))
        qWarning("Rollback failed: %s", qPrintable(q.lastError().text()));
}

// The line end an unfinished last line of a file lacks; empty when it has one (or the file is
// empty).
QByteArray missingLineEnd(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0 || !f.seek(f.size() - 1))
        return QByteArray();
    const QByteArray last = f.read(1);
    if (last == "\n")
        return QByteArray();
    return last == "\r" ? QByteArray("\n") : QByteArray("\r\n");
}

// Appends the part of bytes that the file lacks. bytes belong at offset; a save killed while
// it appended left a first part of them there. Returns what failed, or empty text.
QString appendMissing(const QString &name, qint64 offset, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return fileError(name, f, errno);
    const qint64 size = f.size();
    qsizetype present = 0;
    if (offset >= 0 && size >= offset && f.seek(offset)) {
        const QByteArray there = f.read(qMin<qint64>(bytes.size(), size - offset));
        if (bytes.startsWith(there))
            present = there.size();
    }
    if (present == bytes.size())
        return QString();
    QByteArray missing = bytes.mid(present);
    // Lines that were not found where they belong (the file was changed by hand) start a line
    // of their own all the same.
    if (present == 0 && size > 0 && !bytes.startsWith('\n') && !bytes.startsWith("\r\n"))
        missing.prepend(missingLineEnd(name));
    errno = 0;
    if (!f.seek(size) || f.write(missing) != missing.size() || ::fsync(f.handle()) != 0) {
        const int error = errno;
        // No part of a line stays behind: the next save would be glued to it.
        f.resize(size);
        return fileError(name, f, error);
    }
    AuditTrail::Step("written");
    return QString();
}

} // namespace

QString CodePageRefusal(const QString &text)
{
    // The stations refuse a script line holding one, so a save that wrote it would never reach
    // them. Line breaks are the day file's own business (checkStatement).
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\r')
            && c != QLatin1Char('\n'))
            return QStringLiteral("O caractere de controle U+%1 não pode ser gravado: as estações recusam os comandos "
                                  "que o contêm.")
                .arg(QStringLiteral("%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper());
    const qsizetype at = os::firstOutsideWindows1252(text);
    if (at < 0)
        return QString();
    const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
    return QStringLiteral("O caractere \"%1\" (U+%2) não pode ser gravado: o catálogo guarda apenas os caracteres "
                          "da página de código Windows-1252.")
        .arg(text.mid(at, pair ? 2 : 1), QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper());
}

QString AuditTrail::dayFileName(const QDate &day) const
{
    return QDir::cleanPath(m_folder + QStringLiteral("/QuilvestaAudit_") + day.toString(kDayFormat)
                           + QStringLiteral(".txt"));
}

void AuditTrail::begin()
{
    m_pending.clear();
    m_holding = true;
}

void AuditTrail::record(const QString &text)
{
    if (!m_enabled || text.isEmpty())
        return;
    const QString refusal = CodePageRefusal(text);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    m_pending << text;
}

void AuditTrail::checkStatement(const QString &statement) const
{
    if (!m_enabled)
        return;
    if (statement.contains(QLatin1Char('\n')) || statement.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("O comando não pode ser gravado no arquivo de auditoria: ele contém uma "
                                       "quebra de linha."));
    const QString refusal = CodePageRefusal(statement);
    if (!refusal.isEmpty())
        throw Exception(refusal);
}

void AuditTrail::discard()
{
    m_pending.clear();
    m_holding = false;
}

void AuditTrail::stage(const QSqlDatabase &db)
{
    const QStringList entries = m_pending;
    discard();
    if (!m_enabled || entries.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    const QString day = today.toString(kDayFormat);
    const QString file = dayFileName(today);
    const QString table = QString::fromLatin1(OutboxTable);

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("create table if not exists %1 %2").arg(table, QLatin1String(kOutboxColumns))))
        throwSqlError(q);
    // The transaction holds the write lock, so no level is between the outbox and the file: the
    // lines belong after the last ones waiting for the day, or else at the file's end.
    q.prepare(QStringLiteral("select position + length(lines), lines from %1 where day = :d order by seq desc limit 1")
                  .arg(table));
    q.bindValue(QStringLiteral(":d"), day);
    if (!q.exec())
        throwSqlError(q);
    qint64 position = 0;
    QString last;
    QByteArray out;
    if (q.next()) {
        position = q.value(0).toLongLong();
        last = lastLineOf(q.value(1).toByteArray());
    } else {
        const QFileInfo info(file);
        position = info.isFile() ? info.size() : 0;
        last = readLastLine(file);
        // A last line without its line end (cut, or edited by hand) is ended first: the next
        // line glued to it would spoil both.
        if (info.isFile())
            out = missingLineEnd(file);
    }
    q.finish();

    // Each entry is followed by a line end, a block too: one that ends with a line break
    // leaves an empty line after its lines.
    const qsizetype start = out.size();
    for (const QString &entry : entries) {
        const bool block = entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'));
        // A statement repeated right after itself changes nothing in a replay; any other
        // repetition may (a value set back), and so may one that differs in letter case only.
        // An INSERT always adds a row, so it is never a repetition.
        const bool insert = QStringView(entry).trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive);
        if (!block && !insert && entry == last)
            continue;
        out += os::toWindows1252(block ? normalisedEntry(entry) : entry);
        out += "\r\n";
        last = block ? QString() : entry;
    }
    if (out.size() == start)
        return;
    q.prepare(QStringLiteral("insert into %1 (day, position, lines) values (?, ?, ?)").arg(table));
    q.addBindValue(day);
    q.addBindValue(position);
    q.addBindValue(out);
    if (!q.exec())
        throwSqlError(q);
    m_unlevelled = true;
}

QString AuditTrail::level(const QSqlDatabase &db, bool *fileComplete)
{
    if (fileComplete)
        *fileComplete = false;
    if (!m_enabled)
        return QString();
    if (!outboxExists(db)) {
        m_unlevelled = false;
        return QString();
    }
    struct Waiting {
        qint64 seq;
        QString day;
        qint64 position;
        QByteArray lines;
    };
    const QString table = QLatin1String(OutboxTable);
    QList<Waiting> rows;
    // One write transaction from reading the outbox to deleting what was written: another copy
    // neither stages lines nor levels while the file and the outbox disagree.
    AuditTrail::Step("lock");
    QSqlQuery q(db);
    if (!beginWrite(q)) {
        // Another copy holds the lock longer than the busy timeout: the lines wait, and that
        // copy's level or this one's next writes them. Nothing for the user to do.
        m_unlevelled = true;
        if (lockedByAnother(db))
            return QString();
        return sqlError(q);
    }
    if (!q.exec(QStringLiteral("select seq, day, position, lines from %1 order by seq").arg(table))) {
        const QString problem = sqlError(q);
        q.finish();
        endWrite(db);
        return problem;
    }
    while (q.next())
        rows.append(
            {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toByteArray()});
    q.finish();
    if (rows.isEmpty()) {
        endWrite(db);
        m_unlevelled = false;
        return QString();
    }

    QString problem;
    qint64 done = -1;
    QStringList written;
    for (const Waiting &row : rows) {
        const QDate day = QDate::fromString(row.day, kDayFormat);
        const QString name = day.isValid() ? dayFileName(day) : QString();
        problem = day.isValid() ? appendMissing(name, row.position, row.lines) : QString();
        if (!problem.isEmpty())
            break;
        if (!name.isEmpty() && !written.contains(QDir::toNativeSeparators(name)))
            written << QDir::toNativeSeparators(name);
        done = row.seq;
    }
    if (done < 0) {
        endWrite(db);
        m_unlevelled = true;
        return problem;
    }
    AuditTrail::Step("synced");
    // Lines left here by a failure are found in the file next time and not appended again.
    q.prepare(QStringLiteral("delete from %1 where seq <= ?").arg(table));
    q.addBindValue(done);
    bool cleared = q.exec();
    QString reason = cleared ? QString() : q.lastError().text();
    q.finish();
    if (cleared && !q.exec(QStringLiteral("commit"))) {
        cleared = false;
        reason = q.lastError().text();
    }
    if (!cleared) {
        endWrite(db);
        if (problem.isEmpty()) {
            if (fileComplete)
                *fileComplete = true;
            qWarning("Audit outbox note not cleared: %s", qUtf8Printable(reason));
            problem = DialogTexts::CONST_AUDITNOTA.arg(written.join(QStringLiteral("\", \"")));
        }
    }
    AuditTrail::Step("levelled");
    m_unlevelled = !problem.isEmpty() || done != rows.last().seq;
    return problem;
}

QString AuditTrail::upgradeOutbox(const QSqlDatabase &db)
{
    const auto current = [&db] {
        const QString sql = outboxSql(db);
        return sql.isEmpty() || sql.contains(QLatin1String("autoincrement"), Qt::CaseInsensitive);
    };
    if (current())
        return QString();
    const QString table = QLatin1String(OutboxTable);
    const QString upgraded = table + QStringLiteral("_upgrade");
    QSqlQuery q(db);
    if (!beginWrite(q))
        return sqlError(q);
    // Another copy may have upgraded it meanwhile.
    if (current()) {
        endWrite(db);
        return QString();
    }
    const QStringList statements = {
        QStringLiteral("create table %1 %2").arg(upgraded, QLatin1String(kOutboxColumns)),
        QStringLiteral("insert into %1 (seq, day, position, lines) select seq, day, position, lines from %2 order "
                       "by seq")
            .arg(upgraded, table),
        QStringLiteral("drop table %1").arg(table),
        QStringLiteral("alter table %1 rename to %2").arg(upgraded, table),
        QStringLiteral("commit"),
    };
    for (const QString &statement : statements) {
        if (!q.exec(statement)) {
            const QString problem = sqlError(q);
            q.finish();
            endWrite(db);
            return problem;
        }
        q.finish();
    }
    return QString();
}
