#include "platform/db/ClientDataSet.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <sqlite3.h>
#include <thread>
#include <vector>

#include "platform/common/Exception.h"
#include "platform/common/VariantTypes.h"
#include "platform/db/Connection.h"
#include "platform/db/JetSemantics.h"
#include "platform/db/JetShim.h"

namespace {

// Marks a reading under way for as long as it runs, however it ends.
struct ReadingFlag {
    bool &flag;
    explicit ReadingFlag(bool &f) : flag(f) { flag = true; }
    ~ReadingFlag() { flag = false; }
};

// The grid and index order: NULL first, numbers before text and numerically, text by the
// same case-insensitive rule as the catalogue's NOCASE collation.
int compareCells(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const bool anum = IsNumberVariant(a), bnum = IsNumberVariant(b);
    if (anum && bnum) {
        if (IsIntegerVariant(a) && IsIntegerVariant(b)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (anum != bnum)
        return anum ? -1 : 1;
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()),
                                *static_cast<const QString *>(b.constData()), Qt::CaseInsensitive);
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

int findName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A record is its cells one after another, each a tag byte and its payload: NULL has none, an
// integer its significant bytes, a real 8, a short text its UTF-8 bytes with the length in the
// tag, a long text or a blob a 4-byte length and the bytes. No QVariant and no QString per cell:
// a copy of many rows costs little more than the bytes sqlite hands over.
enum Tag : uchar {
    TagNull = 0,
    TagInteger = 1 /* to 8: its bytes */,
    TagReal = 9,
    TagBlob = 10,
    TagLongText = 11,
    TagShortText = 12
};
constexpr int kMaxShortText = 255 - TagShortText;

// A cell's bytes into the row store through the library's memcpy: where the compiler knows a
// short text's length is bounded it inlines the copy as "rep movs", whose start alone costs
// more than the copy of a few bytes.
[[gnu::noinline]] void copyBytes(char *to, const void *from, size_t n)
{
    std::memcpy(to, from, n);
}

struct Cell {
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    qlonglong i = 0;
    double d = 0;
    const char *p = nullptr;
    int n = 0;
};

quint32 readLength(const char *at)
{
    quint32 n;
    std::memcpy(&n, at, sizeof n);
    return n;
}

const char *skipCell(const char *at)
{
    const uchar tag = uchar(*at++);
    if (tag >= TagShortText)
        return at + (tag - TagShortText);
    if (tag == TagNull)
        return at;
    if (tag < TagReal)
        return at + tag;
    if (tag == TagReal)
        return at + sizeof(double);
    return at + sizeof(quint32) + readLength(at);
}

Cell decodeCell(const char *at)
{
    Cell c;
    const uchar tag = uchar(*at++);
    if (tag >= TagShortText) {
        c.kind = Cell::Text;
        c.p = at;
        c.n = tag - TagShortText;
    } else if (tag == TagNull) {
    } else if (tag < TagReal) {
        quint64 u = 0;
        for (int k = 0; k < tag; ++k)
            u |= quint64(uchar(at[k])) << (8 * k);
        const int shift = 64 - 8 * tag;
        c.kind = Cell::Integer;
        c.i = shift > 0 ? qlonglong(u << shift) >> shift : qlonglong(u);
    } else if (tag == TagReal) {
        c.kind = Cell::Real;
        std::memcpy(&c.d, at, sizeof c.d);
    } else {
        c.kind = tag == TagBlob ? Cell::Blob : Cell::Text;
        c.n = int(readLength(at));
        c.p = at + sizeof(quint32);
    }
    return c;
}

QVariant toVariant(const Cell &c)
{
    switch (c.kind) {
    case Cell::Null:
        return QVariant();
    case Cell::Integer:
        return QVariant(c.i);
    case Cell::Real:
        return QVariant(c.d);
    case Cell::Text:
        return QVariant(QString::fromUtf8(c.p, c.n));
    case Cell::Blob:
        return QVariant(QByteArray(c.p, c.n));
    }
    return QVariant();
}

} // namespace

// Blocks that the rows of closed datasets gave back, for the next rows to be written into: a
// search run again, or the first one of a new window, then touches no fresh memory, which costs
// more than reading the rows. At most 8 MB are kept. Shared by every thread.
class BlockPool {
public:
    static constexpr size_t Kept = 128;

    std::unique_ptr<char[]> take(size_t size)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_blocks.empty()) {
                std::unique_ptr<char[]> block = std::move(m_blocks.back());
                m_blocks.pop_back();
                return block;
            }
        }
        return std::unique_ptr<char[]>(new char[size]);
    }

    void give(std::unique_ptr<char[]> block)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_blocks.size() < Kept)
            m_blocks.push_back(std::move(block));
    }

    // The record starts of large results, with their room: at most two lists of up to a
    // million records (16 MB) are kept. Smaller ones cost little to grow.
    static constexpr size_t KeptStartsMin = 16 * 1024, KeptStartsMax = 1024 * 1024;

    // The smallest kept list with room for at least n records, emptied; an empty one without
    // room when there is none.
    std::vector<const char *> takeStarts(size_t n)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto best = m_starts.end();
        for (auto it = m_starts.begin(); it != m_starts.end(); ++it)
            if (it->capacity() >= n && (best == m_starts.end() || it->capacity() < best->capacity()))
                best = it;
        if (best == m_starts.end())
            return {};
        std::vector<const char *> starts = std::move(*best);
        m_starts.erase(best);
        starts.clear();
        return starts;
    }

    void giveStarts(std::vector<const char *> starts)
    {
        if (starts.capacity() < KeptStartsMin || starts.capacity() > KeptStartsMax)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_starts.size() < 2)
            m_starts.push_back(std::move(starts));
    }

    // Never destroyed: rows may still be freed while the program ends.
    static BlockPool &instance()
    {
        static BlockPool *pool = new BlockPool;
        return *pool;
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::vector<const char *>> m_starts;
};

// Records in large blocks, so a copy of many rows makes few allocations and no moves. A record is
// written straight into its block; one that does not fit moves whole to a new block.
struct ClientDataSet::Rows {
    static constexpr size_t BlockSize = 64 * 1024;
    std::vector<const char *> records;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<size_t> sizes; // of each of blocks
    char *record = nullptr;    // start of the record being written
    char *free = nullptr;
    size_t left = 0;

