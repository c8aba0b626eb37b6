#include "core/WindowTools.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QScreen>
#include <QTableView>

#include <limits>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"

#include "core/WindowHelpers.h"

FirstShowPlacer::FirstShowPlacer(QWidget *form, std::function<void(QWidget *)> place)
    : QObject(form), m_place(std::move(place))
{
    form->installEventFilter(this);
}

bool FirstShowPlacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        auto *form = static_cast<QWidget *>(watched);
        form->removeEventFilter(this);
        m_place(form);
        deleteLater();
    }
    return false;
}

OwnerLink::OwnerLink(QObject *owner, QWidget *window) : QObject(owner), m_window(window) {}

OwnerLink::~OwnerLink()
{
    if (m_window)
        m_window->close();
}

ActivationWatcher::ActivationWatcher(QWidget *form, std::function<void()> handler)
    : QObject(form), m_form(form), m_handler(std::move(handler))
{
    form->installEventFilter(this);
    attach();
}

bool ActivationWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        if (event->type() == QEvent::ParentChange)
            attach();
        else if (event->type() == QEvent::ActivationChange && m_form->isWindow() && m_form->isActiveWindow())
            m_handler();
    }
    return false;
}

void ActivationWatcher::attach()
{
    QMdiSubWindow *sub = ChildWindows::SubWindowOf(m_form);
    if (sub == m_sub)
        return;
    if (m_sub)
        disconnect(m_sub, nullptr, this, nullptr);
    m_sub = sub;
    if (sub)
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                m_handler();
        });
}

namespace ChildWindows {

void PrepareSubWindow(QWidget *form, Qt::WindowFlags subWindowFlags, std::optional<QPoint> topLeft)
{
    new FirstShowPlacer(form, [subWindowFlags, topLeft](QWidget *shown) {
        if (QMdiSubWindow *sub = SubWindowOf(shown)) {
            sub->setWindowFlags(Qt::SubWindow | subWindowFlags);
            if (topLeft)
                sub->move(*topLeft);
        }
    });
}

void CentreAtFirstShow(QWidget *window)
{
    new FirstShowPlacer(window, [](QWidget *shown) {
        if (shown->isWindow())
            CenterOnScreen(shown);
    });
}

void OnActivate(QWidget *form, std::function<void()> handler)
{
    new ActivationWatcher(form, std::move(handler));
}

QMdiSubWindow *SubWindowOf(const QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

void CloseFormWindow(QWidget *form)
{
    if (!form)
        return;
    if (QMdiSubWindow *sub = SubWindowOf(form))
        sub->close();
    else
        form->close();
}

bool EscapePressesCancel(QKeyEvent *event, QAbstractButton *cancel)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    cancel->click();
    return true;
}

void ShowOwnedChild(QWidget *owner, QWidget *child)
{
    QMdiArea *area = MainMdiArea();
    if (!area) {
        child->setParent(owner, Qt::Window);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        return;
    }
    QMdiSubWindow *sub = area->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (owner) {
        auto *link = new OwnerLink(owner, sub);
        QObject::connect(sub, &QObject::destroyed, link, &QObject::deleteLater);
    }
    sub->show();
    area->setActiveSubWindow(sub);
}

void FreeOnClose(QWidget *form)
{
    if (QMdiSubWindow *sub = SubWindowOf(form))
        sub->setAttribute(Qt::WA_DeleteOnClose);
    else
        form->setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace ChildWindows

TitleHeader::TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // Over the title row the grid shows the hand: a click there sorts.
    setCursor(Qt::PointingHandCursor);
}

void TitleHeader::setBoldSection(int section)
{
    if (m_bold == section)
        return;
    m_bold = section;
    viewport()->update();
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != m_bold) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
}

namespace {

// Applies the row height at creation and whenever the grid's style or font changes.
class GridRowFitter : public QObject {
public:
    GridRowFitter(QTableView *grid, int visibleRows) : QObject(grid), m_grid(grid), m_rows(visibleRows)
    {
        grid->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
                                  || event->type() == QEvent::Polish))
            apply();
        return false;
    }

