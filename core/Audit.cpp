#include "core/Audit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "platform/common/Exception.h"
#include "platform/os/Os.h"

namespace {

// A block holds line breaks; stored, it is its lines plus one empty line.
QString normalisedEntry(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

QString readLastLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = f.size();
    const qint64 from = qMax<qint64>(0, size - 8192);
    f.seek(from);
    QByteArray tail = f.readAll();
    if (tail.endsWith("\r\n"))
        tail.chop(2);
    else if (tail.endsWith('\n'))
        tail.chop(1);
    const int nl = tail.lastIndexOf('\n');
    return os::fromWindows1252(nl >= 0 ? tail.mid(nl + 1) : tail);
}

} // namespace

QString AuditTrail::dayFileName(const QDate &day) const
{
    return QDir::cleanPath(m_folder + QStringLiteral("/QuilvestaAudit_") + day.toString(QStringLiteral("yyyyMMdd"))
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
    if (m_holding)
        m_pending << text;
    else
        write({text});
}

void AuditTrail::checkStatement(const QString &statement) const
{
    if (m_enabled && (statement.contains(QLatin1Char('\n')) || statement.contains(QLatin1Char('\r'))))
        throw Exception(QStringLiteral("O comando não pode ser gravado no arquivo de auditoria: ele contém uma "
                                       "quebra de linha."));
}

void AuditTrail::discard()
{
    m_pending.clear();
    m_holding = false;
}

void AuditTrail::commit(const std::function<void()> &dbCommit)
{
    const QStringList entries = m_pending;
    m_pending.clear();
    m_holding = false;
    if (entries.isEmpty()) {
        dbCommit();
        return;
    }
    QFile &f = dayFile();
    const qint64 before = m_fileSize;
    const QString lastBefore = m_lastLine;
    write(entries);
    try {
        dbCommit();
    } catch (...) {
        // The database kept nothing, so the file keeps nothing either.
        f.resize(before);
        m_fileSize = before;
        m_lastLine = lastBefore;
        throw;
    }
}

QFile &AuditTrail::dayFile()
{
    const QDate today = QDate::currentDate();
    if (today.toJulianDay() != m_nameDay || m_dayName.isEmpty()) {
        m_nameDay = today.toJulianDay();
        m_dayName = dayFileName(today);
    }
    const QString &name = m_dayName;
    if (m_file.isOpen() && m_file.fileName() == name) {
        struct stat onDisk;
        if (::stat(QFile::encodeName(name).constData(), &onDisk) == 0 && quint64(onDisk.st_ino) == m_inode)
            return m_file;
    }
    m_file.close();
    m_file.setFileName(name);
    if (name != m_lastFile || !QFileInfo::exists(name)) {
        m_lastFile = name;
        m_lastLine = readLastLine(name);
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo de auditoria \"%1\": %2")
                            .arg(QDir::toNativeSeparators(name), m_file.errorString()));
    struct stat open;
    ::fstat(m_file.handle(), &open);
    m_inode = quint64(open.st_ino);
    m_fileSize = qint64(open.st_size);
    return m_file;
}

void AuditTrail::write(const QStringList &entries)
{
    QFile &f = dayFile();
    QByteArray out;
    QString last = m_lastLine;
    for (const QString &entry : entries) {
        const bool block = entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'));
        // A statement repeated right after itself changes nothing in a replay; any other
        // repetition may (a value set back), so it stays.
        if (!block && entry.compare(last, Qt::CaseInsensitive) == 0)
            continue;
        out += os::toWindows1252(block ? normalisedEntry(entry) : entry);
        out += "\r\n";
        last = block ? QString() : entry;
    }
    if (out.isEmpty())
        return;
    if (f.write(out) != out.size() || !f.flush()) {
        const QString reason = f.errorString();
        f.close();
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo de auditoria \"%1\": %2")
                            .arg(QDir::toNativeSeparators(f.fileName()), reason));
    }
    m_fileSize += out.size();
    m_lastLine = last;
}
