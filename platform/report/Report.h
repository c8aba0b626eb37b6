#pragma once
// A band report: page bands, groups with nested breaks, a detail band per data row, items
// placed in the report's units, hooks per band and item. print() lays the pages out one at a
// time onto a Device; only the page being made is ever held.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/report/ReportTypes.h"

namespace report {

class Band;
class Device;
class Report;

enum class SystemVariable {
    Date,
    Time,
    DateTime,      // when the page is made
    PrintDateTime, // when the run started
    DocumentName,
    PageNo,
    PageCount,
    PageNoDesc,  // "page n of m"
    PageSetDesc, // "page n"
};

enum class ShapeKind { Rectangle, RoundRect, Ellipse };

// One printable element of a band. Geometry is in the report's units, relative to the band.
class Item {
public:
    enum class Kind { Label, Field, Memo, SystemVariable, Variable, Line, Shape };

    Item(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}
    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }

    double left = 0, top = 0, width = 1, height = 0.17;
    bool visible = true;
    QFont font = QFont(QStringLiteral("Arial"), 10);
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;

    QString text;      // Label's caption; Memo's lines joined with "\n"
    QString dataField; // Field
    SystemVariable variable = SystemVariable::Date;
    bool stretch = false;     // Memo: grows the band to hold its text
    bool wordWrap = false;    // Memo wraps always
    bool shrinkToFit = false; // a one-line text too wide for its box is set smaller
    QString displayFormat;    // date and time variables: a QDateTime format

    // Line: drawn along the top (horizontal) or the left (vertical) of the item's box.
    bool vertical = false;
    ShapeKind shape = ShapeKind::Rectangle;
    QPen pen = QPen(Qt::black, 0.75); // width in points
    QColor fill;                      // invalid: not filled

    QVariant value; // Variable: raised by onCalc at each detail row
    std::function<void(QString &text)> onGetText;
    std::function<void(QVariant &value)> onCalc;

    // Memos: the line list as ReportBuilder keeps it.
    void setLines(const QStringList &lines) { text = lines.join(QLatin1Char('\n')); }
    void addLine(const QString &line);
    void clearLines() { text.clear(); }

private:
    Kind m_kind;
    QString m_name;
};

enum class BandKind { Title, Header, GroupHeader, GroupFooter, Detail, Footer, Summary };
enum class PrintHeight { Static, Dynamic };

class Band {
public:
    Band(BandKind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}
    BandKind kind() const { return m_kind; }
    QString name() const { return m_name; }

    double height = 0;       // report units
    double bottomOffset = 0; // space left below the band (labels: between rows)
    bool visible = true;
    PrintHeight printHeight = PrintHeight::Static;

    // Run for each printed instance, BeforePrint first; they may change heights, visibility
    // and texts of this band and its items.
    std::function<void()> beforePrint;
    std::function<void()> beforeGenerate;

    Item *addLabel(const QString &name, const QString &text, double left, double top, double width, double height);
    Item *addField(const QString &name, const QString &field, double left, double top, double width, double height);
    Item *addMemo(const QString &name, double left, double top, double width, double height, bool stretch = true);
    Item *addSystemVariable(const QString &name, SystemVariable variable, double left, double top, double width,
                            double height);
    Item *addVariable(const QString &name, double left, double top, double width, double height);
    Item *addLine(const QString &name, double left, double top, double length, bool vertical = false);
    Item *addShape(const QString &name, ShapeKind shape, double left, double top, double width, double height);
    // An outlined box, the frame around column titles.
    Item *addFrame(const QString &name, double left, double top, double width, double height);

    Item *item(const QString &name) const; // by name ignoring case; nullptr when missing
    const std::vector<std::unique_ptr<Item>> &items() const { return m_items; }

private:
    Item *add(Item::Kind kind, const QString &name, double left, double top, double width, double height);
    BandKind m_kind;
    QString m_name;
    std::vector<std::unique_ptr<Item>> m_items;
};

// A break on a field of the data: header before the first row of each value, footer after
// the last. Groups nest in the order they were added, outermost first.
class Group {
public:
    Group(QString name, Band *header, Band *footer) : m_name(std::move(name)), m_header(header), m_footer(footer) {}
    QString name() const { return m_name; }
    QString breakField;
    bool reprintOnSubsequentPage = true; // header again at the top of a page the group goes on to
    Band *header() const { return m_header; }
    Band *footer() const { return m_footer; }

private:
    QString m_name;
    Band *m_header;
    Band *m_footer;
};

// Paper, margins (in the report's units), orientation, copies of one report.
struct PrinterSetup {
    QString documentName;
    QString printerName;
    QString paperName = QStringLiteral("A4");
    double marginTop = 0.25, marginBottom = 0.25, marginLeft = 0.25, marginRight = 0.25;
    Orientation orientation = Orientation::Portrait;
    int copies = 1;
    bool collation = false;
};

