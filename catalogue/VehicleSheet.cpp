/*
 * Implements the vehicle sheet: for the current record of a search dataset it lists each filter
 * position that holds a code, with its caption and the own number from DMM, and shows make, model,
 * engine and year in labels. OpenFromGrid moves the dataset to the grid's current row, creates the
 * sheet, fills it with FormActivate and hands it to ChildWindows::ShowOwnedChild.
 * VehicleSheetLines holds the three-column rows behind the grid. Return, a double-click and
 * Button2 open the filter form for the selected code; Escape and Button1 close the sheet.
 */
#include "catalogue/VehicleSheet.h"

#include "ui_VehicleSheet.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/DataModule.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"

VehicleSheetLines::VehicleSheetLines(QObject *parent) : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("ClientDataSet1"));
}

void VehicleSheetLines::Append(const QString &fld1, const QString &fld2, const QString &fld3)
{
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    // Appended as an insert at the end; each field is cut to FieldSize characters.
    m_rows.append({fld1.left(FieldSize), fld2.left(FieldSize), fld3.left(FieldSize)});
    endInsertRows();
}

void VehicleSheetLines::Clear()
{
    // No reset signal when there is nothing to clear.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString VehicleSheetLines::Text(int row, int field) const
{
    // An out-of-range row or field gives an empty string; field 1 is the filter code.
    if (row < 0 || row >= m_rows.size() || field < 0 || field > 2)
        return QString();
    return m_rows.at(row)[size_t(field)];
}

void VehicleSheetLines::SetTitles(const QStringList &titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

int VehicleSheetLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int VehicleSheetLines::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant VehicleSheetLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() > 2)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.at(index.row())[size_t(index.column())];
    return QVariant();
}

QVariant VehicleSheetLines::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return section < m_titles.size() ? m_titles.at(section) : QStringLiteral("fld%1").arg(section + 1);
    return QAbstractTableModel::headerData(section, orientation, role);
}

TFormConsultaConversao4::TFormConsultaConversao4(QWidget *parent) : QWidget(parent), ui(new Ui::TFormConsultaConversao4)
{
    ui->setupUi(this);
    // A dialog border: the sheet keeps the size its contents need, eight lines of the grid
    // without scrolling in every skin, and its designed width.
    ui->DBGrid1->setMinimumWidth(width() - 12);
    FitGridRows(ui->DBGrid1, 8);
    // The window is fixed at its layout's size hint, so the user can't resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    ClientDataSet1 = new VehicleSheetLines(this);
    ui->DBGrid1->setModel(ClientDataSet1);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(false);
    ui->DBGrid1->installEventFilter(this);

    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));
    // Empty path here; FormCreate sets it.
    FormPlacement1 = AppContext::NewUserPlacement(this, QString());
    ChildWindows::PrepareSubWindow(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                                   QPoint(0, 20));

    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao4::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao4::cxGrid1TableView1DblClick);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormConsultaConversao4::cxGrid1TableView1DblClick);
    FormCreate();
}

TFormConsultaConversao4::~TFormConsultaConversao4() {}

void TFormConsultaConversao4::FormCreate()
{
    // Set before the translation, so the window's element may still give other captions.
    ui->el_LblEdit1->setText(::CONST_MARCA + QLatin1Char(':'));
    ui->el_LblEdit2->setText(::CONST_MODELO + QLatin1Char(':'));
    ui->el_LblEdit3->setText(::CONST_MOTOR + QLatin1Char(':'));
    ui->el_LblEdit4->setText(::CONST_ANO + QLatin1Char(':'));
    FormPlacement1->setAppStoragePath(QStringLiteral("FormConsultaConversao4"));
    // Registered before AppContext::Translate so the translated captions reach CONST_1 to CONST_3;
    // SetTitles reads them only afterwards.
    Variables1->Add(QStringLiteral("CONST_1"), &CONST_1);
    Variables1->Add(QStringLiteral("CONST_2"), &CONST_2);
    Variables1->Add(QStringLiteral("CONST_3"), &CONST_3);
    AppContext::Translate(this);
    ClientDataSet1->SetTitles({CONST_1, CONST_2, CONST_3});
}

