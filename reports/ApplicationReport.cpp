/*
 * Dialog that prints the application report: the user picks a make, a line and which of three
 * catalogue flags to include, then cxButton1Click runs a query into ADOQuery2 and prints ppReport1
 * over it. FormCreate builds the whole layout in code and hooks callbacks back into the form:
 * titles, the catalogue column text, and a detail-band hook that fills three memos per row with
 * captions, codes and OEM numbers. OEM numbers come from DMM and are cached in m_oemNumbers, keyed
 * by code and make, for one print. The cache is emptied before each new query and when the form
 * goes; a large one is freed on a thread-pool worker.
 */
#include "reports/ApplicationReport.h"

#include "ui_ApplicationReport.h"

#include <QThreadPool>

#include "platform/db/ClientDataSet.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/DataModule.h"
#include "core/Messages.h"

#include "reports/PrintEntry.h"
#include "reports/ReportQueries.h"

using namespace report;

namespace {

// A print of every line meets hundreds of thousands of numbers, which take a tenth of a
// second and more to free: they are freed on a worker, so Ok and closing answer at once.
void discard(QHash<QString, QString> &numbers)
{
    if (numbers.size() < 10000) {
        numbers.clear();
        return;
    }
    // The hash is moved into the task, so its contents are freed off the calling thread.
    QThreadPool::globalInstance()->start([old = std::move(numbers)]() mutable { old.clear(); });
    // Resets the moved-from member to a valid empty hash for the next print.
    numbers = QHash<QString, QString>();
}

} // namespace

TFormReportAplicacao1::TFormReportAplicacao1(const ReportShared &shared, QWidget *parent)
    : TEMFForm(parent),
      ui(new Ui::TFormReportAplicacao1),
      m_shared(shared)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ppReport1 = new Report(this);
    ppReport1->setObjectName(QStringLiteral("ppReport1"));
    connect(ui->cxButton1, &QPushButton::clicked, this, &TFormReportAplicacao1::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    // FormCreate runs here, after setupUi, because it fills the widgets setupUi made.
    FormCreate();
}

TFormReportAplicacao1::~TFormReportAplicacao1()
{
    FormDestroy();
}

void TFormReportAplicacao1::FormCreate()
{
    TEMFForm::FormCreate();
    ADOQuery2 = DMM->NewDataSet(this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    JvTranslatorStrings1 = new TranslatorStrings(this);
    JvTranslatorStrings1->setObjectName(QStringLiteral("JvTranslatorStrings1"));
    JvTranslatorStrings1->Add(QStringLiteral("CONST_ALL"), &CONST_ALL);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_1"), &CONST_1);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_2"), &CONST_2);
    // Fills the CONST_* strings registered above; they must be translated before the combo boxes
    // below take CONST_ALL.
    m_shared.translate(this);

    ReportSetup::Prepare(*ppReport1, windowTitle(), QStringLiteral("A4"), Orientation::Landscape);
    ReportSetup::SetLanguage(*ppReport1, DMM->LanguageID());
    ppReport1->setDataSet(ADOQuery2);
    buildReport();

    ui->cxComboBox2->clear();
    // Item 0 is the "all" entry, so cxButton1Click filters only on indexes above 0.
    ui->cxComboBox2->addItem(CONST_ALL);
    ui->cxComboBox2->addItems(m_shared.lines);
    ui->cxComboBox1->clear();
    ui->cxComboBox1->addItem(CONST_ALL);
    ui->cxComboBox1->addItems(ReportQueries::ApplicationMakes(DMM->cds()));
    ui->cxComboBox1->setCurrentIndex(0);
    ui->cxComboBox2->setCurrentIndex(0);
}

void TFormReportAplicacao1::FormDestroy()
{
    // The report is detached from the data set before ADOQuery2 is deleted, so it keeps no pointer
    // to a deleted object.
    if (ppReport1)
        ppReport1->setDataSet(nullptr);
    delete ADOQuery2;
    ADOQuery2 = nullptr;
    discard(m_oemNumbers);
}

