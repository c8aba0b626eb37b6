/*
 * Shows the lookup's search dataset in a grid through ApplicationResultColumns, which maps four
 * fixed columns to the dataset's field indexes by name and turns the dataset's resets into row
 * removals and insertions. The window copies the grid's current row into the dataset's record
 * number. Enter in the grid, Button1 or a double click on a cell then opens that record's vehicle
 * sheet. Column widths are read and written through FormPlacement1 under the keys col1 to col4.
 * Closing the window clears the global FormConsultaAplicacao1 when it points to this window.
 */
#include "catalogue/ApplicationLookupResults.h"

#include "ui_ApplicationLookupResults.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/Translator.h"

#include "core/DataModule.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/MainVariables.h"
#include "catalogue/VehicleSheet.h"

// Cleared by the destructor and by FormClose, but only while it still points to the window being
// closed, so a newer window's pointer survives.
TFormConsultaAplicacao1 *FormConsultaAplicacao1 = nullptr;

const QStringList &ApplicationResultColumns::Fields()
{
    // Built once on the first call; this order is the model's column order and the order SetTitles
    // expects its titles in.
    static const QStringList fields {QStringLiteral("Marca"), QStringLiteral("Modelo"), QStringLiteral("Motor"),
                                     QStringLiteral("Ano")};
    return fields;
}

// m_fields starts with one -1 per field, so the grid has its four columns before any dataset is
// set.
ApplicationResultColumns::ApplicationResultColumns(QObject *parent)
    : QAbstractTableModel(parent),
      m_fields(Fields().size(), -1)
{
    setObjectName(QStringLiteral("DataSource1"));
}

void ApplicationResultColumns::SetDataSet(ClientDataSet *dataSet)
{
    // Setting the same dataset again returns early, so its signals are never connected twice.
    if (dataSet == m_source)
        return;
    // Drops every connection from the old dataset to this model, so its later signals no longer
    // change the rows shown.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = dataSet;
    if (dataSet) {
        connect(dataSet, &QAbstractItemModel::modelReset, this, [this] { sync(); });
        // The rows a reading still under way adds after the first.
        connect(dataSet, &QAbstractItemModel::rowsInserted, this, [this] {
            // Only growth is announced: a dataset at 10 rows while the model has 8 announces rows
            // 8 to 9; a smaller count waits for the next reset.
            const int rows = m_source ? m_source->rowCount() : 0;
            if (rows > m_rows) {
                beginInsertRows(QModelIndex(), m_rows, rows - 1);
                m_rows = rows;
                endInsertRows();
            }
        });
        // Forwarded so views keep their persistent indexes, such as the current row, across a
        // re-sort of the dataset.
        connect(dataSet, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
        connect(dataSet, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
        // m_source is a QPointer, already null here, so sync removes every row of the freed
        // dataset.
        connect(dataSet, &QObject::destroyed, this, [this] { sync(); });
    }
    // Also runs for a null dataset, so switching to none removes the old rows.
    sync();
}

void ApplicationResultColumns::SetTitles(const QStringList &titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ApplicationResultColumns::sync()
{
    // Read before the removal because the insertion needs the new count. With 8 rows shown and 5
    // in the dataset, rows 0 to 7 are removed, then rows 0 to 4 are inserted.
    const int rows = m_source ? m_source->rowCount() : 0;
    if (m_rows > 0) {
        beginRemoveRows(QModelIndex(), 0, m_rows - 1);
        m_rows = 0;
        endRemoveRows();
    }
    // A new query may order its fields differently, so each column's index is looked up by name
    // again on every sync.
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i] = m_source ? m_source->fieldIndex(Fields().at(i)) : -1;
    if (rows > 0) {
        beginInsertRows(QModelIndex(), 0, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

int ApplicationResultColumns::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ApplicationResultColumns::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ApplicationResultColumns::data(const QModelIndex &index, int role) const
{
    // Other roles, such as font or alignment, get the default. EditRole returns the raw value, and
    // DisplayRole returns a string.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // Between the dataset's change and the row signals that follow it the counts may differ.
    if (!m_source || !index.isValid() || index.row() >= m_rows || index.row() >= m_source->rowCount()
        || index.column() >= m_fields.size())
        return QVariant();
    const int field = m_fields.at(index.column());
    // A negative index marks a field the dataset lacks; the upper check covers a dataset whose
    // fields changed before sync ran.
    if (field < 0 || field >= m_source->fieldCount())
        return QVariant();
    const QVariant v = m_source->value(index.row(), field);
    if (role == Qt::EditRole)
        return v;
    return v.isNull() ? QString() : v.toString();
}

bool ApplicationResultColumns::canFetchMore(const QModelIndex &parent) const
{
    // Lets the view pull further rows from a dataset that is still reading; the rows it adds come
    // back through the rowsInserted connection.
    return !parent.isValid() && m_source && m_source->canFetchMore();
}

void ApplicationResultColumns::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_source)
        m_source->fetchMore();
}

QVariant ApplicationResultColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Falls back to the field name for each column SetTitles gave no title, such as all four
    // before FormCreate.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return section < m_titles.size() ? m_titles.at(section) : Fields().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

TFormConsultaAplicacao1::TFormConsultaAplicacao1(QWidget *parent) : QWidget(parent), ui(new Ui::TFormConsultaAplicacao1)
{
    ui->setupUi(this);
    FitGridRows(ui->DBGrid1);
    DataSource1 = new ApplicationResultColumns(this);
    ui->DBGrid1->setModel(DataSource1);
    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The starting widths 110, 189, 189 and 78, until a stored placement overrides them.
    for (int i = 0; i < 4; ++i)
        header->resizeSection(i, DefaultWidths[i]);
    // The selection stays visible while another window is active.
    QPalette palette = ui->DBGrid1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ui->DBGrid1->setPalette(palette);
    // The filter turns Enter in the grid into Button1Click.
    ui->DBGrid1->installEventFilter(this);
    // Must follow setModel, which replaces the grid's selection model; connecting earlier would
    // follow a selection model the grid no longer uses.
    followDataSet();

    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("FormConsultaAplicacao1c\\"));
    FormPlacement1->setMinTrackSize(QSize(617, 368));
    ChildWindows::PrepareSubWindow(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                                             | Qt::WindowCloseButtonHint);
    ChildWindows::OnActivate(this, [this] { FormActivate(); });

    connect(FormPlacement1, &FormPlacement::restoredPlacement, this,
            &TFormConsultaAplicacao1::FormPlacement1RestorePlacement);
    connect(FormPlacement1, &FormPlacement::savedPlacement, this,
            &TFormConsultaAplicacao1::FormPlacement1SavePlacement);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaAplicacao1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaAplicacao1::Button2Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormConsultaAplicacao1::DBGrid1DblClick);

    // Runs last because SetTitles needs DataSource1 to exist.
    FormCreate();
}

TFormConsultaAplicacao1::~TFormConsultaAplicacao1()
{
    if (FormConsultaAplicacao1 == this)
        FormConsultaAplicacao1 = nullptr;
}

void TFormConsultaAplicacao1::FormCreate()
{
    AppContext::Translate(this);
    DataSource1->SetTitles({::CONST_MARCA, ::CONST_MODELO, ::CONST_MOTOR, ::CONST_ANO});
    // The grid shows the search dataset the lookup hands over before the first show.
}

void TFormConsultaAplicacao1::followDataSet()
{
    // Moving in the grid moves the dataset, as a data-aware grid does.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                ClientDataSet *ds = DataSource1->DataSet();
                // Grid rows count from 0 and records from 1: row 2 selects record 3. An inactive
                // dataset, or a row beyond its count, moves nothing.
                if (current.isValid() && ds && ds->active() && current.row() < ds->rowCount())
                    ds->setRecNo(current.row() + 1);
            });
    // New rows start on the dataset's current record.
    connect(DataSource1, &QAbstractItemModel::rowsInserted, this, [this] {
        ClientDataSet *ds = DataSource1->DataSet();
        // The reverse mapping: record 3 makes row 2 current, and a dataset with no current record
        // starts on row 0.
        const int row = ds && ds->recNo() > 0 ? ds->recNo() - 1 : 0;
        ui->DBGrid1->setCurrentIndex(DataSource1->index(row, 0));
    });
}