// What a device is told at the start of a run. Sizes in points.
struct JobInfo {
    QString documentName;
    QString printerName;
    QString paperName;
    QSizeF paperSizeMM; // portrait size of the paper
    Orientation orientation = Orientation::Portrait;
    QSizeF pageSize; // as printed (orientation applied), points
    int copies = 1;
    bool collation = false;
    int pageCount = -1;       // -1 when the run does not count pages first
    QList<double> itemLefts;  // distinct left edges of the text items, for table exports
    QStringList fontFamilies; // of the text items, first use first
};

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    Units units() const { return m_units; }
    void setUnits(Units units) { m_units = units; }
    Language language() const { return m_language; }
    void setLanguage(Language language) { m_language = language; }
    PrinterSetup &printerSetup() { return m_setup; }
    const PrinterSetup &printerSetup() const { return m_setup; }
    void setPrinterSetup(const PrinterSetup &setup) { m_setup = setup; }

    int columns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns; }
    // 0: the printable width shared out among the columns.
    double columnWidth() const { return m_columnWidth; }
    void setColumnWidth(double width) { m_columnWidth = width; }

    // The rows; the report opens the dataset when it is closed and closes it at the end when
    // closeDataSetAtEnd is on. Without one the detail band prints once.
    void setDataSet(ClientDataSet *dataSet) { m_dataSet = dataSet; }
    ClientDataSet *dataSet() const { return m_dataSet; }
    bool closeDataSetAtEnd = false;

    // Bands: each kind of page band once; groups in nesting order.
    Band *titleBand();
    Band *headerBand();
    Band *detailBand();
    Band *footerBand();
    Band *summaryBand();
    Band *band(BandKind kind) const; // nullptr when the report has none of that kind
    Group *addGroup(const QString &name, const QString &breakField);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }
    Item *findItem(const QString &name) const;

    // Report events: before the run starts and after it has ended well.
    std::function<void()> beforePrint;
    std::function<void()> onPrintingComplete;
    // Called after each finished page with its number; returning false cancels the run.
    std::function<bool(int page)> onPageDone;
    // Called after each page a run or a PageRenderer counts before its first page (for "page
    // n of m"), which on a large report takes long; returning false cancels the run.
    std::function<bool()> onBusy;

    // The current row's text of a field, as a Field item prints it.
    QString fieldText(const QString &field) const;
    // Set while a run makes its pages.
    int pageNo() const { return m_pageNo; }
    int pageCount() const { return m_pageCount; }

    // The pack's print operation. "Screen" opens the registered previewer. Otherwise, with
    // showPrintDialog on and a print dialog registered, the dialog takes over (it prints or
    // cancels); without, the device deviceType names prints: a file device writes textFileName.
    bool showPrintDialog = true;
    QString deviceType = QStringLiteral("Printer");
    bool allowPrintToFile = false;
    bool allowPrintToArchive = false;
    QString archiveFileName;
    QString textFileName;
    std::function<void()> onPrintDialogCreate;
    void print();
    // The device of the run in progress, or of the last run of print(); nullptr before.
    Device *device() const { return m_device.get(); }
    // The pack's register of form classes: what opens the print dialog and the previewer.
    static void setPrintDialogClass(std::function<void(Report &)> open);
    static void setPreviewerClass(std::function<void(Report &)> open);

    // Runs the report onto the device. Throws Exception for bad settings, device failures
    // and a cancelled run (after the device has removed what it wrote).
    void print(Device &device);
    // Counts the pages without drawing them.
    int countPages();
    // The printable area of a page, points; checks the settings as print() does.
    QSizeF pageSizePoints() const;

    class Engine;
    // Opens the dataset for its life when it is closed; closes it at the end when it opened
    // it or closeDataSetAtEnd is on.
    class DataSetScope {
    public:
        explicit DataSetScope(Report &report);
        ~DataSetScope();

    private:
        Report &m_report;
        bool m_opened = false;
    };

private:
    friend class Engine;
    friend class PageRenderer;
    Band *ensureBand(BandKind kind, const QString &name);
    int countPass();

    Units m_units = Units::Inches;
    Language m_language = Language::PortugueseBrazil;
    PrinterSetup m_setup;
    int m_columns = 1;
    double m_columnWidth = 0;
    QPointer<ClientDataSet> m_dataSet;
    std::vector<std::unique_ptr<Band>> m_bands;
    std::vector<std::unique_ptr<Group>> m_groups;
    int m_pageNo = 0;
    int m_pageCount = -1;
    std::unique_ptr<Device> m_device;
};

// Draws chosen pages of a report on demand, for a preview window: the pages are counted once
// and each page is made again from where it starts, so no page is kept.
class PageRenderer {
public:
    explicit PageRenderer(Report &report);
    ~PageRenderer();
    int pageCount() const;
    QSizeF pageSize() const; // points, orientation applied
    // Paints page (1-based) with the painter's device resolution; 1 point = dpi/72 pixels.
    void paintPage(QPainter *painter, int page);
    // The page as an image of the given resolution.
    QImage pageImage(int page, double dpi);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A white page of the given size in points, as an image of the given resolution.
QImage blankPage(const QSizeF &points, double dpi);

} // namespace report
