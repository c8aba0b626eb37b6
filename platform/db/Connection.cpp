#include "platform/db/Connection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"
#include "platform/db/JetShim.h"

namespace {

QAtomicInt connectionCounter;

QString nativeName(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

// A step of a transaction the database refused; its code tells a lock or a full disk from the rest.
// Qt's error of a commit or a rollback carries no code: the handle has it.
[[noreturn]] void transactionFailure(const QString &what, const QSqlError &error, sqlite3 *handle)
{
    int code = jet::sqliteCodeOf(error);
    if (code == SQLITE_OK)
        code = handle ? sqlite3_extended_errcode(handle) : SQLITE_ERROR;
    if (code == SQLITE_OK)
        code = SQLITE_ERROR;
    const QString driver = jet::errorText(error);
    jet::throwDatabaseError(code, what.arg(driver), driver, QString());
}

} // namespace

Connection::Connection(QObject *parent)
    : QObject(parent),
      m_connectionName(QStringLiteral("quilvesta_catalogue_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

Connection::~Connection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Connection::setDatabaseName(const QString &file)
{
    m_fileName = file;
}

bool Connection::connected() const
{
    return m_db.isOpen();
}

void Connection::setConnected(bool connected)
{
    if (connected)
        open();
    else
        close();
}

void Connection::checkFile() const
{
    if (m_fileName.isEmpty())
        throw Exception(QStringLiteral("Nenhum arquivo de banco de dados foi indicado."));
    const QString shown = nativeName(m_fileName);
    const QFileInfo info(m_fileName);
    if (!info.exists())
        throw Exception(QStringLiteral("Banco de dados \"%1\" não encontrado.").arg(shown));
    if (!info.isFile())
        throw Exception(QStringLiteral("\"%1\" não é um arquivo de banco de dados.").arg(shown));

    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Não foi possível ler o banco de dados \"%1\": %2").arg(shown, file.errorString()));
    const QByteArray header = file.read(100);
    static const QByteArray magic("SQLite format 3\0", 16);
    if (!header.startsWith(magic))
        throw Exception(QStringLiteral("O arquivo \"%1\" não é um banco de dados do catálogo.").arg(shown));

    const QString damaged = QStringLiteral("O banco de dados \"%1\" está danificado.").arg(shown);
    if (header.size() < 100)
        throw Exception(damaged);
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    quint32 pageSize = qFromBigEndian<quint16>(h + 16);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        throw Exception(damaged);
    // The page count in the header is trustworthy when its "valid for" stamp matches the
    // change counter; a shorter file then lost its tail (a broken copy or download).
    const quint32 changeCounter = qFromBigEndian<quint32>(h + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(h + 28);
    const quint32 validFor = qFromBigEndian<quint32>(h + 92);
    if (pageCount > 0 && validFor == changeCounter && info.size() < qint64(pageCount) * pageSize)
        throw Exception(damaged);
}

void Connection::verifySchema()
{
    // Reading the whole schema proves the file is a sound database that no one holds locked.
    sqlite3 *handle = jet::handleOf(m_db);
    if (!handle)
        throw Exception(QStringLiteral("O banco de dados \"%1\" não pôde ser aberto.").arg(nativeName(m_fileName)));
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    const QString detail = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(stmt);
    const QString shown = nativeName(m_fileName);
    switch (rc & 0xff) {
    case SQLITE_OK:
        return;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw Exception(QStringLiteral("O banco de dados \"%1\" está bloqueado por outro programa.").arg(shown));
    case SQLITE_NOTADB:
        throw Exception(QStringLiteral("O arquivo \"%1\" não é um banco de dados do catálogo.").arg(shown));
    case SQLITE_CORRUPT:
        throw Exception(QStringLiteral("O banco de dados \"%1\" está danificado.").arg(shown));
    default:
        throw Exception(QStringLiteral("O banco de dados \"%1\" não pôde ser aberto: %2").arg(shown, detail));
    }
}

void Connection::open()
{
    if (connected())
        return;
    if (beforeConnect)
        beforeConnect();
    checkFile();

    // mode=rw: sqlite must never make an empty catalogue where the file went missing.
    // The catalogue's file layer keeps sqlite's temporary files in the program's private folder.
    QString uri = QUrl::fromLocalFile(QFileInfo(m_fileName).absoluteFilePath()).toString(QUrl::FullyEncoded)
                  + QStringLiteral("?mode=rw");
    if (const char *layer = jet::fileLayerName())
        uri += QStringLiteral("&vfs=") + QLatin1String(layer);
    m_db.setDatabaseName(uri);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, m_busyTimeout)));
    if (!m_db.open()) {
        const QString detail = jet::errorText(m_db.lastError());
        m_db.close();
        throw Exception(
            QStringLiteral("O banco de dados \"%1\" não pôde ser aberto: %2").arg(nativeName(m_fileName), detail));
    }
    try {
        verifySchema();
        jet::installTextSemantics(m_db);
        // Lookups read large parts of the catalogue: a mapped file spares a copy of every
        // page, and a larger cache keeps what the last search read.
        QSqlQuery tune(m_db);
        tune.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
        tune.exec(QStringLiteral("PRAGMA cache_size = -65536"));
        // The rows a REPLACE removes fire the delete triggers, so the full-text index loses them too.
        tune.exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
    } catch (...) {
        m_db.close();
        throw;
    }
    if (afterConnect)
        afterConnect();
}

