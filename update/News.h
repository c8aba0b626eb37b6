#pragma once
// The news of the update server: one XML file per interface language, with the Portuguese
// file standing in for a missing or empty English or Spanish one.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "update/UpdateList.h"

// "/updt/rsspt.xml", "/updt/rssen.xml" or "/updt/rsses.xml" (Portuguese for any other id).
QString RssFileName(int languageId);

// The lines of the chosen news file; empty when nothing could be fetched. Each line holds
// the file's bytes unchanged as Latin-1 text, so the XML declaration still names their
// encoding. A file past the news ceiling counts as missing. Never throws.
QStringList FetchRSS(const UpdateServer &server, int languageId);

struct NewsItem {
    QString id;          // the ID text, "-" as "_" and without "{" and "}"
    QString settingsKey; // "rss\" + id, or empty when the id cannot make a key
    QString day, month, year;
    QString title;
    QString message;
    bool plain = true; // false: one of its elements holds elements
};

// A news file read into its items, before the ones the user deleted are taken out: made on the
// news thread, so a large file never stops the window.
struct NewsFile {
    bool readable = false;
    QList<NewsItem> items;
};
NewsFile ReadNews(const QStringList &lines);
// The items to show, skipping those dismissed says were deleted. False (and no items) when the
// file could not be read or a shown item's element holds elements.
bool SelectNews(const NewsFile &file, const std::function<bool(const QString &settingsKey)> &dismissed,
                QList<NewsItem> *items);

// "rss\" + the cleaned id; "\" and "/" in an id become "_" so the key stays one name.
QString NewsSettingsKey(const QString &id);

// ReadNews and SelectNews in one.
bool ParseNews(const QStringList &lines, const std::function<bool(const QString &settingsKey)> &dismissed,
               QList<NewsItem> *items);

// The alert text of an item: the server's texts are escaped, so they show as plain text and
// cannot bring links, pictures or other resources into the window.
QString NewsMessageHtml(const QString &caption, const NewsItem &item);
