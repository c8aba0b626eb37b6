#pragma once
// The conversion editor's data: the queries of its pick lists and checks, and its writes to
// conv, each in one transaction of the data module. The executed statements are the
// update-script lines of the audit file, replayed on every station.
#include <QString>

#include "core/InputProblem.h"

class ClientDataSet;
class TDMM;

namespace ConversionStore {

// One row of conv: the other maker, its number, the catalogue's filter code and the price.
struct Conversion {
    QString oem, numOem, numKvo, preco;
};

// The pick lists' queries; the pick list fills :FCodigo from its search text.
// The makers of the conversions.
void PrepareOemPickList(ClientDataSet *ds);
// One maker's numbers, with their makers and filter codes.
void PrepareOemNumberPickList(ClientDataSet *ds, const QString &oem);
// The filter codes of a language, with their original numbers, positions, media and function.
void PrepareFilterCodePickList(ClientDataSet *ds, int language);

// The maker as the first of its conversions spells it; empty when it has none.
QString StoredOem(TDMM *dm, const QString &oem);
// The window's translated texts of the checks below.
struct CheckTexts {
    QString unknownFilterCode; // the filter code is not in the catalogue
    QString existingFormat;    // the conversion exists: one "%s" for its filter code
};
// The checks of Ok for a new or changed row, in order: the filter code has a Portuguese row
// (num_kvo), the number is not another maker's (num_oem), the conversion is not there yet
// (num_oem). The row being changed (when given) does not count. The first that fails is
// returned.
InputProblem CheckConversion(TDMM *dm, const Conversion &c, const Conversion *changed, const CheckTexts &texts);
// True when the maker has exactly one conversion and some application has it as its make.
bool UsedByApplications(TDMM *dm, const QString &oem);
// The refusal of a write that would take from a maker the last conversion while applications
// have it as their make: no list would offer that make any more.
QString MakerOfApplicationsRefusal();

// Each writes in one transaction and throws Exception after the rollback; nothing of it is
// kept then, in the database or the audit file.
void InsertConversion(TDMM *dm, const Conversion &c);
// stored: the row as it is in the table; edited: the new values. Only a new price is an
// UPDATE; any other change replaces the row. A row that is no longer there throws, and so does
// a new maker for the only conversion of a maker that applications have as their make.
void ChangeConversion(TDMM *dm, const Conversion &stored, const Conversion &edited);
// Deletes the row with exactly the stored values; a row that is no longer there throws, and
// so does the only conversion of a maker that applications have as their make.
void DeleteConversion(TDMM *dm, const Conversion &stored);

} // namespace ConversionStore
