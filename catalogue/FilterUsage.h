#pragma once
// TFormConsultaConversao3: the filter usage window. The vehicles whose position columns hold a
// given filter, in the positions the filter serves; a row opens its vehicle sheet.
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TFormConsultaConversao3;
}

class ClientDataSet;
class FormPlacement;
class QCloseEvent;
class QKeyEvent;
class SkinManager;
class TranslatorStrings;

namespace UnitConsultaConversao3 {
// The message of a position column that does not exist; "%1" is the name.
extern QString CONST_1;
} // namespace UnitConsultaConversao3

class TFormConsultaConversao3 : public QWidget {
    Q_OBJECT
public:
    explicit TFormConsultaConversao3(QWidget *parent = nullptr);
    ~TFormConsultaConversao3() override;

    FormPlacement *FormPlacement1 = nullptr;
    ClientDataSet *ADOQuery1APLIC = nullptr;
    SkinManager *sSkinManager1 = nullptr;
    TranslatorStrings *Variables1 = nullptr;

    // Set by the opener before FormActivate: the filter looked for and the aplic columns it
    // serves (its aplic1 and aplic2 values, either may be empty).
    QString FilterCode;
    QString Aplic1Column;
    QString Aplic2Column;

public Q_SLOTS:
    void FormCreate();
    // Runs the search; called once by the opener after it has set the three fields.
    void FormActivate();
    void FormClose();

private Q_SLOTS:
    // Opens the vehicle sheet of the current row (the button and Enter in the grid).
    void Button1Click();
    void DBGrid1DblClick(const QModelIndex &index);
    void FormPlacement1SavePlacement();
    void Button2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openVehicleSheet();

private:
    void widenToColumns();
    std::unique_ptr<Ui::TFormConsultaConversao3> ui;
};
