/*
 * Builds a sample catalogue in a new SQLite file from a seed: filters, the vehicles and machines
 * they fit, conversions from other makers' part numbers and, when a folder is given, drawn
 * pictures of each filter. buildSampleCatalogue checks the options, opens a QSQLITE connection,
 * installs the text semantics and hands the raw sqlite3 handle to Builder, which creates the
 * tables, fills them and only then builds the indexes, commits and analyzes. Builder's writers
 * must run in a fixed order: writeFilters fills m_filters and m_byPosition, writeApplications
 * reads them and fills m_usedByMake, and writeConversions and writePictures read what came before.
 * Each writer draws from its own Rng stream, so a given seed and set of counts always yields the
 * same rows.
 */
#include "tools/CatalogueSample.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"

#include "core/FilterPositions.h"

#include "SchemaSql.h"

namespace {

// Size of every Text and of each per-language row loop; the values 0 to 2 are also written to the
// id_lang columns.
constexpr int kLanguages = 3;              // id_lang 0 pt-BR, 1 en, 2 es
// Ten million: the range of the seven-digit conversion numbers, and therefore also the most
// conversions buildSampleCatalogue accepts.
constexpr quint64 kNumberSpace = 10000000; // seven digits of an OEM number

// splitmix64: small and the same everywhere, so a seed always gives the same catalogue.
class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // n must be above zero; the result lies in 0 to n-1, taken by modulo from a single draw.
    int below(int n) { return int(next() % quint64(n)); }
    // Both bounds are included: between(1, 3) is 1 + below(3), so 1, 2 or 3.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Consumes one draw whatever p is; percent(100) is always true and percent(0) is never true.
    bool percent(int p) { return below(100) < p; }

private:
    quint64 m_state;
};

// A text in the three data languages; a null English or Spanish text is the Portuguese one.
struct Words {
    const char *pt;
    const char *en = nullptr;
    const char *es = nullptr;
};

// Values go to SQLite as UTF-8, made once where they repeat.
struct Text {
    QByteArray lang[kLanguages];
};

// Each language falls back to the Portuguese bytes when its text is null, so { "Gol 1.6" } turns
// into the same bytes three times.
Text toText(const Words &w)
{
    const QByteArray pt(w.pt);
    return {{pt, w.en ? QByteArray(w.en) : pt, w.es ? QByteArray(w.es) : pt}};
}

// One entry per filter position; prefixes must differ from each other, because codes are unique
// only within a prefix.
struct PositionDef {
    const char *prefix; // of the filter codes made for the position
    Words function;
    int weight;          // how common filters of this position are
    const char *partner; // second position a filter of this one may serve
    bool threaded;       // spin-on filters have a thread; panels and cartridges do not
    QRgb colour;
};

// The sixteen positions, in the order of FilterPositions::Columns.
const PositionDef kPositions[FilterPositions::Count] = {
    {"SA", {"Sep. de água", "Water separator", "Sep. de agua"}, 4, "SEDIMENT", true, 0x2f7fc1},       // AGUA
    {"AR", {"Ar primário", "Primary air", "Aire primario"}, 14, "TOMADA", false, 0xd9a400},           // AR_1
    {"AS", {"Ar secundário", "Secondary air", "Aire secundario"}, 9, nullptr, false, 0xc08a00},       // AR_2
    {"AC", {"Ar da cabine", "Cabin air", "Aire de cabina"}, 6, "PRECARGA", false, 0x6fa84a},          // BOMBA
    {"BP", {"Óleo bypass", "Bypass oil", "Aceite bypass"}, 3, "LUBRIF", true, 0x8b4513},              // BYPASS
    {"KC", {"Combustível", "Fuel", "Combustible"}, 12, "COMB_2", true, 0xc03a2b},                     // COMB_1
    {"KP", {"Combustível 2", "Fuel, stage 2", "Combustible 2"}, 7, nullptr, true, 0xa02a1f},          // COMB_2
    {"DH", {"Direção", "Steering", "Dirección"}, 3, nullptr, true, 0x7b4fa0},                         // DIRECAO
    {"HI", {"Hidráulico int.", "Hydraulic, int.", "Hidráulico int."}, 6, "HIDR_EXT", true, 0x1f8a8a}, // HIDR_INT
    {"HE", {"Hidráulico ext.", "Hydraulic, ext.", "Hidráulico ext."}, 4, nullptr, true, 0x176a6a},    // HIDR_EXT
    {"OX", {"Lubrificante", "Lube oil", "Lubricante"}, 18, "BYPASS", true, 0x2b4fa0},                 // LUBRIF
    {"CA", {"Ar-condicionado", "Air con", "Aire acond."}, 4, nullptr, false, 0x4aa86f},               // PRECARGA
    {"SD", {"Sedimentador", "Sediment bowl", "Sedimentador"}, 3, nullptr, true, 0x5a6f80},            // SEDIMENT
    {"SU", {"Sucção", "Suction", "Succión"}, 2, nullptr, true, 0x3d3d3d},                             // SUCCAO
    {"TA", {"Tomada de ar", "Air intake", "Toma de aire"}, 2, nullptr, false, 0x9a9a2a},              // TOMADA
    {"TR", {"Transmissão", "Transmission", "Transmisión"}, 3, nullptr, true, 0xa05a2b},               // TRANS
};
// Sizes the per-position arrays and the loops; FilterPositions::Columns sets both this count and
// the order.
constexpr int kPositionCount = FilterPositions::Count;

// Returns -1 for a name that is not among FilterPositions::Columns, so the names in kKindPositions
// and in the partner fields must match those columns exactly.
int positionIndex(const char *column)
{
    for (int i = 0; i < kPositionCount; ++i)
        if (qstrcmp(FilterPositions::Columns[size_t(i)], column) == 0)
            return i;
    return -1;
}

// Indexes kKindPositions and Builder::m_needs; KindCount is the size of both.
enum Kind { Car, Truck, Farm, Building, Stationary, KindCount };

