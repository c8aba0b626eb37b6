#include "platform/report/Device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <gif_lib.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/common/Exception.h"
#include "platform/common/SaveFile.h"
#include "platform/report/FileOutput.h"

namespace report {

namespace fileoutput {

QString cannotWrite(Language language, const QString &file, const QString &reason)
{
    return packText(language, Text::CannotWrite).arg(file, reason);
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

QString writtenFile(const QString &file)
{
    QFileInfo info(file);
    if (info.isSymLink()) {
        int depth = 128; // a loop of links stays a link, as QSaveFile leaves it
        while (--depth && info.isSymLink())
            info.setFile(info.symLinkTarget());
        if (depth > 0)
            return info.absoluteFilePath();
    }
    return QFileInfo(file).absoluteFilePath();
}

QString partName(const QString &file)
{
    return file + QStringLiteral(".part");
}

void openPart(QFile &part, const QString &shown, Language language, bool unbuffered)
{
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (unbuffered)
        mode |= QIODevice::Unbuffered;
    if (!part.open(mode))
        throw Exception(cannotWrite(language, shown, part.errorString()));
}

bool closePart(QFile &part, QString *reason)
{
    // Closing clears an error the last flush did not meet again, so it is read first.
    bool ok = flushWhole(part, *reason);
    part.close();
    if (ok && part.error() != QFileDevice::NoError) {
        ok = false;
        *reason = part.errorString();
    }
    return ok;
}

void replaceFile(const QString &from, const QString &to, const QString &shown, Language language)
{
    const QByteArray target = QFile::encodeName(to);
    struct stat old {};
    if (::stat(target.constData(), &old) == 0)
        ::chmod(QFile::encodeName(from).constData(), old.st_mode & 07777);
    // rename(2) puts the new file in place of the old one in one step, as QSaveFile does.
    if (::rename(QFile::encodeName(from).constData(), target.constData()) != 0) {
        const int error = errno;
        QFile::remove(from);
        throw Exception(cannotWrite(language, shown, systemReason(error)));
    }
}

void commitFile(QSaveFile &file, Language language)
{
    const QString target = file.fileName();
    QString error;
    if (!commitWhole(file, error))
        throw Exception(cannotWrite(language, target, error));
}

} // namespace fileoutput

using namespace fileoutput;

namespace {

QPageLayout pageLayout(const JobInfo &job)
{
    const QPageSize size(job.paperSizeMM, QPageSize::Millimeter, job.paperName, QPageSize::FuzzyMatch);
    return QPageLayout(size, job.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

// ---- page request

bool PageRequest::parse(const QString &text, QList<int> *pages)
{
    pages->clear();
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const QRegularExpressionMatch m = part.match(p);
        if (!m.hasMatch())
            return false;
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        if (from < 1 || to < from || to - from > 100000)
            return false;
        for (int n = from; n <= to; ++n)
            if (!pages->contains(n))
                pages->append(n);
    }
    return !pages->isEmpty();
}

Device::~Device() = default;

// ---- painter devices

void PainterDevice::attach(QPainter *painter, double scale)
{
    m_painter = painter;
    m_scale = scale;
    m_metrics.reset();
}

void PainterDevice::detach()
{
    m_painter = nullptr;
}

QPen PainterDevice::scaledPen(const QPen &pen) const
{
    QPen p(pen);
    p.setWidthF(std::max(pen.widthF(), 0.1) * m_scale);
    return p;
}

void PainterDevice::drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color)
{
    if (!m_painter)
        return;
    if (!m_metrics || !(font == m_font)) {
        m_painter->setFont(font);
        m_font = font;
        m_metrics.emplace(m_painter->font(), m_painter->device());
    }
    if (m_painter->pen().color() != color || m_painter->pen().style() != Qt::SolidLine)
        m_painter->setPen(color);
    const QRectF r(rect.x() * m_scale, rect.y() * m_scale, rect.width() * m_scale, rect.height() * m_scale);
    // Tab stops, and line breaks shown as blanks, need the rectangle's layout.
    const auto laidOut = [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x85 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    if (std::any_of(text.cbegin(), text.cend(), laidOut)) {
        m_painter->drawText(r, flags | Qt::TextSingleLine | Qt::TextDontClip, text);
        return;
    }
    // One line, never clipped: the baseline is placed here and the text drawn at a point. The
    // rectangle form lays the text out for line breaking first, which on pages of short
    // texts cost as much as the drawing.
    const qreal ascent = m_metrics->ascent();
    const qreal height = ascent + m_metrics->descent();
    qreal x = r.left();
    const int h = flags & Qt::AlignHorizontal_Mask;
    if (h & (Qt::AlignRight | Qt::AlignHCenter)) {
        const qreal width = m_metrics->horizontalAdvance(text);
        x = h & Qt::AlignRight ? r.right() - width : r.left() + (r.width() - width) / 2;
    }
    qreal top = r.top();
    if (flags & Qt::AlignBottom)
        top = r.bottom() - height;
    else if (flags & Qt::AlignVCenter)
        top = r.top() + (r.height() - height) / 2;
    m_painter->drawText(QPointF(x, top + ascent), text);
}

void PainterDevice::drawLine(const QPointF &from, const QPointF &to, const QPen &pen)
{
    if (!m_painter)
        return;
    m_painter->setPen(scaledPen(pen));
    m_painter->drawLine(from * m_scale, to * m_scale);
}

void PainterDevice::drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill)
{
    if (!m_painter)
        return;
    m_painter->setPen(scaledPen(pen));
    m_painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    const QRectF r(rect.topLeft() * m_scale, rect.size() * m_scale);
    switch (shape) {
    case ShapeKind::Rectangle:
        m_painter->drawRect(r);
        break;
    case ShapeKind::RoundRect:
        m_painter->drawRoundedRect(r, 8 * m_scale, 8 * m_scale);
        break;
    case ShapeKind::Ellipse:
        m_painter->drawEllipse(r);
        break;
    }
    m_painter->setBrush(Qt::NoBrush);
}

QString FileDevice::targetFile() const
{
    if (fileName.trimmed().isEmpty())
        throw Exception(packText(m_language, Text::NoFileName));
    return QFileInfo(fileName).absoluteFilePath();
}

QStringList FileDevice::existingFiles() const
{
    // A link whose target is gone replaces nothing: the write makes the target.
    const QString file = targetFile();
    return QFileInfo::exists(file) ? QStringList {file} : QStringList();
}

// ---- screen

void ScreenDevice::beginPage(int)
{
    const QPaintDevice *pd = m_target->device();
    attach(m_target, (pd ? pd->logicalDpiY() : 96) / 72.0);
}

void ScreenDevice::endPage()
{
    detach();
}

// ---- PDF

struct PdfDevice::Private {
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    bool first = true;
};

PdfDevice::PdfDevice() : d(std::make_unique<Private>()) {}
PdfDevice::~PdfDevice()
{
    abortJob();
}

// Qt's PDF writer takes and frees two 10 MB buffers to compress every page. glibc hands
// such blocks back to the kernel at each free and faults them in again at the next page,
// which cost more than the compression; kept in the heap, they are reused.
void KeepPdfWriterBlocks()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done);
}

// Qt's PDF writer deflates every page at zlib's default level, a quarter of the time of a
// long report, and has no switch for it. While this device writes, the writer's streams are
// deflated at a faster level instead (pages some 25% larger); the program's definition of
// deflateInit_ stands before zlib's for every library, and gives zlib's own defaults outside.
static thread_local bool t_fastDeflate = false;
constexpr int kPdfDeflateLevel = 3;

PdfFastDeflate::PdfFastDeflate()
{
    t_fastDeflate = true;
}

PdfFastDeflate::~PdfFastDeflate()
{
    t_fastDeflate = false;
}

extern "C" int deflateInit_(z_streamp strm, int level, const char *version, int stream_size)
{
    if (t_fastDeflate && level == Z_DEFAULT_COMPRESSION)
        level = kPdfDeflateLevel;
    // zlib's deflateInit_ is exactly this call with its defaults.
    return deflateInit2_(strm, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, stream_size);
}

void PdfDevice::beginJob(const JobInfo &job)
{
    KeepPdfWriterBlocks();
    m_produced.clear();
    const QString target = targetFile();
    d->file = std::make_unique<QSaveFile>(target);
    if (!d->file->open(QIODevice::WriteOnly))
        throw Exception(cannotWrite(m_language, target, d->file->errorString()));
    d->writer = std::make_unique<QPdfWriter>(d->file.get());
    d->writer->setResolution(resolution);
    d->writer->setPageLayout(pageLayout(job));
    d->writer->setTitle(job.documentName);
    d->writer->setCreator(QStringLiteral("Quilvesta"));
    if (!d->painter.begin(d->writer.get()))
        throw Exception(cannotWrite(m_language, target, QStringLiteral("PDF")));
    d->first = true;
}

void PdfDevice::beginPage(int)
{
    if (!d->first) {
        const PdfFastDeflate fast; // the page before is written now
        d->writer->newPage();
    }
    d->first = false;
    attach(&d->painter, d->writer->resolution() / 72.0);
}

void PdfDevice::endPage()
{
    detach();
}

void PdfDevice::endJob()
{
    {
        const PdfFastDeflate fast; // the last page and the fonts
        d->painter.end();
    }
    d->writer.reset();
    const QString target = d->file->fileName();
    const std::unique_ptr<QSaveFile> file = std::move(d->file);
    commitFile(*file, m_language);
    m_produced << target;
}

void PdfDevice::abortJob()
{
    detach();
    if (d->painter.isActive())
        d->painter.end();
    d->writer.reset();
    if (d->file)
        d->file->cancelWriting();
    d->file.reset();
}

// ---- pictures

QString GraphicDevice::deviceName() const
{
    switch (m_format) {
    case Format::Bmp:
        return QStringLiteral("BMP");
    case Format::Jpeg:
        return QStringLiteral("JPEG");
    case Format::Png:
        return QStringLiteral("PNG");
    case Format::Gif:
        return QStringLiteral("GIF");
    }
    return QString();
}

QString GraphicDevice::defaultExtension() const
{
    switch (m_format) {
    case Format::Bmp:
        return QStringLiteral("bmp");
    case Format::Jpeg:
        return QStringLiteral("jpg");
    case Format::Png:
        return QStringLiteral("png");
    case Format::Gif:
        return QStringLiteral("gif");
    }
    return QString();
}

QString PagedFileDevice::pageFileName(const QString &file, int page)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QString::number(page) + suffix;
}

