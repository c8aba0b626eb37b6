/*
 * Animates a widget from the picture it last finished showing to a new one, using one of 127
 * numbered effects held in a table built once. prepare() renders both pictures into widget-sized
 * images at the device pixel ratio. For mask effects it also computes one 16-bit reveal threshold
 * per pixel. renderFrame() produces the frame for any progress from 0 to 1, either by picking each
 * pixel from the old or new image by threshold or by painting the two images with offsets, scales
 * or opacity. execute() paces these frames against a wall clock in nested event loops and only
 * afterwards records the new picture as shown. paintEvent draws the current frame during a
 * transition and the shown picture otherwise.
 */
#include "platform/widgets/PicShow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Whatever step and delay say, the caller gets control back within about this time.
const qint64 kMaxDurationMs = 1000;
// Premultiplied ARGB32 has four bytes per pixel and no row padding, which lets renderFrame pick
// pixels by flat index.
const QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// Mask effects pick whole pixels by threshold; every other kind paints the two composed images
// with geometry or opacity.
enum class Kind { Mask, Slide, Push, Zoom, Stretch, Fade, Strips, ZoomOut };

// Reveal shapes: each pixel gets the progress at which the new picture appears there.
enum Shape {
    WipeLeft,
    WipeRight,
    WipeTop,
    WipeBottom,
    CornerTL,
    CornerTR,
    CornerBL,
    CornerBR,
    DiagTL,
    DiagTR,
    DiagBL,
    DiagBR,
    SplitHOut,
    SplitHIn,
    SplitVOut,
    SplitVIn,
    BoxOut,
    BoxIn,
    CircleOut,
    CircleIn,
    EllipseOut,
    EllipseIn,
    DiamondOut,
    DiamondIn,
    CrossOut,
    CrossIn,
    XOut,
    ClockCW,
    ClockCCW,
    ClockFan,
    ClockBlades,
    BlindsDown,
    BlindsUp,
    BlindsRight,
    BlindsLeft,
    CheckerAcross,
    CheckerDown,
    RandomBlocks,
    RandomRows,
    RandomCols,
    InterlaceH,
    InterlaceV,
    SpiralIn,
    SpiralOut,
    SnakeRows,
    SnakeCols,
    Staircase,
    GridBoxes,
    GridCircles,
    StripesDiag,
    StripesAnti,
    XIn,
};

struct Effect {
    Kind kind;
    int shape; // a Shape for masks; direction, anchor or variant otherwise
    int param; // band count, cell or block size in pixels, strip count
};

// Style n is entry n-1 of this table, so the push order fixes the style numbers. Styles 1 to 90
// are masks starting with the wipes, followed by slides, pushes, zooms, stretches, fades and
// strips, and 127 is the zoom out. The table is built on first use, and the assertion ties its
// length to StyleCount.
const std::vector<Effect> &effects()
{
    static const std::vector<Effect> table = [] {
        std::vector<Effect> t;
        auto mask = [&t](int shape, int param = 0) { t.push_back({Kind::Mask, shape, param}); };
        // These loops over enum ranges rely on the enum's declaration order.
        for (int s = WipeLeft; s <= DiagBR; ++s)
            mask(s);
        for (int s = SplitHOut; s <= XOut; ++s)
            mask(s);
        for (int s = ClockCW; s <= ClockFan; ++s)
            mask(s);
        for (int n : {2, 4, 8})
            mask(ClockBlades, n);
        for (int s : {BlindsDown, BlindsUp, BlindsRight, BlindsLeft}) {
            for (int n : {4, 8, 16, 32})
                mask(s, n);
        }
        for (int s : {CheckerAcross, CheckerDown}) {
            for (int c : {16, 32, 64})
                mask(s, c);
        }
        for (int b : {2, 4, 8, 16, 32, 64})
            mask(RandomBlocks, b);
        for (int s : {RandomRows, RandomCols}) {
            for (int b : {1, 4})
                mask(s, b);
        }
        for (int s : {InterlaceH, InterlaceV}) {
            for (int b : {2, 8})
                mask(s, b);
        }
        for (int s : {SpiralIn, SpiralOut, SnakeRows, SnakeCols, Staircase}) {
            for (int b : {16, 32})
                mask(s, b);
        }
        for (int s : {GridBoxes, GridCircles}) {
            for (int c : {16, 32, 64})
                mask(s, c);
        }
        for (int s : {StripesDiag, StripesAnti}) {
            for (int n : {8, 16})
                mask(s, n);
        }
        // XIn is declared last, outside the XOut range above, so it gets its own entry after the
        // stripes.
        mask(XIn);
        // Slide uses all eight directions, while push uses only the four edges.
        for (int d = 0; d < 8; ++d)
            t.push_back({Kind::Slide, d, 0});
        for (int d = 0; d < 4; ++d)
            t.push_back({Kind::Push, d, 0});
        for (int a = 0; a < 9; ++a)
            t.push_back({Kind::Zoom, a, 0});
        for (int v = 0; v < 6; ++v)
            t.push_back({Kind::Stretch, v, 0});
        for (int v = 0; v < 3; ++v)
            t.push_back({Kind::Fade, v, 0});
        for (int v = 0; v < 2; ++v) {
            for (int n : {4, 8, 16})
                t.push_back({Kind::Strips, v, n});
        }
        t.push_back({Kind::ZoomOut, 0, 0});
        Q_ASSERT(int(t.size()) == PicShow::StyleCount);
        return t;
    }();
    return table;
}

