/*
 * Decides whether a newer program exists, either from a callback or from a ".ver" name in the
 * server's folder listing, then downloads it over FTP into a fresh private folder, unpacks it when
 * Compact is set, checks it and launches a detached shell script that swaps it in after this
 * process exits. Execute drives CheckVersions and DownloadAndInstall, and DownloadAndInstall turns
 * every failure into one message for OnError or ShowError. The FTP client is kept between calls.
 * The work folder is deleted on any failure but left to the script once it has started.
 */
#include "update/AutoUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>

#include <stdlib.h>

#include "platform/common/Exception.h"
#include "platform/common/SaveFile.h"
#include "platform/os/Os.h"
#include "platform/zip/Unzip.h"

#include "core/Messages.h"
#include "core/Utils.h"

#include "update/UpdateTexts.h"

namespace {

// Picks the English text for language 1, the Spanish for 2 and the Portuguese for any other value,
// including 0.
QString text(int language, const char *pt, const char *en, const char *es)
{
    return QString::fromUtf8(language == 1 ? en : language == 2 ? es : pt);
}

// A new folder only this user can enter, inside the private temporary folder.
QString newWorkFolder()
{
    // mkdtemp replaces the trailing XXXXXX in the buffer itself and creates the folder with
    // owner-only permissions, so templ afterwards names the created folder.
    QByteArray templ = QFile::encodeName(QDir(os::privateTempFolder()).filePath(QStringLiteral("EZCXXXXXX")));
    if (!mkdtemp(templ.data()))
        throw Exception(QStringLiteral("Não foi possível criar uma pasta temporária."));
    return QFile::decodeName(templ);
}

// The identity part of an ELF header: magic, class, byte order, version, then type and machine.
struct ElfKind {
    bool valid = false;
    uchar elfClass = 0, byteOrder = 0;
    quint16 type = 0, machine = 0;
};

// Returns valid false when the file cannot be opened, is shorter than 20 bytes or lacks the magic;
// otherwise it needs class 1 or 2, byte order 1 or 2 and identity version 1. Byte order 2 reads
// type and machine high byte first, so bytes 0x00 0x03 at offset 16 give type 3, while order 1
// would read 0x0300.
ElfKind elfKindOf(const QString &path)
{
    ElfKind k;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return k;
    const QByteArray h = f.read(20);
    if (h.size() < 20
        || !h.startsWith("\x7f"
                         "ELF"))
        return k;
    k.elfClass = uchar(h[4]);
    k.byteOrder = uchar(h[5]);
    const auto u16 = [&](int at) {
        return k.byteOrder == 2 ? quint16(uchar(h[at]) << 8 | uchar(h[at + 1]))
                                : quint16(uchar(h[at]) | uchar(h[at + 1]) << 8);
    };
    k.type = u16(16);
    k.machine = u16(18);
    k.valid = (k.elfClass == 1 || k.elfClass == 2) && (k.byteOrder == 1 || k.byteOrder == 2) && uchar(h[6]) == 1;
    return k;
}

} // namespace

bool IsNativeExecutable(const QString &path)
{
    // Read once, on the first call, from the running program's own file; if that read fails every
    // later call returns false.
    static const ElfKind own = elfKindOf(QStringLiteral("/proc/self/exe"));
    const ElfKind k = elfKindOf(path);
    // ET_EXEC or ET_DYN (position-independent programs): no object file, core dump or other.
    return own.valid && k.valid && k.elfClass == own.elfClass && k.byteOrder == own.byteOrder
           && k.machine == own.machine && (k.type == 2 || k.type == 3);
}

const char *const UpdateFailedArgument = "/updatefailed";

QString ReplacementScript()
{
    // The @FAILED@ placeholder is substituted so the script passes exactly UpdateFailedArgument to
    // the old program after a failed swap.
    return QStringLiteral(
               "#!/bin/sh\n"
               "# Puts a new program file in place once the old program has ended.\n"
               "pid=$1 new=$2 prog=$3 tries=$4 work=$5\n"
               "while kill -0 \"$pid\" 2>/dev/null; do\n"
               "  tries=$((tries - 1))\n"
               "  if [ \"$tries\" -le 0 ]; then\n"
               "    # The old program still runs: it stays as it is.\n"
               "    rm -rf \"$work\"\n"
               "    exit 1\n"
               "  fi\n"
               "  sleep 0.2 2>/dev/null || sleep 1\n"
               "done\n"
               "# Copied beside the program and renamed over it, so the folder always holds a program.\n"
               "if cp \"$new\" \"$prog.new\" && chmod 755 \"$prog.new\" && mv -f \"$prog.new\" \"$prog\"; then\n"
               "  \"$prog\" /updated </dev/null >/dev/null 2>&1 &\n"
               "  status=0\n"
               "else\n"
               "  # The old program stays and says so when it starts again.\n"
               "  rm -f \"$prog.new\"\n"
               "  \"$prog\" @FAILED@ </dev/null >/dev/null 2>&1 &\n"
               "  status=1\n"
               "fi\n"
               "rm -rf \"$work\"\n"
               "exit $status\n")
        .replace(QLatin1String("@FAILED@"), QLatin1String(UpdateFailedArgument));
}

