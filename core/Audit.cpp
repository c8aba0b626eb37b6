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
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/os/Os.h"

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
    return QStringLiteral("Não foi possível gravar o arquivo de auditoria \"%1\": %2")
        .arg(QDir::toNativeSeparators(name), reason);
}

QString sqlError(const QSqlQuery &q)
{
    return QStringLiteral("Não foi possível gravar as linhas do arquivo de auditoria no catálogo: %1")
        .arg(q.lastError().text());
}

bool outboxExists(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"));
    q.addBindValue(QString::fromLatin1(AuditTrail::OutboxTable));
    return q.exec() && q.next();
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
    const QByteArray missing = bytes.mid(present);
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
    if (!q.exec(QStringLiteral("create table if not exists %1 (seq integer primary key, day text not null, "
                               "position integer not null, lines blob not null)")
                    .arg(table)))
        throw Exception(sqlError(q));
    // The lines stand after what the file has and what still waits for it.
    q.prepare(QStringLiteral("select coalesce(sum(length(lines)), 0), (select lines from %1 where day = :d order by "
                             "seq desc limit 1) from %1 where day = :d")
                  .arg(table));
    q.bindValue(QStringLiteral(":d"), day);
    if (!q.exec() || !q.next())
        throw Exception(sqlError(q));
    const qint64 waiting = q.value(0).toLongLong();
    QString last = q.value(1).isNull() ? readLastLine(file) : lastLineOf(q.value(1).toByteArray());
    const QFileInfo info(file);
    const qint64 position = (info.isFile() ? info.size() : 0) + waiting;

    // Each entry is followed by a line end, a block too: one that ends with a line break
    // leaves an empty line after its lines.
    QByteArray out;
    for (const QString &entry : entries) {
        const bool block = entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'));
        // A statement repeated right after itself changes nothing in a replay; any other
        // repetition may (a value set back), and so may one that differs in letter case only.
        if (!block && entry == last)
            continue;
        out += os::toWindows1252(block ? normalisedEntry(entry) : entry);
        out += "\r\n";
        last = block ? QString() : entry;
    }
    if (out.isEmpty())
        return;
    q.prepare(QStringLiteral("insert into %1 (day, position, lines) values (?, ?, ?)").arg(table));
    q.addBindValue(day);
    q.addBindValue(position);
    q.addBindValue(out);
    if (!q.exec())
        throw Exception(sqlError(q));
    m_unlevelled = true;
}

QString AuditTrail::level(const QSqlDatabase &db)
{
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
    QList<Waiting> rows;
    QSqlQuery q(db);
    if (!q.exec(
            QStringLiteral("select seq, day, position, lines from %1 order by seq").arg(QLatin1String(OutboxTable))))
        return sqlError(q);
    while (q.next())
        rows.append(
            {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toByteArray()});
    q.finish();
    if (rows.isEmpty()) {
        m_unlevelled = false;
        return QString();
    }

    QString problem;
    qint64 done = -1;
    for (const Waiting &row : rows) {
        const QDate day = QDate::fromString(row.day, kDayFormat);
        problem = day.isValid() ? appendMissing(dayFileName(day), row.position, row.lines) : QString();
        if (!problem.isEmpty())
            break;
        done = row.seq;
    }
    if (done >= 0) {
        AuditTrail::Step("synced");
        // Lines left here by a failure are found in the file next time and not appended again.
        q.prepare(QStringLiteral("delete from %1 where seq <= ?").arg(QLatin1String(OutboxTable)));
        q.addBindValue(done);
        if (!q.exec() && problem.isEmpty())
            problem = sqlError(q);
        AuditTrail::Step("levelled");
    }
    m_unlevelled = !problem.isEmpty() || done != rows.last().seq;
    return problem;
}
