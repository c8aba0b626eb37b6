#pragma once
// TFormConsultaConversao: the conversion lookup. Finds other makers' numbers by any part of them
// and opens the filter data sheet of the chosen conversion.
#include <QHeaderView>
#include <QString>
#include <QVariantMap>

#include "FormEnter.h"

namespace Ui { class TFormConsultaConversao; }

class ClientDataSet;
class Connection;
class FormPlacement;
class QTableView;

// A grid's title row in which one column title may be bold (the sort column).
class TitleHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TitleHeader(QWidget *parent = nullptr);
    void setBoldSection(int section);
    int boldSection() const { return m_bold; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int m_bold = -1;
};

// Keeps a grid's current row and a dataset's current record together, both ways.
void BindGridToDataSet(QTableView *grid, ClientDataSet *dataSet);

// The search of the lookup: the conv rows whose num_oem is like "%" + text + "%" (the text's "%" and
// "_" keep their pattern meaning) and whose filter has a filtro row in the language.
namespace ConversionSearch {
// How a search is answered; every plan gives exactly the rows of the plain query.
enum class Plan {
    Plain,    // the plain query: the catalogue has no trigram index
    Trigram,  // candidates from the trigram index plus the numbers beyond ASCII
    Scan,     // no part of the text is 3 characters long: a scan with sqlite's own matching
    NonAscii, // the text can only match numbers beyond ASCII
};
// The plain query, with the parameters :pesquisa ("%" + text + "%") and :lang.
QString plainQuery();
// True when the catalogue has the trigram index of conv, its triggers and the index of numbers beyond ASCII.
bool hasIndex(Connection *connection);
Plan planFor(const QString &text, bool haveIndex);
// The statement of the plan and its parameter values (by name).
QString statementFor(Plan plan);
QVariantMap parametersFor(Plan plan, const QString &text, int language);
// Sets the command text and the parameters of dataSet for the search, through the index when
// the catalogue has it and useIndex holds. Raises the connection's page cache to 64 MB when it is
// smaller: a search reads rows scattered over the whole table.
void prepare(ClientDataSet *dataSet, const QString &text, int language, bool useIndex = true);
}

class TFormConsultaConversao : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormConsultaConversao(QWidget *parent = nullptr);
    ~TFormConsultaConversao() override;

    Ui::TFormConsultaConversao *ui;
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
    void FormPlacement1RestorePlacement();
    void FormPlacement1SavePlacement();
    void FormResize();
    void FormActivate();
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
};

// The open lookup window, set by the main window; cleared when the window closes.
extern TFormConsultaConversao *FormConsultaConversao;
