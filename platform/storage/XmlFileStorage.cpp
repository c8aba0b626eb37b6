/*
 * Keeps a whole settings file in memory as a tree of Node elements, guarded by one mutex.
 * loadLocked parses the file into that tree, the read and write methods walk it by backslash paths
 * split into normalized segments, and saveLocked writes it back as ISO-8859-1 through QSaveFile.
 * The *Locked methods expect m_mutex already held, and each public entry point takes it first.
 * Writes set m_modified, which autoFlush, setFileName and the destructor use to decide whether to
 * save.
 */
#include "platform/storage/XmlFileStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/common/Exception.h"

// One element: a value when it has no children, with its text as the value; otherwise a folder.
// Attributes are only carried from load to save, and names are stored decoded.
struct XmlFileStorage::Node {
    QString name;
    QString text;
    QList<QPair<QString, QString>> attributes;
    std::vector<std::unique_ptr<Node>> children;

    // Returns the first child whose name matches ignoring case, so when a file holds duplicate
    // names the earlier one wins.
    Node *child(const QString &wanted) const
    {
        for (const auto &c : children)
            if (c->name.compare(wanted, Qt::CaseInsensitive) == 0)
                return c.get();
        return nullptr;
    }
    // Any childless element is a value, an empty folder included.
    bool isValue() const { return children.empty(); }
};

