/*
 * A search list for MDI children. The window opens collapsed to its search panel. Button1Click
 * turns the typed text and the chosen match option into a LIKE pattern, binds it to the statement,
 * opens ClientDataSet1, and ShowSearchResults grows the window to show the grid. A title click
 * sorts, and a second click on the same column reverses the order. FormStorage1 keeps the sort,
 * and also the column widths when AutoFitColumns is off. RefreshList reopens the rows after an
 * edit and finds the same row again. FormCreate must run before the other methods, because it
 * creates the dataset they use.
 */
#include "catalogue/MaintenanceListBase.h"

#include "ui_MaintenanceListBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/os/Os.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"
#include "catalogue/QuestionBox.h"

namespace {

// The least height of the collapsed window; collapsedHeight raises it when the search panel needs
// more.
constexpr int kCollapsedHeight = 150;

// A text with exactly two "/" that reads as a date in the user's short format.
bool isDate(const QString &text)
{
    // Only a text with exactly two slashes is tried. It is read with the user's short format
    // first, then day-first with a four-digit or a two-digit year. "13/5/2020" passes through
    // d/M/yyyy whatever the locale is.
    if (text.count(QLatin1Char('/')) != 2)
        return false;
    const QLocale locale = os::userLocale();
    for (const QString &format :
         {locale.dateFormat(QLocale::ShortFormat), QStringLiteral("d/M/yyyy"), QStringLiteral("d/M/yy")})
        if (locale.toDate(text.trimmed(), format).isValid())
            return true;
    return false;
}

} // namespace

// The result is AskYesNo's answer to the delete question; the dbNavBtnDeleteClick below ignores
// it.
bool ConfirmDelete()
{
    return AskYesNo(false, DialogTexts::CONST_CONFIRM, CONST_CONFEXCLUSAO);
}

// Only an Exception from writes is caught: it is shown to the user and gives false. Any other
// exception type passes through to the caller.
bool WriteChange(const std::function<void()> &writes)
{
    try {
        writes();
    } catch (const Exception &e) {
        ShowError(UserErrorText(e));
        return false;
    }
    return true;
}

// A reload that fails is only logged, so a change that has already been saved is not reported to
// the user as failed.
void RefreshAfterChange(TFormBase *list, bool changeSaved)
{
    if (!list || !changeSaved)
        return;
    try {
        list->RefreshList();
    } catch (const Exception &e) {
        qWarning("The list %s could not be read again: %s", qPrintable(list->objectName()), qPrintable(e.message()));
    }
}

TFormBase::TFormBase(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormBase)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // TitleHeader replaces the grid's header, so the bold sort column and the title clicks go
    // through m_header.
    m_header = new TitleHeader(ui->DBGrid1);
    ui->DBGrid1->setHorizontalHeader(m_header);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(ui->DBGrid1->fontMetrics().height() + 6);
    ui->DBGrid1->verticalHeader()->setFixedWidth(12);
    // The selection stays visible while another window is active.
    QPalette palette = ui->DBGrid1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ui->DBGrid1->setPalette(palette);

    FormStorage1 = new FormStorage(this, this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    if (AppContext *context = AppContext::current())
        FormStorage1->setAppStorage(context->userSettings());
    // The storage stays off until SetUpList gives it this list's key path, so nothing is read or
    // written under an unset path.
    FormStorage1->setActive(false);
    FormStorage1->setOptions(FormPlacement::Location | FormPlacement::Size);
    connect(FormStorage1, &FormPlacement::restoredPlacement, this, &TFormBase::FormStorage1RestorePlacement);
    connect(FormStorage1, &FormPlacement::savedPlacement, this, &TFormBase::FormStorage1SavePlacement);
    ChildWindows::PrepareSubWindow(
        this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
        QPoint(0, 0));

    connect(ui->Button1, &QPushButton::clicked, this, &TFormBase::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormBase::Button2Click);
    // The four move buttons share one handler, which tells them apart by the button it is passed.
    for (QToolButton *b : {ui->dxBarButton1, ui->dxBarButton2, ui->dxBarButton3, ui->dxBarButton4})
        connect(b, &QToolButton::clicked, this, [this, b] { dxBarButton1Click(b); });
    connect(ui->dbNavBtnNew, &QToolButton::clicked, this, [this] { dbNavBtnNewClick(ui->dbNavBtnNew); });
    // New and Change share dbNavBtnNewClick; the button passed to it tells which one was pressed.
    connect(ui->dbNavBtnEdit, &QToolButton::clicked, this, [this] { dbNavBtnNewClick(ui->dbNavBtnEdit); });
    connect(ui->dbNavBtnDelete, &QToolButton::clicked, this, [this] { dbNavBtnDeleteClick(ui->dbNavBtnDelete); });
    connect(m_header, &QHeaderView::sectionClicked, this, &TFormBase::DBGrid1TitleClick);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A width is recorded only for a user resize while rows are shown and columns are not
        // auto-fitted. The list is padded with -1 first, so resizing section 3 into an empty list
        // gives [-1, -1, -1, w], and applyColumnWidths skips each -1.
        if (!AutoFitColumns && ClientDataSet1 && ClientDataSet1->active()) {
            while (m_columnWidths.size() <= section)
                m_columnWidths << -1;
            m_columnWidths[section] = size;
        }
    });
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFormBase::DBGridEH1DblClick);
}

