/*
 * Builds the cross-reference report. The window takes a base maker and up to six others, and
 * buildRows fills RxMemoryData1 once through DataSource1, which the report then prints from.
 * Changing any maker or CheckBox1 empties the table through OEM2Change, so the next Ok rebuilds
 * it, while a reprint with the same choices reuses the rows. While a build runs, m_building keeps
 * the window open, ignores a second Ok and stops the table from being emptied.
 */
#include "reports/CrossReferenceReport.h"

#include "ui_CrossReferenceReport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/Progress.h"

#include "reports/PrintEntry.h"
#include "reports/ReportQueries.h"

using namespace report;

namespace {

// Column c starts at 0.05 + c × 1.3 and is 1.25 wide. Maker 5 (c = 6) runs from 7.85 to 9.1 and
// maker 6 (c = 7) from 9.15 to 10.4, past the 8.0-wide frame, and Button1Click turns the page to
// landscape when either is chosen.
constexpr double kColumn = 1.3; // every number column
// Height of a detail line with no prices; ppDetailBand1BeforeGenerate grows it to 0.3125 when a
// price line is shown.
constexpr double kLine = 0.15675;
constexpr double kPriceTop = 0.1458;

// Price field of maker i, where 0 is the base maker: 0 gives PRECO, 3 gives PRECO3.
QString priceField(int i)
{
    return i == 0 ? QStringLiteral("PRECO") : QStringLiteral("PRECO%1").arg(i);
}

void sortCaseless(QStringList *items)
{
    std::sort(items->begin(), items->end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

// FormCreate comes last because it binds and lays out ppReport1, which must exist first.
TFormReferencia::TFormReferencia(const ReportShared &shared, QWidget *parent)
    : TEMFForm(parent),
      ui(new Ui::TFormReferencia),
      m_shared(shared)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ppReport1 = new Report(this);
    ppReport1->setObjectName(QStringLiteral("ppReport1"));
    FormStorage1 = m_shared.newStorage(this, QStringLiteral("TFormReferencia\\"));
    FormCreate();
}

// The report is left holding no dataset while the window's children are destroyed.
TFormReferencia::~TFormReferencia()
{
    if (ppReport1)
        ppReport1->setDataSet(nullptr);
}

// Index 0 is the base maker (LblEdit1) and 1 to 6 are the other makers; there is no bounds check,
// so callers keep i in 0 to 6.
QComboBox *TFormReferencia::maker(int i) const
{
    QComboBox *const boxes[] = {ui->LblEdit1, ui->OEM1, ui->OEM2, ui->OEM3, ui->OEM4, ui->OEM5, ui->OEM6};
    return boxes[i];
}

int TFormReferencia::RowCount() const
{
    return RxMemoryData1 ? RxMemoryData1->Count() : 0;
}

// The four CONST strings are registered before m_shared.translate, so the translation fills them
// too. The base maker and maker 1 decide whether Ok is enabled, so they go to LblEdit1Change;
// makers 2 to 6 and CheckBox1 only empty the built rows.
void TFormReferencia::FormCreate()
{
    TEMFForm::FormCreate();
    JvTranslatorStrings1 = new TranslatorStrings(this);
    JvTranslatorStrings1->setObjectName(QStringLiteral("JvTranslatorStrings1"));
    JvTranslatorStrings1->Add(QStringLiteral("CONST_1"), &CONST_1);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_2"), &CONST_2);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_3"), &CONST_3);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_4"), &CONST_4);
    m_shared.translate(this);
    DataSource1 = DMM->NewDataSet(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    ReportSetup::Prepare(*ppReport1, windowTitle(), QStringLiteral("Carta"), Orientation::Portrait);
    ReportSetup::SetLanguage(*ppReport1, DMM->LanguageID());
    RxMemoryData1 = std::make_unique<ReportQueries::CrossReferenceTable>(DMM->GetConnection());
    RxMemoryData1->PrepareRows(DataSource1);
    ppReport1->setDataSet(DataSource1);
    ppReport1->closeDataSetAtEnd = true;
    buildReport();
    ProgressCancelCaption = m_shared.cancel;

    connect(ui->LblEdit1, &QComboBox::currentIndexChanged, this, &TFormReferencia::LblEdit1Change);
    connect(ui->OEM1, &QComboBox::currentIndexChanged, this, &TFormReferencia::LblEdit1Change);
    for (int i = 2; i <= 6; ++i)
        connect(maker(i), &QComboBox::currentIndexChanged, this, &TFormReferencia::OEM2Change);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFormReferencia::OEM2Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormReferencia::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormReferencia::FormShow()
{
    TEMFForm::FormShow();
    // Filling the lists is no choice of the user's: the rows and the Ok button stay as they are.
    for (int i = 0; i <= 6; ++i)
        maker(i)->blockSignals(true);
    QStringList makers = ReportQueries::CrossReferenceMakers(DMM->cds());
    sortCaseless(&makers);
    ui->LblEdit1->clear();
    ui->LblEdit1->addItems(makers);
    // Makers 1 to 6 get a blank entry at index 0, meaning no maker. The base list has none, so a
    // base maker is chosen whenever the list is not empty.
    makers.prepend(QString());
    for (int i = 1; i <= 6; ++i) {
        maker(i)->clear();
        maker(i)->addItems(makers);
        maker(i)->setCurrentIndex(0);
    }
    // The base maker defaults to Kestor, matched in any case, when it is listed, and otherwise to
    // the first name.
    int base = 0;
    for (int i = 0; i < ui->LblEdit1->count(); ++i)
        if (ui->LblEdit1->itemText(i).compare(QLatin1String("Kestor"), Qt::CaseInsensitive) == 0) {
            base = i;
            break;
        }
    ui->LblEdit1->setCurrentIndex(base);
    for (int i = 0; i <= 6; ++i)
        maker(i)->blockSignals(false);
    ui->Button1->setEnabled(true);
}

void TFormReferencia::FormClose(QCloseEvent *event)
{
    // The build runs inside this window's handlers; it ends before the window may go.
    if (m_building) {
        event->ignore();
        return;
    }
    TEMFForm::FormClose(event);
}

// Ok needs both a base maker and maker 1; either change also empties the built rows.
void TFormReferencia::LblEdit1Change()
{
    ui->Button1->setEnabled(!ui->LblEdit1->currentText().isEmpty() && !ui->OEM1->currentText().isEmpty());
    OEM2Change();
}

// Emptying the table makes the next Ok rebuild it. During a build the table is left alone, as it
// is being filled.
void TFormReferencia::OEM2Change()
{
    if (!m_building)
        RxMemoryData1->Clear();
}

// Header labels ppLabel4 to ppLabel11 and fields ppDBText1 to ppDBText8 follow the eight columns.
// Every column except the original number also gets a price field: ppPreco0 for the base maker,
// and ppPreco1 to ppPreco6 for c = 2 to 7 (maker = c − 1). This fills all seven m_prices slots.
void TFormReferencia::buildReport()
{
    Report &r = *ppReport1;
    Band *header = r.headerBand();
    header->height = 0.62;
    header->addFrame(QStringLiteral("ppShape1"), 0, 0.25, 8.0, 0.3);
    ReportSetup::AddTitles(r, QStringLiteral("ppLabel2"), QStringLiteral("ppLabel3"), false);
    QFont numberFont(QStringLiteral("Arial"), 8);
    QFont priceFont = numberFont;
    priceFont.setItalic(true);
    Band *detail = r.detailBand();
    detail->height = kLine;
    // Columns: base number, original number, makers 1 to 6.
    const QString fields[] = {QStringLiteral("NUM_OEM"), QStringLiteral("original"), QStringLiteral("FABR1"),
                              QStringLiteral("FABR2"),   QStringLiteral("FABR3"),    QStringLiteral("FABR4"),
                              QStringLiteral("FABR5"),   QStringLiteral("FABR6")};
    for (int c = 0; c < 8; ++c) {
        const double left = 0.05 + c * kColumn;
        Item *t =
            header->addLabel(QStringLiteral("ppLabel%1").arg(c + 4),
                             c == 1 ? QStringLiteral("Núm.Original") : QString(), left, 0.3, kColumn - 0.05, 0.19);
        t->font.setBold(true);
        // Makers' names and numbers run to 20 characters and more; each is set smaller
        // until it holds in its column rather than running into the next.
        t->shrinkToFit = true;
        Item *f = detail->addField(QStringLiteral("ppDBText%1").arg(c + 1), fields[c], left, 0, kColumn - 0.05, 0.15);
        f->font = numberFont;
        f->shrinkToFit = true;
        if (c == 0)
            f->font.setBold(true);
        if (c != 1) {
            const int maker = c == 0 ? 0 : c - 1;
            Item *p = detail->addField(QStringLiteral("ppPreco%1").arg(maker), priceField(maker), left, kPriceTop,
                                       kColumn - 0.05, 0.15);
            p->font = priceFont;
            p->shrinkToFit = true;
            m_prices[maker] = p;
        }
    }
    // The column titles are the makers' names, read at print time: i = 0 is ppLabel4 and i = 1 to
    // 6 are ppLabel6 to ppLabel11, while ppLabel5 keeps its fixed caption.
    for (int i = 0; i <= 6; ++i) {
        Item *t = r.findItem(QStringLiteral("ppLabel%1").arg(i == 0 ? 4 : i + 5));
        t->onGetText = [this, i](QString &text) { text = maker(i)->currentText(); };
    }
    detail->beforeGenerate = [this] { ppDetailBand1BeforeGenerate(); };

    Band *footer = r.footerBand();
    footer->height = 0.3;
    ReportSetup::AddPrintedOn(footer, SystemVariable::PrintDateTime, 8.0);
    Item *note = footer->addLabel(QStringLiteral("ppLabel14"), QString(), 3.0, 0.05, 3.0, 0.2);
    note->font.setBold(true);
    note->font.setItalic(true);
    note->alignment = Qt::AlignHCenter | Qt::AlignTop;

    Band *summary = r.summaryBand();
    summary->height = 0.3;
    // ppVariable1 starts at 0, and ppVariable1Calc adds one on each calculation, giving the count
    // printed beside Itens Impressos.
    Item *count = summary->addVariable(QStringLiteral("ppVariable1"), 0.05, 0.08, 0.8, 0.2);
    count->value = 0;
    count->alignment = Qt::AlignRight | Qt::AlignTop;
    count->onCalc = [this](QVariant &v) { ppVariable1Calc(v); };
    summary->addLabel(QStringLiteral("ppLabel15"), QStringLiteral("Itens Impressos"), 0.95, 0.08, 2.0, 0.2);
}

// The page's width follows the orientation: the frame, the right-hand texts.
void TFormReferencia::layOutColumns()
{
    Report &r = *ppReport1;
    // Example: a printable width of 8.0 puts ppLabel3 at 4.0 with a width of 4.0, and a 3.0-wide
    // ppLabel14 at (8.0 − 3.0) / 2 = 2.5.
    const double width = ReportSetup::PrintableWidth(r);
    r.headerBand()->item(QStringLiteral("ppShape1"))->width = width;
    Item *doc = r.findItem(QStringLiteral("ppLabel3"));
    doc->left = width / 2;
    doc->width = width / 2;
    Item *page = r.findItem(QStringLiteral("ppSystemVariable2"));
    page->left = width - page->width;
    Item *note = r.findItem(QStringLiteral("ppLabel14"));
    note->left = (width - note->width) / 2;
}

void TFormReferencia::Button1Click()
{
    // The build lets window messages through; a second Ok meanwhile must not start another.
    if (m_building)
        return;
    ui->LblEdit1->setFocus();
    Report &r = *ppReport1;
    // The titles of makers 2 to 6 print only when a maker is chosen; maker 1's title (ppLabel6)
    // always prints.
    for (int i = 2; i <= 6; ++i)
        r.findItem(QStringLiteral("ppLabel%1").arg(i + 5))->visible = !maker(i)->currentText().isEmpty();
    r.findItem(QStringLiteral("ppLabel14"))->text = ui->CheckBox1->isChecked() ? CONST_2 : QString();
    // The page goes landscape as soon as maker 5 or 6 is chosen, since their columns run past the
    // 8.0 frame.
    r.printerSetup().orientation = !ui->OEM5->currentText().isEmpty() || !ui->OEM6->currentText().isEmpty()
                                       ? Orientation::Landscape
                                       : Orientation::Portrait;
    layOutColumns();
    // Rows are built only when the table is empty. A cancelled or failed build returns with no
    // message, while a build that yields no rows warns with CONST_4.
    if (RxMemoryData1->Count() == 0 && !buildRows())
        return;
    if (RxMemoryData1->Count() > 0)
        PrintReport(r);
    else
        ShowWarning(CONST_4);
}

bool TFormReferencia::buildRows()
{
    ReportQueries::CrossReferenceTable::Choices c;
    c.base = ui->LblEdit1->currentText();
    for (int i = 0; i < 6; ++i)
        c.makers[i] = maker(i + 1)->currentText();
    c.commonOnly = ui->CheckBox1->isChecked();

    // The dialog frees itself when its window is closed; that counts as Cancel.
    QPointer<TLoadProgress> progress(CreateProgress(350, CONST_3, true));
    progress->setWindowModality(Qt::ApplicationModal);
    m_building = true;
    m_progress = progress;
    ui->GroupBox1->setEnabled(false);
    const bool okEnabled = ui->Button1->isEnabled();
    ui->Button1->setEnabled(false);
    // On every way out of buildRows, Done's destructor deletes the dialog unless it already freed
    // itself, clears m_building and m_progress, and gives Ok back the enabled state it had before.
    struct Done {
        TFormReferencia *form;
        QPointer<TLoadProgress> &progress;
        bool okEnabled;
        ~Done()
        {
            delete progress.data();
            form->m_building = false;
            form->m_progress = nullptr;
            form->ui->GroupBox1->setEnabled(true);
            form->ui->Button1->setEnabled(okEnabled);
        }
    } done {this, progress, okEnabled};
    DataSource1->close();
    // The window stands from the start: counting the numbers and the tables made before the
    // first of them take seconds on a large catalogue. The bar runs until the count is known.
    progress->PB->setRange(0, 0);
    progress->show();
    QElapsedTimer events;
    // Events at every row cost more than the rows; some 50 times a second still paints the
    // window and hears Cancel.
    const auto breathe = [&] {
        if (!events.isValid() || events.hasExpired(20)) {
            QCoreApplication::processEvents();
            events.start();
        }
        return progress && !progress->Cancelled;
    };
    // Build gets the total once it is known, which turns the running bar into a counting one. It
    // then gets a step per row that advances the bar and checks for Cancel, and breathe is handed
    // on by itself as well.
    const bool built = RxMemoryData1->Build(
        c, DMM->LanguageCurr(),
        [&](int total) {
            if (progress) {
                progress->PB->setRange(0, total);
                progress->PB->setValue(0);
            }
        },
        [&] {
            if (!progress)
                return false;
            progress->PB->setValue(progress->PB->value() + 1);
            return breathe();
        },
        breathe);
    if (progress)
        progress->hide();
    DMM->cds()->close();
    return built;
}

// The price line prints only when CheckBox2 is checked and at least one of the row's seven price
// fields is not blank; the band then grows to 0.3125, otherwise it stays at kLine. Visibility and
// top are set again on every row.
void TFormReferencia::ppDetailBand1BeforeGenerate()
{
    bool prices = false;
    if (ui->CheckBox2->isChecked())
        for (int i = 0; i <= 6 && !prices; ++i)
            prices = !DataSource1->fieldText(priceField(i)).trimmed().isEmpty();
    Band *detail = ppReport1->detailBand();
    detail->height = prices ? 0.3125 : kLine;
    for (Item *p : m_prices) {
        p->visible = prices;
        p->top = kPriceTop;
    }
}

void TFormReferencia::ppVariable1Calc(QVariant &value)
{
    value = value.toInt() + 1;
}

void ExecuteReportReferencia(const ReportShared &shared)
{
    std::unique_ptr<TFormReferencia> form(new TFormReferencia(shared));
    form->exec();
}