    void beginRecord() { record = free; }
    void endRecord()
    {
        if (records.size() == records.capacity())
            reserveStarts();
        records.push_back(record);
    }

    // Room for twice the records read so far: a list the rows of a closed dataset gave back
    // where one is large enough, so a search run again grows none and touches no fresh memory.
    [[gnu::noinline]] void reserveStarts()
    {
        const size_t wanted = std::max<size_t>(1024, records.size() * 2);
        std::vector<const char *> kept = BlockPool::instance().takeStarts(wanted);
        if (kept.capacity() >= wanted) {
            kept.insert(kept.end(), records.cbegin(), records.cend());
            records.swap(kept);
            BlockPool::instance().giveStarts(std::move(kept));
        } else {
            records.reserve(wanted);
        }
    }

    // Room for n more bytes of the record being written.
    char *room(size_t n)
    {
        if (n > left)
            grow(n);
        char *p = free;
        free += n;
        left -= n;
        return p;
    }

    // A new block for the record being written and n more bytes.
    [[gnu::noinline]] void grow(size_t n)
    {
        const size_t written = size_t(free - record);
        const size_t size = std::max(BlockSize, written + n);
        std::unique_ptr<char[]> block =
            size == BlockSize ? BlockPool::instance().take(size) : std::unique_ptr<char[]>(new char[size]);
        if (written > 0)
            std::memcpy(block.get(), record, written);
        record = block.get();
        free = record + written;
        left = size - written;
        blocks.push_back(std::move(block));
        sizes.push_back(size);
    }

    void putTag(uchar tag) { *room(1) = char(tag); }

    void putInteger(qlonglong v)
    {
        int n = 1;
        while (n < 8 && (v < -(qlonglong(1) << (8 * n - 1)) || v >= (qlonglong(1) << (8 * n - 1))))
            ++n;
        char *p = room(size_t(1 + n));
        *p++ = char(TagInteger - 1 + n);
        const quint64 u = quint64(v);
        for (int k = 0; k < n; ++k)
            p[k] = char(u >> (8 * k));
    }

    void putReal(double d)
    {
        char *p = room(1 + sizeof d);
        *p = char(TagReal);
        std::memcpy(p + 1, &d, sizeof d);
    }

    void putText(const void *text, int n)
    {
        if (n > kMaxShortText) {
            putSized(TagLongText, text, n);
            return;
        }
        char *p = room(size_t(1 + n));
        *p = char(TagShortText + n);
        if (n > 0)
            copyBytes(p + 1, text, size_t(n));
    }

    void putSized(uchar tag, const void *data, int n)
    {
        const quint32 length = quint32(n);
        char *p = room(1 + sizeof length + size_t(n));
        *p = char(tag);
        std::memcpy(p + 1, &length, sizeof length);
        if (n > 0)
            copyBytes(p + 1 + sizeof length, data, size_t(n));
    }

    ~Rows()
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            if (sizes[i] == BlockSize)
                BlockPool::instance().give(std::move(blocks[i]));
        BlockPool::instance().giveStarts(std::move(records));
    }

    const char *at(int record, int field) const
    {
        const char *p = records[size_t(record)];
        for (int f = 0; f < field; ++f)
            p = skipCell(p);
        return p;
    }
};

ClientDataSet::ClientDataSet(QObject *parent) : QAbstractTableModel(parent)
{
    m_fetchTimer.setInterval(0);
    connect(&m_fetchTimer, &QTimer::timeout, this, &ClientDataSet::fetchSlice);
}

ClientDataSet::~ClientDataSet()
{
    endFetch();
}

void ClientDataSet::setConnection(Connection *connection)
{
    m_connection = connection;
}

Connection *ClientDataSet::connection() const
{
    return m_connection;
}

QString ClientDataSet::label() const
{
    return objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
}

void ClientDataSet::fail(const QString &text) const
{
    throw Exception(label() + text);
}

void ClientDataSet::checkActive() const
{
    if (!m_active)
        fail(QStringLiteral("Operação não permitida com o conjunto de dados fechado."));
}

void ClientDataSet::checkCurrent() const
{
    checkActive();
    if (m_pos < 0)
        fail(QStringLiteral("Não há registro atual."));
}

// ---- parameters

void ClientDataSet::setCommandText(const QString &sql)
{
    m_commandText = sql;
    fetchParams();
}

