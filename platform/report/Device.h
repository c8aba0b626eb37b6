#pragma once
// Output devices of the report engine. The engine calls beginJob, then per page beginPage,
// draw calls in points from the paper's top-left corner, endPage; then endJob, or abortJob
// when the run fails or is cancelled. A file device writes nothing under its final name
// until endJob, so a failed or cancelled run leaves no half-written file behind.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "platform/report/Report.h"
class QPaintDevice;
class QPrinter;

namespace report {

// Which pages a device prints; empty: all. Page numbers are 1-based.
struct PageRequest {
    enum class Parity { All, Odd, Even };
    QList<int> pages;
    Parity parity = Parity::All; // of the pages chosen, which print
    bool wants(int page) const
    {
        if ((parity == Parity::Odd && page % 2 == 0) || (parity == Parity::Even && page % 2 != 0))
            return false;
        return pages.isEmpty() || pages.contains(page);
    }
    // "1-3,5": the page-list parser of the print dialog; false for text it cannot read.
    static bool parse(const QString &text, QList<int> *pages);
};

class Device {
public:
    virtual ~Device();
    // The device-type name reports select devices by ("Printer", "PDF", "PrinterFile", ...).
    virtual QString deviceName() const = 0;
    virtual bool isFileDevice() const { return false; }

    virtual void beginJob(const JobInfo &job) = 0;
    virtual void beginPage(int page) = 0;
    // Text on one line inside rect; flags are Qt alignment flags.
    virtual void drawText(const QRectF &rect, int flags, const QString &text, const QFont &font,
                          const QColor &color) = 0;
    virtual void drawLine(const QPointF &from, const QPointF &to, const QPen &pen) = 0;
    virtual void drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill) = 0;
    virtual void endPage() = 0;
    virtual void endJob() = 0;
    // Never throws; removes what the run wrote.
    virtual void abortJob() = 0;

    PageRequest pageRequest;
    // The language of the pack's own messages; the report sets its own before a run.
    void setLanguage(Language language) { m_language = language; }

protected:
    Language m_language = Language::PortugueseBrazil;
};

// A device that draws with QPainter on a paint device of some resolution.
class PainterDevice : public Device {
public:
    void drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color) override;
    void drawLine(const QPointF &from, const QPointF &to, const QPen &pen) override;
    void drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill) override;

protected:
    // Starts drawing on a page of the paint device; scale is device pixels per point.
    void attach(QPainter *painter, double scale);
    void detach();
    QPainter *painter() const { return m_painter; }

private:
    QPen scaledPen(const QPen &pen) const;
    QPainter *m_painter = nullptr;
    double m_scale = 1;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics; // of m_font on the painter's device
};

// Writes its output into files; fileName is the main one the user chose.
class FileDevice : public PainterDevice {
public:
    bool isFileDevice() const override { return true; }
    QString fileName;
    virtual QString defaultExtension() const = 0;
    // Every file the last run wrote, in order.
    QStringList producedFiles() const { return m_produced; }
    // The files a run to fileName would replace, of those there now: what to ask about first.
    virtual QStringList existingFiles() const;

protected:
    // fileName made absolute; throws when it is empty.
    virtual QString targetFile() const;
    QStringList m_produced;
};

// Paints every page onto a QPainter a caller owns (the preview's pages, for instance).
class ScreenDevice : public PainterDevice {
public:
    explicit ScreenDevice(QPainter *painter) : m_target(painter) {}
    QString deviceName() const override { return QStringLiteral("Screen"); }
    void beginJob(const JobInfo &) override {}
    void beginPage(int page) override;
    void endPage() override;
    void endJob() override {}
    void abortJob() override {}
    // Called for each page the engine has drawn.
    std::function<void(int page)> pageDrawn;

private:
    QPainter *m_target;
};

