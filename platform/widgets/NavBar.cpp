/*
 * Builds a vertical navigation panel. NavBar stacks NavBarGroup frames above a trailing stretch,
 * and each group holds a header button and a body of NavBarItem buttons and separator lines.
 * NavBar keeps every item it creates in m_items. Whenever the view or an image list changes, it
 * re-applies the icon, icon size and text placement to all of them; views 13 and 17 switch to
 * small icons with the text beside them. Items break a caption that is too wide onto two lines at
 * paint time and ask for one extra line of height while it is broken.
 */
#include "platform/widgets/NavBar.h"

#include <QAction>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

NavBarItem::NavBarItem(QWidget *parent) : QToolButton(parent)
{
    // Dynamic property that style-sheet rules can select on, like navGroup, navGroupFrame and
    // navSeparator elsewhere in this file.
    setProperty("navItem", true);
    // Text stays under the icon only until refreshItems sets the style for the current view.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    // Expanding horizontally so items span the group's width, which is the width shownText
    // measures against.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void NavBarItem::bindAction(QAction *action)
{
    // Clicks trigger the action, and each changed signal copies its enabled and visible state. The
    // first sync applies the current state at once. The caption is left as it is.
    m_action = action;
    connect(this, &QToolButton::clicked, action, &QAction::trigger);
    const auto sync = [this] {
        setEnabled(m_action->isEnabled());
        setItemVisible(m_action->isVisible());
    };
    connect(action, &QAction::changed, this, sync);
    sync();
}

void NavBarItem::setItemVisible(bool visible)
{
    // Keeps its own flag because isVisible() also turns false when an ancestor is hidden; the
    // signal fires only on a real change.
    if (m_visible == visible)
        return;
    m_visible = visible;
    setVisible(visible);
    Q_EMIT visibilityChanged();
}

QString NavBarItem::shownText(int width) const
{
    // Returns the caption unchanged when it fits or when the style is text-only or icon-only;
    // otherwise it breaks the caption at one space.
    const QString caption = text();
    if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        // The room the style leaves for the label: the button less its frame and margins.
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // For example, width 100 and a frame width of 1 leave 92 pixels for the text.
        if (fontMetrics().horizontalAdvance(caption) <= width - 2 * (frame + 3))
            return caption;
    } else if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
        // Beside the icon: what the button needs for the caption on one line, skin margins included.
        if (QToolButton::sizeHint().width() <= width)
            return caption;
    } else {
        return caption;
    }
    // Picks the space nearest the middle, keeping the earlier one on a tie. In "Open Recent Files"
    // the middle is 8 and the spaces are at 4 and 11, so it breaks at 11 into "Open Recent" and
    // "Files". A caption without spaces comes back whole, however wide.
    int cut = -1;
    const int middle = int(caption.size()) / 2;
    for (int i = int(caption.indexOf(u' ')); i >= 0; i = int(caption.indexOf(u' ', i + 1)))
        if (cut < 0 || qAbs(i - middle) < qAbs(cut - middle))
            cut = i;
    return cut < 0 ? caption : caption.left(cut) + u'\n' + caption.mid(cut + 1);
}

// Adds one line of height while the caption is broken. Before the first layout the width is 0 and
// the base hint is used.
QSize NavBarItem::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    if (width() > 0 && shownText(width()) != text())
        size.rheight() += fontMetrics().lineSpacing();
    return size;
}

void NavBarItem::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    // Calling updateGeometry only when the broken state flips lets the layout fetch the taller or
    // shorter hint without asking for a new layout pass on every resize.
    const bool broken = shownText(width()) != text();
    if (broken != m_broken) {
        m_broken = broken;
        updateGeometry();
    }
}

void NavBarItem::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The newline in a broken caption makes the style draw it on two lines.
    opt.text = shownText(width());
    painter.drawComplexControl(QStyle::CC_ToolButton, opt);
}

