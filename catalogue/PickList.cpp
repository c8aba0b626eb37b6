/*
 * Runs a modal pick list over a dataset that the caller prepares. RunPickList builds the dialog,
 * lets the caller set the command text and parameters, and calls exec(). Showing the dialog docks
 * it to the right edge and opens the query. The before-open hook puts the search text into
 * FCodigo. The after-open hook translates and sets the column titles, puts caption delegates on
 * the application columns and fits the columns. A failed open is stored and the dialog is ended
 * from the event loop, so exec() throws it once the modal loop returns. Enter in the search box
 * opens the query again; Enter or a double click on the grid picks the row and ends with mrOk.
 */
#include "catalogue/PickList.h"

#include "ui_PickList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"

namespace {

// The application columns of a filter list show a position's caption in place of its column
// name; a name that is no position shows as stored.
class PositionCaptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The first filter type whose column name equals the cell's text, ignoring case, gives the
    // caption shown.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const QString text = value.toString();
        for (const TFilterType &t : FilterTypes)
            if (text.compare(QLatin1String(t.Column), Qt::CaseInsensitive) == 0)
                return t.Caption;
        return QStyledItemDelegate::displayText(value, locale);
    }
};

bool isPositionColumn(const QString &fieldName)
{
    // Compared in lower case, so "Aplicação 1" and "APLICAÇÃO 1" both count; other spellings or
    // spacing do not.
    const QString name = fieldName.toLower();
    return name == QStringLiteral("aplicação") || name == QStringLiteral("aplicação 1")
           || name == QStringLiteral("aplicação 2");
}

// Columns as wide as their texts; room left over is shared by all, and where the texts need
// more than the grid has, the widest columns give way first, so the codes stay whole.
void fitColumns(QTableView *grid)
{
    grid->resizeColumnsToContents();
    int excess = TDMM::GridColumnsExcess(grid);
    // Only when the content widths do not exceed the grid's room does FitGridColumns share out
    // what is left.
    if (excess <= 0) {
        TDMM::FitGridColumns(grid);
        return;
    }
    QHeaderView *header = grid->horizontalHeader();
    const int n = header->count();
    QList<int> widths;
    for (int i = 0; i < n; ++i)
        widths << header->sectionSize(i);
    // Each round trims the widest columns together, down to the next width at most. Example:
    // widths 100, 100, 60 with excess 100: step min(40, 50) = 40 gives 60, 60, 60 and excess 20;
    // then step min(60, 7) = 7 gives 53 each and excess -1.
    while (excess > 0) {
        const int top = *std::max_element(widths.cbegin(), widths.cend());
        int next = 0;
        int count = 0;
        for (int w : widths) {
            if (w == top)
                ++count;
            else
                next = std::max(next, w);
        }
        // The share per column is rounded up, so the last round can take up to count-1 pixels more
        // than the excess. With all columns at zero width the step is 0 and the loop stops.
        const int step = std::min(top - next, (excess + count - 1) / count);
        if (step <= 0)
            break;
        for (int &w : widths)
            if (w == top)
                w -= step;
        excess -= step * count;
    }
    for (int i = 0; i < n; ++i)
        header->resizeSection(i, widths.at(i));
}

} // namespace

TFormSelectFiltro::TFormSelectFiltro(QWidget *parent) : QDialog(parent), ui(new Ui::TFormSelectFiltro)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ui->CenterPanel1->SetAlignment(Qt::AlignRight);
    ui->Button1->setDefault(false);
    FitGridRows(ui->DBGrid1);
    // Titles cannot be clicked, so the grid is never re-sorted from its header.
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(false);
    // One delegate serves every application column; ADOQuery1AfterOpen assigns it again after each
    // open.
    m_positionCaptions = new PositionCaptionDelegate(this);

    ClientDataSet1 = new ClientDataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));

    // Default titles. ADOQuery1AfterOpen registers these fields' addresses with Variables1 before
    // translating, then uses them as display labels.
    TitleCodigo = QStringLiteral("Código");
    TitleNumOem = QStringLiteral("Número OEM");
    TitleOem = QStringLiteral("OEM");
    TitleNumKestor = QStringLiteral("Número Kestor");
    TitleOriginal = QStringLiteral("Original");
    TitleAplic1 = QStringLiteral("Aplicação 1");
    TitleAplic2 = QStringLiteral("Aplicação 2");
    TitleElem = QStringLiteral("Elemento");
    TitleFuncao = QStringLiteral("Função");

    ui->edtPesquisa->installEventFilter(this);
    ui->DBGrid1->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormSelectFiltro::Button1Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormSelectFiltro::DBGrid1DblClick);

    // Run last, once the dataset and the event filters exist.
    FormCreate();
}

