#pragma once
// The sixteen filter positions of a vehicle: the columns of aplic that hold a filter code each,
// in the fixed order every window, report and statement lists them. Header-only in the list
// itself, so that the sample builder shares it without linking the core.
#include <QString>

#include <array>

namespace FilterPositions {

inline constexpr int Count = 16;

// The column names as the catalogue spells them.
inline constexpr std::array<const char *, Count> Columns = {
    "AGUA",     "AR_1",     "AR_2",   "BOMBA",    "BYPASS",   "COMB_1", "COMB_2", "DIRECAO",
    "HIDR_INT", "HIDR_EXT", "LUBRIF", "PRECARGA", "SEDIMENT", "SUCCAO", "TOMADA", "TRANS"};

// The positions (indexes into Columns) in the order the application editor's statements and
// the removal of applications without filters name them: HIDR_EXT before HIDR_INT. The
// stations replay those statements as written, so the order stays.
inline constexpr std::array<int, Count> WriteOrder = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15};

// The spelling of Columns for a name given in any letter case and with edge blanks; empty for
// anything else, so that no other text ever stands in a statement as a column name.
QString CanonicalColumn(const QString &name);

} // namespace FilterPositions