TFormBase::~TFormBase()
{
    // The afterOpen hook captures this, so it is cleared; an open after the window has gone does
    // not call back into it.
    if (ClientDataSet1)
        ClientDataSet1->afterOpen = nullptr;
}

QTableView *TFormBase::grid() const
{
    return ui->DBGrid1;
}

QObject *TFormBase::editButton() const
{
    return ui->dbNavBtnEdit;
}

int TFormBase::EmphasizedColumnIndex() const
{
    return m_header->boldSection();
}

void TFormBase::FormCreate()
{
    TEMFForm::FormCreate();
    // Auto-fitted columns are the default, so FormStorage1RestorePlacement skips the stored widths
    // unless a list turns this off.
    AutoFitColumns = true;
    AppContext::Translate(this);
    // 0 means not measured yet; FormShow and LblEdit1Change measure it when they need it.
    CollapsedHeight = 0;
    ui->Panel1->setProperty("Tag", ui->Panel1->sizeHint().height());
    ui->dxBarButton1->setToolTip(CONST_PR1);
    ui->dxBarButton2->setToolTip(CONST_RA);
    ui->dxBarButton3->setToolTip(CONST_PR2);
    ui->dxBarButton4->setToolTip(CONST_UR);
    ui->dbNavBtnNew->setToolTip(RemoveAmpersands(CONST_INS));
    ui->dbNavBtnDelete->setToolTip(RemoveAmpersands(CONST_EXC));
    ui->dbNavBtnEdit->setToolTip(RemoveAmpersands(CONST_ALT));
    ui->RadioButton1->setText(CONST_INI);
    ui->RadioButton2->setText(CONST_CONT);
    ui->RadioButton3->setText(CONST_TERM);
    ui->RadioButton4->setText(CONST_EXAT);
    ui->Button1->setText(CONST_PESQ);
    ui->Button2->setText(CONST_FECH);
    // The dataset and its hooks are created once, so running FormCreate again does not double
    // them.
    if (!ClientDataSet1) {
        ClientDataSet1 = DMM->NewDataSet(this);
        ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
        ClientDataSet1->afterOpen = [this] { ADOQuery1AfterOpen(); };
        BindGridToDataSet(ui->DBGrid1, ClientDataSet1);
        // The rows that arrive after the first ones count too.
        connect(ClientDataSet1, &QAbstractItemModel::rowsInserted, this,
                [this] { ListRowCount = ClientDataSet1->rowCount(); });
    }
    SortColumnIndex = 0;
    SortText.clear();
    TitleClickEnabled = true;
    ui->LblEdit1->clear();
    // The rights decide which edit buttons exist. Whether they are enabled waits for rows, as
    // enableButtons decides.
    ui->dbNavBtnNew->setVisible(DMM->PermiteInclusao());
    ui->dbNavBtnDelete->setVisible(DMM->PermiteExclusao());
    ui->dbNavBtnEdit->setVisible(DMM->PermiteAlteracao());
    for (QToolButton *b : {ui->dxBarButton1, ui->dxBarButton2, ui->dxBarButton3, ui->dxBarButton4})
        b->setEnabled(false);
    ui->dbNavBtnEdit->setEnabled(false);
    ui->dbNavBtnDelete->setEnabled(false);
}