namespace {

using Node = XmlFileStorage::Node;

// Qt's reader stops at longer names, so a longer one would be written and never read back.
constexpr qsizetype kMaxNameLength = 4096;

bool isNameStart(uint c)
{
    // Latin-1 only: the file is ISO-8859-1, and character references are not allowed in names.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

// Adds the characters XML allows inside a name but not first, so encodeName escapes them only at
// position 0: "1st" becomes "_x0031_st".
bool isNameChar(uint c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}

// Tab, LF and CR are the only controls allowed, and surrogates are excluded, so a lone surrogate
// from codePointAt fails here.
bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The code point at i (a lone surrogate stands for itself); len receives its UTF-16 length.
uint codePointAt(const QString &s, qsizetype i, int *len)
{
    const QChar c = s.at(i);
    // Only a high surrogate followed by a low one combines; any other surrogate is returned on its
    // own with len 1.
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *len = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    *len = 1;
    return c.unicode();
}

// The length of the _xHHHH_ or _xHHHHHHHH_ escape at i, 0 when there is none.
int escapeAt(const QString &s, qsizetype i, uint *c)
{
    if (s.at(i) != QLatin1Char('_') || i + 1 >= s.size() || s.at(i + 1) != QLatin1Char('x'))
        return 0;
    // Tries four digits, then eight: "_x0041_" gives 0x41 and returns 7, and "_x0001F600_" gives
    // 0x1F600 and returns 11.
    for (const int digits : {4, 8}) {
        if (i + 2 + digits >= s.size() || s.at(i + 2 + digits) != QLatin1Char('_'))
            continue;
        bool hex = true;
        for (int k = 0; k < digits; ++k)
            hex = hex && isHex(s.at(i + 2 + k));
        if (!hex)
            continue;
        *c = s.mid(i + 2, digits).toUInt(nullptr, 16);
        // An eight-digit value above U+10FFFF is no code point, so the text counts as literal and
        // 0 is returned.
        if (*c <= 0x10FFFF)
            return digits + 3;
    }
    return 0;
}

QString hexDigits(uint c, int width)
{
    return QString::number(c, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

QString normalizeName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    return n;
}

// SkipEmptyParts drops leading and doubled backslashes, so \A\\B yields the folders A and B.
QStringList folderSegments(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString &s : segments)
        s = normalizeName(s);
    return segments;
}

// The last segment names the value, even when empty; the rest are folders.
void splitValuePath(const QString &path, QStringList *folders, QString *name)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    *name = normalizeName(path.mid(slash + 1));
    *folders = slash < 0 ? QStringList() : folderSegments(path.left(slash));
}

QString displayFile(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Emits ISO-8859-1 bytes: code points up to 0xFF as one byte, higher ones as decimal references,
// so U+20AC becomes &#8364;.
void appendEscaped(QByteArray &out, const QString &s, bool attribute)
{
    for (qsizetype i = 0; i < s.size();) {
        int len = 1;
        const uint c = codePointAt(s, i, &len);
        i += len;
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\r':
            out += "&#13;";
            continue; // a raw CR would be read back as LF
        default:
            break;
        }
        // In attributes, quote, LF and tab are also escaped, because a reader normalizes raw
        // newlines and tabs in attribute values to spaces.
        if (attribute) {
            if (c == '"') {
                out += "&quot;";
                continue;
            }
            if (c == '\n') {
                out += "&#10;";
                continue;
            }
            if (c == '\t') {
                out += "&#9;";
                continue;
            }
        }
        if (c <= 0xFF)
            out += char(c);
        else
            out += "&#" + QByteArray::number(c) + ';';
    }
}

// encodeName leaves only Latin-1 characters unescaped, so toLatin1 loses nothing.
QByteArray nameBytes(const QString &name)
{
    return XmlFileStorage::encodeName(name).toLatin1();
}

// A Latin-1 attribute name is written exactly as it was read, unescaped; only a name holding a
// wider character goes through encodeName.
QByteArray attributeNameBytes(const QString &name)
{
    for (const QChar c : name)
        if (c.unicode() > 0xFF)
            return nameBytes(name);
    return name.toLatin1();
}

// Writes one element per line, indented two spaces per level; the root takes the name passed in,
// and children take their stored names.
void serializeNode(QByteArray &out, const Node &node, const QString &name, int depth)
{
    const QByteArray indent(depth * 2, ' ');
    const QByteArray tag = nameBytes(name);
    // A name read from a file of another tool may grow when escaped; it must still read back.
    if (tag.size() > kMaxNameLength)
        throw Exception(QStringLiteral("O nome \"%1...\" é longo demais para o arquivo.").arg(name.left(60)));
    out += indent + '<' + tag;
    for (const auto &a : node.attributes) {
        out += ' ' + attributeNameBytes(a.first) + "=\"";
        appendEscaped(out, a.second, true);
        out += '"';
    }
    // A childless element with empty text is written self-closed and reads back as an empty value.
    if (node.children.empty()) {
        if (node.text.isEmpty()) {
            out += "/>\n";
            return;
        }
        out += '>';
        appendEscaped(out, node.text, false);
        out += "</" + tag + ">\n";
        return;
    }
    // Newlines and indentation between children become text that load clears again, because it
    // belongs to a folder.
    out += ">\n";
    for (const auto &c : node.children)
        serializeNode(out, *c, c->name, depth + 1);
    out += indent + "</" + tag + ">\n";
}

// Walks code points, so a proper surrogate pair passes while a lone surrogate, NUL or other
// control throws, naming it, for example, as U+0001.
void checkStorable(const QString &path, const QString &value)
{
    for (qsizetype i = 0; i < value.size();) {
        int len = 1;
        const uint c = codePointAt(value, i, &len);
        i += len;
        if (!isXmlChar(c))
            throw Exception(QStringLiteral("A configuração \"%1\" não pode ser gravada: o texto contém o caractere "
                                           "U+%2, que um arquivo XML não comporta.")
                                .arg(path, hexDigits(c, 4)));
    }
}

// With kMaxDepth 256, at most 254 folders fit: root, 254 folders and the value make the 256 levels
// that load accepts.
void checkNames(const QString &path, const QStringList &folders, const QString &name)
{
    // The root, the folders and the value: one element each.
    if (folders.size() + 2 > XmlFileStorage::kMaxDepth)
        throw Exception(QStringLiteral("A configuração \"%1\" não pode ser gravada: o caminho tem mais de %2 níveis.")
                            .arg(path.left(200))
                            .arg(XmlFileStorage::kMaxDepth - 1));
    QStringList all = folders;
    all << name;
    // Names are measured encoded: 600 characters that each need a seven-character escape grow to
    // 4,200 and are refused.
    for (const QString &segment : std::as_const(all))
        if (XmlFileStorage::encodeName(segment).size() > kMaxNameLength)
            throw Exception(QStringLiteral("A configuração \"%1...\" não pode ser gravada: o nome \"%2...\" é longo "
                                           "demais para o arquivo (mais de %3 caracteres, contando cada caractere "
                                           "especial como 7).")
                                .arg(path.left(60), segment.left(60))
                                .arg(kMaxNameLength));
}

QString notPlainFileMessage(const QString &fileName, const char *action, bool link)
{
    return QStringLiteral("O arquivo de configurações \"%1\" não pode ser %2: %3.")
        .arg(displayFile(fileName), QString::fromUtf8(action),
             link ? QStringLiteral("é um link simbólico") : QStringLiteral("não é um arquivo comum"));
}

// Settings are read and written only as plain files: never through a link, and never a
// device or a FIFO, which could replace what they point at or block the program.
void checkPlainOrMissing(const QString &fileName, const char *action)
{
    // lstat does not follow a final link, so a link shows as S_ISLNK. A failed lstat, such as for
    // a missing file, lets the caller go on and report its own error.
    struct stat st;
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode))
        throw Exception(notPlainFileMessage(fileName, action, S_ISLNK(st.st_mode)));
}

} // namespace

