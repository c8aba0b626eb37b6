#include "platform/db/JetSemantics.h"

#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/common/Exception.h"

namespace {

QString fromUtf8(const void *data, int len)
{
    return QString::fromUtf8(static_cast<const char *>(data), len);
}

int foldedCompare(void *, int len1, const void *s1, int len2, const void *s2)
{
    return jet::compareText(static_cast<const char *>(s1), len1, static_cast<const char *>(s2), len2);
}

// One element of a compiled LIKE pattern: a folded literal, "_" or a run of "%".
struct LikeItem {
    enum Kind { Literal, One, Any } kind;
    char32_t ch;
};

char32_t fold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

// Compiles the pattern once: the escape character is compared exactly, as sqlite does,
// and literals are case-folded. False when the pattern ends in the escape character.
bool compileLike(const QString &pattern, char32_t esc, bool hasEsc, std::vector<LikeItem> &out)
{
    const QList<uint> cps = pattern.toUcs4();
    out.reserve(cps.size());
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t c = cps.at(i);
        if (hasEsc && c == esc) {
            if (++i == cps.size())
                return false;
            out.push_back({LikeItem::Literal, fold(cps.at(i))});
        } else if (c == U'%') {
            if (out.empty() || out.back().kind != LikeItem::Any)
                out.push_back({LikeItem::Any, 0});
        } else if (c == U'_') {
            out.push_back({LikeItem::One, 0});
        } else {
            out.push_back({LikeItem::Literal, fold(c)});
        }
    }
    return true;
}

// str is already folded. Greedy match with a single backtrack point: O(pattern x text), so no pattern a user
// types into a search box can make the query take exponential time.
bool likeMatch(const std::vector<LikeItem> &pat, const uint *str, size_t n)
{
    size_t p = 0, s = 0;
    size_t starP = size_t(-1), starS = 0;
    const size_t m = pat.size();
    while (s < n) {
        if (p < m && pat[p].kind == LikeItem::Any) {
            starP = p++;
            starS = s;
        } else if (p < m && (pat[p].kind == LikeItem::One || pat[p].ch == str[s])) {
            ++p;
            ++s;
        } else if (starP != size_t(-1)) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < m && pat[p].kind == LikeItem::Any)
        ++p;
    return p == m;
}

QString textArg(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// The compiled pattern, kept by sqlite for as long as the pattern argument stays the same
// (a bound parameter does), so a search compiles it once and not once per row.
struct CompiledLike {
    std::vector<LikeItem> items;
    bool valid = true;
    bool hasEsc = false;
    char32_t esc = 0;
    // The patterns of a search box: "%" alone matches every text; "%" + plain letters + "%"
    // is a folded substring, sought straight in an ASCII text.
    bool anyOnly = false;
    bool infix = false;
    std::string needle;

    void classify()
    {
        anyOnly = items.size() == 1 && items[0].kind == LikeItem::Any;
        infix = items.size() >= 3 && items.front().kind == LikeItem::Any && items.back().kind == LikeItem::Any;
        for (size_t i = 1; infix && i + 1 < items.size(); ++i)
            infix = items[i].kind == LikeItem::Literal && items[i].ch < 0x80;
        if (infix)
            for (size_t i = 1; i + 1 < items.size(); ++i)
                needle.push_back(char(items[i].ch));
    }
};

// The folded needle in an ASCII text; -1 when the text holds anything beyond ASCII.
int asciiContains(const std::string &needle, const unsigned char *text, int n)
{
    const int m = int(needle.size());
    for (int i = 0; i < n; ++i)
        if (text[i] & 0x80)
            return -1;
    for (int i = 0; i + m <= n; ++i) {
        int k = 0;
        while (k < m) {
            unsigned char c = text[i + k];
            if (c >= 'A' && c <= 'Z')
                c += 32;
            if (c != static_cast<unsigned char>(needle[size_t(k)]))
                break;
            ++k;
        }
        if (k == m)
            return 1;
    }
    return 0;
}

void deleteCompiled(void *p)
{
    delete static_cast<CompiledLike *>(p);
}

// The text folded into code points; ASCII, the common case, without a QString.
void foldedText(sqlite3_value *v, std::vector<uint> &out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    out.clear();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        if (c & 0x80) {
            out.clear();
            const QList<uint> cps = QString::fromUtf8(reinterpret_cast<const char *>(bytes), n).toUcs4();
            for (uint cp : cps)
                out.push_back(fold(cp));
            return;
        }
        out.push_back(c >= 'A' && c <= 'Z' ? uint(c + 32) : uint(c));
    }
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // like(pattern, text[, escape]) as sqlite calls it for "text LIKE pattern"; NULL in, NULL out.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    // sqlite's own bound on a pattern, which a script's lines lower: matching takes as long as the
    // text times the pattern.
    if (sqlite3_value_bytes(argv[0])
        > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    char32_t esc = 0;
    const bool hasEsc = argc == 3;
    if (hasEsc) {
        const QList<uint> e = textArg(argv[2]).toUcs4();
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e.at(0);
    }
    auto *compiled = static_cast<CompiledLike *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<CompiledLike> fresh;
    if (!compiled || compiled->hasEsc != hasEsc || compiled->esc != esc) {
        fresh = std::make_unique<CompiledLike>();
        fresh->hasEsc = hasEsc;
        fresh->esc = esc;
        fresh->valid = compileLike(textArg(argv[0]), esc, hasEsc, fresh->items);
        fresh->classify();
        compiled = fresh.get();
    }
    bool match = false;
    int quick = -1;
    if (compiled->valid && compiled->anyOnly)
        quick = 1;
    else if (compiled->valid && compiled->infix)
        quick = asciiContains(compiled->needle, sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]));
    if (quick >= 0) {
        match = quick == 1;
    } else if (compiled->valid) {
        thread_local std::vector<uint> text;
        foldedText(argv[1], text);
        match = likeMatch(compiled->items, text.data(), text.size());
    }
    sqlite3_result_int(ctx, match ? 1 : 0);
    // Handed to sqlite last: it may free it at once when the pattern is not a constant.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deleteCompiled);
}

} // namespace

namespace jet {

int compareText(const char *s1, int len1, const char *s2, int len2)
{
    // Fast path: plain ASCII on both sides compares like sqlite's own NOCASE.
    const auto *a = reinterpret_cast<const unsigned char *>(s1);
    const auto *b = reinterpret_cast<const unsigned char *>(s2);
    const int n = len1 < len2 ? len1 : len2;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if ((ca | cb) & 0x80)
            return QString::compare(fromUtf8(a + i, len1 - i), fromUtf8(b + i, len2 - i), Qt::CaseInsensitive);
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return len1 == len2 ? 0 : (len1 < len2 ? -1 : 1);
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

void installTextSemantics(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw Exception(QStringLiteral("The catalogue connection is not an SQLite connection."));
    sqlite3 *handle = handleOf(db);
    if (!handle)
        throw Exception(QStringLiteral("The catalogue connection is not open."));
    installTextSemantics(handle);
}

void installTextSemantics(sqlite3 *handle)
{
    int rc = sqlite3_create_collation(handle, "NOCASE", SQLITE_UTF8, nullptr, foldedCompare);
    for (int argc : {2, 3})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(handle, "like", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         likeFunction, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Exception(QStringLiteral("Could not set up the catalogue text rules: %1")
                            .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
}

} // namespace jet
