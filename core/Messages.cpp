/*
 * Builds the program's message boxes on QMessageBox: ShowDialog, Confirm, ShowError and
 * ShowWarning all go through runDialog, which turns TMsgDlgBtn flags into captioned buttons and
 * maps the clicked button back to a TModalResult. While a box is up, ArrowCursorScope forces the
 * arrow cursor and TopMostScope takes stay-on-top windows out of the top layer. Both are undone
 * when the scope ends. Captions are mutable globals (DialogTexts and the g_ captions) that the
 * translation and SetDialogButtonCaptions replace before later boxes read them. UserErrorText and
 * DatabaseFailureText turn exceptions and sqlite codes into texts for people.
 */
#include "core/Messages.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <sqlite3.h>

#include "platform/common/Exception.h"
#include "platform/db/JetShim.h"

namespace DialogTexts {
// These are not const: they are assigned at run time, and each box reads them as it is built, so a
// new text shows from the next box on.
QString CONST_AVISO = QStringLiteral("Aviso...");
QString CONST_ERRO = QStringLiteral("Erro...");
QString CONST_INFORM = QStringLiteral("Informação...");
QString CONST_CONFIRM = QStringLiteral("Confirmação...");
QString CONST_RETRY = QStringLiteral("Reentra");
QString CONST_IGNORE = QStringLiteral("Ignora");
QString CONST_ABORTA = QStringLiteral("Aborta");
QString CONST_ERROBD = QStringLiteral("O banco de dados não pôde atender ao pedido. Os detalhes foram gravados no "
                                      "registro do programa.");
QString CONST_BDOCUPADO = QStringLiteral("Outra cópia do programa está usando o catálogo. Tente de novo em "
                                         "instantes.");
QString CONST_BDCHEIO = QStringLiteral("O catálogo não pôde ser gravado: o disco está cheio. Libere espaço e tente de "
                                       "novo.");
QString CONST_BDSOLEITURA = QStringLiteral("O catálogo não pôde ser gravado: o arquivo ou a sua pasta não aceita "
                                           "gravação.");
QString CONST_AUDITARQ = QStringLiteral("Não foi possível gravar o arquivo de auditoria \"%1\": %2");
QString CONST_AUDITBD = QStringLiteral("As linhas do arquivo de auditoria não puderam ser lidas ou gravadas no "
                                       "catálogo.");
QString CONST_AUDITDEPOIS = QStringLiteral("A alteração está gravada no catálogo; o arquivo de auditoria será "
                                           "completado na próxima gravação ou quando o programa for iniciado.");
QString CONST_AUDITNOTA = QStringLiteral("As linhas já estão no arquivo de auditoria \"%1\". O catálogo não pôde "
                                         "apagar a sua nota delas; ela será apagada na próxima gravação ou quando o "
                                         "programa for iniciado, e as linhas não serão gravadas de novo.");
} // namespace DialogTexts

