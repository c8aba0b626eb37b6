#include "core/DataModule.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/JetShim.h"
#include "platform/os/Os.h"
#include "platform/os/SingleInstance.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/Audit.h"
#include "core/ConversionSearch.h"
#include "core/CredentialCipher.h"
#include "core/Messages.h"

TDMM *DMM = nullptr;
bool TDMM::forceReadOnlyProbe = false;

namespace {

// The statements that may change which tables, indexes and triggers the catalogue has.
bool changesSchema(const QString &statement)
{
    const QString head = statement.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char *verb : {"create", "drop", "alter"})
        if (head.compare(QLatin1String(verb), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString joinPath(const QString &folder, const QString &name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// The writability probe: a file of this start's own, under a name no other start uses, made
// as a new file. Two copies started at once each make their own, so neither takes the other's
// probe for a sign of read-only media, and a probe left by a crash is in no one's way.
bool folderIsWritable(const QString &folder)
{
    const QString base = TDMM::ProgramBaseName() + QLatin1Char('.')
                         + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString probe = joinPath(folder, base + QString::number(QRandomGenerator::system()->generate64(), 36)
                                                   + QStringLiteral(".tmp"));
        QFile f(probe);
        if (f.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            AuditTrail::Step("probe");
            f.close();
            f.remove();
            return true;
        }
        // Only a name that is taken is worth another try.
        if (!QFileInfo::exists(probe))
            return false;
    }
    return false;
}

} // namespace

TDMM::TDMM(const QString &appPath, const QStringList &arguments, QObject *parent)
    : QObject(parent),
      m_appPath(appPath.isEmpty() ? os::programFolder() : QDir::cleanPath(appPath)),
      m_arguments(arguments)
{
    setObjectName(QStringLiteral("DMM"));
    m_cds = new ClientDataSet(this);
    m_cds->setObjectName(QStringLiteral("cds"));
    m_cds1 = new ClientDataSet(this);
    m_cds1->setObjectName(QStringLiteral("cds1"));
    m_cds1->setCommandText(QStringLiteral("select NUM_OEM from conv where num_kvo = :fnum_kvo and oem = :foem"));
    m_cds2 = new ClientDataSet(this);
    m_cds2->setObjectName(QStringLiteral("cds2"));
    m_cds2->setCommandText(QStringLiteral("select original from filtro where codigo = :Fcodigo and id_lang=:id_lang"));

    // One running copy per installation and user; a second start hands over and ends
    // before it reads the configuration.
    m_instances = std::make_unique<os::SingleInstance>(ProgramBaseName() + QLatin1Char('@') + m_appPath);
    if (!m_instances->tryRunAsFirst()) {
        m_instances->sendToRunning(m_arguments);
        m_secondInstance = true;
        return;
    }
    DataModuleCreate();
}

TDMM::~TDMM()
{
    if (!m_secondInstance)
        DataModuleDestroy();
}

QString TDMM::ProgramBaseName()
{
    const QString exe = os::programFilePath();
    const QString base = exe.isEmpty() ? QString() : QFileInfo(exe).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Quilvesta") : base;
}

QString TDMM::MediaBaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

Connection *TDMM::GetConnection()
{
    if (!m_connection) {
        // sqlite's temporary files stay in the program's own folder, out of other users' sight.
        try {
            jet::setTemporaryFolder(os::privateTempFolder());
        } catch (const Exception &) {}
        m_connection = new Connection(this);
        m_connection->setObjectName(QStringLiteral("Connection"));
        m_connection->beforeConnect = [this] { ZConnection1BeforeConnect(); };
        m_connection->afterConnect = [this] { ZConnection1AfterConnect(); };
    }
    return m_connection;
}

void TDMM::DataModuleCreate()
{
    m_protocolo = QStringLiteral("ado.mdb");
    Connection *con = GetConnection();
    try {
        con->setConnected(true);
        // The configuration is read once per run, even when the connection reopens.
        con->beforeConnect = nullptr;
    } catch (const Exception &e) {
        con->setConnected(false);
        showStartError(e.message());
    } catch (const std::exception &e) {
        con->setConnected(false);
        showStartError(QString::fromUtf8(e.what()));
    }

    const QFileInfo exe(os::programFilePath());
    m_fileSize = exe.exists() ? exe.size() : -1;
    m_fileVersion = os::programVersion();
    m_fileDate = exe.exists() ? exe.lastModified() : QDateTime();

    if (!con->connected())
        return;
    for (ClientDataSet *ds : {m_cds, m_cds1, m_cds2})
        ds->setConnection(con);
    m_cds1->fetchParams();
    m_cds2->fetchParams();
    if (m_audit.enabled()) {
        // An outbox of an earlier version takes the form whose numbers are never used again,
        // with the lines waiting in it; should that fail, its lines are still written below.
        con->endReadings();
        const QString problem = AuditTrail::upgradeOutbox(con->database());
        if (!problem.isEmpty())
            qWarning("%s", qPrintable(problem));
    }
    // Lines a killed run committed but did not write yet.
    LevelAuditFile();
}

void TDMM::showStartError(const QString &message)
{
    m_startError = message;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A stay-on-top splash must never hide the box, or the program looks hung.
    QList<QWidget *> lowered;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
            w->hide();
            lowered << w;
        }
    }
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartErrorBox"));
    box.exec();
    for (QWidget *w : lowered)
        w->show();
}