// ProcessId defaults to this process and ProgramPath to this program's file, so the script waits
// for and replaces the running program unless the caller changes both.
TAutoUpdate::TAutoUpdate(QObject *owner)
    : QObject(owner),
      UpdateMessage(
          QStringLiteral("Há uma nova versão do aplicativo disponível.\rA atualização automática será iniciada.")),
      ProgramPath(os::programFilePath()),
      ProcessId(QCoreApplication::applicationPid())
{}

TAutoUpdate::~TAutoUpdate() = default;

QString TAutoUpdate::GetExeVersion()
{
    return os::programVersion();
}

void TAutoUpdate::Execute()
{
    // A positive result means an update is wanted, a negative one means a deploy is wanted and
    // zero does nothing. An empty UpdateMessage installs without asking; otherwise Cancel is
    // offered only for an optional update.
    const int result = CheckVersions();
    if (result > 0) {
        if (UpdateMessage.isEmpty()) {
            DownloadAndInstall();
        } else {
            const int answer = ShowDialog(UpdateMessage, mtInformation,
                                          OptionalUpdate ? TMsgDlgButtons(mbOK | mbCancel) : TMsgDlgButtons(mbOK));
            if (answer == mrOk)
                DownloadAndInstall();
        }
    } else if (result < 0 && OnNeedDeploy) {
        OnNeedDeploy(this);
    }
}

int TAutoUpdate::CheckVersions()
{
    // One of the two version sources is required; with AutoNeedVersionControl the callback is
    // ignored even when set.
    if (!OnNeedVersion && !AutoNeedVersionControl)
        throw Exception(QStringLiteral("O manipulador do evento OnNeedVersion é obrigatório."));
    QString server;
    if (AutoNeedVersionControl) {
        server = ReadServerVersion();
    } else {
        OnNeedVersion(this, server);
        if (server.isEmpty())
            throw Exception(QStringLiteral("Versão disponível inválida (vazia)."));
    }
    QString own = GetExeVersion();
    if (own.isEmpty())
        own = QStringLiteral("1.0.0.0");
    // Starts at 1, so without OnCompareVersions every check reports an update; the comparer may
    // set it to 0 or a negative value.
    int result = 1;
    if (OnCompareVersions)
        OnCompareVersions(this, own, server, result);
    return result;
}

QString TAutoUpdate::remotePath(const QString &name) const
{
    return FTPDir.isEmpty() ? name : FTPDir + QLatin1Char('/') + name;
}

void TAutoUpdate::ConnectFTP()
{
    // The client is built only once, from Timeouts plus the FTP fields as they are at that moment;
    // later changes to FTPHost or the others do not reach it.
    if (!m_ftp) {
        if (FTPHost.isEmpty())
            throw Exception(QStringLiteral("FTPHost não definido"));
        net::FtpOptions o = Timeouts;
        o.host = FTPHost;
        o.port = FTPPort;
        o.user = FTPUser;
        o.password = FTPPassword;
        o.passive = FTPPassive;
        m_ftp = std::make_unique<net::FtpClient>(o);
    }
    // Reconnects whenever the client is not connected, as after install's disconnect, so a later
    // call works on the same client.
    if (!m_ftp->connected()) {
        try {
            m_ftp->connect();
        } catch (const net::FtpError &) {
            throw Exception(QStringLiteral("Erro na conexão com o servidor de FTP"));
        }
    }
}

QString TAutoUpdate::ReadServerVersion()
{
    ConnectFTP();
    try {
        for (const QString &name : m_ftp->listNames(FTPDir))
            if (name.endsWith(QLatin1String(".ver"), Qt::CaseInsensitive))
                return name.left(name.size() - 4);
    } catch (const Exception &e) {
        // No listing means no newer version; the log keeps the reason.
        qWarning("The server's program version could not be read: %s", qUtf8Printable(e.message()));
    }
    // Returned when no name matches or the listing threw an Exception; the comparer then sees this
    // lowest version as the server's.
    return QStringLiteral("0.0.0.0");
}

