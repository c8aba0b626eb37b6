#pragma once
// The filter editor's writes: a filter's language rows, its places in the applications, its
// media rows, and its deletion, each in one transaction of the data module. The executed
// statements are the update-script lines of the audit file, replayed on every station.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class ClientDataSet;
class TDMM;

namespace FilterStore {

// The twelve texts of a language row, in the order of TextColumns().
using FilterTexts = std::array<QString, 12>;
const std::array<const char *, 12> &TextColumns();
// The sixteen position columns of aplic (FilterPositions::Columns) as the filter editor's
// statements write them, in lower case, in the order a deletion empties them.
const QStringList &PositionColumns();
// The statement that removes the applications left without any filter.
const QString &DeleteEmptyApplications();

// A new dataset of the data module with the command text; the caller owns it.
std::unique_ptr<ClientDataSet> Query(TDMM *dm, const QString &sql);
// A media name without a folder part ("/", "\" or ":"): one that lies in the picture folder.
bool IsBareMediaName(const QString &name);
// The name of a media entry without its folder.
QString MediaFileName(const QString &entry);

struct FilterData {
    QString code;           // already trimmed, used as it is everywhere
    QString aplic1, aplic2; // position column names, or empty
    bool valRet = false;
    bool valAli = false;
    std::array<FilterTexts, 3> languages; // index = id_lang
    // The save changes a stored filter, which must still be there.
    bool editing = false;
    bool picturesChanged = false;
    QStringList pictures; // stored names, or full paths of files to copy in
};

// A file that a save copies into the picture folder.
struct PictureCopy {
    QString source;
    QString destination;
};

// One box of the filter editor's two positions: the column it held before the save (from)
// and the one it holds now (to); either may be empty.
struct PositionMove {
    QString to;
    QString from;
};

// True when a filter row with this code exists (any language).
bool CodeExists(TDMM *dm, const QString &code);

// The statements that update aplic for the boxes' changes, in order. The filter ends in
// exactly its new positions, whichever box holds them: a position it keeps keeps its vehicles
// (a swap of the boxes changes none), and the vehicles of a position it drops go to the
// position that box holds now, or lose the filter when the box is emptied.
QStringList PositionMoveStatements(const QString &code, const QList<PositionMove> &moves);

// Writes the filter. copyFiles runs inside the transaction, before its commit, with the files
// to copy into the picture folder; it throws to abandon the save. Throws Exception (after the
// rollback) with a message for the user; nothing is kept then, in the database or the audit file.
void SaveFilter(TDMM *dm, const FilterData &data, const QString &pictureFolder,
                const std::function<void(const QList<PictureCopy> &)> &copyFiles);

// The makers whose every conversion is one of the filter's and which some application has as
// its make that the filter's deletion keeps (an application goes with it only when the filter
// was its only one): deleting the filter would leave those applications with a make no list
// offers.
QStringList MakersLeftWithoutConversion(TDMM *dm, const QString &code);

// Deletes the filter, its media rows, its conversions and its places in the applications;
// with deletePictureFiles the media files no other row uses are deleted from the picture
// folder after the commit. Throws Exception after the rollback, also when the filter is no
// longer there, and with ConversionStore::MakerOfApplicationsRefusal() when its deletion
// would leave makers without conversion (MakersLeftWithoutConversion).
void DeleteFilter(TDMM *dm, const QString &code, bool deletePictureFiles, const QString &pictureFolder);

} // namespace FilterStore