// The settings the PDF device writes under, for a PDF drawn otherwise to be written alike:
// glibc keeps the writer's large buffers in the heap (from the first call on, for the whole
// process), and while a PdfFastDeflate lives the writer's streams are deflated faster.
void KeepPdfWriterBlocks();
struct PdfFastDeflate {
    PdfFastDeflate();
    ~PdfFastDeflate();
    PdfFastDeflate(const PdfFastDeflate &) = delete;
    PdfFastDeflate &operator=(const PdfFastDeflate &) = delete;
};

class PdfDevice : public FileDevice {
public:
    PdfDevice();
    ~PdfDevice() override;
    QString deviceName() const override { return QStringLiteral("PDF"); }
    QString defaultExtension() const override { return QStringLiteral("pdf"); }
    void beginJob(const JobInfo &job) override;
    void beginPage(int page) override;
    void endPage() override;
    void endJob() override;
    void abortJob() override;
    int resolution = 1200;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A device writing one file per page: name1.ext, name2.ext, ... Pages are written under
// temporary names and put in place when the run ends well; the pages of an earlier print of
// the same name past the new last page go then, so the folder holds one print.
class PagedFileDevice : public FileDevice {
public:
    void beginJob(const JobInfo &job) override;
    void endJob() override;
    void abortJob() override;
    QStringList existingFiles() const override;
    static QString pageFileName(const QString &file, int page);
    // The page files of file's name in its folder (name + page number + extension), in page
    // order.
    static QStringList pageFiles(const QString &file);

protected:
    // The final name of the next page and the temporary name to write it under.
    QString nextPageFile(QString *temp);
    // The page is written; a failure removes it and throws.
    void pageWritten(const QString &final, bool ok, const QString &reason);
    QSizeF m_pageSize; // points

private:
    struct PageFile {
        QString final;  // the name the user sees
        QString target; // what it replaces: a link's target
    };
    QList<PageFile> m_pending;
    PageFile m_page; // the one being written
};

class GraphicDevice : public PagedFileDevice {
public:
    enum class Format { Bmp, Jpeg, Png, Gif };
    explicit GraphicDevice(Format format) : m_format(format) {}
    QString deviceName() const override;
    QString defaultExtension() const override;
    void beginPage(int page) override;
    void endPage() override;
    void abortJob() override;
    int dpi = 96;

private:
    Format m_format;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

// Enhanced metafiles through libEMF, one per page; texts stay texts, lines stay lines.
class EmfDevice : public PagedFileDevice {
public:
    EmfDevice();
    ~EmfDevice() override;
    QString deviceName() const override { return QStringLiteral("EMF"); }
    QString defaultExtension() const override { return QStringLiteral("emf"); }
    void beginPage(int page) override;
    void drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color) override;
    void drawLine(const QPointF &from, const QPointF &to, const QPen &pen) override;
    void drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill) override;
    void endPage() override;
    void abortJob() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes a GIF through giflib; false with a reason when it cannot.
bool writeGif(const QImage &image, const QString &file, QString *error);

// The printer through QPrinter and CUPS.
class PrinterDevice : public PainterDevice {
public:
    PrinterDevice();
    ~PrinterDevice() override;
    QString deviceName() const override { return QStringLiteral("Printer"); }
    void beginJob(const JobInfo &job) override;
    void beginPage(int page) override;
    void endPage() override;
    void endJob() override;
    void abortJob() override;

