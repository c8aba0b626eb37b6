#pragma once
// TFormReportFiltro: carries the filter report, its data and its handlers. The window is never
// shown; ExecuteReportFiltros makes it, prints its report and frees it.
#include <QWidget>

#include <memory>

#include "reports/ReportShared.h"

namespace Ui {
class TFormReportFiltro;
}

class ClientDataSet;

class TFormReportFiltro : public QWidget {
    Q_OBJECT
public:
    explicit TFormReportFiltro(const ReportShared &shared, QWidget *parent = nullptr);
    ~TFormReportFiltro() override;

    ClientDataSet *ClientDataSet1 = nullptr;
    report::Report *ppReport1 = nullptr;

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void ClientDataSet1BeforeOpen();
    void ppDetailBand1BeforeGenerate();
    void ppDBText4GetText(QString &text) const;
    void ppDBText10GetText(QString &text) const;
    void ppLabel4GetText(QString &text) const;

private:
    void buildReport();

    std::unique_ptr<Ui::TFormReportFiltro> ui;
    ReportShared m_shared;
};

void ExecuteReportFiltros(const ReportShared &shared);
