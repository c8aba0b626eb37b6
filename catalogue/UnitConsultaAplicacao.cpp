/*
 * Searches the aplic table by make, up to three models and engine, and shows the matching rows in
 * a separate result window. The make list is filled on the first show. The model and engine lists
 * are filled from the database only while they hold just their placeholder, when opened or chosen,
 * and a new make resets them to that state. Button1Click builds the query from the chosen texts
 * and gives the open dataset to the result window; while that window exists, each new choice runs
 * the search again. FormConsultaAplicacao points to the open instance and is cleared on close and
 * on destruction.
 */
#include "UnitConsultaAplicacao.h"
#include "ui_UnitConsultaAplicacao.h"

#include "ClientDataSet.h"
#include "FormPlacement.h"
#include "Messages.h"
#include "Translator.h"
#include "TranslatorStrings.h"
#include "UnitConsultaAplicacao1.h"
#include "UnitConsultaConversao4.h"
#include "UnitDM1.h"
#include "UnitMain.h"
#include "WindowHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

TFormConsultaAplicacao *FormConsultaAplicacao = nullptr;

namespace {

// The SQL-wait cursor for the length of a query, restored however the query ends.
struct SqlWaitCursor {
    // The override cursor is pushed here and popped in the destructor, so a query that throws
    // still restores the cursor.
    SqlWaitCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~SqlWaitCursor() { QApplication::restoreOverrideCursor(); }
    SqlWaitCursor(const SqlWaitCursor &) = delete;
    SqlWaitCursor &operator=(const SqlWaitCursor &) = delete;
};

// Runs a step when the scope ends, also when an exception leaves it.
template <class F> struct Finally {
    F step;
    ~Finally() { step(); }
};
// Lets "Finally atEnd{lambda}" deduce the lambda's type.
template <class F> Finally(F) -> Finally<F>;

// "%%" stands for "any value but NULL".
QString patternOf(const QString &value)
{
    // Example: no make chosen gives LIKE '%%', which matches every make except NULL.
    return value.isEmpty() ? QStringLiteral("%%") : value;
}

// A pattern without "%" and "_" matches exactly the values "=" finds under the catalogue's
// case-insensitive collation; only "=" lets the database use its indexes.
bool isLiteral(const QString &value)
{
    return !value.isEmpty() && !value.contains(QLatin1Char('%')) && !value.contains(QLatin1Char('_'));
}

QString chosenText(const QComboBox *list)
{
    // Index 0 is the placeholder, so choosing it counts as no choice and gives the empty text.
    return list->currentIndex() > 0 ? list->currentText() : QString();
}

void resetToPlaceholder(QComboBox *list, const QString &placeholder)
{
    list->clear();
    list->addItem(placeholder);
    list->setCurrentIndex(0);
}

void copyItems(const QComboBox *from, QComboBox *to)
{
    QStringList items;
    items.reserve(from->count());
    // Copied through a list so the target gets exactly the source's entries, placeholder included.
    for (int i = 0; i < from->count(); ++i)
        items << from->itemText(i);
    to->clear();
    to->addItems(items);
}

// The first field of every record of an open dataset, as text (NULL as the empty text).
QStringList firstFieldTexts(const ClientDataSet *ds)
{
    QStringList texts;
    const int n = ds->recordCount();
    texts.reserve(n);
    // Reads by row index, so the dataset's current record is not moved.
    for (int row = 0; row < n; ++row) {
        const QVariant v = ds->value(row, 0);
        texts << (v.isNull() ? QString() : v.toString());
    }
    return texts;
}

} // namespace

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    // Not editable: only listed values can be chosen.
    setEditable(false);
}

void DropDownList::showPopup()
{
    // Emitted before the list opens, so a handler can fill it in time to show the new entries.
    emit DropDown();
    QComboBox::showPopup();
}

