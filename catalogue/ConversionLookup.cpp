/*
 * The conversion lookup window. Search hands the edit's text to ConversionSearch::prepare and
 * opens the dataset; the grid and Button3 are enabled only when rows came back, and any edit of
 * the text closes the dataset and disables them again. A click on a column title sorts by that
 * column, switching to descending on a repeated click. The marked column is drawn bold and, with
 * the sort and the search text, is written to the user's placement storage. Opening a row by
 * double click, Enter or Button3 builds a filter data sheet from its tipo, oem, num_oem and
 * num_kvo fields and shows it as this window's child.
 */
#include "catalogue/ConversionLookup.h"

#include "ui_ConversionLookup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/Translator.h"

#include "core/ConversionSearch.h"
#include "core/DataModule.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterDataSheet.h"
#include "catalogue/MainVariables.h"

TFormConsultaConversao *FormConsultaConversao = nullptr;

namespace {

// Shared by every lookup window in the process and read through LastMarkedColumn.
int g_lastMarkedColumn = -1;

} // namespace

// ---- the window

TFormConsultaConversao::TFormConsultaConversao(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormConsultaConversao)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->DBGrid1->setHorizontalHeader(new TitleHeader(ui->DBGrid1));
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FitGridRows(ui->DBGrid1);

    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("ConsultaConversao01\\"));
    FormPlacement1->setMinTrackSize(QSize(488, 484));
    // Equal minimum and maximum widths hold the window at 488 pixels wide.
    FormPlacement1->setMaxTrackSize(QSize(488, 0));
    connect(FormPlacement1, &FormPlacement::restoredPlacement, this,
            &TFormConsultaConversao::FormPlacement1RestorePlacement);
    connect(FormPlacement1, &FormPlacement::savedPlacement, this, &TFormConsultaConversao::FormPlacement1SavePlacement);
    // The top left corner of the client area, unless the stored placement puts it elsewhere.
    ChildWindows::PrepareSubWindow(
        this, Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
        QPoint(0, 0));
    ChildWindows::OnActivate(this, [this] { FormActivate(); });

    connect(ui->LblEdit1, &QLineEdit::textChanged, this, &TFormConsultaConversao::LblEdit1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao::Button2Click);
    // Button3, a double click on a row and a double click on a title all open the current row.
    connect(ui->Button3, &QPushButton::clicked, this, &TFormConsultaConversao::DBGrid1DblClick);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFormConsultaConversao::DBGrid1DblClick);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TFormConsultaConversao::DBGrid1DblClick);
    // sectionClicked passes the column index, which DBGrid1TitleClick uses as an index into
    // GridColumns.
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFormConsultaConversao::DBGrid1TitleClick);
    FormCreate();
}

TFormConsultaConversao::~TFormConsultaConversao()
{
    if (FormConsultaConversao == this)
        FormConsultaConversao = nullptr;
}

QStringList TFormConsultaConversao::GridColumns()
{
    return {QStringLiteral("NUM_OEM"), QStringLiteral("OEM")};
}

int TFormConsultaConversao::LastMarkedColumn()
{
    return g_lastMarkedColumn;
}

void TFormConsultaConversao::FormCreate()
{
    TEMFForm::FormCreate();
    ADOQuery1CONV = DMM->NewDataSet(this);
    ADOQuery1CONV->setObjectName(QStringLiteral("ADOQuery1CONV"));
    ADOQuery1CONV->afterOpen = [this] { ADOQuery1CONVAfterOpen(); };
    // Each close, including the one on every edit of the search text, leaves the grid and Button3
    // unusable until the next search opens the dataset.
    ADOQuery1CONV->afterClose = [this] {
        ui->DBGrid1->setEnabled(false);
        ui->Button3->setEnabled(false);
    };
    // The grid's columns are fixed: there with their titles before the first search too.
    BindGridToDataSet(ui->DBGrid1, ADOQuery1CONV, GridColumns());

    AppContext::Translate(this);
    ui->LblEdit1->clear();
    SetDOSEmulation(false);
    ADOQuery1CONV->setDisplayLabel(QStringLiteral("num_oem"), CONST_NUMOEM);
    ADOQuery1CONV->setDisplayLabel(QStringLiteral("oem"), CONST_OEM);
    ui->LblEdit1->setFocus();
}

