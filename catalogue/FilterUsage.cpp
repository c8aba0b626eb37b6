/*
 * A child window that lists the vehicles whose position columns hold one filter. The opener sets
 * FilterCode and up to two aplic column names, then calls FormActivate. FormActivate checks the
 * names against the sixteen positions, opens the dataset, labels position columns with their
 * captions and sizes each column from its stored width or its contents. Moving in the grid moves
 * the dataset's record; the button, Enter or a double-click opens that row's vehicle sheet. A
 * placement save writes each column's width, and the window deletes itself when closed.
 */
#include "catalogue/FilterUsage.h"

#include "ui_FilterUsage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/skins/SkinManager.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/VehicleSheet.h"

namespace UnitConsultaConversao3 {
// Registered under the key CONST_1 in this window's own string list in FormCreate, so the window's
// translation pass fills it.
QString CONST_1 = QStringLiteral("A posição de filtro \"%1\" não existe.");
}
using UnitConsultaConversao3::CONST_1;

namespace {

// Where the window opens in the main window's area, before its stored placement.
const QPoint kFirstTopLeft(0, 10);

// The key of a column's stored width is "col" plus the field name, e.g. field marca gives
// "colmarca", which keyPath then puts under the placement's path.
QString widthKey(const QString &field)
{
    return QStringLiteral("col") + field;
}

} // namespace

TFormConsultaConversao3::TFormConsultaConversao3(QWidget *parent) : QWidget(parent), ui(new Ui::TFormConsultaConversao3)
{
    ui->setupUi(this);
    FitGridRows(ui->DBGrid1);
    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("TFormConsultaConversao3\\"));
    FormPlacement1->setMinTrackSize(QSize(594, 430));
    ChildWindows::PrepareSubWindow(
        this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint,
        kFirstTopLeft);
    sSkinManager1 = new SkinManager(this);
    sSkinManager1->setObjectName(QStringLiteral("sSkinManager1"));
    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));

    ui->DBGrid1->horizontalHeader()->setSectionsClickable(false);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Lets eventFilter turn Enter in the grid into the open button.
    ui->DBGrid1->installEventFilter(this);

    // Saving the placement also saves the grid's column widths (FormPlacement1SavePlacement).
    connect(FormPlacement1, &FormPlacement::savedPlacement, this,
            &TFormConsultaConversao3::FormPlacement1SavePlacement);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao3::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao3::Button2Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormConsultaConversao3::DBGrid1DblClick);

    FormCreate();
}

TFormConsultaConversao3::~TFormConsultaConversao3() {}

void TFormConsultaConversao3::FormCreate()
{
    // Added before Translate runs, so this pass already fills CONST_1.
    Variables1->Add(QStringLiteral("CONST_1"), &CONST_1);
    AppContext::Translate(this);
    ADOQuery1APLIC = DMM->NewDataSet(this);
    ADOQuery1APLIC->setObjectName(QStringLiteral("ADOQuery1APLIC"));
    // The grid shows the dataset itself as its model, so grid row r is dataset record r + 1.
    ui->DBGrid1->setModel(ADOQuery1APLIC);
    // Moving in the grid moves the dataset, as a data-aware grid does.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The checks drop an invalid index and a row past the dataset's end, e.g. while it
                // is closed; setRecNo is 1-based, so grid row 0 becomes record 1.
                if (current.isValid() && ADOQuery1APLIC->active() && current.row() < ADOQuery1APLIC->rowCount())
                    ADOQuery1APLIC->setRecNo(current.row() + 1);
            });
    // Stays off until a search returns at least one row.
    ui->Button1->setEnabled(false);

    // The skin settings are copied from the application's skin manager, when there is one, while
    // this manager is inactive; it is turned on again either way.
    sSkinManager1->setActive(false);
    if (AppContext *context = AppContext::current(); context && context->skinManager()) {
        sSkinManager1->setSkinDirectory(context->skinManager()->skinDirectory());
        sSkinManager1->setSkinName(context->skinManager()->skinName());
    }
    sSkinManager1->setActive(true);
}

void TFormConsultaConversao3::FormActivate()
{
    SqlWaitCursor cursor;
    try {
        // The names come from the filter's data: only the sixteen position columns may stand in the text.
        QStringList columns;
        // Blank names are skipped, so a filter with only an aplic1 value is searched in one
        // column.
        for (const QString &name : {Aplic1Column, Aplic2Column}) {
            if (name.trimmed().isEmpty())
                continue;
            // An empty result means the name is not one of the sixteen positions; the error shows
            // the trimmed name in CONST_1.
            const QString column = CanonicalFilterTypeColumn(name);
            if (column.isEmpty())
                throw Exception(CONST_1.arg(name.trimmed()));
            columns << column;
        }
        // One row per vehicle, in the data language where it has a row of its own.
        CatalogueQueries::PrepareFilterUsage(ADOQuery1APLIC, FilterCode, columns, DMM->LanguageCurr());
        ADOQuery1APLIC->open();
    } catch (const std::exception &e) {
        ADOQuery1APLIC->close();
        ui->Button1->setEnabled(false);
        ShowError(UserErrorText(e));
        return;
    }
    // Making the first row current also moves the dataset to record 1 through the handler set up
    // in FormCreate, so the button acts on a row at once.
    ui->Button1->setEnabled(!ADOQuery1APLIC->isEmpty());
    if (!ADOQuery1APLIC->isEmpty())
        ui->DBGrid1->setCurrentIndex(ADOQuery1APLIC->index(0, 0));

    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    XmlFileStorage *storage = FormPlacement1->appStorage();
    // A column without a stored width takes what its title and rows need, never more than the grid.
    const int widest = qMax(width(), 594);
    for (int c = 0; c < ADOQuery1APLIC->columnCount(); ++c) {
        const QString field = ADOQuery1APLIC->fieldName(ADOQuery1APLIC->fieldOfColumn(c));
        // Position columns show their translated caption as title; other fields keep their own
        // label.
        const int position = FilterTypeIndex(field);
        if (position > 0)
            ADOQuery1APLIC->setDisplayLabel(field, FilterTypes[size_t(position - 1)].Caption);
        const QString key = FormPlacement1->keyPath(widthKey(field));
        // A missing key, or a stored value of 0 or less, counts as no stored width.
        const int stored = storage && storage->valueExists(key) ? storage->readInteger(key, 0) : 0;
        if (stored > 0) {
            header->resizeSection(c, stored);
        } else {
            ui->DBGrid1->resizeColumnToContents(c);
            header->resizeSection(c, qMin(header->sectionSize(c), widest));
        }
    }
    // The first size shows every column, as far as the MDI area allows; a stored size, applied
    // when the window is first shown, still wins.
    if (!isVisible())
        new FirstShowPlacer(this, [this](QWidget *) { widenToColumns(); });
}

