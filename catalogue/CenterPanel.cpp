/*
 * Places the panel's direct child widgets in a row on every resize, changing only their x
 * positions. Left and right alignment pack the children from that edge with 5-pixel gaps. Any
 * other alignment shifts the whole group, keeping its internal gaps, toward the centre, but never
 * closer to the left edge than BufferSpace.
 */
#include "catalogue/CenterPanel.h"

#include <QList>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr int kGap = 5;
}

TCenterPanel::TCenterPanel(QWidget *parent) : QFrame(parent)
{
    FBufferSpace = 0;
}

void TCenterPanel::SetBufferSpace(int value)
{
    FBufferSpace = std::max(0, value);
}

void TCenterPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Resize();
}

void TCenterPanel::Resize()
{
    // The child widgets in their order in the panel.
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (children.isEmpty())
        return;
    const auto setLeft = [](QWidget *w, int left) { w->move(left, w->y()); };
    // Vertical bits are masked off, so AlignLeft | AlignTop still packs from the left.
    const Qt::Alignment horizontal = FAlignment & Qt::AlignHorizontal_Mask;
    if (horizontal == Qt::AlignLeft) {
        // Widths 40 and 60 give the children lefts of 5 and 50.
        int left = kGap;
        for (QWidget *w : children) {
            setLeft(w, left);
            left += w->width() + kGap;
        }
    } else if (horizontal == Qt::AlignRight) {
        // Walks from the last child: in a 200-wide panel, widths 40 and 60 put the last child at
        // 135 and the first at 90.
        int right = width();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            const int left = right - kGap - (*it)->width();
            setLeft(*it, left);
            right = left;
        }
    } else {
        // The group's current extent is measured from the children's present positions, so their
        // spacing is kept.
        int leftEdge = children.first()->x();
        int rightEdge = children.first()->x() + children.first()->width();
        for (QWidget *w : children) {
            leftEdge = std::min(leftEdge, w->x());
            rightEdge = std::max(rightEdge, w->x() + w->width());
        }
        // Integer division rounds toward zero, as the layout asks.
        int margin = (width() - (rightEdge - leftEdge)) / 2;
        // A 300-wide panel with a group spanning 20 to 120 gives margin 100 and shift 80; in a
        // 105-wide panel the margin is 2, which rises to a BufferSpace of 10 even if the group
        // then overflows the right edge.
        if (margin < FBufferSpace)
            margin = FBufferSpace;
        const int shift = margin - leftEdge;
        for (QWidget *w : children)
            setLeft(w, w->x() + shift);
    }
}
