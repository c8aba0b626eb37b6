/*
 * Builds the vehicle sheet, a fixed-size window that lists, for the current record of a search
 * dataset, each filter position holding a code with its own number, along with helpers for MDI
 * sub-windows. OpenFromGrid moves the dataset to the grid's current row, creates the sheet and
 * fills it through FormActivate into the VehicleSheetLines model. It then hands the sheet to
 * ShowOwnedChild, which puts it in the main MDI area or else in a top-level window tied to its
 * owner. Small helper objects parented to a form or owner handle placement on first show,
 * activation reporting and closing an owned window along with its owner.
 */
#include "UnitConsultaConversao4.h"
#include "ui_UnitConsultaConversao4.h"

#include "ClientDataSet.h"
#include "FilterTypes.h"
#include "FormPlacement.h"
#include "MainVariables.h"
#include "Translator.h"
#include "TranslatorStrings.h"
#include "UnitDM1.h"
#include "UnitFiltros.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTableView>
#include "UnitMain.h"
#include "WindowHelpers.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

namespace {

// Moves the sub-window before the form's placement component sees the show: filters installed
// later run first.
class FirstShowPlacer : public QObject {
public:
    // Parented to the form, so it is freed with a form that is never shown.
    FirstShowPlacer(QWidget *form, Qt::WindowFlags flags, std::optional<QPoint> topLeft)
        : QObject(form), m_topLeft(topLeft), m_flags(flags)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the first program-driven show counts; the filter removes itself and schedules its
        // own deletion, so later shows keep their position. A form not yet in a sub-window at that
        // moment gets neither the flags nor the move.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto *form = static_cast<QWidget *>(watched);
            form->removeEventFilter(this);
            if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(form)) {
                sub->setWindowFlags(Qt::SubWindow | m_flags);
                if (m_topLeft)
                    sub->move(*m_topLeft);
            }
            deleteLater();
        }
        // Never consumes the event, so the show goes on.
        return false;
    }

private:
    std::optional<QPoint> m_topLeft;
    Qt::WindowFlags m_flags;
};

// Closes an owned window when its owner is freed; closing frees the window (WA_DeleteOnClose),
// so the window keeps a single owner of its memory.
class OwnerLink : public QObject {
public:
    // Parented to the owner, so the owner's destruction runs the destructor below.
    OwnerLink(QObject *owner, QWidget *window) : QObject(owner), m_window(window) {}
    ~OwnerLink() override
    {
        // The QPointer is null once the window is already deleted, so a window closed earlier is
        // left alone.
        if (m_window)
            m_window->close();
    }

private:
    QPointer<QWidget> m_window;
};

// Reports activations of a form's window; follows the form into the sub-window it is put in.
class ActivationWatcher : public QObject {
public:
    // Parented to the form; attach at once picks up a sub-window the form is already in.
    ActivationWatcher(QWidget *form, std::function<void()> handler)
        : QObject(form), m_form(form), m_handler(std::move(handler))
    {
        form->installEventFilter(this);
        attach();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form) {
            // A new parent can mean a different sub-window, so the connection is moved; a
            // top-level form reports through its own activation change instead.
            if (event->type() == QEvent::ParentChange)
                attach();
            else if (event->type() == QEvent::ActivationChange && m_form->isWindow() && m_form->isActiveWindow())
                m_handler();
        }
        return false;
    }

private:
    void attach()
    {
        QMdiSubWindow *sub = ChildWindows::SubWindowOf(m_form);
        // The old sub-window is disconnected so the handler never fires for a window the form has
        // left.
        if (sub == m_sub)
            return;
        if (m_sub)
            disconnect(m_sub, nullptr, this, nullptr);
        m_sub = sub;
        if (sub)
            connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
                // Only the change into the active state calls the handler, not every state change
                // while active.
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                    m_handler();
            });
    }

    QWidget *m_form;
    QPointer<QMdiSubWindow> m_sub;
    std::function<void()> m_handler;
};

// True only for a key press of Return or the keypad Enter.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

namespace ChildWindows {

void PrepareSubWindow(QWidget *form, Qt::WindowFlags subWindowFlags, std::optional<QPoint> topLeft)
{
    // The placer is owned by the form, so nothing is returned.
    new FirstShowPlacer(form, subWindowFlags, topLeft);
}

void OnActivate(QWidget *form, std::function<void()> handler)
{
    new ActivationWatcher(form, std::move(handler));
}

QMdiSubWindow *SubWindowOf(const QWidget *form)
{
    // Null for a null form or one whose parent widget is not a QMdiSubWindow, such as a top-level
    // form.
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

void CloseFormWindow(QWidget *form)
{
    if (!form)
        return;
    if (QMdiSubWindow *sub = SubWindowOf(form))
        sub->close();
    else
        form->close();
}

bool EscapePressesCancel(QKeyEvent *event, QAbstractButton *cancel)
{
    // Only a bare Escape counts: with Shift or any other modifier the key goes on. cancel must not
    // be null.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    cancel->click();
    return true;
}

void ShowOwnedChild(QWidget *owner, QWidget *child)
{
    QMdiArea *area = MainMdiArea();
    if (!area) {
        // Without a main MDI area the child becomes a separate window, freed when it closes or, if
        // owner is given, with the owner.
        child->setParent(owner, Qt::Window);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        return;
    }
    QMdiSubWindow *sub = area->addSubWindow(child);
    // The sub-window carries delete-on-close, and the child is freed with it as its contents.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (owner) {
        // The link closes the sub-window when the owner is freed, and is deleted itself when the
        // sub-window goes first.
        auto *link = new OwnerLink(owner, sub);
        QObject::connect(sub, &QObject::destroyed, link, &QObject::deleteLater);
    }
    sub->show();
    area->setActiveSubWindow(sub);
}

} // namespace ChildWindows

