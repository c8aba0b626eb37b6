/*
 * Builds and prints the filter report from a window that is never shown. The constructor prepares
 * the dataset and lays out the report, and ExecuteReportFiltros prints it and frees the window.
 * buildReport turns kColumns into header titles and detail fields, adds titles over three pairs of
 * columns, and adds an observation line. The GetText handlers rewrite positions, S/N valves and
 * the title as each value prints.
 */
#include "reports/FilterReport.h"

#include "ui_FilterReport.h"

#include "platform/db/ClientDataSet.h"

#include "core/DataModule.h"

#include "reports/PrintEntry.h"
#include "reports/ReportQueries.h"

using namespace report;

namespace {

constexpr double kLine = 0.17185;
constexpr double kObsTop = 0.1667;
constexpr double kGap = 0.05;

// One column of the report. An empty title leaves the naming to a pair title over this column and
// the next, and right sets right alignment for both the title and the value.
struct Column {
    const char *title;
    const char *field;
    double width;
    bool right;
};

// Left to right; the position, diameter and valve pairs carry a title over both.
const Column kColumns[] = {
    {"Código", "CODIGO", 0.85, false},
    {"Original", "ORIGINAL", 1.15, false},
    {"Caixa", "CAIXA", 0.45, true},
    {"", "APLIC1", 1.3, false},
    {"", "APLIC2", 1.3, false},
    {"Função", "FUNCAO", 0.95, false},
    {"Meio filtrante", "ELEMENTO", 0.95, false},
    {"Altura", "ALTURA", 0.55, false},
    {"Externo", "DIA_EXT", 0.55, false},
    {"Interno", "DIA_INT", 0.55, false},
    {"Rosca", "ROSCA", 0.8, false},
    {"Anti-Ret", "VAL_RET", 0.6, false},
    {"Alívio", "VAL_ALI", 0.55, false},
};

} // namespace

TFormReportFiltro::TFormReportFiltro(const ReportShared &shared, QWidget *parent)
    : QWidget(parent),
      ui(new Ui::TFormReportFiltro),
      m_shared(shared)
{
    ui->setupUi(this);
    ppReport1 = new Report(this);
    ppReport1->setObjectName(QStringLiteral("ppReport1"));
    FormCreate();
}

TFormReportFiltro::~TFormReportFiltro()
{
    FormDestroy();
}

void TFormReportFiltro::FormCreate()
{
    m_shared.translate(this);
    ReportSetup::Prepare(*ppReport1, windowTitle(), QStringLiteral("A4"), Orientation::Landscape);
    ReportSetup::SetLanguage(*ppReport1, DMM->LanguageID());
    ClientDataSet1 = DMM->NewDataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    ReportQueries::PrepareFilters(ClientDataSet1, DMM->LanguageCurr());
    // The language is set as a parameter each time the dataset opens, so the report reads the
    // texts of the current language.
    ClientDataSet1->beforeOpen = [this] { ClientDataSet1BeforeOpen(); };
    ppReport1->setDataSet(ClientDataSet1);
    ppReport1->closeDataSetAtEnd = true;
    buildReport();
}

void TFormReportFiltro::FormDestroy()
{
    delete ClientDataSet1;
    ClientDataSet1 = nullptr;
}

