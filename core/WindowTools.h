#pragma once
// Tools every window shares: the child-window registry of the MDI area, first-show placement,
// owner links, activation watching, a grid's title row and its binding to a dataset, and the
// wait cursors.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

class ClientDataSet;
class FormPlacement;
class QFileDialog;
class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QTableView;

namespace ChildWindows {
// At the form's first show, before its stored placement applies: its sub-window gets these
// flags and, with a topLeft, moves there in the MDI area. Call once the form's placement
// component exists.
void PrepareSubWindow(QWidget *form, Qt::WindowFlags subWindowFlags, std::optional<QPoint> topLeft = std::nullopt);
// The sub-window showing form, or null when the form is a window of its own.
QMdiSubWindow *SubWindowOf(const QWidget *form);
// Closes what shows the form: its sub-window, or the form itself.
void CloseFormWindow(QWidget *form);
// At the window's first show, before its stored placement applies: centred on its screen, so
// a window without a stored placement opens in the middle. Call once its placement exists.
void CentreAtFirstShow(QWidget *window);
// Esc without modifiers presses the window's Cancel button; true when it did.
bool EscapePressesCancel(QKeyEvent *event, QAbstractButton *cancel);
// Runs handler whenever the form's window becomes the active one: its sub-window in the MDI
// area, or the form itself when it is a window of its own.
void OnActivate(QWidget *form, std::function<void()> handler);
// Shows child as a new window of the main MDI area (a top-level window when there is none),
// owned by owner: closing or freeing owner closes child, and a closed child frees itself.
void ShowOwnedChild(QWidget *owner, QWidget *child);
// Close action "free": the form's window frees itself once closed.
void FreeOnClose(QWidget *form);
// In area, closing the window in front brings back the window it was opened from (the owner
// ShowOwnedChild was given, else the one in front when it opened), with the keyboard in it;
// when that one is gone too, its own opener, and so on; without any, the one used last.
void ReturnToOpeners(QMdiArea *area);
} // namespace ChildWindows

// Places the window before the form's placement component sees the first show: filters
// installed later run first.
class FirstShowPlacer : public QObject {
public:
    FirstShowPlacer(QWidget *form, std::function<void(QWidget *)> place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> m_place;
};

// Closes an owned window when its owner is freed; closing frees the window (WA_DeleteOnClose),
// so the window keeps a single owner of its memory.
class OwnerLink : public QObject {
public:
    OwnerLink(QObject *owner, QWidget *window);
    ~OwnerLink() override;

private:
    QPointer<QWidget> m_window;
};

// Reports activations of a form's window; follows the form into the sub-window it is put in.
class ActivationWatcher : public QObject {
public:
    ActivationWatcher(QWidget *form, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();

    QWidget *m_form;
    QPointer<QMdiSubWindow> m_sub;
    std::function<void()> m_handler;
};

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

// Gives the grid's rows the height its font needs, again whenever the skin or the font changes;
// with visibleRows, the grid is at least tall enough to show that many rows without scrolling.
void FitGridRows(QTableView *grid, int visibleRows = 0);
// The row height FitGridRows gives a grid in its current font.
int GridRowHeight(const QTableView *grid);

// Columns as wide as their titles and the rows shown need; room left over is spread over them
// as FitGridColumns does. No column is made narrower than its texts: the grid scrolls instead.
void FitGridColumnsToContents(QTableView *grid);

// Keeps a grid's current row and a dataset's current record together, both ways. With fields,
// the grid shows those fields as its columns, titled by their display labels, also while the
// dataset is closed.
void BindGridToDataSet(QTableView *grid, ClientDataSet *dataSet, const QStringList &fields = {});

// A dataset's chosen fields as fixed columns: present and titled whether or not it is open.
class FixedColumns : public QAbstractTableModel {
    Q_OBJECT
public:
    FixedColumns(ClientDataSet *dataSet, const QStringList &fields, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

private:
    ClientDataSet *m_dataSet;
    QStringList m_fields;
};

// Runs a file dialog modally; Qt's own dialog shows its columns wide enough for whole names,
// sizes, types and dates. The chosen files; none when cancelled.
QStringList RunFileDialog(QFileDialog &dialog);

// The SQL-wait cursor for the length of a query, restored however the query ends.
class SqlWaitCursor {
public:
    SqlWaitCursor();
    ~SqlWaitCursor();
    SqlWaitCursor(const SqlWaitCursor &) = delete;
    SqlWaitCursor &operator=(const SqlWaitCursor &) = delete;
};

// The hourglass while something slow runs (a picture loads), restored however it ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Refuses text that the catalogue's code page (Windows-1252) cannot hold, as it is typed or
// pasted, and says which character it was; with upperCase, letters become capitals
// (UpperCaseInCodePage).
class CodePageValidator : public QValidator {
public:
    explicit CodePageValidator(QObject *parent = nullptr, bool upperCase = false)
        : QValidator(parent),
          m_upperCase(upperCase)
    {}
    State validate(QString &input, int &) const override;

private:
    bool m_upperCase;
};

// The text with each letter whose capital is one letter of the code page in capitals; every
// other character ("ß", "µ") as it is. The text keeps its length.
QString UpperCaseInCodePage(const QString &text);

class UpperCaseValidator : public CodePageValidator {
public:
    explicit UpperCaseValidator(QObject *parent = nullptr) : CodePageValidator(parent, true) {}
};

// Every edit of an editor window that has no validator of its own gets a CodePageValidator.
void GuardCodePage(QWidget *window);

// Enter or the keypad's Enter.
bool IsEnterKey(int key);
// A key press of Enter.
bool IsEnterPress(const QEvent *event);

// Moves a window of its own, frame included, to the middle of its screen's usable area.
void CenterOnScreen(QWidget *window);
// Gives a window of its own the geometry geometryFor makes for the frame round it
// (WindowFrameMargins), and makes it again once the window is on screen when its real frame
// differs from the one assumed.
void PlaceWithFrame(QWidget *window, const std::function<QRect(const QMargins &frame)> &geometryFor);
// How far to shift a byte count right so that it fits a progress bar's int range.
int ProgressShift(qint64 total);

// The popup menu of an editor's language tabs: one entry, on F10 too, offered on every tab
// after the first. The entry is the menu's only action.
QMenu *LanguageTabMenu(QWidget *window, QTabBar *tabs, const QString &entryName, const QString &entryText);

// Ctrl+Tab turns to the next page of tabs and Ctrl+Shift+Tab to the one before, round the
// pages, wherever the keyboard is in the tab bar's window.
void TurnPagesWithCtrlTab(QTabBar *tabs);

// The radio buttons of each group under root act as one control, as a radio group does: Tab and
// Enter come into a group on its checked button (the first when none is), and the arrow keys
// check the button they move to, round the group. Calling again for the same root does nothing.
void KeepRadioGroupsTogether(QWidget *root);

// Gives w the focus when it can take it: shown in its window, enabled, focusable.
bool FocusIfPossible(QWidget *w);

// The edit shows text whole: the keyboard limit stays, unless a stored text is longer.
void SetWholeText(QLineEdit *edit, const QString &text, int maxLength);

// A window of fixed size: its design size, or more where a skin's margins or a translation
// need it, so no field is cut off. The placement keeps to the same size.
void FixWindowSize(QWidget *window, FormPlacement *placement, QSize atLeast = QSize());