    // CUPS printers as QPrinterInfo lists them, and the default one (empty when none).
    static QStringList printerNames();
    static QString defaultPrinterName();

protected:
    // Prepares the QPrinter for a job: the printer it goes to.
    virtual void setUpPrinter(QPrinter &printer, const JobInfo &job);
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    bool m_firstPage = true;
};

// The printer's own data written to a file instead of the queue. On Linux an application
// hands CUPS a PDF job, so that is what the file holds; it is written as the PDF export
// writes, so a failed run keeps the file that was there. An empty file name writes
// "default.prn" in defaultFolder.
class PrinterFileDevice : public PdfDevice {
public:
    PrinterFileDevice();
    QString deviceName() const override { return QStringLiteral("PrinterFile"); }
    QString defaultExtension() const override { return QStringLiteral("prn"); }
    void beginJob(const JobInfo &job) override;
    QString defaultFolder;
    QString resolvedFileName() const;

protected:
    QString targetFile() const override { return resolvedFileName(); }
};

// Exports that keep the text and its place: the items of one page are collected, then
// written out in reading order (top to bottom, left to right).
class TextExportDevice : public FileDevice {
public:
    void beginJob(const JobInfo &job) override;
    void beginPage(int page) override;
    void drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color) override;
    void drawLine(const QPointF &from, const QPointF &to, const QPen &pen) override;
    void drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill) override;
    void endPage() override;
    void endJob() override;
    void abortJob() override;

    struct TextItem {
        QRectF rect;
        int flags;
        QString text;
        QFont font;
        QColor color;
    };
    struct Rule { // a line or a shape's outline
        QRectF rect;
        bool ellipse;
        QPen pen;
        QColor fill;
    };
    // Items of one page grouped into lines of equal top, each line sorted by left edge.
    static QList<QList<TextItem>> readingOrder(QList<TextItem> items);

protected:
    virtual void writeHeader(QIODevice &out) = 0;
    virtual void writePage(QIODevice &out, int page, const QList<TextItem> &texts, const QList<Rule> &rules) = 0;
    virtual void writeFooter(QIODevice &out) = 0;
    JobInfo m_job;

private:
    struct Private;
    std::shared_ptr<Private> d;
    QList<TextItem> m_texts;
    QList<Rule> m_rules;
    int m_page = 0;
};

// HTML, or XHTML 1.0 (well-formed XML), one file holding every page, items placed as on paper.
class HtmlDevice : public TextExportDevice {
public:
    explicit HtmlDevice(bool xhtml = false) : m_xhtml(xhtml) {}
    QString deviceName() const override { return m_xhtml ? QStringLiteral("XHTML") : QStringLiteral("HTML"); }
    QString defaultExtension() const override { return m_xhtml ? QStringLiteral("xhtml") : QStringLiteral("html"); }

protected:
    void writeHeader(QIODevice &out) override;
    void writePage(QIODevice &out, int page, const QList<TextItem> &texts, const QList<Rule> &rules) override;
    void writeFooter(QIODevice &out) override;

private:
    bool m_xhtml;
};

// Rich Text: one paragraph per printed line, the items at tab stops where they stood.
class RtfDevice : public TextExportDevice {
public:
    QString deviceName() const override { return QStringLiteral("RTF"); }
    QString defaultExtension() const override { return QStringLiteral("rtf"); }

protected:
    void writeHeader(QIODevice &out) override;
    void writePage(QIODevice &out, int page, const QList<TextItem> &texts, const QList<Rule> &rules) override;
    void writeFooter(QIODevice &out) override;

private:
    QStringList m_fonts;
};

// Excel workbook through libxlsxwriter: one sheet, a row per printed line, a column per left
// edge the report's items use; numbers stay numbers.
class XlsxDevice : public FileDevice {
public:
    XlsxDevice();
    ~XlsxDevice() override;
    QString deviceName() const override { return QStringLiteral("XLSX"); }
    QString defaultExtension() const override { return QStringLiteral("xlsx"); }
    void beginJob(const JobInfo &job) override;
    void beginPage(int page) override;
    void drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color) override;
    void drawLine(const QPointF &, const QPointF &, const QPen &) override {}
    void drawShape(ShapeKind, const QRectF &, const QPen &, const QColor &) override {}
    void endPage() override;
    void endJob() override;
    void abortJob() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A file type the print-to-file choice offers.
struct DeviceType {
    QString name; // deviceName() of its devices
    Text description;
    QString extension;
    std::function<std::unique_ptr<Device>()> create;
};
// Every output device, the printer first; file types after it.
const QList<DeviceType> &deviceTypes();
const DeviceType *findDeviceType(const QString &name); // ignoring case
// The file name a file device writes to, and the files it produced (empty for others).
QString deviceFileName(const Device &device);
void setDeviceFileName(Device &device, const QString &file);
QStringList deviceProducedFiles(const Device &device);
QStringList deviceExistingFiles(const Device &device);

} // namespace report