TFormConsultaAplicacao::TFormConsultaAplicacao(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormConsultaAplicacao)
{
    ui->setupUi(this);
    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));
    // Minimum and maximum are both 657 by 258, which fixes the window's size.
    FormPlacement1 = NewUserPlacement(this, QStringLiteral("ConsultaAplicacao01x\\"));
    FormPlacement1->setMinTrackSize(QSize(657, 258));
    FormPlacement1->setMaxTrackSize(QSize(657, 258));
    ChildWindows::PrepareSubWindow(this,
                                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                       | Qt::WindowCloseButtonHint,
                                   QPoint(0, 0));
    ChildWindows::OnActivate(this, [this] { FormActivate(); });

    // OnChange of a list is the user's choice (activated), never a change made by code.
    connect(ui->MARCA, &QComboBox::activated, this, &TFormConsultaAplicacao::LblEdit1Change);
    for (DropDownList *model : {ui->MODELO1, ui->MODELO2, ui->MODELO3}) {
        connect(model, &DropDownList::DropDown, this, &TFormConsultaAplicacao::MODELO3DropDown);
        // The model lists fill both when they drop down and when one is chosen by keyboard without
        // opening.
        connect(model, &QComboBox::activated, this, &TFormConsultaAplicacao::MODELO3DropDown);
    }
    connect(ui->MOTOR, &DropDownList::DropDown, this, &TFormConsultaAplicacao::MOTORClick);
    connect(ui->MOTOR, &QComboBox::activated, this, &TFormConsultaAplicacao::MOTORClick);
    connect(ui->MODELO1, &QComboBox::activated, this, &TFormConsultaAplicacao::MODELO1Change);
    connect(ui->MODELO2, &QComboBox::activated, this, &TFormConsultaAplicacao::MODELO2Change);
    connect(ui->MODELO3, &QComboBox::activated, this, &TFormConsultaAplicacao::MODELO3Change);
    connect(ui->MOTOR, &QComboBox::activated, this, &TFormConsultaAplicacao::MOTORChange);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaAplicacao::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaAplicacao::Button2Click);

    FormCreate();
}

TFormConsultaAplicacao::~TFormConsultaAplicacao()
{
    if (FormConsultaAplicacao == this)
        FormConsultaAplicacao = nullptr;
    delete ui;
}

void TFormConsultaAplicacao::FormCreate()
{
    TEMFForm::FormCreate();
    ADOQuery1APLIC = DMM->NewDataSet(this);
    ADOQuery1APLIC->setObjectName(QStringLiteral("ADOQuery1APLIC"));
    Variables1->Add(QStringLiteral("CONST_INF"), &CONST_INF);
    Variables1->Add(QStringLiteral("CONST_MARCA1"), &CONST_MARCA1);
    Variables1->Add(QStringLiteral("CONST_MODELO1"), &CONST_MODELO1);
    Variables1->Add(QStringLiteral("CONST_MOTOR1"), &CONST_MOTOR1);
    if (FormMainCatalogo && FormMainCatalogo->JvTranslator1)
        FormMainCatalogo->JvTranslator1->Translate(this);
}

void TFormConsultaAplicacao::FormShow()
{
    TEMFForm::FormShow();
    // The sub-window shows the form again each time it comes back from being minimised; the
    // user's choices stay.
    if (m_makesFilled)
        return;
    // Set before filling, so the makes are read once per window.
    m_makesFilled = true;
    FillMakeList();
}

void TFormConsultaAplicacao::FillMakeList()
{
    // The change handler runs once the list is complete.
    QComboBox *make = ui->MARCA;
    make->clear();
    make->addItem(CONST_MARCA1);
    make->setCurrentIndex(0);
    ClientDataSet *cds = DMM->cds();
    cds->close();
    cds->setCommandText(QStringLiteral("select distinct(Marca) as Codigo from aplic order by Marca"));
    QStringList makes;
    {
        SqlWaitCursor cursor;
        cds->open();
        makes = firstFieldTexts(cds);
        cds->close();
    }
    // Removes NULL and empty makes, which would otherwise show up as blank entries.
    makes.removeAll(QString());
    make->addItems(makes);
    make->setCurrentIndex(0);
    // Resets the model and engine lists so they refill for the make now shown.
    LblEdit1Change();
}

void TFormConsultaAplicacao::FormActivate()
{
    // A list chosen during a live search gets the focus back once; otherwise the make list gets
    // it.
    QWidget *target = m_activeControl ? m_activeControl.data() : ui->MARCA;
    m_activeControl = nullptr;
    if (target->isEnabled() && target->isVisible())
        target->setFocus();
}