// An "S" flag adds its letter. ("S","S","S") gives "E + S + O"; ("N","S","S") gives "+ S + O",
// whose leading '+' is removed and the rest trimmed to "S + O"; no "S" gives an empty text.
QString TFormReportAplicacao1::CatalogueText(const QString &catalogo, const QString &catalogo2,
                                             const QString &catalogo3)
{
    QString text;
    if (catalogo == QLatin1String("S"))
        text = QStringLiteral("E ");
    if (catalogo2 == QLatin1String("S"))
        text += QStringLiteral("+ S ");
    if (catalogo3 == QLatin1String("S"))
        text += QStringLiteral("+ O");
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    return text.trimmed();
}

void TFormReportAplicacao1::buildReport()
{
    Report &r = *ppReport1;
    ReportSetup::AddTitles(r, QStringLiteral("ppLabel2"), QStringLiteral("ppLabel3"), false);
    r.findItem(QStringLiteral("ppLabel2"))->onGetText = [this](QString &t) { ppLabel2GetText(t); };
    r.findItem(QStringLiteral("ppLabel3"))->onGetText = [this](QString &t) { ppLabel3GetText(t); };
    const double width = ReportSetup::PrintableWidth(r);

    // Left edges of model, engine, year, catalogue and line, in titles and group lines alike.
    const double lefts[] = {0.3, 4.1, 7.3, 8.5, 9.7};
    // The last column runs from its left edge to the printable width.
    const double widths[] = {3.7, 3.1, 1.1, 1.1, width - 9.75};
    const char *const titles[] = {"Modelo", "Motor", "Ano", "Catálogo", "Linha"};
    const char *const fields[] = {"MODELO", "MOTOR", "ANO", "CATALOGO", "CATEGORIA"};
    Band *header = r.headerBand();
    header->height = 0.75;
    header->addFrame(QStringLiteral("ppShape1"), 0, 0.25, width, 0.45);
    Item *make = header->addLabel(QStringLiteral("ppLabel4"), QStringLiteral("Marca"), 0.05, 0.28, 3.0, 0.19);
    make->font.setBold(true);
    for (int i = 0; i < 5; ++i) {
        Item *t = header->addLabel(QStringLiteral("ppLabel%1").arg(i + 5), QString::fromUtf8(titles[i]), lefts[i], 0.48,
                                   widths[i], 0.19);
        t->font.setBold(true);
    }

    Group *makeGroup = r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("MARCA"));
    makeGroup->header()->height = 0.27;
    Item *makeText =
        makeGroup->header()->addField(QStringLiteral("ppDBText2"), QStringLiteral("MARCA"), 0.05, 0.04, 5.0, 0.22);
    makeText->font = QFont(QStringLiteral("Arial"), 11);
    makeText->font.setBold(true);
    makeText->color = Qt::blue;
    makeGroup->footer()->height = 0.08;
    // Groups ppGroup2 to ppGroup5 break on model, engine, year and catalogue key without bands of
    // their own; only make and line print group headers.
    int n = 1;
    for (const QString &field : {QStringLiteral("MODELO"), QStringLiteral("MOTOR"), QStringLiteral("ANO"),
                                 ReportQueries::CatalogueKeyField()}) {
        Group *g = r.addGroup(QStringLiteral("ppGroup%1").arg(++n), field);
        g->reprintOnSubsequentPage = false;
    }
    Group *line = r.addGroup(QStringLiteral("ppGroup%1").arg(++n), QStringLiteral("CATEGORIA"));
    line->reprintOnSubsequentPage = false;
    Band *lineHeader = line->header();
    lineHeader->height = 0.21;
    for (int i = 0; i < 5; ++i) {
        // The catalogue column is named ppDBText1 so the hook below fills it; the others become
        // ppDBText3, 4, 5 and 7.
        Item *f = lineHeader->addField(i == 3 ? QStringLiteral("ppDBText1") : QStringLiteral("ppDBText%1").arg(i + 3),
                                       QLatin1String(fields[i]), lefts[i], 0.02, widths[i], 0.19);
        f->font.setBold(true);
    }
    r.findItem(QStringLiteral("ppDBText1"))->onGetText = [this](QString &t) { ppDBText1GetText(t); };

    Band *detail = r.detailBand();
    detail->height = 0.04;
    // The memos start at 0.02 high and the band is dynamic, so a row grows with the lines
    // ppDetailBand1BeforePrint adds.
    detail->printHeight = PrintHeight::Dynamic;
    const double memoLefts[] = {0.3, 3.05, 4.85};
    const double memoWidths[] = {2.7, 1.75, 3.0};
    for (int i = 0; i < 3; ++i) {
        Item *m = detail->addMemo(QStringLiteral("ppMemo%1").arg(i + 1), memoLefts[i], 0.02, memoWidths[i], 0.02);
        m->font = QFont(QStringLiteral("Arial"), 9);
        if (i == 0)
            m->alignment = Qt::AlignRight | Qt::AlignTop;
    }
    detail->bottomOffset = 0.04;
    detail->beforePrint = [this] { ppDetailBand1BeforePrint(); };

    Band *footer = r.footerBand();
    footer->height = 0.3;
    ReportSetup::AddPrintedOn(footer, SystemVariable::PrintDateTime, width);
}

