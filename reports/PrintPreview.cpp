/*
 * Shows a report's pages one at a time: a PageRenderer draws the page into a QLabel inside the
 * scroll area. A file-wide hash maps each report to its open preview; the constructor adds the
 * entry as its last step and the destructor removes it. The constructor wires the buttons, then
 * calls FormCreate, which builds the placement and the key filter, then prepare, which makes the
 * renderer and shows page 1. The stored placement is restored once, on the first show or
 * activation, and saved once, on close or reject. runPreview, registered as the report previewer,
 * builds the preview under a status window and runs it modally.
 */
#include "reports/PrintPreview.h"

#include "ui_PrintPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "reports/PrintGlobals.h"
#include "reports/PrintStatus.h"

using namespace report;

namespace {

// Keyed by the report's address; PreviewOf returns null for a report with no entry.
QHash<const Report *, TppPrintPreview1 *> &openPreviews()
{
    static QHash<const Report *, TppPrintPreview1 *> previews;
    return previews;
}

} // namespace

TppPrintPreview1::TppPrintPreview1(Report &report, QWidget *parent)
    : QDialog(parent),
      ui(new Ui::TppPrintPreview1),
      m_report(report)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("PageView"));
    ui->ppViewer1->setWidget(m_pageView);
    ui->ppViewer1->setBackgroundRole(QPalette::Dark);
    // Gives each navigation button a style icon and a tooltip in the report's language.
    const Language l = report.language();
    const struct {
        QAbstractButton *button;
        QStyle::StandardPixmap icon;
        Text hint;
    } buttons[] = {
        {ui->spbPreviewPrint, QStyle::SP_DialogSaveButton, Text::Print},
        {ui->spbPreviewFirst, QStyle::SP_MediaSkipBackward, Text::FirstPage},
        {ui->spbPreviewPrior, QStyle::SP_MediaSeekBackward, Text::PriorPage},
        {ui->spbPreviewNext, QStyle::SP_MediaSeekForward, Text::NextPage},
        {ui->spbPreviewLast, QStyle::SP_MediaSkipForward, Text::LastPage},
    };
    for (const auto &b : buttons) {
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setToolTip(packText(l, b.hint));
    }
    // Asks for the theme icon with the style icon just set as the fallback, so this line must
    // follow the loop.
    ui->spbPreviewPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), ui->spbPreviewPrint->icon()));
    ui->spbPreviewPrint->setText(packText(l, Text::Print));
    ui->spbPreviewClose->setText(packText(l, Text::Close));
    connect(ui->spbPreviewPrint, &QToolButton::clicked, this, &TppPrintPreview1::spbPreviewPrintClick);
    // showPage clamps its argument, so Prior on the first page and Next on the last stay in range.
    connect(ui->spbPreviewFirst, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(ui->spbPreviewPrior, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(ui->spbPreviewNext, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(ui->spbPreviewLast, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    connect(ui->spbPreviewClose, &QPushButton::clicked, this, &QWidget::close);
    // FormCreate must come before prepare, because prepare sets the storage path on the placement
    // that FormCreate makes. The hash entry is added last, so a constructor that throws leaves no
    // entry behind.
    FormCreate();
    prepare();
    openPreviews().insert(&m_report, this);
}

TppPrintPreview1::~TppPrintPreview1()
{
    openPreviews().remove(&m_report);
}

TppPrintPreview1 *TppPrintPreview1::PreviewOf(const Report &report)
{
    return openPreviews().value(&report);
}

void TppPrintPreview1::FormCreate()
{
    // Restore and save are called explicitly from Activate and FormClose, with rbStorage as the
    // store.
    m_placement = new FormPlacement(this, this);
    m_placement->setObjectName(QStringLiteral("FormPlacement"));
    m_placement->setAppStorage(rbStorage);
    m_placement->setActive(false);
    m_placement->setMinTrackSize(QSize(640, 480));
    connect(m_placement, &FormPlacement::restoredPlacement, this, &TppPrintPreview1::FormPlacement1RestorePlacement);
    ui->spbPreviewPrint->setVisible(rbPreviewPrintButton);
    // Key preview: the window sees every key before the control that has the focus.
    installEventFilter(this);
    // Each child that exists at this point gets the filter, so FormKeyDown sees the keys whichever
    // child has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void TppPrintPreview1::prepare()
{
    m_renderer = std::make_unique<PageRenderer>(m_report);
    const QString doc = m_report.printerSetup().documentName;
    setWindowTitle(doc);
    // For a document named "Pedidos" the path is "Pedidos\Previa"; without a name every such
    // preview shares "Previas\Previa".
    m_placement->setAppStoragePath(doc.isEmpty() ? QStringLiteral("Previas\\Previa")
                                                 : doc + QStringLiteral("\\Previa"));
    if (!rbStorage)
        setWindowState(windowState() | Qt::WindowMaximized);
    showPage(1);
}

int TppPrintPreview1::pageCount() const
{
    return m_renderer->pageCount();
}

void TppPrintPreview1::showPage(int page)
{
    // With 5 pages, 7 becomes 5 and 0 becomes 1. With 0 pages the range is 1..1, and a blank page
    // of the renderer's page size is shown.
    page = std::clamp(page, 1, std::max(1, pageCount()));
    m_page = page;
    const QImage image =
        pageCount() > 0 ? m_renderer->pageImage(page, logicalDpiY()) : blankPage(m_renderer->pageSize(), logicalDpiY());
    m_pageView->setPixmap(QPixmap::fromImage(image));
    m_pageView->resize(image.size());
    // Each new page starts scrolled to its top.
    ui->ppViewer1->verticalScrollBar()->setValue(0);
    ui->lblStatus->setText(packText(m_report.language(), Text::PageNoDesc).arg(page).arg(pageCount()));
    // The buttons go grey at the ends; with 0 pages, Next and Last stay disabled because 1 < 0 is
    // false.
    ui->spbPreviewFirst->setEnabled(page > 1);
    ui->spbPreviewPrior->setEnabled(page > 1);
    ui->spbPreviewNext->setEnabled(page < pageCount());
    ui->spbPreviewLast->setEnabled(page < pageCount());
}

void TppPrintPreview1::showEvent(QShowEvent *event)
{
    // The placement comes back before the window is first on screen.
    if (!m_placed)
        Activate();
    QDialog::showEvent(event);
    FormShow();
}

bool TppPrintPreview1::event(QEvent *event)
{
    // Activation may come before or after the first show; the m_placed guard in Activate makes
    // only the first call count.
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QDialog::event(event);
}

void TppPrintPreview1::Activate()
{
    // The stored placement is taken once: coming back to the window must not undo the size
    // and place the user has given it since.
    if (m_placed)
        return;
    m_placed = true;
    if (rbStorage)
        m_placement->restorePlacement();
    setWindowTitle(m_report.printerSetup().documentName);
}

void TppPrintPreview1::FormPlacement1RestorePlacement()
{
    XmlFileStorage *store = m_placement->appStorage();
    // A default of -1 means no window state is stored yet, which is the first preview for this
    // document, so the whole window is fitted to the usable screen.
    if (store && store->readInteger(m_placement->keyPath(QLatin1String(FormPlacement::KeyState)), -1) == -1) {
        // The whole window, frame included, covers the usable screen.
        const QRect area(0, 0, UsableScreenWidth(), UsableScreenHeight());
        PlaceWithFrame(this, [area](const QMargins &frame) { return area.marginsRemoved(frame); });
    }
}

void TppPrintPreview1::FormShow()
{
    raise();
    activateWindow();
}

void TppPrintPreview1::FormClose()
{
    // closeEvent and reject can both run for one close; the guard saves the placement only once.
    if (m_closed)
        return;
    m_closed = true;
    if (rbStorage)
        m_placement->savePlacement();
}

void TppPrintPreview1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TppPrintPreview1::reject()
{
    FormClose();
    QDialog::reject();
}

bool TppPrintPreview1::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in widgets of this preview's window are handled; everything else goes on to
    // the base filter.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        bool handled = false;
        FormKeyDown(static_cast<QKeyEvent *>(event), &handled);
        if (handled)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TppPrintPreview1::FormKeyDown(QKeyEvent *key, bool *handled)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    QScrollBar *vertical = ui->ppViewer1->verticalScrollBar();
    QScrollBar *horizontal = ui->ppViewer1->horizontalScrollBar();
    const QSize visible = ui->ppViewer1->viewport()->size();
    *handled = true;
    switch (key->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_F9:
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageDown:
        if (m_page < pageCount())
            showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        if (m_page > 1)
            showPage(m_page - 1);
        return;
    case Qt::Key_Down:
        // Scrolls by a whole viewport: with a 600-pixel high view, Down adds 600 to the value, and
        // the scroll bar keeps the value within its range.
        vertical->setValue(vertical->value() + visible.height());
        return;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - visible.height());
        return;
    case Qt::Key_End:
        if (ctrl)
            showPage(pageCount());
        return;
    case Qt::Key_Home:
        if (ctrl)
            showPage(1);
        return;
    case Qt::Key_Left:
        if (!ctrl)
            horizontal->setValue(horizontal->value() - visible.width());
        return;
    case Qt::Key_Right:
        if (!ctrl)
            horizontal->setValue(horizontal->value() + visible.width());
        return;
    default:
        *handled = false;
    }
}

void TppPrintPreview1::spbPreviewPrintClick()
{
    // The pack's print from the preview: its print dialog (when the report asks for one),
    // then the device chosen there.
    const QString device = m_report.deviceType;
    // The print always goes to the printer; the report's own device type is put back afterwards,
    // and a std::exception from the print is shown as an error instead of leaving this slot.
    m_report.deviceType = QStringLiteral("Printer");
    try {
        m_report.print();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    m_report.deviceType = device;
}

namespace {

// Parents the preview to the active window of the moment. When the count is cancelled no preview
// is shown; after exec the unique_ptr destroys the preview, which removes its hash entry.
void runPreview(Report &report)
{
    // The preview counts the pages first, which takes seconds on a large report: the status
    // window stands meanwhile, and its Cancel ends the preview before it opens.
    QWidget *parent = QApplication::activeWindow();
    std::unique_ptr<TppPrintPreview1> preview;
    if (!CountWithStatus(report, [&] { preview = std::make_unique<TppPrintPreview1>(report, parent); }))
        return;
    preview->exec();
}

} // namespace

void RegisterPreviewer()
{
    Report::setPreviewerClass(runPreview);
}

void UnregisterPreviewer()
{
    Report::setPreviewerClass(nullptr);
}