// Where the new picture comes from, as a unit offset: left, right, top, bottom, then the corners.
const QPointF kDirections[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
// Fixed points of the zoom: centre, corners, edge middles.
const QPointF kAnchors[9] = {{0.5, 0.5}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5, 0}, {0.5, 1}, {0, 0.5}, {1, 0.5}};

// Fractional part taken towards minus infinity, used to repeat a 0..1 ramp n times; for example,
// frac(0.3 * 4) is 0.2.
double frac(double v)
{
    return v - std::floor(v);
}

// Reproducible per style, so a style always looks the same.
std::vector<double> shuffledOrder(int count, int seed)
{
    // Fisher–Yates shuffle driven by a Mersenne Twister seeded with the style number. The result
    // is mapped to order/count, so each block gets a distinct threshold in [0,1); count 4 gives
    // some order of 0, 0.25, 0.5 and 0.75.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::mt19937 gen {quint32(seed)};
    for (int i = count - 1; i > 0; --i)
        std::swap(order[i], order[gen() % quint32(i + 1)]);
    std::vector<double> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = double(order[i]) / count;
    return values;
}

// Numbers cells clockwise from the top-left corner inwards, ring by ring, as index/count in
// row-major storage. The top<bottom and left<right checks stop a single remaining row or column
// from being walked twice. With 3 columns and 2 rows, the top row gets 0, 1/6 and 2/6, the right
// column 3/6, and the bottom row, walked back, 4/6 and 5/6.
std::vector<double> spiralOrder(int cols, int rows)
{
    std::vector<double> values(size_t(cols) * rows, 0.0);
    const int count = cols * rows;
    int index = 0;
    int left = 0, top = 0, right = cols - 1, bottom = rows - 1;
    auto set = [&](int c, int r) { values[size_t(r) * cols + c] = double(index++) / count; };
    while (left <= right && top <= bottom) {
        for (int c = left; c <= right; ++c)
            set(c, top);
        for (int r = top + 1; r <= bottom; ++r)
            set(right, r);
        if (top < bottom) {
            for (int c = right - 1; c >= left; --c)
                set(c, bottom);
        }
        if (left < right) {
            for (int r = bottom - 1; r > top; --r)
                set(left, r);
        }
        ++left;
        ++top;
        --right;
        --bottom;
    }
    return values;
}