QStringList PagedFileDevice::pageFiles(const QString &file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QRegularExpression page(QLatin1Char('^') + QRegularExpression::escape(info.completeBaseName())
                                  + QStringLiteral("([1-9][0-9]{0,8})") + QRegularExpression::escape(suffix)
                                  + QLatin1Char('$'));
    QList<QPair<int, QString>> found;
    const QDir dir(info.absolutePath());
    // System: a link whose target is gone is a page file all the same.
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch m = page.match(name);
        if (m.hasMatch())
            found.append({m.captured(1).toInt(), dir.absoluteFilePath(name)});
    }
    std::sort(found.begin(), found.end());
    QStringList files;
    for (const auto &f : std::as_const(found))
        files << f.second;
    return files;
}

QStringList PagedFileDevice::existingFiles() const
{
    return pageFiles(targetFile());
}

void PagedFileDevice::beginJob(const JobInfo &job)
{
    m_produced.clear();
    m_pending.clear();
    m_page = PageFile();
    targetFile();
    m_pageSize = job.pageSize;
}

QString PagedFileDevice::nextPageFile(QString *temp)
{
    m_page.final = pageFileName(targetFile(), int(m_pending.size()) + 1);
    m_page.target = writtenFile(m_page.final);
    *temp = partName(m_page.target);
    return m_page.final;
}

