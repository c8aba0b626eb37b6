/*
 * Window, grid and dialog helpers, most of them small QObjects parented to the widget they watch.
 * Being parented that way, they go when that widget goes. Placers act once at the first show or
 * exposure and then delete themselves. Watchers stay and react to activation, key, style or child
 * events. In MDI areas, each sub-window carries an OpenerOf link to the window it came from, and
 * OpenerReturn follows these links to reactivate an opener when the window in front closes. Other
 * pieces link a grid to a ClientDataSet's current record, widen file dialogs to fit their columns,
 * and refuse text outside the code page.
 */
#include "core/WindowTools.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <limits>

#include "platform/db/ClientDataSet.h"
#include "platform/os/Os.h"
#include "platform/storage/FormPlacement.h"

#include "core/Audit.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"

// Parented to the form, so a form that is never shown also frees the placer.
FirstShowPlacer::FirstShowPlacer(QWidget *form, std::function<void(QWidget *)> place)
    : QObject(form),
      m_place(std::move(place))
{
    form->installEventFilter(this);
}

bool FirstShowPlacer::eventFilter(QObject *watched, QEvent *event)
{
    // Only the Show that show() or setVisible() sends counts; spontaneous ones from the window
    // system, such as restoring a minimised window, do not. The filter is removed before place
    // runs, so a show inside place cannot fire it again.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        auto *form = static_cast<QWidget *>(watched);
        form->removeEventFilter(this);
        m_place(form);
        // Deferred because the object is still inside its own eventFilter call.
        deleteLater();
    }
    return false;
}

// A child of the owner: when the owner is destroyed this link goes too and closes the window it
// still holds.
OwnerLink::OwnerLink(QObject *owner, QWidget *window) : QObject(owner), m_window(window) {}

OwnerLink::~OwnerLink()
{
    if (m_window)
        m_window->close();
}

// Top-level forms report activation through ActivationChange; a form inside a sub-window does not,
// so the sub-window's active state is watched instead.
ActivationWatcher::ActivationWatcher(QWidget *form, std::function<void()> handler)
    : QObject(form),
      m_form(form),
      m_handler(std::move(handler))
{
    form->installEventFilter(this);
    attach();
}

bool ActivationWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        // The form can move into or out of a sub-window after the watcher exists, for example when
        // addSubWindow reparents it, so the sub-window link is rebuilt.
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
    // The same sub-window keeps its single connection, so the handler never runs twice per
    // activation.
    if (sub == m_sub)
        return;
    if (m_sub)
        disconnect(m_sub, nullptr, this, nullptr);
    m_sub = sub;
    if (sub)
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            // Only the change from inactive to active calls the handler, not every state change,
            // such as a maximise, of an already active window.
            if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                m_handler();
        });
}

namespace {

// The window a sub-window was opened from; a child of the sub-window, so it goes with it.
class OpenerOf : public QObject {
public:
    OpenerOf(QMdiSubWindow *sub, QMdiSubWindow *opener) : QObject(sub), opener(opener) {}
    // Held as a QObject: an opener being destroyed is no sub-window any more, and is skipped.
    QPointer<QObject> opener;