private:
    void apply()
    {
        const int height = GridRowHeight(m_grid);
        QHeaderView *rows = m_grid->verticalHeader();
        rows->setMinimumSectionSize(height);
        rows->setDefaultSectionSize(height);
        rows->setSectionResizeMode(QHeaderView::Fixed);
        if (m_rows > 0) {
            const int title = m_grid->horizontalHeader()->isVisible() ? m_grid->horizontalHeader()->sizeHint().height() : 0;
            m_grid->setMinimumHeight(title + m_rows * height + 2 * m_grid->frameWidth() + 2);
        }
    }

    QTableView *m_grid;
    int m_rows;
};

} // namespace

int GridRowHeight(const QTableView *grid)
{
    return grid->fontMetrics().height() + 6;
}

void FitGridRows(QTableView *grid, int visibleRows)
{
    new GridRowFitter(grid, visibleRows);
}

FixedColumns::FixedColumns(ClientDataSet *dataSet, const QStringList &fields, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet), m_fields(fields)
{
    // The dataset resets on open, close and reorder; the fixed columns follow as a whole.
    connect(dataSet, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(dataSet, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(dataSet, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { Q_EMIT layoutAboutToBeChanged(); });
    connect(dataSet, &QAbstractItemModel::layoutChanged, this, [this] { Q_EMIT layoutChanged(); });
    // The rows a reading still under way adds.
    connect(dataSet, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(dataSet, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataSet, &QAbstractItemModel::dataChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    connect(dataSet, &QAbstractItemModel::headerDataChanged, this,
            [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
}

int FixedColumns::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_dataSet->rowCount();
}

bool FixedColumns::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet->canFetchMore();
}

void FixedColumns::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_dataSet->fetchMore();
}

int FixedColumns::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant FixedColumns::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int column = m_dataSet->columnOfField(m_dataSet->fieldIndex(m_fields.at(index.column())));
    return column < 0 ? QVariant() : m_dataSet->data(m_dataSet->index(index.row(), column), role);
}

QVariant FixedColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_dataSet->displayLabel(m_fields.at(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void BindGridToDataSet(QTableView *grid, ClientDataSet *dataSet, const QStringList &fields)
{
    if (fields.isEmpty())
        grid->setModel(dataSet);
    else
        grid->setModel(new FixedColumns(dataSet, fields, grid));
    QAbstractItemModel *shown = grid->model();
    const auto followDataSet = [grid, dataSet, shown] {
        const int row = dataSet->recNo() - 1;
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        grid->setCurrentIndex(shown->index(row, qMax(0, grid->currentIndex().column())));
    };
    QObject::connect(dataSet, &ClientDataSet::currentChanged, grid, followDataSet);
    QObject::connect(shown, &QAbstractItemModel::modelReset, grid, followDataSet);
    QObject::connect(shown, &QAbstractItemModel::layoutChanged, grid, followDataSet);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, dataSet,
                     [dataSet](const QModelIndex &current) {
                         if (current.isValid() && dataSet->active() && dataSet->recNo() != current.row() + 1)
                             dataSet->setRecNo(current.row() + 1);
                     });
}

SqlWaitCursor::SqlWaitCursor()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

SqlWaitCursor::~SqlWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsEnterPress(const QEvent *event)
{
    return event->type() == QEvent::KeyPress && IsEnterKey(static_cast<const QKeyEvent *>(event)->key());
}

void CenterOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

int ProgressShift(qint64 total)
{
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    return shift;
}

QMenu *LanguageTabMenu(QWidget *window, QTabBar *tabs, const QString &entryName, const QString &entryText)
{
    auto *menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *entry = menu->addAction(entryText);
    entry->setObjectName(entryName);
    entry->setShortcut(QKeySequence(Qt::Key_F10));
    entry->setShortcutContext(Qt::WindowShortcut);
    window->addAction(entry);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tabs, &QWidget::customContextMenuRequested, menu, [menu, tabs](const QPoint &at) {
        if (tabs->currentIndex() > 0)
            menu->popup(tabs->mapToGlobal(at));
    });
    return menu;
}

bool FocusIfPossible(QWidget *w)
{
    if (!w->isVisibleTo(w->window()) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

void SetWholeText(QLineEdit *edit, const QString &text, int maxLength)
{
    edit->setMaxLength(std::max(maxLength, int(text.size())));
    edit->setText(text);
}

void FixWindowSize(QWidget *window, FormPlacement *placement, QSize atLeast)
{
    window->ensurePolished();
    const QSize size = window->sizeHint().expandedTo(atLeast);
    placement->setMinTrackSize(size);
    placement->setMaxTrackSize(size);
    window->setFixedSize(size);
}