void TFormReportAplicacao1::cxButton1Click()
{
    ui->cxComboBox1->setFocus();
    ReportQueries::ApplicationChoices c;
    c.exportCatalogue = ui->cxCheckBox1->isChecked();
    c.simplified = ui->cxCheckBox2->isChecked();
    c.others = ui->cxCheckBox3->isChecked();
    // With no catalogue ticked the query could return nothing, so the user is told and nothing
    // runs.
    if (!c.exportCatalogue && !c.simplified && !c.others) {
        ShowError(CONST_2);
        return;
    }
    if (ui->cxComboBox1->currentIndex() > 0)
        c.make = ui->cxComboBox1->currentText();
    if (ui->cxComboBox2->currentIndex() > 0)
        c.line = ui->cxComboBox2->currentText().left(2);
    ADOQuery2->close();
    // Cached numbers are dropped before each new query.
    discard(m_oemNumbers);
    ReportQueries::PrepareApplications(ADOQuery2, c, DMM->LanguageCurr());
    struct Close {
        ClientDataSet *ds;
        // Closes the data set on every way out of this method, exceptions included.
        ~Close() { ds->close(); }
    } close {ADOQuery2};
    ADOQuery2->open();
    // The first row tells; the rest is read as the pages need it, with the status window up.
    if (!ADOQuery2->isEmpty())
        PrintReport(*ppReport1);
    else
        ShowWarning(CONST_1);
}

void TFormReportAplicacao1::ppDetailBand1BeforePrint()
{
    Band *detail = ppReport1->detailBand();
    Item *captions = detail->item(QStringLiteral("ppMemo1"));
    Item *codes = detail->item(QStringLiteral("ppMemo2"));
    Item *numbers = detail->item(QStringLiteral("ppMemo3"));
    // The memos keep lines from the previous row, so they are cleared first.
    captions->clearLines();
    codes->clearLines();
    numbers->clearLines();
    const QString make = ADOQuery2->fieldText(QStringLiteral("Marca"));
    for (const auto &position : m_shared.positions) {
        const QString code = ADOQuery2->fieldText(position.first);
        // Positions without a code add no line to any memo, so the three memos stay aligned line
        // for line.
        if (code.isEmpty())
            continue;
        captions->addLine(position.second + QStringLiteral(":  "));
        codes->addLine(code);
        numbers->addLine(oemNumber(code, make));
    }
}

QString TFormReportAplicacao1::oemNumber(const QString &code, const QString &make)
{
    // The NUL separator keeps pairs apart that would otherwise join to the same text, such as
    // ("AB","C") and ("A","BC").
    const QString key = code + QChar(0) + make;
    auto it = m_oemNumbers.constFind(key);
    if (it == m_oemNumbers.cend())
        it = m_oemNumbers.insert(key, DMM->OemNumberFor(code, make));
    return it.value();
}

void TFormReportAplicacao1::ppDBText1GetText(QString &text) const
{
    text = CatalogueText(ADOQuery2->fieldText(QStringLiteral("Catalogo")),
                         ADOQuery2->fieldText(QStringLiteral("Catalogo2")),
                         ADOQuery2->fieldText(QStringLiteral("Catalogo3")));
}

void TFormReportAplicacao1::ppLabel2GetText(QString &text) const
{
    text = ReportSetup::ApplicationTitle();
}

void TFormReportAplicacao1::ppLabel3GetText(QString &text) const
{
    text = ppReport1->printerSetup().documentName;
}

void ExecuteReportAplicacao(const ReportShared &shared)
{
    std::unique_ptr<TFormReportAplicacao1> form(new TFormReportAplicacao1(shared));
    // The dialog runs modally; unique_ptr deletes it on return, whose destructor runs FormDestroy.
    form->exec();
}