    // Looks only at direct children; dynamic_cast because the class has no meta-object of its own.
    static OpenerOf *of(const QObject *sub)
    {
        for (QObject *child : sub->children())
            if (auto *link = dynamic_cast<OpenerOf *>(child))
                return link;
        return nullptr;
    }
};

// Keeps the openers of an area's windows, and brings the opener back when the window in front
// closes. A closing sub-window tells the area it leaves (ChildRemoved), and the area then
// activates the next window in its order when the one leaving was the last active; activating
// the opener first leaves it nothing to do, so no other window is activated on the way.
class OpenerReturn : public QObject {
public:
    explicit OpenerReturn(QMdiArea *area) : QObject(area), m_area(area), m_viewport(area->viewport())
    {
        // The area's own choice, without an opener: the window used last.
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
        area->viewport()->installEventFilter(this);
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
            // A null sub-window, sent when the area loses its active window, is ignored, so
            // m_inFront keeps the last one in front.
            if (sub)
                m_inFront = sub;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sub-windows are children of the viewport, so their arrival and departure show up there
        // as child events.
        if (watched != m_viewport || (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildRemoved))
            return false;
        // The area's own destructor has run: its viewport is losing the windows with it.
        if (!qobject_cast<QMdiArea *>(parent()))
            return false;
        auto *sub = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child());
        if (!sub)
            return false;
        if (event->type() == QEvent::ChildAdded) {
            // By default the opener is whichever sub-window was active when the new one arrived;
            // ShowOwnedChild may later replace it.
            if (!OpenerOf::of(sub))
                new OpenerOf(sub, m_area->activeSubWindow());
            return false;
        }
        // Only the window in front hands activation back; closing a window behind it leaves the
        // front one in place.
        if (sub != m_inFront.data())
            return false;
        // Walks up the chain of openers past any that are hidden or gone. Example: C was opened
        // from B and B from A; if B is hidden when C closes, A is activated.
        for (OpenerOf *link = OpenerOf::of(sub); link && link->opener; link = OpenerOf::of(link->opener)) {
            auto *opener = qobject_cast<QMdiSubWindow *>(link->opener.data());
            if (!opener || opener == sub)
                break;
            // The opener must still be visible and still belong to this area to be activated.
            if (opener->isVisible() && m_area->subWindowList().contains(opener)) {
                m_area->setActiveSubWindow(opener);
                break;
            }
        }
        return false;
    }

private:
    QMdiArea *m_area;
    QObject *m_viewport;
    QPointer<QObject> m_inFront; // a QObject for the same reason as an opener
};

} // namespace

namespace ChildWindows {

void ReturnToOpeners(QMdiArea *area)
{
    if (!area)
        return;
    // Installs at most one per area, so repeated calls are harmless.
    for (QObject *child : area->children())
        if (dynamic_cast<OpenerReturn *>(child))
            return;
    new OpenerReturn(area);
}

void PrepareSubWindow(QWidget *form, Qt::WindowFlags subWindowFlags, std::optional<QPoint> topLeft)
{
    // The sub-window exists only once the form has been added to an area, so the flags and
    // position are applied at the first show. Nothing is done when the form is shown top-level.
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
        // Centring happens at show time, when the frame geometry is known; a form that has ended
        // up inside a sub-window is left alone.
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
    // Null for a null form, a top-level form, or a form whose parent is not a sub-window.
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

void CloseFormWindow(QWidget *form)
{
    if (!form)
        return;
    // Closing the frame, not the form, is what triggers the frame's WA_DeleteOnClose.
    if (QMdiSubWindow *sub = SubWindowOf(form))
        sub->close();
    else
        form->close();
}

bool EscapePressesCancel(QKeyEvent *event, QAbstractButton *cancel)
{
    // Only a bare Escape counts; with any modifier the key is left for the caller, and false is
    // returned.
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
        // Without an area the child becomes its own window parented to the owner, so it is
        // destroyed along with the owner.
        child->setParent(owner, Qt::Window);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        return;
    }
    QMdiSubWindow *sub = area->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Without an owner there is neither a link nor an opener; the opener then stays whichever
    // sub-window was active.
    if (owner) {
        auto *link = new OwnerLink(owner, sub);
        // The link goes with the sub-window, so an owner that shows many children does not collect
        // stale links.
        QObject::connect(sub, &QObject::destroyed, link, &QObject::deleteLater);
        if (QMdiSubWindow *ownerSub = SubWindowOf(owner)) {
            // The owner's sub-window replaces the opener recorded at ChildAdded, which was
            // whichever window happened to be active.
            if (OpenerOf *opener = OpenerOf::of(sub))
                opener->opener = ownerSub;
            else
                new OpenerOf(sub, ownerSub);
        }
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
    // Repaints only when the bold section really changes.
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
    // save/restore keeps the bold font from carrying over to the sections painted after this one.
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
        // Polish is included because the style and font that decide the height are in place by
        // then.
        if (watched == m_grid
            && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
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
        // Fixed rows keep the height from being changed by dragging or by content.
        rows->setSectionResizeMode(QHeaderView::Fixed);
        if (m_rows > 0) {
            const int title =
                m_grid->horizontalHeader()->isVisible() ? m_grid->horizontalHeader()->sizeHint().height() : 0;
            // Example: a font 14 high gives rows of 20; with a title row of 24, a frame of 1 and 5
            // rows, the minimum height is 24 + 100 + 2 + 2 = 128.
            m_grid->setMinimumHeight(title + m_rows * height + 2 * m_grid->frameWidth() + 2);
        }
    }

    QTableView *m_grid;
    int m_rows;
};

} // namespace

int GridRowHeight(const QTableView *grid)
{
    // The font's line height plus 6 pixels of padding.
    return grid->fontMetrics().height() + 6;
}

void FitGridRows(QTableView *grid, int visibleRows)
{
    new GridRowFitter(grid, visibleRows);
}

// Shows only the named fields of a dataset, in the order given, and forwards its row changes. The
// dataset's rows are used one for one, so row numbers agree in both models.
FixedColumns::FixedColumns(ClientDataSet *dataSet, const QStringList &fields, QObject *parent)
    : QAbstractTableModel(parent),
      m_dataSet(dataSet),
      m_fields(fields)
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
    // A change anywhere marks every cell changed, since dataset columns map to these only by field
    // name.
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
    // Field names are resolved on each call, so a field the dataset lacks, or whose column cannot
    // be found, gives an empty cell instead of failing.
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
    // With no field list, the grid shows the dataset itself with all its columns.
    if (fields.isEmpty())
        grid->setModel(dataSet);
    else
        grid->setModel(new FixedColumns(dataSet, fields, grid));
    QAbstractItemModel *shown = grid->model();
    const auto followDataSet = [grid, dataSet, shown] {
        // recNo counts from 1 and rows from 0; a recNo of 0 or less means no current record, and
        // the grid is left as it is.
        const int row = dataSet->recNo() - 1;
        // Stops the round trip: the grid sets recNo, the dataset signals currentChanged, and the
        // grid is already on that row.
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        // Keeps the current column, or uses column 0 when there is none.
        grid->setCurrentIndex(shown->index(row, qMax(0, grid->currentIndex().column())));
    };
    QObject::connect(dataSet, &ClientDataSet::currentChanged, grid, followDataSet);
    // A reset or reordering loses the grid's current index, so it is set again from the dataset's
    // record.
    QObject::connect(shown, &QAbstractItemModel::modelReset, grid, followDataSet);
    QObject::connect(shown, &QAbstractItemModel::layoutChanged, grid, followDataSet);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, dataSet,
                     [dataSet](const QModelIndex &current) {
                         // An inactive dataset is not moved, and a record already current is not
                         // set again.
                         if (current.isValid() && dataSet->active() && dataSet->recNo() != current.row() + 1)
                             dataSet->setRecNo(current.row() + 1);
                     });
}

