/*
 * Searches the aplic table for the vehicles (make, model, engine, year) whose filter-position
 * columns match FilterCode, lists them in a grid, and opens the vehicle sheet for the chosen row.
 * FormCreate creates the dataset, binds it to the grid and keeps its current record following the
 * grid's current row. FormActivate builds the query through searchText, opens it, then restores
 * saved column widths and filter captions. FormPlacement1SavePlacement writes those widths back
 * under the same keys.
 */
#include "UnitConsultaConversao3.h"
#include "ui_UnitConsultaConversao3.h"

#include "ClientDataSet.h"
#include "Exception.h"
#include "FilterTypes.h"
#include "FormPlacement.h"
#include "Messages.h"
#include "SkinManager.h"
#include "Translator.h"
#include "UnitConsultaConversao4.h"
#include "UnitDM1.h"
#include "UnitMain.h"
#include "XmlFileStorage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <memory>

namespace {

// Holds a busy override cursor for its own lifetime, so every exit from a search, a thrown error
// included, restores it once; copying is deleted because a copy would restore it twice.
struct SqlWaitCursor {
    SqlWaitCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~SqlWaitCursor() { QApplication::restoreOverrideCursor(); }
    SqlWaitCursor(const SqlWaitCursor &) = delete;
    SqlWaitCursor &operator=(const SqlWaitCursor &) = delete;
};

// One storage key per field, shared by FormActivate and FormPlacement1SavePlacement: a field named
// Marca gives colMarca.
QString widthKey(const QString &field)
{
    return QStringLiteral("col") + field;
}

} // namespace

TFormConsultaConversao3::TFormConsultaConversao3(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormConsultaConversao3)
{
    ui->setupUi(this);
    FormPlacement1 = NewUserPlacement(this, QStringLiteral("TFormConsultaConversao3\\"));
    // Keeps the window from being shrunk below 594 by 430.
    FormPlacement1->setMinTrackSize(QSize(594, 430));
    ChildWindows::PrepareSubWindow(this,
                                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                                       | Qt::WindowCloseButtonHint,
                                   QPoint(0, 10));
    sSkinManager1 = new SkinManager(this);
    sSkinManager1->setObjectName(QStringLiteral("sSkinManager1"));

    ui->DBGrid1->horizontalHeader()->setSectionsClickable(false);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Lets eventFilter see Return and Enter before the grid handles them.
    ui->DBGrid1->installEventFilter(this);

    connect(FormPlacement1, &FormPlacement::savedPlacement, this, &TFormConsultaConversao3::FormPlacement1SavePlacement);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao3::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao3::Button2Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormConsultaConversao3::DBGrid1DblClick);

    FormCreate();
}

TFormConsultaConversao3::~TFormConsultaConversao3()
{
    delete ui;
}

void TFormConsultaConversao3::FormCreate()
{
    if (FormMainCatalogo && FormMainCatalogo->JvTranslator1)
        FormMainCatalogo->JvTranslator1->Translate(this);
    ADOQuery1APLIC = DMM->NewDataSet(this);
    ADOQuery1APLIC->setObjectName(QStringLiteral("ADOQuery1APLIC"));
    // setModel creates the grid's selection model, so the row tracking below can only be connected
    // after it.
    ui->DBGrid1->setModel(ADOQuery1APLIC);
    // Moving in the grid moves the dataset, as a data-aware grid does.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Grid rows are 0-based and record numbers 1-based: row 0 sets record 1. A closed
                // dataset or a row past recordCount leaves the record as it is.
                if (current.isValid() && ADOQuery1APLIC->active() && current.row() < ADOQuery1APLIC->recordCount())
                    ADOQuery1APLIC->setRecNo(current.row() + 1);
            });
    // Stays disabled until a search returns at least one row.
    ui->Button1->setEnabled(false);

    // The skin settings are copied while the manager is inactive and used once it is reactivated;
    // without a main window it is reactivated with its own settings.
    sSkinManager1->setActive(false);
    if (FormMainCatalogo && FormMainCatalogo->sSkinManager1) {
        sSkinManager1->setSkinDirectory(FormMainCatalogo->sSkinManager1->skinDirectory());
        sSkinManager1->setSkinName(FormMainCatalogo->sSkinManager1->skinName());
    }
    sSkinManager1->setActive(true);
}

