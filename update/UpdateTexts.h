#pragma once
// The update's messages that the main window's translation replaces (by these variable
// names), and the reason of a failed transfer told in them.
#include <QString>

class TranslatorStrings;

namespace net {
class FtpError;
}

namespace UpdateTexts {
extern QString CONST_FTPCONEXAO;    // %s: the server could not be reached
extern QString CONST_FTPTEMPO;      // %s: the server did not answer in time
extern QString CONST_FTPLOGIN;      // %s: the server refused the user name or password
extern QString CONST_FTPAUSENTE;    // %s: the file is not on the server
extern QString CONST_FTPQUEDA;      // %s: the transfer was cut off
extern QString CONST_FTPCANCELADA;  // %s: the transfer was cancelled
extern QString CONST_FTPGRAVACAO;   // %s: what came could not be written to the disk
extern QString CONST_FTPTAMANHO;    // %s, %s: the file did not come with the bytes expected
extern QString CONST_LISTAVAZIA;    // the server's list is empty
extern QString CONST_ZIPDANIFICADO; // the downloaded program is damaged or incomplete
extern QString CONST_ZIPGRAVACAO;   // the unpacked program could not be written
extern QString CONST_UTF8;          // %s: a list or script that looks like UTF-8
extern QString CONST_LINHALONGA;    // %s, %s: a long line's first characters and its length
} // namespace UpdateTexts

void RegisterUpdateTexts(TranslatorStrings *registry);

// Why a transfer failed, in the interface language, without libcurl's words (they go to the log).
QString TransferErrorText(const net::FtpError &e);