void TFormBase::FormShow()
{
    TEMFForm::FormShow();
    // Each show starts collapsed, with the window height fixed at the search panel's height.
    ui->DBGrid1->hide();
    CollapsedHeight = collapsedHeight();
    setWindowHeight(CollapsedHeight);
    setHeightLimits(CollapsedHeight, CollapsedHeight);
}

int TFormBase::collapsedHeight() const
{
    // The designed height, or what the search panel needs in this font and language.
    return std::max(kCollapsedHeight, ui->Panel1->sizeHint().height());
}

void TFormBase::FormClose(QCloseEvent *event)
{
    TEMFForm::FormClose(event);
    if (ClientDataSet1)
        ClientDataSet1->close();
}

// The storage path is "T", the name and a backslash, so "Clientes" stores under "TClientes\". The
// placement is kept per list only from this call on.
void TFormBase::SetUpList(const QString &name, const QString &caption, const QString &label, int width, bool fixedWidth)
{
    setObjectName(name);
    setWindowTitle(caption);
    ui->el_LblEdit1->setText(label);
    FormStorage1->setAppStoragePath(QLatin1Char('T') + name + QLatin1Char('\\'));
    FormStorage1->setActive(true);
    setMinimumWidth(width);
    // A fixed width gives the same minimum and maximum, so the window cannot be widened.
    if (fixedWidth)
        setMaximumWidth(width);
    resize(width, height());
}

void TFormBase::setHeightLimits(int minimum, int maximum)
{
    setMinimumHeight(minimum);
    setMaximumHeight(maximum);
    // The subwindow's frame is its height minus this widget's height, with a negative frame taken
    // as 0. A sub of 180 around a form of 150 gives a frame of 30, so limits of 150..150 become
    // 180..180 on the sub.
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this)) {
        const int frame = sub->height() - height();
        sub->setMinimumHeight(minimum + std::max(frame, 0));
        sub->setMaximumHeight(maximum + std::max(frame, 0));
    }
}

void TFormBase::setWindowHeight(int h)
{
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this)) {
        // The frame is measured before anything changes, and all limits are lifted so the old
        // fixed height cannot clamp the resize. Callers then set the new limits.
        const int frame = std::max(sub->height() - height(), 0);
        sub->setMaximumHeight(QWIDGETSIZE_MAX);
        sub->setMinimumHeight(0);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        sub->resize(sub->width(), h + frame);
    }
    resize(width(), h);
}

void TFormBase::FocusSearchEdit()
{
    // When the edit cannot take the focus, the first visible, enabled, focusable child of Panel2
    // takes it, in findChildren order.
    if (ui->LblEdit1->isVisible() && ui->LblEdit1->isEnabled())
        ui->LblEdit1->setFocus();
    else
        for (QWidget *w : ui->Panel2->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus();
                break;
            }
}

void TFormBase::Button1Click()
{
    QWidget *area = MainMdiArea();
    // The room for the expanded list is the MDI area's height, or the usable screen height without
    // one, less 5, and less the toolbar when it is visible.
    AvailableHeight = (area ? area->height() : UsableScreenHeight()) - 5;
    if (ui->ToolBar1->isVisible())
        AvailableHeight -= ui->ToolBar1->height();
    FocusSearchEdit();

    QString pattern;
    if (ui->LblEdit1->isVisible()) {
        QString text = ui->LblEdit1->text();
        // An empty text searches with "contains", so "%%" matches every row.
        if (text.isEmpty())
            ui->RadioButton2->setChecked(true);
        text.remove(QLatin1Char('"'));
        // A date chooses the exact option; otherwise "abc" gives "abc%" (starts), "%abc%"
        // (contains), "%abc" (ends) or "abc" (exact).
        if (isDate(text))
            ui->RadioButton4->setChecked(true);
        if (ui->RadioButton1->isChecked())
            pattern = text + QLatin1Char('%');
        else if (ui->RadioButton2->isChecked())
            pattern = QLatin1Char('%') + text + QLatin1Char('%');
        else if (ui->RadioButton3->isChecked())
            pattern = QLatin1Char('%') + text;
        else
            pattern = text;
    }

    // The dataset is closed before the parameters change. When the open fails, the error is shown
    // and the window keeps its current height with no rows.
    ClientDataSet1->close();
    SetSearchParams(pattern);
    // The statement gives the rows in the list's order: the first are shown without waiting
    // for the rest or for a sort.
    TDMM::SortClientDataSetOnOpen(ClientDataSet1, SortText);
    try {
        const SqlWaitCursor wait;
        ClientDataSet1->open();
    } catch (const Exception &e) {
        ShowError(UserErrorText(e));
        return;
    }
    ShowSearchResults();
}