void TFormConsultaConversao::FormPlacement1RestorePlacement()
{
    if (XmlFileStorage *storage = FormPlacement1->appStorage()) {
        ui->LblEdit1->setText(storage->readString(FormPlacement1->keyPath(QStringLiteral("pesquisa"))));
        // With nothing stored the sort is num_oem and the marked column is 0.
        ColumnSort =
            storage->readString(FormPlacement1->keyPath(QStringLiteral("ColumnSort")), QStringLiteral("num_oem"));
        ColumnIndex = storage->readInteger(FormPlacement1->keyPath(QStringLiteral("ColumnIndex")), 0);
    }
    DMM->FitGridColumns(ui->DBGrid1);
    SetDOSEmulation(false);
}

void TFormConsultaConversao::FormPlacement1SavePlacement()
{
    XmlFileStorage *storage = FormPlacement1->appStorage();
    if (!storage)
        return;
    storage->writeString(FormPlacement1->keyPath(QStringLiteral("pesquisa")), ui->LblEdit1->text());
    storage->writeString(FormPlacement1->keyPath(QStringLiteral("ColumnSort")), ColumnSort);
    storage->writeInteger(FormPlacement1->keyPath(QStringLiteral("ColumnIndex")), ColumnIndex);
}

void TFormConsultaConversao::FormResize()
{
    DMM->FitGridColumns(ui->DBGrid1);
}

void TFormConsultaConversao::resizeEvent(QResizeEvent *event)
{
    TEMFForm::resizeEvent(event);
    // Resize events can come before the data module exists; fitting the columns is skipped while
    // DMM is null.
    if (DMM)
        FormResize();
}

void TFormConsultaConversao::FormShow()
{
    TEMFForm::FormShow();
    ui->LblEdit1->selectAll();
    ui->LblEdit1->setFocus();
    SetDOSEmulation(false);
}

void TFormConsultaConversao::FormActivate()
{
    ui->Panel1->repaint();
}

void TFormConsultaConversao::LblEdit1Change()
{
    // Closing here keeps the shown rows from belonging to an older search text.
    ADOQuery1CONV->close();
}

void TFormConsultaConversao::LblEdit1KeyDown(int key)
{
    if (IsEnterKey(key))
        ui->Button1->click();
}

void TFormConsultaConversao::Button1Click()
{
    ui->LblEdit1->setFocus();
    // The DBGrid1TitleClick run from afterOpen then only marks the stored column bold and does not
    // sort; it sets the flag back to true itself.
    SortOnTitleClick = false;
    {
        const SqlWaitCursor wait;
        ADOQuery1CONV->close();
        // No beforeOpen hook is set on this dataset, so the query is prepared here before each
        // open.
        ADOQuery1CONVBeforeOpen();
        ADOQuery1CONV->open();
    }
    // Focus moves to the grid only when the search found rows.
    if (ui->DBGrid1->isEnabled())
        ui->DBGrid1->setFocus();
}

// The search hands the text over to the planner, which sets the dataset up.
void TFormConsultaConversao::ADOQuery1CONVBeforeOpen()
{
    ConversionSearch::prepare(ADOQuery1CONV, ui->LblEdit1->text(), DMM->GetLanguageCurr());
}

void TFormConsultaConversao::ADOQuery1CONVAfterOpen()
{
    const bool any = !ADOQuery1CONV->isEmpty();
    ui->DBGrid1->setEnabled(any);
    ui->Button3->setEnabled(ui->DBGrid1->isEnabled());
    // Marks ColumnIndex again after every open, since the grid shows a new result.
    DBGrid1TitleClick(ColumnIndex);
}