// Positions a kind of vehicle or machine has, with the chance in percent that one has it.
const char *const kKindPositions[KindCount] = {
    "LUBRIF:100 AR_1:100 COMB_1:90 BOMBA:50 PRECARGA:30 DIRECAO:10",
    "LUBRIF:100 AR_1:100 COMB_1:100 AR_2:70 COMB_2:60 AGUA:40 SEDIMENT:30 BYPASS:30 DIRECAO:40 BOMBA:40 "
    "PRECARGA:30 TRANS:20",
    "LUBRIF:100 AR_1:100 COMB_1:100 AR_2:80 COMB_2:70 SEDIMENT:50 HIDR_INT:70 HIDR_EXT:50 TRANS:60 SUCCAO:40 "
    "TOMADA:30 BOMBA:40",
    "LUBRIF:100 AR_1:100 COMB_1:100 HIDR_INT:100 AR_2:80 COMB_2:60 HIDR_EXT:60 SUCCAO:50 TRANS:50 AGUA:40 "
    "BOMBA:40 TOMADA:20",
    "LUBRIF:100 AR_1:100 COMB_1:100 AGUA:60 SEDIMENT:40 BYPASS:30 TOMADA:30",
};

// engine2 defaults to a null pt, and Builder takes that to mean the model has one engine only.
struct ModelDef {
    const char *make;
    Words name;
    const char *line; // categoria
    Kind kind;
    int firstYear;
    Words engine1;
    Words engine2 = {nullptr};
};

// Builder makes a new make whenever the make differs from the one on the entry before it, so all
// models of a make must stay next to each other, and every make needs an entry in kMakeNumbers.
const ModelDef kModels[] = {
    {"VOLKSWAGEN",
     {"Gol 1.6"},
     "LV",
     Car,
     1995,
     {"EA111 1.6 Flex"},
     {"AP 1.6 Gasolina", "AP 1.6 Gasoline", "AP 1.6 Nafta"}},
    {"VOLKSWAGEN",
     {"Saveiro 1.8"},
     "LV",
     Car,
     1992,
     {"AP 1.8 Álcool", "AP 1.8 Ethanol", "AP 1.8 Alcohol"},
     {"AP 1.8 Gasolina", "AP 1.8 Gasoline", "AP 1.8 Nafta"}},
    {"VOLKSWAGEN", {"Amarok 2.0 TDI"}, "LV", Car, 2010, {"2.0 TDI Diesel"}},
    {"VOLKSWAGEN", {"Constellation 24.280"}, "PE", Truck, 2006, {"MAN D08 Diesel"}, {"Cummins ISL 8.9"}},
    {"VOLKSWAGEN", {"Delivery 9.170"}, "PE", Truck, 2008, {"Cummins ISF 3.8"}},
    {"VOLKSWAGEN", {"Ônibus 17.230 OD", "Bus 17.230 OD", "Autobús 17.230 OD"}, "PE", Truck, 2009, {"MAN D08 Diesel"}},
    {"FIAT",
     {"Uno Mille"},
     "LV",
     Car,
     1990,
     {"Fire 1.0 Gasolina", "Fire 1.0 Gasoline", "Fire 1.0 Nafta"},
     {"Fire 1.0 Flex"}},
    {"FIAT", {"Palio Weekend 1.4"}, "LV", Car, 2000, {"Fire 1.4 Flex"}},
    {"FIAT", {"Strada Adventure 1.8"}, "LV", Car, 2004, {"E.torQ 1.8 Flex"}},
    {"FIAT", {"Ducato Cargo 2.3"}, "LV", Car, 2005, {"Multijet 2.3 Diesel"}},
    {"FIAT", {"Toro 2.0 4x4"}, "LV", Car, 2016, {"Multijet 2.0 Turbodiesel"}},
    {"CHEVROLET", {"Onix 1.0"}, "LV", Car, 2012, {"SPE/4 1.0 Flex"}},
    {"CHEVROLET", {"Celta 1.0"}, "LV", Car, 2000, {"VHC 1.0 Gasolina", "VHC 1.0 Gasoline", "VHC 1.0 Nafta"}},
    {"CHEVROLET", {"S10 2.8 CTDI"}, "LV", Car, 2012, {"Duramax 2.8 Diesel"}},
    {"CHEVROLET", {"Corsa Sedan 1.4"}, "LV", Car, 2002, {"Econo.Flex 1.4"}},
    {"CHEVROLET", {"Montana 1.4"}, "LV", Car, 2004, {"Econo.Flex 1.4"}, {"1.4 Álcool", "1.4 Ethanol", "1.4 Alcohol"}},
    {"FORD", {"Ka 1.0"}, "LV", Car, 1997, {"Sigma 1.0 Flex"}},
    {"FORD",
     {"Fiesta 1.6"},
     "LV",
     Car,
     1996,
     {"Zetec Rocam 1.6 Gasolina", "Zetec Rocam 1.6 Gasoline", "Zetec Rocam 1.6 Nafta"}},
    {"FORD", {"Ranger 3.2"}, "LV", Car, 2012, {"Duratorq 3.2 Diesel"}},
    {"FORD", {"Cargo 1722"}, "PE", Truck, 2001, {"Cummins ISB 6.7"}},
    {"FORD", {"Caminhão F-4000", "Truck F-4000", "Camión F-4000"}, "PE", Truck, 1985, {"MWM 4.10 Diesel"}},
    {"MERCEDES-BENZ", {"Axor 2544"}, "PE", Truck, 2004, {"OM 457 LA Diesel"}},
    {"MERCEDES-BENZ", {"Atego 1719"}, "PE", Truck, 2004, {"OM 924 LA Diesel"}},
    {"MERCEDES-BENZ", {"Accelo 815"}, "PE", Truck, 2003, {"OM 904 LA Diesel"}},
    {"MERCEDES-BENZ", {"Sprinter 415 CDI"}, "LV", Car, 2012, {"OM 651 Diesel"}},
    {"MERCEDES-BENZ",
     {"Ônibus O-500 RS", "Bus O-500 RS", "Autobús O-500 RS"},
     "PE",
     Truck,
     2001,
     {"OM 457 HLA Diesel"}},
    {"MERCEDES-BENZ", {"L 1113"}, "PE", Truck, 1985, {"OM 352 Diesel"}},
    {"SCANIA", {"R 440 6x2"}, "PE", Truck, 2008, {"DC13 Diesel"}},
    {"SCANIA", {"P 310"}, "PE", Truck, 2007, {"DC09 Diesel"}},
    {"SCANIA", {"G 380"}, "PE", Truck, 2006, {"DC12 Diesel"}},
    {"SCANIA", {"Ônibus K 310", "Bus K 310", "Autobús K 310"}, "PE", Truck, 2008, {"DC09 Diesel"}},
    {"VOLVO", {"FH 460 Globetrotter"}, "PE", Truck, 2005, {"D13A Diesel"}},
    {"VOLVO", {"FM 370"}, "PE", Truck, 2007, {"D13C Diesel"}},
    {"VOLVO", {"VM 270"}, "PE", Truck, 2004, {"MWM 7.2 Diesel"}},
    {"VOLVO", {"Ônibus B 270F", "Bus B 270F", "Autobús B 270F"}, "PE", Truck, 2010, {"D7E Diesel"}},
    {"JOHN DEERE", {"Trator 6110J", "Tractor 6110J", "Tractor 6110J"}, "AG", Farm, 2010, {"PowerTech 4.5L"}},
    {"JOHN DEERE", {"Trator 5078E", "Tractor 5078E", "Tractor 5078E"}, "AG", Farm, 2014, {"PowerTech 2.9L"}},
    {"JOHN DEERE", {"Colheitadeira S550", "Combine S550", "Cosechadora S550"}, "AG", Farm, 2012, {"PowerTech 6.8L"}},
    {"JOHN DEERE", {"Pulverizador 4630", "Sprayer 4630", "Pulverizadora 4630"}, "AG", Farm, 2011, {"PowerTech 6.8L"}},
    {"CATERPILLAR", {"Escavadeira 320D", "Excavator 320D", "Excavadora 320D"}, "CO", Building, 2006, {"C6.4 ACERT"}},
    {"CATERPILLAR",
     {"Pá carregadeira 924K", "Wheel loader 924K", "Cargadora 924K"},
     "CO",
     Building,
     2011,
     {"C7.1 ACERT"}},
    {"CATERPILLAR",
     {"Motoniveladora 120K", "Motor grader 120K", "Motoniveladora 120K"},
     "CO",
     Building,
     2009,
     {"C7 ACERT"}},
    {"CATERPILLAR", {"Trator de esteira D6T", "Crawler dozer D6T", "Topadora D6T"}, "CO", Building, 2007, {"C9 ACERT"}},
    {"CATERPILLAR",
     {"Grupo gerador 150 kVA", "Generator set 150 kVA", "Grupo electrógeno 150 kVA"},
     "ES",
     Stationary,
     2005,
     {"C4.4 Diesel"}},
    {"MASSEY FERGUSON",
     {"Trator MF 4275", "Tractor MF 4275", "Tractor MF 4275"},
     "AG",
     Farm,
     1998,
     {"Perkins 1104C Diesel"}},
    {"MASSEY FERGUSON", {"Trator MF 7180", "Tractor MF 7180", "Tractor MF 7180"}, "AG", Farm, 2012, {"AGCO Sisu 6.6"}},
    {"MASSEY FERGUSON", {"Trator MF 5690", "Tractor MF 5690", "Tractor MF 5690"}, "AG", Farm, 2009, {"Perkins 1104D"}},
    {"MASSEY FERGUSON",
     {"Colheitadeira MF 32", "Combine MF 32", "Cosechadora MF 32"},
     "AG",
     Farm,
     2008,
     {"AGCO Sisu 7.4"}},
    {"D'ÁVILA",
     {"Grupo gerador GD-80", "Generator set GD-80", "Grupo electrógeno GD-80"},
     "ES",
     Stationary,
     1999,
     {"MWM 4.10 Diesel"},
     {"Motor estacionário a gás", "Stationary gas engine", "Motor estacionario a gas"}},
    {"D'ÁVILA",
     {"Bomba d'água de irrigação", "Irrigation water pump", "Bomba de riego"},
     "ES",
     Stationary,
     1996,
     {"MWM 3.10 Diesel"}},
    {"D'ÁVILA",
     {"Motor marítimo M-6", "Marine engine M-6", "Motor marino M-6"},
     "MA",
     Stationary,
     2002,
     {"M-6 Diesel"}},
};