bool XmlFileStorage::isPlainFileOrMissing(const QString &fileName)
{
    struct stat st;
    return ::lstat(QFile::encodeName(fileName).constData(), &st) != 0 || S_ISREG(st.st_mode);
}

// Records how many exceptions were unwinding at construction, so the destructor can tell whether a
// newer one is unwinding now.
XmlFileStorage::XmlFileStorage(QObject *parent)
    : QObject(parent),
      m_root(std::make_unique<Node>()),
      m_rootName(QStringLiteral("MainRoot")),
      m_uncaughtAtCreation(std::uncaught_exceptions())
{}

XmlFileStorage::~XmlFileStorage()
{
    QMutexLocker lock(&m_mutex);
    if (!m_modified || m_readOnly || m_fileName.isEmpty())
        return;
    // Destroyed by an error: the changes belong to work that failed and must not be kept.
    if (std::uncaught_exceptions() > m_uncaughtAtCreation)
        return;
    // Errors are logged and swallowed, because an exception escaping a destructor terminates the
    // program.
    try {
        saveLocked();
    } catch (const Exception &e) {
        qWarning("%s", qUtf8Printable(e.message()));
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

// Copies allowed characters and turns each other code point into _xHHHH_, or _xHHHHHHHH_ above
// U+FFFF. For example, "a_x1" becomes "a_x005F_x1", so decodeName gives back "a_x1".
QString XmlFileStorage::encodeName(const QString &name)
{
    // An empty string is no valid XML name; _x0000_ is the one string decodeName maps back to
    // empty.
    if (name.isEmpty())
        return QStringLiteral("_x0000_");
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        int len = 1;
        const uint c = codePointAt(name, i, &len);
        // "_" before "x" and a hex digit would read back as the start of an escape.
        const bool escapesUnderscore =
            c == '_' && i + 2 < name.size() && name.at(i + 1) == QLatin1Char('x') && isHex(name.at(i + 2));
        const bool plain = !escapesUnderscore && (i == 0 ? isNameStart(c) : isNameChar(c));
        if (plain)
            out += QChar(char16_t(c));
        else
            out += QLatin1String("_x") + hexDigits(c, c > 0xFFFF ? 8 : 4) + QLatin1Char('_');
        i += len;
    }
    return out;
}

// Replaces each well-formed escape with its character and copies everything else, so a name
// without escapes passes through unchanged.
QString XmlFileStorage::decodeName(const QString &encoded)
{
    if (encoded == QLatin1String("_x0000_"))
        return QString();
    QString out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size();) {
        uint c = 0;
        const int consumed = escapeAt(encoded, i, &c);
        if (consumed == 0) {
            out += encoded.at(i++);
            continue;
        }
        if (c > 0xFFFF) {
            const char32_t cp = c;
            out += QString::fromUcs4(&cp, 1);
        } else {
            out += QChar(char16_t(c));
        }
        i += consumed;
    }
    return out;
}

void XmlFileStorage::setRootName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_rootName = normalizeName(name);
}

QString XmlFileStorage::rootName() const
{
    QMutexLocker lock(&m_mutex);
    return m_rootName;
}

