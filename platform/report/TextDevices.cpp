// The HTML, XHTML and RTF exports: each page's texts written out in reading order.
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include "platform/common/Exception.h"
#include "platform/report/Device.h"
#include "platform/report/FileOutput.h"

namespace report {

using namespace fileoutput;

namespace {

void put(QIODevice &out, const QString &text)
{
    out.write(text.toUtf8());
}

QString pt(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("pt");
}

QString cssFont(const QFont &font, const QColor &color)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                      .arg(QString(font.family()).remove(QLatin1Char('\'')))
                      .arg(font.pointSizeF())
                      .arg(color.name());
    if (font.bold())
        css += QStringLiteral("font-weight:bold;");
    if (font.italic())
        css += QStringLiteral("font-style:italic;");
    return css;
}

} // namespace

struct TextExportDevice::Private {
    std::unique_ptr<QSaveFile> file;
};

void TextExportDevice::beginJob(const JobInfo &job)
{
    m_produced.clear();
    m_job = job;
    m_page = 0;
    d = std::make_shared<Private>();
    const QString target = targetFile();
    d->file = std::make_unique<QSaveFile>(target);
    if (!d->file->open(QIODevice::WriteOnly))
        throw Exception(cannotWrite(m_language, target, d->file->errorString()));
    writeHeader(*d->file);
}

void TextExportDevice::beginPage(int page)
{
    m_page = page;
    m_texts.clear();
    m_rules.clear();
}

void TextExportDevice::drawText(const QRectF &rect, int flags, const QString &text, const QFont &font,
                                const QColor &color)
{
    m_texts << TextItem {rect, flags, text, font, color};
}

void TextExportDevice::drawLine(const QPointF &from, const QPointF &to, const QPen &pen)
{
    m_rules << Rule {QRectF(from, to).normalized(), false, pen, QColor()};
}

void TextExportDevice::drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill)
{
    m_rules << Rule {rect, shape == ShapeKind::Ellipse, pen, fill};
}

void TextExportDevice::endPage()
{
    writePage(*d->file, m_page, m_texts, m_rules);
    m_texts.clear();
    m_rules.clear();
}

void TextExportDevice::endJob()
{
    writeFooter(*d->file);
    const QString target = d->file->fileName();
    const std::shared_ptr<Private> done = std::move(d);
    commitFile(*done->file, m_language);
    m_produced << target;
}

void TextExportDevice::abortJob()
{
    if (d && d->file)
        d->file->cancelWriting();
    d.reset();
}

QList<QList<TextExportDevice::TextItem>> TextExportDevice::readingOrder(QList<TextItem> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const TextItem &a, const TextItem &b) { return a.rect.top() < b.rect.top(); });
    QList<QList<TextItem>> lines;
    double lineTop = 0;
    for (const TextItem &t : items) {
        // Items a little off the line's top (a bigger font, a field nudged) still belong to it.
        if (lines.isEmpty() || t.rect.top() > lineTop + 2.0) {
            lines.append(QList<TextItem>());
            lineTop = t.rect.top();
        }
        lines.last() << t;
    }
    for (auto &line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const TextItem &a, const TextItem &b) { return a.rect.left() < b.rect.left(); });
    return lines;
}

// ---- HTML and XHTML

void HtmlDevice::writeHeader(QIODevice &out)
{
    const QString title = m_job.documentName.toHtmlEscaped();
    const QString style = QStringLiteral("<style type=\"text/css\">\n"
                                         "body{background:#808080;margin:0;padding:8pt;}\n"
                                         "div.page{position:relative;background:#ffffff;margin:0 auto 8pt "
                                         "auto;overflow:hidden;page-break-after:always;}\n"
                                         "div.t{position:absolute;white-space:pre;overflow:visible;}\n"
                                         "div.r{position:absolute;}\n"
                                         "</style>\n");
    if (m_xhtml) {
        put(out,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                           "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=UTF-8\" />\n"));
    } else {
        put(out, QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
    }
    put(out, QStringLiteral("<title>%1</title>\n").arg(title) + style + QStringLiteral("</head>\n<body>\n"));
}