void ClientDataSet::fetchParams()
{
    const QList<Param> previous = m_params;
    m_params.clear();
    m_paramUses.clear();
    const QString &s = m_commandText;
    const int n = s.size();
    QString out;
    out.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        // Quoted text, quoted names and comments are copied as they are.
        int end = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            end = i + 1;
            while (end < n) {
                if (s.at(end) == c) {
                    if (end + 1 < n && s.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == QLatin1Char('[')) {
            const int e = s.indexOf(QLatin1Char(']'), i + 1);
            end = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            const int e = s.indexOf(QLatin1Char('\n'), i);
            end = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int e = s.indexOf(QLatin1String("*/"), i + 2);
            end = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && s.at(i + 1) == QLatin1Char(':')) {
            end = i + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && (s.at(i + 1).isLetter() || s.at(i + 1) == QLatin1Char('_'))) {
            int e = i + 1;
            while (e < n && (s.at(e).isLetterOrNumber() || s.at(e) == QLatin1Char('_')))
                ++e;
            const QString name = s.mid(i + 1, e - i - 1);
            int index = -1;
            for (int k = 0; k < m_params.size(); ++k)
                if (m_params.at(k).name.compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                Param p {name, QVariant()};
                for (const Param &old : previous)
                    if (old.name.compare(name, Qt::CaseInsensitive) == 0)
                        p.value = old.value;
                index = int(m_params.size());
                m_params.append(p);
            }
            m_paramUses.append(index);
            out += QLatin1Char('?');
            i = e;
            continue;
        }
        if (end > i) {
            out += QStringView(s).mid(i, end - i);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    m_preparedText = out;
}

QStringList ClientDataSet::paramNames() const
{
    QStringList names;
    for (const Param &p : m_params)
        names << p.name;
    return names;
}

void ClientDataSet::setParam(const QString &name, const QVariant &value)
{
    for (Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    fail(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name));
}

QVariant ClientDataSet::param(const QString &name) const
{
    for (const Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    fail(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name));
}

// ---- opening and closing

void ClientDataSet::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

namespace {

// The rows wanted before open() returns: a screenful of any grid, and the first row, which tells
// an empty result from one that has rows.
constexpr int kFirstRows = 128;
// What a grid asks for when it scrolls to the rows read so far.
constexpr int kMoreRows = 1024;
// One slice of reading from the event loop: short enough that typing and painting go on.
constexpr qint64 kSliceNs = 8 * 1000 * 1000;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The statement with an ORDER BY on these result columns, or empty when it cannot take one:
// not a select, or one with its own ORDER BY or LIMIT. Quoted text, names in quotes or brackets,
// comments and parenthesised parts are passed over; a ";" ends the statement.
QString withOrderBy(const QString &sql, const QList<std::pair<int, bool>> &columns)
{
    const int n = int(sql.size());
    int depth = 0;
    int end = n;
    QStringList words;
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            int e = i + 1;
            while (e < n && !(sql.at(e) == c && (e + 1 >= n || sql.at(e + 1) != c)))
                e += sql.at(e) == c ? 2 : 1;
            i = e + 1;
        } else if (c == QLatin1Char('[')) {
            const int e = sql.indexOf(QLatin1Char(']'), i + 1);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int e = sql.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (c == QLatin1Char(';') && depth == 0) {
            end = i;
            break;
        } else if (isWordChar(c)) {
            int e = i;
            while (e < n && isWordChar(sql.at(e)))
                ++e;
            if (depth == 0)
                words << sql.mid(i, e - i).toLower();
            i = e;
        } else {
            ++i;
        }
    }
    if (words.isEmpty() || (words.first() != QLatin1String("select") && words.first() != QLatin1String("with"))
        || words.contains(QLatin1String("order")) || words.contains(QLatin1String("limit")))
        return QString();
    // The same collation as the catalogue's text columns, so the rows come in the order a sort
    // here would give them, and an index on a column serves it.
    // On a line of its own: the statement may end in a comment.
    QString out = sql.left(end) + QStringLiteral("\nORDER BY ");
    for (int k = 0; k < columns.size(); ++k) {
        if (k > 0)
            out += QStringLiteral(", ");
        out += QString::number(columns.at(k).first + 1) + QStringLiteral(" COLLATE NOCASE");
        if (columns.at(k).second)
            out += QStringLiteral(" DESC");
    }
    return out;
}

} // namespace

struct ClientDataSet::Fetch {
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt {nullptr, sqlite3_finalize};
    sqlite3 *handle = nullptr;
    int fields = 0;
    QString text; // as prepared, parameters as "?"
};

// The rest of a result, read on a connection of its own by a thread of its own at full speed:
// the catalogue's read lock is held while rows are read, never while the event loop runs, so
// another copy of the program that saves waits for moments, not for a list the user scrolls.
// The thread writes records into blocks of its own and hands them over; the dataset takes them
// from the event loop, or waits for them where it needs a row now.
struct ClientDataSet::Reader {
    sqlite3 *db = nullptr; // closed by the thread as soon as the last row is read
    std::unique_ptr<Fetch> fetch;
    std::thread thread;
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::condition_variable arrived;
    // Under mutex: what was read and not taken yet, and how the reading ended.
    std::vector<const char *> records;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<size_t> sizes;
    bool done = false;
    bool tooMany = false;
    int code = SQLITE_OK;
    QString failure;
    bool told = false; // a take is on its way to the dataset's thread

    ~Reader()
    {
        if (thread.joinable()) {
            stop = true;
            interrupt();
            thread.join();
        }
        fetch.reset();
        if (db)
            sqlite3_close(db);
        for (size_t i = 0; i < blocks.size(); ++i)
            if (sizes[i] == Rows::BlockSize)
                BlockPool::instance().give(std::move(blocks[i]));
    }

    void interrupt()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (db)
            sqlite3_interrupt(db);
    }
};

void ClientDataSet::setOpenOrder(const QString &fields, bool descending)
{
    m_openOrder = fields;
    m_openDescending = descending;
}

void ClientDataSet::open()
{
    if (m_active)
        return;
    if (beforeOpen)
        beforeOpen();
    if (!m_connection || !m_connection->connected())
        fail(QStringLiteral("A conexão com o banco de dados não está aberta."));
    if (m_commandText.trimmed().isEmpty())
        fail(QStringLiteral("Nenhum comando SQL foi indicado."));

    std::unique_ptr<Fetch> fetch = prepare(m_preparedText);
    QStringList names;
    for (int f = 0; f < fetch->fields; ++f)
        names.append(QString::fromUtf8(sqlite3_column_name(fetch->stmt.get(), f)));

    beginResetModel();
    m_fieldNames = names;
    QList<SortKey> keys;
    try {
        keys = currentKeys();
        if (keys.isEmpty() && !m_openOrder.isEmpty()) {
            try {
                keys = keysFor(m_openOrder, m_openDescending);
            } catch (const Exception &) {
                // A field this query lacks: its rows come as the statement gives them.
            }
        }
    } catch (...) {
        m_fieldNames.clear();
        endResetModel();
        throw;
    }
    m_naturalKeys.clear();
    if (!keys.isEmpty()) {
        QList<std::pair<int, bool>> columns;
        for (const SortKey &k : std::as_const(keys))
            columns.append({k.field, k.descending});
        const QString ordered = withOrderBy(m_preparedText, columns);
        if (!ordered.isEmpty()) {
            try {
                fetch = prepare(ordered);
                m_naturalKeys = keys;
            } catch (const Exception &) {
                // A statement that takes no ORDER BY after all: sorted here instead.
            }
        }
    }
    m_rows = std::make_unique<Rows>();
    m_recordCount = 0;
    m_natural = true;
    m_order.clear();
    m_fetch = std::move(fetch);
    m_readerTried = false;
    m_active = true;
    m_opening = true;
    try {
        // Sorting here needs every row; an order the statement gives needs only the first.
        readRows(m_naturalKeys == keys ? kFirstRows : std::numeric_limits<int>::max(), -1);
        m_opening = false;
    } catch (...) {
        m_opening = false;
        m_active = false;
        m_fetch.reset();
        m_fieldNames.clear();
        m_rows.reset();
        m_recordCount = 0;
        endResetModel();
        throw;
    }
    if (!(m_naturalKeys == keys))
        sortOrder(keys);
    updateColumns();
    m_pos = m_recordCount > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_recordCount == 0;
    // A view that asks for more rows while it hears of the reset gets them from the event loop,
    // not as a change inside this one.
    m_opening = true;
    endResetModel();
    m_opening = false;
    if (m_fetch || m_reader) {
        // The rest while the user reads; a write on the connection or its closing wants the
        // statement ended first.
        m_connectionChanges = connect(
            m_connection, &Connection::aboutToChange, this, [this] { fetchAll(); }, Qt::DirectConnection);
        if (m_fetch)
            m_fetchTimer.start();
    }
    emit currentChanged();
    if (afterOpen)
        afterOpen();
}

void ClientDataSet::close()
{
    if (!m_active)
        return;
    beginResetModel();
    endFetch();
    m_active = false;
    m_fieldNames.clear();
    m_rows.reset();
    m_order.clear();
    m_order.squeeze();
    m_natural = true;
    m_naturalKeys.clear();
    m_columns.clear();
    m_recordCount = 0;
    m_pos = -1;
    m_bof = m_eof = true;
    endResetModel();
    emit currentChanged();
    if (afterClose)
        afterClose();
}

void ClientDataSet::endFetch()
{
    m_fetchTimer.stop();
    disconnect(m_connectionChanges);
    m_fetch.reset();
    m_reader.reset();
}

namespace {

// Rows a reader hands over at a time at most, and how long it reads before it hands over what it has.
constexpr size_t kHandRows = 16384;
constexpr qint64 kHandNs = 4 * 1000 * 1000;

} // namespace

bool ClientDataSet::startReader()
{
    // Inside a transaction only this connection sees its changes.
    if (!m_fetch || m_connection->inTransaction() || m_connection->databaseName().isEmpty())
        return false;
    sqlite3 *own = m_fetch->handle;
    {
        // A temporary object of this connection that hides a catalogue one would be read there only.
        sqlite3_stmt *q = nullptr;
        bool hidden = true;
        if (sqlite3_prepare_v2(own,
                               "select 1 from temp.sqlite_master t where exists (select 1 from main.sqlite_master m "
                               "where m.name = t.name collate nocase)",
                               -1, &q, nullptr)
            == SQLITE_OK)
            hidden = sqlite3_step(q) != SQLITE_DONE;
        sqlite3_finalize(q);
        if (hidden)
            return false;
    }
    const QString text = m_fetch->text;
    // The catalogue's file layer, so a sort that spills keeps to the program's private folder.
    QString readerUri =
        QUrl::fromLocalFile(QFileInfo(m_connection->databaseName()).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QStringLiteral("?mode=ro");
    if (const char *layer = jet::fileLayerName())
        readerUri += QStringLiteral("&vfs=") + QLatin1String(layer);
    const QByteArray uri = readerUri.toUtf8();
    auto reader = std::make_unique<Reader>();
    if (sqlite3_open_v2(uri.constData(), &reader->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        return false;
    // Prepared, and stepped past the rows read here, while this connection still holds its read
    // lock: both statements read one state of the file, which no other program changes between.
    sqlite3_busy_timeout(reader->db, 0);
    bool writerWaits = false; // another program waits to commit until this connection lets go
    try {
        jet::installTextSemantics(reader->db);
        reader->fetch = prepareOn(reader->db, text);
    } catch (const DatabaseError &e) {
        if (!e.busy())
            return false;
        writerWaits = true;
    } catch (const Exception &) {
        // A statement on what only this connection has (a temporary table, a function of its
        // own): the rest is read here.
        return false;
    }
    sqlite3_exec(reader->db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    if (!writerWaits) {
        int rc = SQLITE_ROW;
        for (int k = 0; k < m_recordCount && rc == SQLITE_ROW; ++k)
            rc = sqlite3_step(reader->fetch->stmt.get());
        if (rc != SQLITE_ROW && (rc & 0xff) != SQLITE_BUSY)
            return false;
        writerWaits = rc != SQLITE_ROW;
    }
    sqlite3_busy_timeout(reader->db, qMax(0, m_connection->busyTimeout()));
    if (!writerWaits) {
        m_fetch.reset();
    } else {
        // The writer goes first, and the result is read anew on the reader once its commit is
        // done, as if opened again.
        beginResetModel();
        m_fetch.reset();
        m_rows = std::make_unique<Rows>();
        m_recordCount = 0;
        m_opening = true;
        try {
            if (reader->fetch)
                sqlite3_reset(reader->fetch->stmt.get());
            else
                reader->fetch = prepareOn(reader->db, text);
            m_fetch = std::move(reader->fetch);
            readRows(kFirstRows, -1);
        } catch (...) {
            m_opening = false;
            m_fetch.reset();
            endResetModel();
            close();
            throw;
        }
        m_opening = false;
        m_pos = m_recordCount > 0 ? 0 : -1;
        m_bof = true;
        m_eof = m_recordCount == 0;
        endResetModel();
        emit currentChanged();
        if (!m_fetch)
            return true;
        reader->fetch = std::move(m_fetch);
    }

    Reader *r = reader.get();
    const int nf = r->fetch->fields;
    const size_t before = size_t(m_recordCount);
    r->thread = std::thread([this, r, nf, before] {
        Rows rows;
        sqlite3_stmt *st = r->fetch->stmt.get();
        QElapsedTimer timer;
        timer.start();
        size_t read = 0;
        int result = SQLITE_ROW;
        bool tooMany = false;
        int code = SQLITE_OK;
        QString failure;
        // The last hand-over tells the end with the last rows, so none is taken as the end before them.
        const auto hand = [&](bool last) {
            bool tell;
            {
                const std::lock_guard<std::mutex> lock(r->mutex);
                if (last) {
                    r->done = true;
                    r->tooMany = tooMany;
                    r->code = code;
                    r->failure = failure;
                }
                r->records.insert(r->records.end(), rows.records.begin(), rows.records.end());
                rows.records.clear();
                // Every block but the one being written is full.
                const size_t n = last || rows.blocks.empty() ? rows.blocks.size() : rows.blocks.size() - 1;
                for (size_t i = 0; i < n; ++i) {
                    r->blocks.push_back(std::move(rows.blocks[i]));
                    r->sizes.push_back(rows.sizes[i]);
                }
                rows.blocks.erase(rows.blocks.begin(), rows.blocks.begin() + qsizetype(n));
                rows.sizes.erase(rows.sizes.begin(), rows.sizes.begin() + qsizetype(n));
                tell = !r->told;
                r->told = true;
            }
            r->arrived.notify_all();
            if (tell)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (m_reader)
                            takeRead();
                    },
                    Qt::QueuedConnection);
        };
        while (!r->stop.load(std::memory_order_relaxed)) {
            result = sqlite3_step(st);
            if (result != SQLITE_ROW)
                break;
            if (before + read >= size_t(std::numeric_limits<int>::max())) {
                tooMany = true;
                break;
            }
            copyRow(rows, st, nf);
            ++read;
            if (rows.records.size() >= kHandRows || ((read & 255) == 0 && timer.nsecsElapsed() >= kHandNs)) {
                hand(false);
                timer.restart();
            }
        }
        if (result != SQLITE_ROW && result != SQLITE_DONE && !r->stop) {
            failure = QString::fromUtf8(sqlite3_errmsg(r->db));
            code = sqlite3_errcode(r->db);
        }
        // The lock goes with the statement and the connection, before the rows are handed over.
        r->fetch.reset();
        {
            const std::lock_guard<std::mutex> lock(r->mutex);
            sqlite3_close(r->db);
            r->db = nullptr;
        }
        hand(true);
    });
    m_reader = std::move(reader);
    return true;
}

// What the reader handed over joins the rows; the grid hears of them. True when rows came or
// the reading ended. The end of a failed reading closes the dataset and throws.
bool ClientDataSet::takeRead()
{
    if (!m_reader || m_reading)
        return false;
    const ReadingFlag reading(m_reading);
    Reader &r = *m_reader;
    std::vector<const char *> records;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<size_t> sizes;
    bool done, tooMany;
    int code;
    QString failure;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        records.swap(r.records);
        blocks.swap(r.blocks);
        sizes.swap(r.sizes);
        done = r.done;
        tooMany = r.tooMany;
        code = r.code;
        failure = r.failure;
        r.told = false;
    }
    Rows &rows = *m_rows;
    for (size_t i = 0; i < blocks.size(); ++i) {
        rows.blocks.push_back(std::move(blocks[i]));
        rows.sizes.push_back(sizes[i]);
    }
    const int before = m_recordCount;
    rows.records.insert(rows.records.end(), records.begin(), records.end());
    announceRows(before);
    if (!done)
        return m_recordCount > before;
    endFetch();
    if (tooMany || code != SQLITE_OK) {
        close();
        readingFailed(tooMany, code, failure);
    }
    emit fetchFinished();
    return true;
}

void ClientDataSet::announceRows(int before)
{
    const int count = int(m_rows->records.size());
    if (count <= before)
        return;
    // While open() runs the model is being reset and hears of the rows with it.
    const bool announce = !m_opening;
    if (announce)
        beginInsertRows(QModelIndex(), before, count - 1);
    m_recordCount = count;
    if (announce)
        endInsertRows();
}

void ClientDataSet::readingFailed(bool tooMany, int code, const QString &failure)
{
    if (tooMany)
        fail(QStringLiteral("O resultado tem registros demais."));
    throw DatabaseError(label() + failure + QStringLiteral("\n\n") + m_commandText, code,
                        code == SQLITE_BUSY || code == SQLITE_LOCKED, failure, m_commandText);
}

// Waits for the reader's next rows or its end, and takes them.
void ClientDataSet::waitRead()
{
    if (!m_reader || m_reading)
        return;
    {
        Reader &r = *m_reader;
        std::unique_lock<std::mutex> lock(r.mutex);
        r.arrived.wait(lock, [&r] { return !r.records.empty() || r.done; });
    }
    takeRead();
}

int ClientDataSet::recordCount() const
{
    if (!m_active)
        return 0;
    const_cast<ClientDataSet *>(this)->fetchAll();
    return m_recordCount;
}

qint64 ClientDataSet::rowStoreBytes() const
{
    if (!m_rows)
        return 0;
    qint64 bytes = qint64(m_rows->records.capacity() * sizeof(const char *))
                   + qint64(m_rows->sizes.capacity() * (sizeof(size_t) + sizeof(std::unique_ptr<char[]>)))
                   + qint64(m_order.capacity()) * qint64(sizeof(int));
    for (size_t size : m_rows->sizes)
        bytes += qint64(size);
    return bytes;
}

bool ClientDataSet::isEmpty() const
{
    return !ensureRow(0);
}

bool ClientDataSet::fetchAll()
{
    if (m_reader) {
        while (m_reader && !m_reading)
            waitRead();
        return true;
    }
    if (!m_fetch)
        return false;
    readRows(std::numeric_limits<int>::max(), -1);
    return true;
}

bool ClientDataSet::ensureRow(int row) const
{
    if (!m_active || row < 0)
        return false;
    auto *self = const_cast<ClientDataSet *>(this);
    while (row >= m_recordCount && (m_fetch || m_reader)) {
        if (m_reader) {
            if (m_reading)
                break;
            self->waitRead();
        } else if (!self->readRows(std::max(row + 1 - m_recordCount, kMoreRows), -1)) {
            break;
        }
    }
    return row < m_recordCount;
}

bool ClientDataSet::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_active && (m_fetch || m_reader);
}

void ClientDataSet::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_opening)
        return;
    if (m_reader)
        takeRead();
    else if (m_fetch)
        readRows(kMoreRows, -1);
}

