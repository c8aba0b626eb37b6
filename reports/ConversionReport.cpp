/*
 * Dialog that prints the conversion report: OEM numbers and prices beside the program's own
 * numbers, for one maker or all, in one of three orders chosen with radio buttons. The buttons are
 * made in code and kept in m_radios with ids 0 to 2. These ids are the order index saved in the
 * form's placement storage and passed to the query. Button1Click prepares ADOQuery1, sets the
 * group break field the query returns, prints, and closes the data set whether printing throws or
 * not. FormClose detaches and deletes the data set once a close is accepted.
 */
#include "reports/ConversionReport.h"

#include "ui_ConversionReport.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QRadioButton>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/DataModule.h"
#include "core/WindowTools.h"

#include "reports/PrintEntry.h"
#include "reports/ReportQueries.h"

using namespace report;

TFormReportConversao::TFormReportConversao(const ReportShared &shared, QWidget *parent)
    : TEMFForm(parent),
      ui(new Ui::TFormReportConversao),
      m_shared(shared)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    m_radios = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(ui->RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        ui->RadioGroup1->layout()->addWidget(radio);
        // The button id is the order index RadioGroup1ItemIndex reports; checkedId gives -1 while
        // none is checked.
        m_radios->addButton(radio, i);
    }
    ppReport1 = new Report(this);
    ppReport1->setObjectName(QStringLiteral("ppReport1"));

    FormStorage1 = m_shared.newStorage(this, QStringLiteral("TFormReportConversao\\"));
    connect(FormStorage1, &FormPlacement::restoredPlacement, this, &TFormReportConversao::FormStorage1RestorePlacement);
    connect(FormStorage1, &FormPlacement::savedPlacement, this, &TFormReportConversao::FormStorage1SavePlacement);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormReportConversao::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TFormReportConversao::~TFormReportConversao() = default;

int TFormReportConversao::RadioGroup1ItemIndex() const
{
    return m_radios->checkedId();
}

void TFormReportConversao::SetRadioGroup1ItemIndex(int index)
{
    if (QAbstractButton *b = m_radios->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is turned
    // off while all are cleared. An index such as -1 or 5 leaves no button checked.
    m_radios->setExclusive(false);
    for (QAbstractButton *b : m_radios->buttons())
        b->setChecked(false);
    m_radios->setExclusive(true);
}

void TFormReportConversao::FormCreate()
{
    SqlWaitCursor wait;
    TEMFForm::FormCreate();
    ADOQuery1 = DMM->NewDataSet(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    JvTranslatorStrings1 = new TranslatorStrings(this);
    JvTranslatorStrings1->setObjectName(QStringLiteral("JvTranslatorStrings1"));
    JvTranslatorStrings1->Add(QStringLiteral("CONST_1"), &CONST_1);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_2"), &CONST_2);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_3"), &CONST_3);
    JvTranslatorStrings1->Add(QStringLiteral("CONST_4"), &CONST_4);
    m_shared.translate(this);

    ReportSetup::Prepare(*ppReport1, windowTitle(), QStringLiteral("A4"), Orientation::Portrait);
    ReportSetup::SetLanguage(*ppReport1, DMM->LanguageID());
    ppReport1->setDataSet(ADOQuery1);
    // The report closes the data set itself once printing ends.
    ppReport1->closeDataSetAtEnd = true;
    buildReport();

    // The texts come from the translated constants, so this runs after m_shared.translate.
    const QString items[] = {CONST_2, CONST_3, CONST_4};
    for (int i = 0; i < 3; ++i)
        m_radios->button(i)->setText(items[i]);
    ui->LMDComboBox1->clear();
    ui->LMDComboBox1->addItem(CONST_1);
    ui->LMDComboBox1->addItems(ReportQueries::ConversionMakers(DMM->cds()));
    ui->LMDComboBox1->setCurrentIndex(0);
}

void TFormReportConversao::FormClose(QCloseEvent *event)
{
    TEMFForm::FormClose(event);
    if (event->isAccepted()) {
        // Only an accepted close frees the data set; a refused close leaves the form usable.
        ppReport1->setDataSet(nullptr);
        delete ADOQuery1;
        ADOQuery1 = nullptr;
    }
}