void TFormBase::SetSearchParams(const QString &pattern)
{
    // Every parameter is bound, so what is typed reaches the statement only as a value;
    // "%" and "_" keep their meaning as patterns.
    for (const QString &name : ClientDataSet1->paramNames()) {
        // A parameter named IDLang, in any case, gets the current language. Every other parameter
        // gets the same pattern, so a statement that searches two columns binds both.
        if (name.compare(QLatin1String("IDLang"), Qt::CaseInsensitive) == 0)
            ClientDataSet1->setParam(name, DMM->LanguageCurr());
        else
            ClientDataSet1->setParam(name, pattern);
    }
}

void TFormBase::ADOQuery1AfterOpen()
{
    // Everything is disabled first, so an empty or inactive result leaves no button enabled.
    for (QToolButton *b : {ui->dxBarButton1, ui->dxBarButton2, ui->dxBarButton3, ui->dxBarButton4})
        b->setEnabled(false);
    ui->dbNavBtnEdit->setEnabled(false);
    ui->dbNavBtnDelete->setEnabled(false);
    if (!ClientDataSet1->active())
        return;
    // The rows read so far: the rest may still be on their way.
    ListRowCount = ClientDataSet1->rowCount();
    if (ListRowCount > 0) {
        // The rows are sorted and the cursor moved to the first only when rows came.
        TDMM::SortClientDataSet(ClientDataSet1, SortText);
        ClientDataSet1->first();
    }
    enableButtons();
}

void TFormBase::enableButtons()
{
    // Edit and Delete need both rows and their right; the four move buttons need only rows.
    const bool rows = ClientDataSet1->active() && ListRowCount > 0;
    ui->dbNavBtnEdit->setEnabled(DMM->PermiteAlteracao() && rows);
    ui->dbNavBtnDelete->setEnabled(DMM->PermiteExclusao() && rows);
    for (QToolButton *b : {ui->dxBarButton1, ui->dxBarButton2, ui->dxBarButton3, ui->dxBarButton4})
        b->setEnabled(rows);
}

void TFormBase::ShowSearchResults()
{
    // No rows: a beep, then LblEdit1Change closes the dataset and collapses the window, and the
    // focus goes back to the search.
    if (!ClientDataSet1->active() || ListRowCount <= 0) {
        os::beep();
        LblEdit1Change();
        FocusSearchEdit();
        return;
    }
    // The window grows only from the collapsed state, so a refresh keeps the height the user
    // chose.
    if (ui->DBGrid1->isHidden()) {
        QWidget *outer = ChildWindows::SubWindowOf(this);
        const int top = outer ? outer->y() : 0;
        const int frame = outer ? std::max(outer->height() - height(), 0) : 0;
        // For example, AvailableHeight 700, top 40 and frame 30 give 700 - 40 - 20 - 30 = 610, so
        // the height is 610 with limits 305..610. The result never drops below the collapsed
        // height.
        const int maximum = std::max(AvailableHeight - top - 20 - frame, CollapsedHeight);
        setWindowHeight(maximum);
        setHeightLimits(maximum / 2, maximum);
    }
    ui->DBGrid1->show();
    ui->DBGrid1->setFocus();
    if (AutoFitColumns) {
        // Auto-fit starts from the designed widths, which FitGridColumns then fits to the grid.
        m_header->setSectionResizeMode(QHeaderView::Fixed);
        for (int i = 0; i < DesignColumnWidths.size() && i < m_header->count(); ++i)
            m_header->resizeSection(i, DesignColumnWidths.at(i));
        TDMM::FitGridColumns(ui->DBGrid1);
    } else {
        m_header->setSectionResizeMode(QHeaderView::Interactive);
        applyColumnWidths();
    }
    // Disarmed, so the title click in emphasizeSortColumn only bolds the column and does not
    // reverse the stored sort.
    SortToggleArmed = false;
    emphasizeSortColumn();
}