// Columns must already be canonical filter-position names, since each is pasted into the text
// unquoted. With columns A and B the result is: select Marca as Marca, Modelo as Modelo, Motor as
// Motor, Ano as Ano, A as A, B as B from aplic where (1=1) and (A like :FilterCode or B like
// :FilterCode) and id_lang = :id_lang order by marca, modelo.
QString TFormConsultaConversao3::searchText(const QStringList &columns) const
{
    // Aliases give the fields the names' own spelling; the database would take the table's.
    QString sql = QStringLiteral("select Marca as Marca, Modelo as Modelo, Motor as Motor, Ano as Ano");
    for (const QString &column : columns)
        sql += QStringLiteral(", ") + column + QStringLiteral(" as ") + column;
    // (1=1) lets each later condition start with and, whether or not a filter clause follows.
    sql += QStringLiteral(" from aplic where (1=1)");
    if (!columns.isEmpty()) {
        QStringList matches;
        for (const QString &column : columns)
            matches << column + QStringLiteral(" like :FilterCode");
        sql += QStringLiteral(" and (") + matches.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    // End users see every language row; maintenance reads the Portuguese rows only.
    if (!DMM->Deploy())
        sql += QStringLiteral(" and id_lang = :id_lang");
    sql += QStringLiteral(" order by marca, modelo");
    return sql;
}

void TFormConsultaConversao3::FormActivate()
{
    SqlWaitCursor cursor;
    try {
        // The names come from the filter's data: only the sixteen position columns may stand in the text.
        QStringList columns;
        // A blank name skips its position; a name CanonicalFilterTypeColumn does not know stops
        // the whole search with an error.
        for (const QString &name : {Aplic1Column, Aplic2Column}) {
            if (name.trimmed().isEmpty())
                continue;
            const QString column = CanonicalFilterTypeColumn(name);
            if (column.isEmpty())
                throw Exception(QStringLiteral("A posição de filtro \"%1\" não existe.").arg(name.trimmed()));
            columns << column;
        }
        ADOQuery1APLIC->close();
        ADOQuery1APLIC->setCommandText(searchText(columns));
        // Parameters are bound under the same conditions searchText uses to add them, so the two
        // checks must change together.
        if (!columns.isEmpty())
            ADOQuery1APLIC->setParam(QStringLiteral("FilterCode"), FilterCode);
        if (!DMM->Deploy())
            ADOQuery1APLIC->setParam(QStringLiteral("id_lang"), DMM->LanguageCurr());
        ADOQuery1APLIC->open();
    } catch (const std::exception &e) {
        // A failure leaves the dataset closed and Button1 disabled, and skips widths and captions.
        ADOQuery1APLIC->close();
        ui->Button1->setEnabled(false);
        ShowError(UserErrorText(e));
        return;
    }
    ui->Button1->setEnabled(!ADOQuery1APLIC->isEmpty());
    // Making the first row current also sets record 1 through the row tracking from FormCreate.
    if (!ADOQuery1APLIC->isEmpty())
        ui->DBGrid1->setCurrentIndex(ADOQuery1APLIC->index(0, 0));

    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    XmlFileStorage *storage = FormPlacement1->appStorage();
    for (int c = 0; c < ADOQuery1APLIC->columnCount(); ++c) {
        const QString field = ADOQuery1APLIC->fieldName(ADOQuery1APLIC->fieldOfColumn(c));
        if (storage) {
            // The current size is the default, so a field with no saved width keeps its size; a
            // stored zero or negative width is ignored.
            const int width = storage->readInteger(FormPlacement1->keyPath(widthKey(field)), header->sectionSize(c));
            if (width > 0)
                header->resizeSection(c, width);
        }
        const int position = FilterTypeIndex(field);
        // A positive result is a 1-based position: position 3 takes the caption of FilterTypes[2].
        if (position > 0)
            ADOQuery1APLIC->setDisplayLabel(field, FilterTypes[size_t(position - 1)].Caption);
    }
}

void TFormConsultaConversao3::Button1Click()
{
    openVehicleSheet();
}

void TFormConsultaConversao3::DBGrid1DblClick(const QModelIndex &index)
{
    // A double-click on empty space gives an invalid index and opens nothing.
    if (index.isValid())
        openVehicleSheet();
}

void TFormConsultaConversao3::openVehicleSheet()
{
    // OpenFromGrid opens no sheet when the dataset is closed or empty.
    TFormConsultaConversao4::OpenFromGrid(this, ui->DBGrid1, ADOQuery1APLIC);
}

void TFormConsultaConversao3::FormPlacement1SavePlacement()
{
    XmlFileStorage *storage = FormPlacement1->appStorage();
    // After a failed search the dataset is closed and has no columns, so nothing is written.
    if (!storage || !ADOQuery1APLIC->active())
        return;
    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    for (int c = 0; c < ADOQuery1APLIC->columnCount(); ++c) {
        const QString field = ADOQuery1APLIC->fieldName(ADOQuery1APLIC->fieldOfColumn(c));
        // Keyed by field name, not grid position.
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
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Goes through Button1Click even while Button1 is disabled; OpenFromGrid then stops on
            // an empty result. Returning true keeps the grid from handling the key.
            Button1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormConsultaConversao3::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape presses Button2; every other key gets the default handling.
    if (!ChildWindows::EscapePressesCancel(event, ui->Button2))
        QWidget::keyPressEvent(event);
}

void TFormConsultaConversao3::closeEvent(QCloseEvent *event)
{
    // Delete-on-close is set before the close completes; the enclosing sub-window, if any, is then
    // closed with the form.
    FormClose();
    QWidget::closeEvent(event);
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this))
        sub->close();
}