void TDMM::DataModuleDestroy()
{
    if (m_connection)
        m_connection->setConnected(false);
    m_rss.clear();
}

void TDMM::ZConnection1BeforeConnect()
{
    QDir::setCurrent(m_appPath);

    // The probe of earlier versions had one fixed name; one a crash left is removed, though no
    // start is in its way now.
    const QString oldProbe = joinPath(m_appPath, ProgramBaseName() + QStringLiteral(".tmp"));
    if (QFileInfo(oldProbe).isFile())
        QFile::remove(oldProbe);
    m_cdrom = forceReadOnlyProbe || !folderIsWritable(m_appPath);

    const QString localConfig = joinPath(m_appPath, QStringLiteral("Quilvesta.xml"));
    QString config = localConfig;
    if (m_cdrom) {
        const QString base = MediaBaseFolder();
        m_pathMDB = base.isEmpty() ? m_appPath : base;
        const QString mediaFolder = joinPath(m_pathMDB, QStringLiteral("Kestor/Catalogo"));
        config = joinPath(mediaFolder, QStringLiteral("Quilvesta.xml"));
        if (!QDir().mkpath(mediaFolder))
            throw Exception(
                QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(QDir::toNativeSeparators(mediaFolder)));
        if (!QFileInfo::exists(config) && QFileInfo::exists(localConfig))
            QFile::copy(localConfig, config);
    } else {
        m_pathMDB = m_appPath;
    }

    if (!QFileInfo::exists(config))
        throw Exception(QStringLiteral("Arquivo \"Quilvesta.xml\" de configuração não encontrado."));

    readConfiguration(config);

    if (m_cdrom || m_deploy) {
        m_deploy = true;
        m_inclui = m_altera = m_exclui = false;
    }

    QString dbFolder = m_appPath;
    if (m_deploy && m_cdrom) {
        dbFolder = joinPath(m_pathMDB, QStringLiteral("Kestor/Catalogo"));
        const QString target = joinPath(dbFolder, QStringLiteral("Quilvesta.mdb"));
        if (!QFileInfo::exists(target))
            QFile::copy(joinPath(m_appPath, QStringLiteral("Quilvesta.mdb")), target);
    }
    m_pathMDB = dbFolder.endsWith(QLatin1Char('/')) ? dbFolder : dbFolder + QLatin1Char('/');
    m_connection->setDatabaseName(m_pathMDB + QStringLiteral("Quilvesta.mdb"));

    if (!m_deploy)
        m_languageId = 0;
    m_audit.setFolder(m_appPath);
    m_audit.setEnabled(!m_deploy);
}