TFormSelectFiltro::~TFormSelectFiltro()
{
    FormDestroy();
}

void TFormSelectFiltro::FormCreate()
{
    ui->edtPesquisa->clear();
    if (DMM)
        ClientDataSet1->setConnection(DMM->GetConnection());
    // The hooks capture this; FormDestroy clears them so the dataset calls nothing on a dialog
    // being destroyed.
    ClientDataSet1->beforeOpen = [this] { ADOQuery1BeforeOpen(); };
    ClientDataSet1->afterOpen = [this] { ADOQuery1AfterOpen(); };
    BindGridToDataSet(ui->DBGrid1, ClientDataSet1);
}

void TFormSelectFiltro::FormDestroy()
{
    if (ClientDataSet1) {
        ClientDataSet1->beforeOpen = nullptr;
        ClientDataSet1->afterOpen = nullptr;
    }
}

QString TFormSelectFiltro::PickedValue() const
{
    // Empty text for a closed, empty or fieldless dataset; otherwise field 0 of the current row.
    if (!ClientDataSet1->active() || ClientDataSet1->isEmpty() || ClientDataSet1->fieldCount() == 0)
        return QString();
    return ClientDataSet1->fieldValue(0).toString();
}

int TFormSelectFiltro::exec()
{
    // Cleared on each run so an earlier failure is not thrown again.
    m_openError.clear();
    const int result = QDialog::exec();
    // The failure replaces the result, which would have been mrCancel.
    if (!m_openError.isEmpty())
        throw Exception(m_openError);
    return result;
}

void TFormSelectFiltro::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only program-requested shows open the query; a show from the window system, such as a
    // restore from minimized, does not read the rows again.
    if (!event->spontaneous())
        FormActivate();
}

void TFormSelectFiltro::FormActivate()
{
    alignRight();
    // The rows are read before the window first paints; the queued repaint follows them.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::repaint), Qt::QueuedConnection);
    openQuery();
}

void TFormSelectFiltro::openQuery()
{
    // The grid waits for the whole result before it redraws.
    ui->DBGrid1->setUpdatesEnabled(false);
    try {
        WaitCursor hourglass;
        // Closed first so a new search reads the rows with the current FCodigo.
        ClientDataSet1->close();
        ClientDataSet1->open();
    } catch (const Exception &e) {
        // Updates come back on before returning, or the grid would stay frozen.
        ui->DBGrid1->setUpdatesEnabled(true);
        m_openError = UserErrorText(e);
        // Ended from the event loop: a dialog ended while it is still being shown would
        // leave exec() waiting.
        QMetaObject::invokeMethod(
            this, [this] { done(mrCancel); }, Qt::QueuedConnection);
        return;
    }
    ui->DBGrid1->setUpdatesEnabled(true);
}

void TFormSelectFiltro::ADOQuery1BeforeOpen()
{
    // A search text "ab" gives "%ab%".
    const QString pattern = QLatin1Char('%') + ui->edtPesquisa->text() + QLatin1Char('%');
    try {
        ClientDataSet1->setParam(QStringLiteral("FCodigo"), pattern);
    } catch (const Exception &) {
        // A query without FCodigo opens with the caller's parameters alone.
    }
}

