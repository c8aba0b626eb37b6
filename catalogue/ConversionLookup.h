#pragma once
// TFormConsultaConversao: the conversion lookup. Finds other makers' numbers by any part of them
// and opens the filter data sheet of the chosen conversion.
#include <QString>

#include <memory>

#include "core/FormEnter.h"

namespace Ui {
class TFormConsultaConversao;
}

class ClientDataSet;
class FormPlacement;

class TFormConsultaConversao : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormConsultaConversao(QWidget *parent = nullptr);
    ~TFormConsultaConversao() override;

    ClientDataSet *ADOQuery1CONV = nullptr;
    FormPlacement *FormPlacement1 = nullptr;

    QString ColumnSort = QStringLiteral("num_oem");
    int ColumnIndex = 0;
    bool SortOnTitleClick = false;

    // The field names of the grid's columns, in column order.
    static QStringList GridColumns();
    // The column whose title was last made bold by any lookup window; -1 for none.
    static int LastMarkedColumn();

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(QCloseEvent *event) override;
    void FormActivate();

private Q_SLOTS:
    void FormPlacement1RestorePlacement();
    void FormPlacement1SavePlacement();
    void FormResize();
    void LblEdit1Change();
    void LblEdit1KeyDown(int key);
    void Button1Click();
    void ADOQuery1CONVBeforeOpen();
    void ADOQuery1CONVAfterOpen();
    void DBGrid1DblClick();
    void DBGrid1KeyDown(int key);
    void DBGrid1Enter();
    void DBGrid1TitleClick(int column);
    void Button2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TFormConsultaConversao> ui;
};

// The open lookup window, set by the main window; cleared when the window closes.
extern TFormConsultaConversao *FormConsultaConversao;
