/*
 * Finds the skins in a folder and applies the chosen one as the application's style sheet.
 * candidatesIn lists packed ".qss" files and folders holding a skin.qss, and readSkinText accepts
 * a sheet only if it is non-empty UTF-8 text within the size limit. skinNames and styleSheetFor
 * rescan the folder on every call, so nothing is cached between calls. styleSheetFor orders the
 * matching candidates and rewrites their relative url()s through resolveUrls. refresh, called by
 * the setters when a change matters, pushes that sheet to QApplication and then emits afterChange.
 */
#include "platform/skins/SkinManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString PackedSuffix = QStringLiteral(".qss");
const QString UnpackedFile = QStringLiteral("skin.qss");

// The raw text of a skin file, or empty when it cannot serve as a skin.
QString readSkinText(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > SkinManager::MaxSkinSize)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The size may change between the check and the read.
    const QByteArray bytes = file.read(SkinManager::MaxSkinSize + 1);
    // Reading one byte past the limit makes a file that grew after the size check fail here
    // instead of being cut short.
    if (bytes.size() > SkinManager::MaxSkinSize)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // A decoding error means the bytes are not UTF-8; whitespace-only text counts as no skin, so
    // such a file is neither listed nor applied.
    if (decoder.hasError() || text.trimmed().isEmpty())
        return {};
    return text;
}

// The skin.qss inside an unpacked skin folder, matched without regard to case.
QString unpackedSheetPath(const QString &dir)
{
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Readable);
    QString found;
    for (const QFileInfo &e : entries) {
        // The exact spelling wins at once; otherwise the first case-insensitive match in listing
        // order, such as "Skin.QSS", is kept.
        if (e.fileName() == UnpackedFile)
            return e.absoluteFilePath();
        if (found.isEmpty() && e.fileName().compare(UnpackedFile, Qt::CaseInsensitive) == 0)
            found = e.absoluteFilePath();
    }
    return found;
}

// sheetPath is absolute; name is the folder name for an unpacked skin, or the file name without
// its suffix for a packed one.
struct Candidate {
    QString name;
    QString sheetPath;
    bool unpacked;
};

QList<Candidate> candidatesIn(const QString &folder)
{
    QList<Candidate> out;
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    if (!dir.exists())
        return out;
    // Without QDir::Hidden in the filter, hidden files and folders are not listed.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        const QString fileName = e.fileName();
        if (e.isDir()) {
            const QString sheet = unpackedSheetPath(e.absoluteFilePath());
            if (!sheet.isEmpty())
                out.append({fileName, sheet, true});
        } else if (fileName.size() > PackedSuffix.size() && fileName.endsWith(PackedSuffix, Qt::CaseInsensitive)) {
            // The length test skips a file named only ".qss", so a name is never empty; "Dark.QSS"
            // yields "Dark", keeping its case.
            out.append({fileName.chopped(PackedSuffix.size()), e.absoluteFilePath(), false});
        }
    }
    return out;
}

bool hasScheme(const QString &path)
{
    // At least two characters must precede the colon, so a single letter followed by a colon is
    // not taken as a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(path).hasMatch();
}

// Qt resolves relative url()s against the current folder; a skin's images lie beside its sheet.
QString resolveUrls(const QString &text, const QString &baseDir)
{
    // Group 1 holds a double-quoted path, 2 a single-quoted one and 3 a bare one; only the matched
    // group is non-null, which is why the code tests isNull and not isEmpty, so url("") stays
    // empty.
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)"'\s]*))\s*\))re"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QDir base(baseDir);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = url.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString path = m.captured(1);
        if (path.isNull())
            path = m.captured(2);
        if (path.isNull())
            path = m.captured(3);
        // Skipping leaves last where it is, so the untouched url is copied unchanged together with
        // the next chunk of text.
        if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char(':')) || hasScheme(path))
            continue;
        // With baseDir "/skins/Dark", url(img/../a.png) becomes "/skins/Dark/a.png".
        const QString absolute = QDir::cleanPath(base.absoluteFilePath(path));
        // A quote inside the path cannot be written into a QSS url; leave such a url alone.
        if (absolute.contains(QLatin1Char('"')))
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QStringLiteral("url(\"") + absolute + QStringLiteral("\")");
        last = m.capturedEnd();
    }
    // The text after the last rewritten url, or all of it when nothing was rewritten.
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

SkinManager::SkinManager(QObject *parent) : QObject(parent) {}

void SkinManager::setSkinDirectory(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (m_active)
        refresh();
}

QStringList SkinManager::skinNames() const
{
    QStringList names;
    for (const Candidate &c : candidatesIn(m_folder)) {
        if (!readSkinText(c.sheetPath).isEmpty())
            names << c.name;
    }
    // Sorted ignoring case, with ties broken by UTF-16 order so the result is stable; unique then
    // keeps the first of each case-insensitive run, so "Dark" is kept over "dark".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int ci = a.compare(b, Qt::CaseInsensitive);
        return ci != 0 ? ci < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                names.end());
    return names;
}

void SkinManager::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    refresh();
}

void SkinManager::setSkinName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    if (m_active)
        refresh();
}

QString SkinManager::styleSheetFor(const QString &name) const
{
    if (name.isEmpty())
        return {};
    QList<Candidate> matches;
    for (const Candidate &c : candidatesIn(m_folder)) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            matches << c;
    }
    // The exact spelling first, then an unpacked skin before a packed one.
    std::stable_sort(matches.begin(), matches.end(), [&name](const Candidate &a, const Candidate &b) {
        const bool ea = a.name == name, eb = b.name == name;
        if (ea != eb)
            return ea;
        return a.unpacked && !b.unpacked;
    });
    // A candidate whose file fails readSkinText falls through to the next match.
    for (const Candidate &c : matches) {
        const QString text = readSkinText(c.sheetPath);
        if (!text.isEmpty())
            return resolveUrls(text, QFileInfo(c.sheetPath).absolutePath());
    }
    return {};
}

void SkinManager::refresh()
{
    // Inactive yields an empty sheet, which clears any skin.
    const QString sheet = m_active ? styleSheetFor(m_name) : QString();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Setting only on a difference avoids restyling the whole application for nothing.
        if (app->styleSheet() != sheet)
            app->setStyleSheet(sheet);
    }
    // Emitted even when the sheet did not change, or when there is no QApplication.
    Q_EMIT afterChange();
}