void XmlFileStorage::setFileName(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    if (fileName == m_fileName)
        return;
    // Pending changes go to the old file first; if that save throws, the name and the tree stay as
    // they were.
    if (m_modified && !m_readOnly && !m_fileName.isEmpty())
        saveLocked();
    m_fileName = fileName;
    // The tree is reset before loading, so a failed load leaves the storage empty with loadFailed
    // set.
    m_root = std::make_unique<Node>();
    m_modified = false;
    m_loadFailed = false;
    // QFileInfo::exists is false for a dangling link; loading it anyway makes loadLocked refuse
    // the link with an error instead of starting empty.
    if (!fileName.isEmpty() && (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink()))
        loadLocked();
}

QString XmlFileStorage::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

void XmlFileStorage::load()
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
}

void XmlFileStorage::loadLocked()
{
    // m_loadFailed is cleared only on success, so every throw below leaves an empty tree marked as
    // failed.
    m_root = std::make_unique<Node>();
    m_modified = false;
    m_loadFailed = true;
    if (m_fileName.isEmpty())
        throw Exception(QStringLiteral("Nenhum arquivo de configurações foi indicado."));
    // Refuses an existing file that is not plain; a missing file passes here and is reported by
    // open as ENOENT.
    checkPlainOrMissing(m_fileName, "lido");
    // Opened without following a link and without waiting on a FIFO planted after the check.
    const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            throw Exception(
                QStringLiteral("O arquivo de configurações \"%1\" não existe.").arg(displayFile(m_fileName)));
        if (errno == ELOOP)
            throw Exception(notPlainFileMessage(m_fileName, "lido", true));
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" não pôde ser lido: %2.")
                            .arg(displayFile(m_fileName), QString::fromLocal8Bit(strerror(errno))));
    }
    struct stat st;
    // fstat checks the file actually opened, in case the path changed between lstat and open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Exception(notPlainFileMessage(m_fileName, "lido", false));
    }
    // With AutoCloseHandle, QFile owns fd once open succeeds; before that, the descriptor is
    // closed by hand.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" não pôde ser lido: %2.")
                            .arg(displayFile(m_fileName), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" não pôde ser lido: %2.")
                            .arg(displayFile(m_fileName), file.errorString()));
    if (bytes.trimmed().isEmpty()) {
        // An empty file holds no settings; nothing is lost by starting from none.
        m_loadFailed = false;
        return;
    }

    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    std::unique_ptr<Node> root;
    // The elements not yet closed, innermost last; root and the parents own the nodes, and open
    // holds only raw pointers.
    std::vector<Node *> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<Node>();
            // Names are decoded, then normalized, so a space or _x0020_ in the file both match an
            // underscore in a path.
            node->name = normalizeName(decodeName(reader.qualifiedName().toString()));
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes)
                node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            Node *raw = node.get();
            // open.size() is the depth of the parent, so the element on level 257 throws before it
            // is attached.
            if (int(open.size()) >= kMaxDepth)
                throw Exception(QStringLiteral("O arquivo de configurações \"%1\" está danificado: os elementos estão "
                                               "aninhados em mais de %2 níveis (linha %3).")
                                    .arg(displayFile(m_fileName))
                                    .arg(kMaxDepth)
                                    .arg(reader.lineNumber()));
            if (open.empty())
                root = std::move(node);
            else
                open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        // Consecutive text pieces are concatenated, whitespace included; text outside the root is
        // ignored.
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back()->text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // Text between child elements is layout, not a value.
            if (!open.back()->children.empty())
                open.back()->text.clear();
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // A reader error, or a document with no element at all, leaves the empty tree set at the
    // start.
    if (reader.hasError() || !root)
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" está danificado: %2 (linha %3, coluna %4).")
                            .arg(displayFile(m_fileName), reader.errorString())
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber()));
    // The root's own text is always dropped, so the root never holds a value.
    root->text.clear();
    m_root = std::move(root);
    m_loadFailed = false;
}

void XmlFileStorage::save()
{
    QMutexLocker lock(&m_mutex);
    saveLocked();
}

