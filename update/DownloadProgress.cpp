/*
 * Shows the update's modal progress window and ties it to a TAutoUpdate through follow, which
 * installs callbacks for status, maximum and position. The window appears on the first status
 * text, scales maximum and position by the same right shift, and reports cancellation through the
 * return value of SetProgressPosition. A wait cursor is set when the window is built and restored
 * when it is destroyed.
 */
#include "update/DownloadProgress.h"

#include "ui_DownloadProgress.h"

#include <QApplication>
#include <QStyle>

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowTools.h"

#include "update/AutoUpdate.h"

QPointer<TfrmAtualizando> frmAtualizando;

TfrmAtualizando::TfrmAtualizando(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint),
      ui(new Ui::TfrmAtualizando)
{
    ui->setupUi(this);
    setModal(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));
    // A 0..1 range until SetProgressMax supplies the real maximum.
    ui->ProgressBar1->setRange(0, 1);
    connect(ui->btnCancelar, &QPushButton::clicked, this, &TfrmAtualizando::btnCancelarClick);
    FormCreate();
}

TfrmAtualizando::~TfrmAtualizando()
{
    // FormDestroy: the default cursor again.
    QApplication::restoreOverrideCursor();
}

void TfrmAtualizando::FormCreate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(ApplicationTitle());
    static const char *const cancel[] = {"Cancelar", "Cancel", "Cancelar"};
    const int lang = DMM ? DMM->LanguageID() : 0;
    // Indices 1 and 2 pick English and Spanish; any other language, or no DMM, gives the
    // Portuguese text.
    ui->btnCancelar->setText(QString::fromUtf8(cancel[lang == 1 || lang == 2 ? lang : 0]));
}

void TfrmAtualizando::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
    // FormShow runs once the show is over: events processed inside it can leave the X window
    // at its size from before the layout.
}

void TfrmAtualizando::FormShow()
{
    QCoreApplication::processEvents();
}

void TfrmAtualizando::SetProgressMax(qint64 value)
{
    m_shift = ProgressShift(value);
    ui->ProgressBar1->setRange(0, int(qMax<qint64>(1, value >> m_shift)));
}

void TfrmAtualizando::SetStatusText(const QString &text)
{
    StatusText = text;
    ui->Label1->setText(text);
    QCoreApplication::processEvents();
}

bool TfrmAtualizando::SetProgressPosition(qint64 value)
{
    // Clamped to the bar's maximum, so a transfer larger than announced keeps the bar full instead
    // of going past its range.
    ui->ProgressBar1->setValue(int(qMin<qint64>(value >> m_shift, ui->ProgressBar1->maximum())));
    QCoreApplication::processEvents();
    return !m_cancelled;
}

void TfrmAtualizando::btnCancelarClick()
{
    m_cancelled = true;
    ui->btnCancelar->setEnabled(false);
}

// The dialog is not closed here; the flag makes the next progress call return false, which cancels
// the download.
void TfrmAtualizando::reject()
{
    // Esc and the title bar's close button cancel as the button does; the window goes with
    // the download.
    btnCancelarClick();
}

void TfrmAtualizando::follow(TAutoUpdate &updater)
{
    // Each callback holds a guarded pointer, so once the window is gone status and maximum are
    // ignored and progress returns false, cancelling the transfer.
    QPointer<TfrmAtualizando> self(this);
    updater.OnStatus = [self](const QString &text) {
        if (!self)
            return;
        if (!self->isVisible()) {
            self->show();
            self->FormShow();
        }
        self->SetStatusText(text);
    };
    updater.OnProgressMax = [self](qint64 maximum) {
        if (self)
            self->SetProgressMax(maximum);
    };
    updater.OnProgress = [self](qint64 position) { return self && self->SetProgressPosition(position); };
}