const Words kElements[] = {
    {"Celulose", "Cellulose", "Celulosa"},
    {"Papel plissado", "Pleated paper", "Papel plisado"},
    {"Fibra sintética", "Synthetic fibre", "Fibra sintética"},
    {"Tela metálica", "Wire mesh", "Malla metálica"},
    {"Microfibra", "Microfibre", "Microfibra"},
};

const Words kRemarks1[] = {
    {"Com válvula de drenagem", "With drain valve", "Con válvula de drenaje"},
    {"Usar junta O'Ring nova", "Fit a new O'Ring seal", "Usar junta O'Ring nueva"},
    {"Substitui a ref. anterior", "Replaces the earlier ref.", "Sustituye la ref. anterior"},
    {"Troca a cada 10.000 km", "Change every 10,000 km", "Cambio cada 10.000 km"},
    {"Elemento em aço inox", "Stainless steel element", "Elemento de acero inox."},
};

const Words kRemarks2[] = {
    {"Ver catálogo técnico", "See the technical catalogue", "Ver catálogo técnico"},
    {"Vedação em borracha nitrílica", "Nitrile rubber seal", "Sello de caucho nitrílico"},
    {"Linha \"Premium\"", "\"Premium\" line", "Línea \"Premium\""},
};

// Only threaded positions draw a thread; every other filter gets an empty rosca.
const char *const kThreads[] = {"M20x1,5",      "M22x1,5",       "M18x1,5",    "M16x1,5",
                                "3/4\"-16 UNF", "13/16\"-16 UN", "1\"-12 UNF", "1.1/8\"-16 UN"};
// Box quantities are stored as text, like the other numeric columns of filtro.
const char *const kBoxes[] = {"1", "2", "4", "6", "10", "12", "20", "24", "50"};

