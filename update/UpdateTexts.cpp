/*
 * Holds the update's user-facing messages as changeable Portuguese strings, hands each to a
 * translation registry under its own variable name so a translation can overwrite it in place, and
 * picks one to explain a failed FTP transfer. The registry gets the addresses of these globals,
 * which live for the whole program, so it can replace a text at any later time. TransferErrorText
 * reads whatever text each variable holds when it is called, so it returns the translation once
 * one has been applied.
 */
#include "update/UpdateTexts.h"

#include "platform/net/FtpClient.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/Utils.h"

namespace UpdateTexts {
// These are not const so the registry can write translations into them. Each %s takes one value,
// in order, from the list given to FormatText.
QString CONST_FTPCONEXAO = QStringLiteral("Não foi possível conectar ao servidor de atualizações %s.");
QString CONST_FTPTEMPO = QStringLiteral("O servidor de atualizações %s não respondeu a tempo.");
QString CONST_FTPLOGIN = QStringLiteral("O servidor de atualizações %s recusou o usuário ou a senha.");
QString CONST_FTPAUSENTE = QStringLiteral("O arquivo \"%s\" não está no servidor de atualizações.");
QString CONST_FTPQUEDA = QStringLiteral("A transferência de \"%s\" foi interrompida.");
QString CONST_FTPCANCELADA = QStringLiteral("A transferência de \"%s\" foi cancelada.");
QString CONST_FTPGRAVACAO = QStringLiteral("O arquivo recebido de \"%s\" não pôde ser gravado no disco.");
QString CONST_FTPTAMANHO = QStringLiteral("O arquivo \"%s\" não veio com os %s bytes esperados e não foi usado.");
QString CONST_LISTAVAZIA = QStringLiteral("A lista de atualizações do servidor está vazia.");
QString CONST_ZIPDANIFICADO =
    QStringLiteral("O programa baixado está danificado ou incompleto; o programa atual foi mantido.");
QString CONST_ZIPGRAVACAO =
    QStringLiteral("O novo programa não pôde ser gravado na pasta temporária; o programa atual foi mantido.");
QString CONST_UTF8 = QStringLiteral(
    "O arquivo \"%s\" parece estar em UTF-8; ele foi lido como Windows-1252, e textos acentuados podem ter ficado "
    "errados.");
QString CONST_FTPGRANDE = QStringLiteral(
    "O arquivo \"%s\" passa dos %s bytes que um arquivo de atualização deste tipo pode ter e não foi usado.");
QString CONST_FTPESPACO = QStringLiteral("Não há espaço livre no disco para o arquivo \"%s\"; ele não foi baixado.");
QString CONST_LISTATAMANHO = QStringLiteral("\"%s\" não é um tamanho válido na linha \"%s\" da lista de atualizações.");
QString CONST_LISTADATA = QStringLiteral("\"%s\" não é uma data válida na linha \"%s\" da lista de atualizações.");
QString CONST_SERIEAUSENTES = QStringLiteral(
    "A atualização foi interrompida: os últimos %s arquivos não estão no servidor de atualizações. O restante será "
    "tentado na próxima atualização.");
QString CONST_SERIESERVIDOR = QStringLiteral(
    "A atualização foi interrompida: o servidor de atualizações falhou %s vezes seguidas. O restante será tentado na "
    "próxima atualização.");
QString CONST_MAISERROS = QStringLiteral("... e mais %s erro(s) não listados.");
QString CONST_MAISIMAGENS = QStringLiteral("e mais %s");
QString CONST_PROGRAMAINVALIDO = QStringLiteral(
    "O programa baixado não é um programa que possa ser executado neste computador; o programa atual foi mantido.");
QString CONST_LINHALONGA = QStringLiteral("%s... (%s caracteres)");
} // namespace UpdateTexts