// Widens the window so the grid shows its whole header. around is what the window needs beside the
// columns: the space outside the grid, two frames, a visible row header and one scroll bar. For
// example, a window 600 wide with a grid 560 wide, frame 1, no row header and a 16 px scroll bar
// gives around = 40 + 2 + 16 = 58. A 700 px header in a sub window 10 px wider than the widget
// then wants 768, capped at the MDI area's width.
void TFormConsultaConversao3::widenToColumns()
{
    QTableView *grid = ui->DBGrid1;
    // Activating the layout first makes the grid's width match the window's current size before it
    // is measured.
    if (layout())
        layout()->activate();
    const int around = width() - grid->width() + 2 * grid->frameWidth()
                       + (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0)
                       + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    QWidget *outer = ChildWindows::SubWindowOf(this);
    if (!outer)
        outer = this;
    int wanted = grid->horizontalHeader()->length() + around + (outer->width() - width());
    // The window is not yet where it opens: the area may have put it anywhere before that.
    if (const QWidget *area = MainMdiArea(); area && outer != this)
        wanted = qMin(wanted, area->width() - kFirstTopLeft.x());
    // The window only grows here; one already wide enough keeps its size.
    if (wanted > outer->width())
        outer->resize(wanted, outer->height());
    // Where the area is too narrow for the columns, they share the grid's width, as the
    // vehicle sheet's do, so every column shows.
    if (outer->layout())
        outer->layout()->activate();
    if (layout())
        layout()->activate();
    // room is the width the header gets inside the grid, without frames, row header and scroll
    // bar. In the example above a 560 grid leaves 542, so a 700 header is squeezed.
    const int room = grid->width() - (around - (width() - grid->width()));
    if (grid->horizontalHeader()->length() > room)
        TDMM::FitGridColumns(grid);
}

void TFormConsultaConversao3::Button1Click()
{
    openVehicleSheet();
}

void TFormConsultaConversao3::DBGrid1DblClick(const QModelIndex &index)
{
    if (index.isValid())
        openVehicleSheet();
}

void TFormConsultaConversao3::openVehicleSheet()
{
    TFormConsultaConversao4::OpenFromGrid(this, ui->DBGrid1, ADOQuery1APLIC);
}

void TFormConsultaConversao3::FormPlacement1SavePlacement()
{
    XmlFileStorage *storage = FormPlacement1->appStorage();
    // Nothing is written without a store or with a closed dataset, e.g. after a failed search, so
    // the widths stored earlier stay.
    if (!storage || !ADOQuery1APLIC->active())
        return;
    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    for (int c = 0; c < ADOQuery1APLIC->columnCount(); ++c) {
        const QString field = ADOQuery1APLIC->fieldName(ADOQuery1APLIC->fieldOfColumn(c));
        // Widths are keyed by field name, not by column number, so a width follows its field even
        // if the columns come in another order.
        storage->writeInteger(FormPlacement1->keyPath(widthKey(field)), header->sectionSize(c));
    }
}

void TFormConsultaConversao3::Button2Click()
{
    ChildWindows::CloseFormWindow(this);
}

void TFormConsultaConversao3::FormClose()
{
    // The dataset is freed with the window: the placement, saved after this, still needs its columns.
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this))
        sub->setAttribute(Qt::WA_DeleteOnClose);
    else
        setAttribute(Qt::WA_DeleteOnClose);
}

bool TFormConsultaConversao3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter are consumed, so the grid does not also act on them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormConsultaConversao3::keyPressEvent(QKeyEvent *event)
{
    // Keys the helper does not take, given the close button as its cancel button, go on to the
    // default handling.
    if (!ChildWindows::EscapePressesCancel(event, ui->Button2))
        QWidget::keyPressEvent(event);
}

void TFormConsultaConversao3::closeEvent(QCloseEvent *event)
{
    // FormClose runs first, so the delete-on-close flag is set before the close goes on.
    FormClose();
    QWidget::closeEvent(event);
    // Closing the MDI frame as well removes the frame that carries the delete-on-close flag set in
    // FormClose.
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this))
        sub->close();
}