bool TAutoUpdate::DownloadAndInstall()
{
    ConnectFTP();
    // Cleared first so NewProgramFile and ScriptFile stay empty after a failed attempt.
    m_newFile.clear();
    m_script.clear();
    try {
        // The inner catch turns transfer errors, including a rethrown cancellation, into Exception
        // so the outer one reports every failure the same way.
        try {
            install();
        } catch (const net::FtpError &e) {
            throw Exception(TransferErrorText(e));
        }
    } catch (const Exception &e) {
        if (OnError)
            OnError(e.message());
        else
            ShowError(e.message());
        return false;
    }
    if (OnTerminate)
        OnTerminate();
    else
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    return true;
}

void TAutoUpdate::install()
{
    const QFileInfo program(ProgramPath);
    const QString programName = program.fileName();
    QString serverName = programName;
    // The server holds a zip named after the program without its last suffix: "app.bin" looks for
    // "app.zip", and "app" also looks for "app.zip".
    if (Compact) {
        const QString suffix = program.suffix();
        serverName = (suffix.isEmpty() ? programName : programName.left(programName.size() - suffix.size() - 1))
                     + QStringLiteral(".zip");
    }

    QString listed;
    // Matched case-insensitively, but the server's own spelling is kept for the later size and
    // retrieve requests.
    for (const QString &name : m_ftp->listNames(FTPDir))
        if (name.compare(serverName, Qt::CaseInsensitive) == 0) {
            listed = name;
            break;
        }
    if (listed.isEmpty())
        throw Exception(text(LanguageID, "Arquivo não disponível no servidor FTP.",
                             "File not available on the FTP server.", "Archivo no disponible en el servidor FTP"));
    // A server that does not tell the size still sends the archive, within its ceiling.
    RemoteSize = m_ftp->sizeIfKnown(remotePath(listed));
    if (OnStatus)
        OnStatus(text(LanguageID, "Baixando a atualização...", "Downloading the update...",
                      "Descarga de la actualización..."));
    if (OnProgressMax)
        OnProgressMax(qMax<qint64>(0, RemoteSize));
    if (OnProgress)
        m_ftp->setProgress([this](qint64 received, qint64) { return OnProgress(received); });

    const QString work = newWorkFolder();
    // What a failed attempt wrote goes with it.
    bool started = false;
    // Runs on every exit from install, including exceptions; after startDetached succeeds the
    // folder belongs to the script, which removes it when it ends.
    const auto removeWork = qScopeGuard([&] {
        if (!started)
            QDir(work).removeRecursively();
    });
    // Named from the server name's complete base name: "app.zip" downloads to "app.tmp" in the
    // work folder.
    const QString local = QDir(work).filePath(QFileInfo(serverName).completeBaseName() + QStringLiteral(".tmp"));
    const QString notDownloaded =
        text(LanguageID, "Atualização não baixada do servidor FTP", "Upgrade not downloaded from the FTP server",
             "Actualización no se descarga desde el servidor FTP");
    // A transfer cut short, or of another size than the server gave, installs nothing.
    try {
        m_ftp->retrieveToFile(remotePath(listed), local, RemoteSize >= 0 ? RemoteSize : net::FtpClient::UnknownLength,
                              MaxProgramBytes);
    } catch (const net::FtpError &e) {
        // A cancellation keeps its FtpError kind and is converted by DownloadAndInstall without
        // the "not downloaded" prefix.
        if (e.kind() == net::FtpError::Cancelled)
            throw;
        throw Exception(notDownloaded + QStringLiteral(". ") + TransferErrorText(e));
    }
    m_ftp->disconnect();
    if (!QFileInfo::exists(local))
        throw Exception(notDownloaded);

    QString newFile = local;
    if (Compact) {
        if (OnStatus)
            OnStatus(text(LanguageID, "Descompactando...", "Unpacking....", "Desembalaje...."));
        const QString unpacked = QDir(work).filePath(QStringLiteral("new"));
        newFile.clear();
        QList<unzip::Entry> contents;
        try {
            contents = unzip::entries(local);
        } catch (const unzip::Error &e) {
            qWarning("%s", qUtf8Printable(e.message()));
            throw Exception(UpdateTexts::CONST_ZIPDANIFICADO);
        }
        // Only regular files: a link or device stored in the archive would install its target's name.
        for (const unzip::Entry &entry : std::as_const(contents))
            if (!entry.regularFile)
                throw Exception(text(LanguageID,
                                     "O arquivo baixado traz \"%1\" como algo que não é um arquivo comum; a "
                                     "atualização não foi instalada.",
                                     "The downloaded archive holds \"%1\" as something other than a regular file; the "
                                     "update was not installed.",
                                     "El archivo descargado trae \"%1\" como algo que no es un archivo normal; la "
                                     "actualización no se instaló.")
                                    .arg(entry.name));
        // The program is the one entry used; the last of its name wins, as when all are unpacked.
        const unzip::Entry *program = nullptr;
        for (const unzip::Entry &entry : std::as_const(contents))
            if (entry.name.compare(programName, Qt::CaseInsensitive) == 0)
                program = &entry;
        if (!program)
            throw Exception(text(LanguageID, "O arquivo baixado não contém o programa %1.",
                                 "The downloaded file does not contain the program %1.",
                                 "El archivo descargado no contiene el programa %1.")
                                .arg(programName));
        // Told by its declared size before anything is unpacked; unpacking stops at the
        // expected size, and never goes past the ceiling, whatever the entry declares.
        if (ExpectedSize >= 0 && program->size != ExpectedSize)
            throw Exception(wrongSize(program->size));
        if (program->size > MaxProgramBytes)
            throw Exception(FormatText(UpdateTexts::CONST_FTPGRANDE, {programName, QString::number(MaxProgramBytes)}));
        // The unpack limit is the expected size when known, else the declared one, never past the
        // ceiling; e.g. no expected size, 3 MiB declared and a 512 MiB ceiling give 3 MiB.
        const qint64 limit = qMin(ExpectedSize >= 0 ? ExpectedSize : program->size, MaxProgramBytes);
        // Room for the program beside the disk's reserve, before it is written.
        const qint64 free = net::FreeDiskBytes(work);
        // A negative free count is taken as unknown and skips the check. With 100 MiB free, a 60
        // MiB limit and a 50 MiB reserve, 40 MiB would remain and the update is refused.
        if (free >= 0 && free - limit < qMax<qint64>(0, Timeouts.diskReserveBytes))
            throw Exception(UpdateTexts::CONST_ZIPGRAVACAO);
        newFile = QDir(unpacked).filePath(programName);
        try {
            // A folder failure is raised as a local unzip error so it maps to the same writing
            // message as a failed unpack to disk; any other unzip error is reported as a damaged
            // archive.
            if (!QDir().mkpath(unpacked))
                throw unzip::Error(unzip::Error::Local,
                                   QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(unpacked));
            unzip::unpackEntry(local, programName, newFile, limit);
        } catch (const unzip::Error &e) {
            qWarning("%s", qUtf8Printable(e.message()));
            throw Exception(e.kind() == unzip::Error::Local ? UpdateTexts::CONST_ZIPGRAVACAO
                                                            : UpdateTexts::CONST_ZIPDANIFICADO);
        }
        QFile::remove(local);
    }
    const QFileInfo unpackedInfo(newFile);
    // These checks apply to both forms; without Compact, the size comparison here is the only one
    // against ExpectedSize.
    if (unpackedInfo.isSymLink() || !unpackedInfo.isFile() || unpackedInfo.size() <= 0)
        throw Exception(notDownloaded);
    if (ExpectedSize >= 0 && unpackedInfo.size() != ExpectedSize)
        throw Exception(wrongSize(unpackedInfo.size()));
    // A file that cannot run here would leave an installation that no longer starts.
    if (!IsNativeExecutable(newFile))
        throw Exception(UpdateTexts::CONST_PROGRAMAINVALIDO);

    const QString script = QDir(work).filePath(QStringLiteral("replace.sh"));
    QSaveFile f(script);
    QString error;
    const bool written = f.open(QIODevice::WriteOnly) && f.write(ReplacementScript().toUtf8()) >= 0;
    if (!written)
        error = f.errorString();
    if (!written || !commitWhole(f, error))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(script, error));
    // The script polls every 0.2 seconds, so the count is WaitTimeoutMs / 200 with at least one
    // try: 60000 ms gives 300 tries, and 150 ms still gives 1.
    const int tries = qMax(1, WaitTimeoutMs / 200);
    // Order matters: the script reads pid, new file, program, tries and work folder as $1 to $5.
    const QStringList args {
        script, QString::number(ProcessId), newFile, program.absoluteFilePath(), QString::number(tries), work};
    // Started detached with the work folder as its working directory, so it outlives this process,
    // which must end for the wait loop to finish.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), args, work))
        throw Exception(QStringLiteral("Não foi possível iniciar a substituição do programa."));
    started = true;
    m_newFile = newFile;
    m_script = script;
}

QString TAutoUpdate::wrongSize(qint64 size) const
{
    return text(LanguageID,
                "O programa baixado tem %1 bytes, mas a lista de atualizações indica %2; a atualização não foi "
                "instalada.",
                "The downloaded program has %1 bytes, but the update list gives %2; the update was not installed.",
                "El programa descargado tiene %1 bytes, pero la lista de actualizaciones indica %2; la actualización "
                "no se instaló.")
        .arg(size)
        .arg(ExpectedSize);
}