void XmlFileStorage::saveLocked()
{
    if (m_fileName.isEmpty())
        throw Exception(QStringLiteral("Nenhum arquivo de configurações foi indicado."));
    if (m_readOnly)
        throw Exception(QStringLiteral("O arquivo de configurações \"%1\" é somente leitura e não foi gravado.")
                            .arg(displayFile(m_fileName)));
    // Refuses to write through a link or over a device or FIFO; a missing file is created.
    checkPlainOrMissing(m_fileName, "gravado");
    // The claim that the old file was kept holds because QSaveFile writes a temporary file and
    // only commit replaces the target.
    const auto failed = [this](const QString &reason) {
        return Exception(QStringLiteral("O arquivo de configurações \"%1\" não pôde ser gravado: %2. O arquivo "
                                        "anterior foi mantido.")
                             .arg(displayFile(m_fileName), reason));
    };
    QByteArray bytes;
    // Serialization errors, such as an overlong name from a loaded file, are rethrown with the
    // file name before anything is opened.
    try {
        bytes = serialize();
    } catch (const Exception &e) {
        throw failed(e.message());
    }
    QSaveFile file(m_fileName);
    // Unbuffered, so a full disk fails the write itself instead of a flush nobody checks.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw failed(file.errorString());
    // Cleared first, so a nonzero errno afterwards comes from this write or flush.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The system's reason (a full disk) says more than the device's.
        const QString reason = errno ? QString::fromLocal8Bit(strerror(errno)) : file.errorString();
        file.cancelWriting();
        throw failed(reason);
    }
    // commit renames the temporary file over the target, and only then are the flags cleared.
    if (!file.commit())
        throw failed(file.errorString());
    m_modified = false;
    m_loadFailed = false;
}

// The declared ISO-8859-1 matches appendEscaped and nameBytes, which emit only bytes up to 0xFF.
QByteArray XmlFileStorage::serialize() const
{
    QByteArray out;
    out.reserve(4096);
    out += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
    serializeNode(out, *m_root, m_rootName, 0);
    return out;
}

bool XmlFileStorage::loadFailed() const
{
    QMutexLocker lock(&m_mutex);
    return m_loadFailed;
}

void XmlFileStorage::setReadOnly(bool readOnly)
{
    QMutexLocker lock(&m_mutex);
    m_readOnly = readOnly;
}

bool XmlFileStorage::readOnly() const
{
    QMutexLocker lock(&m_mutex);
    return m_readOnly;
}

void XmlFileStorage::setAutoFlush(bool autoFlush)
{
    QMutexLocker lock(&m_mutex);
    m_autoFlush = autoFlush;
}

bool XmlFileStorage::autoFlush() const
{
    QMutexLocker lock(&m_mutex);
    return m_autoFlush;
}

bool XmlFileStorage::isModified() const
{
    QMutexLocker lock(&m_mutex);
    return m_modified;
}

int XmlFileStorage::tag() const
{
    QMutexLocker lock(&m_mutex);
    return m_tag;
}

void XmlFileStorage::setTag(int tag)
{
    QMutexLocker lock(&m_mutex);
    m_tag = tag;
}

const Node *XmlFileStorage::findFolder(const QStringList &segments) const
{
    const Node *node = m_root.get();
    for (const QString &s : segments) {
        node = node->child(s);
        if (!node)
            return nullptr;
    }
    return node;
}

const Node *XmlFileStorage::findValue(const QString &path) const
{
    QStringList folders;
    QString name;
    splitValuePath(path, &folders, &name);
    const Node *folder = findFolder(folders);
    const Node *node = folder ? folder->child(name) : nullptr;
    return node && node->isValue() ? node : nullptr;
}

bool XmlFileStorage::valueExists(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return findValue(path) != nullptr;
}

QString XmlFileStorage::readString(const QString &path, const QString &def) const
{
    QMutexLocker lock(&m_mutex);
    const Node *node = findValue(path);
    return node ? node->text : def;
}

int XmlFileStorage::readInteger(const QString &path, int def) const
{
    QMutexLocker lock(&m_mutex);
    const Node *node = findValue(path);
    if (!node)
        return def;
    bool ok = false;
    // " 42 " reads 42; "4.2" or a number too large for int does not parse and gives -1.
    const int value = node->text.trimmed().toInt(&ok, 10);
    return ok ? value : -1;
}

