#pragma once
// Message dialogs of the program's own windows, with Portuguese captions the translation can replace.
#include <QFlags>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

// The number a dialog or modal window answers with.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel,
    mrAbort,
    mrRetry,
    mrIgnore,
    mrYes,
    mrNo,
    mrAll,
    mrNoToAll,
    mrYesToAll
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Texts of the dialogs that the main window's translator replaces (by these variable names).
namespace DialogTexts {
extern QString CONST_AVISO;       // "Aviso...": caption of warnings
extern QString CONST_ERRO;        // "Erro...": caption of errors
extern QString CONST_INFORM;      // "Informação...": caption of information
extern QString CONST_CONFIRM;     // "Confirmação...": caption of questions
extern QString CONST_RETRY;       // "Reentra": the Retry button
extern QString CONST_IGNORE;      // "Ignora": the Ignore button
extern QString CONST_ABORTA;      // "Aborta": the Abort button
extern QString CONST_ERROBD;      // a statement the database refused
extern QString CONST_BDOCUPADO;   // the catalogue locked by another copy of the program
extern QString CONST_BDCHEIO;     // the catalogue not written: the disk is full
extern QString CONST_BDSOLEITURA; // the catalogue not written: its file or folder takes no writes
extern QString CONST_AUDITARQ;    // the day file not written: %1 its name, %2 the system's reason
extern QString CONST_AUDITBD;     // the day file's lines not kept in or read from the catalogue
extern QString CONST_AUDITDEPOIS; // the change is saved; the day file follows later
extern QString CONST_AUDITNOTA;   // the day file is complete; the catalogue's note of it stays
} // namespace DialogTexts

// Stay-on-top windows (the splash, an update's progress) would cover a box; they leave the
// top layer while it is up.
class TopMostScope {
public:
    TopMostScope();
    ~TopMostScope();
    TopMostScope(const TopMostScope &) = delete;
    TopMostScope &operator=(const TopMostScope &) = delete;

private:
    QList<QPointer<QWidget>> m_windows;
};

// Shows a modal message box and returns the TModalResult of the button pressed. Escape and
// the close box answer with Cancel, else No, else OK, whichever the dialog has. helpContext
// is accepted and not used.
int ShowDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// Replaces the Cancel, Yes and No captions ("&Cancelar", "&Sim", "&Nao") for later dialogs;
// an empty caption keeps the one in force.
void SetDialogButtonCaptions(const QString &cancelCaption, const QString &yesCaption, const QString &noCaption);

// The application's title: the main window's caption, the caption of boxes without a type of
// their own, the reports' title line. The program's name until the translation sets it. Not
// Qt's display name, which Qt on X11 appends to the title of every window of its own.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// A yes/no question; true only for Yes. With defaultNo the No button has the focus.
bool Confirm(const QString &question, bool defaultNo = false);

// The text an error shows to people. A database error gives a text in the interface
// language (followed by the database's reason where the data refused a statement), and its
// statement and driver text go to the log.
QString UserErrorText(const std::exception &e);
// What people are told of a database failure with this sqlite code (primary or extended).
QString DatabaseFailureText(int sqliteCode);

// An error box with one Cancel button; leaves the default mouse cursor in place.
void ShowError(const QString &message);

// A notice box with one OK button; returns its TModalResult.
int ShowWarning(const QString &message);
