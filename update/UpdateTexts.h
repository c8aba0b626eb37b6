#pragma once
// The update's messages that the main window's translation replaces (by these variable
// names), and the reason of a failed transfer told in them.
#include <QString>

class TranslatorStrings;

namespace net {
class FtpError;
}

namespace UpdateTexts {
extern QString CONST_FTPCONEXAO;       // %s: the server could not be reached
extern QString CONST_FTPTEMPO;         // %s: the server did not answer in time
extern QString CONST_FTPLOGIN;         // %s: the server refused the user name or password
extern QString CONST_FTPAUSENTE;       // %s: the file is not on the server
extern QString CONST_FTPQUEDA;         // %s: the transfer was cut off
extern QString CONST_FTPCANCELADA;     // %s: the transfer was cancelled
extern QString CONST_FTPGRAVACAO;      // %s: what came could not be written to the disk
extern QString CONST_FTPTAMANHO;       // %s, %s: the file did not come with the bytes expected
extern QString CONST_LISTAVAZIA;       // the server's list is empty
extern QString CONST_ZIPDANIFICADO;    // the downloaded program is damaged or incomplete
extern QString CONST_ZIPGRAVACAO;      // the unpacked program could not be written
extern QString CONST_UTF8;             // %s: a list or script that looks like UTF-8
extern QString CONST_FTPGRANDE;        // %s, %s: the file is larger than its kind may be
extern QString CONST_FTPESPACO;        // %s: no room on the disk for the file
extern QString CONST_LISTATAMANHO;     // %s, %s: a list line's size is no whole number of bytes
extern QString CONST_LISTADATA;        // %s, %s: a list line's date does not read
extern QString CONST_SERIEAUSENTES;    // %s: the run stopped after that many missing files in a row
extern QString CONST_SERIESERVIDOR;    // %s: the run stopped after that many failures to reach the server
extern QString CONST_MAISERROS;        // %s: errors not listed
extern QString CONST_MAISIMAGENS;      // %s: pictures not named
extern QString CONST_PROGRAMAINVALIDO; // the downloaded program cannot run on this machine
extern QString CONST_LINHALONGA;       // %s, %s: a long line's first characters and its length
} // namespace UpdateTexts

void RegisterUpdateTexts(TranslatorStrings *registry);

// Why a transfer failed, in the interface language, without libcurl's words (they go to the log).
QString TransferErrorText(const net::FtpError &e);