void TFormBase::emphasizeSortColumn()
{
    int column = SortColumnIndex;
    const int columns = ClientDataSet1->columnCount();
    // A stored index outside the columns falls back to the column named by the sort text's first
    // word: "Nome DESC" looks for "Nome", and the last column that matches wins.
    if (column < 0 || column >= columns) {
        // A stored index of no column: the column the stored sort names, if any.
        column = -1;
        const QString field = SortText.section(QLatin1Char(' '), 0, 0);
        for (int c = 0; c < columns; ++c)
            if (ClientDataSet1->fieldName(ClientDataSet1->fieldOfColumn(c)).compare(field, Qt::CaseInsensitive) == 0)
                column = c;
        // No column matches: nothing is bold, and the next title click sorts.
        if (column < 0) {
            SortToggleArmed = true;
            return;
        }
    }
    DBGrid1TitleClick(column);
}

void TFormBase::applyColumnWidths()
{
    // The stored widths are copied first, because m_columnWidths is rebuilt below from what the
    // header shows.
    const QList<int> widths = m_columnWidths;
    // Nothing stored or resized yet: the columns start filling the grid, not at the
    // platform's default width that cuts longer texts off.
    if (widths.isEmpty())
        TDMM::FitGridColumns(ui->DBGrid1);
    for (int i = 0; i < widths.size() && i < m_header->count(); ++i)
        if (widths.at(i) > 0)
            m_header->resizeSection(i, widths.at(i));
    // What the grid shows now is what the window keeps, also once the dataset is closed.
    m_columnWidths.clear();
    for (int i = 0; i < m_header->count(); ++i)
        m_columnWidths << m_header->sectionSize(i);
}

void TFormBase::LblEdit1Change()
{
    // Any change of the search text drops the old rows, so rows from an earlier text are never
    // shown under a new one.
    ui->dbNavBtnEdit->setEnabled(false);
    ui->dbNavBtnDelete->setEnabled(false);
    ClientDataSet1->close();
    ui->DBGrid1->hide();
    if (CollapsedHeight == 0)
        CollapsedHeight = collapsedHeight();
    setWindowHeight(CollapsedHeight);
    // The window cannot be resized vertically while collapsed.
    setHeightLimits(CollapsedHeight, CollapsedHeight);
}

void TFormBase::DBGrid1TitleClick(int column)
{
    // An ignored or invalid click still turns title clicks back on.
    if (!TitleClickEnabled || !ClientDataSet1->active() || column < 0 || column >= ClientDataSet1->columnCount()) {
        TitleClickEnabled = true;
        return;
    }
    // One emphasis per window: only this list's own sort column is bold.
    m_header->setBoldSection(column);
    SortColumnIndex = column;
    // An armed click toggles the order: "Nome" becomes "Nome DESC", and a second click gives
    // "Nome" again. A click on another column sorts it ascending.
    if (SortToggleArmed) {
        const QString field = ClientDataSet1->fieldName(ClientDataSet1->fieldOfColumn(column));
        if (SortText.startsWith(field) && !SortText.contains(QLatin1String(" DESC")))
            SortText = field + QStringLiteral(" DESC");
        else
            SortText = field;
        TDMM::SortClientDataSet(ClientDataSet1, SortText);
        ClientDataSet1->first();
    }
    SortToggleArmed = true;
    TitleClickEnabled = true;
}

void TFormBase::DBGridEH1DblClick()
{
    // No current row: a beep and no editor.
    if (ClientDataSet1->eof()) {
        os::beep();
        return;
    }
    // Change runs also without the change right (its button is hidden then): each editor
    // shows its read-only view.
    dbNavBtnNewClick(ui->dbNavBtnEdit);
}

