/*
 * Searches applications by make, up to three models and an engine. Every list keeps a placeholder
 * at index 0 that means no choice. The model and engine lists are filled only when first opened
 * after a make is chosen, and choosing from them repeats the search while a result window is open.
 * Button1 builds the search from the choices into ADOQuery1APLIC and shows the result window bound
 * to that data set. Closing this form closes the result window and the query.
 */
#include "catalogue/ApplicationLookup.h"

#include "ui_ApplicationLookup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/ApplicationLookupResults.h"

TFormConsultaAplicacao *FormConsultaAplicacao = nullptr;

namespace {

// Runs a step when the scope ends, also when an exception leaves it.
template <class F> struct Finally {
    // The step must not throw, since it runs in a destructor.
    F step;
    ~Finally() { step(); }
};
template <class F> Finally(F) -> Finally<F>;

QString chosenText(const QComboBox *list)
{
    // Index 0 is the placeholder, so it yields an empty text meaning no choice.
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
    for (int i = 0; i < from->count(); ++i)
        items << from->itemText(i);
    to->clear();
    to->addItems(items);
}

} // namespace

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void DropDownList::showPopup()
{
    // Emitted before the list opens, so a handler can fill the list that is about to show.
    emit DropDown();
    QComboBox::showPopup();
}

TFormConsultaAplicacao::TFormConsultaAplicacao(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormConsultaAplicacao)
{
    ui->setupUi(this);
    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));
    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("ConsultaAplicacao01x\\"));
    // Equal minimum and maximum sizes keep the window at 657 by 258.
    FormPlacement1->setMinTrackSize(QSize(657, 258));
    FormPlacement1->setMaxTrackSize(QSize(657, 258));
    ChildWindows::PrepareSubWindow(
        this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
        QPoint(0, 0));
    ChildWindows::OnActivate(this, [this] { FormActivate(); });

    // OnChange of a list is the user's choice (activated), never a change made by code.
    connect(ui->MARCA, &QComboBox::activated, this, &TFormConsultaAplicacao::LblEdit1Change);
    for (DropDownList *model : {ui->MODELO1, ui->MODELO2, ui->MODELO3}) {
        // Each model list is filled on opening or on a choice; the handler fills all three at
        // once.
        connect(model, &DropDownList::DropDown, this, &TFormConsultaAplicacao::MODELO3DropDown);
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
    AppContext::Translate(this);
}

void TFormConsultaAplicacao::FormShow()
{
    TEMFForm::FormShow();
    // The sub-window shows the form again each time it comes back from being minimised; the
    // user's choices stay.
    if (m_makesFilled)
        return;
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
    QStringList makes;
    {
        SqlWaitCursor cursor;
        makes = CatalogueQueries::Makes(DMM->cds());
    }
    make->addItems(makes);
    // The placeholder is selected again after the makes are added.
    make->setCurrentIndex(0);
    // Resets the model and engine lists for the make on show.
    LblEdit1Change();
}

void TFormConsultaAplicacao::FormActivate()
{
    // Returns the focus to the list last chosen, or to the make; the stored control is used only
    // once.
    QWidget *target = m_activeControl ? m_activeControl.data() : ui->MARCA;
    m_activeControl = nullptr;
    if (target->isEnabled() && target->isVisible())
        target->setFocus();
}

void TFormConsultaAplicacao::LblEdit1Change()
{
    // A list reduced to its placeholder has one item, which MODELO3DropDown and MOTORClick take as
    // the sign that it must be filled for the new make.
    resetToPlaceholder(ui->MODELO1, CONST_MODELO1);
    resetToPlaceholder(ui->MODELO2, CONST_MODELO1);
    resetToPlaceholder(ui->MODELO3, CONST_MODELO1);
    resetToPlaceholder(ui->MOTOR, CONST_MOTOR1);
    // While a result window is open, a new make repeats the search.
    if (FormConsultaAplicacao1)
        ui->Button1->click();
}

void TFormConsultaAplicacao::MODELO3DropDown()
{
    // More than one item means the lists are already filled for this make.
    if (ui->MODELO1->count() != 1)
        return;
    SqlWaitCursor cursor;
    // Resets all three model lists to the placeholder when the fill ends, also if the query
    // throws.
    Finally atEnd {[this] {
        ui->MODELO1->setCurrentIndex(0);
        ui->MODELO2->setCurrentIndex(0);
        ui->MODELO3->setCurrentIndex(0);
    }};
    ui->MODELO1->clear();
    ui->MODELO1->addItem(CONST_MODELO1);
    // Maintenance mode lists the models of every language row.
    const QStringList models =
        CatalogueQueries::Models(DMM->cds(), chosenText(ui->MARCA), !DMM->Deploy(), DMM->LanguageCurr());
    ui->MODELO1->addItems(models);
    // All three model lists share the same items.
    copyItems(ui->MODELO1, ui->MODELO2);
    copyItems(ui->MODELO1, ui->MODELO3);
}

void TFormConsultaAplicacao::MOTORClick()
{
    // Filled only once per make, like the model lists.
    if (ui->MOTOR->count() != 1)
        return;
    SqlWaitCursor cursor;
    Finally atEnd {[this] { ui->MOTOR->setCurrentIndex(0); }};
    ui->MOTOR->clear();
    ui->MOTOR->addItem(CONST_MOTOR1);
    const QStringList engines = CatalogueQueries::Engines(DMM->cds(), chosenText(ui->MARCA), DMM->LanguageCurr());
    ui->MOTOR->addItems(engines);
}

void TFormConsultaAplicacao::liveSearch(QWidget *changed)
{
    // The search runs only while a result window is open; otherwise the choice waits for Button1.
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

CatalogueQueries::ApplicationChoices TFormConsultaAplicacao::choices() const
{
    CatalogueQueries::ApplicationChoices c;
    c.make = chosenText(ui->MARCA);
    c.engine = chosenText(ui->MOTOR);
    c.model1 = chosenText(ui->MODELO1);
    c.model2 = chosenText(ui->MODELO2);
    c.model3 = chosenText(ui->MODELO3);
    // An empty model choice is taken from the others. For example, with only MODELO3 set to "A",
    // model1 becomes "A" from model3, and model2 and model3 then both hold "A".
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
    // The focus moves to the make before the search; liveSearch moves it back afterwards.
    ui->MARCA->setFocus();
    CatalogueQueries::PrepareApplicationSearch(ADOQuery1APLIC, choices(), DMM->LanguageCurr());
    {
        SqlWaitCursor cursor;
        ADOQuery1APLIC->open();
    }
    if (!ADOQuery1APLIC->isEmpty()) {
        // A non-empty result shows the result window bound to this form's query, which stays open
        // while the window uses it.
        FormConsultaAplicacao1 = ShowForm<TFormConsultaAplicacao1>(
            QString(), [this](TFormConsultaAplicacao1 *result) { result->DataSource1->SetDataSet(ADOQuery1APLIC); });
        return;
    }
    // An empty result is reported and the query is closed.
    ShowError(CONST_INF);
    ADOQuery1APLIC->close();
}

void TFormConsultaAplicacao::Button2Click()
{
    close();
}

void TFormConsultaAplicacao::FormClose(QCloseEvent *event)
{
    // The result window is closed before the query it shows.
    if (FormConsultaAplicacao1) {
        ChildWindows::CloseFormWindow(FormConsultaAplicacao1);
        FormConsultaAplicacao1 = nullptr;
    }
    ADOQuery1APLIC->close();
    TEMFForm::FormClose(event);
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
