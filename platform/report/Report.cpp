/*
 * Lays out a banded report page by page and draws each page through a Device, or only measures it.
 * The Engine walks a fixed order of phases (title, one queue of group footers, group headers and
 * detail per data row, the closing group footers, summary) and makePage places the bands it hands
 * out down the page between header and footer, into columns where there are several, carrying
 * stretching memos over to later pages. Everything that decides where the next page starts is in
 * Engine::State, so PageRenderer keeps one State per page and can draw any page alone.
 * Report::print runs a counting pass first when an item shows the page count, then a pass that
 * draws the pages the device asks for; each pass ends with finish, which puts the Variable items
 * back to their starting values.
 */
#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/report/Device.h"

namespace report {

// A memo's first line goes in without a separator; every other case puts a newline first. Example:
// an empty memo given "a" then "b" holds "a\nb", while an empty label given "a" holds "\na".
void Item::addLine(const QString &line)
{
    if (!text.isEmpty() || m_kind != Kind::Memo)
        text += QLatin1Char('\n');
    text += line;
}

// The band owns the item through m_items, a vector of unique_ptr, so the returned pointer stays
// valid as more items are added. Geometry is in the report's units and becomes points only at
// layout.
Item *Band::add(Item::Kind kind, const QString &name, double left, double top, double width, double height)
{
    auto item = std::make_unique<Item>(kind, name);
    item->left = left;
    item->top = top;
    item->width = width;
    item->height = height;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

Item *Band::addLabel(const QString &name, const QString &text, double left, double top, double width, double height)
{
    Item *i = add(Item::Kind::Label, name, left, top, width, height);
    i->text = text;
    return i;
}

Item *Band::addField(const QString &name, const QString &field, double left, double top, double width, double height)
{
    Item *i = add(Item::Kind::Field, name, left, top, width, height);
    i->dataField = field;
    return i;
}

// Memos always wrap; stretch lets the memo make the band taller when the band's print height is
// Dynamic.
Item *Band::addMemo(const QString &name, double left, double top, double width, double height, bool stretch)
{
    Item *i = add(Item::Kind::Memo, name, left, top, width, height);
    i->stretch = stretch;
    i->wordWrap = true;
    return i;
}

Item *Band::addSystemVariable(const QString &name, SystemVariable variable, double left, double top, double width,
                              double height)
{
    Item *i = add(Item::Kind::SystemVariable, name, left, top, width, height);
    i->variable = variable;
    return i;
}

Item *Band::addVariable(const QString &name, double left, double top, double width, double height)
{
    return add(Item::Kind::Variable, name, left, top, width, height);
}

// A line has no extent across itself: a vertical one keeps its length as height and a horizontal
// one as width, which draw turns into a segment down or across the box.
Item *Band::addLine(const QString &name, double left, double top, double length, bool vertical)
{
    Item *i = add(Item::Kind::Line, name, left, top, vertical ? 0 : length, vertical ? length : 0);
    i->vertical = vertical;
    return i;
}

Item *Band::addShape(const QString &name, ShapeKind shape, double left, double top, double width, double height)
{
    Item *i = add(Item::Kind::Shape, name, left, top, width, height);
    i->shape = shape;
    return i;
}

Item *Band::addFrame(const QString &name, double left, double top, double width, double height)
{
    return addShape(name, ShapeKind::Rectangle, left, top, width, height);
}

// Names compare without case, and with two matching items the one added first is returned.
Item *Band::item(const QString &name) const
{
    for (const auto &i : m_items)
        if (i->name().compare(name, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

// ---- the engine

namespace {

// Text is measured at one fixed resolution whatever the device, so every device breaks lines
// and pages in the same places.
constexpr double kMeasureDpi = 1200;

// A 1x1 image whose dots per metre give kMeasureDpi: 1200 / 0.0254 rounds to 47244. Fonts measured
// on it give lengths in 1/1200 inch, which the callers turn into points by multiplying by 72 and
// dividing by kMeasureDpi.
QPaintDevice *measureDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &image;
}

// Every kind but lines and shapes shows text; jobInfo uses this to collect fonts and left edges.
bool isTextItem(const Item &i)
{
    return i.kind() != Item::Kind::Line && i.kind() != Item::Kind::Shape;
}

} // namespace

class Report::Engine {
public:
    // One band to place: data row, group and offset together say which record it shows and how
    // much of it is already printed.
    struct Instance {
        Band *band = nullptr;
        int row = -1;      // data row (0-based); -1 without data
        int group = -1;    // the group of a group band
        double offset = 0; // points of the band printed on pages before (a memo flowing on)
    };
    // The phases run in this order and only forward; Done makes next return false on every later
    // call.
    enum class Phase { Title, Rows, EndFooters, Summary, Done };
    // Everything the flow of bands depends on; a copy taken at a page's start makes that
    // page again.
    struct State {
        Phase phase = Phase::Title;
        // The next data row fillQueue will take; next raises it after filling the queue.
        int row = 0;
        QList<Instance> queue;   // instances of the current row still to place
        QStringList breakValues; // break fields of the last row begun
        QList<bool> open;        // group header placed, footer not yet
        // An instance taken from the flow but handed back, so it is the first thing next returns,
        // on the next column or the next page.
        bool hasPending = false;
        Instance pending;
        // Values of the Variable items at the start of the page this State begins, in m_variables'
        // order.
        QList<QVariant> variables;
        // Row of the last band placed or passed over; the page header and footer fall back on it.
        int lastRow = -1;
    };

    // device is null for measuring passes; makePage(false) then keeps m_drawing off so draw
    // returns before touching it.
    Engine(Report &report, Device *device) : r(report), dev(device) {}

    void start();
    void finish();
    // Lays out the next page, drawing it when draw is set; false when the report has ended.
    bool makePage(bool draw);

    Report &r;
    Device *dev;
    State s;
    int pageNo = 0;

private:
    // Converts a size in the report's units to points; all layout below works in points.
    double pt(double v) const { return toPoints(v, r.m_units); }
    bool next(Instance *out);
    void fillQueue();
    double prepare(const Instance &in);
    // Draws the part of the band from `from` to `to` (points from the band's top) with the
    // band's top at y; height is where its stretching memos end.
    void draw(Band *band, double x, double y, double height, double from = 0, double to = kNoEnd);
    // A band that can go on on the next page: its stretching memos flow on.
    bool flows(const Band *band) const;
    // Where on the band a page with avail points from the band's offset on ends: before
    // the first memo line that would not fit whole.
    double flowCut(const Instance &in, double avail) const;
    QString itemText(const Item &item) const;
    QStringList memoLines(const Item &item) const;
    // The memo's lines as printed: its text after OnGetText, wrapped to its width.
    QStringList printedLines(const Item &memo) const;
    // The item's font, made smaller where shrinkToFit asks for it to hold text in width.
    QFont fittedFont(const Item &item, const QString &text, double width) const;
    // Default end for draw: no band reaches it, so everything from `from` down is drawn.
    static constexpr double kNoEnd = 1e300;
    double lineHeight(const QFont &font) const;
    // Whether the data has that row (0-based); rows still to come are read as far as it, so a
    // run reads its rows as its pages need them. Without data there is one row.
    bool hasRow(int row) const;
    // The last row; every row has been read by the time it is asked for.
    int lastRow() const;
    void seek(int row);
    void calcVariables();
    void consume(const Instance &in);
    // Whether the first band under a group header placed to end at y starts on this page.
    bool firstLineFits(double y, double footerTop, double pageRoom);

    struct WrappedLines {
        bool valid = false;
        QString text;
        double width = 0;
        QFont font;
        bool wordWrap = false;
        QStringList lines;
    };
    // Keyed by item address and holding only the last layout, so a memo whose text changes with
    // each row is laid out again for each row.
    mutable QHash<const Item *, WrappedLines> m_wrapped; // the last text of each memo

    bool m_hasData = false;
    // One field index per group, -1 where a group has no break field or there is no data set.
    QList<int> m_breakFields;
    std::vector<Item *> m_variables;
    // Values the Variable items had when the run started, parallel to m_variables; finish restores
    // them.
    QList<QVariant> m_startValues;
    QHash<const Item *, int> m_fieldIndex;
    // Time the run started, used by Date and PrintDateTime so every page shows the same value.
    QDateTime m_started;
    // Page geometry in points.
    double m_paperW = 0, m_paperH = 0, m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    // Width of one column in points, set in start.
    double m_colW = 0;
    int m_cols = 1;
    // Set only while makePage draws a page it was asked to draw.
    bool m_drawing = false;
};

// pageSizePoints runs first so bad settings throw before the data set is touched. The column width
// is the given one or the printable width shared out: A4 at 595.28 points with 36-point margins
// and two columns gives (595.28 - 72) / 2 = 261.64.
void Report::Engine::start()
{
    const QSizeF page = r.pageSizePoints(); // checks the settings
    m_paperW = page.width();
    m_paperH = page.height();
    const PrinterSetup &ps = r.m_setup;
    m_left = pt(ps.marginLeft);
    m_top = pt(ps.marginTop);
    m_right = pt(ps.marginRight);
    m_bottom = pt(ps.marginBottom);
    m_cols = r.m_columns;
    const double printable = m_paperW - m_left - m_right;
    m_colW = r.m_columnWidth > 0 ? pt(r.m_columnWidth) : printable / m_cols;

    // Header and footer must leave room for at least one detail line; else no page could
    // ever take a band and the run would never end.
    const double fixed = (r.band(BandKind::Header) ? pt(r.band(BandKind::Header)->height) : 0)
                         + (r.band(BandKind::Footer) ? pt(r.band(BandKind::Footer)->height) : 0);
    // The heights compared are the bands' set heights, visible or not, against the paper height
    // less both margins.
    if (fixed >= m_paperH - m_top - m_bottom)
        throw Exception(packText(r.m_language, Text::BandTooHigh).arg(QStringLiteral("Header/Footer")));

    ClientDataSet *ds = r.m_dataSet;
    m_hasData = ds != nullptr;
    if (ds && !ds->active())
        ds->open();
    m_breakFields.clear();
    // A break field the data set does not know throws, naming the group and the field.
    for (const auto &g : r.m_groups) {
        int f = -1;
        if (ds && !g->breakField.isEmpty()) {
            f = ds->fieldIndex(g->breakField);
            if (f < 0)
                throw Exception(QStringLiteral("%1: %2").arg(g->name(), g->breakField));
        }
        m_breakFields << f;
    }
    m_variables.clear();
    m_startValues.clear();
    m_fieldIndex.clear();
    // Variables are collected in band order across every band, group bands included.
    for (const auto &b : r.m_bands)
        for (const auto &i : b->items()) {
            if (i->kind() == Item::Kind::Variable) {
                m_variables.push_back(i.get());
                m_startValues << i->value;
            }
            // An unknown field name stores -1, and itemText then prints nothing for that field.
            if (i->kind() == Item::Kind::Field && ds)
                m_fieldIndex.insert(i.get(), ds->fieldIndex(i->dataField));
        }
    m_started = QDateTime::currentDateTime();
    // A fresh State: title phase, row 0, no group open, variables at their starting values.
    s = State();
    s.open = QList<bool>(qsizetype(r.m_groups.size()), false);
    s.variables = m_startValues;
    pageNo = 0;
}

// Called on success and on failure alike, so a counting pass or a rendered page leaves the
// variables as they were before the run.
void Report::Engine::finish()
{
    for (size_t i = 0; i < m_variables.size(); ++i)
        m_variables[i]->value = m_startValues.value(qsizetype(i));
}

// Without data only row 0 exists, so the detail band prints once. With data, more rows are fetched
// until the row is in range or fetching stops; when a fetch adds nothing, recordCount decides.
// Example: 50 rows loaded, row 60 asked, a fetch that brings 100 rows answers true.
bool Report::Engine::hasRow(int row) const
{
    if (!m_hasData)
        return row == 0;
    ClientDataSet *ds = r.m_dataSet;
    while (row >= ds->rowCount() && ds->canFetchMore()) {
        const int before = ds->rowCount();
        ds->fetchMore();
        if (ds->rowCount() == before)
            return row < ds->recordCount();
    }
    return row < ds->rowCount();
}

// With an empty data set this is -1; seek then leaves the record where it is.
int Report::Engine::lastRow() const
{
    return m_hasData ? r.m_dataSet->recordCount() - 1 : 0;
}

// The data set counts records from 1, so row 0 is record 1; negative rows, as a title without data
// gets, do not move the cursor.
void Report::Engine::seek(int row)
{
    if (m_hasData && row >= 0 && hasRow(row))
        r.m_dataSet->setRecNo(row + 1);
}

void Report::Engine::fillQueue()
{
    // One row: footers of the groups that end before it (innermost first, with the data of
    // the row before), headers of the groups that begin with it, its detail band.
    const int groups = int(r.m_groups.size());
    // values holds the break-field text of this row, one entry per group, empty for groups without
    // a break field.
    QStringList values;
    int level = 0;
    // level becomes the outermost group whose value changed; groups from it inward close and open
    // again. Example: with groups Country then City, ("DE","Berlin") followed by ("DE","Hamburg")
    // gives level 1, so only City's footer and header are queued before the detail.
    if (m_hasData) {
        seek(s.row);
        for (int f : m_breakFields)
            values << (f >= 0 ? r.m_dataSet->fieldValue(f).toString() : QString());
        // On the first row breakValues is still empty, level stays 0 and every group header is
        // queued.
        if (!s.breakValues.isEmpty()) {
            level = groups;
            for (int g = 0; g < groups; ++g)
                if (values.at(g) != s.breakValues.at(g)) {
                    level = g;
                    break;
                }
        }
    }
    // s.row > 0 keeps the first row from closing groups that never opened; footers carry the row
    // before so they show its data.
    if (!s.breakValues.isEmpty() || !m_hasData)
        for (int g = groups - 1; g >= level && s.row > 0; --g)
            s.queue << Instance {r.m_groups[size_t(g)]->footer(), s.row - 1, g};
    for (int g = level; g < groups; ++g)
        s.queue << Instance {r.m_groups[size_t(g)]->header(), s.row, g};
    if (Band *d = r.band(BandKind::Detail))
        s.queue << Instance {d, s.row, -1};
    // Saved after the footers are queued, so the next row compares against this one.
    s.breakValues = values;
}

// Pending first, then the queue, then the phases; each phase moves s.phase on before it returns
// anything, so a band is never handed out twice by the phase switch.
bool Report::Engine::next(Instance *out)
{
    for (;;) {
        if (s.hasPending) {
            *out = s.pending;
            s.hasPending = false;
            return true;
        }
        if (!s.queue.isEmpty()) {
            *out = s.queue.takeFirst();
            return true;
        }
        switch (s.phase) {
        case Phase::Title:
            s.phase = Phase::Rows;
            s.row = 0;
            if (Band *t = r.band(BandKind::Title)) {
                *out = Instance {t, hasRow(0) ? 0 : -1, -1};
                return true;
            }
            break;
        case Phase::Rows:
            if (!hasRow(s.row)) {
                s.phase = Phase::EndFooters;
                break;
            }
            fillQueue();
            ++s.row;
            break;
        case Phase::EndFooters:
            s.phase = Phase::Summary;
            // Closing footers come innermost first with the last row, and only when the run had at
            // least one row.
            if (hasRow(0))
                for (int g = int(r.m_groups.size()) - 1; g >= 0; --g)
                    s.queue << Instance {r.m_groups[size_t(g)]->footer(), lastRow(), g};
            break;
        case Phase::Summary:
            s.phase = Phase::Done;
            if (Band *b = r.band(BandKind::Summary)) {
                *out = Instance {b, lastRow(), -1};
                return true;
            }
            break;
        case Phase::Done:
            return false;
        }
    }
}

// lineSpacing is in measure pixels; 230 of them at 1200 dpi are 230 * 72 / 1200 = 13.8 points.
double Report::Engine::lineHeight(const QFont &font) const
{
    return QFontMetricsF(font, measureDevice()).lineSpacing() * 72.0 / kMeasureDpi;
}

QStringList Report::Engine::memoLines(const Item &item) const
{
    QStringList lines;
    // The memo width in measure pixels: 100 points become 100 * 1200 / 72, about 1666.7.
    const double width = pt(item.width) * kMeasureDpi / 72.0;
    const QStringList paragraphs = item.text.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        // Empty paragraphs stay as empty lines, so blank lines keep their height.
        if (!item.wordWrap || para.isEmpty()) {
            lines << para;
            continue;
        }
        QTextLayout layout(para, item.font, measureDevice());
        QTextOption option;
        // Breaks at spaces where it can and inside a word that is wider than the memo.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimmed so the space a line breaks at does not show at its start or end.
            lines << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

// Each call positions the data set on the instance's row and runs the band's hooks again;
// firstLineFits and makePage call it more than once for one instance, so the hooks are run
// repeatedly. Returns 0 for no band or an invisible one, which the callers treat as a band that
// prints nothing.
double Report::Engine::prepare(const Instance &in)
{
    Band *band = in.band;
    if (!band)
        return 0;
    seek(in.row);
    if (band->beforePrint)
        band->beforePrint();
    if (band->beforeGenerate)
        band->beforeGenerate();
    if (!band->visible)
        return 0;
    double h = pt(std::max(0.0, band->height));
    // A Dynamic band grows to the end of its lowest stretching memo. Example: a 20-point band
    // whose memo starts at 5 points with 4 lines of 13.8 points grows to 5 + 55.2 = 60.2 points,
    // then bottomOffset is added.
    if (band->printHeight == PrintHeight::Dynamic)
        for (const auto &i : band->items())
            if (i->visible && i->kind() == Item::Kind::Memo && i->stretch) {
                const double memoH = printedLines(*i).size() * lineHeight(i->font);
                h = std::max(h, pt(i->top) + memoH);
            }
    return h + pt(std::max(0.0, band->bottomOffset));
}

QStringList Report::Engine::printedLines(const Item &memo) const
{
    // The copy carries the text as printed, after onGetText, so wrapping and the cache both work
    // on what will be shown.
    Item copy(memo.kind(), memo.name());
    copy.text = itemText(memo);
    copy.width = memo.width;
    copy.font = memo.font;
    copy.wordWrap = memo.wordWrap;
    // A band is measured, and looked at from the header above it, before it is drawn: the
    // lines of the same text are laid out once.
    WrappedLines &last = m_wrapped[&memo];
    if (last.valid && last.text == copy.text && last.width == copy.width && last.font == copy.font
        && last.wordWrap == copy.wordWrap)
        return last.lines;
    last = WrappedLines {true, copy.text, copy.width, copy.font, copy.wordWrap, memoLines(copy)};
    return last.lines;
}

bool Report::Engine::flows(const Band *band) const
{
    if (band->printHeight != PrintHeight::Dynamic)
        return false;
    for (const auto &i : band->items())
        if (i->visible && i->kind() == Item::Kind::Memo && i->stretch)
            return true;
    return false;
}

double Report::Engine::flowCut(const Instance &in, double avail) const
{
    double cut = in.offset + avail;
    for (const auto &i : in.band->items()) {
        if (!i->visible || i->kind() != Item::Kind::Memo || !i->stretch)
            continue;
        const double lh = lineHeight(i->font);
        const double top = pt(i->top);
        const qsizetype lines = printedLines(*i).size();
        // Memos that end above the cut need nothing; the 0.01 absorbs rounding in the point sums.
        if (lh <= 0 || top + lines * lh <= cut + 0.01)
            continue;
        // The first line that does not end above the cut; a line taller than a whole page
        // stays where it is, or the band would never end.
        const double n = std::max(0.0, std::floor((cut + 0.01 - top) / lh));
        const double lineTop = top + n * lh;
        if (lineTop > in.offset + 0.01)
            cut = std::min(cut, lineTop);
    }
    return cut;
}

// Each try scales the size by the overshoot with 2% to spare: text 150 points wide in a 100-point
// box at 12 points tries 12 * 100 / 150 * 0.98 = 7.84 points. After four tries, or at the
// 0.5-point floor, the font is returned as it is.
QFont Report::Engine::fittedFont(const Item &item, const QString &text, double width) const
{
    QFont font = item.font;
    if (!item.shrinkToFit || width <= 0 || font.pointSizeF() <= 0)
        return font;
    // Measured as the lines are; each try lands close, a few settle the hinting.
    for (int tries = 0; tries < 4; ++tries) {
        const double w = QFontMetricsF(font, measureDevice()).horizontalAdvance(text) * 72.0 / kMeasureDpi;
        if (w <= width)
            break;
        font.setPointSizeF(std::max(0.5, font.pointSizeF() * width / w * 0.98));
    }
    return font;
}

// Builds the text of one item in the system locale; onGetText runs last for every kind and may
// replace it.
QString Report::Engine::itemText(const Item &item) const
{
    QString text;
    const QLocale locale = QLocale::system();
    auto dateTimeText = [&](const QDateTime &dt) {
        if (!item.displayFormat.isEmpty())
            return locale.toString(dt, item.displayFormat);
        return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
               + locale.toString(dt.time(), QLocale::ShortFormat);
    };
    switch (item.kind()) {
    case Item::Kind::Label:
    case Item::Kind::Memo:
        text = item.text;
        break;
    case Item::Kind::Field:
        // With a data set that has no rows, fields print nothing.
        if (m_hasData && hasRow(0)) {
            const int f = m_fieldIndex.value(&item, -1);
            text = f >= 0 ? r.m_dataSet->fieldValue(f).toString() : QString();
        }
        break;
    case Item::Kind::Variable:
        text = item.value.toString();
        break;
    case Item::Kind::SystemVariable: {
        // The count is the one a previous pass found; without it, the page number reached so far.
        const int count = r.m_pageCount > 0 ? r.m_pageCount : pageNo;
        switch (item.variable) {
        case SystemVariable::Date:
            text = item.displayFormat.isEmpty() ? locale.toString(m_started.date(), QLocale::ShortFormat)
                                                : locale.toString(m_started, item.displayFormat);
            break;
        case SystemVariable::Time:
            // Time, unlike Date, reads the clock at each call.
            text = item.displayFormat.isEmpty() ? locale.toString(QTime::currentTime(), QLocale::ShortFormat)
                                                : locale.toString(QDateTime::currentDateTime(), item.displayFormat);
            break;
        case SystemVariable::DateTime:
            text = dateTimeText(QDateTime::currentDateTime());
            break;
        case SystemVariable::PrintDateTime:
            text = dateTimeText(m_started);
            break;
        case SystemVariable::DocumentName:
            text = r.m_setup.documentName;
            break;
        case SystemVariable::PageNo:
            text = QString::number(pageNo);
            break;
        case SystemVariable::PageCount:
            text = QString::number(count);
            break;
        case SystemVariable::PageNoDesc:
            text = packText(r.m_language, Text::PageNoDesc).arg(pageNo).arg(count);
            break;
        case SystemVariable::PageSetDesc:
            text = packText(r.m_language, Text::PageSetDesc).arg(pageNo);
            break;
        }
        break;
    }
    case Item::Kind::Line:
    case Item::Kind::Shape:
        break;
    }
    if (item.onGetText)
        item.onGetText(text);
    return text;
}

// Does nothing on a measuring pass. height limits what is drawn below the band's top at y; from
// and to pick the slice of the band that belongs to this page.
void Report::Engine::draw(Band *band, double x, double y, double height, double from, double to)
{
    if (!m_drawing || !band->visible)
        return;
    for (const auto &ip : band->items()) {
        const Item &i = *ip;
        if (!i.visible)
            continue;
        const QRectF box(x + pt(i.left), y + pt(i.top), pt(i.width), pt(i.height));
        // Items that start below the room given to the band are left out.
        if (box.top() > y + height + 0.01)
            continue;
        // On a page a band goes on to, what began on a page before is not printed again,
        // memo lines apart.
        const bool memo = i.kind() == Item::Kind::Memo && i.stretch && band->printHeight == PrintHeight::Dynamic;
        // Other items print only on the page where their top lies, so boxes and labels of a band
        // that flows on appear once.
        if (!memo && (pt(i.top) < from - 0.01 || pt(i.top) >= to - 0.01))
            continue;
        switch (i.kind()) {
        case Item::Kind::Line:
            if (i.vertical)
                dev->drawLine(box.topLeft(), box.bottomLeft(), i.pen);
            else
                dev->drawLine(box.topLeft(), box.topRight(), i.pen);
            break;
        case Item::Kind::Shape:
            dev->drawShape(i.shape, box, i.pen, i.fill);
            break;
        case Item::Kind::Memo: {
            const double lh = lineHeight(i.font);
            const QStringList lines = printedLines(i);
            // Stretching memos run to the band's end; a fixed memo stops at its own box, so extra
            // lines are cut off.
            const double limit = memo ? y + height : box.bottom();
            // Memo lines keep only the horizontal alignment and are always set at the top of their
            // line.
            const int hAlign = int(i.alignment & Qt::AlignHorizontal_Mask);
            for (int n = 0; n < lines.size(); ++n) {
                const QRectF line(box.left(), box.top() + n * lh, box.width(), lh);
                const double lineTop = line.top() - y;
                if (lineTop < from - 0.01)
                    continue;
                if (lineTop >= to - 0.01 || line.bottom() > limit + 0.01)
                    break;
                if (!lines.at(n).isEmpty())
                    dev->drawText(line, hAlign | Qt::AlignTop, lines.at(n), i.font, i.color);
            }
            break;
        }
        default: {
            const QString text = itemText(i);
            if (!text.isEmpty())
                dev->drawText(box, int(i.alignment), text, fittedFont(i, text, box.width()), i.color);
            break;
        }
        }
    }
}

// Runs once per detail instance, whether it is placed or passed over, and before it is drawn, so
// the band shows the values including its own row.
void Report::Engine::calcVariables()
{
    for (Item *v : m_variables)
        if (v->onCalc)
            v->onCalc(v->value);
}

// Bookkeeping for a band passed over without being drawn, matching what makePage records for a
// placed band.
void Report::Engine::consume(const Instance &in)
{
    if (in.band->kind() == BandKind::Detail)
        calcVariables();
    if (in.group >= 0)
        s.open[in.group] = in.band->kind() == BandKind::GroupHeader;
    s.lastRow = in.row;
}

bool Report::Engine::firstLineFits(double y, double footerTop, double pageRoom)
{
    // What follows a header in its row: the headers of the groups nested in it, then the
    // detail band. A band that prints nothing does not count.
    for (const Instance &f : s.queue) {
        // Only what is left of each band counts; prepare also moves the data set, so the queue's
        // bands are measured with their own rows.
        const double h = prepare(f) - f.offset;
        if (h <= 0)
            continue;
        if (f.band->kind() == BandKind::GroupHeader) {
            y += h;
            if (y > footerTop + 0.01)
                return false;
            continue;
        }
        if (y + h <= footerTop + 0.01)
            return true;
        // As the page loop places it after a band: only a band taller than a page flows on.
        return flows(f.band) && h > pageRoom + 0.01 && flowCut(f, footerTop - y) > f.offset + 0.01;
    }
    return true;
}

// Variables are set back to this page's starting values first, so a page rendered alone from its
// saved State sees the same values as in the full run.
bool Report::Engine::makePage(bool drawPage)
{
    for (size_t i = 0; i < m_variables.size(); ++i)
        m_variables[i]->value = s.variables.value(qsizetype(i));
    m_drawing = false;
    // Bands that print nothing never start a page of their own; the header shows the data
    // of the first band the page will hold.
    Instance first;
    bool any = false;
    while (next(&first)) {
        // Bands that print nothing are consumed until one with height turns up; it is put back as
        // pending and placed again by the loop below.
        if (prepare(first) > 0) {
            any = true;
            break;
        }
        consume(first);
    }
    // The first page is always made, even for a report with nothing to print; later pages only
    // when a band remains.
    if (!any && pageNo > 0)
        return false;
    if (any) {
        s.pending = first;
        s.hasPending = true;
    }
    ++pageNo;
    // Hooks read the page number through the report while the page is laid out.
    r.m_pageNo = pageNo;
    m_drawing = drawPage;
    if (m_drawing)
        dev->beginPage(pageNo);

    double y = m_top;
    const double bottomLimit = m_paperH - m_bottom;
    if (Band *h = r.band(BandKind::Header)) {
        // The header shows the row of the page's first band, or the last row placed when there is
        // none.
        const double hh = prepare(Instance {h, any ? first.row : s.lastRow, -1});
        draw(h, m_left, y, hh);
        y += hh;
    }
    Band *footer = r.band(BandKind::Footer);
    // The footer's set height, not a prepared one, reserves the bottom of the page; an invisible
    // footer reserves nothing.
    const double footerTop = bottomLimit - (footer && footer->visible ? pt(footer->height) : 0);

    // Groups the page goes on with get their header again.
    if (pageNo > 1 && any)
        for (size_t g = 0; g < r.m_groups.size(); ++g) {
            Group *grp = r.m_groups[g].get();
            if (!s.open.value(qsizetype(g)) || !grp->reprintOnSubsequentPage || !grp->header())
                continue;
            // A page that starts with this group's own header would otherwise print it twice.
            if (first.band == grp->header() && first.group == int(g))
                continue;
            const double gh = prepare(Instance {grp->header(), first.row, int(g)});
            // Reprinted headers stop at the first that does not fit; the ones after it are left
            // out on this page.
            if (y + gh > footerTop)
                break;
            draw(grp->header(), m_left, y, gh);
            y += gh;
        }

    // Column bands stack from columnTop in the current column; pageBottom lets spanning bands
    // start below the lowest column.
    const double columnTop = y;
    double pageBottom = y; // lowest edge used in any column
    int column = 0;
    bool placedOnPage = false;
    Instance in;
    while (next(&in)) {
        const double full = prepare(in);
        if (full <= 0) {
            consume(in);
            continue;
        }
        const double h = full - in.offset; // what is left of the band
        // With a single column every band spans the width.
        const bool spans = in.band->kind() == BandKind::Title || in.band->kind() == BandKind::Summary || m_cols == 1;
        double top = spans ? std::max(y, pageBottom) : y;
        // A group header goes on with the first line under it; where that would not fit
        // after it, both move on, unless the line would not fit under it on an empty column
        // either.
        if (in.band->kind() == BandKind::GroupHeader && in.offset <= 0 && top > columnTop + 0.01
            && top + h <= footerTop + 0.01 && !firstLineFits(top + h, footerTop, footerTop - columnTop)
            && firstLineFits(columnTop + h, footerTop, footerTop - columnTop)) {
            s.pending = in;
            s.hasPending = true;
            if (!spans && column + 1 < m_cols) {
                ++column;
                y = columnTop;
                continue;
            }
            break;
        }
        // A band that does not fit tries the next column, then flowing over pages, then the next
        // page whole.
        if (top + h > footerTop + 0.01) {
            if (!spans && column + 1 < m_cols) {
                ++column;
                y = columnTop;
                s.pending = in;
                s.hasPending = true;
                continue;
            }
            // Stretching memos taller than a page go on over the next pages, from here on,
            // as much as fits printed on each; a shorter band goes whole to the next page.
            const bool tallerThanAPage = h > footerTop - columnTop + 0.01;
            // A flowing band also starts on a page that is still empty, so it cannot wait for a
            // page with more room forever.
            if (flows(in.band) && (tallerThanAPage || !placedOnPage)) {
                const double cut = flowCut(in, footerTop - top);
                if (cut > in.offset + 0.01) {
                    const double x = m_left + (spans ? 0 : column * m_colW);
                    if (in.band->kind() == BandKind::Detail && in.offset <= 0)
                        calcVariables();
                    // The band's top is set offset points above so its part already printed lies
                    // above the page area; only the slice from offset to cut is drawn.
                    draw(in.band, x, top - in.offset, footerTop - top + in.offset, in.offset, cut);
                    if (in.group >= 0)
                        s.open[in.group] = in.band->kind() == BandKind::GroupHeader;
                    s.lastRow = in.row;
                    s.pending = in;
                    // The same band comes back first on the next page, going on from the cut.
                    s.pending.offset = cut;
                    s.hasPending = true;
                    placedOnPage = true;
                    break;
                }
            }
            // Something is already on the page: the band goes whole to the next page.
            if (placedOnPage) {
                s.pending = in;
                s.hasPending = true;
                break;
            }
            // Taller than an empty page and nothing flows on: printed cut at the footer, so
            // the run goes on.
        }
        const double x = m_left + (spans ? 0 : column * m_colW);
        if (in.band->kind() == BandKind::Detail && in.offset <= 0)
            calcVariables();
        // Drawn no lower than the footer's top; on an empty page a band too tall and unable to
        // flow is printed cut there and the run goes on.
        draw(in.band, x, top - in.offset, std::min(full, footerTop - top + in.offset), in.offset);
        if (in.group >= 0)
            s.open[in.group] = in.band->kind() == BandKind::GroupHeader;
        s.lastRow = in.row;
        placedOnPage = true;
        top += h;
        if (spans)
            column = 0;
        y = top;
        // A spanning band moves every column below it, so the next band starts in column 0 at its
        // bottom.
        pageBottom = std::max(pageBottom, top);
    }

    if (footer) {
        // The footer shows the data of the last row placed or passed over.
        const double fh = prepare(Instance {footer, s.lastRow, -1});
        draw(footer, m_left, footerTop, fh);
    }
    s.variables.clear();
    // These values are where the next page starts.
    for (Item *v : m_variables)
        s.variables << v->value;
    if (m_drawing)
        dev->endPage();
    return true;
}

// ---- Report

Report::Report(QObject *parent) : QObject(parent) {}
Report::~Report() = default;

namespace {
// Hooks kept in function-local statics, shared by every report and empty until set.
std::function<void(Report &)> &printDialogClass()
{
    static std::function<void(Report &)> open;
    return open;
}
std::function<void(Report &)> &previewerClass()
{
    static std::function<void(Report &)> open;
    return open;
}
} // namespace

// An empty function unregisters the dialog; print then goes straight to the device.
void Report::setPrintDialogClass(std::function<void(Report &)> open)
{
    printDialogClass() = std::move(open);
}

void Report::setPreviewerClass(std::function<void(Report &)> open)
{
    previewerClass() = std::move(open);
}

// Routes a print to the previewer, the print dialog or a device made by name, in that order of
// preference.
void Report::print()
{
    // A print to the screen opens the previewer; its print button asks for the print dialog.
    if (deviceType.compare(QLatin1String("Screen"), Qt::CaseInsensitive) == 0) {
        if (!previewerClass())
            throw Exception(packText(m_language, Text::UnknownDevice).arg(deviceType));
        previewerClass()(*this);
        return;
    }
    if (showPrintDialog && printDialogClass()) {
        printDialogClass()(*this);
        return;
    }
    const DeviceType *type = findDeviceType(deviceType);
    if (!type)
        throw Exception(packText(m_language, Text::UnknownDevice).arg(deviceType));
    // The device made here is held by the report in m_device.
    m_device = type->create();
    setDeviceFileName(*m_device, textFileName);
    print(*m_device);
}

// Returns the first band of that kind if one exists; the name is used only for a new band.
Band *Report::ensureBand(BandKind kind, const QString &name)
{
    if (Band *b = band(kind))
        return b;
    m_bands.push_back(std::make_unique<Band>(kind, name));
    return m_bands.back().get();
}

// Each of these accessors returns the existing band or adds one under its fixed name.
Band *Report::titleBand()
{
    return ensureBand(BandKind::Title, QStringLiteral("ppTitleBand1"));
}
Band *Report::headerBand()
{
    return ensureBand(BandKind::Header, QStringLiteral("ppHeaderBand1"));
}
Band *Report::detailBand()
{
    return ensureBand(BandKind::Detail, QStringLiteral("ppDetailBand1"));
}
Band *Report::footerBand()
{
    return ensureBand(BandKind::Footer, QStringLiteral("ppFooterBand1"));
}
Band *Report::summaryBand()
{
    return ensureBand(BandKind::Summary, QStringLiteral("ppSummaryBand1"));
}

// Group header and footer kinds are shared by all groups, so for them this returns the first
// group's band.
Band *Report::band(BandKind kind) const
{
    for (const auto &b : m_bands)
        if (b->kind() == kind)
            return b.get();
    return nullptr;
}

// Groups are numbered from 1 in the order they are added, and the first added is the outermost for
// breaks. Both bands join m_bands, so settings checks and variable collection see them.
Group *Report::addGroup(const QString &name, const QString &breakField)
{
    const int n = int(m_groups.size()) + 1;
    m_bands.push_back(std::make_unique<Band>(BandKind::GroupHeader, QStringLiteral("ppGroupHeaderBand%1").arg(n)));
    Band *header = m_bands.back().get();
    m_bands.push_back(std::make_unique<Band>(BandKind::GroupFooter, QStringLiteral("ppGroupFooterBand%1").arg(n)));
    Band *footer = m_bands.back().get();
    m_groups.push_back(std::make_unique<Group>(name, header, footer));
    m_groups.back()->breakField = breakField;
    return m_groups.back().get();
}

Item *Report::findItem(const QString &name) const
{
    for (const auto &b : m_bands)
        if (Item *i = b->item(name))
            return i;
    return nullptr;
}

// Empty when there is no data set, it is closed or it has no records; otherwise the current
// record's text for the field.
QString Report::fieldText(const QString &field) const
{
    if (!m_dataSet || !m_dataSet->active() || m_dataSet->isEmpty())
        return QString();
    return m_dataSet->fieldText(field);
}

QSizeF Report::pageSizePoints() const
{
    QSizeF mm;
    if (!paperSize(m_setup.paperName, &mm))
        throw Exception(packText(m_language, Text::UnknownPaper).arg(m_setup.paperName));
    // Millimetres to points: A4's 210 x 297 mm give about 595.28 x 841.89 points.
    QSizeF page(mm.width() * 72.0 / 25.4, mm.height() * 72.0 / 25.4);
    if (m_setup.orientation == Orientation::Landscape)
        page.transpose();
    const struct {
        double value;
        Text name;
    } margins[] = {{m_setup.marginTop, Text::MarginTop},
                   {m_setup.marginBottom, Text::MarginBottom},
                   {m_setup.marginLeft, Text::MarginLeft},
                   {m_setup.marginRight, Text::MarginRight}};
    for (const auto &m : margins)
        if (!(m.value >= 0)) // NaN too
            throw Exception(packText(m_language, Text::NegativeMargin).arg(packText(m_language, m.name)));
    const double printableW =
        page.width() - toPoints(m_setup.marginLeft, m_units) - toPoints(m_setup.marginRight, m_units);
    const double printableH =
        page.height() - toPoints(m_setup.marginTop, m_units) - toPoints(m_setup.marginBottom, m_units);
    // Each axis must keep at least one point after both margins.
    if (printableW < 1 || printableH < 1)
        throw Exception(packText(m_language, Text::NoPrintableArea));
    if (m_columns < 1)
        throw Exception(packText(m_language, Text::BadColumns).arg(m_columns));
    if (!(m_columnWidth >= 0))
        throw Exception(packText(m_language, Text::BadColumnWidth).arg(m_columnWidth));
    // With fixed widths, the last column must start inside the printable width: 3 columns of 200
    // in 500 points start at 400 and pass, 4 would start at 600 and throw.
    if (m_columns > 1 && m_columnWidth > 0 && toPoints(m_columnWidth, m_units) * (m_columns - 1) >= printableW)
        throw Exception(packText(m_language, Text::ColumnsTooWide));
    // A band of negative height would take no room and print none of its items.
    for (const auto &b : m_bands)
        if (!(b->height >= 0) || !(b->bottomOffset >= 0))
            throw Exception(packText(m_language, Text::NegativeBandHeight).arg(b->name()));
    return page;
}

namespace {

// Facts the device gets before the first page: paper, copies (at least 1), page count (-1 when not
// counted), fonts of text items without repeats, and the sorted distinct left edges of text items
// in points.
JobInfo jobInfo(const Report &r, const QSizeF &page, int pageCount)
{
    JobInfo job;
    const PrinterSetup &ps = r.printerSetup();
    job.documentName = ps.documentName;
    job.printerName = ps.printerName;
    job.paperName = ps.paperName;
    paperSize(ps.paperName, &job.paperSizeMM);
    job.orientation = ps.orientation;
    job.pageSize = page;
    job.copies = std::max(1, ps.copies);
    job.collation = ps.collation;
    job.pageCount = pageCount;
    QList<double> lefts;
    const double colW =
        r.columnWidth() > 0
            ? toPoints(r.columnWidth(), r.units())
            : (page.width() - toPoints(ps.marginLeft, r.units()) - toPoints(ps.marginRight, r.units())) / r.columns();
    for (BandKind k : {BandKind::Title, BandKind::Header, BandKind::GroupHeader, BandKind::GroupFooter,
                       BandKind::Detail, BandKind::Footer, BandKind::Summary}) {
        // Title, summary, header and footer span the page, so their items give one edge; the
        // others give one edge per column.
        const bool columnar =
            k != BandKind::Title && k != BandKind::Summary && k != BandKind::Header && k != BandKind::Footer;
        std::vector<const Band *> bands;
        if (k == BandKind::GroupHeader || k == BandKind::GroupFooter) {
            for (const auto &g : r.groups())
                bands.push_back(k == BandKind::GroupHeader ? g->header() : g->footer());
        } else if (const Band *b = r.band(k)) {
            bands.push_back(b);
        }
        for (const Band *b : bands)
            for (const auto &i : b->items())
                if (isTextItem(*i)) {
                    if (!job.fontFamilies.contains(i->font.family()))
                        job.fontFamilies << i->font.family();
                    for (int c = 0; c < (columnar ? r.columns() : 1); ++c)
                        lefts << std::round((toPoints(ps.marginLeft + i->left, r.units()) + c * colW) * 2) / 2;
                }
    }
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());
    job.itemLefts = lefts;
    return job;
}

// True when an item shows the total page count, which the text of PageNoDesc includes; print then
// runs a counting pass first.
bool usesPageCount(const Report &r)
{
    for (BandKind k : {BandKind::Title, BandKind::Header, BandKind::Detail, BandKind::Footer, BandKind::Summary})
        if (const Band *b = r.band(k))
            for (const auto &i : b->items())
                if (i->kind() == Item::Kind::SystemVariable
                    && (i->variable == SystemVariable::PageCount || i->variable == SystemVariable::PageNoDesc))
                    return true;
    for (const auto &g : r.groups())
        for (const Band *b : {g->header(), g->footer()})
            for (const auto &i : b->items())
                if (i->kind() == Item::Kind::SystemVariable
                    && (i->variable == SystemVariable::PageCount || i->variable == SystemVariable::PageNoDesc))
                    return true;
    return false;
}

} // namespace

// Opens a closed data set for its lifetime and remembers that it did.
Report::DataSetScope::DataSetScope(Report &report) : m_report(report)
{
    ClientDataSet *ds = report.m_dataSet;
    if (ds && !ds->active()) {
        ds->open();
        m_opened = true;
    }
}

// Closes the data set when this scope opened it or closeDataSetAtEnd asks for it.
Report::DataSetScope::~DataSetScope()
{
    if (m_report.m_dataSet && (m_opened || m_report.closeDataSetAtEnd))
        m_report.m_dataSet->close();
}

int Report::countPages()
{
    DataSetScope rows(*this);
    return countPass();
}

// Lays out every page without a device; onBusy returning false cancels with an exception. finish
// runs on every way out so the variables are restored.
int Report::countPass()
{
    Engine e(*this, nullptr);
    e.start();
    try {
        while (e.makePage(false))
            if (onBusy && !onBusy())
                throw Exception(packText(m_language, Text::Cancelled));
    } catch (...) {
        e.finish();
        throw;
    }
    e.finish();
    return e.pageNo;
}

void Report::print(Device &device)
{
    if (beforePrint)
        beforePrint();
    // Reset so a count from an earlier run is not shown; itemText falls back on the current page
    // number until a count is found.
    m_pageCount = -1;
    const QSizeF page = pageSizePoints();
    // The rows are read once for both passes; a dataset the run opened is closed after it.
    DataSetScope rows(*this);
    if (usesPageCount(*this))
        m_pageCount = countPass();
    device.setLanguage(m_language);
    Engine e(*this, &device);
    // start resets the State, so the printing pass begins from the first page again.
    e.start();
    bool begun = false;
    try {
        device.beginJob(jobInfo(*this, page, m_pageCount));
        begun = true;
        for (;;) {
            // Pages the device does not want are still laid out, so the flow and the variables
            // reach the wanted pages as in a full run.
            const bool wanted = device.pageRequest.wants(e.pageNo + 1);
            if (!e.makePage(wanted))
                break;
            if (wanted && onPageDone && !onPageDone(e.pageNo))
                throw Exception(packText(m_language, Text::Cancelled));
        }
        device.endJob();
    } catch (...) {
        // abortJob only after beginJob returned, so a device whose job never began is not asked to
        // abort.
        if (begun)
            device.abortJob();
        e.finish();
        m_pageNo = 0;
        throw;
    }
    e.finish();
    m_pageNo = 0;
    if (onPrintingComplete)
        onPrintingComplete();
}

// ---- PageRenderer

struct PageRenderer::Private {
    // Members start in declaration order, so the report reference is set before rows opens its
    // data set; rows keeps it open while the renderer exists.
    explicit Private(Report &r) : report(r), rows(r) {}
    Report &report;
    Report::DataSetScope rows;
    QSizeF page;
    // Entry n is the State a page n + 1 starts from.
    QList<Report::Engine::State> starts; // the flow's state at each page's start
};

// One measuring pass that saves the State before each page; the State taken before the final
// makePage that returns false is not kept. The count becomes the report's page count for the pages
// painted later.
PageRenderer::PageRenderer(Report &report) : d(std::make_unique<Private>(report))
{
    d->page = report.pageSizePoints();
    Report::Engine e(report, nullptr);
    e.start();
    try {
        for (;;) {
            const Report::Engine::State at = e.s;
            if (!e.makePage(false))
                break;
            d->starts << at;
            if (report.onBusy && !report.onBusy())
                throw Exception(packText(report.m_language, Text::Cancelled));
        }
    } catch (...) {
        e.finish();
        throw;
    }
    e.finish();
    report.m_pageCount = int(d->starts.size());
}

PageRenderer::~PageRenderer() = default;

int PageRenderer::pageCount() const
{
    return int(d->starts.size());
}

QSizeF PageRenderer::pageSize() const
{
    return d->page;
}

// Pages are numbered from 1; other numbers draw nothing. start runs so geometry and data are set
// up, then the saved State replaces the fresh one; pageNo is one less because makePage raises it.
// start also resets m_started, so Date shows the time the page is painted.
void PageRenderer::paintPage(QPainter *painter, int page)
{
    if (page < 1 || page > pageCount())
        return;
    ScreenDevice screen(painter);
    Report::Engine e(d->report, &screen);
    e.start();
    e.s = d->starts.at(page - 1);
    e.pageNo = page - 1;
    try {
        e.makePage(true);
    } catch (...) {
        e.finish();
        throw;
    }
    e.finish();
}

// The page drawn on a white image at dpi, with antialiasing.
QImage PageRenderer::pageImage(int page, double dpi)
{
    QImage image = blankPage(d->page, dpi);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintPage(&p, page);
    return image;
}

// dpi is at least 1, and the size is rounded up: A4 at 96 dpi is ceil(595.28 * 1.333) by
// ceil(841.89 * 1.333), that is 794 x 1123 pixels; the image records the same resolution.
QImage blankPage(const QSizeF &points, double dpi)
{
    dpi = std::max(dpi, 1.0);
    const double scale = dpi / 72.0;
    QImage image(QSize(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale))),
                 QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    return image;
}

} // namespace report