// Filter makers of the conversions; each writes its numbers its own way, '#' being a digit.
struct MakerDef {
    const char *name;
    const char *pattern; // exactly seven '#'
};
// Each pattern has seven '#' so that fillPattern can place all seven digits of a conversion
// number.
const MakerDef kBrands[] = {
    {"FILTRAMAX", "FM ####/###"}, {"PUROVENT", "PV#######"}, {"TECNOFIL", "TF-###-####"},
    {"ORVALIS", "OR ####.###"},   {"SÃO JOÃO", "SJ#######"}, {"NORDFILT", "N#######"},
};
// Numbers under which the vehicle makers sell filters as their own parts, by make.
const MakerDef kMakeNumbers[] = {
    {"VOLKSWAGEN", "0##.115.#####"},    {"FIAT", "46#######"},
    {"CHEVROLET", "9#######"},          {"FORD", "F#-####-##"},
    {"MERCEDES-BENZ", "A ### 18# ###"}, {"SCANIA", "1#######"},
    {"VOLVO", "VOE #######"},           {"JOHN DEERE", "RE#######"},
    {"CATERPILLAR", "#R-######"},       {"MASSEY FERGUSON", "#######M91"},
    {"D'ÁVILA", "DA-#######"},
};
// Used by every conversion whose index j leaves 1 when divided by 8, that is j = 1, 9, 17 and so
// on.
const MakerDef kOwner = {"Kestor", "KS #######"};
// Only rows that name these two files are written; no file of either name is made here.
const char *const kSound = "Quilvesta_Som.wav";
const char *const kVideo = "Quilvesta_Video.avi";

// The pattern needs exactly seven '#', all of them filled from a zero-padded number below
// kNumberSpace: fillPattern("PV#######", 42) gives "PV0000042".
QByteArray fillPattern(const char *pattern, quint64 number)
{
    // The seven digits of number, most significant first, into the '#' places.
    char digits[8];
    // The buffer holds seven digits and the terminator; a number of eight digits or more would
    // keep only its first seven.
    std::snprintf(digits, sizeof digits, "%07llu", static_cast<unsigned long long>(number));
    QByteArray out(pattern);
    int d = 0;
    for (char &c : out)
        if (c == '#')
            c = digits[d++];
    return out;
}

// Whole units come first, then cents, as a decimal-comma text: between(12, 180) giving 57 and
// below(100) giving 3 makes "57,03". It uses two draws.
QByteArray price(Rng &rng, int lo, int hi)
{
    char buf[24];
    const int reais = rng.between(lo, hi);
    std::snprintf(buf, sizeof buf, "%d,%02d", reais, rng.below(100));
    return QByteArray(buf);
}

QByteArray number(int n)
{
    return QByteArray::number(n);
}