VehicleSheetLines::VehicleSheetLines(QObject *parent) : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("ClientDataSet1"));
}

void VehicleSheetLines::Append(const QString &fld1, const QString &fld2, const QString &fld3)
{
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    // Announced to views as an insert at the end; each field is cut to FieldSize characters.
    m_rows.append({fld1.left(FieldSize), fld2.left(FieldSize), fld3.left(FieldSize)});
    endInsertRows();
}

void VehicleSheetLines::Clear()
{
    // An empty model skips the reset, so views get no signals for nothing.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString VehicleSheetLines::Text(int row, int field) const
{
    // An out-of-range row or field gives an empty string; field 1 holds the filter code.
    if (row < 0 || row >= m_rows.size() || field < 0 || field > 2)
        return QString();
    return m_rows.at(row)[size_t(field)];
}

void VehicleSheetLines::SetTitles(const QStringList &titles)
{
    m_titles = titles;
    // Views redraw all three headers.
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

TFormConsultaConversao4::TFormConsultaConversao4(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormConsultaConversao4)
{
    ui->setupUi(this);
    // A dialog border: the sheet keeps its designed size.
    setFixedSize(size());

    ClientDataSet1 = new VehicleSheetLines(this);
    ui->DBGrid1->setModel(ClientDataSet1);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(false);
    // Lets eventFilter turn Return and Enter on the grid into opening the filter form.
    ui->DBGrid1->installEventFilter(this);

    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));
    // Created with an empty path; FormCreate sets the storage path.
    FormPlacement1 = NewUserPlacement(this, QString());
    // No maximize button, to match the fixed size; first shown at (0, 20).
    ChildWindows::PrepareSubWindow(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                                   QPoint(0, 20));

    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao4::Button1Click);
    // Button2, a double-click and Enter all run the same handler, which works from the grid's
    // current row and not the clicked index.
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao4::cxGrid1TableView1DblClick);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this,
            &TFormConsultaConversao4::cxGrid1TableView1DblClick);
    FormCreate();
}

TFormConsultaConversao4::~TFormConsultaConversao4()
{
    delete ui;
}

void TFormConsultaConversao4::FormCreate()
{
    // Set before the translation, so the window's element may still give other captions.
    ui->el_LblEdit1->setText(::CONST_MARCA + QLatin1Char(':'));
    ui->el_LblEdit2->setText(::CONST_MODELO + QLatin1Char(':'));
    ui->el_LblEdit3->setText(::CONST_MOTOR + QLatin1Char(':'));
    ui->el_LblEdit4->setText(::CONST_ANO + QLatin1Char(':'));
    FormPlacement1->setAppStoragePath(QStringLiteral("FormConsultaConversao4"));
    // Registered before translation so the translator can set CONST_1 to CONST_3; SetTitles runs
    // only afterwards, so the headers get the translated text.
    Variables1->Add(QStringLiteral("CONST_1"), &CONST_1);
    Variables1->Add(QStringLiteral("CONST_2"), &CONST_2);
    Variables1->Add(QStringLiteral("CONST_3"), &CONST_3);
    if (FormMainCatalogo && FormMainCatalogo->JvTranslator1)
        FormMainCatalogo->JvTranslator1->Translate(this);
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
        // One row per filter type, in FilterTypes order, whose column the query returned and whose
        // code is not empty: three returned filter columns with one blank give two rows.
        for (const TFilterType &type : FilterTypes) {
            const QString column = QLatin1String(type.Column);
            if (ds->fieldIndex(column) < 0)
                continue;
            const QString code = ds->fieldText(column);
            if (code.isEmpty())
                continue;
            // Without a main window the own-number column stays empty.
            const QString own = FormMainCatalogo ? FormMainCatalogo->OemNumberFor(code, make) : QString();
            ClientDataSet1->Append(type.Caption, code, own);
        }
        ui->LblEdit1->setText(make);
        ui->LblEdit2->setText(ds->fieldText(QStringLiteral("Modelo")));
        ui->LblEdit3->setText(ds->fieldText(QStringLiteral("Motor")));
        ui->LblEdit4->setText(ds->fieldText(QStringLiteral("Ano")));
    }
    // With a current row, Enter on the focused grid acts at once without a click.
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
    if (QMdiSubWindow *sub = ChildWindows::SubWindowOf(this))
        sub->setAttribute(Qt::WA_DeleteOnClose);
    else
        setAttribute(Qt::WA_DeleteOnClose);
}

bool TFormConsultaConversao4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && isEnter(event)) {
        cxGrid1TableView1DblClick();
        // Consumed so the grid does not also act on the key.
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
    // The grid gets focus back even when no sheet opens.
    grid->setFocus();
    if (!rows || !rows->active() || rows->isEmpty())
        return;
    const QModelIndex current = grid->currentIndex();
    // The sheet reads the dataset's current record, so it is moved to the grid's row: row 4
    // selects record 5.
    if (current.isValid() && current.row() < rows->recordCount())
        rows->setRecNo(current.row() + 1);
    // Held by unique_ptr until ShowOwnedChild takes it, so an exception while filling frees it; it
    // is filled before it is shown.
    auto sheet = std::make_unique<TFormConsultaConversao4>();
    sheet->SetVehicleDataSet(rows);
    sheet->setWindowTitle(owner->windowTitle());
    sheet->FormActivate();
    ChildWindows::ShowOwnedChild(owner, sheet.release());
}
