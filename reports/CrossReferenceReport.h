#pragma once
// TFormReferencia: the cross-reference report. For every part number of a base maker, the
// filter's original number and the numbers up to six other makers have for the same filter.
// The rows are built once into a table of their own and reused until a maker changes.
#include <QString>

#include <memory>

#include "core/FormEnter.h"

#include "reports/ReportShared.h"

namespace Ui {
class TFormReferencia;
}
namespace ReportQueries {
class CrossReferenceTable;
}

class ClientDataSet;
class FormPlacement;
class QComboBox;
class TLoadProgress;
class TranslatorStrings;

class TFormReferencia : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormReferencia(const ReportShared &shared, QWidget *parent = nullptr);
    ~TFormReferencia() override;

    ClientDataSet *DataSource1 = nullptr; // the built rows as the report reads them
    FormPlacement *FormStorage1 = nullptr;
    report::Report *ppReport1 = nullptr;
    QString CONST_1, CONST_2, CONST_3, CONST_4;

    // Rows held by the built table (RxMemoryData1).
    int RowCount() const;
    bool Building() const { return m_building; }
    // The progress dialog of the build in progress; null at other times.
    TLoadProgress *Progress() const { return m_progress; }

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(QCloseEvent *event) override;
    void LblEdit1Change();
    void OEM2Change();
    void Button1Click();
    void ppDetailBand1BeforeGenerate();
    void ppVariable1Calc(QVariant &value);

private:
    QComboBox *maker(int i) const; // 0: the base maker; 1 ... 6
    void buildReport();
    bool buildRows();
    void layOutColumns();

    std::unique_ptr<Ui::TFormReferencia> ui;
    ReportShared m_shared;
    TranslatorStrings *JvTranslatorStrings1 = nullptr;
    std::unique_ptr<ReportQueries::CrossReferenceTable> RxMemoryData1;
    TLoadProgress *m_progress = nullptr;
    report::Item *m_prices[7] = {}; // PRECO, PRECO1 ... PRECO6 on the detail band
    bool m_building = false;
};

void ExecuteReportReferencia(const ReportShared &shared);