void ClientDataSet::fetchSlice()
{
    if (!m_fetch) {
        m_fetchTimer.stop();
        return;
    }
    // The event loop runs with rows still to come: from here on the statement would hold the
    // catalogue's read lock for as long as the user takes. What is read at once (a count, the
    // last row, a sort) is read here before, without a second connection.
    if (!m_readerTried) {
        m_readerTried = true;
        if (startReader()) {
            m_fetchTimer.stop();
            return;
        }
    }
    readRows(std::numeric_limits<int>::max(), kSliceNs);
}

// Straight through sqlite: Qt's own placeholder parsing would take a ":x" inside [brackets]
// or a comment for a parameter, and the copy of large results is cheaper this way.
std::unique_ptr<ClientDataSet::Fetch> ClientDataSet::prepare(const QString &text) const
{
    sqlite3 *handle = jet::handleOf(m_connection->database());
    if (!handle)
        fail(QStringLiteral("A conexão com o banco de dados não está aberta."));
    return prepareOn(handle, text);
}

std::unique_ptr<ClientDataSet::Fetch> ClientDataSet::prepareOn(sqlite3 *handle, const QString &text) const
{
    const auto sqlFailure = [&] {
        const QString driver = QString::fromUtf8(sqlite3_errmsg(handle));
        const int code = sqlite3_errcode(handle);
        throw DatabaseError(label() + driver + QStringLiteral("\n\n") + m_commandText, code,
                            code == SQLITE_BUSY || code == SQLITE_LOCKED, driver, m_commandText);
    };
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, &tail) != SQLITE_OK)
        sqlFailure();
    auto fetch = std::make_unique<Fetch>();
    fetch->stmt.reset(raw);
    fetch->handle = handle;
    fetch->text = text;
    if (!raw)
        fail(QStringLiteral("Nenhum comando SQL foi indicado."));
    {
        // Anything but blanks and comments after the first statement is a second one.
        sqlite3_stmt *next = nullptr;
        const int rc = sqlite3_prepare_v2(handle, tail, int(sql.constData() + sql.size() - tail), &next, nullptr);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next)
            fail(QStringLiteral("Só é possível executar um comando de cada vez.\n\n") + m_commandText);
    }
    if (sqlite3_bind_parameter_count(raw) != m_paramUses.size())
        fail(QStringLiteral("O comando tem parâmetros que não são da forma :nome.\n\n") + m_commandText);
    for (int k = 0; k < m_paramUses.size(); ++k) {
        const QVariant &v = m_params.at(m_paramUses.at(k)).value;
        const int at = k + 1;
        int rc;
        if (v.isNull())
            rc = sqlite3_bind_null(raw, at);
        else if (IsIntegerVariant(v) || v.typeId() == QMetaType::Bool)
            rc = sqlite3_bind_int64(raw, at, v.toLongLong());
        else if (IsNumberVariant(v))
            rc = sqlite3_bind_double(raw, at, v.toDouble());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(raw, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(raw, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            sqlFailure();
    }
    fetch->fields = sqlite3_column_count(raw);
    return fetch;
}

// The statement's current row, every cell, into the row store.
void ClientDataSet::copyRow(Rows &rows, sqlite3_stmt *stmt, int nf)
{
    rows.beginRecord();
    for (int f = 0; f < nf; ++f) {
        switch (sqlite3_column_type(stmt, f)) {
        case SQLITE_INTEGER:
            rows.putInteger(sqlite3_column_int64(stmt, f));
            break;
        case SQLITE_FLOAT:
            rows.putReal(sqlite3_column_double(stmt, f));
            break;
        case SQLITE_TEXT: {
            const unsigned char *text = sqlite3_column_text(stmt, f);
            rows.putText(text, sqlite3_column_bytes(stmt, f));
            break;
        }
        case SQLITE_BLOB: {
            const void *blob = sqlite3_column_blob(stmt, f);
            rows.putSized(TagBlob, blob, sqlite3_column_bytes(stmt, f));
            break;
        }
        default:
            rows.putTag(TagNull);
        }
    }
    rows.endRecord();
}

// Reads at least atLeast more rows, or for about forNs nanoseconds when that is not negative,
// or to the end. The grid hears of them as rows inserted once the dataset is open. A failure
// closes the dataset, so no part of a result passes for the whole, and throws.
bool ClientDataSet::readRows(int atLeast, qint64 forNs)
{
    // A view that asks for more while it hears of these rows waits for the next reading.
    if (!m_fetch || m_reading)
        return false;
    const ReadingFlag reading(m_reading);
    sqlite3_stmt *stmt = m_fetch->stmt.get();
    const int nf = m_fetch->fields;
    Rows &rows = *m_rows;
    const size_t before = rows.records.size();
    QElapsedTimer timer;
    if (forNs >= 0)
        timer.start();
    int rc = SQLITE_ROW;
    size_t read = 0;
    while (true) {
        if (read >= size_t(atLeast) || (forNs >= 0 && (read & 255) == 255 && timer.nsecsElapsed() >= forNs))
            break;
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW)
            break;
        if (rows.records.size() >= size_t(std::numeric_limits<int>::max()))
            break;
        copyRow(rows, stmt, nf);
        ++read;
    }
    const bool tooMany = rc == SQLITE_ROW && rows.records.size() >= size_t(std::numeric_limits<int>::max());
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    QString failure;
    int code = 0;
    if (failed) {
        // A lock or a damaged page can end the rows half way.
        failure = QString::fromUtf8(sqlite3_errmsg(m_fetch->handle));
        code = sqlite3_errcode(m_fetch->handle);
    }
    const bool done = rc == SQLITE_DONE;
    announceRows(int(before));
    if (tooMany || failed) {
        if (m_opening)
            m_fetch.reset();
        else
            close();
        readingFailed(tooMany, code, failure);
    }
    if (done) {
        endFetch();
        emit fetchFinished();
    }
    return true;
}

