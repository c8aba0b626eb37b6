#include "core/FormEnter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMetaType>
#include <QPushButton>
#include <QShowEvent>
#include <QVariant>

#include "core/WindowTools.h"

TEMFForm::TEMFForm(QWidget *parent) : QDialog(parent)
{
    setFont(QFont(QStringLiteral("Arial"), 9));
    // Descendants that never override FormCreate still get the Enter rules.
    TEMFForm::FormCreate();
}

TEMFForm::~TEMFForm()
{
    qApp->removeEventFilter(this);
}

void TEMFForm::SetDOSEmulation(bool value)
{
    FDOSEmulation = value;
}

QMdiSubWindow *TEMFForm::MdiSubWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TEMFForm::FormCreate()
{
    // Key events reach the focused control first; watching the application lets the form
    // see Enter before the control does, whatever depth the control sits at. Installing
    // again only moves the filter to the front.
    qApp->installEventFilter(this);
}

void TEMFForm::FormShow()
{
    QMetaObject::invokeMethod(this, "WMUser1", Qt::QueuedConnection);
}

void TEMFForm::WMUser1()
{
    repaint();
}

void TEMFForm::FormClose(QCloseEvent *event)
{
    Q_UNUSED(event);
    if (QMdiSubWindow *sub = MdiSubWindow())
        sub->setAttribute(Qt::WA_DeleteOnClose, true);
}

void TEMFForm::showEvent(QShowEvent *event)
{
    // QDialog centres a window on its parent or the screen; inside a sub-window that
    // placement would fight the sub-window's layout.
    if (isWindow())
        QDialog::showEvent(event);
    else
        QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_formClosedRun = false;
        FormShow();
        KeepRadioGroupsTogether(this);
    }
}

void TEMFForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    FormClose(event);
    if (!event->isAccepted())
        return;
    runFormClosed();
    QMdiSubWindow *sub = MdiSubWindow();
    if (!sub) {
        QDialog::closeEvent(event);
        return;
    }
    QWidget::closeEvent(event);
    // close() called on the form itself must take the sub-window with it; when the
    // sub-window started the close this call returns at once.
    sub->close();
}

void TEMFForm::done(int result)
{
    // Esc and accept() end a dialog without a close event.
    runFormClosed();
    QDialog::done(result);
}

void TEMFForm::runFormClosed()
{
    if (m_formClosedRun)
        return;
    m_formClosedRun = true;
    FormClosed();
}

void TEMFForm::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject() the dialog and leave an empty sub-window behind.
    if (!isWindow() && event->key() == Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TEMFForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *receiver = qobject_cast<QWidget *>(watched);
    if (!receiver)
        return false;
    // A key the control ignored travels on to its parents; act on its first delivery only.
    if (receiver != QApplication::focusWidget() && receiver != receiver->window()->focusWidget())
        return false;
    // Only the innermost form of the control's own window handles it.
    for (QWidget *w = receiver; w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TEMFForm *>(w)) {
            if (form != this)
                return false;
            return CMDialogKey(receiver, key);
        }
        if (w->isWindow())
            return false;
    }
    return false;
}

bool TEMFForm::CMDialogKey(QWidget *receiver, QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = !(mods & (Qt::AltModifier | Qt::ControlModifier));

    if (FDOSEmulation && plain) {
        const QVariant tabOnEnter = receiver->property("TabOnEnter");
        if (tabOnEnter.metaType().id() == QMetaType::Bool && tabOnEnter.toBool())
            return false;
    }
    if (!FDOSEmulation)
        return false;

    // Push buttons (the button class) take Enter and are pressed; check boxes and radio
    // buttons are ordinary controls here.
    if (auto *button = qobject_cast<QPushButton *>(receiver)) {
        if (mods == Qt::NoModifier && button->isEnabled()) {
            button->click();
            return true;
        }
        return false;
    }
    if (!plain)
        return false;
    // A move by key as Tab is: the styles then draw the focus, as they do after Tab.
    receiver->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    focusNextPrevChild(!(mods & Qt::ShiftModifier));
    return true;
}
