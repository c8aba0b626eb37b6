#pragma once
// TDMM: the data module. Owns the catalogue connection, the machine configuration's
// values, the shared datasets and the single-instance guard; every window uses it.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/Audit.h"

class Connection;
class ClientDataSet;
class QTableView;
namespace jet {
class ScriptSession;
struct ScriptLimits;
} // namespace jet
namespace os {
class SingleInstance;
}

enum TOpcoes { opNew, opEdit, opDelete, opConsulta };

class TDMM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString AppPath READ AppPath)
    Q_PROPERTY(QString PathMDB READ PathMDB)
    Q_PROPERTY(bool CDROM READ CDROM WRITE setCDROM)
    Q_PROPERTY(bool Deploy READ Deploy)
    Q_PROPERTY(QString URL READ URL)
    Q_PROPERTY(QString FTPURL READ FTPURL)
    Q_PROPERTY(int FTPPorta READ FTPPorta)
    Q_PROPERTY(QString FTPPasta READ FTPPasta)
    Q_PROPERTY(bool PermiteAlteracao READ PermiteAlteracao WRITE setPermiteAlteracao)
    Q_PROPERTY(bool PermiteExclusao READ PermiteExclusao WRITE setPermiteExclusao)
    Q_PROPERTY(bool PermiteInclusao READ PermiteInclusao WRITE setPermiteInclusao)
    Q_PROPERTY(bool PermiteRelatorio READ PermiteRelatorio WRITE setPermiteRelatorio)
    Q_PROPERTY(int LanguageCurr READ GetLanguageCurr)
    Q_PROPERTY(int LanguageID READ LanguageID WRITE setLanguageID)
    Q_PROPERTY(QString Protocolo READ Protocolo WRITE setProtocolo)
    Q_PROPERTY(QString SkinName READ SkinName WRITE setSkinName)
    Q_PROPERTY(QString FileVersion READ FileVersion WRITE setFileVersion)

public:
    // appPath: the program folder; tests give a folder of their own.
    explicit TDMM(const QString &appPath = QString(), const QStringList &arguments = QStringList(),
                  QObject *parent = nullptr);
    ~TDMM() override;

    // True when another copy was running: this one handed over its arguments and must end.
    bool IsSecondInstance() const { return m_secondInstance; }
    // The command-line arguments of this start (without the program name).
    const QStringList &Arguments() const { return m_arguments; }
    // The message shown when the connection could not be opened (empty when it opened).
    QString StartError() const { return m_startError; }
    os::SingleInstance *JvAppInstances1() const { return m_instances.get(); }

    void DataModuleCreate();
    void DataModuleDestroy();
    Connection *GetConnection();
    Connection *connection() { return GetConnection(); }
    void ZConnection1BeforeConnect();
    void ZConnection1AfterConnect();

    ClientDataSet *cds() const { return m_cds; }
    ClientDataSet *cds1() const { return m_cds1; }
    ClientDataSet *cds2() const { return m_cds2; }
    // A new dataset on the shared connection; the caller owns it.
    ClientDataSet *NewDataSet(QObject *owner = nullptr);

    // Statements and transactions; in maintenance mode each executed statement is audited.
    // Returns the rows the statement inserted, changed or deleted.
    int ExecSQL(const QString &statement);
    // One line of an update script, the way ExecSQL runs a statement but without the audit:
    // only what catalogue scripts hold runs (jet::executeScriptStatement), nothing on
    // privateTables. Throws Exception for a refused line (in LanguageID's language) or one the
    // data refuses, StoreFailure when the catalogue file could not be written.
    void ExecScriptStatement(const QString &statement, const QStringList &privateTables);
    // The lines of one script, run within limits and one authorizer (Connection::beginScript).
    std::unique_ptr<jet::ScriptSession> BeginScript(const QStringList &privateTables, const jet::ScriptLimits &limits,
                                                    std::function<bool()> stop);
    void ExecScriptStatement(jet::ScriptSession &script, const QString &statement);
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // Records a text in the day file with the data of the running transaction (or alone).
    void AuditLine(const QString &text);
    // Appends the committed audit lines the day file still lacks; a failure is reported
    // through AuditProblem, or else in an error box.
    void LevelAuditFile();
    std::function<void(const QString &message)> AuditProblem;

    // Closes the catalogue connection and opens it again; an error while opening propagates.
    void Reconnect();
    // The one-time schema upgrade: its statements in one transaction, all or none. Throws
    // when one of them fails, after the rollback.
    void UpgradeSchema();
    static const QStringList &SchemaUpgradeStatements();

    // The make's own number for a filter, or else the filter's original number in brackets
    // (in the current data language); empty when there is neither.
    QString OemNumberFor(const QString &filterCode, const QString &make);

    AuditTrail &Audit() { return m_audit; }

    static void FitGridColumns(QTableView *grid);
    // How much wider the grid's columns (and their lines) are than the room it gives them;
    // negative when room is left.
    static int GridColumnsExcess(const QTableView *grid);
    static void SortClientDataSet(ClientDataSet *dataSet, const QString &fields);
    // The order SortClientDataSet would give, asked of the next open's statement, so the rows
    // come in it and need no sort afterwards.
    static void SortClientDataSetOnOpen(ClientDataSet *dataSet, const QString &fields);
    static void PlaySound(const QString &name);

    QString AppPath() const { return m_appPath; }
    QDateTime FileDate() const { return m_fileDate; }
    void setFileDate(const QDateTime &d) { m_fileDate = d; }
    qint64 FileSize() const { return m_fileSize; }
    void setFileSize(qint64 s) { m_fileSize = s; }
    QString FileVersion() const { return m_fileVersion; }
    void setFileVersion(const QString &v) { m_fileVersion = v; }
    QString PathMDB() const { return m_pathMDB; }
    bool CDROM() const { return m_cdrom; }
    void setCDROM(bool v) { m_cdrom = v; }
    bool Deploy() const { return m_deploy; }
    QString URL() const { return m_url; }
    QString FTPURL() const { return m_ftpUrl; }
    QString FTPUserName() const { return m_ftpUser; }
    int FTPPorta() const { return m_ftpPort; }
    QString FTPPassword() const { return m_ftpPassword; }
    QString FTPPasta() const { return m_ftpFolder; }
    bool PermiteAlteracao() const { return m_altera; }
    void setPermiteAlteracao(bool v) { m_altera = v; }
    bool PermiteExclusao() const { return m_exclui; }
    void setPermiteExclusao(bool v) { m_exclui = v; }
    bool PermiteInclusao() const { return m_inclui; }
    void setPermiteInclusao(bool v) { m_inclui = v; }
    bool PermiteRelatorio() const { return m_relatorio; }
    void setPermiteRelatorio(bool v) { m_relatorio = v; }
    int GetLanguageCurr() const { return m_deploy ? m_languageId : 0; }
    int LanguageCurr() const { return GetLanguageCurr(); }
    int LanguageID() const { return m_languageId; }
    void setLanguageID(int id) { m_languageId = id; }
    QString Protocolo() const { return m_protocolo; }
    void setProtocolo(const QString &p) { m_protocolo = p; }
    QString SkinName() const { return m_skinName; }
    void setSkinName(const QString &s) { m_skinName = s; }
    const QStringList &RSS() const { return m_rss; }
    void setRSS(const QStringList &lines) { m_rss = lines; }

    // Makes the writability probe fail, as on read-only media (tests; root can write anywhere).
    static bool forceReadOnlyProbe;

    // The folder that stands in for "Kestor\Catalogo" on the first fixed drive in CD-ROM mode.
    static QString MediaBaseFolder();
    // Name of the program file without folder and extension ("Quilvesta").
    static QString ProgramBaseName();