QVariant ClientDataSet::cell(int record, int field) const
{
    return toVariant(decodeCell(m_rows->at(record, field)));
}

// ---- navigation (VCL meaning of Bof and Eof)

int ClientDataSet::recNo() const
{
    return m_active && m_pos >= 0 ? m_pos + 1 : 0;
}

void ClientDataSet::moveTo(int pos)
{
    if (pos == m_pos)
        return;
    m_pos = pos;
    emit currentChanged();
}

void ClientDataSet::setRecNo(int recNo)
{
    checkActive();
    if (recNo < 1 || !ensureRow(recNo - 1) || recNo == m_pos + 1)
        return;
    m_bof = m_eof = false;
    moveTo(recNo - 1);
}

void ClientDataSet::first()
{
    checkActive();
    m_bof = true;
    m_eof = m_recordCount == 0;
    moveTo(m_recordCount > 0 ? 0 : -1);
}

void ClientDataSet::last()
{
    checkActive();
    fetchAll();
    m_bof = m_recordCount == 0;
    m_eof = true;
    moveTo(m_recordCount - 1);
}

void ClientDataSet::next()
{
    checkActive();
    if (m_eof)
        return;
    m_bof = false;
    if (ensureRow(m_pos + 1))
        moveTo(m_pos + 1);
    else
        m_eof = true;
}