void PagedFileDevice::pageWritten(const QString &final, bool ok, const QString &reason)
{
    if (!ok) {
        QFile::remove(partName(m_page.target));
        m_page = PageFile();
        throw Exception(cannotWrite(m_language, final, reason.isEmpty() ? deviceName() : reason));
    }
    m_pending << m_page;
    m_page = PageFile();
}

namespace {

// Whether a name is taken, by a file, a folder or a link whose target is gone.
bool nameTaken(const QString &file)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0;
}

// A free name beside file for what a run keeps until it has ended well.
QString keptName(const QString &file)
{
    QString name = file + QStringLiteral(".old");
    for (int n = 1; nameTaken(name); ++n)
        name = file + QStringLiteral(".old%1").arg(n);
    return name;
}

} // namespace

void PagedFileDevice::endJob()
{
    // A page whose place is a folder can never be put there: that is told before any page
    // of the print before is replaced.
    for (const PageFile &page : std::as_const(m_pending))
        if (QFileInfo(page.target).isDir()) {
            const QString name = page.final; // the aborted job takes its pages with it
            abortJob();
            throw Exception(cannotWrite(m_language, name, systemReason(EISDIR)));
        }
    // What each step changed, to be put back when a later one fails: the folder then holds
    // the print before whole. kept: the file that was there, under a name of its own.
    struct Step {
        QString file;
        QString kept;
    };
    QList<Step> steps;
    const auto putBack = [&] {
        for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
            if (it->kept.isEmpty())
                QFile::remove(it->file);
            else
                ::rename(QFile::encodeName(it->kept).constData(), QFile::encodeName(it->file).constData());
        }
    };
    QStringList produced;
    try {
        while (!m_pending.isEmpty()) {
            const PageFile page = m_pending.first();
            Step step {page.target, QString()};
            if (QFileInfo::exists(page.target)) {
                // A second name for the page there keeps it in place until the new one
                // replaces it in one step; where the file system has no such names, it is
                // moved aside instead.
                step.kept = keptName(page.target);
                const QByteArray target = QFile::encodeName(page.target), kept = QFile::encodeName(step.kept);
                if (::link(target.constData(), kept.constData()) != 0
                    && ::rename(target.constData(), kept.constData()) != 0) {
                    const int error = errno;
                    throw Exception(cannotWrite(m_language, page.final, systemReason(error)));
                }
            }
            m_pending.removeFirst();
            try {
                replaceFile(partName(page.target), page.target, page.final, m_language);
            } catch (...) {
                if (!step.kept.isEmpty())
                    ::rename(QFile::encodeName(step.kept).constData(), QFile::encodeName(step.file).constData());
                throw;
            }
            steps << step;
            produced << page.final;
        }
        // Pages of an earlier, longer print of this name would pass for part of this one. A
        // run that made no page replaced nothing.
        if (!produced.isEmpty())
            for (const QString &f : pageFiles(targetFile()).mid(produced.size())) {
                const QString kept = keptName(f);
                if (::rename(QFile::encodeName(f).constData(), QFile::encodeName(kept).constData()) != 0) {
                    const int error = errno;
                    throw Exception(cannotWrite(m_language, f, systemReason(error)));
                }
                steps << Step {f, kept};
            }
    } catch (...) {
        putBack();
        abortJob();
        throw;
    }
    for (const Step &step : std::as_const(steps))
        if (!step.kept.isEmpty())
            QFile::remove(step.kept);
    m_produced = produced;
}