void TDMM::readConfiguration(const QString &file)
{
    XmlFileStorage storage;
    storage.setReadOnly(true);
    storage.setRootName(QStringLiteral("MainRoot"));
    storage.setFileName(file);
    // An empty file is what a failed save leaves; starting on defaults would drop the rights
    // and the server without a word.
    if (QFileInfo(file).size() == 0)
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" está danificado: o arquivo está vazio.")
                            .arg(QDir::toNativeSeparators(file)));

    const QString p = QStringLiteral("Configuracao\\");
    m_skinName = storage.readString(p + QStringLiteral("SkinName"), QStringLiteral("Vista"));
    m_deploy = storage.readBoolean(p + QStringLiteral("Deploy"), true);
    m_inclui = storage.readBoolean(p + QStringLiteral("Inclusoes"), false);
    m_altera = storage.readBoolean(p + QStringLiteral("Alteracoes"), false);
    m_exclui = storage.readBoolean(p + QStringLiteral("Exclusoes"), false);
    m_relatorio = storage.readBoolean(p + QStringLiteral("Relatorios"), false);
    m_languageId = storage.readInteger(p + QStringLiteral("Linguagem"), 0);
    m_url = storage.readString(p + QStringLiteral("url"));
    m_ftpUrl = storage.readString(p + QStringLiteral("FTPURL"));
    m_ftpFolder = storage.readString(p + QStringLiteral("FTPPASTA"));
    m_ftpPort = storage.readInteger(p + QStringLiteral("FTPPORTA"), 21);

    TBCRYPT cipher;
    m_ftpUser = cipher.DecryptText(storage.readString(p + QStringLiteral("FTPUSER")));
    m_ftpPassword = cipher.DecryptText(storage.readString(p + QStringLiteral("FTPPASS")));
}

void TDMM::ZConnection1AfterConnect()
{
    if (m_connection)
        m_connection->afterConnect = nullptr;
}

ClientDataSet *TDMM::NewDataSet(QObject *owner)
{
    auto *ds = new ClientDataSet(owner);
    ds->setConnection(GetConnection());
    return ds;
}

int TDMM::ExecSQL(const QString &statement)
{
    return runStatement(statement, nullptr);
}

void TDMM::ExecScriptStatement(const QString &statement, const QStringList &privateTables)
{
    runStatement(statement, &privateTables);
}

std::unique_ptr<jet::ScriptSession> TDMM::BeginScript(const QStringList &privateTables, const jet::ScriptLimits &limits,
                                                      std::function<bool()> stop)
{
    return GetConnection()->beginScript(privateTables, m_languageId, limits, std::move(stop));
}

void TDMM::ExecScriptStatement(jet::ScriptSession &script, const QString &statement)
{
    runStatement(statement, nullptr, &script);
}

int TDMM::runStatement(const QString &statement, const QStringList *scriptTables, jet::ScriptSession *script)
{
    // Alone, a statement runs in a transaction of its own, so that its audit line is
    // written with it.
    TransactionGuard transaction(this);
    Connection *con = GetConnection();
    int rows = 0;
    if (script) {
        con->executeScriptStatement(*script, statement);
    } else if (scriptTables) {
        // A script's lines come from a maintenance station's audit file: not audited again.
        con->executeScriptStatement(statement, *scriptTables, m_languageId);
    } else {
        // Checked before it runs, so a statement the file cannot hold changes nothing.
        m_audit.checkStatement(statement);
        rows = con->execute(statement);
        // Held until commit: a rolled-back statement never reaches the audit file.
        m_audit.record(statement);
    }
    if (changesSchema(statement))
        ConversionSearch::forget(con);
    transaction.commit();
    return rows;
}

void TDMM::AuditLine(const QString &text)
{
    TransactionGuard transaction(this);
    m_audit.record(text);
    transaction.commit();
}