bool XmlFileStorage::readBoolean(const QString &path, bool def) const
{
    QMutexLocker lock(&m_mutex);
    const Node *node = findValue(path);
    if (!node)
        return def;
    const QString t = node->text.trimmed();
    for (const char *yes : {"TRUE", "YES", "Y"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *no : {"FALSE", "NO", "N"})
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    // Other text must parse as a finite non-zero number: "2" and "-0.5" are true, while "0" and
    // infinity are false.
    bool ok = false;
    const double number = t.toDouble(&ok);
    return ok && std::isfinite(number) && number != 0;
}

double XmlFileStorage::readFloat(const QString &path, double def) const
{
    QMutexLocker lock(&m_mutex);
    const Node *node = findValue(path);
    if (!node)
        return def;
    QString t = node->text.trimmed();
    bool ok = false;
    double value = t.toDouble(&ok);
    // A comma is tried as the decimal separator only when the text has no point, so "3,5" reads
    // 3.5.
    if (!ok && !t.contains(QLatin1Char('.')))
        value = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : def;
}

QDateTime XmlFileStorage::readDateTime(const QString &path, const QDateTime &def) const
{
    QMutexLocker lock(&m_mutex);
    const Node *node = findValue(path);
    if (!node)
        return def;
    const QString t = node->text.trimmed();
    // Tries the ISO form that writeDateTime emits first, then the same layout with a space instead
    // of T.
    QDateTime value = QDateTime::fromString(t, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.isValid() ? value : def;
}

void XmlFileStorage::writeText(const QString &path, const QString &text)
{
    // Text and names are checked before the lock is taken and before the tree changes, so a
    // refused write changes nothing.
    checkStorable(path, text);
    QStringList folders;
    QString name;
    splitValuePath(path, &folders, &name);
    checkNames(path, folders, name);

    QMutexLocker lock(&m_mutex);
    // Conflicts are found on existing elements, before anything is created.
    Node *node = m_root.get();
    for (const QString &s : folders) {
        Node *next = node->child(s);
        if (!next) {
            node->children.push_back(std::make_unique<Node>());
            next = node->children.back().get();
            next->name = s;
        } else if (next->isValue() && !next->text.isEmpty()) {
            throw Exception(QStringLiteral("A configuração \"%1\" não pode ser gravada: \"%2\" já guarda um valor.")
                                .arg(path, next->name));
        }
        node = next;
    }
    Node *value = node->child(name);
    if (value && !value->isValue())
        throw Exception(
            QStringLiteral("A configuração \"%1\" não pode ser gravada: o caminho contém outras configurações.")
                .arg(path));
    // An unchanged value neither marks the storage modified nor triggers an autoFlush save.
    if (value && value->text == text)
        return;
    if (!value) {
        node->children.push_back(std::make_unique<Node>());
        value = node->children.back().get();
        value->name = name;
    }
    value->text = text;
    m_modified = true;
    // If this save throws, the change stays in memory and m_modified stays true.
    if (m_autoFlush && !m_readOnly && !m_fileName.isEmpty())
        saveLocked();
}

void XmlFileStorage::writeString(const QString &path, const QString &value)
{
    writeText(path, value);
}

void XmlFileStorage::writeInteger(const QString &path, int value)
{
    writeText(path, QString::number(value));
}

void XmlFileStorage::writeBoolean(const QString &path, bool value)
{
    writeText(path, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void XmlFileStorage::writeFloat(const QString &path, double value)
{
    writeText(path, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void XmlFileStorage::writeDateTime(const QString &path, const QDateTime &value)
{
    writeText(path,
              value.isValid() ? value.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) : QString());
}

void XmlFileStorage::deleteValue(const QString &path)
{
    QStringList folders;
    QString name;
    splitValuePath(path, &folders, &name);
    QMutexLocker lock(&m_mutex);
    Node *folder = const_cast<Node *>(findFolder(folders));
    if (!folder)
        return;
    for (auto it = folder->children.begin(); it != folder->children.end(); ++it) {
        // The first case-insensitive match is removed, value or folder; a missing path changes
        // nothing and does not mark the storage modified.
        if ((*it)->name.compare(name, Qt::CaseInsensitive) == 0) {
            folder->children.erase(it);
            m_modified = true;
            if (m_autoFlush && !m_readOnly && !m_fileName.isEmpty())
                saveLocked();
            return;
        }
    }
}

// Unlike reads, the whole path counts as folders, so A\B lists the contents of B, in stored order,
// with values and folders mixed.
QStringList XmlFileStorage::childNames(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    if (const Node *folder = findFolder(folderSegments(path)))
        for (const auto &c : folder->children)
            names << c->name;
    return names;
}