// Reads the connection's most recent error message, so it has to be called right after the call
// that failed.
QString sqliteError(sqlite3 *db, const QString &what)
{
    return QStringLiteral("Could not %1 in the sample catalogue: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db)));
}

// Runs one or more statements with no result callback; the message shows the SQL with its
// whitespace collapsed.
void execute(sqlite3 *db, const QString &sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Exception(sqliteError(db, QStringLiteral("run \"%1\"").arg(sql.simplified())));
}

// One prepared INSERT, run once per row with values bound by position. It talks to SQLite on the
// connection's own handle: millions of rows would spend most of their time in QVariant and UTF-16.
class Insert {
public:
    // Columns {"a", "b"} on table t give "insert into t (a, b) values (?, ?)"; a failed prepare
    // throws from the constructor.
    Insert(sqlite3 *db, const char *table, const std::vector<const char *> &columns) : m_db(db), m_table(table)
    {
        QByteArray names, marks;
        for (const char *c : columns) {
            names += (names.isEmpty() ? "" : ", ") + QByteArray(c);
            marks += marks.isEmpty() ? "?" : ", ?";
        }
        const QByteArray sql = "insert into " + QByteArray(table) + " (" + names + ") values (" + marks + ")";
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw Exception(sqliteError(m_db, QStringLiteral("prepare the rows of %1").arg(QLatin1String(table))));
    }
    // sqlite3_finalize accepts a null statement, so this also copes with a statement that was
    // never prepared.
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // Index i counts from zero and SQLite parameters from one. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, so the QByteArray may go away once this returns.
    void text(int i, const QByteArray &utf8)
    {
        // A null QByteArray still gives a valid pointer: empty text, never NULL.
        sqlite3_bind_text(m_stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // Binds a 32-bit integer at the zero-based column i.
    void integer(int i, int v) { sqlite3_bind_int(m_stmt, i + 1, v); }
    // The statement is reset before the result is checked, so the same Insert can step again even
    // after a failed row. Bindings survive the reset, so each caller binds every column before
    // each exec.
    void exec()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            throw Exception(sqliteError(m_db, QStringLiteral("write a row of %1").arg(QLatin1String(m_table))));
    }

private:
    sqlite3 *m_db;
    // Only the pointer is kept; every caller passes a string literal, which outlives the Insert.
    const char *m_table;
    sqlite3_stmt *m_stmt = nullptr;
};

// Turns kSchemaSql into single statements. Text from "--" to the end of the line is dropped, the
// rest is split at every ';', and pieces are put back together until sqlite3_complete accepts
// them. A trigger "begin delete from b; end;" splits into two pieces, and only the second piece
// completes the statement.
QStringList schemaStatements()
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(kSchemaSql).split(QLatin1Char('\n'))) {
        const int comment = line.indexOf(QStringLiteral("--"));
        lines << (comment < 0 ? line : line.left(comment));
    }
    // A trigger body holds semicolons of its own; sqlite says where a statement really ends.
    QStringList statements;
    QString current;
    for (const QString &s : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        current += s + QLatin1Char(';');
        if (!sqlite3_complete(current.toUtf8().constData()))
            continue;
        // Removes the ';' that was added, so stored statements have no terminator and execute()
        // runs them unchanged.
        current.chop(1);
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
        current.clear();
    }
    // An unfinished statement is kept, so running it reports the fault.
    current.chop(1);
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// Checks only the first words of a trimmed statement, with case ignored; statements that are not
// indexes run before any rows are written.
bool isIndex(const QString &statement)
{
    return statement.startsWith(QStringLiteral("create index"), Qt::CaseInsensitive)
           || statement.startsWith(QStringLiteral("create unique index"), Qt::CaseInsensitive);
}

// position is an index into kPositions, and m_filters keeps these in insertion order, so a
// filter's index in m_filters is its loop index in writeFilters.
struct Filter {
    QByteArray code;
    int position;
};

class Builder {
public:
    // Gives each distinct make one index, finds that make's part-number pattern (the last match in
    // kMakeNumbers wins), and parses entries such as "LUBRIF:100" into {position index, 100} Needs
    // for each kind.
    Builder(sqlite3 *db, const SampleOptions &options) : m_db(db), m_options(options)
    {
        for (const ModelDef &m : kModels) {
            // A make is compared only with the make of the model before it, which is why kModels
            // must keep each make's models together.
            if (m_makes.empty() || m_makes.back() != m.make)
                m_makes.emplace_back(m.make);
            Model model;
            model.make = int(m_makes.size()) - 1;
            model.name = toText(m.name);
            model.line = QByteArray(m.line);
            model.kind = m.kind;
            model.firstYear = m.firstYear;
            model.engines.push_back(toText(m.engine1));
            if (m.engine2.pt)
                model.engines.push_back(toText(m.engine2));
            m_models.push_back(model);
        }
        for (const QByteArray &make : m_makes) {
            const char *pattern = nullptr;
            for (const MakerDef &d : kMakeNumbers)
                if (make == d.name)
                    pattern = d.pattern;
            // Every make in kModels needs a pattern in kMakeNumbers; in a release build a missing
            // one would store a null pattern.
            Q_ASSERT(pattern);
            m_makePatterns.push_back(pattern);
        }
        for (int k = 0; k < KindCount; ++k)
            for (const QByteArray &need : QByteArray(kKindPositions[k]).split(' ')) {
                const QList<QByteArray> parts = need.split(':');
                m_needs[k].push_back({positionIndex(parts.at(0).constData()), parts.at(1).toInt()});
            }
        // One list for each make, filled by writeApplications with the filters its applications
        // use, repeats included.
        m_usedByMake.resize(m_makes.size());
    }

    // Fills the file inside a single transaction. Indexes are created after all the rows, so the
    // inserts do not update them row by row. Journalling and syncing are turned off because a
    // failed build deletes the whole file anyway.
    void run()
    {
        const QStringList statements = schemaStatements();
        execute(m_db, QStringLiteral("PRAGMA journal_mode=OFF"));
        execute(m_db, QStringLiteral("PRAGMA synchronous=OFF"));
        execute(m_db, QStringLiteral("PRAGMA temp_store=MEMORY"));
        // A negative cache_size is taken as a size in KiB, not in pages.
        execute(m_db, QStringLiteral("PRAGMA cache_size=-131072"));
        // Index sorts may use helper threads; the collation is a pure function.
        execute(m_db, QStringLiteral("PRAGMA threads=4"));
        execute(m_db, QStringLiteral("begin"));
        for (const QString &s : statements)
            if (!isIndex(s))
                execute(m_db, s);
        // The order is fixed: applications need m_byPosition from the filters, and conversions
        // need m_usedByMake from the applications.
        writeFilters();
        writeApplications();
        writeConversions();
        if (!m_options.picturesDir.isEmpty())
            writePictures();
        for (const QString &s : statements)
            if (isIndex(s))
                execute(m_db, s);
        execute(m_db, QStringLiteral("commit"));
        // Statistics let the planner skip through an index for DISTINCT (the make list).
        execute(m_db, QStringLiteral("analyze"));
    }

private:
    // A model from kModels with its make turned into an index into m_makes and its texts already
    // in UTF-8.
    struct Model {
        int make;
        Text name;
        QByteArray line;
        Kind kind;
        int firstYear;
        std::vector<Text> engines;
    };
    // One position a kind may have, with the percent chance that a given application has it.
    struct Need {
        int position;
        int percent;
    };

    // Each table draws from its own stream, so more applications leave the filters as they were.
    quint64 stream(quint64 salt) const { return (quint64(m_options.seed) << 8) ^ (salt * 0x2545F4914F6CDD1DULL); }

    // Writes m_options.filters filters, with two or three language rows for each, and records each
    // one in m_filters and under its position, plus its partner position, in m_byPosition. The
    // draws happen in a fixed order for each filter, so adding, removing or reordering a draw
    // changes every filter that follows for the same seed.
    void writeFilters()
    {
        Rng rng(stream(1));
        Insert ins(m_db, "filtro",
                   {"codigo", "id_lang", "original", "preco", "caixa", "aplic1", "aplic2", "funcao", "elemento",
                    "altura", "dia_ext", "dia_int", "rosca", "val_ret", "val_ali", "estilo", "obs1", "obs2"});

        // The first sixteen filters cover every position, most common first, so small catalogues fill lookups.
        std::vector<int> byWeight(kPositionCount);
        for (int i = 0; i < kPositionCount; ++i)
            byWeight[i] = i;
        // A stable sort keeps equal weights in column order, so BOMBA (6) comes before HIDR_INT
        // (6).
        std::stable_sort(byWeight.begin(), byWeight.end(),
                         [](int a, int b) { return kPositions[a].weight > kPositions[b].weight; });
        // The weights in kPositions add up to 100, so w below is a percent-like draw.
        int totalWeight = 0;
        for (const PositionDef &p : kPositions)
            totalWeight += p.weight;

        std::vector<Text> functions, elements, remarks1, remarks2;
        for (const PositionDef &p : kPositions)
            functions.push_back(toText(p.function));
        for (const Words &w : kElements)
            elements.push_back(toText(w));
        for (const Words &w : kRemarks1)
            remarks1.push_back(toText(w));
        for (const Words &w : kRemarks2)
            remarks2.push_back(toText(w));
        // A default Text is three null byte arrays, which bind as empty text in every language.
        const Text none;
        const QByteArray yes("S"), no("N");
        const int lubrif = positionIndex("LUBRIF"), bypass = positionIndex("BYPASS"), fuel = positionIndex("COMB_1");

        // How many codes each position has issued so far; it sets the next code's band of seven
        // numbers.
        int counters[kPositionCount] = {};
        m_filters.reserve(m_options.filters);
        for (int i = 0; i < m_options.filters; ++i) {
            int pos = 0;
            if (i < kPositionCount) {
                pos = byWeight[i];
            } else {
                // Walks the weights until w falls inside one: w = 20 takes off 4 for AGUA and 14
                // for AR_1, leaving 2, which is below AR_2's 9, so position 2 (prefix "AS") is
                // chosen.
                int w = rng.below(totalWeight);
                while (w >= kPositions[pos].weight)
                    w -= kPositions[pos++].weight;
            }
            const PositionDef &def = kPositions[pos];
            // Numbers rise per prefix with gaps, so codes are unique without a lookup.
            QByteArray code = QByteArray(def.prefix) + ' ' + number(100 + 7 * counters[pos]++ + rng.below(7));
            // A 'D' suffix still leaves codes unique, because the numbers before it never repeat
            // within a prefix: counter 0 gives 100 to 106, counter 1 gives 107 to 113.
            if (rng.percent(10))
                code += 'D';
            // A partner is drawn only for a position that has one, and then only a quarter of the
            // time; a -1 leaves aplic2 empty.
            const int partner = def.partner && rng.percent(25) ? positionIndex(def.partner) : -1;

            QByteArray original;
            char buf[32];
            // There are four forms of original number: none one time in ten, "ddd ddd ddd" three
            // in ten, "dd.dddddd-d" three in ten, and seven plain digits three in ten. All of them
            // fit buf.
            switch (rng.below(10)) {
            case 0:
                break; // some filters have no original number
            case 1:
            case 2:
            case 3: {
                const int a = rng.below(1000), b = rng.below(1000), c = rng.below(1000);
                std::snprintf(buf, sizeof buf, "%03d %03d %03d", a, b, c);
                original = buf;
                break;
            }
            case 4:
            case 5:
            case 6: {
                const int a = rng.between(10, 99), b = rng.below(1000000), c = rng.below(10);
                std::snprintf(buf, sizeof buf, "%d.%06d-%d", a, b, c);
                original = buf;
                break;
            }
            default:
                original = number(rng.between(1000000, 9999999));
            }
            // Threaded filters cost 12 to 180 and the others 25 to 420.
            const QByteArray preco = price(rng, def.threaded ? 12 : 25, def.threaded ? 180 : 420);
            const QByteArray caixa(kBoxes[rng.below(int(std::size(kBoxes)))]);
            const Text &element = elements[rng.below(int(elements.size()))];
            const int height = rng.between(40, 420);
            // One height in five gets a ",5" half, for example "213,5".
            const QByteArray altura = number(height) + (rng.percent(20) ? ",5" : "");
            const int outer = rng.between(60, 330);
            const QByteArray diaExt = number(outer);
            // The inner diameter lies between a fifth and two thirds of the outer one: an outer of
            // 60 allows 12 to 40.
            const QByteArray diaInt = number(rng.between(outer / 5, outer * 2 / 3));
            const QByteArray rosca =
                def.threaded ? QByteArray(kThreads[rng.below(int(std::size(kThreads)))]) : QByteArray();
            const bool lube = pos == lubrif || pos == bypass || pos == fuel;
            // Only threaded lube, bypass or fuel filters can have the first valve, and they get it
            // seven times in ten; all others get "N".
            const QByteArray &valRet = def.threaded && lube && rng.percent(70) ? yes : no;
            const QByteArray &valAli = def.threaded && rng.percent(50) ? yes : no;
            // Style is a two-digit text from "01" to "12".
            std::snprintf(buf, sizeof buf, "%02d", rng.between(1, 12));
            const QByteArray estilo(buf);
            const Text &obs1 = rng.percent(30) ? remarks1[rng.below(int(remarks1.size()))] : none;
            const Text &obs2 = rng.percent(12) ? remarks2[rng.below(int(remarks2.size()))] : none;
            // A few filters have no English sheet, so lookups in English must do without them.
            const bool english = i % 10 != 7;

            // Every language row binds all eighteen columns, in the order of the Insert's column
            // list; filters 7, 17, 27 and so on get no English row.
            for (int lang = 0; lang < kLanguages; ++lang) {
                if (lang == 1 && !english)
                    continue;
                ins.text(0, code);
                ins.integer(1, lang);
                ins.text(2, original);
                ins.text(3, preco);
                ins.text(4, caixa);
                ins.text(5, FilterPositions::Columns[size_t(pos)]);
                ins.text(6, partner >= 0 ? QByteArray(FilterPositions::Columns[size_t(partner)]) : QByteArray());
                ins.text(7, functions[pos].lang[lang]);
                ins.text(8, element.lang[lang]);
                ins.text(9, altura);
                ins.text(10, diaExt);
                ins.text(11, diaInt);
                ins.text(12, rosca);
                ins.text(13, valRet);
                ins.text(14, valAli);
                ins.text(15, estilo);
                ins.text(16, obs1.lang[lang]);
                ins.text(17, obs2.lang[lang]);
                ins.exec();
            }
            // m_byPosition keeps indices into m_filters, which match i because one filter is
            // pushed in each pass.
            m_filters.push_back({code, pos});
            m_byPosition[pos].push_back(i);
            if (partner >= 0)
                m_byPosition[partner].push_back(i);
        }
    }

    // Writes m_options.applications applications, each as three rows (one per language) with the
    // same id. Each takes a random model and engine, a year text, catalogue flags and one filter
    // code for each position its kind draws. Positions not drawn stay empty.
    void writeApplications()
    {
        Rng rng(stream(2));
        std::vector<const char *> columns = {"id",  "id_lang",   "marca",    "modelo",    "motor",
                                             "ano", "categoria", "catalogo", "catalogo2", "catalogo3"};
        // The sixteen position columns follow the ten fixed ones in Columns order, so position p
        // binds at column 10 + p.
        columns.insert(columns.end(), FilterPositions::Columns.begin(), FilterPositions::Columns.end());
        Insert ins(m_db, "aplic", columns);
        const QByteArray yes("S"), no("N");
        const Text since = toText({"Desde ", "From ", "Desde "});
        const Text until = toText({"Até ", "Up to ", "Hasta "});

        QByteArray codes[kPositionCount];
        for (int id = 1; id <= m_options.applications; ++id) {
            const Model &model = m_models[rng.below(int(m_models.size()))];
            const Text &engine = model.engines[rng.below(int(model.engines.size()))];
            // The years are capped: a first year of 2016 plus 10 gives 2026, cut to 2023, and then
            // 2023 plus 5 is cut to 2024.
            const int start = std::min(model.firstYear + rng.below(16), 2023);
            const int end = std::min(start + rng.between(1, 8), 2024);
            Text ano;
            const int form = rng.below(10);
            for (int lang = 0; lang < kLanguages; ++lang) {
                // Year forms: "start/end" six times in ten, "since start" two in ten, "up to end"
                // one in ten, and the start year alone one in ten.
                if (form < 6)
                    ano.lang[lang] = number(start) + '/' + number(end);
                else if (form < 8)
                    ano.lang[lang] = since.lang[lang] + number(start);
                else if (form < 9)
                    ano.lang[lang] = until.lang[lang] + number(end);
                else
                    ano.lang[lang] = number(start);
            }
            const QByteArray &cat1 = rng.percent(70) ? yes : no;
            const QByteArray &cat2 = rng.percent(40) ? yes : no;
            const QByteArray &cat3 = rng.percent(15) ? yes : no;
            // Codes from the application before must not carry over into positions this one leaves
            // out.
            for (QByteArray &c : codes)
                c.clear();
            for (const Need &need : m_needs[model.kind]) {
                const std::vector<int> &candidates = m_byPosition[need.position];
                // When a position has no filters, no draw is made for it; when it has some, the
                // percent draw comes first and a filter is picked only if that draw succeeds.
                if (candidates.empty() || !rng.percent(need.percent))
                    continue;
                const int filter = candidates[rng.below(int(candidates.size()))];
                codes[need.position] = m_filters[filter].code;
                // Repeated filters are kept, so the filters a make uses most are the ones most
                // likely to be picked for its conversions.
                m_usedByMake[model.make].push_back(filter);
            }
            for (int lang = 0; lang < kLanguages; ++lang) {
                ins.integer(0, id);
                ins.integer(1, lang);
                ins.text(2, m_makes[model.make]);
                ins.text(3, model.name.lang[lang]);
                ins.text(4, engine.lang[lang]);
                ins.text(5, ano.lang[lang]);
                ins.text(6, model.line);
                ins.text(7, cat1);
                ins.text(8, cat2);
                ins.text(9, cat3);
                for (int p = 0; p < kPositionCount; ++p)
                    ins.text(10 + p, codes[p]);
                ins.exec();
            }
        }
    }

    // Writes m_options.conversions rows, each mapping a maker's number to a filter code. The
    // number comes from u through the pattern of the owner, of a vehicle make or of a filter
    // brand. A row may instead repeat the number before it for another filter.
    void writeConversions()
    {
        Rng rng(stream(3));
        Insert ins(m_db, "conv", {"oem", "num_oem", "num_kvo", "preco", "tipo"});
        const QByteArray owner(kOwner.name), oemPart("*");
        // Every conversion has its own seven digits: a multiplier prime to 10 makes j -> number one to one.
        const quint64 offset = rng.next() % kNumberSpace;
        const int filters = int(m_filters.size());

        QByteArray oem, num;
        int filter = 0;
        bool repeated = false;
        for (int j = 0; j < m_options.conversions; ++j) {
            QByteArray tipo;
            // A repeated row comes straight after a new one, never after another repeat, so at
            // most two rows share a number. It keeps oem and num and leaves tipo empty.
            if (j > 0 && !repeated && filters > 1 && rng.percent(3)) {
                // The same number converting to a second filter: a maker part that two filters replace.
                filter = (filter + 1 + rng.below(filters - 1)) % filters;
                repeated = true;
            } else {
                repeated = false;
                // u depends only on j and the offset, so the number a j would have had goes unused
                // when that j is a repeated row.
                const quint64 u = (quint64(j) * 3456789ULL + offset) % kNumberSpace;
                int make = -1;
                // Rows for the owner draw nothing here, so they leave make at -1 and pick their
                // filter without regard to make.
                if (j % 8 == 1) {
                    oem = owner;
                    num = fillPattern(kOwner.pattern, u);
                } else if (rng.percent(50)) {
                    make = rng.below(int(m_makes.size()));
                    oem = m_makes[make];
                    num = fillPattern(m_makePatterns[make], u);
                    if (rng.percent(35))
                        tipo = oemPart;
                } else {
                    const MakerDef &brand = kBrands[rng.below(int(std::size(kBrands)))];
                    oem = brand.name;
                    num = fillPattern(brand.pattern, u);
                }
                // The first conversions point to filters 0, 1, 2 and so on in order, except for
                // rows that are repeats.
                if (j < filters)
                    filter = j; // every filter gets a conversion when there are enough
                else if (make >= 0 && !m_usedByMake[make].empty() && rng.percent(80))
                    filter = m_usedByMake[make][rng.below(int(m_usedByMake[make].size()))];
                else
                    filter = rng.below(filters);
            }
            ins.text(0, oem);
            ins.text(1, num);
            ins.text(2, m_filters[filter].code);
            ins.text(3, price(rng, 10, 300));
            ins.text(4, tipo);
            ins.exec();
        }
    }

    // Draws one to three pictures for each filter, saves them under picturesDir and writes one
    // FiltroImagem row per file. It also adds extra rows that share a photo or name the sound or
    // video file. A file that fails to save stops the build.
    void writePictures()
    {
        Rng rng(stream(4));
        QDir dir(m_options.picturesDir);
        if (!dir.mkpath(QStringLiteral(".")))
            throw Exception(QStringLiteral("Could not create the picture folder %1.").arg(m_options.picturesDir));
        Insert ins(m_db, "FiltroImagem", {"codigo", "Descricao", "ImagemFoto"});
        const char *const extensions[] = {".jpg", ".png", ".bmp"};
        const char *const captions[] = {"Foto", "Corte", "Embalagem"};
        auto row = [&ins](const QByteArray &code, const QByteArray &caption, const QByteArray &name) {
            ins.text(0, code);
            ins.text(1, caption);
            ins.text(2, name);
            ins.exec();
        };

        QByteArray previousFirst;
        for (int i = 0; i < int(m_filters.size()); ++i) {
            const Filter &f = m_filters[i];
            // Spaces are taken out of the code for file names: "OX 103D" becomes "OX103D_1.jpg",
            // "OX103D_2.png" and so on. The extension turns with i + k, so filter 1 starts with
            // ".png".
            const QByteArray stem = QByteArray(f.code).replace(' ', "");
            QByteArray first;
            const int count = rng.between(1, 3);
            for (int k = 0; k < count; ++k) {
                const QByteArray name = stem + '_' + number(k + 1) + extensions[(i + k) % 3];
                const QString path = dir.filePath(QString::fromUtf8(name));
                if (!drawPicture(f, k, rng).save(path))
                    throw Exception(QStringLiteral("Could not write the picture %1.").arg(path));
                row(f.code, captions[k], name);
                if (k == 0)
                    first = name;
            }
            // Sister filters sometimes share a photo, so deleting one must not take the other's picture.
            if (i % 9 == 8 && !previousFirst.isEmpty())
                row(f.code, captions[0], previousFirst);
            if (i % 5 == 0)
                row(f.code, "Som", kSound);
            if (i % 7 == 3)
                row(f.code, "Vídeo", kVideo);
            previousFirst = first;
        }
    }

    // Draws a 200 by 150 picture with a spin-on can for threaded positions and a pleated element
    // for the others, tinted with the position's colour and labelled with the code. It uses one
    // draw.
    static QImage drawPicture(const Filter &f, int view, Rng &rng)
    {
        const PositionDef &def = kPositions[f.position];
        QImage img(200, 150, QImage::Format_RGB32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 150);
        sky.setColorAt(0, QColor(250, 250, 252));
        sky.setColorAt(1, QColor(205, 210, 220));
        p.fillRect(img.rect(), sky);

        QColor body(def.colour);
        // The factor grows with the view: view 0 gives 90 to 119, where below 100 darkens, and
        // view 2 gives 130 to 159.
        body = body.lighter(90 + rng.below(30) + 20 * view);
        p.setPen(QPen(body.darker(160), 2));
        if (def.threaded) {
            // A spin-on can: body, base plate and the thread in the middle.
            const QRectF can(62, 22, 76, 92);
            p.setBrush(body);
            p.drawRoundedRect(can, 10, 10);
            p.setBrush(QColor(170, 170, 175));
            p.drawEllipse(QRectF(can.left(), can.top() - 8, can.width(), 18));
            p.setBrush(QColor(90, 90, 95));
            p.drawEllipse(QRectF(can.center().x() - 10, can.top() - 4, 20, 9));
            for (int s = 1; s < 4; ++s)
                p.drawLine(QPointF(can.left() + 4, can.top() + 22 * s), QPointF(can.right() - 4, can.top() + 22 * s));
        } else {
            // A round air element: pleats between two end caps.
            const QRectF element(38, 30, 124, 78);
            p.setBrush(QColor(238, 226, 170));
            p.drawRect(element);
            for (qreal x = element.left() + 6; x < element.right(); x += 6)
                p.drawLine(QPointF(x, element.top()), QPointF(x, element.bottom()));
            p.setBrush(body);
            p.drawRect(QRectF(element.left() - 4, element.top() - 8, element.width() + 8, 10));
            p.drawRect(QRectF(element.left() - 4, element.bottom() - 2, element.width() + 8, 10));
        }
        QFont font;
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(30, 30, 40));
        p.drawText(QRectF(0, 120, 200, 28), Qt::AlignCenter, QString::fromUtf8(f.code));
        // The painter is ended before the image is returned, so all its drawing is done in the
        // image by then.
        p.end();
        return img;
    }

    sqlite3 *m_db;
    // A reference: the Builder must not outlive the options it was given.
    const SampleOptions &m_options;
    std::vector<QByteArray> m_makes;
    std::vector<const char *> m_makePatterns;
    std::vector<Model> m_models;
    std::vector<Need> m_needs[KindCount];
    std::vector<Filter> m_filters;
    // Filter indices for each position, including those filed under a position as their partner.
    std::vector<int> m_byPosition[kPositionCount];
    std::vector<std::vector<int>> m_usedByMake;
};

