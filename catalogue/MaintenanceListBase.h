#pragma once
// TFormBase: the window every maintenance list derives from. A search panel, a tool bar with
// record navigation and New, Delete and Change, and a read-only grid over the list's dataset.
// Collapsed to the search panel until a search finds rows. Descendants give the query, its
// first sort and the editor the buttons open.
#include <QString>

#include <functional>
#include <memory>

#include "core/FormEnter.h"

namespace Ui {
class TFormBase;
}

class ClientDataSet;
class FormStorage;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class TitleHeader;

class TFormBase : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormBase(QWidget *parent = nullptr);
    ~TFormBase() override;

    FormStorage *FormStorage1 = nullptr;
    ClientDataSet *ClientDataSet1 = nullptr;

    int AvailableHeight = 0;
    int ListRowCount = 0;
    int CollapsedHeight = 0;
    int SortColumnIndex = 0;
    QString SortText;
    bool SortToggleArmed = false;
    bool TitleClickEnabled = true;
    bool AutoFitColumns = true;
    // The fields that tell one row from another, for finding it again after a re-read;
    // empty: the first field.
    QStringList RowKeyFields;
    // Design widths of the grid's columns, in order; fitting to the grid starts from them.
    QList<int> DesignColumnWidths;

    // Fills every parameter of the dataset from the search pattern.
    virtual void SetSearchParams(const QString &pattern);
    // Re-reads the rows after an editor saved a change.
    void RefreshList();

    // The column whose title is bold; -1 when none.
    int EmphasizedColumnIndex() const;

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(QCloseEvent *event) override;
    void Button1Click();
    void Button2Click();
    // New and Change share the handler: Change when sender is dbNavBtnEdit.
    virtual void dbNavBtnNewClick(QObject *sender);
    virtual void dbNavBtnDeleteClick(QObject *sender);
    void LblEdit1Change();
    void DBGrid1TitleClick(int column);
    void dxBarButton1Click(QObject *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QTableView *grid() const;
    // Change's button: the sender of New and Change when Change was pressed.
    QObject *editButton() const;
    // A list's own settings: its object name (its element in the translation files; "T" and
    // the name are its storage path), design caption, search label, and its fixed width
    // (filters, conversions) or least width (applications).
    void SetUpList(const QString &name, const QString &caption, const QString &label, int width, bool fixedWidth);

private Q_SLOTS:
    void FormStorage1RestorePlacement();
    void FormStorage1SavePlacement();
    void DBGridEH1DblClick();
    void ADOQuery1AfterOpen();

private:
    void ShowSearchResults();
    void FocusSearchEdit();
    int collapsedHeight() const;
    void FormResize();
    void setWindowHeight(int height);
    void setHeightLimits(int minimum, int maximum);
    void applyColumnWidths();
    void emphasizeSortColumn();
    void enableButtons();
    bool titleRowEvent(QEvent *event);

    TitleHeader *m_header = nullptr;
    QList<int> m_columnWidths; // stored or resized widths, kept across searches

private:
    std::unique_ptr<Ui::TFormBase> ui;
};

// The deletion question of the maintenance editors; true on Yes.
bool ConfirmDelete();
// An editor's writes through a store, which rolls back whatever failed; the user is told of
// a failure. True when they went through.
bool WriteChange(const std::function<void()> &writes);
// An editor that saved a change has its list read the rows again; a list that cannot keeps
// the rows it shows.
void RefreshAfterChange(TFormBase *list, bool changeSaved);
