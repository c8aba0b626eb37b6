/*
 * Shows a table and picture update in a TForm5 dialog and runs it inside the window's own events.
 * UpdateTablesAndPictures creates the window and wires each UpdateCallbacks member to it through a
 * QPointer, so a callback does nothing once the window is gone. It then runs TableAndPictureUpdate
 * over UpdateList, calls finish and shows the closing message. While the run lasts, the window
 * only answers when the run asks cancelled or cancelledWhileRunning. Those repaint at most every
 * kPaintIntervalMs and process pending events, so Cancel, the close box and Esc only set
 * m_cancelled, which the run reads at its next poll. Progress values wait as pending until
 * showPending draws them at the next paint.
 */
#include "update/TableUpdateWindow.h"

#include "ui_TableUpdateWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStyle>

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowTools.h"

#include "update/TableUpdate.h"

namespace {

// About 30 paints a second.
constexpr qint64 kPaintIntervalMs = 33;

} // namespace

TForm5::TForm5(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::TForm5)
{
    ui->setupUi(this);
    // The window deletes itself when closed, which is why the run reaches it only through a
    // QPointer that it checks before every use.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    // A 0..0 range makes the bar a busy indicator until a transfer gives it a real range.
    ui->ProgressBar1->setRange(0, 0);
    ui->ProgressBar1->setTextVisible(false);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(ui->btnCancelar, &QPushButton::clicked, this, &TForm5::btnCancelarClick);
    FormCreate();
}

TForm5::~TForm5() = default;

void TForm5::FormCreate()
{
    // Any id other than 1 or 2 falls to index 0, so the three-entry arrays below are never read
    // past their end; for those ids the Close button keeps the text the form was built with.
    const int lang = DMM ? DMM->LanguageID() : 0;
    if (lang == 1)
        ui->Button1->setText(QStringLiteral("Close"));
    else if (lang == 2)
        ui->Button1->setText(QStringLiteral("Cerrar"));
    static const char *const cancel[] = {"&Cancelar", "&Cancel", "&Cancelar"};
    ui->btnCancelar->setText(QString::fromUtf8(cancel[lang == 1 || lang == 2 ? lang : 0]));
    static const char *const titles[] = {"Baixando a atualização...", "Downloading the update...",
                                         "Descarga de la actualización..."};
    setWindowTitle(QString::fromUtf8(titles[lang == 1 || lang == 2 ? lang : 0]));
    ui->Memo1->clear();
    ui->Label2->clear();
    ui->Label3->clear();
}

void TForm5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
}

void TForm5::closeEvent(QCloseEvent *event)
{
    // The run works inside this window's events: it stays until the run is over, and the
    // close box stops the run as Cancel does.
    if (m_running) {
        // The window must outlive the run, which is still using it; once finish clears m_running
        // the next close goes through.
        event->ignore();
        btnCancelarClick();
    } else {
        QDialog::closeEvent(event);
    }
}

void TForm5::reject()
{
    // Esc reaches reject, so while running it cancels the run instead of closing the window.
    if (m_running)
        btnCancelarClick();
    else
        QDialog::reject();
}

void TForm5::btnCancelarClick()
{
    m_cancelled = true;
    // Nothing resets m_cancelled, so once asked, every later poll of this window says stop.
    ui->btnCancelar->setEnabled(false);
}

bool TForm5::cancelled()
{
    if (paintDue())
        paint();
    // The flag is returned whether or not a paint was due.
    return m_cancelled;
}

namespace {

// While a statement of the catalogue runs, only this window takes the user's input: a click in
// another window could start a search on the connection that is in the middle of the statement.
class OnlyThisWindow : public QObject {
public:
    explicit OnlyThisWindow(QWidget *window) : m_window(window) {}

protected:
    // Only user input is filtered; every other event type returns false below and passes on, so
    // the window keeps painting and timers keep firing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        // The window system's windows pass the event on to their widgets; an action's shortcut
        // belongs to another window (this one's buttons take their own).
        if (!widget)
            return event->type() == QEvent::Shortcut;
        // Input passes only when its widget's top-level window is this dialog, so Cancel still
        // works while every other window ignores clicks and keys.
        return widget->window() != m_window;
    }

private:
    QWidget *m_window;
};

} // namespace

bool TForm5::cancelledWhileRunning()
{
    if (paintDue()) {
        // The filter lives on the stack and is installed only for this one processEvents, so
        // outside a running statement the other windows take input as usual.
        OnlyThisWindow filter(this);
        qApp->installEventFilter(&filter);
        paint();
        qApp->removeEventFilter(&filter);
    }
    return m_cancelled;
}

void TForm5::abandon()
{
    // Set before cancelling, so UpdateTablesAndPictures sees it after the run and returns without
    // a closing message.
    m_abandoned = true;
    btnCancelarClick();
}

bool TForm5::paintDue()
{
    // An invalid timer means nothing was painted yet, so the first call is always due. Example:
    // calls at 0, 10 and 40 ms paint at 0 and at 40.
    if (m_painted.isValid() && m_painted.elapsed() < kPaintIntervalMs)
        return false;
    m_painted.start();
    return true;
}

void TForm5::paint()
{
    showPending();
    QCoreApplication::processEvents();
}