void TFormConsultaAplicacao1::FormPlacement1RestorePlacement()
{
    // Fits the columns first, so the stored widths have the last word. A missing key reads back
    // the current width, and a width of 0 or less keeps it.
    TDMM::FitGridColumns(ui->DBGrid1);
    XmlFileStorage *storage = FormPlacement1->appStorage();
    if (!storage)
        return;
    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    for (int i = 0; i < header->count() && i < 4; ++i) {
        const int width =
            storage->readInteger(FormPlacement1->keyPath(QStringLiteral("col%1").arg(i + 1)), header->sectionSize(i));
        if (width > 0)
            header->resizeSection(i, width);
    }
}

void TFormConsultaAplicacao1::FormPlacement1SavePlacement()
{
    XmlFileStorage *storage = FormPlacement1->appStorage();
    if (!storage)
        return;
    QHeaderView *header = ui->DBGrid1->horizontalHeader();
    // Writes the same keys the restore reads, one per visible column up to four.
    for (int i = 0; i < header->count() && i < 4; ++i)
        storage->writeInteger(FormPlacement1->keyPath(QStringLiteral("col%1").arg(i + 1)), header->sectionSize(i));
}

void TFormConsultaAplicacao1::FormResize()
{
    TDMM::FitGridColumns(ui->DBGrid1);
}

void TFormConsultaAplicacao1::FormActivate()
{
    ClientDataSet *ds = DataSource1->DataSet();
    // Button1 and the grid are disabled when no rows remain, so a vehicle sheet is never asked for
    // on an empty or closed dataset.
    const bool rows = ds && ds->active() && !ds->isEmpty();
    ui->Button1->setEnabled(rows);
    ui->DBGrid1->setEnabled(rows);
}

void TFormConsultaAplicacao1::Button1Click()
{
    openVehicleSheet();
}

void TFormConsultaAplicacao1::DBGrid1DblClick(const QModelIndex &index)
{
    // A double click reaches here on a data cell only, never on the title row.
    if (index.isValid())
        openVehicleSheet();
}

void TFormConsultaAplicacao1::openVehicleSheet()
{
    // Opens the record made current by followDataSet's link between the grid and the dataset.
    TFormConsultaConversao4::OpenFromGrid(this, ui->DBGrid1, DataSource1->DataSet());
}

void TFormConsultaAplicacao1::Button2Click()
{
    ChildWindows::CloseFormWindow(this);
}

void TFormConsultaAplicacao1::FormClose()
{
    ChildWindows::FreeOnClose(this);
    if (FormConsultaAplicacao1 == this)
        FormConsultaAplicacao1 = nullptr;
}

bool TFormConsultaAplicacao1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter count; returning true keeps the grid from
        // handling the key itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormConsultaAplicacao1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFormConsultaAplicacao1::keyPressEvent(QKeyEvent *event)
{
    // Only a key EscapePressesCancel does not take goes on to the default handling.
    if (!ChildWindows::EscapePressesCancel(event, ui->Button2))
        QWidget::keyPressEvent(event);
}

void TFormConsultaAplicacao1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
    // The window sits inside an MDI frame; closing that frame too keeps an empty frame from
    // staying open.
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this))
        sub->close();
}
