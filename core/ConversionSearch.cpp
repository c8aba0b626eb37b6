#include "core/ConversionSearch.h"

#include <QSqlDriver>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

namespace ConversionSearch {

namespace {

const char *const kColumns = "conv.num_oem, conv.oem, conv.num_kvo, conv.preco, conv.tipo";
const char *const kFilterExists =
    "exists (select 1 from filtro where filtro.codigo = conv.num_kvo and filtro.id_lang = :lang)";
// The same expression as the partial index conv_nonascii, so sqlite reads that index.
const char *const kNonAscii = "length(conv.num_oem) <> length(cast(conv.num_oem as blob))";

// Longer texts are answered by a plain scan that first drops every number too short to match:
// the trigram and glob forms of such a text would exceed sqlite's pattern limits.
constexpr int kLongText = 1000;

QList<uint> foldedText(const QString &text)
{
    // The catalogue's text rules fold each character on its own (Unicode simple case folding).
    QList<uint> cps = text.toUcs4();
    for (uint &c : cps)
        c = QChar::toCaseFolded(char32_t(c));
    return cps;
}

// Characters of the pattern that take one character of the number each.
int minimumLength(const QList<uint> &cps)
{
    int n = 0;
    for (uint c : cps)
        if (c != '%')
            ++n;
    return n;
}

// A glob pattern that matches exactly what the LIKE pattern matches on a number of ASCII
// characters, given the pattern's folded characters.
QString globFor(const QList<uint> &cps)
{
    QString out = QStringLiteral("*");
    for (uint c : cps) {
        if (c == '%')
            out += QLatin1Char('*');
        else if (c == '_')
            out += QLatin1Char('?');
        else if (c == '*' || c == '?' || c == '[')
            out += QLatin1Char('[') + QChar(char16_t(c)) + QLatin1Char(']');
        else if (c >= 'a' && c <= 'z')
            out += QLatin1Char('[') + QChar(char16_t(c)) + QChar(char16_t(c - 32)) + QLatin1Char(']');
        else
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    return out + QLatin1Char('*');
}

// The literal runs between the wildcards.
QList<QList<uint>> segmentsOf(const QList<uint> &cps)
{
    QList<QList<uint>> out;
    QList<uint> current;
    for (uint c : cps) {
        if (c == '%' || c == '_') {
            if (!current.isEmpty())
                out << current;
            current.clear();
        } else {
            current << c;
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// Every run of 3 characters or more as a phrase of the trigram index, all of them required.
QString trigramQuery(const QList<uint> &cps)
{
    QStringList phrases;
    for (const QList<uint> &s : segmentsOf(cps)) {
        if (s.size() < 3)
            continue;
        QString phrase = QString::fromUcs4(reinterpret_cast<const char32_t *>(s.constData()), s.size());
        phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
        phrases << QLatin1Char('"') + phrase + QLatin1Char('"');
    }
    return phrases.join(QLatin1String(" AND "));
}

QString select(const QString &where)
{
    return QStringLiteral("select %1 from conv where %2").arg(QLatin1String(kColumns), where);
}

} // namespace

QString plainQuery()
{
    return select(QStringLiteral("(length(conv.num_oem) >= :minlen) and (conv.num_oem like :pesquisa) and "
                                 "((select count(*) from filtro where filtro.codigo = conv.num_kvo and "
                                 "filtro.id_lang = :lang) <> 0)"));
}

namespace {

constexpr qint64 kCacheBytes = 64 * 1024 * 1024;

struct ConnectionState {
    bool index = false;
    qint64 cacheBytes = 0;
};

// A look at the catalogue: the index objects there are, and the page cache.
ConnectionState probe(Connection *connection)
{
    ConnectionState state;
    if (!connection || !connection->connected())
        return state;
    ClientDataSet probe;
    probe.setConnection(connection);
    probe.setCommandText(QStringLiteral(
        "select (select count(*) from sqlite_master where (type = 'table' and name = 'conv_fts') or "
        "(type = 'trigger' and tbl_name = 'conv' and name in ('conv_fts_ai', 'conv_fts_ad', 'conv_fts_au')) or "
        "(type = 'index' and tbl_name = 'conv' and name = 'conv_nonascii')), cache_size, page_size "
        "from pragma_cache_size, pragma_page_size"));
    try {
        probe.open();
        state.index = probe.fieldValue(0).toInt() == 5;
        // A negative cache size is in KiB, a positive one in pages.
        const qint64 size = probe.fieldValue(1).toLongLong();
        state.cacheBytes = size < 0 ? -size * 1024 : size * probe.fieldValue(2).toLongLong();
    } catch (const Exception &) {
        // A catalogue that cannot say is searched by the plain query, which needs no index.
    }
    return state;
}

// What the last look found is kept on the connection it belongs to. A reopened connection has
// another sqlite handle and a default page cache: it is looked at again.
constexpr const char *kHandle = "conversionSearchHandle";
constexpr const char *kIndex = "conversionSearchIndex";
constexpr const char *kCache = "conversionSearchCache";

// The driver's handle is a pointer in a variant of the driver's own type.
QVariant handleOf(Connection *connection)
{
    const QSqlDatabase db = connection->database();
    if (!db.isOpen() || !db.driver())
        return QVariant();
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !handle.constData())
        return QVariant();
    return QVariant::fromValue(quintptr(*static_cast<void *const *>(handle.constData())));
}

ConnectionState remember(Connection *connection, const ConnectionState &state)
{
    connection->setProperty(kHandle, handleOf(connection));
    connection->setProperty(kIndex, state.index);
    connection->setProperty(kCache, state.cacheBytes);
    return state;
}

ConnectionState stateOf(Connection *connection)
{
    if (!connection || !connection->connected())
        return ConnectionState();
    const QVariant known = connection->property(kHandle);
    if (known.isValid() && known == handleOf(connection)) {
        ConnectionState state;
        state.index = connection->property(kIndex).toBool();
        state.cacheBytes = connection->property(kCache).toLongLong();
        return state;
    }
    return remember(connection, probe(connection));
}

// A search reads rows scattered over the whole table; with sqlite's default page cache (2 MB)
// every search of a large catalogue would read them from the file again.
void raiseCache(Connection *connection, const ConnectionState &state)
{
    if (state.cacheBytes >= kCacheBytes || !connection || !connection->connected())
        return;
    try {
        connection->execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheBytes / 1024));
    } catch (const Exception &) {
        // Only speed depends on it.
    }
}

} // namespace

bool hasIndex(Connection *connection)
{
    if (!connection || !connection->connected())
        return false;
    return remember(connection, probe(connection)).index;
}

void forget(Connection *connection)
{
    if (connection)
        connection->setProperty(kHandle, QVariant());
}

Plan planFor(const QString &text, bool haveIndex)
{
    if (!haveIndex)
        return Plan::Plain;
    const QList<uint> cps = foldedText(text);
    // A NUL would end the text early inside sqlite's glob and the index query.
    if (cps.contains(0u) || cps.size() > kLongText)
        return Plan::Plain;
    for (uint c : cps)
        if (c >= 0x80)
            return Plan::NonAscii;
    for (const QList<uint> &s : segmentsOf(cps))
        if (s.size() >= 3)
            return Plan::Trigram;
    return Plan::Scan;
}

QString statementFor(Plan plan)
{
    const QString exists = QLatin1String(kFilterExists);
    const QString nonAscii = QLatin1String(kNonAscii);
    // Numbers beyond ASCII: compared by the catalogue's own LIKE; glob has answered for the rest.
    const QString others = select(nonAscii
                                  + QStringLiteral(" and not (conv.num_oem glob :glob) and "
                                                   "length(conv.num_oem) >= :minlen and "
                                                   "conv.num_oem like :pesquisa and ")
                                  + exists);
    switch (plan) {
    case Plan::Plain:
        return plainQuery();
    case Plan::Trigram:
        return select(QStringLiteral("conv.rowid in (select rowid from conv_fts where conv_fts match :fts) and "
                                     "conv.num_oem glob :glob and ")
                      + exists)
               + QStringLiteral(" union all ") + others;
    case Plan::Scan:
        return select(QStringLiteral("conv.num_oem glob :glob and ") + exists) + QStringLiteral(" union all ") + others;
    case Plan::NonAscii:
        return select(nonAscii
                      + QStringLiteral(" and length(conv.num_oem) >= :minlen and "
                                       "conv.num_oem like :pesquisa and ")
                      + exists);
    }
    return plainQuery();
}

QVariantMap parametersFor(Plan plan, const QString &text, int language)
{
    const QList<uint> cps = foldedText(text);
    QVariantMap p;
    p.insert(QStringLiteral("lang"), language);
    p.insert(QStringLiteral("pesquisa"), QStringLiteral("%") + text + QStringLiteral("%"));
    p.insert(QStringLiteral("minlen"), minimumLength(cps));
    if (plan == Plan::Trigram || plan == Plan::Scan)
        p.insert(QStringLiteral("glob"), globFor(cps));
    if (plan == Plan::Trigram)
        p.insert(QStringLiteral("fts"), trigramQuery(cps));
    return p;
}

void prepare(ClientDataSet *dataSet, const QString &text, int language, bool useIndex)
{
    Connection *connection = dataSet->connection();
    ConnectionState state = stateOf(connection);
    if (state.cacheBytes < kCacheBytes) {
        raiseCache(connection, state);
        state.cacheBytes = kCacheBytes;
        if (connection && connection->connected())
            remember(connection, state);
    }
    const Plan plan = planFor(text, useIndex && state.index);
    dataSet->setCommandText(statementFor(plan));
    dataSet->fetchParams();
    const QVariantMap params = parametersFor(plan, text, language);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        dataSet->setParam(it.key(), it.value());
}

} // namespace ConversionSearch
