#pragma once
// The catalogue's queries for the lookup windows. Windows hand values over; the datasets get
// their command texts and parameters here, or the values come back as lists.
#include <QString>
#include <QStringList>

class ClientDataSet;

namespace CatalogueQueries {

// The condition that picks, from a select on aplic (not renamed), the rows an application shows
// in the language: its row in that language, or its Portuguese row where it has none (the
// editors store a translation only where its texts differ).
QString ApplicationRowsOf(int language);

// The makes of the application lookup, in order, without empty ones. Leaves ds closed.
QStringList Makes(ClientDataSet *ds);
// The models of a make (any make when empty): of the application rows of the language, or of
// every language row in maintenance mode (allLanguages). Leaves ds closed.
QStringList Models(ClientDataSet *ds, const QString &make, bool allLanguages, int language);
// The engines of a make (any make when empty) in the application rows of the language. Leaves ds
// closed.
QStringList Engines(ClientDataSet *ds, const QString &make, int language);

// The application lookup's choices; an empty one stands for any value.
struct ApplicationChoices {
    QString make, model1, model2, model3, engine;
};
// The applications matching the choices, by their rows of the language.
void PrepareApplicationSearch(ClientDataSet *ds, const ApplicationChoices &choices, int language);

// The vehicles whose position columns hold filterCode. columns are position column names
// (FilterPositions::Columns in any letter case; anything else throws Exception). One row per
// vehicle: its row of the language.
void PrepareFilterUsage(ClientDataSet *ds, const QString &filterCode, const QStringList &columns, int language);

// The filter data of a conversion, with the parameters :num_kvo and :lang still to set.
void PrepareFilterData(ClientDataSet *ds);
// The other makers' numbers of the same filter.
void PrepareEquivalents(ClientDataSet *ds, const QString &numKvo, const QString &numOem, const QString &oem);
// The stored media names of a filter (ordered by name when sorted).
void PrepareFilterMedia(ClientDataSet *ds, const QString &code, bool sorted);
// The filter's language rows: all of them in the order of their languages, or (oneLanguage)
// the language's row before the Portuguese one.
void PrepareFilterRecords(ClientDataSet *ds, const QString &code, bool oneLanguage, int language);

// The maintenance lists' queries, with the parameters :FCodigo (the search pattern) and, for
// the lists of a language, :IDLang.
enum class MaintenanceList { Filters, Conversions, Applications };
void PrepareMaintenanceList(ClientDataSet *ds, MaintenanceList list);

} // namespace CatalogueQueries