bool TFormBase::titleRowEvent(QEvent *event)
{
    // The header emits a section click for the second release too. Turning clicks off here drops
    // that click.
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The second click of a double click on a title is not a second sort.
        TitleClickEnabled = false;
        SortToggleArmed = true;
    } else if (event->type() == QEvent::MouseButtonRelease && !TitleClickEnabled) {
        // Clicks come back on only after the event loop has run, so the click signal of this same
        // release still finds them off.
        QTimer::singleShot(0, this, [this] { TitleClickEnabled = true; });
    }
    // The events always reach the header.
    return false;
}

void TFormBase::dxBarButton1Click(QObject *sender)
{
    // Nothing moves while the dataset is closed.
    if (!ClientDataSet1->active())
        return;
    if (sender == ui->dxBarButton1)
        ClientDataSet1->first();
    else if (sender == ui->dxBarButton4)
        ClientDataSet1->last();
    else if (sender == ui->dxBarButton2)
        ClientDataSet1->prior();
    else if (sender == ui->dxBarButton3)
        ClientDataSet1->next();
}

// New and Change do nothing here.
void TFormBase::dbNavBtnNewClick(QObject *) {}

void TFormBase::dbNavBtnDeleteClick(QObject *)
{
    // Delete here only asks, and nothing is done with the answer.
    ConfirmDelete();
}

void TFormBase::Button2Click()
{
    ChildWindows::CloseFormWindow(this);
}