void HtmlDevice::writePage(QIODevice &out, int page, const QList<TextItem> &texts, const QList<Rule> &rules)
{
    QString html = QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2;height:%3;\">\n")
                       .arg(page)
                       .arg(pt(m_job.pageSize.width()), pt(m_job.pageSize.height()));
    for (const Rule &r : rules) {
        const QString border =
            QStringLiteral("%1 solid %2").arg(pt(std::max(0.5, r.pen.widthF())), r.pen.color().name());
        QString css = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                          .arg(pt(r.rect.left()), pt(r.rect.top()), pt(r.rect.width()), pt(r.rect.height()));
        if (r.rect.height() < 0.01)
            css += QStringLiteral("border-top:") + border + QLatin1Char(';');
        else if (r.rect.width() < 0.01)
            css += QStringLiteral("border-left:") + border + QLatin1Char(';');
        else
            css += QStringLiteral("border:") + border + QLatin1Char(';');
        if (r.ellipse)
            css += QStringLiteral("border-radius:50%;");
        if (r.fill.isValid())
            css += QStringLiteral("background:") + r.fill.name() + QLatin1Char(';');
        html += QStringLiteral("<div class=\"r\" style=\"%1\"></div>\n").arg(css);
    }
    // Reading order, so a reader that ignores the placing still gets the lines in order.
    for (const auto &line : readingOrder(texts))
        for (const TextItem &t : line) {
            const Qt::Alignment a(t.flags);
            const QString align = a & Qt::AlignRight     ? QStringLiteral("right")
                                  : a & Qt::AlignHCenter ? QStringLiteral("center")
                                                         : QStringLiteral("left");
            html += QStringLiteral("<div class=\"t\" style=\"left:%1;top:%2;width:%3;text-align:%4;%5\">%6</div>\n")
                        .arg(pt(t.rect.left()), pt(t.rect.top()), pt(t.rect.width()), align, cssFont(t.font, t.color),
                             t.text.toHtmlEscaped());
        }
    html += QStringLiteral("</div>\n");
    put(out, html);
}

void HtmlDevice::writeFooter(QIODevice &out)
{
    put(out, QStringLiteral("</body>\n</html>\n"));
}

// ---- RTF

namespace {

int twips(double points)
{
    return int(std::lround(points * 20));
}

QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

} // namespace

void RtfDevice::writeHeader(QIODevice &out)
{
    m_fonts = m_job.fontFamilies;
    if (m_fonts.isEmpty())
        m_fonts << QStringLiteral("Arial");
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i)
        head += "{\\f" + QByteArray::number(i) + "\\fnil " + rtfText(m_fonts.at(i)) + ";}";
    head += "}\n";
    head += "{\\info{\\title " + rtfText(m_job.documentName) + "}}\n";
    head += "\\paperw" + QByteArray::number(twips(m_job.pageSize.width())) + "\\paperh"
            + QByteArray::number(twips(m_job.pageSize.height()));
    if (m_job.orientation == Orientation::Landscape)
        head += "\\landscape";
    // The report places its items from the paper's edge, so the document has no margins.
    head += "\\margl0\\margr0\\margt0\\margb0\\sectd\n";
    out.write(head);
}

void RtfDevice::writePage(QIODevice &out, int page, const QList<TextItem> &texts, const QList<Rule> &)
{
    QByteArray body;
    if (page > 1)
        body += "\\page\n";
    double bottom = 0;
    for (const auto &line : readingOrder(texts)) {
        double top = line.first().rect.top(), height = 0;
        for (const TextItem &t : line)
            height = std::max(height, t.rect.height());
        body += "\\pard\\plain";
        if (top > bottom + 0.5)
            body += "\\sb" + QByteArray::number(twips(top - bottom));
        body += "\\sl-" + QByteArray::number(std::max(twips(height), 1));
        for (const TextItem &t : line) {
            if (t.flags & Qt::AlignRight)
                body += "\\tqr\\tx" + QByteArray::number(twips(t.rect.right()));
            else if (t.flags & Qt::AlignHCenter)
                body += "\\tqc\\tx" + QByteArray::number(twips(t.rect.center().x()));
            else
                body += "\\tx" + QByteArray::number(twips(t.rect.left()));
        }
        body += ' ';
        for (const TextItem &t : line) {
            const int f = std::max(0, int(m_fonts.indexOf(t.font.family())));
            body += "\\tab{\\f" + QByteArray::number(f) + "\\fs"
                    + QByteArray::number(int(std::lround(t.font.pointSizeF() * 2)));
            if (t.font.bold())
                body += "\\b";
            if (t.font.italic())
                body += "\\i";
            body += ' ' + rtfText(t.text) + '}';
        }
        body += "\\par\n";
        bottom = top + height;
    }
    out.write(body);
}

void RtfDevice::writeFooter(QIODevice &out)
{
    out.write("}\n");
}

} // namespace report