void PagedFileDevice::abortJob()
{
    for (const PageFile &page : std::as_const(m_pending))
        QFile::remove(partName(page.target));
    if (!m_page.target.isEmpty())
        QFile::remove(partName(m_page.target));
    m_pending.clear();
    m_page = PageFile();
}

void GraphicDevice::beginPage(int)
{
    const double scale = std::max(dpi, 1) / 72.0;
    m_image = blankPage(m_pageSize, dpi);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setRenderHint(QPainter::Antialiasing);
    attach(m_painter.get(), scale);
}

void GraphicDevice::endPage()
{
    detach();
    m_painter.reset();
    QString part;
    const QString final = nextPageFile(&part);
    bool ok = false;
    QString reason;
    if (m_format == Format::Gif) {
        ok = writeGif(m_image, part, &reason);
    } else {
        // Written through a QFile of our own: a write the disk refuses gives the system's reason.
        QFile out(part);
        openPart(out, final, m_language);
        QImageWriter writer(&out, m_format == Format::Bmp ? "BMP" : m_format == Format::Jpeg ? "JPEG" : "PNG");
        if (m_format == Format::Jpeg)
            writer.setQuality(90);
        const bool written = writer.write(m_image);
        ok = closePart(out, &reason) && written;
        if (!ok && reason.isEmpty())
            reason = writer.errorString();
    }
    m_image = QImage();
    pageWritten(final, ok, reason);
}