void TForm5::showPending()
{
    if (m_entryPending) {
        ui->Label2->setText(QStringLiteral("%1/%2").arg(m_entry).arg(m_count));
        // qMax keeps the range from being 0..0 when the count is 0, which would turn the bar into
        // a busy indicator.
        ui->ProgressBar2->setRange(0, qMax(1, m_count));
        ui->ProgressBar2->setValue(m_entry);
        m_entryPending = false;
    }
    if (m_workPending) {
        // The received count is shifted by the same m_shift as the range set in IdFTP1WorkBegin,
        // so both share one scale, and it is capped at the maximum when more bytes come than were
        // expected.
        ui->ProgressBar1->setValue(int(qMin<qint64>(m_received >> m_shift, ui->ProgressBar1->maximum())));
        m_workPending = false;
    }
}

void TForm5::Button1Click()
{
    close();
}

void TForm5::showEntry(int number, int count)
{
    m_entry = number;
    m_count = count;
    m_entryPending = true;
    // The last entry always shows, so the counter ends at the count; one skipped here shows
    // at the next paint, during its transfer.
    if (number == count || paintDue())
        paint();
}

void TForm5::IdFTP1WorkBegin(const QString &file, qint64 expectedSize)
{
    ExpectedSize = expectedSize;
    m_shift = ProgressShift(expectedSize);
    ui->Label3->setText(file);
    // repaint draws the name at once instead of waiting for a paint that may not be due.
    ui->Label3->repaint();
    ui->ProgressBar1->setRange(0, int(expectedSize >> m_shift));
    // Drops a value still pending from the previous transfer, so it is not drawn against the new
    // range.
    m_workPending = false;
}

void TForm5::IdFTP1Work(qint64 count)
{
    m_received = count;
    m_workPending = true;
    if (paintDue())
        paint();
}

void TForm5::IdFTP1WorkEnd()
{
    m_workPending = false;
    ui->Label3->setText(ui->Label3->text() + QStringLiteral(" ... terminado"));
    ui->Label3->repaint();
    // Back to a busy indicator between transfers.
    ui->ProgressBar1->setRange(0, 0);
}

void TForm5::addError(const QString &line)
{
    ui->Memo1->appendPlainText(line);
}

void TForm5::finish()
{
    // With m_running false, closeEvent and reject close the window normally. showPending then
    // draws the last counter and bytes that were never painted.
    m_running = false;
    m_workPending = false;
    showPending();
    // 0..1 ends the busy animation of the transfer bar.
    ui->ProgressBar1->setRange(0, 1);
    ui->btnCancelar->hide();
    ui->Button1->setEnabled(true);
}

TForm5 *RunningTableUpdate(QWidget *owner)
{
    if (owner)
        for (TForm5 *form : owner->findChildren<TForm5 *>(Qt::FindDirectChildrenOnly))
            if (form->running())
                return form;
    return nullptr;
}

void UpdateTablesAndPictures(QWidget *owner)
{
    // The window of an earlier run would still show its counter and errors over this one.
    if (owner)
        for (TForm5 *earlier : owner->findChildren<TForm5 *>(Qt::FindDirectChildrenOnly))
            if (!earlier->running())
                delete earlier;
    auto *form = new TForm5(owner);
    form->setObjectName(QStringLiteral("Form5"));
    form->show();
    // The pointer becomes null when the window deletes itself on close, for example when the
    // program closes it mid-run.
    QPointer<TForm5> f(form);
    UpdateCallbacks callbacks;
    callbacks.entry = [f](int number, int count) {
        if (f)
            f->showEntry(number, count);
    };
    callbacks.transferStarted = [f](const QString &file, qint64 expected) {
        if (f)
            f->IdFTP1WorkBegin(file, expected);
    };
    callbacks.transfer = [f](qint64 received, qint64) {
        if (f)
            f->IdFTP1Work(received);
        // The transfer is never stopped through this callback; stopping goes through cancelled,
        // which the run also asks during transfers.
        return true;
    };
    callbacks.transferEnded = [f](const QString &) {
        if (f)
            f->IdFTP1WorkEnd();
    };
    callbacks.error = [f](const QString &line) {
        if (f)
            f->addError(line);
    };
    // A window that is gone counts as a cancel.
    callbacks.cancelled = [f] { return !f || f->cancelled(); };
    callbacks.cancelledWhileRunning = [f] { return !f || f->cancelledWhileRunning(); };

    UpdateTarget target = UpdateTarget::fromDMM(*DMM);
    TableAndPictureUpdate run(UpdateServer::fromDMM(*DMM), target, callbacks);
    // Blocks until the run ends; events are processed only inside the polls above.
    const UpdateOutcome outcome = run.UpdateTablesAndPictures(UpdateList);
    if (f)
        f->finish();
    if (!f || f->abandoned())
        return;
    const UpdateClosing closing = UpdateClosingMessage(outcome, DMM->LanguageID());
    // Success plays a sound and shows a warning, Cancelled shows a warning, and the other kinds,
    // Failed and NothingNew, are shown with ShowError.
    if (closing.kind == UpdateClosing::Success) {
        TDMM::PlaySound(QStringLiteral("Quilvesta_1"));
        ShowWarning(closing.text);
    } else if (closing.kind == UpdateClosing::Cancelled) {
        ShowWarning(closing.text);
    } else {
        ShowError(closing.text);
    }
}