namespace {

// The Cancel, Yes and No captions change only through SetDialogButtonCaptions. g_applicationTitle
// stays empty until SetApplicationTitle, and until then ApplicationTitle falls back to the
// application name.
QString g_cancelCaption = QStringLiteral("&Cancelar");
QString g_applicationTitle;
QString g_yesCaption = QStringLiteral("&Sim");
QString g_noCaption = QStringLiteral("&Nao");

// The arrow while the box is up, then whatever the caller had (also when exec() throws).
class ArrowCursorScope {
public:
    ArrowCursorScope() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursorScope() { QApplication::restoreOverrideCursor(); }
    ArrowCursorScope(const ArrowCursorScope &) = delete;
    ArrowCursorScope &operator=(const ArrowCursorScope &) = delete;
};

// One row of kButtons: the flag a caller passes, the TModalResult the button answers with, and the
// Qt role it is added under.
struct ButtonKind {
    TMsgDlgBtn flag;
    int result;
    QMessageBox::ButtonRole role;
};

// The order buttons are added in; roles are picked so that Qt's own guess of an escape
// button never overrides the rule applied below.
const ButtonKind kButtons[] = {
    {mbYes, mrYes, QMessageBox::YesRole},
    {mbNo, mrNo, QMessageBox::NoRole},
    {mbOK, mrOk, QMessageBox::AcceptRole},
    {mbCancel, mrCancel, QMessageBox::RejectRole},
    {mbAbort, mrAbort, QMessageBox::DestructiveRole},
    {mbRetry, mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, mrIgnore, QMessageBox::AcceptRole},
    {mbAll, mrAll, QMessageBox::ActionRole},
    {mbNoToAll, mrNoToAll, QMessageBox::ActionRole},
    {mbYesToAll, mrYesToAll, QMessageBox::ActionRole},
};

// OK, All and the to-all answers have fixed texts; the other captions follow the replaceable
// globals. An unknown result such as mrNone gives an empty caption.
QString buttonCaption(int result)
{
    switch (result) {
    case mrOk:
        return QStringLiteral("Ok");
    case mrCancel:
        return g_cancelCaption;
    case mrAbort:
        return DialogTexts::CONST_ABORTA;
    case mrRetry:
        return DialogTexts::CONST_RETRY;
    case mrIgnore:
        return DialogTexts::CONST_IGNORE;
    case mrYes:
        return g_yesCaption;
    case mrNo:
        return g_noCaption;
    case mrAll:
        return QStringLiteral("Todos");
    case mrNoToAll:
        return QStringLiteral("Não para tudo");
    case mrYesToAll:
        return QStringLiteral("Sim para tudo");
    default:
        return QString();
    }
}

// defaultButton: 0 for the usual choice (OK, else Yes, else Retry).
int runDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    ArrowCursorScope cursor;
    TopMostScope topMost;

    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    switch (type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(DialogTexts::CONST_AVISO);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(DialogTexts::CONST_ERRO);
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(DialogTexts::CONST_INFORM);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(DialogTexts::CONST_CONFIRM);
        break;
    case mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        box.setWindowTitle(ApplicationTitle());
        break;
    }

    // results maps a clicked button back to its answer, and byResult finds a button by its answer
    // for the default and escape rules. Buttons are added in kButtons order, whatever the caller's
    // flags are.
    QHash<QAbstractButton *, int> results;
    QHash<int, QPushButton *> byResult;
    for (const ButtonKind &kind : kButtons) {
        if (!buttons.testFlag(kind.flag))
            continue;
        QPushButton *button = box.addButton(buttonCaption(kind.result), kind.role);
        results.insert(button, kind.result);
        byResult.insert(kind.result, button);
    }
    // Help is a standard Qt button outside both maps, so a press of it is never mapped to a
    // TModalResult.
    if (buttons.testFlag(mbHelp))
        box.addButton(QMessageBox::Help);
    // With no flags set the box would have no way out, so OK is added. With only mbHelp the box is
    // not empty and gets no OK.
    if (box.buttons().isEmpty()) {
        QPushButton *ok = box.addButton(buttonCaption(mrOk), QMessageBox::AcceptRole);
        results.insert(ok, mrOk);
        byResult.insert(mrOk, ok);
    }

    // Only mbNo changes the default; any other defaultButton value falls through to OK, then Yes,
    // then Retry. Example: mbYes|mbNo with defaultButton 0 has no OK, so Yes becomes the default.
    QPushButton *def = nullptr;
    if (defaultButton == mbNo)
        def = byResult.value(mrNo);
    if (!def)
        def = byResult.value(mrOk);
    if (!def)
        def = byResult.value(mrYes);
    if (!def)
        def = byResult.value(mrRetry);
    if (def)
        box.setDefaultButton(def);

    // Escape and the close box pick Cancel, then No, then OK. A box with only Abort, Retry or
    // Ignore gets no escape button.
    QPushButton *escape = byResult.value(mrCancel);
    if (!escape)
        escape = byResult.value(mrNo);
    if (!escape)
        escape = byResult.value(mrOk);
    if (escape)
        box.setEscapeButton(escape);

    box.exec();
    // A button missing from results, or a null clickedButton, gives mrNone.
    return results.value(box.clickedButton(), mrNone);
}

} // namespace

// Only windows that are visible now and carry the stay-on-top flag are recorded, so the destructor
// touches no other window.
TopMostScope::TopMostScope()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        m_windows.append(w);
        // Changing the flags of a shown window hides it; show it again at once.
        w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        w->show();
    }
}