void ClientDataSet::prior()
{
    checkActive();
    if (m_bof)
        return;
    m_eof = false;
    if (m_pos > 0)
        moveTo(m_pos - 1);
    else
        m_bof = true;
}

// ---- fields

QString ClientDataSet::fieldName(int i) const
{
    if (i < 0 || i >= m_fieldNames.size())
        fail(QStringLiteral("Campo de número %1 não existe.").arg(i));
    return m_fieldNames.at(i);
}

int ClientDataSet::fieldIndex(const QString &name) const
{
    return findName(m_fieldNames, name);
}

int ClientDataSet::requireField(const QString &name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        fail(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return f;
}

QVariant ClientDataSet::fieldValue(const QString &name) const
{
    checkActive();
    const int f = requireField(name);
    checkCurrent();
    return cell(recordAt(m_pos), f);
}

QVariant ClientDataSet::fieldValue(int i) const
{
    checkActive();
    fieldName(i);
    checkCurrent();
    return cell(recordAt(m_pos), i);
}

QString ClientDataSet::fieldText(const QString &name) const
{
    const QVariant v = fieldValue(name);
    return v.isNull() ? QString() : v.toString();
}

QVariant ClientDataSet::value(int row, int field) const
{
    checkActive();
    fieldName(field);
    if (!ensureRow(row))
        fail(QStringLiteral("Registro %1 não existe.").arg(row + 1));
    return cell(recordAt(row), field);
}

bool ClientDataSet::locate(const QString &field, const QVariant &value, bool caseInsensitive, bool partialKey)
{
    checkActive();
    const int f = requireField(field);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool wantNull = value.isNull();
    const QString key = wantNull ? QString() : value.toString();
    for (int pos = 0; ensureRow(pos); ++pos) {
        const QVariant &v = cell(recordAt(pos), f);
        bool match;
        if (wantNull || v.isNull())
            match = wantNull && v.isNull();
        else if (IsNumberVariant(v) && IsNumberVariant(value))
            match = compareCells(v, value) == 0;
        else if (partialKey)
            match = v.toString().startsWith(key, cs);
        else
            match = v.toString().compare(key, cs) == 0;
        if (match) {
            m_bof = m_eof = false;
            moveTo(pos);
            return true;
        }
    }
    return false;
}

// ---- orders

QList<ClientDataSet::SortKey> ClientDataSet::keysFor(const QString &fields, bool descending) const
{
    QList<SortKey> keys;
    for (const QString &part : fields.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        keys.append({requireField(name), descending});
    }
    return keys;
}

QList<ClientDataSet::SortKey> ClientDataSet::currentKeys() const
{
    if (!m_indexName.isEmpty()) {
        for (const IndexDef &def : m_indexes)
            if (def.name.compare(m_indexName, Qt::CaseInsensitive) == 0)
                return keysFor(def.fields, def.descending);
        return {};
    }
    return keysFor(m_indexFieldNames, false);
}

namespace {

// A cell reduced to what ordering needs, read once per sort instead of once per comparison.
// ASCII texts are compared in place; others as a QString made once.
struct SortCell {
    enum Kind { Null, Integer, Real, Text } kind;
    qlonglong i;
    double d;
    const char *s;
    int n;
    const QString *wide;
};

bool isAscii(const char *p, int n)
{
    for (int k = 0; k < n; ++k)
        if (uchar(p[k]) & 0x80)
            return false;
    return true;
}

// owned keeps the texts made for non-ASCII cells; a deque never moves them.
SortCell sortCell(const Cell &c, std::deque<QString> &owned)
{
    switch (c.kind) {
    case Cell::Null:
        return {SortCell::Null, 0, 0, nullptr, 0, nullptr};
    case Cell::Integer:
        return {SortCell::Integer, c.i, 0, nullptr, 0, nullptr};
    case Cell::Real:
        return {SortCell::Real, 0, c.d, nullptr, 0, nullptr};
    case Cell::Text:
    case Cell::Blob:
        break;
    }
    if (isAscii(c.p, c.n))
        return {SortCell::Text, 0, 0, c.p, c.n, nullptr};
    owned.push_back(QString::fromUtf8(c.p, c.n));
    return {SortCell::Text, 0, 0, nullptr, 0, &owned.back()};
}

// The same order as compareCells.
int compareSortCells(const SortCell &a, const SortCell &b)
{
    const int ka = a.kind == SortCell::Real ? SortCell::Integer : a.kind;
    const int kb = b.kind == SortCell::Real ? SortCell::Integer : b.kind;
    if (ka != kb)
        return ka < kb ? -1 : 1;
    switch (a.kind) {
    case SortCell::Null:
        return 0;
    case SortCell::Integer:
    case SortCell::Real:
        if (a.kind == SortCell::Integer && b.kind == SortCell::Integer)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        else {
            const double x = a.kind == SortCell::Integer ? double(a.i) : a.d;
            const double y = b.kind == SortCell::Integer ? double(b.i) : b.d;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    case SortCell::Text:
        if (!a.wide && !b.wide)
            return jet::compareText(a.s, a.n, b.s, b.n);
        if (a.wide && b.wide)
            return QString::compare(*a.wide, *b.wide, Qt::CaseInsensitive);
        if (a.wide)
            return -QString::compare(QLatin1StringView(b.s, b.n), *a.wide, Qt::CaseInsensitive);
        return QString::compare(QLatin1StringView(a.s, a.n), *b.wide, Qt::CaseInsensitive);
    }
    return 0;
}

} // namespace

// Every row must have been read.
void ClientDataSet::sortOrder(const QList<SortKey> &keys)
{
    if (keys.isEmpty() || keys == m_naturalKeys) {
        m_natural = true;
        m_order.clear();
        m_order.squeeze();
        return;
    }
    m_natural = false;
    m_order.resize(m_recordCount);
    std::iota(m_order.begin(), m_order.end(), 0);
    const size_t n = size_t(m_recordCount);
    std::vector<std::vector<SortCell>> columns(size_t(keys.size()));
    std::deque<QString> owned;
    for (size_t k = 0; k < columns.size(); ++k) {
        std::vector<SortCell> &col = columns[k];
        col.reserve(n);
        for (int r = 0; r < m_recordCount; ++r)
            col.push_back(sortCell(decodeCell(m_rows->at(r, keys.at(qsizetype(k)).field)), owned));
    }
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (size_t k = 0; k < columns.size(); ++k) {
            const int c = compareSortCells(columns[k][size_t(a)], columns[k][size_t(b)]);
            if (c != 0)
                return keys.at(qsizetype(k)).descending ? c > 0 : c < 0;
        }
        return false;
    });
}