SqlWaitCursor::SqlWaitCursor()
{
    // Override cursors stack, so nested guards work: each constructor pushes one and each
    // destructor pops one.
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

namespace {

// The C locale is Qt's English.
QLocale::Language languageOf(const QLocale &locale)
{
    // Compares languages only, so the same language in different countries counts as equal.
    return locale.language() == QLocale::C ? QLocale::English : locale.language();
}

// Qt's file list writes sizes and dates in the system's locale; the program's dialogs speak the
// interface language (Qt's default locale). Dates keep the system's format while it is in the
// interface language, and take that language's short format otherwise.
class LocaleSizes : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 1 of QFileSystemModel is the size and column 3 the date modified.
        if ((index.column() == 1 || index.column() == 3) && role == Qt::DisplayRole)
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                // Directories have no size text of their own, so they keep what the source shows.
                if (index.column() == 1 && !files->isDir(source))
                    return QLocale().formattedDataSize(files->size(source));
                if (index.column() == 3 && languageOf(QLocale::system()) != languageOf(QLocale()))
                    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QStringList RunFileDialog(QFileDialog &dialog)
{
    // A proxy model already on the dialog is kept as it is.
    if (!dialog.proxyModel())
        dialog.setProxyModel(new LocaleSizes(&dialog));
    // Its widgets exist once it shows; a native dialog has none of them.
    new FirstShowPlacer(&dialog, [](QWidget *shown) {
        auto *chooser = static_cast<QFileDialog *>(shown);
        for (QTreeView *details : chooser->findChildren<QTreeView *>()) {
            QHeaderView *header = details->header();
            // Every column whole, the names first.
            header->setStretchLastSection(false);
            header->setSectionResizeMode(QHeaderView::ResizeToContents);
            // Once the first folder is read, the dialog grows (within the screen) until the
            // columns fit beside each other; later folders scroll sideways when wider.
            auto *model = qobject_cast<QFileSystemModel *>(details->model());
            if (auto *proxy = qobject_cast<QAbstractProxyModel *>(details->model()))
                model = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
            if (!model)
                continue;
            // The connection lives in this object, so deleting it after the first directoryLoaded
            // makes only the first folder resize the dialog.
            auto *once = new QObject(chooser);
            QObject::connect(model, &QFileSystemModel::directoryLoaded, once, [chooser, details, once] {
                once->deleteLater();
                // Deferred so the header has measured the loaded rows before the missing width is
                // read.
                QTimer::singleShot(0, chooser, [chooser, details] {
                    const int missing = details->header()->length() - details->viewport()->width();
                    const QScreen *screen = chooser->screen();
                    if (missing <= 0 || !screen)
                        return;
                    const int frame = chooser->frameGeometry().width() - chooser->width();
                    const int room = screen->availableGeometry().width() - frame;
                    // Example: a dialog 600 wide with 150 missing and room for 700 becomes
                    // min(750, 700) = 700; it never shrinks.
                    const int width = std::max(chooser->width(), std::min(chooser->width() + missing, room));
                    chooser->resize(width, chooser->height());
                });
            });
        }
    });
    // Cancelling gives an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

namespace {

// Places the window again at its first exposure, when the window manager has framed it.
class FramedPlacer : public QObject {
public:
    // Lives under the window handle; PlaceWithFrame finds it again there by its object name.
    FramedPlacer(QWidget *window, QWindow *handle, std::function<QRect(const QMargins &)> geometryFor,
                 const QMargins &assumed)
        : QObject(handle),
          m_window(window),
          m_geometryFor(std::move(geometryFor)),
          m_assumed(assumed)
    {
        setObjectName(QStringLiteral("FramedPlacer"));
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            // A frame Qt does not know yet tells nothing: the assumed one stays.
            if (m_window) {
                const QMargins real = WindowFrameMargins(m_window);
                // Null margins mean the frame is not known yet; equal margins mean the first
                // placement already fits.
                if (!real.isNull() && real != m_assumed)
                    m_window->setGeometry(m_geometryFor(real));
            }
        }
        // The Expose event itself goes on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    std::function<QRect(const QMargins &)> m_geometryFor;
    QMargins m_assumed;
};

} // namespace

// geometryFor maps frame margins to a window geometry. The window is placed once with the margins
// Qt knows now and again at first exposure if the real frame differs.
void PlaceWithFrame(QWidget *window, const std::function<QRect(const QMargins &frame)> &geometryFor)
{
    if (!window || !window->isWindow())
        return;
    const QMargins assumed = WindowFrameMargins(window);
    window->setGeometry(geometryFor(assumed));
    // A window already exposed has its real frame, so the first placement stands.
    if (QWindow *handle = window->windowHandle(); handle && !handle->isExposed()) {
        // The latest placement is the one that counts.
        delete handle->findChild<QObject *>(QStringLiteral("FramedPlacer"), Qt::FindDirectChildrenOnly);
        new FramedPlacer(window, handle, geometryFor, assumed);
    }
}

void CenterOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry is centred, so the decorated window sits in the middle of the available
    // area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// The number of right shifts that bring total within an int. Example: 2^32 needs 2 (2^32 >> 1 =
// 2^31 is still above 2^31 - 1); totals within range, negatives included, give 0.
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
    // The action is added to the window with a window context, so F10 works anywhere in the window
    // without opening the menu.
    entry->setShortcut(QKeySequence(Qt::Key_F10));
    entry->setShortcutContext(Qt::WindowShortcut);
    window->addAction(entry);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tabs, &QWidget::customContextMenuRequested, menu, [menu, tabs](const QPoint &at) {
        // The first tab offers no menu.
        if (tabs->currentIndex() > 0)
            menu->popup(tabs->mapToGlobal(at));
    });
    return menu;
}

namespace {

// Ctrl+Tab reaches no control of a window: a line edit or a button lets it go by, and Qt's own
// page keys belong to QTabWidget, which a bare tab bar is not.
class CtrlTabPages : public QObject {
public:
    // An application-wide filter, because the key goes to the focus widget and not to the tab bar;
    // the destructor removes it when the tab bar goes.
    explicit CtrlTabPages(QTabBar *tabs) : QObject(tabs), m_tabs(tabs) { qApp->installEventFilter(this); }
    ~CtrlTabPages() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad is ignored, and any modifier other than Shift beside Ctrl rules the key out.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (mods & ~Qt::ShiftModifier) != Qt::ControlModifier)
            return false;
        // The first delivery, to the control with the focus in the tab bar's own window.
        QWidget *focus = QApplication::focusWidget();
        // The application filter sees each object the event travels through; only the delivery to
        // the focus widget counts, and never while a popup is open.
        if (watched != focus || !focus || focus->window() != m_tabs->window() || QApplication::activePopupWidget()
            || !m_tabs->isVisible() || !m_tabs->isEnabled())
            return false;
        // Shift+Tab often arrives as Key_Backtab, so either form means backwards.
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        const int n = m_tabs->count();
        for (int k = 1; k < n; ++k) {
            // Wraps around with a positive remainder. Example: 4 tabs, current 0, backwards: ((0 -
            // 1) % 4 + 4) % 4 = 3. Disabled or hidden tabs are skipped.
            const int at = ((m_tabs->currentIndex() + (back ? -k : k)) % n + n) % n;
            if (m_tabs->isTabEnabled(at) && m_tabs->isTabVisible(at)) {
                m_tabs->setCurrentIndex(at);
                break;
            }
        }
        // The key is consumed even when no other tab is usable, so the focused control never acts
        // on it.
        key->accept();
        return true;
    }

private:
    QTabBar *m_tabs;
};

} // namespace

