#pragma once
// ClientDataSet: the rows of one query copied into memory, with a current row (VCL Bof/Eof),
// field access by name ignoring case, in-memory orders (index field names, named indexes),
// and a table model for grids. objectName is the component name ("cds1").
// open() reads the first rows only; the rest follows while the event loop runs, as a grid
// scrolls (fetchMore), or at once where the whole result is needed (recordCount, last, a sort).
// Once the event loop runs with rows still to come, and outside a transaction, the rest is read on
// a connection and a thread of their own, so the catalogue's read lock is not held meanwhile.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class Connection;
struct sqlite3;
struct sqlite3_stmt;

class ClientDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    void setConnection(Connection *connection);
    Connection *connection() const;

    // SQL with :name parameters (not inside quoted text). Setting it refreshes the
    // parameter list as fetchParams() does.
    void setCommandText(const QString &sql);
    QString commandText() const { return m_commandText; }
    // Rebuilds the parameter list from the command text, keeping the values of parameters
    // whose name is still there. A name used twice is one parameter.
    void fetchParams();
    QStringList paramNames() const;
    // Names ignore case; an unknown name throws Exception.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // open() runs the query with the parameter values and copies its rows; nothing happens
    // when already open. Failures throw Exception and leave the dataset closed.
    void open();
    void close();
    bool active() const { return m_active; }
    void setActive(bool active);
    std::function<void()> beforeOpen, afterOpen, afterClose;

    // The order the next open asks of the statement when no index or index field names are
    // kept, as SortClientDataSet takes it ("marca", "marca DESC"); dropped when the query has
    // no such field. The statement then gives its rows in that order and none is sorted here.
    void setOpenOrder(const QString &fields, bool descending);

    // Every row of the result: reads those still to come.
    int recordCount() const;
    bool isEmpty() const;
    // Reads every row still to come; false when none was.
    bool fetchAll();
    // Rows are still to come from the statement.
    bool fetching() const { return m_fetch != nullptr || m_reader != nullptr; }
    // Bytes the rows read so far hold here: their blocks, where each starts, and the order.
    qint64 rowStoreBytes() const;
    int recNo() const; // 1-based position in the current order; 0 when closed or empty
    void setRecNo(int recNo);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();

    int fieldCount() const { return int(m_fieldNames.size()); }
    QString fieldName(int i) const;
    int fieldIndex(const QString &name) const; // ignoring case; -1 when there is none
    // The current row's value; unknown field, closed or empty dataset throw Exception.
    QVariant fieldValue(const QString &name) const;
    QVariant fieldValue(int i) const;
    QString fieldText(const QString &name) const; // empty for NULL
    // Row (0-based, current order) and field index; out of range throws Exception.
    QVariant value(int row, int field) const;
    // Moves to the first row (current order) whose field equals value; false leaves the
    // current row where it was.
    bool locate(const QString &field, const QVariant &value, bool caseInsensitive = true, bool partialKey = false);

    // Orders kept in memory; changing them never re-runs the query and keeps the current
    // record current. Text compares ignoring case, numbers numerically, NULL first.
    void setIndexFieldNames(const QString &fields); // "marca;modelo", ascending
    QString indexFieldNames() const { return m_indexFieldNames; }
    void addIndex(const QString &name, const QString &fields, bool descending);
    void deleteIndex(const QString &name); // throws Exception when there is no such index
    void setIndexName(const QString &name);
    QString indexName() const { return m_indexName; }

    void setDisplayLabel(const QString &field, const QString &label);
    QString displayLabel(const QString &field) const;
    void setFieldVisible(const QString &field, bool visible);
    bool fieldVisible(const QString &field) const;
    // Field index of a model column, and the model column of a field (-1 when hidden).
    int fieldOfColumn(int column) const;
    int columnOfField(int field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

Q_SIGNALS:
    void currentChanged();
    // The last row of the result has been read.
    void fetchFinished();

private:
    struct Param {
        QString name;
        QVariant value;
    };
    struct IndexDef {
        QString name;
        QString fields;
        bool descending;
    };
    struct SortKey {
        int field;
        bool descending;
        bool operator==(const SortKey &o) const { return field == o.field && descending == o.descending; }
    };
    struct Fetch;
    struct Reader;

    QString label() const;
    [[noreturn]] void fail(const QString &text) const;
    void checkActive() const;
    void checkCurrent() const;
    int requireField(const QString &name) const;
    QList<SortKey> keysFor(const QString &fields, bool descending) const;
    QList<SortKey> currentKeys() const;
    void applyOrder(const QList<SortKey> &keys);
    void sortOrder(const QList<SortKey> &keys);
    struct Rows;
    std::unique_ptr<Fetch> prepare(const QString &sql) const;
    std::unique_ptr<Fetch> prepareOn(sqlite3 *handle, const QString &sql) const;
    static void copyRow(Rows &rows, sqlite3_stmt *stmt, int fields);
    bool readRows(int atLeast, qint64 forNs);
    bool startReader();
    bool takeRead();
    void waitRead();
    // The rows from before up to the count read now, told to the grid unless open() resets it.
    void announceRows(int before);
    // A reading that failed (or found more rows than a grid can hold), the dataset closed.
    [[noreturn]] void readingFailed(bool tooMany, int code, const QString &failure);
    bool ensureRow(int row) const;
    void fetchSlice();
    void endFetch();
    int recordAt(int pos) const { return m_natural ? pos : m_order.at(pos); }
    QVariant cell(int record, int field) const;
    void updateColumns();
    void moveTo(int pos);

    QPointer<Connection> m_connection;
    QString m_commandText;
    QString m_preparedText; // the command text with a ? for every parameter use
    QList<int> m_paramUses; // parameter index for each ? in order
    QList<Param> m_params;

    bool m_active = false;
    QStringList m_fieldNames;
    std::unique_ptr<Rows> m_rows;     // records in query order, packed
    int m_recordCount = 0;            // records read so far
    std::unique_ptr<Fetch> m_fetch;   // the statement while rows are still to come
    std::unique_ptr<Reader> m_reader; // or the reading of the rest on a thread
    bool m_readerTried = false;
    QTimer m_fetchTimer;
    QMetaObject::Connection m_connectionChanges;
    QString m_openOrder;
    bool m_openDescending = false;
    QList<SortKey> m_naturalKeys; // the order the statement gave
    bool m_opening = false;       // open() is reading its first rows
    bool m_reading = false;       // readRows() is under way
    bool m_natural = true;        // the current order is the statement's: m_order is unused
    QList<int> m_order;           // records in the current order
    int m_pos = -1;               // position of the current record in m_order
    bool m_bof = true;
    bool m_eof = true;

    QString m_indexFieldNames;
    QString m_indexName;
    QList<IndexDef> m_indexes;

    QHash<QString, QString> m_labels; // by lower-case field name
    QSet<QString> m_hidden;
    QList<int> m_columns; // visible fields in model column order
};