void TFormSelectFiltro::ADOQuery1AfterOpen()
{
    const bool rows = !ClientDataSet1->isEmpty();
    // With no rows the grid is disabled, which makes pick() refuse, and the focus goes back to the
    // search box.
    ui->DBGrid1->setEnabled(rows);
    if (rows)
        ui->DBGrid1->setFocus(Qt::OtherFocusReason);
    else
        ui->edtPesquisa->setFocus(Qt::OtherFocusReason);

    Variables1->Add(QStringLiteral("CONST_CODIGO"), &TitleCodigo);
    Variables1->Add(QStringLiteral("CONST_NUMOEM"), &TitleNumOem);
    Variables1->Add(QStringLiteral("CONST_OEM"), &TitleOem);
    Variables1->Add(QStringLiteral("CONST_NUMKESTOR"), &TitleNumKestor);
    Variables1->Add(QStringLiteral("CONST_ORIGINAL"), &TitleOriginal);
    Variables1->Add(QStringLiteral("CONST_APLIC1"), &TitleAplic1);
    Variables1->Add(QStringLiteral("CONST_APLIC2"), &TitleAplic2);
    Variables1->Add(QStringLiteral("CONST_ELEM"), &TitleElem);
    Variables1->Add(QStringLiteral("CONST_FUNCAO"), &TitleFuncao);
    // The caption chooses the layout below, so the translation must not replace it.
    const QString caption = windowTitle();
    AppContext::Translate(this);
    setWindowTitle(caption);

    QList<const QString *> titles;
    // The caption picks the titles. CONST_008 gives one title and CONST_7 gives three. Any other
    // caption widens the window to half the screen, docks it again and uses six titles.
    if (caption == CONST_008) {
        titles = {&TitleCodigo};
    } else if (caption == CONST_7) {
        titles = {&TitleNumOem, &TitleOem, &TitleNumKestor};
    } else {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            resize(screen->geometry().width() / 2, height());
        // Docked again because the right-edge position depends on the new width.
        alignRight();
        titles = {&TitleCodigo, &TitleOriginal, &TitleAplic1, &TitleAplic2, &TitleElem, &TitleFuncao};
    }
    // Titles go to fields by position: fields beyond the list keep their labels, and titles beyond
    // the fields are unused.
    for (int i = 0; i < titles.size() && i < ClientDataSet1->fieldCount(); ++i)
        ClientDataSet1->setDisplayLabel(ClientDataSet1->fieldName(i), *titles.at(i));

    for (int column = 0; column < ClientDataSet1->columnCount(); ++column) {
        const int field = ClientDataSet1->fieldOfColumn(column);
        const bool position = field >= 0 && isPositionColumn(ClientDataSet1->fieldName(field));
        // Set on every column each open; nullptr drops a delegate left over from an earlier result
        // with other columns.
        ui->DBGrid1->setItemDelegateForColumn(column, position ? m_positionCaptions : nullptr);
    }
    // Every column shows.
    if (layout())
        layout()->activate();
    fitColumns(ui->DBGrid1);
}

void TFormSelectFiltro::alignRight()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Docked to the right edge of the usable area, its full height, frame included.
    const QRect area = screen->availableGeometry();
    const int w = width();
    // Example: usable right edge 1919, frame right 8, width 600 gives x = 1920 - 8 - 600 = 1312,
    // so the outer frame ends at the screen edge.
    PlaceWithFrame(this, [area, w](const QMargins &frame) {
        return QRect(area.right() + 1 - frame.right() - w, area.top() + frame.top(), w,
                     area.height() - frame.top() - frame.bottom());
    });
}

void TFormSelectFiltro::pick()
{
    if (!ui->DBGrid1->isEnabled() || ClientDataSet1->isEmpty())
        return;
    // Reached only when the last open gave rows.
    done(mrOk);
}

void TFormSelectFiltro::DBGrid1DblClick()
{
    pick();
}

void TFormSelectFiltro::Button1Click()
{
    done(mrCancel);
}

void TFormSelectFiltro::reject()
{
    // Escape and the close button end with mrCancel too, which RunPickList reads as no pick.
    done(mrCancel);
}

bool TFormSelectFiltro::eventFilter(QObject *watched, QEvent *event)
{
    // Both Enter cases are consumed, so nothing else in the dialog also acts on the key.
    if (IsEnterPress(event)) {
        if (watched == ui->edtPesquisa) {
            openQuery();
            return true;
        }
        if (watched == ui->DBGrid1) {
            pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool RunPickList(const QString &caption, const std::function<void(ClientDataSet *)> &prepare, QString &picked)
{
    // The dialog has no parent and is deleted on every exit, including a throw from exec().
    std::unique_ptr<TFormSelectFiltro> list(new TFormSelectFiltro(nullptr));
    // The caption must be set before exec(), since ADOQuery1AfterOpen chooses the layout from it.
    list->setWindowTitle(caption);
    // Declared after list, so it is destroyed first and closes the dataset on every exit while the
    // dialog still exists.
    struct Closer {
        ClientDataSet *ds;
        ~Closer() { ds->close(); }
    } closer {list->ClientDataSet1};
    if (prepare)
        prepare(list->ClientDataSet1);
    if (list->exec() != mrOk)
        return false;
    // picked is written only on mrOk.
    picked = list->PickedValue();
    return true;
}