void ClientDataSet::applyOrder(const QList<SortKey> &keys)
{
    if (!m_active)
        return;
    // The statement's own order, or the one the rows are in already, moves nothing.
    if ((keys.isEmpty() || keys == m_naturalKeys) && m_natural)
        return;
    fetchAll();
    if (m_fetch || m_reader)
        fail(QStringLiteral("Não é possível ordenar enquanto os registros são lidos."));
    const int current = m_pos >= 0 ? recordAt(m_pos) : -1;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    QList<int> persistentRecords;
    persistentRecords.reserve(persistent.size());
    for (const QModelIndex &idx : persistent)
        persistentRecords.append(recordAt(idx.row()));

    sortOrder(keys);
    QList<int> positionOf(m_recordCount);
    for (int pos = 0; pos < m_recordCount; ++pos)
        positionOf[recordAt(pos)] = pos;

    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (int k = 0; k < persistent.size(); ++k)
        moved.append(index(positionOf.at(persistentRecords.at(k)), persistent.at(k).column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (current >= 0)
        moveTo(positionOf.at(current));
}

void ClientDataSet::setIndexFieldNames(const QString &fields)
{
    const QList<SortKey> keys = m_active ? keysFor(fields, false) : QList<SortKey>();
    m_indexFieldNames = fields;
    m_indexName.clear();
    applyOrder(keys);
}

void ClientDataSet::addIndex(const QString &name, const QString &fields, bool descending)
{
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("O índice precisa de um nome."));
    for (const IndexDef &def : std::as_const(m_indexes))
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Já existe um índice '%1'.").arg(name));
    if (fields.split(QLatin1Char(';')).join(QString()).trimmed().isEmpty())
        fail(QStringLiteral("O índice '%1' não tem campos.").arg(name));
    if (m_active)
        keysFor(fields, descending);
    m_indexes.append({name, fields, descending});
}

void ClientDataSet::deleteIndex(const QString &name)
{
    for (int k = 0; k < m_indexes.size(); ++k) {
        if (m_indexes.at(k).name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        m_indexes.removeAt(k);
        if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) {
            m_indexName.clear();
            applyOrder({});
        }
        return;
    }
    fail(QStringLiteral("Índice '%1' não encontrado.").arg(name));
}

void ClientDataSet::setIndexName(const QString &name)
{
    if (name.isEmpty()) {
        m_indexName.clear();
        applyOrder(m_active ? keysFor(m_indexFieldNames, false) : QList<SortKey>());
        return;
    }
    for (const IndexDef &def : std::as_const(m_indexes)) {
        if (def.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QList<SortKey> keys = m_active ? keysFor(def.fields, def.descending) : QList<SortKey>();
        m_indexName = def.name;
        m_indexFieldNames.clear();
        applyOrder(keys);
        return;
    }
    fail(QStringLiteral("Índice '%1' não encontrado.").arg(name));
}

// ---- model

void ClientDataSet::updateColumns()
{
    m_columns.clear();
    for (int f = 0; f < m_fieldNames.size(); ++f)
        if (!m_hidden.contains(m_fieldNames.at(f).toLower()))
            m_columns.append(f);
}

void ClientDataSet::setDisplayLabel(const QString &field, const QString &label)
{
    m_labels.insert(field.toLower(), label);
    const int column = columnOfField(fieldIndex(field));
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QString ClientDataSet::displayLabel(const QString &field) const
{
    return m_labels.value(field.toLower(), field);
}

void ClientDataSet::setFieldVisible(const QString &field, bool visible)
{
    const QString key = field.toLower();
    if (visible == !m_hidden.contains(key))
        return;
    beginResetModel();
    if (visible)
        m_hidden.remove(key);
    else
        m_hidden.insert(key);
    updateColumns();
    endResetModel();
}

bool ClientDataSet::fieldVisible(const QString &field) const
{
    return !m_hidden.contains(field.toLower());
}

int ClientDataSet::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : -1;
}

int ClientDataSet::columnOfField(int field) const
{
    return field < 0 ? -1 : int(m_columns.indexOf(field));
}

int ClientDataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_active ? 0 : m_recordCount;
}

int ClientDataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ClientDataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_active || index.row() >= m_recordCount || index.column() >= m_columns.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const Cell c = decodeCell(m_rows->at(recordAt(index.row()), m_columns.at(index.column())));
    if (role == Qt::DisplayRole) {
        if (c.kind == Cell::Null)
            return QString();
        if (c.kind == Cell::Text)
            return QString::fromUtf8(c.p, c.n);
        return toVariant(c).toString();
    }
    return toVariant(c);
}

QVariant ClientDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return displayLabel(m_fieldNames.at(m_columns.at(section)));
    return QAbstractTableModel::headerData(section, orientation, role);
}