void TFormConsultaConversao4::SetVehicleDataSet(ClientDataSet *dataSet)
{
    m_vehicle = dataSet;
}

void TFormConsultaConversao4::FormActivate()
{
    ClientDataSet1->Clear();
    ClientDataSet *ds = m_vehicle;
    // A closed or empty dataset has no vehicle to show: the sheet stays empty.
    if (ds && ds->active() && !ds->isEmpty()) {
        const QString make = ds->fieldText(QStringLiteral("Marca"));
        // Rows follow FilterTypes order; a filter column the query did not return, or one holding
        // an empty code, gives no row.
        for (const TFilterType &type : FilterTypes) {
            const QString column = QLatin1String(type.Column);
            if (ds->fieldIndex(column) < 0)
                continue;
            const QString code = ds->fieldText(column);
            if (code.isEmpty())
                continue;
            // The own number is looked up for each code together with the vehicle's make.
            const QString own = DMM->OemNumberFor(code, make);
            ClientDataSet1->Append(type.Caption, code, own);
        }
        ui->LblEdit1->setText(make);
        ui->LblEdit2->setText(ds->fieldText(QStringLiteral("Modelo")));
        ui->LblEdit3->setText(ds->fieldText(QStringLiteral("Motor")));
        ui->LblEdit4->setText(ds->fieldText(QStringLiteral("Ano")));
    }
    if (ClientDataSet1->RecordCount() > 0)
        ui->DBGrid1->setCurrentIndex(ClientDataSet1->index(0, 0));
    // The grid's width is the designed one only once the layout has run.
    if (layout())
        layout()->activate();
    // Fitted after the layout pass so the columns use the grid's final width.
    TDMM::FitGridColumns(ui->DBGrid1);
    ui->DBGrid1->setFocus();
}

void TFormConsultaConversao4::cxGrid1TableView1DblClick()
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    if (!current.isValid())
        return;
    // Column 1 of the current row holds the code, whichever column was clicked; an empty code
    // opens nothing.
    const QString code = ClientDataSet1->Text(current.row(), 1);
    if (code.isEmpty())
        return;
    // Modal, in consult mode; freed when exec returns.
    std::unique_ptr<TFormFiltros> form(new TFormFiltros(this));
    form->CodigoFiltro = code;
    form->Opcao = opConsulta;
    form->exec();
}

void TFormConsultaConversao4::Button1Click()
{
    ChildWindows::CloseFormWindow(this);
}

void TFormConsultaConversao4::FormClose()
{
    // Close action "free".
    ChildWindows::FreeOnClose(this);
}

bool TFormConsultaConversao4::eventFilter(QObject *watched, QEvent *event)
{
    // Return or the keypad Enter on the grid opens the filter form and is consumed.
    if (watched == ui->DBGrid1 && IsEnterPress(event)) {
        cxGrid1TableView1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormConsultaConversao4::keyPressEvent(QKeyEvent *event)
{
    // A bare Escape presses Button1, which closes the sheet.
    if (!ChildWindows::EscapePressesCancel(event, ui->Button1))
        QWidget::keyPressEvent(event);
}

void TFormConsultaConversao4::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
    // close() on the form itself takes its sub-window along; when the sub-window started the
    // close, this returns at once.
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this))
        sub->close();
}

void TFormConsultaConversao4::OpenFromGrid(QWidget *owner, QTableView *grid, ClientDataSet *rows)
{
    // Focus returns to the grid even when no sheet opens.
    grid->setFocus();
    if (!rows || !rows->active() || rows->isEmpty())
        return;
    const QModelIndex current = grid->currentIndex();
    // Grid rows are 0-based and record numbers 1-based: row 0 selects record 1, which FormActivate
    // then reads.
    if (current.isValid() && current.row() < rows->rowCount())
        rows->setRecNo(current.row() + 1);
    // Held by unique_ptr until ShowOwnedChild takes it, so an exception while filling frees it.
    auto sheet = std::make_unique<TFormConsultaConversao4>();
    sheet->SetVehicleDataSet(rows);
    // The sheet takes the owner's window title.
    sheet->setWindowTitle(owner->windowTitle());
    sheet->FormActivate();
    ChildWindows::ShowOwnedChild(owner, sheet.release());
}
