#pragma once
// The application editor's reads and writes: an application's language rows in aplic, its
// checks against filtro, and its deletion, each write in one transaction of the data module.
// The executed statements are the update-script lines of the audit file.
#include <QString>
#include <QStringList>

#include <array>

class ClientDataSet;
class TDMM;

namespace ApplicationStore {

// The texts an application keeps per language.
struct LanguageTexts {
    QString modelo, motor, ano;
};

struct ApplicationData {
    QString marca;
    QString categoria;                 // the two-character line code
    std::array<bool, 3> catalogues {}; // catalogo, catalogo2, catalogo3
    // Filter codes by position, in the order of FilterPositions::Columns.
    std::array<QString, 16> codes;
    std::array<LanguageTexts, 3> languages; // index = id_lang
    // For a change: the language rows the editor loaded (index = id_lang). Each must still be
    // there when the change is saved.
    std::array<bool, 3> loaded {};
};

// The positions in the order the editor checks and writes them (FilterPositions::WriteOrder).
const std::array<int, 16> &SaveOrder();

// The makes the editor offers: the makers of the conversions, without empty ones.
QStringList Makes(ClientDataSet *ds);

// The rows of application id: every language in order, or (oneLanguage) the language's row
// before the Portuguese one.
void PrepareApplicationRows(ClientDataSet *ds, int id, bool oneLanguage, int language);

// The pick list's filters of a position: the code as typed (the pick list replaces :FCodigo
// with its own search pattern) and the position's column name.
void PreparePickList(ClientDataSet *ds, int language, const QString &code, const QString &position);

// Whether some filter of the language serves the position with a code like the typed one.
bool CodeFitsPosition(TDMM *dm, const QString &code, const QString &position, int language);

// Writes the application: all its language rows, or only the row of onlyLanguage (0 to 2).
// id 0 makes a new application; an id whose rows are no longer there throws, and so does one
// that lacks any of the rows data.loaded names. Texts and codes are taken without their edge
// blanks. Returns the application's id. Throws Exception (after the rollback) with a message for
// the user.
int SaveApplication(TDMM *dm, const ApplicationData &data, int id, int onlyLanguage = -1);

// Deletes every language row of the application; throws Exception when there is none.
void DeleteApplication(TDMM *dm, int id);

} // namespace ApplicationStore