void GraphicDevice::abortJob()
{
    detach();
    m_painter.reset();
    PagedFileDevice::abortJob();
}

bool writeGif(const QImage &image, const QString &file, QString *error)
{
    // GIF holds at most 256 colours; a page of text has far fewer.
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> table = indexed.colorTable();
    table.resize(256, qRgb(255, 255, 255));
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] =
            GifColorType {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    // giflib writes through the QFile: created with the user's usual mode (giflib's own open
    // makes it private to the user), and a refused write keeps the system's reason.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = out.errorString();
        return false;
    }
    const OutputFunc put = [](GifFileType *gif, const GifByteType *data, int size) {
        return int(static_cast<QFile *>(gif->UserData)->write(reinterpret_cast<const char *>(data), size));
    };
    ColorMapObject *map = GifMakeMapObject(256, colors);
    int err = 0;
    GifFileType *gif = EGifOpen(&out, put, &err);
    if (!gif) {
        GifFreeMapObject(map);
        *error = QString::fromUtf8(GifErrorString(err));
        return false;
    }
    const int w = indexed.width(), h = indexed.height();
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(indexed.constScanLine(y)), w) == GIF_OK;
    if (!ok)
        *error = QString::fromUtf8(GifErrorString(gif->Error));
    if (EGifCloseFile(gif, &err) != GIF_OK && ok) {
        ok = false;
        *error = QString::fromUtf8(GifErrorString(err));
    }
    GifFreeMapObject(map);
    QString refused;
    if (!closePart(out, &refused)) {
        ok = false;
        *error = refused;
    }
    return ok;
}

// ---- printer

PrinterDevice::PrinterDevice() = default;
PrinterDevice::~PrinterDevice()
{
    abortJob();
}

QStringList PrinterDevice::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrinterDevice::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

void PrinterDevice::setUpPrinter(QPrinter &printer, const JobInfo &job)
{
    const QStringList names = printerNames();
    if (names.isEmpty())
        throw Exception(packText(m_language, Text::NoPrinter));
    QString name = job.printerName;
    if (name.isEmpty() || !names.contains(name))
        name = defaultPrinterName().isEmpty() ? names.first() : defaultPrinterName();
    printer.setPrinterName(name);
}

void PrinterDevice::beginJob(const JobInfo &job)
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    setUpPrinter(*m_printer, job);
    m_printer->setFullPage(true);
    m_printer->setPageLayout(pageLayout(job));
    m_printer->setCopyCount(job.copies);
    m_printer->setCollateCopies(job.collation);
    m_printer->setDocName(job.documentName);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get()))
        throw Exception(packText(m_language, Text::PrinterFailed).arg(m_printer->printerName()));
    m_firstPage = true;
}

void PrinterDevice::beginPage(int)
{
    if (!m_firstPage)
        m_printer->newPage();
    m_firstPage = false;
    attach(m_painter.get(), m_printer->resolution() / 72.0);
}

void PrinterDevice::endPage()
{
    detach();
}

void PrinterDevice::endJob()
{
    const bool ok = m_painter->end();
    m_painter.reset();
    const QString name = m_printer->printerName();
    m_printer.reset();
    if (!ok)
        throw Exception(packText(m_language, Text::PrinterFailed).arg(name));
}

