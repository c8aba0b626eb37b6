#pragma once
// The statement builder: INSERT and UPDATE statements assembled from column entries, each
// value written as a literal of the chosen SQL dialect. Values follow the variant
// convention of Utils.h (empty = invalid QVariant, Null = isNull()).
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QLocale;

// The dataset field types; only some of them have literal rules of their own.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd
};

// The user's separators and short date format (a Qt date format) as the literals use them.
struct RegionalSettings {
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    QString decimalSeparator = QStringLiteral(".");
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");

    static RegionalSettings fromLocale(const QLocale &locale);
    // The settings the builder uses: taken from QLocale::system() on first use; assignable.
    static RegionalSettings &current();
};

// One column entry.
class TvrdsItem {
public:
    QString FieldName;
    QVariant Value;
    TFieldType FieldType = ftUnknown;
    bool EmptyAsNull = false;
};

// The entries of one statement, in the order first added, and the statement settings.
class TvrdsItemList {
public:
    TvrdsItemList(bool stripAccents, const QString &dialect, bool emptyAsNull, bool appendChangeTest);
    ~TvrdsItemList();
    TvrdsItemList(const TvrdsItemList &) = delete;
    TvrdsItemList &operator=(const TvrdsItemList &) = delete;

    bool AppendChangeTest = false;
    bool CollectChangeTest = false;
    QString Dialect;
    bool EmptyAsNull = false;
    bool StripAccents = false;
    QString TableName;
    QString Statement;
    QString WhereText;

    int Count() const { return int(m_items.size()); }
    const TvrdsItem &Item(int index) const { return *m_items.at(size_t(index)); }
    // The entry whose name equals fieldName, ignoring the case of A-Z; null when none.
    TvrdsItem *Find(const QString &fieldName) const;

    void AddField(const QString &fieldName, const QVariant &value, TFieldType fieldType);
    void AddWhere(const QString &condition, bool collectChangeTest);
    // Throws Exception when a date value cannot be taken as a date-time.
    QString Build(const QString &tableName);

private:
    QString Literal(const TvrdsItem &item, bool emptyAsNull) const;
    QString TextLiteral(const QVariant &value, bool emptyAsNull) const;
    QString DateLiteral(const TvrdsItem &item) const;
    QString ChangeTest(const TvrdsItem &item) const;

    std::vector<std::unique_ptr<TvrdsItem>> m_items;
};

// The current builder; null until the first SQLBegin.
extern std::unique_ptr<TvrdsItemList> SQLBuilder;

// A text as an SQL string literal: in single quotes, every single quote doubled, every NUL
// left out (it would end the statement early for the database). The one rule of every literal
// the builder and the stores write; the text is taken as it is otherwise, blanks included.
QString SQLQuoted(const QString &text);

// SQLAddField, SQLAddWhere and SQLBuild throw Exception before the first SQLBegin.
void SQLBegin(bool stripAccents, const QString &dialect, bool emptyAsNull, bool appendChangeTest);
void SQLAddField(const QString &fieldName, const QVariant &value, TFieldType fieldType);
void SQLAddWhere(const QString &condition, bool collectChangeTest);
QString SQLBuild(const QString &tableName);
