/*
 * Builds a progress dialog in code. CreateProgress places two bold centred labels, a bar and an
 * optional Cancel button on a fixed 148-pixel-high TLoadProgress, then centres it on the primary
 * screen. Cancel stops no work by itself: it only sets Cancelled, which the caller reads while it
 * works. Escape is swallowed, and closing the dialog marks it for deletion.
 */
#include "core/Progress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

QString ProgressCancelCaption = QStringLiteral("Cancelar");

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without system buttons.
TLoadProgress::TLoadProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{}

void TLoadProgress::btnCancelClick()
{
    Cancelled = true;
}

void TLoadProgress::FormClose(QCloseEvent *event)
{
    Q_UNUSED(event);
    // Set at close time, so a dialog that is only hidden is not freed.
    setAttribute(Qt::WA_DeleteOnClose, true);
}

void TLoadProgress::closeEvent(QCloseEvent *event)
{
    FormClose(event);
    QDialog::closeEvent(event);
}

void TLoadProgress::keyPressEvent(QKeyEvent *event)
{
    // Escape would only hide the dialog while its caller keeps working behind it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// Labels start at x 1 and are width - 10 wide, never below 0; with width 300 that is 290 pixels.
QLabel *makeLabel(TLoadProgress *form, const char *name, int width, int top)
{
    auto *label = new QLabel(form);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(1, top, qMax(0, width - 10), 18);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(9);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TLoadProgress *CreateProgress(int width, const QString &caption, bool withCancel)
{
    auto *form = new TLoadProgress(nullptr);
    form->setObjectName(QStringLiteral("LoadProgress"));
    form->setWindowTitle(caption);
    form->setFixedSize(width, 148);

    form->XLabel = makeLabel(form, "XLabel", width, 18);
    form->YLabel = makeLabel(form, "YLabel", width, 40);

    form->PB = new QProgressBar(form);
    form->PB->setObjectName(QStringLiteral("PB"));
    // With Cancel the bar shrinks to make room. For width 300 the button sits at x 206, and the
    // bar runs from 7 to 187 (width 180).
    int barWidth = width - 2;
    if (withCancel) {
        form->btnCancel = new QPushButton(ProgressCancelCaption, form);
        form->btnCancel->setObjectName(QStringLiteral("btnCancel"));
        form->btnCancel->setGeometry(width - 94, 88, 75, 25);
        QObject::connect(form->btnCancel, &QPushButton::clicked, form, &TLoadProgress::btnCancelClick);
        barWidth = width - 120;
    }
    form->PB->setGeometry(7, 88, qMax(0, barWidth), 16);
    form->PB->setTextVisible(false);
    form->PB->setValue(0);

    // Centred on the available area of the primary screen; with no screen the dialog keeps Qt's
    // default position.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(width / 2, 148 / 2));
    }
    form->Cancelled = false;
    return form;
}
