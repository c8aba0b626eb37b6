#pragma once
// The conversion lookup's search planner.
#include <QString>
#include <QVariantMap>

class ClientDataSet;
class Connection;

// The search of the lookup: the conv rows whose num_oem is like "%" + text + "%" (the text's "%" and
// "_" keep their pattern meaning) and whose filter has a filtro row in the language.
namespace ConversionSearch {
// How a search is answered; every plan gives exactly the rows of the plain query.
enum class Plan {
    Plain,    // the plain query: the catalogue has no trigram index
    Trigram,  // candidates from the trigram index plus the numbers beyond ASCII
    Scan,     // no part of the text is 3 characters long: a scan with sqlite's own matching
    NonAscii, // the text can only match numbers beyond ASCII
};
// The plain query, with the parameters :pesquisa ("%" + text + "%") and :lang.
QString plainQuery();
// True when the catalogue has the trigram index of conv, its triggers and the index of numbers beyond ASCII.
// Looks at the catalogue again and keeps the answer for the searches that follow.
bool hasIndex(Connection *connection);
// The catalogue's schema may have changed: the next search looks at it again.
void forget(Connection *connection);
Plan planFor(const QString &text, bool haveIndex);
// The statement of the plan and its parameter values (by name).
QString statementFor(Plan plan);
QVariantMap parametersFor(Plan plan, const QString &text, int language);
// Sets the command text and the parameters of dataSet for the search, through the index when
// the catalogue has it and useIndex holds. The catalogue is looked at once per opened connection. Raises the
// connection's page cache to 64 MB when it is smaller: a search reads rows scattered over the whole table.
void prepare(ClientDataSet *dataSet, const QString &text, int language, bool useIndex = true);
} // namespace ConversionSearch