void RegisterUpdateTexts(TranslatorStrings *registry)
{
    using namespace UpdateTexts;
    // Each name must spell its variable exactly, since translations find the text by that name. A
    // variable left out of this table is never translated and stays in Portuguese.
    const std::pair<const char *, QString *> table[] = {
        {"CONST_FTPCONEXAO", &CONST_FTPCONEXAO},       {"CONST_FTPTEMPO", &CONST_FTPTEMPO},
        {"CONST_FTPLOGIN", &CONST_FTPLOGIN},           {"CONST_FTPAUSENTE", &CONST_FTPAUSENTE},
        {"CONST_FTPQUEDA", &CONST_FTPQUEDA},           {"CONST_FTPCANCELADA", &CONST_FTPCANCELADA},
        {"CONST_FTPGRAVACAO", &CONST_FTPGRAVACAO},     {"CONST_FTPTAMANHO", &CONST_FTPTAMANHO},
        {"CONST_LISTAVAZIA", &CONST_LISTAVAZIA},       {"CONST_ZIPDANIFICADO", &CONST_ZIPDANIFICADO},
        {"CONST_ZIPGRAVACAO", &CONST_ZIPGRAVACAO},     {"CONST_UTF8", &CONST_UTF8},
        {"CONST_FTPGRANDE", &CONST_FTPGRANDE},         {"CONST_FTPESPACO", &CONST_FTPESPACO},
        {"CONST_LISTATAMANHO", &CONST_LISTATAMANHO},   {"CONST_LISTADATA", &CONST_LISTADATA},
        {"CONST_SERIEAUSENTES", &CONST_SERIEAUSENTES}, {"CONST_SERIESERVIDOR", &CONST_SERIESERVIDOR},
        {"CONST_MAISERROS", &CONST_MAISERROS},         {"CONST_PROGRAMAINVALIDO", &CONST_PROGRAMAINVALIDO},
        {"CONST_MAISIMAGENS", &CONST_MAISIMAGENS},     {"CONST_LINHALONGA", &CONST_LINHALONGA},
    };
    for (const auto &[name, variable] : table)
        registry->Add(QString::fromLatin1(name), variable);
}

QString TransferErrorText(const net::FtpError &e)
{
    using namespace UpdateTexts;
    // The detailed message is logged before the switch, so every kind, Transfer and the fallback
    // included, leaves it in the log while the text returned stays free of it.
    qWarning("FTP: %s", qUtf8Printable(e.message()));
    // Connect, Login and Timeout name the server, because no file has been reached yet; the other
    // kinds name the file's path. Length and TooLarge also pass e.expected() as the second %s, the
    // byte count the message quotes.
    switch (e.kind()) {
    case net::FtpError::Connect:
        return FormatText(CONST_FTPCONEXAO, {e.server()});
    case net::FtpError::Login:
        return FormatText(CONST_FTPLOGIN, {e.server()});
    case net::FtpError::Timeout:
        return FormatText(CONST_FTPTEMPO, {e.server()});
    case net::FtpError::NotFound:
        return FormatText(CONST_FTPAUSENTE, {e.path()});
    case net::FtpError::Cancelled:
        return FormatText(CONST_FTPCANCELADA, {e.path()});
    case net::FtpError::Local:
        return FormatText(CONST_FTPGRAVACAO, {e.path()});
    case net::FtpError::Length:
        return FormatText(CONST_FTPTAMANHO, {e.path(), QString::number(e.expected())});
    case net::FtpError::TooLarge:
        return FormatText(CONST_FTPGRANDE, {e.path(), QString::number(e.expected())});
    case net::FtpError::NoSpace:
        return FormatText(CONST_FTPESPACO, {e.path()});
    // Transfer breaks out to the shared return below, which is also reached by any kind this
    // switch does not list.
    case net::FtpError::Transfer:
        break;
    }
    // When no path is known, the server is shown instead, so the message never has an empty pair
    // of quotes. For example, a cut-off transfer with path "kestor/updt/update.txt" names that
    // file, and one with an empty path names the server.
    return FormatText(CONST_FTPQUEDA, {e.path().isEmpty() ? e.server() : e.path()});
}