// Gives each device pixel the progress, scaled to 0..65535, past which it shows the new picture.
// param is multiplied by the device pixel ratio into cell, which only the cell and block shapes
// use. For example, param 32 at ratio 2 gives 64-pixel cells, and a width of 300 then has 5
// columns, the last one partial.
std::vector<quint16> buildMask(const Effect &e, int style, int w, int h, qreal scale)
{
    std::vector<quint16> mask(size_t(w) * h);
    const int cell = std::max(1, int(std::lround(e.param * scale)));
    const int cols = (w + cell - 1) / cell;
    const int rows = (h + cell - 1) / cell;

    // Shapes that reveal whole blocks, rows or columns get one value per block.
    std::vector<double> blocks;
    switch (e.shape) {
    case RandomBlocks:
        blocks = shuffledOrder(cols * rows, style);
        break;
    case RandomRows:
        blocks = shuffledOrder(rows, style);
        break;
    case RandomCols:
        blocks = shuffledOrder(cols, style);
        break;
    case SpiralIn:
    case SpiralOut:
        blocks = spiralOrder(cols, rows);
        // Reverses the spiral: v becomes 1 - 1/count - v, so with 4 cells the values 0, .25, .5,
        // .75 turn into .75, .5, .25, 0 and the centre opens first.
        if (e.shape == SpiralOut) {
            for (double &v : blocks)
                v = 1.0 - 1.0 / (double(cols) * rows) - v;
        }
        break;
    case SnakeRows:
    case SnakeCols:
    case Staircase:
        blocks.resize(size_t(cols) * rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                double v;
                // Snake rows run right to left on odd rows, so the reveal zigzags. Staircase steps
                // by r+c over rows+cols-1; 3 columns and 2 rows give 0, 0.25, 0.5 and 0.75.
                if (e.shape == SnakeRows)
                    v = double(r * cols + (r % 2 ? cols - 1 - c : c)) / (cols * rows);
                else if (e.shape == SnakeCols)
                    v = double(c * rows + (c % 2 ? rows - 1 - r : r)) / (cols * rows);
                else
                    v = double(r + c) / (rows + cols - 1);
                blocks[size_t(r) * cols + c] = v;
            }
        }
        break;
    default:
        break;
    }

    // u and v are the pixel centre as a fraction of the size, and du and dv that fraction about
    // the middle. px and py are the pixel offset from the centre, fx and fy the position inside
    // the cell, and bc and br the cell's column and row. Low t opens first.
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // Distance from the centre to a corner, so the circles reach t=1 exactly at the corners.
    const double rmax = std::hypot(cx, cy);
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < h; ++y) {
        const double v = (y + 0.5) / h;
        const double dv = v - 0.5;
        const double py = y + 0.5 - cy;
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w;
            const double du = u - 0.5;
            const double px = x + 0.5 - cx;
            const double fx = (x % cell + 0.5) / cell;
            const double fy = (y % cell + 0.5) / cell;
            const int bc = x / cell;
            const int br = y / cell;
            double t = 0;
            switch (e.shape) {
            case WipeLeft:
                t = u;
                break;
            case WipeRight:
                t = 1 - u;
                break;
            case WipeTop:
                t = v;
                break;
            case WipeBottom:
                t = 1 - v;
                break;
            // max(u, v) grows a square from the top-left corner; the pixel at (0.3, 0.6) opens at
            // 0.6.
            case CornerTL:
                t = std::max(u, v);
                break;
            case CornerTR:
                t = std::max(1 - u, v);
                break;
            case CornerBL:
                t = std::max(u, 1 - v);
                break;
            case CornerBR:
                t = std::max(1 - u, 1 - v);
                break;
            case DiagTL:
                t = (u + v) / 2;
                break;
            case DiagTR:
                t = (1 - u + v) / 2;
                break;
            case DiagBL:
                t = (u + 1 - v) / 2;
                break;
            case DiagBR:
                t = (2 - u - v) / 2;
                break;
            // 2|du| opens from the vertical centre line outwards; the In forms subtract the same
            // measure from 1.
            case SplitHOut:
                t = 2 * std::abs(du);
                break;
            case SplitHIn:
                t = 1 - 2 * std::abs(du);
                break;
            case SplitVOut:
                t = 2 * std::abs(dv);
                break;
            case SplitVIn:
                t = 1 - 2 * std::abs(dv);
                break;
            case BoxOut:
                t = 2 * std::max(std::abs(du), std::abs(dv));
                break;
            case BoxIn:
                t = 1 - 2 * std::max(std::abs(du), std::abs(dv));
                break;
            case CircleOut:
                t = std::hypot(px, py) / rmax;
                break;
            case CircleIn:
                t = 1 - std::hypot(px, py) / rmax;
                break;
            // Twice as wide as high, whatever the widget's shape.
            case EllipseOut:
                // hypot(0.5, 1) is the value at a corner, so the corners open last.
                t = std::hypot(du, 2 * dv) / std::hypot(0.5, 1.0);
                break;
            case EllipseIn:
                t = 1 - std::hypot(du, 2 * dv) / std::hypot(0.5, 1.0);
                break;
            // |du|+|dv| reaches 1 at the corners.
            case DiamondOut:
                t = std::abs(du) + std::abs(dv);
                break;
            case DiamondIn:
                t = 1 - std::abs(du) - std::abs(dv);
                break;
            case CrossOut:
                t = 2 * std::min(std::abs(du), std::abs(dv));
                break;
            case CrossIn:
                t = 1 - 2 * std::min(std::abs(du), std::abs(dv));
                break;
            // du-dv and du+dv are zero on the two diagonals, so an X opens first; an edge middle
            // reaches 1.
            case XOut:
                t = 2 * std::min(std::abs(du - dv), std::abs(du + dv));
                break;
            case ClockCW:
            case ClockCCW:
            case ClockFan:
            case ClockBlades: {
                // Zero at twelve o'clock, growing clockwise (y grows downwards).
                double a = std::atan2(px, -py);
                // atan2 returns -pi..pi, so |a|/pi opens both ways from twelve and closes at six.
                if (e.shape == ClockFan) {
                    t = std::abs(a) / pi;
                    break;
                }
                // Shifted to 0..2pi so that a full turn maps to 0..1; three o'clock gives turn
                // 0.25. Blades repeat this n times, so n sectors sweep together.
                if (a < 0)
                    a += 2 * pi;
                const double turn = a / (2 * pi);
                if (e.shape == ClockCW)
                    t = turn;
                else if (e.shape == ClockCCW)
                    t = 1 - turn;
                else
                    t = frac(turn * e.param);
                break;
            }
            // frac(v * n) makes n bands, each wiped top down; with n 4, v 0.3 gives 0.2.
            case BlindsDown:
                t = frac(v * e.param);
                break;
            case BlindsUp:
                t = 1 - frac(v * e.param);
                break;
            case BlindsRight:
                t = frac(u * e.param);
                break;
            case BlindsLeft:
                t = 1 - frac(u * e.param);
                break;
            // Cells of even parity fill during the first half, wiping across the cell by fx, and
            // odd ones in the second half; the middle of an odd cell opens at (1 + 0.5) / 2 =
            // 0.75.
            case CheckerAcross:
                t = (((bc + br) & 1) + fx) / 2;
                break;
            case CheckerDown:
                t = (((bc + br) & 1) + fy) / 2;
                break;
            case RandomRows:
                t = blocks[size_t(br)];
                break;
            case RandomCols:
                t = blocks[size_t(bc)];
                break;
            // Even cell rows open top to bottom and odd ones bottom to top.
            case InterlaceH:
                t = (br % 2) ? 1 - v : v;
                break;
            case InterlaceV:
                t = (bc % 2) ? 1 - u : u;
                break;
            case RandomBlocks:
            case SpiralIn:
            case SpiralOut:
            case SnakeRows:
            case SnakeCols:
            case Staircase:
                t = blocks[size_t(br) * cols + bc];
                break;
            // Each cell grows its own square from its centre. GridCircles divides by sqrt(0.5),
            // the distance from a cell's centre to its corner.
            case GridBoxes:
                t = 2 * std::max(std::abs(fx - 0.5), std::abs(fy - 0.5));
                break;
            case GridCircles:
                t = std::hypot(fx - 0.5, fy - 0.5) / std::sqrt(0.5);
                break;
            case StripesDiag:
                t = frac((u + v) / 2 * e.param);
                break;
            case StripesAnti:
                t = frac((u + 1 - v) / 2 * e.param);
                break;
            case XIn:
                t = 1 - 2 * std::min(std::abs(du - dv), std::abs(du + dv));
                break;
            default:
                break;
            }
            // Below 1 everywhere, so the last frame shows the whole picture.
            mask[size_t(y) * w + x] = quint16(std::clamp(t, 0.0, 0.99998) * 65535.0);
        }
    }
    return mask;
}

