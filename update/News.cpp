/*
 * Fetches, reads and renders the update server's news. FetchRSS downloads the file of the
 * interface language and falls back to the Portuguese one when that fails or has no "<row>" line.
 * ReadNews parses the lines as a "rows" element of "row" items into a NewsFile. SelectNews then
 * drops the items the caller reports dismissed and refuses the file when a kept item had nested
 * elements. NewsMessageHtml turns one item into escaped alert text, and ParseNews runs ReadNews
 * and SelectNews in turn.
 */
#include "update/News.h"

#include <QXmlStreamReader>

namespace {

QStringList linesOf(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character, so the toLatin1 in ReadNews gives the same bytes
    // back.
    return SplitLines(QString::fromLatin1(bytes));
}

bool hasItemLine(const QStringList &lines)
{
    // Only a whole line equal to "<row>" counts; a row tag with attributes, spaces or other tags
    // on its line does not, and the file is then replaced by the Portuguese one.
    for (const QString &line : lines)
        if (line.compare(QLatin1String("<row>"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString cleanId(const QString &id)
{
    QString s = id;
    s.replace(QLatin1Char('-'), QLatin1Char('_'));
    s.remove(QLatin1Char('{'));
    s.remove(QLatin1Char('}'));
    return s;
}

// The text of the current element; false when it holds elements (it is read to its end either way).
bool readPlainText(QXmlStreamReader &xml, QString *text)
{
    text->clear();
    bool plain = true;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            plain = false;
            ++depth;
        } else if (xml.isEndElement()) {
            // depth counts the nested elements still open, so an end tag met at depth 0 is the
            // current element's own and reading stops there.
            if (depth-- == 0)
                break;
        } else if (xml.isCharacters() && depth == 0) {
            *text += xml.text();
        }
    }
    return plain;
}

} // namespace

QString RssFileName(int languageId)
{
    switch (languageId) {
    case 1:
        return QStringLiteral("/updt/rssen.xml");
    case 2:
        return QStringLiteral("/updt/rsses.xml");
    default:
        return QStringLiteral("/updt/rsspt.xml");
    }
}

QStringList FetchRSS(const UpdateServer &server, int languageId)
{
    if (!server.configured())
        return {};
    try {
        net::FtpClient client(server.ftp);
        client.connect();
        QStringList lines;
        try {
            lines = linesOf(client.retrieve(server.path(RssFileName(languageId)), -1, server.ceilings.news));
        } catch (const net::FtpError &) {
            // Missing, cut off, too large or timed out alike: the Portuguese file stands in.
            lines.clear();
        }
        // The Portuguese retrieve sits outside the inner try, so its failure reaches the outer
        // catch and the result is empty.
        if (languageId > 0 && (lines.isEmpty() || !hasItemLine(lines)))
            lines = linesOf(client.retrieve(server.path(RssFileName(0)), -1, server.ceilings.news));
        return lines;
    } catch (const std::exception &) {
        return {};
    }
}

QString NewsSettingsKey(const QString &id)
{
    QString s = cleanId(id);
    // Example: "{a-b/c}" becomes "a_b_c" and the key "rss\a_b_c", whose only backslash is the one
    // after "rss".
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    // An id that is empty, blank or only braces gives no key, and SelectNews then never asks
    // whether the item was dismissed.
    if (s.trimmed().isEmpty())
        return QString();
    return QStringLiteral("rss\\") + s;
}

NewsFile ReadNews(const QStringList &lines)
{
    NewsFile file;
    QXmlStreamReader xml(lines.join(QLatin1String("\r\n")).toLatin1());
    // Any other root element leaves the file unreadable, with no items.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rows"))
        return file;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("row")) {
            xml.skipCurrentElement();
            continue;
        }
        NewsItem item;
        QString rawId, date;
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            QString text;
            // Every child is read this way, known or not, so a nested element in any child marks
            // the whole item not plain.
            item.plain = readPlainText(xml, &text) && item.plain;
            if (name == QLatin1String("ID"))
                rawId = text;
            else if (name == QLatin1String("Data"))
                date = text;
            else if (name == QLatin1String("Titulo"))
                item.title = text;
            else if (name == QLatin1String("Mensagem"))
                item.message = text;
        }
        item.id = cleanId(rawId);
        item.settingsKey = NewsSettingsKey(rawId);
        // The date is cut at fixed places: characters 0 to 3, 5 to 6 and 8 to 9; a shorter text
        // leaves the later parts empty.
        item.year = date.mid(0, 4);
        item.month = date.mid(5, 2);
        item.day = date.mid(8, 2);
        file.items << item;
    }
    // Malformed XML discards every item read so far, and readable stays false.
    if (xml.hasError()) {
        file.items.clear();
        return file;
    }
    file.readable = true;
    return file;
}

bool SelectNews(const NewsFile &file, const std::function<bool(const QString &)> &dismissed, QList<NewsItem> *items)
{
    items->clear();
    if (!file.readable)
        return false;
    QList<NewsItem> shown;
    for (const NewsItem &item : file.items) {
        if (!item.settingsKey.isEmpty() && dismissed && dismissed(item.settingsKey))
            continue;
        // An element holding elements spoils the whole file, unless its item was deleted before.
        if (!item.plain)
            return false;
        shown << item;
    }
    *items = shown;
    return true;
}

bool ParseNews(const QStringList &lines, const std::function<bool(const QString &)> &dismissed, QList<NewsItem> *items)
{
    return SelectNews(ReadNews(lines), dismissed, items);
}

QString NewsMessageHtml(const QString &caption, const NewsItem &item)
{
    // Escaped before the newlines become "<br>", so those breaks are the only markup the message
    // brings.
    QString message = item.message.toHtmlEscaped();
    message.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // The heading reads day/month/year, then " - " and the title, escaped together.
    return caption.toHtmlEscaped() + QStringLiteral("<hr><br><b>")
           + (item.day + QLatin1Char('/') + item.month + QLatin1Char('/') + item.year + QStringLiteral(" - ")
              + item.title)
                 .toHtmlEscaped()
           + QStringLiteral("</b><br><br>") + message;
}
