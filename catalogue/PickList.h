#pragma once
// TFormSelectFiltro: the editors' modal pick list. The caller gives it a caption (one of the
// translation variables of the pick lists) and a query whose first column is the value handed
// back; the user narrows the rows with a search text ("%" + text + "%" in the parameter
// FCodigo, when the query has it) and picks a row with Enter or a double click.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TFormSelectFiltro;
}

class ClientDataSet;
class QStyledItemDelegate;
class TranslatorStrings;

class TFormSelectFiltro : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectFiltro(QWidget *parent = nullptr);
    ~TFormSelectFiltro() override;

    // The caller sets its command text and its own parameters before exec().
    ClientDataSet *ClientDataSet1 = nullptr;
    TranslatorStrings *Variables1 = nullptr;

    // Column titles, from the window's translation variables.
    QString TitleCodigo, TitleNumOem, TitleOem, TitleNumKestor, TitleOriginal, TitleAplic1, TitleAplic2, TitleElem,
        TitleFuncao;

    // The first field of the current row as text (after exec() returned mrOk).
    QString PickedValue() const;

    // Shows the list modally; an error while opening the query ends it and is thrown here.
    int exec() override;

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void FormActivate();
    void Button1Click();
    void DBGrid1DblClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ADOQuery1BeforeOpen();
    void ADOQuery1AfterOpen();
    // Opens the query; a failure ends the modal display and is kept for exec().
    void openQuery();
    void pick();
    void alignRight();

    QString m_openError;
    QStyledItemDelegate *m_positionCaptions = nullptr;

private:
    std::unique_ptr<Ui::TFormSelectFiltro> ui;
};

// Runs a pick list: prepare gives its dataset the command text and the caller's parameters.
// True with the picked row's first field in picked when the user picked one. Throws the error
// of a query that cannot be opened.
bool RunPickList(const QString &caption, const std::function<void(ClientDataSet *)> &prepare, QString &picked);