void TDMM::BeginTrans()
{
    Connection *con = GetConnection();
    if (!con->inTransaction()) {
        // What an earlier run or save left waiting goes first; a failure shows at the commit.
        if (m_audit.unlevelled())
            m_audit.level(con->database());
        // Audited, the transaction holds the catalogue's write lock from its start: another copy
        // of the program neither saves nor levels the day file between its reads and its commit,
        // and its lines take their place in the file under that lock.
        con->beginTrans(m_audit.enabled());
        m_audit.begin();
    }
}

void TDMM::CommitTrans()
{
    Connection *con = GetConnection();
    if (!con->inTransaction())
        return;
    try {
        // The lines are part of the transaction: committed with the data, or not at all.
        m_audit.stage(con->database());
        AuditTrail::Step("staged");
        con->commitTrans();
    } catch (...) {
        m_audit.discard();
        if (con->inTransaction())
            con->rollbackTrans();
        throw;
    }
    AuditTrail::Step("committed");
    LevelAuditFile();
}

void TDMM::LevelAuditFile()
{
    Connection *con = GetConnection();
    if (!m_audit.unlevelled() || !con->connected() || con->inTransaction())
        return;
    bool fileComplete = false;
    const QString problem = m_audit.level(con->database(), &fileComplete);
    if (problem.isEmpty())
        return;
    // The change itself is saved; the file catches up at the next save or start. When only
    // the outbox's note could not be cleared, the file is complete and the problem says so.
    const QString message = fileComplete ? problem : problem + QLatin1Char('\n') + DialogTexts::CONST_AUDITDEPOIS;
    if (AuditProblem)
        AuditProblem(message);
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        ShowError(message);
    else
        qWarning("%s", qPrintable(message));
}

void TDMM::RollbackTrans()
{
    Connection *con = GetConnection();
    if (con->inTransaction()) {
        m_audit.discard();
        con->rollbackTrans();
    }
}

TransactionGuard::TransactionGuard(TDMM *dm) : m_dm(dm)
{
    if (!dm->GetConnection()->inTransaction()) {
        dm->BeginTrans();
        m_owner = true;
    }
}

TransactionGuard::~TransactionGuard()
{
    if (!m_owner)
        return;
    try {
        m_dm->RollbackTrans();
    } catch (const Exception &e) {
        // Only reached while the failure that ended the scope is on its way out; a failed
        // rollback leaves sqlite to undo the changes when the connection closes.
        qWarning("Rollback failed: %s", qPrintable(e.message()));
    }
}

void TransactionGuard::commit()
{
    if (!m_owner)
        return;
    m_dm->CommitTrans();
    m_owner = false;
}

void TDMM::Reconnect()
{
    Connection *con = GetConnection();
    con->setConnected(false);
    con->setConnected(true);
}

const QStringList &TDMM::SchemaUpgradeStatements()
{
    static const QStringList statements = {
        QStringLiteral("alter table conv alter column PRECO varchar(20)"),
        QStringLiteral("alter table aplic alter column ANO varchar(20)"),
        QStringLiteral("alter table filtro alter column ALTURA varchar(20)"),
        QStringLiteral("alter table filtro alter column CAIXA varchar(20)"),
        QStringLiteral("alter table filtro alter column FUNCAO varchar(20)"),
        QStringLiteral("alter table filtro alter column ELEMENTO varchar(20)"),
        QStringLiteral("alter table filtro alter column PRECO varchar(20)"),
        QStringLiteral("alter table filtro alter column DIA_EXT varchar(20)"),
        QStringLiteral("alter table filtro alter column DIA_INT varchar(20)"),
        QStringLiteral("alter table filtro alter column ROSCA varchar(20)"),
        QStringLiteral("alter table filtro alter column ESTILO varchar(20)"),
    };
    return statements;
}

void TDMM::UpgradeSchema()
{
    TransactionGuard transaction(this);
    for (const QString &statement : SchemaUpgradeStatements())
        ExecSQL(statement);
    transaction.commit();
}