namespace {

// Moves to the first row whose fields hold exactly these values.
bool locateRow(ClientDataSet *ds, const QStringList &fields, const QVariantList &values)
{
    // Any field missing from the dataset, or a count mismatch between fields and values, gives
    // false.
    if (fields.isEmpty() || fields.size() != values.size())
        return false;
    QList<int> indexes;
    for (const QString &f : fields) {
        const int i = ds->fieldIndex(f);
        if (i < 0)
            return false;
        indexes << i;
    }
    // Only the rows up to the one sought are read.
    for (int row = 0;; ++row) {
        // More rows are fetched only when the row sought is past those read so far.
        while (row >= ds->rowCount() && ds->canFetchMore())
            ds->fetchMore();
        if (row >= ds->rowCount())
            break;
        bool same = true;
        for (int k = 0; k < indexes.size() && same; ++k)
            same = ds->value(row, indexes.at(k)) == values.at(k);
        if (same) {
            // The record number counts from 1.
            ds->setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

} // namespace

void TFormBase::RefreshList()
{
    // Disarmed, so the ShowSearchResults at the end does not toggle the sort.
    SortToggleArmed = false;
    if (!ClientDataSet1->active())
        return;
    const int recNo = ClientDataSet1->recNo();
    // The row is found again by its key: an editor may have added or removed rows.
    QStringList keyFields = RowKeyFields;
    // Without declared key fields, the first field is the key.
    if (keyFields.isEmpty() && ClientDataSet1->fieldCount() > 0)
        keyFields << ClientDataSet1->fieldName(0);
    QVariantList key;
    // A record number of 0 means no current row, so no key is collected and no row is sought.
    if (recNo > 0)
        for (const QString &f : keyFields)
            key << ClientDataSet1->fieldValue(f);
    {
        const WaitCursor wait;
        // The afterOpen hook is detached, so reopening does not move to the first row or disable
        // the buttons. Restore puts the hook back even when open or the sort throws, and the
        // exception then goes to the caller.
        const auto afterOpen = ClientDataSet1->afterOpen;
        ClientDataSet1->afterOpen = nullptr;
        struct Restore {
            ClientDataSet *ds;
            std::function<void()> hook;
            ~Restore() { ds->afterOpen = hook; }
        } restore {ClientDataSet1, afterOpen};
        ClientDataSet1->close();
        ClientDataSet1->open();
        TDMM::SortClientDataSet(ClientDataSet1, SortText);
        if (recNo > 0 && !ClientDataSet1->isEmpty() && !locateRow(ClientDataSet1, keyFields, key))
            ClientDataSet1->setRecNo(std::min(recNo, ClientDataSet1->recordCount()));
    }
    ListRowCount = ClientDataSet1->rowCount();
    enableButtons();
    ShowSearchResults();
}

void TFormBase::FormStorage1RestorePlacement()
{
    XmlFileStorage *storage = FormStorage1->appStorage();
    if (!storage)
        return;
    // Missing keys keep the current values.
    SortText = storage->readString(FormStorage1->keyPath(QStringLiteral("Sort")), SortText);
    SortColumnIndex = storage->readInteger(FormStorage1->keyPath(QStringLiteral("SortIndex")), SortColumnIndex);
    if (AutoFitColumns)
        return;
    m_columnWidths.clear();
    // Widths are read from ColumnWidth0 upward until the first missing key, which reads as -1.
    // Keys 0, 1 and 2 give three widths.
    for (int i = 0;; ++i) {
        const QString key = FormStorage1->keyPath(QStringLiteral("ColumnWidth%1").arg(i));
        const int width = storage->readInteger(key, -1);
        if (width < 0)
            break;
        m_columnWidths << width;
    }
}

void TFormBase::FormStorage1SavePlacement()
{
    XmlFileStorage *storage = FormStorage1->appStorage();
    if (!storage)
        return;
    storage->writeString(FormStorage1->keyPath(QStringLiteral("Sort")), SortText);
    storage->writeInteger(FormStorage1->keyPath(QStringLiteral("SortIndex")), SortColumnIndex);
    if (AutoFitColumns)
        return;
    // The widths of the last rows shown; the dataset is closed by the time the window saves.
    for (int i = 0; i < m_columnWidths.size(); ++i)
        storage->writeInteger(FormStorage1->keyPath(QStringLiteral("ColumnWidth%1").arg(i)), m_columnWidths.at(i));
}

void TFormBase::FormResize()
{
    // Columns are refitted only while auto-fit rows are on screen.
    if (ClientDataSet1 && ClientDataSet1->active() && AutoFitColumns && ui->DBGrid1->isVisible())
        TDMM::FitGridColumns(ui->DBGrid1);
}

void TFormBase::resizeEvent(QResizeEvent *event)
{
    TEMFForm::resizeEvent(event);
    FormResize();
}

void TFormBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        ui->Button2->click();
        return;
    }
    // Insert presses New unless the user is typing in a non-empty search edit; that case goes to
    // the base form. Otherwise Insert is consumed, even when New is hidden.
    if (event->key() == Qt::Key_Insert && !(ui->LblEdit1->hasFocus() && !ui->LblEdit1->text().isEmpty())) {
        if (ui->dbNavBtnNew->isVisible() && ui->dbNavBtnNew->isEnabled())
            ui->dbNavBtnNew->click();
        return;
    }
    TEMFForm::keyPressEvent(event);
}

bool TFormBase::eventFilter(QObject *watched, QEvent *event)
{
    // The application's events arrive from the base form's construction on.
    if (!m_header)
        return TEMFForm::eventFilter(watched, event);
    if (watched == m_header->viewport())
        return titleRowEvent(event);
    if (watched == ui->DBGrid1) {
        if (event->type() == QEvent::FocusIn)
            SetDOSEmulation(false);
        else if (event->type() == QEvent::FocusOut)
            SetDOSEmulation(true);
        else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Delete in the grid is always consumed. It presses the delete button only when that
            // button is visible and enabled.
            if (key->key() == Qt::Key_Delete) {
                if (ui->dbNavBtnDelete->isVisible() && ui->dbNavBtnDelete->isEnabled())
                    ui->dbNavBtnDelete->click();
                return true;
            }
            // Enter in the grid opens the current row like a double click.
            if (IsEnterKey(key->key())) {
                DBGridEH1DblClick();
                return true;
            }
        }
        return false;
    }
    // Enter in the focused search edit starts the search if Button1 is enabled, and is consumed
    // either way.
    if (IsEnterPress(event) && watched == ui->LblEdit1 && QApplication::focusWidget() == ui->LblEdit1) {
        if (ui->Button1->isEnabled())
            Button1Click();
        return true;
    }
    return TEMFForm::eventFilter(watched, event);
}
