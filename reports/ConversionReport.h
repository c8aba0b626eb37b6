#pragma once
// TFormReportConversao: the conversion report, for one maker or all, in the order the user
// picks; the window stays open for further prints until "Fechar".
#include <QString>

#include <memory>

#include "core/FormEnter.h"

#include "reports/ReportShared.h"

namespace Ui {
class TFormReportConversao;
}

class ClientDataSet;
class FormPlacement;
class QButtonGroup;
class TranslatorStrings;

class TFormReportConversao : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormReportConversao(const ReportShared &shared, QWidget *parent = nullptr);
    ~TFormReportConversao() override;

    ClientDataSet *ADOQuery1 = nullptr;
    FormPlacement *FormStorage1 = nullptr;
    report::Report *ppReport1 = nullptr;
    report::Group *ppGroup1 = nullptr;
    QString CONST_1, CONST_2, CONST_3, CONST_4;

    // RadioGroup1's item index; -1 when none is chosen.
    int RadioGroup1ItemIndex() const;
    void SetRadioGroup1ItemIndex(int index);

public Q_SLOTS:
    void FormCreate() override;
    void FormClose(QCloseEvent *event) override;
    void FormStorage1RestorePlacement();
    void FormStorage1SavePlacement();
    void Button1Click();
    void ppLabel2GetText(QString &text) const;
    void ppLabel3GetText(QString &text) const;
    void ppDBText5GetText(QString &text) const;

private:
    void buildReport();

    std::unique_ptr<Ui::TFormReportConversao> ui;
    ReportShared m_shared;
    TranslatorStrings *JvTranslatorStrings1 = nullptr;
    QButtonGroup *m_radios = nullptr;
};

void ExecuteReportConversao(const ReportShared &shared);