void PrinterDevice::abortJob()
{
    detach();
    if (m_painter && m_painter->isActive()) {
        m_printer->abort();
        m_painter->end();
    }
    m_painter.reset();
    m_printer.reset();
}

PrinterFileDevice::PrinterFileDevice()
{
    defaultFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (defaultFolder.isEmpty())
        defaultFolder = QDir::homePath();
}

QString PrinterFileDevice::resolvedFileName() const
{
    if (fileName.trimmed().isEmpty())
        return QDir(defaultFolder).absoluteFilePath(QStringLiteral("default.prn"));
    return QFileInfo(fileName).absoluteFilePath();
}

void PrinterFileDevice::beginJob(const JobInfo &job)
{
    const QString target = resolvedFileName();
    errno = 0;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        const int error = errno;
        throw Exception(cannotWrite(m_language, target, systemReason(error)));
    }
    PdfDevice::beginJob(job);
}

// ---- register

const QList<DeviceType> &deviceTypes()
{
    static const QList<DeviceType> types = {
        {QStringLiteral("Printer"), Text::DevicePrinter, QString(),
         [] { return std::unique_ptr<Device>(new PrinterDevice); }},
        {QStringLiteral("PrinterFile"), Text::DevicePrinterFile, QStringLiteral("prn"),
         [] { return std::unique_ptr<Device>(new PrinterFileDevice); }},
        {QStringLiteral("PDF"), Text::DevicePdf, QStringLiteral("pdf"),
         [] { return std::unique_ptr<Device>(new PdfDevice); }},
        {QStringLiteral("BMP"), Text::DeviceBmp, QStringLiteral("bmp"),
         [] { return std::unique_ptr<Device>(new GraphicDevice(GraphicDevice::Format::Bmp)); }},
        {QStringLiteral("JPEG"), Text::DeviceJpeg, QStringLiteral("jpg"),
         [] { return std::unique_ptr<Device>(new GraphicDevice(GraphicDevice::Format::Jpeg)); }},
        {QStringLiteral("PNG"), Text::DevicePng, QStringLiteral("png"),
         [] { return std::unique_ptr<Device>(new GraphicDevice(GraphicDevice::Format::Png)); }},
        {QStringLiteral("GIF"), Text::DeviceGif, QStringLiteral("gif"),
         [] { return std::unique_ptr<Device>(new GraphicDevice(GraphicDevice::Format::Gif)); }},
        {QStringLiteral("EMF"), Text::DeviceEmf, QStringLiteral("emf"),
         [] { return std::unique_ptr<Device>(new EmfDevice); }},
        {QStringLiteral("HTML"), Text::DeviceHtml, QStringLiteral("html"),
         [] { return std::unique_ptr<Device>(new HtmlDevice(false)); }},
        {QStringLiteral("XHTML"), Text::DeviceXhtml, QStringLiteral("xhtml"),
         [] { return std::unique_ptr<Device>(new HtmlDevice(true)); }},
        {QStringLiteral("RTF"), Text::DeviceRtf, QStringLiteral("rtf"),
         [] { return std::unique_ptr<Device>(new RtfDevice); }},
        {QStringLiteral("XLSX"), Text::DeviceXlsx, QStringLiteral("xlsx"),
         [] { return std::unique_ptr<Device>(new XlsxDevice); }},
    };
    return types;
}

const DeviceType *findDeviceType(const QString &name)
{
    for (const DeviceType &t : deviceTypes())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString deviceFileName(const Device &device)
{
    if (auto f = dynamic_cast<const FileDevice *>(&device))
        return f->fileName;
    return QString();
}

void setDeviceFileName(Device &device, const QString &file)
{
    if (auto f = dynamic_cast<FileDevice *>(&device))
        f->fileName = file;
}

QStringList deviceProducedFiles(const Device &device)
{
    if (auto f = dynamic_cast<const FileDevice *>(&device))
        return f->producedFiles();
    return {};
}

QStringList deviceExistingFiles(const Device &device)
{
    if (auto f = dynamic_cast<const FileDevice *>(&device))
        return f->existingFiles();
    return {};
}

} // namespace report