// Stretch fills the area. Otherwise the picture keeps its logical size (pixels over its own device
// pixel ratio) and is centred, so a larger one is cropped evenly; a 300x50 picture in a 200x100
// area lands at (-50, 25).
void drawPicture(QPainter &p, const QImage &picture, const QRect &area, bool stretch)
{
    if (picture.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (stretch) {
        p.drawImage(area, picture);
        return;
    }
    const QSize own = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    const QPoint origin(area.x() + (area.width() - own.width()) / 2, area.y() + (area.height() - own.height()) / 2);
    p.drawImage(QRect(origin, own), picture);
}

} // namespace

PicShow::PicShow(QWidget *parent) : QWidget(parent)
{
    // Each paint covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void PicShow::setPicture(const QImage &picture)
{
    // Not displayed until execute runs; only the size hint changes here.
    m_picture = picture.convertToFormat(kFormat);
    updateGeometry();
}

bool PicShow::loadPicture(const QString &file)
{
    QImageReader reader(file);
    // Applies the file's orientation metadata, such as EXIF rotation.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    setPicture(image);
    return true;
}

void PicShow::setStyle(int style)
{
    m_style = std::clamp(style, 1, StyleCount);
}

void PicShow::setStep(int percent)
{
    m_step = std::clamp(percent, 1, 100);
}

void PicShow::setDelay(int ms)
{
    m_delay = std::max(0, ms);
}

void PicShow::setStretch(bool stretch)
{
    m_stretch = stretch;
    // Repaints the shown picture in the new mode at once.
    update();
}

QSize PicShow::sizeHint() const
{
    if (m_picture.isNull())
        return QWidget::sizeHint();
    return (QSizeF(m_picture.size()) / m_picture.devicePixelRatio()).toSize();
}

QImage PicShow::compose(const QImage &picture) const
{
    // Renders a picture as it would appear in the widget, background included, at device
    // resolution. fillRect and drawPicture still work in logical coordinates because the image
    // carries the ratio.
    const qreal dpr = devicePixelRatioF();
    QImage image((QSizeF(size()) * dpr).toSize(), kFormat);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.fillRect(rect(), palette().color(backgroundRole()));
    drawPicture(p, picture, rect(), m_stretch);
    return image;
}

void PicShow::prepare()
{
    // from is what is shown now (a null picture gives background only) and to is the new picture.
    // Both have the same size, which the per-pixel mask path requires.
    m_from = compose(m_shown);
    m_to = compose(m_picture);
    const Effect &e = effects()[size_t(m_style - 1)];
    if (e.kind == Kind::Mask)
        m_mask = buildMask(e, m_style, m_to.width(), m_to.height(), m_to.devicePixelRatio());
    else
        m_mask.clear();
}

void PicShow::renderFrame(qreal progress, QImage *target) const
{
    // The end points return the composed images themselves.
    const qreal t = std::clamp<qreal>(progress, 0, 1);
    if (t >= 1) {
        *target = m_to;
        return;
    }
    if (t <= 0) {
        *target = m_from;
        return;
    }
    const Effect &e = effects()[size_t(m_style - 1)];
    if (e.kind == Kind::Mask) {
        // Reuses the target's buffer when it already has the right size and format.
        if (target->size() != m_from.size() || target->format() != kFormat)
            *target = QImage(m_from.size(), kFormat);
        target->setDevicePixelRatio(m_from.devicePixelRatio());
        // A pixel shows the new picture once its threshold is below cut. At t 0.5, cut is 32768,
        // so WipeLeft has opened the left half.
        const quint16 cut = quint16(std::lround(t * 65535.0));
        // Flat indexing works because both images and the mask have w*h entries.
        const auto *from = reinterpret_cast<const quint32 *>(m_from.constBits());
        const auto *to = reinterpret_cast<const quint32 *>(m_to.constBits());
        auto *out = reinterpret_cast<quint32 *>(target->bits());
        const size_t n = m_mask.size();
        for (size_t i = 0; i < n; ++i)
            out[i] = m_mask[i] < cut ? to[i] : from[i];
        return;
    }

    *target = m_from.copy();
    // Non-mask kinds paint over a copy of the old frame, in logical coordinates because the image
    // has the device pixel ratio.
    const qreal dpr = m_from.devicePixelRatio();
    const qreal w = m_from.width() / dpr;
    const qreal h = m_from.height() / dpr;
    const QColor background = palette().color(backgroundRole());
    QPainter p(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    switch (e.kind) {
    // The new picture starts one full size away in direction d and reaches the origin at t=1;
    // direction 0, (-1, 0), comes in from the left.
    case Kind::Slide: {
        const QPointF d = kDirections[e.shape];
        p.drawImage(QPointF(d.x() * (1 - t) * w, d.y() * (1 - t) * h), m_to);
        break;
    }
    // The old picture moves away opposite to d as the new one follows it in; the background fill
    // covers whatever the two leave uncovered.
    case Kind::Push: {
        const QPointF d = kDirections[e.shape];
        p.fillRect(QRectF(0, 0, w, h), background);
        p.drawImage(QPointF(-d.x() * t * w, -d.y() * t * h), m_from);
        p.drawImage(QPointF(d.x() * (1 - t) * w, d.y() * (1 - t) * h), m_to);
        break;
    }
    // The new picture grows from zero about anchor a, whose point stays fixed; with anchor (1, 1),
    // the rectangle's bottom-right corner stays at (w, h).
    case Kind::Zoom: {
        const QPointF a = kAnchors[e.shape];
        p.drawImage(QRectF(a.x() * w * (1 - t), a.y() * h * (1 - t), w * t, h * t), m_to);
        break;
    }
    case Kind::Stretch: {
        QRectF r(0, 0, w, h);
        // Variants 0 and 1 grow from the centre line horizontally and vertically, 2 and 3 from the
        // left and right edges, and 4 and 5 from the top and bottom.
        switch (e.shape) {
        case 0:
            r = QRectF(w * (1 - t) / 2, 0, w * t, h);
            break;
        case 1:
            r = QRectF(0, h * (1 - t) / 2, w, h * t);
            break;
        case 2:
            r = QRectF(0, 0, w * t, h);
            break;
        case 3:
            r = QRectF(w * (1 - t), 0, w * t, h);
            break;
        case 4:
            r = QRectF(0, 0, w, h * t);
            break;
        default:
            r = QRectF(0, h * (1 - t), w, h * t);
            break;
        }
        p.drawImage(r, m_to);
        break;
    }
    case Kind::Fade: {
        // Variant 0 is a plain cross-fade.
        if (e.shape == 0) {
            p.setOpacity(t);
            p.drawImage(QPointF(0, 0), m_to);
            break;
        }
        // Through black or white: the old picture goes first, the new one comes out of the colour.
        QColor c = e.shape == 1 ? QColor(Qt::black) : QColor(Qt::white);
        // At t 0.25 the colour covers the old picture at alpha 0.5; at 0.75 the new one lies at
        // opacity 0.5 over solid colour. Both halves meet at plain colour at 0.5.
        if (t < 0.5) {
            c.setAlphaF(float(2 * t));
            p.fillRect(QRectF(0, 0, w, h), c);
        } else {
            p.fillRect(QRectF(0, 0, w, h), c);
            p.setOpacity(2 * t - 1);
            p.drawImage(QPointF(0, 0), m_to);
        }
        break;
    }
    case Kind::Strips: {
        // Neighbouring strips come in from opposite sides.
        const int n = e.param;
        for (int i = 0; i < n; ++i) {
            // Even strips start a full size to the left or top, and odd ones to the right or
            // bottom. Variant 0 uses horizontal strips moving sideways, variant 1 vertical strips
            // moving up or down.
            const qreal sign = (i % 2) ? 1 : -1;
            if (e.shape == 0) {
                p.setClipRect(QRectF(0, h * i / n, w, h / n));
                p.drawImage(QPointF(sign * (1 - t) * w, 0), m_to);
            } else {
                p.setClipRect(QRectF(w * i / n, 0, w / n, h));
                p.drawImage(QPointF(0, sign * (1 - t) * h), m_to);
            }
        }
        break;
    }
    case Kind::ZoomOut: {
        // The new picture lies underneath while the old one shrinks towards the centre, reaching
        // zero at t=1.
        p.drawImage(QPointF(0, 0), m_to);
        const qreal s = 1 - t;
        p.drawImage(QRectF(w * t / 2, h * t / 2, w * s, h * s), m_from);
        break;
    }
    case Kind::Mask:
        break;
    }
}

QImage PicShow::frameAt(qreal progress)
{
    // Returns a null image for an empty widget. Outside a running execute, each call prepares
    // again from the shown picture, style and stretch; during execute it reuses the prepared
    // images.
    if (size().isEmpty())
        return QImage();
    if (!m_busy)
        prepare();
    QImage frame;
    renderFrame(progress, &frame);
    return frame;
}

void PicShow::execute()
{
    // Ignored while running, which blocks re-entry from events handled in the nested loops, and
    // when there is no picture.
    if (m_busy || m_picture.isNull())
        return;
    // A hidden or empty widget takes the new picture at once, without animation.
    if (!isVisible() || width() <= 0 || height() <= 0) {
        m_shown = m_picture;
        update();
        return;
    }
    // Lets the loop notice if the widget is deleted while the nested event loops run; after that
    // no member may be touched.
    QPointer<PicShow> self(this);
    m_busy = true;
    prepare();
    m_frame = m_from;
    m_animating = true;
    const QSize startSize = size();

    // frames is the ceiling of 100/step, and total is the planned duration, capped at
    // kMaxDurationMs. Step 10 with delay 10 gives 10 frames over 100 ms; step 3 with delay 50
    // gives 34 frames capped to 1000 ms.
    const int frames = (100 + m_step - 1) / m_step;
    const qint64 total = std::min<qint64>(qint64(frames) * m_delay, kMaxDurationMs);
    QElapsedTimer clock;
    clock.start();
    // k is the frame to show. For example, total 100 ms, 10 frames and 35 ms elapsed make k at
    // least 3.
    int k = 0;
    while (k < frames) {
        ++k;
        // Frames that painting made late are skipped, so the duration holds.
        if (total > 0)
            k = std::max(k, std::min(frames, int(clock.elapsed() * frames / total)));
        // A full second gone, a resize or hiding jumps straight to the last frame.
        if (clock.elapsed() >= kMaxDurationMs || size() != startSize || !isVisible())
            k = frames;
        renderFrame(qreal(k) / frames, &m_frame);
        // repaint paints synchronously, so the frame is drawn before the wait.
        repaint();
        if (k == frames)
            break;
        // Waits until frame k's planned time, total*k/frames, holding back user input while timers
        // and paints still run. When already late, pending events are processed once.
        const qint64 wait = total * k / frames - clock.elapsed();
        if (wait > 0) {
            QEventLoop loop;
            QTimer::singleShot(int(wait), &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (!self)
            return;
    }
    // The new picture becomes the shown one and the starting point of the next transition, and the
    // buffers are freed.
    m_shown = m_picture;
    m_animating = false;
    m_busy = false;
    m_from = QImage();
    m_to = QImage();
    m_frame = QImage();
    m_mask.clear();
    repaint();
}

void PicShow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // During a transition the frame already holds the background and is drawn at its logical size;
    // otherwise the shown picture is drawn over the background.
    if (m_animating && !m_frame.isNull()) {
        p.drawImage(QPointF(0, 0), m_frame);
        return;
    }
    p.fillRect(rect(), palette().color(backgroundRole()));
    drawPicture(p, m_shown, rect(), m_stretch);
}
