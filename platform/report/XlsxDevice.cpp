// The Excel export: one sheet through libxlsxwriter, a row per printed line, numbers kept as numbers.
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <xlsxwriter.h>

#include "platform/common/Exception.h"
#include "platform/report/Device.h"
#include "platform/report/FileOutput.h"

namespace report {

using namespace fileoutput;

struct XlsxDevice::Private {
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    QString target;  // the name the user sees
    QString written; // what it replaces: target, or the file it links to
    QString temp;    // written there, then put in place of written
    QHash<int, lxw_format *> formats;
    QList<double> lefts;
    QList<TextExportDevice::TextItem> texts;
    int row = 0;

    void close()
    {
        if (book)
            workbook_close(book);
        book = nullptr;
        sheet = nullptr;
        formats.clear();
    }

    lxw_format *format(const QFont &font, int flags)
    {
        const int key = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (flags & Qt::AlignRight ? 4 : 0)
                        | (flags & Qt::AlignHCenter ? 8 : 0);
        if (lxw_format *f = formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(book);
        if (font.bold())
            format_set_bold(f);
        if (font.italic())
            format_set_italic(f);
        if (flags & Qt::AlignRight)
            format_set_align(f, LXW_ALIGN_RIGHT);
        else if (flags & Qt::AlignHCenter)
            format_set_align(f, LXW_ALIGN_CENTER);
        formats.insert(key, f);
        return f;
    }

    int column(double left) const
    {
        // The column of the nearest left edge at or before the item's.
        const auto it = std::upper_bound(lefts.begin(), lefts.end(), left + 1.0);
        return std::max(0, int(it - lefts.begin()) - 1);
    }
};

namespace {

// Whole numbers and decimals as the user's locale writes them become numbers; a code such as
// "007" or "1.2.3" stays text, so nothing is lost.
bool asNumber(const QString &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]{0,14})([.,][0-9]{1,10})?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    QString c = t;
    const QChar sep =
        QLocale::system().decimalPoint().isEmpty() ? QLatin1Char('.') : QLocale::system().decimalPoint().at(0);
    if (c.contains(QLatin1Char(',')) && sep != QLatin1Char(','))
        return false;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = c.toDouble(&ok);
    return ok;
}

// libxlsxwriter reports a failed file or zip operation with errno set by the call that failed;
// its own text for these ("Zip generic error", "Usually a permissions error") names no reason.
QString reasonOf(lxw_error err, int error)
{
    switch (err) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (error != 0)
            return systemReason(error);
        break;
    default:
        break;
    }
    return QString::fromUtf8(lxw_strerror(err));
}

QByteArray sheetName(const QString &documentName)
{
    QString name = documentName;
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    name = name.trimmed().left(31);
    if (name.isEmpty())
        name = QStringLiteral("Sheet1");
    return name.toUtf8();
}

} // namespace

XlsxDevice::XlsxDevice() : d(std::make_unique<Private>()) {}
XlsxDevice::~XlsxDevice()
{
    abortJob();
}

void XlsxDevice::beginJob(const JobInfo &job)
{
    m_produced.clear();
    d->target = targetFile();
    d->written = writtenFile(d->target);
    d->temp = partName(d->written);
    d->lefts = job.itemLefts;
    d->row = 0;
    const QByteArray temp = QFile::encodeName(d->temp);
    // Rows go to disk as they are written, so a long report does not fill the memory.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    errno = 0;
    d->book = workbook_new_opt(temp.constData(), &options);
    if (!d->book)
        throw Exception(cannotWrite(m_language, d->target, reasonOf(LXW_ERROR_CREATING_XLSX_FILE, errno)));
    const QByteArray name = sheetName(job.documentName);
    d->sheet = workbook_add_worksheet(d->book, name.constData());
    for (int c = 0; c < d->lefts.size(); ++c) {
        const double next = c + 1 < d->lefts.size() ? d->lefts.at(c + 1) : d->lefts.at(c) + 72;
        // Excel measures widths in characters of its default font, about 5.3 points each.
        worksheet_set_column(d->sheet, lxw_col_t(c), lxw_col_t(c), std::max(2.0, (next - d->lefts.at(c)) / 5.3),
                             nullptr);
    }
}

void XlsxDevice::beginPage(int)
{
    d->texts.clear();
}

void XlsxDevice::drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color)
{
    d->texts << TextExportDevice::TextItem {rect, flags, text, font, color};
}

void XlsxDevice::endPage()
{
    for (const auto &line : TextExportDevice::readingOrder(d->texts)) {
        // Items that fall into one column share its cell.
        QList<QPair<int, TextExportDevice::TextItem>> cells;
        for (const auto &t : line) {
            const int col = d->column(t.rect.left());
            if (!cells.isEmpty() && cells.last().first >= col)
                cells.last().second.text += QLatin1Char(' ') + t.text;
            else
                cells.append({col, t});
        }
        for (const auto &cell : cells) {
            lxw_format *f = d->format(cell.second.font, cell.second.flags);
            double number = 0;
            lxw_error err;
            if (asNumber(cell.second.text, &number))
                err = worksheet_write_number(d->sheet, lxw_row_t(d->row), lxw_col_t(cell.first), number, f);
            else
                err = worksheet_write_string(d->sheet, lxw_row_t(d->row), lxw_col_t(cell.first),
                                             cell.second.text.toUtf8().constData(), f);
            if (err != LXW_NO_ERROR)
                throw Exception(cannotWrite(m_language, d->target, QString::fromUtf8(lxw_strerror(err))));
        }
        ++d->row;
    }
    d->texts.clear();
}

void XlsxDevice::endJob()
{
    errno = 0;
    const lxw_error err = workbook_close(d->book);
    const int error = errno;
    d->book = nullptr;
    d->formats.clear();
    if (err != LXW_NO_ERROR) {
        QFile::remove(d->temp);
        throw Exception(cannotWrite(m_language, d->target, reasonOf(err, error)));
    }
    replaceFile(d->temp, d->written, d->target, m_language);
    m_produced << d->target;
}

void XlsxDevice::abortJob()
{
    if (!d->book)
        return;
    d->close();
    QFile::remove(d->temp);
}

} // namespace report