private:
    // The path of ExecSQL and ExecScriptStatement; scriptTables is null for an audited statement.
    int runStatement(const QString &statement, const QStringList *scriptTables, jet::ScriptSession *script = nullptr);
    void readConfiguration(const QString &file);
    void showStartError(const QString &message);

    QString m_appPath;
    QStringList m_arguments;
    bool m_secondInstance = false;
    QString m_startError;
    std::unique_ptr<os::SingleInstance> m_instances;
    Connection *m_connection = nullptr;
    ClientDataSet *m_cds = nullptr;
    ClientDataSet *m_cds1 = nullptr;
    ClientDataSet *m_cds2 = nullptr;

    QDateTime m_fileDate;
    qint64 m_fileSize = -1;
    QString m_fileVersion;
    QString m_pathMDB;
    bool m_cdrom = false;
    bool m_deploy = true;
    QString m_url, m_ftpUrl, m_ftpUser, m_ftpPassword, m_ftpFolder;
    int m_ftpPort = 21;
    bool m_altera = false, m_exclui = false, m_inclui = false, m_relatorio = false;
    int m_languageId = 0;
    QString m_protocolo;
    QString m_skinName = QStringLiteral("Vista");
    QStringList m_rss;
    AuditTrail m_audit;
};

extern TDMM *DMM;

// A transaction of the data module for the length of a scope: begun at construction, committed
// by commit(), rolled back when the scope ends without it. Inside a transaction already running
// it neither commits nor rolls back: that one's owner does.
class TransactionGuard {
public:
    explicit TransactionGuard(TDMM *dm);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();

private:
    TDMM *m_dm;
    bool m_owner = false;
};

// Records a text through DMM, held with the running transaction's data (or in a transaction
// of its own). One line is written as it is; a block's line breaks are written as CR LF and
// one line end follows it, so a block that ends with a line break leaves an empty line.
void AuditLine(const QString &text);
void AuditLines(const QString &lines);