void TFormReportConversao::FormStorage1RestorePlacement()
{
    // Stays 0 when there is no application storage.
    int order = 0;
    if (XmlFileStorage *s = FormStorage1->appStorage())
        order = s->readInteger(FormStorage1->keyPath(QStringLiteral("Ordem")), 0);
    // A stored order no item stands for would print unordered; the first order is taken then.
    SetRadioGroup1ItemIndex(order >= 0 && order <= 2 ? order : 0);
}

void TFormReportConversao::FormStorage1SavePlacement()
{
    if (XmlFileStorage *s = FormStorage1->appStorage())
        s->writeInteger(FormStorage1->keyPath(QStringLiteral("Ordem")), RadioGroup1ItemIndex());
}

void TFormReportConversao::buildReport()
{
    Report &r = *ppReport1;
    ReportSetup::AddTitles(r, QStringLiteral("ppLabel2"), QStringLiteral("ppLabel3"), false);
    r.findItem(QStringLiteral("ppLabel2"))->onGetText = [this](QString &t) { ppLabel2GetText(t); };
    r.findItem(QStringLiteral("ppLabel3"))->onGetText = [this](QString &t) { ppLabel3GetText(t); };
    const double width = ReportSetup::PrintableWidth(r);
    Band *header = r.headerBand();
    Band *detail = r.detailBand();
    header->height = 0.52;
    detail->height = 0.18;
    header->addFrame(QStringLiteral("ppShape1"), 0, 0.25, width, 0.24);
    const struct {
        const char *title, *field;
        double left, width;
        bool right;
    } columns[] = {
        {"Fabricante/OEM", "OEM", 0.05, 1.6, false}, {"Núm.Fabricante", "NUM_OEM", 1.7, 1.55, false},
        {"Preço", "PRECO", 3.3, 0.8, true},          {"Número Ombrix", "NUM_KVO", 4.3, 1.35, false},
        {"Preço", "Fpreco", 5.7, 0.8, true},         {"Original", "original", 6.6, width - 6.65, false},
    };
    int n = 0;
    for (const auto &c : columns) {
        ++n;
        const Qt::Alignment align = (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        // Labels start at ppLabel4 because ppLabel2 and ppLabel3 are the titles.
        Item *t = header->addLabel(QStringLiteral("ppLabel%1").arg(n + 3), QString::fromUtf8(c.title), c.left, 0.28,
                                   c.width, 0.18);
        t->font.setBold(true);
        t->alignment = align;
        // A value wider than its column is set smaller rather than run into the next one.
        t->shrinkToFit = true;
        Item *f =
            detail->addField(QStringLiteral("ppDBText%1").arg(n), QLatin1String(c.field), c.left, 0.01, c.width, 0.17);
        f->alignment = align;
        f->shrinkToFit = true;
        if (n == 1)
            f->font.setBold(true);
    }
    // ppDBText6 is the "original" column; the hook blanks it on rows whose tipo is "*".
    r.findItem(QStringLiteral("ppDBText6"))->onGetText = [this](QString &t) { ppDBText5GetText(t); };
    r.footerBand()->height = 0;
    // Breaks on OEM until a query names another break field.
    ppGroup1 = r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("OEM"));
}

void TFormReportConversao::Button1Click()
{
    ui->LMDComboBox1->setFocus();
    ADOQuery1->close();
    const QString maker = ui->LMDComboBox1->currentIndex() > 0 ? ui->LMDComboBox1->currentText() : QString();
    const QString breakField =
        ReportQueries::PrepareConversions(ADOQuery1, maker, RadioGroup1ItemIndex(), DMM->LanguageCurr());
    // An empty answer keeps the break field of the previous print.
    if (!breakField.isEmpty())
        ppGroup1->breakField = breakField;
    try {
        PrintReport(*ppReport1);
    } catch (...) {
        // The data set is closed on both paths before the exception goes on.
        ADOQuery1->close();
        throw;
    }
    ADOQuery1->close();
}

void TFormReportConversao::ppLabel2GetText(QString &text) const
{
    text = ReportSetup::ApplicationTitle();
}

void TFormReportConversao::ppLabel3GetText(QString &text) const
{
    text = ppReport1->printerSetup().documentName;
}

void TFormReportConversao::ppDBText5GetText(QString &text) const
{
    // Any other row keeps the text the field already produced.
    if (ADOQuery1->fieldText(QStringLiteral("tipo")) == QLatin1String("*"))
        text.clear();
}

void ExecuteReportConversao(const ReportShared &shared)
{
    std::unique_ptr<TFormReportConversao> form(new TFormReportConversao(shared));
    form->exec();
}