void TFormConsultaAplicacao::LblEdit1Change()
{
    // Leaving only the placeholder makes the next drop-down of each list query again for the new
    // make.
    resetToPlaceholder(ui->MODELO1, CONST_MODELO1);
    resetToPlaceholder(ui->MODELO2, CONST_MODELO1);
    resetToPlaceholder(ui->MODELO3, CONST_MODELO1);
    resetToPlaceholder(ui->MOTOR, CONST_MOTOR1);
    // Searches again only while a result window exists.
    if (FormConsultaAplicacao1)
        ui->Button1->click();
}

void TFormConsultaAplicacao::MODELO3DropDown()
{
    // Any count other than 1 means the lists were already filled for this make.
    if (ui->MODELO1->count() != 1)
        return;
    SqlWaitCursor cursor;
    // Whatever happens during the query, all three model lists end on their placeholder.
    Finally atEnd{[this] {
        ui->MODELO1->setCurrentIndex(0);
        ui->MODELO2->setCurrentIndex(0);
        ui->MODELO3->setCurrentIndex(0);
    }};
    ui->MODELO1->clear();
    ui->MODELO1->addItem(CONST_MODELO1);
    ClientDataSet *cds = DMM->cds();
    cds->close();

    const QString make = chosenText(ui->MARCA);
    // Maintenance mode lists the models of every language row.
    QString sql = QStringLiteral("select distinct modelo from aplic where (1=1)");
    // Outside deployment the query is not restricted to one language.
    if (DMM->Deploy())
        sql += QStringLiteral(" and id_lang = :id_lang");
    // Without a make, only non-empty models are listed; with one, its rows are listed as they are.
    sql += make.isEmpty() ? QStringLiteral(" and modelo <> ''") : QStringLiteral(" and marca = :marca");
    sql += QStringLiteral(" order by modelo");
    cds->setCommandText(sql);
    if (DMM->Deploy())
        cds->setParam(QStringLiteral("id_lang"), DMM->LanguageCurr());
    if (!make.isEmpty())
        cds->setParam(QStringLiteral("marca"), make);
    cds->open();
    const QStringList models = firstFieldTexts(cds);
    cds->close();
    ui->MODELO1->addItems(models);
    // All three model lists share the one query's result.
    copyItems(ui->MODELO1, ui->MODELO2);
    copyItems(ui->MODELO1, ui->MODELO3);
}

void TFormConsultaAplicacao::MOTORClick()
{
    if (ui->MOTOR->count() != 1)
        return;
    SqlWaitCursor cursor;
    Finally atEnd{[this] { ui->MOTOR->setCurrentIndex(0); }};
    ui->MOTOR->clear();
    ui->MOTOR->addItem(CONST_MOTOR1);
    ClientDataSet *cds = DMM->cds();
    cds->close();

    const QString make = chosenText(ui->MARCA);
    // Unlike the model query, engines are always restricted to the current language.
    QString sql = QStringLiteral("select distinct motor from aplic where id_lang = :id_lang");
    sql += make.isEmpty() ? QStringLiteral(" and motor <> ''") : QStringLiteral(" and marca = :marca");
    sql += QStringLiteral(" order by motor");
    cds->setCommandText(sql);
    cds->setParam(QStringLiteral("id_lang"), DMM->LanguageCurr());
    if (!make.isEmpty())
        cds->setParam(QStringLiteral("marca"), make);
    cds->open();
    const QStringList engines = firstFieldTexts(cds);
    cds->close();
    ui->MOTOR->addItems(engines);
}

void TFormConsultaAplicacao::liveSearch(QWidget *changed)
{
    if (FormConsultaAplicacao1)
        ui->Button1->click();
    // The search moved the focus to the make and brought the result window to the front; the
    // list just chosen takes the focus back, also when this window's activation follows later.
    m_activeControl = changed;
    changed->setFocus();
}

void TFormConsultaAplicacao::MODELO1Change()
{
    liveSearch(ui->MODELO1);
}

void TFormConsultaAplicacao::MODELO2Change()
{
    liveSearch(ui->MODELO2);
}

void TFormConsultaAplicacao::MODELO3Change()
{
    liveSearch(ui->MODELO3);
}

void TFormConsultaAplicacao::MOTORChange()
{
    liveSearch(ui->MOTOR);
}

