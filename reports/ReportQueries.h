#pragma once
// The four reports' queries. Windows hand values over; the datasets get their command texts
// and parameters here. Values chosen by the user always travel as parameters.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ClientDataSet;
class Connection;

namespace ReportQueries {

// Every filter of the language, by code.
void PrepareFilters(ClientDataSet *ds, int language);

// The first column of every row of sql, run on ds (closed before and after).
QStringList FirstColumn(ClientDataSet *ds, const QString &sql);
QStringList ApplicationMakes(ClientDataSet *ds);
QStringList ConversionMakers(ClientDataSet *ds);
// Unordered: the cross-reference window sorts its lists itself.
QStringList CrossReferenceMakers(ClientDataSet *ds);

// The application report's rows. make and line empty: any. At least one catalogue is chosen.
struct ApplicationChoices {
    QString make, line;
    bool exportCatalogue = true, simplified = true, others = true;
};
void PrepareApplications(ClientDataSet *ds, const ApplicationChoices &choices, int language);
// The computed field holding the catalogue text's key ("E", "S", "O" joined) of each row.
QString CatalogueKeyField();

// The conversion report's rows; maker empty: all. order 0 by maker, 1 by maker number, 2 by
// filter code, anything else: no order. Returns the break field of that order (empty for none).
QString PrepareConversions(ClientDataSet *ds, const QString &maker, int order, int language);

// The cross reference's rows, kept in a temporary table of the catalogue connection for as
// long as the object lives.
class CrossReferenceTable {
public:
    explicit CrossReferenceTable(Connection *connection);
    ~CrossReferenceTable();
    CrossReferenceTable(const CrossReferenceTable &) = delete;
    CrossReferenceTable &operator=(const CrossReferenceTable &) = delete;

    struct Choices {
        QString base;
        QString makers[6]; // empty: not chosen
        bool commonOnly = false;
    };
    // The statement the table is built from, with its :name parameters, on ds (left closed):
    // one row per base part number that is kept, in NUM_OEM order.
    static void PrepareStatement(ClientDataSet *ds, const Choices &choices, int language);
    // Empties the table and builds it anew. total is told the number of base part numbers
    // first; step runs once per base part number, whether the table takes its row or not;
    // wait, when given, runs every so often while the statements work, from the count on,
    // before the first base part number and after the last too. Either stops the build when
    // it returns false. Returns false when stopped (the table is empty then).
    bool Build(const Choices &choices, int language, const std::function<void(int total)> &total,
               const std::function<bool()> &step, const std::function<bool()> &wait = nullptr);
    void Clear();
    int Count() const;
    // The table's rows by NUM_OEM, letter case ignored, on ds (left closed).
    void PrepareRows(ClientDataSet *ds) const;

private:
    Connection *m_connection;
    QString m_name;
    bool m_stale = false; // the rows held are a build's that was cleared
};

} // namespace ReportQueries
