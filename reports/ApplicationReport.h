#pragma once
// TFormReportAplicacao1: the application report, grouped by make, model, engine, year,
// catalogue and line, for one make, one line and any of the three catalogues.
#include <QHash>
#include <QString>

#include <memory>

#include "core/FormEnter.h"

#include "reports/ReportShared.h"

namespace Ui {
class TFormReportAplicacao1;
}

class ClientDataSet;
class TranslatorStrings;

class TFormReportAplicacao1 : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormReportAplicacao1(const ReportShared &shared, QWidget *parent = nullptr);
    ~TFormReportAplicacao1() override;

    ClientDataSet *ADOQuery2 = nullptr;
    report::Report *ppReport1 = nullptr;
    QString CONST_ALL, CONST_1, CONST_2;

    // The printed catalogue text of three flags: E, S, O joined with " + ", or nothing.
    static QString CatalogueText(const QString &catalogo, const QString &catalogo2, const QString &catalogo3);

public Q_SLOTS:
    void FormCreate() override;
    void FormDestroy();
    void cxButton1Click();
    void ppDetailBand1BeforePrint();
    void ppDBText1GetText(QString &text) const;
    void ppLabel2GetText(QString &text) const;
    void ppLabel3GetText(QString &text) const;

private:
    void buildReport();
    QString oemNumber(const QString &code, const QString &make);

    std::unique_ptr<Ui::TFormReportAplicacao1> ui;
    ReportShared m_shared;
    TranslatorStrings *JvTranslatorStrings1 = nullptr;
    // The make's numbers of the filters met since Ok: both passes of a print and every page
    // the preview draws again ask for the same ones.
    QHash<QString, QString> m_oemNumbers;
};

void ExecuteReportAplicacao(const ReportShared &shared);
