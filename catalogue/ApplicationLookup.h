#pragma once
// TFormConsultaAplicacao: the application lookup. A make, up to three models and an engine picked
// from lists filled from the catalogue; the search fills ADOQuery1APLIC for the result window.
#include <QComboBox>
#include <QPointer>
#include <QString>

#include <memory>

#include "core/CatalogueQueries.h"
#include "core/FormEnter.h"

namespace Ui {
class TFormConsultaAplicacao;
}

class ClientDataSet;
class FormPlacement;
class QKeyEvent;
class TranslatorStrings;

// A list the user picks from, announcing (DropDown) that it is about to open, before the items show.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget *parent = nullptr);
    void showPopup() override;

Q_SIGNALS:
    void DropDown();
};

class TFormConsultaAplicacao : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormConsultaAplicacao(QWidget *parent = nullptr);
    ~TFormConsultaAplicacao() override;

    FormPlacement *FormPlacement1 = nullptr;
    TranslatorStrings *Variables1 = nullptr;
    // The search result, shown by the result window.
    ClientDataSet *ADOQuery1APLIC = nullptr;

    // This window's translation variables: the no-match message and the "any" items of the lists.
    QString CONST_INF, CONST_MARCA1, CONST_MODELO1, CONST_MOTOR1;

    // The make list (filled by the first FormShow), the models and engine back at "any".
    void FillMakeList();

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate();
    void FormClose(QCloseEvent *event) override;

private Q_SLOTS:
    void LblEdit1Change();
    void MODELO3DropDown();
    void MOTORClick();
    void MODELO1Change();
    void MODELO2Change();
    void MODELO3Change();
    void MOTORChange();
    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CatalogueQueries::ApplicationChoices choices() const;
    void liveSearch(QWidget *changed);

    // The list a live search hands the focus back to, when the window's activation comes after it.
    QPointer<QWidget> m_activeControl;
    bool m_makesFilled = false;

private:
    std::unique_ptr<Ui::TFormConsultaAplicacao> ui;
};

// The open lookup window (set by the main window when it opens it), or null.
extern TFormConsultaAplicacao *FormConsultaAplicacao;