// Both bounds are allowed; a value outside them throws with the name and the allowed range.
void checkRange(const char *name, int value, int lo, int hi)
{
    if (value < lo || value > hi)
        throw Exception(QStringLiteral("The number of %1 must be from %2 to %3, not %4.")
                            .arg(QLatin1String(name))
                            .arg(lo)
                            .arg(hi)
                            .arg(value));
}

// Takes the native handle the QSQLITE driver keeps, and throws unless its type name is "sqlite3*"
// and the handle is not null.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(v.data()))
        throw Exception(QStringLiteral("The sample catalogue connection is not an open SQLite connection."));
    return *static_cast<sqlite3 *const *>(v.data());
}

} // namespace

// Refuses counts out of range, and refuses pictures without a QGuiApplication, since they are
// drawn with QPainter and QFont. It also refuses a file that exists, or a symbolic link even when
// it is broken. Any failure removes the file that was created and throws one Exception with the
// reason.
void buildSampleCatalogue(const QString &file, const SampleOptions &options)
{
    checkRange("filters", options.filters, 1, 1000000);
    checkRange("applications", options.applications, 0, 10000000);
    checkRange("conversions", options.conversions, 0, int(kNumberSpace));
    if (!options.picturesDir.isEmpty() && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("Drawing the sample pictures needs a QGuiApplication."));
    const QFileInfo info(file);
    if (info.exists() || info.isSymLink())
        throw Exception(QStringLiteral("The catalogue file %1 exists already; remove it first.").arg(file));

    // Each call gets its own connection name, so repeated or concurrent builds never share an
    // entry in QSqlDatabase's registry.
    static std::atomic<int> connections {0};
    const QString name = QStringLiteral("catalogue-sample-%1").arg(++connections);
    QString error;
    bool created = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            error = QStringLiteral("Could not create the catalogue file %1: %2").arg(file, db.lastError().text());
        } else {
            created = true;
            try {
                // Keys and indexes must be built with the collation the program compares with.
                jet::installTextSemantics(db);
                Builder(handleOf(db), options).run();
            } catch (const Exception &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error =
                    QStringLiteral("Could not build the sample catalogue: %1").arg(QString::fromLocal8Bit(e.what()));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty()) {
        // The file is removed only if open succeeded; when open failed, nothing was created,
        // because the file was checked not to exist beforehand.
        if (created)
            QFile::remove(file);
        throw Exception(error);
    }
}