NavBarGroup::NavBarGroup(QWidget *parent) : QFrame(parent)
{
    setProperty("navGroupFrame", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setProperty("navGroup", true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setEnabled(true);
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(4, 4, 4, 4);
    m_bodyLayout->setSpacing(2);
    layout->addWidget(m_body);
}

QString NavBarGroup::caption() const
{
    return m_header->text();
}

void NavBarGroup::setCaption(const QString &c)
{
    m_header->setText(c);
}

void NavBarGroup::addLink(QWidget *w)
{
    // Reparents into the body, so items and separators sit under the header in the order they are
    // added.
    w->setParent(m_body);
    m_bodyLayout->addWidget(w);
}

void NavBarGroup::setGroupVisible(bool visible)
{
    // Keeps its own flag for the same reason as NavBarItem, since isVisible() also depends on
    // ancestors.
    m_visible = visible;
    setVisible(visible);
}

NavBar::NavBar(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    // The trailing stretch keeps the groups packed at the top; addGroup inserts before it.
    m_layout->addStretch(1);
    setMinimumWidth(120);
    // Starts 169 wide with a minimum of 120. setView(9) polishes the bar for a large-image view.
    resize(169, height());
    setView(9);
}

NavBarGroup *NavBar::addGroup(const QString &name, const QString &caption)
{
    auto *g = new NavBarGroup(this);
    g->setObjectName(name);
    g->setCaption(caption);
    // count()-1 is the position of the stretch, so new groups go above it in order.
    m_layout->insertWidget(m_layout->count() - 1, g);
    m_groups << g;
    return g;
}

NavBarItem *NavBar::addItem(NavBarGroup *group, const QString &name, const QString &caption, int largeIndex,
                            int smallIndex)
{
    // Created in the group and moved into its body by addLink. refreshItems then gives it the icon
    // and text placement of the current view.
    auto *item = new NavBarItem(group);
    item->setObjectName(name);
    item->setText(caption);
    item->largeIndex = largeIndex;
    item->smallIndex = smallIndex;
    group->addLink(item);
    m_items << item;
    refreshItems();
    return item;
}

QFrame *NavBar::addSeparator(NavBarGroup *group, const QString &name)
{
    auto *line = new QFrame(group);
    line->setObjectName(name);
    line->setProperty("navSeparator", true);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    group->addLink(line);
    return line;
}

void NavBar::setLargeImages(const QList<QIcon> &icons)
{
    // Indices into these lists are looked up at each refresh, so images may be set before or after
    // items are added.
    m_large = icons;
    refreshItems();
}

void NavBar::setSmallImages(const QList<QIcon> &icons)
{
    m_small = icons;
    refreshItems();
}

void NavBar::setNavWidth(int w)
{
    // Non-positive widths are ignored; others are clamped to the range minimumWidth() to 600.
    if (w <= 0)
        return;
    w = qBound(minimumWidth(), w, 600);
    // Inside a splitter the splitter decides the width.
    if (auto *splitter = qobject_cast<QSplitter *>(parentWidget())) {
        // Sets this pane to w and gives the neighbour the rest of the first two panes' total, but
        // at least 400. For example, sizes {169, 800} with w 250 become {250, 719}.
        QList<int> sizes = splitter->sizes();
        const int at = splitter->indexOf(this);
        if (at >= 0 && sizes.size() > 1) {
            const int total = sizes.value(0) + sizes.value(1);
            sizes[at] = w;
            sizes[1 - at] = qMax(400, total - w);
            splitter->setSizes(sizes);
            return;
        }
    }
    resize(w, height());
}

bool NavBar::usesLargeImages() const
{
    // Only views 13 and 17 use small images.
    return m_view != 13 && m_view != 17;
}

void NavBar::setView(int v)
{
    m_view = v;
    // Style-sheet rules keyed on a dynamic property are not re-evaluated when it changes, so the
    // bar and each descendant are unpolished and polished again.
    setProperty("navView", v);
    style()->unpolish(this);
    style()->polish(this);
    // The skin's rules for a view reach the groups inside the bar too.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    refreshItems();
}

void NavBar::refreshItems()
{
    const bool large = usesLargeImages();
    for (NavBarItem *item : m_items) {
        // An index of -1, or one past the end of the list, leaves the item without an icon.
        const QList<QIcon> &list = large ? m_large : m_small;
        const int index = large ? item->largeIndex : item->smallIndex;
        item->setIcon(index >= 0 && index < list.size() ? list.at(index) : QIcon());
        item->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        item->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
        // Repolished so the style recomputes the item after its icon and text placement change.
        item->style()->unpolish(item);
        item->style()->polish(item);
    }
}