QString TDMM::OemNumberFor(const QString &filterCode, const QString &make)
{
    m_cds1->close();
    m_cds1->setParam(QStringLiteral("fnum_kvo"), filterCode);
    m_cds1->setParam(QStringLiteral("foem"), make);
    m_cds1->open();
    if (!m_cds1->isEmpty()) {
        const QString number = m_cds1->fieldText(QStringLiteral("NUM_OEM"));
        m_cds1->close();
        return number;
    }
    m_cds1->close();
    m_cds2->close();
    m_cds2->setParam(QStringLiteral("id_lang"), GetLanguageCurr());
    m_cds2->setParam(QStringLiteral("Fcodigo"), filterCode);
    m_cds2->open();
    QString result;
    if (!m_cds2->isEmpty())
        result = QLatin1Char('[') + m_cds2->fieldText(QStringLiteral("original")) + QLatin1Char(']');
    m_cds2->close();
    return result;
}

void AuditLine(const QString &text)
{
    if (DMM)
        DMM->AuditLine(text);
}

void AuditLines(const QString &lines)
{
    AuditLine(lines);
}

void TDMM::FitGridColumns(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    QHeaderView *header = grid->horizontalHeader();
    const int n = header->count();
    if (n == 0)
        return;
    const int excess = GridColumnsExcess(grid);
    if (excess < 0) {
        const int grow = -excess / n;
        for (int i = 0; i < n; ++i)
            header->resizeSection(i, header->sectionSize(i) + grow);
    } else if (excess > 0) {
        const int shrink = excess / n + (excess % n ? 1 : 0);
        for (int i = 0; i < n; ++i)
            header->resizeSection(i, qMax(0, header->sectionSize(i) - shrink));
    }
}

int TDMM::GridColumnsExcess(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    const int n = header->count();
    int used = 0;
    for (int i = 0; i < n; ++i)
        used += header->sectionSize(i);
    const bool lines = grid->showGrid();
    if (lines)
        used += n;
    int available = grid->width() - grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (grid->verticalHeader()->isVisible())
        available -= grid->verticalHeader()->width() + (lines ? 1 : 0);
    available -= 2 * grid->frameWidth();
    return used - available;
}

namespace {

// A sort as the lists keep it: a field list, or one followed by "DESC" (the first "DESC", "["
// and "]" dropped).
QString sortFields(const QString &fields, bool *descending)
{
    *descending = fields.contains(QLatin1String("DESC"));
    if (!*descending)
        return fields;
    QString f = fields;
    const auto removeFirst = [&f](const QString &what) {
        const int at = f.indexOf(what);
        if (at >= 0)
            f.remove(at, what.size());
    };
    removeFirst(QStringLiteral("DESC"));
    removeFirst(QStringLiteral("["));
    removeFirst(QStringLiteral("]"));
    return f;
}

} // namespace

void TDMM::SortClientDataSet(ClientDataSet *dataSet, const QString &fields)
{
    if (!dataSet || !dataSet->active())
        return;
    const QString indexName = QStringLiteral("idx_") + dataSet->objectName();
    try {
        dataSet->deleteIndex(indexName);
    } catch (const Exception &) {
        // The first sort of a dataset has no index of its own to drop yet.
    }
    bool descending = false;
    const QString f = sortFields(fields, &descending);
    try {
        if (descending) {
            dataSet->setIndexFieldNames(QString());
            dataSet->addIndex(indexName, f, true);
            dataSet->setIndexName(indexName);
        } else {
            dataSet->setIndexFieldNames(f);
        }
    } catch (const Exception &) {
        // A field the dataset lacks: the rows keep the order they have.
    }
}

void TDMM::SortClientDataSetOnOpen(ClientDataSet *dataSet, const QString &fields)
{
    if (!dataSet)
        return;
    bool descending = false;
    const QString f = sortFields(fields, &descending);
    dataSet->setOpenOrder(f, descending);
}

void TDMM::PlaySound(const QString &name)
{
    // playWave reports nothing: a sound that cannot play is simply not heard.
    if (!name.isEmpty() && QFileInfo::exists(name + QStringLiteral(".wav")))
        os::playWave(name + QStringLiteral(".wav"));
}