void TFormReportFiltro::buildReport()
{
    ReportSetup::AddTitles(*ppReport1, QStringLiteral("ppLabel4"), QStringLiteral("ppSystemVariable3"), true);
    ppReport1->findItem(QStringLiteral("ppLabel4"))->onGetText = [this](QString &t) { ppLabel4GetText(t); };

    Band *header = ppReport1->headerBand();
    Band *detail = ppReport1->detailBand();
    header->height = 0.72;
    detail->height = kLine;
    const double width = ReportSetup::PrintableWidth(*ppReport1);
    header->addFrame(QStringLiteral("ppShape1"), 0, 0.25, width, 0.42);

    QFont titleFont(QStringLiteral("Arial"), 8);
    titleFont.setBold(true);
    // Columns are placed one after another with kGap between them: Código at 0.05, Original at
    // 0.05 + 0.85 + 0.05 = 0.95, Caixa at 2.15, APLIC1 at 2.65 and APLIC2 at 4.0.
    double left = kGap;
    double lefts[13];
    for (int i = 0; i < 13; ++i) {
        const Column &c = kColumns[i];
        lefts[i] = left;
        const Qt::Alignment align = (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        // APLIC1 and APLIC2 have no title of their own, so ppTitle4 and ppTitle5 are never made.
        if (*c.title) {
            Item *t = header->addLabel(QStringLiteral("ppTitle%1").arg(i + 1), QString::fromUtf8(c.title), left, 0.48,
                                       c.width, 0.16);
            t->font = titleFont;
            t->alignment = align;
            t->shrinkToFit = true;
        }
        // A value wider than its column is set smaller rather than run into the next one.
        Item *f =
            detail->addField(QStringLiteral("ppDBText%1").arg(i + 1), QLatin1String(c.field), left, 0, c.width, 0.16);
        f->font = QFont(QStringLiteral("Arial"), 8);
        f->alignment = align;
        f->shrinkToFit = true;
        left += c.width + kGap;
    }
    // Titles over the pairs of columns, found by their first field, with a line spanning both.
    const struct {
        const char *title;
        const char *field;
    } spans[] = {{"  Aplicações  ", "APLIC1"}, {"  Diâmetro  ", "DIA_EXT"}, {"  Válvula  ", "VAL_RET"}};
    // A pair title spans from its first column to the end of the next; for APLIC1 that is 2.65 to
    // 4.0 + 1.3, a width of 2.65. The field must be in kColumns and must not be the last column,
    // or the search runs past the table.
    for (const auto &s : spans) {
        int first = 0;
        while (qstrcmp(kColumns[first].field, s.field) != 0)
            ++first;
        const double l = lefts[first];
        const double w = lefts[first + 1] + kColumns[first + 1].width - l;
        Item *t =
            header->addLabel(QStringLiteral("ppGroupTitle%1").arg(first), QString::fromUtf8(s.title), l, 0.28, w, 0.16);
        t->font = titleFont;
        t->alignment = Qt::AlignHCenter | Qt::AlignTop;
        header->addLine(QStringLiteral("ppLine%1").arg(first), l, 0.45, w);
    }

    // ppDBText4 and ppDBText5 are APLIC1 and APLIC2; ppDBText12 and ppDBText13 are VAL_RET and
    // VAL_ALI.
    for (const char *name : {"ppDBText4", "ppDBText5"})
        ppReport1->findItem(QLatin1String(name))->onGetText = [this](QString &t) { ppDBText4GetText(t); };
    for (const char *name : {"ppDBText12", "ppDBText13"})
        ppReport1->findItem(QLatin1String(name))->onGetText = [this](QString &t) { ppDBText10GetText(t); };

    QFont obsFont(QStringLiteral("Arial"), 10);
    obsFont.setItalic(true);
    // The observations print on a second line, OBS1 under Original (0.95) and OBS2 under APLIC2
    // (4.0).
    Item *obs1 = detail->addField(QStringLiteral("ppDBText14"), QStringLiteral("OBS1"), lefts[1], kObsTop, 3.0, 0.17);
    Item *obs2 = detail->addField(QStringLiteral("ppDBText15"), QStringLiteral("OBS2"), lefts[4], kObsTop, 3.0, 0.17);
    obs1->font = obs2->font = obsFont;
    detail->beforeGenerate = [this] { ppDetailBand1BeforeGenerate(); };

    Band *footer = ppReport1->footerBand();
    footer->height = 0.3;
    ReportSetup::AddPrintedOn(footer, SystemVariable::DateTime, width);
}

void TFormReportFiltro::ClientDataSet1BeforeOpen()
{
    ClientDataSet1->setParam(QStringLiteral("id_lang"), DMM->LanguageCurr());
}

// The band takes its second line, 0.3437 high instead of kLine, when obs1 or obs2 has text; both
// observation fields show or hide together.
void TFormReportFiltro::ppDetailBand1BeforeGenerate()
{
    const bool obs =
        !(ClientDataSet1->fieldText(QStringLiteral("obs1")) + ClientDataSet1->fieldText(QStringLiteral("obs2")))
             .isEmpty();
    Band *detail = ppReport1->detailBand();
    detail->height = obs ? 0.3437 : kLine;
    for (const char *name : {"ppDBText14", "ppDBText15"}) {
        Item *i = detail->item(QLatin1String(name));
        i->visible = obs;
        i->top = kObsTop;
    }
}

void TFormReportFiltro::ppDBText4GetText(QString &text) const
{
    text = m_shared.positionCaption(text);
}

// Anything other than exactly S, empty included, prints as the no caption, and any & in the
// caption is removed.
void TFormReportFiltro::ppDBText10GetText(QString &text) const
{
    text = text == QLatin1String("S") ? m_shared.yes : m_shared.no;
    text.remove(QLatin1Char('&'));
}

void TFormReportFiltro::ppLabel4GetText(QString &text) const
{
    text = ReportSetup::ApplicationTitle();
}

// The window is freed as soon as PrintReport returns.
void ExecuteReportFiltros(const ReportShared &shared)
{
    std::unique_ptr<TFormReportFiltro> form(new TFormReportFiltro(shared));
    PrintReport(*form->ppReport1);
}