void TurnPagesWithCtrlTab(QTabBar *tabs)
{
    new CtrlTabPages(tabs);
}

namespace {

// One group of radio buttons: only the checked one is a Tab stop, and the arrows check as they move.
class RadioGroupKeys : public QObject {
public:
    RadioGroupKeys(QWidget *root, const QList<QRadioButton *> &buttons) : QObject(root), m_buttons(buttons)
    {
        for (QRadioButton *b : m_buttons) {
            b->installEventFilter(this);
            connect(b, &QAbstractButton::toggled, this, &RadioGroupKeys::fixTabStop);
        }
        fixTabStop();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Down || key == Qt::Key_Right)
                return move(static_cast<QRadioButton *>(watched), 1);
            if (key == Qt::Key_Up || key == Qt::Key_Left)
                return move(static_cast<QRadioButton *>(watched), -1);
        } else if (event->type() == QEvent::FocusIn) {
            // Qt keeps the last focused button as the group's Tab stop; the checked one it is.
            QMetaObject::invokeMethod(this, &RadioGroupKeys::fixTabStop, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Visible-to-window holds even when the window itself is hidden.
    static bool usable(const QRadioButton *b) { return b->isVisibleTo(b->window()) && b->isEnabled(); }

    bool move(QRadioButton *from, int step)
    {
        const int n = int(m_buttons.size());
        const int at = int(m_buttons.indexOf(from));
        if (at < 0)
            return false;
        for (int k = 1; k < n; ++k) {
            // Example: 3 buttons, at 0, step -1: ((0 - 1) % 3 + 3) % 3 = 2, the last button.
            // Buttons that are hidden or disabled are skipped.
            QRadioButton *to = m_buttons.at(((at + step * k) % n + n) % n);
            if (!usable(to))
                continue;
            to->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (!to->isChecked())
                to->click();
            return true;
        }
        // Arrow keys are consumed even when no other button is usable, so Qt's own arrow handling
        // never runs for the group.
        return true;
    }

    void fixTabStop()
    {
        // The last checked button is the stop; with none checked, the first usable one is.
        QRadioButton *stop = nullptr;
        for (QRadioButton *b : m_buttons)
            if (b->isChecked())
                stop = b;
        if (!stop)
            for (QRadioButton *b : m_buttons)
                if (!stop && usable(b))
                    stop = b;
        for (QRadioButton *b : m_buttons) {
            const Qt::FocusPolicy policy = b->focusPolicy();
            if (policy == Qt::NoFocus)
                continue;
            // Only the TabFocus bit changes, so click focus stays; buttons with no focus at all
            // are left as they are.
            b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                        : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    }

    QList<QRadioButton *> m_buttons;
};

} // namespace

void KeepRadioGroupsTogether(QWidget *root)
{
    // The property marks a root already handled, so calling again adds no second set of filters.
    if (root->property("radioGroupsKept").toBool())
        return;
    root->setProperty("radioGroupsKept", true);
    // A button group, or else the parent of auto-exclusive buttons, makes one group.
    QList<QObject *> keys;
    QList<QList<QRadioButton *>> groups;
    for (QRadioButton *b : root->findChildren<QRadioButton *>()) {
        // The key is the button group, else the parent for auto-exclusive buttons; buttons that
        // are neither are skipped.
        QObject *key = b->group()           ? static_cast<QObject *>(b->group())
                       : b->autoExclusive() ? static_cast<QObject *>(b->parentWidget())
                                            : nullptr;
        if (!key)
            continue;
        const int at = int(keys.indexOf(key));
        if (at < 0) {
            keys << key;
            groups << QList<QRadioButton *> {b};
        } else {
            groups[at] << b;
        }
    }
    for (int i = 0; i < groups.size(); ++i) {
        QList<QRadioButton *> buttons = groups.at(i);
        // For a button group, the order of its members replaces the order in which they were
        // found, keeping only radio buttons under root.
        if (auto *group = qobject_cast<QButtonGroup *>(keys.at(i))) {
            // The group's own order, which is the order of its items.
            buttons.clear();
            for (QAbstractButton *b : group->buttons())
                if (auto *radio = qobject_cast<QRadioButton *>(b); radio && root->isAncestorOf(radio))
                    buttons << radio;
        }
        // A single button needs no arrow handling.
        if (buttons.size() > 1)
            new RadioGroupKeys(root, buttons);
    }
}

void FitGridColumnsToContents(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    // The widths the contents need are noted before TDMM::FitGridColumns runs; if it leaves any
    // column narrower than that, every column goes back to its noted width.
    grid->resizeColumnsToContents();
    QHeaderView *header = grid->horizontalHeader();
    QList<int> needed;
    for (int i = 0; i < header->count(); ++i)
        needed << header->sectionSize(i);
    TDMM::FitGridColumns(grid);
    for (int i = 0; i < header->count(); ++i)
        if (header->sectionSize(i) < needed.at(i)) {
            for (int k = 0; k < header->count(); ++k)
                header->resizeSection(k, needed.at(k));
            return;
        }
}

bool FocusIfPossible(QWidget *w)
{
    // A widget that is hidden within its window, disabled or never focusable is left alone, and
    // false is returned.
    if (!w->isVisibleTo(w->window()) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

void SetWholeText(QLineEdit *edit, const QString &text, int maxLength)
{
    // The limit is raised to the text's length because setText cuts text at the maximum length.
    // Example: a limit of 10 and a 12-character text give a limit of 12.
    edit->setMaxLength(std::max(maxLength, int(text.size())));
    edit->setText(text);
}

void FixWindowSize(QWidget *window, FormPlacement *placement, QSize atLeast)
{
    // Polished first so the size hint reflects the style and fonts in use.
    window->ensurePolished();
    const QSize size = window->sizeHint().expandedTo(atLeast);
    // The placement's minimum and maximum track sizes are set to the same size, matching the fixed
    // size.
    placement->setMinTrackSize(size);
    placement->setMaxTrackSize(size);
    window->setFixedSize(size);
}

QString UpperCaseInCodePage(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // One to one, so the text keeps its length and the cursor its place: "ß" has no
        // capital of one letter, and the capital of "µ" is a Greek letter the code page lacks.
        const QChar capital = c.toUpper();
        // A capital is taken only when it is a single code unit that os::firstOutsideWindows1252
        // finds entirely inside Windows-1252; otherwise the letter stays as it is.
        if (capital != c && !capital.isSurrogate() && os::firstOutsideWindows1252(QString(capital)) < 0)
            c = capital;
    }
    return out;
}

QValidator::State CodePageValidator::validate(QString &input, int &) const
{
    const QString refusal = CodePageRefusal(input);
    // Uppercasing happens only for accepted text, so refused input is left as the user typed it.
    if (refusal.isEmpty() && m_upperCase)
        input = UpperCaseInCodePage(input);
    if (refusal.isEmpty())
        return Acceptable;
    // Said once the key or the paste is handled, and only for what the user enters.
    auto *edit = qobject_cast<QWidget *>(parent());
    // Shared by every validator: while one message is pending, further refusals add none, and the
    // flag is cleared once ShowError returns.
    static bool announced = false;
    // Only an edit with the focus announces, so text set by the program into other edits is
    // refused silently.
    if (edit && edit->hasFocus() && !announced) {
        announced = true;
        QTimer::singleShot(0, [refusal] {
            ShowError(refusal);
            announced = false;
        });
    }
    return Invalid;
}

void GuardCodePage(QWidget *window)
{
    // Edits that already have a validator keep it.
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (!edit->validator())
            edit->setValidator(new CodePageValidator(edit));
}