void TFormConsultaConversao::DBGrid1TitleClick(int column)
{
    auto *header = static_cast<TitleHeader *>(ui->DBGrid1->horizontalHeader());
    const QStringList columns = GridColumns();
    // A stored index of no column marks nothing.
    if (column < 0 || column >= columns.size()) {
        // The flag is still reset, so the next real title click sorts.
        SortOnTitleClick = true;
        return;
    }
    header->setBoldSection(column);
    g_lastMarkedColumn = column;
    ColumnIndex = column;
    if (SortOnTitleClick) {
        const QString field = columns.at(column);
        // With ColumnSort "NUM_OEM", clicking column 0 gives "NUM_OEM DESC" and clicking it again
        // gives "NUM_OEM"; clicking column 1 from either gives "OEM".
        if (ColumnSort.startsWith(field) && !ColumnSort.contains(QLatin1String(" DESC")))
            ColumnSort = field + QStringLiteral(" DESC");
        else
            ColumnSort = field;
        DMM->SortClientDataSet(ADOQuery1CONV, ColumnSort);
        // After sorting, the cursor goes to the first row, but only on an open dataset.
        if (ADOQuery1CONV->active())
            ADOQuery1CONV->first();
    }
    // Set on every path, so only the call made just after Button1Click skips the sort.
    SortOnTitleClick = true;
}

void TFormConsultaConversao::DBGrid1DblClick()
{
    if (!ADOQuery1CONV->active() || ADOQuery1CONV->isEmpty())
        return;
    ui->DBGrid1->setFocus();
    // The sheet has no parent; ShowOwnedChild ties it to this window. Its Conv fields must be set
    // before FormActivate, which reads them for its queries.
    auto *sheet = new TFormConsultaConversao2(nullptr);
    sheet->ConvTipo = ADOQuery1CONV->fieldText(QStringLiteral("tipo"));
    sheet->ConvOem = ADOQuery1CONV->fieldText(QStringLiteral("oem"));
    sheet->ConvNumOem = ADOQuery1CONV->fieldText(QStringLiteral("num_oem"));
    sheet->ConvNumKvo = ADOQuery1CONV->fieldText(QStringLiteral("num_kvo"));
    // A sheet that fails half way is still shown, partly filled, and belongs to this window.
    try {
        // FormActivate runs the sheet's queries; on an exception the sheet is still shown before
        // the exception goes on.
        sheet->FormActivate();
    } catch (...) {
        ChildWindows::ShowOwnedChild(this, sheet);
        throw;
    }
    ChildWindows::ShowOwnedChild(this, sheet);
}

void TFormConsultaConversao::DBGrid1KeyDown(int key)
{
    if (IsEnterKey(key))
        DBGrid1DblClick();
}

void TFormConsultaConversao::DBGrid1Enter()
{
    SetDOSEmulation(false);
}

// The base form watches the whole application; the edit's and the grid's events arrive here too.
bool TFormConsultaConversao::eventFilter(QObject *watched, QEvent *event)
{
    // Only the edit and the grid are handled here; every other object goes to the base filter
    // unchanged.
    if (watched == ui->LblEdit1 || watched == ui->DBGrid1) {
        if (event->type() == QEvent::FocusIn) {
            DBGrid1Enter();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (IsEnterKey(key)) {
                if (watched == ui->LblEdit1)
                    LblEdit1KeyDown(key);
                else
                    DBGrid1KeyDown(key);
                // Enter is consumed, so that it does nothing further once handled here.
                return true;
            }
        }
    }
    return TEMFForm::eventFilter(watched, event);
}

void TFormConsultaConversao::keyPressEvent(QKeyEvent *event)
{
    // Button2 is the Cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a plain Escape closes the window; Escape with a modifier goes to the base handler.
        event->accept();
        Button2Click();
        return;
    }
    TEMFForm::keyPressEvent(event);
}

void TFormConsultaConversao::Button2Click()
{
    close();
}

void TFormConsultaConversao::FormClose(QCloseEvent *event)
{
    TEMFForm::FormClose(event);
    if (FormConsultaConversao == this)
        FormConsultaConversao = nullptr;
    // Closing the dataset runs afterClose, which disables the grid and Button3.
    ADOQuery1CONV->close();
}