// A QPointer turns null if its window was deleted while the box was up, and such entries are
// skipped. Visibility is read before the flag is set again because setting it hides the window; a
// window hidden in the meantime stays hidden.
TopMostScope::~TopMostScope()
{
    for (const QPointer<QWidget> &w : m_windows) {
        if (!w)
            continue;
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            w->show();
    }
}

// Passes defaultButton 0, so the default follows runDialog's OK, Yes, Retry order.
int ShowDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    Q_UNUSED(helpContext);
    return runDialog(message, type, buttons, TMsgDlgBtn(0));
}

void SetDialogButtonCaptions(const QString &cancelCaption, const QString &yesCaption, const QString &noCaption)
{
    // An empty text comes from a missing translation; a button without a caption is no use.
    if (!cancelCaption.isEmpty())
        g_cancelCaption = cancelCaption;
    if (!yesCaption.isEmpty())
        g_yesCaption = yesCaption;
    if (!noCaption.isEmpty())
        g_noCaption = noCaption;
}

// An empty title makes ApplicationTitle fall back to QCoreApplication::applicationName again.
void SetApplicationTitle(const QString &title)
{
    g_applicationTitle = title;
}

QString ApplicationTitle()
{
    return g_applicationTitle.isEmpty() ? QCoreApplication::applicationName() : g_applicationTitle;
}

// Beeps, then asks with Yes and No only. No also takes Escape and the close box, so dismissing the
// question returns false.
bool Confirm(const QString &question, bool defaultNo)
{
    QApplication::beep();
    const int result = runDialog(question, mtConfirmation, mbYes | mbNo, defaultNo ? mbNo : TMsgDlgBtn(0));
    return result == mrYes;
}

// The low byte of an extended code is its primary code. SQLITE_BUSY_SNAPSHOT is 5 | (2 << 8) =
// 517, and 517 & 0xff = 5, which is SQLITE_BUSY, so it reads as busy. Codes not listed give the
// generic CONST_ERROBD.
QString DatabaseFailureText(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DialogTexts::CONST_BDOCUPADO;
    case SQLITE_FULL:
        return DialogTexts::CONST_BDCHEIO;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DialogTexts::CONST_BDSOLEITURA;
    default:
        return DialogTexts::CONST_ERROBD;
    }
}

QString UserErrorText(const std::exception &e)
{
    // The log line holds the code, the driver text and the statement, or the message when there is
    // no statement. A busy error gets the busy text before its code is looked at.
    if (const auto *db = dynamic_cast<const DatabaseError *>(&e)) {
        qWarning("Database error %d: %s\n%s", db->code(), qUtf8Printable(db->driverText()),
                 qUtf8Printable(db->statement().isEmpty() ? db->message() : db->statement()));
        if (db->busy())
            return DialogTexts::CONST_BDOCUPADO;
        const QString text = DatabaseFailureText(db->code());
        // A refusal of the data (a constraint, a check of the catalogue's own) is told by the
        // database's reason after what failed; a failure of the file needs none.
        if (text != DialogTexts::CONST_ERROBD || db->driverText().isEmpty() || jet::isStoreFailure(db->code()))
            return text;
        // Reached only when three things hold: the text is the generic one, the driver text is not
        // empty, and jet::isStoreFailure rejects the code. The result is CONST_ERROBD, a newline,
        // then the driver text.
        return text + QLatin1Char('\n') + db->driverText();
    }
    // The program's own exceptions carry a ready message; any other std::exception shows what()
    // read as UTF-8.
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

void ShowError(const QString &message)
{
    // The caller's busy cursor must not come back after an error.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::ArrowCursor);
    QApplication::beep();
    // ShowDialog's ArrowCursorScope pushes its arrow over the changed cursor and pops it
    // afterwards, so the arrow is still in place after the box closes. The answer is dropped.
    ShowDialog(message, mtError, mbCancel);
}

int ShowWarning(const QString &message)
{
    // The one OK button is both the default and the escape button.
    return ShowDialog(message, mtWarning, mbOK);
}