void Connection::close()
{
    emit aboutToChange();
    if (m_db.isOpen())
        m_db.close();
}

void Connection::checkConnected() const
{
    if (!connected())
        throw Exception(QStringLiteral("A conexão com o banco de dados não está aberta."));
}

bool Connection::inTransaction() const
{
    // The database's own state, so a transaction sqlite ended by itself is not thought open.
    sqlite3 *handle = connected() ? jet::handleOf(m_db) : nullptr;
    return handle && !sqlite3_get_autocommit(handle);
}

void Connection::beginTrans(bool writing)
{
    checkConnected();
    if (inTransaction())
        return;
    emit aboutToChange();
    if (writing) {
        QSqlQuery begin(m_db);
        if (!begin.exec(QStringLiteral("begin immediate")))
            transactionFailure(QStringLiteral("Não foi possível iniciar a transação: %1"), begin.lastError(),
                               jet::handleOf(m_db));
        return;
    }
    if (!m_db.transaction())
        transactionFailure(QStringLiteral("Não foi possível iniciar a transação: %1"), m_db.lastError(),
                           jet::handleOf(m_db));
}

void Connection::commitTrans()
{
    if (!inTransaction())
        return;
    if (!m_db.commit())
        transactionFailure(QStringLiteral("Não foi possível confirmar a transação: %1"), m_db.lastError(),
                           jet::handleOf(m_db));
}

void Connection::rollbackTrans()
{
    if (!inTransaction())
        return;
    if (!m_db.rollback())
        transactionFailure(QStringLiteral("Não foi possível desfazer a transação: %1"), m_db.lastError(),
                           jet::handleOf(m_db));
}

int Connection::execute(const QString &sql)
{
    checkConnected();
    emit aboutToChange();
    sqlite3 *handle = jet::handleOf(m_db);
    const sqlite3_int64 before = handle ? sqlite3_total_changes64(handle) : 0;
    jet::execute(m_db, sql);
    // The statement's own rows, without those of triggers; one that changed none (or a
    // statement of another kind) leaves the total as it was.
    if (!handle || sqlite3_total_changes64(handle) == before)
        return 0;
    return int(sqlite3_changes64(handle));
}

void Connection::executeScriptStatement(const QString &sql, const QStringList &privateTables, int languageId)
{
    checkConnected();
    emit aboutToChange();
    jet::executeScriptStatement(m_db, sql, privateTables, languageId);
}

std::unique_ptr<jet::ScriptSession> Connection::beginScript(const QStringList &privateTables, int languageId,
                                                            const jet::ScriptLimits &limits, std::function<bool()> stop)
{
    checkConnected();
    emit aboutToChange();
    return std::make_unique<jet::ScriptSession>(m_db, privateTables, languageId, limits, std::move(stop));
}

void Connection::executeScriptStatement(jet::ScriptSession &script, const QString &sql)
{
    checkConnected();
    emit aboutToChange();
    script.execute(sql);
}