TFormConsultaAplicacao::Choices TFormConsultaAplicacao::choices() const
{
    Choices c;
    c.make = chosenText(ui->MARCA);
    c.engine = chosenText(ui->MOTOR);
    c.model1 = chosenText(ui->MODELO1);
    c.model2 = chosenText(ui->MODELO2);
    c.model3 = chosenText(ui->MODELO3);
    // Empty model choices are filled from the chosen ones: with only MODELO3 set to "X", all three
    // become "X"; with none chosen all stay empty and match anything.
    if (c.model1.isEmpty())
        c.model1 = !c.model2.isEmpty() ? c.model2 : c.model3;
    if (c.model2.isEmpty())
        c.model2 = c.model1;
    if (c.model3.isEmpty())
        c.model3 = c.model1;
    return c;
}

void TFormConsultaAplicacao::Button1Click()
{
    ui->MARCA->setFocus();
    const Choices c = choices();

    ADOQuery1APLIC->close();
    // The language ID goes into the text as a number; the chosen values go in as parameters.
    QString sql = QStringLiteral("select * from aplic where (1=1) ") + QStringLiteral(" and id_lang=")
                  + QString::number(DMM->LanguageCurr())
                  + QStringLiteral(" and ((Marca like :FMarca) and ((Modelo like :Modelo1) or (Modelo like "
                                   ":Modelo2) or (Modelo like :Modelo3)) and (Motor like :FMotor)) ");
    // Implied by the like conditions above, so the rows are the same; they let the database
    // go to the chosen make's rows instead of reading the whole language.
    if (isLiteral(c.make))
        sql += QStringLiteral(" and (Marca = :FMarca)");
    // Equality on models is added only when all three are literal, since one pattern among them
    // would exclude rows that LIKE matches.
    if (isLiteral(c.model1) && isLiteral(c.model2) && isLiteral(c.model3))
        sql += QStringLiteral(" and ((Modelo = :Modelo1) or (Modelo = :Modelo2) or (Modelo = :Modelo3))");
    if (isLiteral(c.engine))
        sql += QStringLiteral(" and (Motor = :FMotor)");
    ADOQuery1APLIC->setCommandText(sql);
    ADOQuery1APLIC->setParam(QStringLiteral("FMarca"), patternOf(c.make));
    ADOQuery1APLIC->setParam(QStringLiteral("Modelo1"), patternOf(c.model1));
    ADOQuery1APLIC->setParam(QStringLiteral("Modelo2"), patternOf(c.model2));
    ADOQuery1APLIC->setParam(QStringLiteral("Modelo3"), patternOf(c.model3));
    ADOQuery1APLIC->setParam(QStringLiteral("FMotor"), patternOf(c.engine));
    {
        SqlWaitCursor cursor;
        ADOQuery1APLIC->open();
    }
    // On a match the result window is shown or reused and bound to this dataset, which stays open
    // for it.
    if (!ADOQuery1APLIC->isEmpty()) {
        TFormConsultaAplicacao1 *result = ShowForm<TFormConsultaAplicacao1>();
        result->DataSource1->SetDataSet(ADOQuery1APLIC);
        FormConsultaAplicacao1 = result;
        return;
    }
    // No rows: the message is shown and the dataset is closed.
    ShowError(CONST_INF);
    ADOQuery1APLIC->close();
}

void TFormConsultaAplicacao::Button2Click()
{
    close();
}

void TFormConsultaAplicacao::FormClose(QCloseEvent *event)
{
    if (FormConsultaAplicacao1) {
        // The result window is closed with this one, since it shows this window's dataset.
        ChildWindows::CloseFormWindow(FormConsultaAplicacao1);
        FormConsultaAplicacao1 = nullptr;
    }
    ADOQuery1APLIC->close();
    TEMFForm::FormClose(event);
    // Cleared here as well as in the destructor, so the global no longer points to a closed
    // window.
    if (FormConsultaAplicacao == this)
        FormConsultaAplicacao = nullptr;
}

void TFormConsultaAplicacao::keyPressEvent(QKeyEvent *event)
{
    // Button2 is the Cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->Button2->click();
        return;
    }
    TEMFForm::keyPressEvent(event);
}
