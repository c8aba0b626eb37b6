// Tests of the statement builder: one table of entries, conditions and settings against the
// statement text they must give.
#include <QtTest>

#include "platform/common/Exception.h"

#include "core/StatementBuilder.h"

namespace {

// The arguments of one SQLAddField call.
struct Field {
    QString name;
    QVariant value;
    TFieldType type;
};
using Fields = QList<Field>;

// The arguments of one SQLAddWhere call: the condition text and whether it turns on collecting
// change tests.
struct Where {
    QString condition;
    bool collect;
};
using Wheres = QList<Where>;

// Holds the SQLBegin arguments plus the regional settings, default locale and table for one row.
// Defaults: no accent stripping, ado.mdb, empty values kept, change tests appended, locale C,
// table t. Each setter returns *this so rows can chain, e.g. Setup().in("mssql").nulls().
struct Setup {
    bool stripAccents = false;
    QString dialect = QStringLiteral("ado.mdb");
    bool emptyAsNull = false;
    bool appendChangeTest = true;
    RegionalSettings regional;
    QString locale = QStringLiteral("C");
    QString table = QStringLiteral("t");

    Setup &in(const QString &d)
    {
        dialect = d;
        return *this;
    }
    Setup &strip()
    {
        stripAccents = true;
        return *this;
    }
    Setup &nulls()
    {
        emptyAsNull = true;
        return *this;
    }
    Setup &noAppend()
    {
        appendChangeTest = false;
        return *this;
    }
    Setup &on(const QString &t)
    {
        table = t;
        return *this;
    }
    Setup &separators(const QString &date, const QString &time, const QString &dec)
    {
        regional.dateSeparator = date;
        regional.timeSeparator = time;
        regional.decimalSeparator = dec;
        return *this;
    }
    Setup &dateFormat(const QString &f)
    {
        regional.shortDateFormat = f;
        return *this;
    }
    Setup &userLocale(const QString &l)
    {
        locale = l;
        return *this;
    }
};

// A null QVariant that still has the QString type, unlike the invalid QVariant() used in the
// "empty" rows. With EmptyAsNull it gives NULL; without it a date field throws (see errors).
const QVariant kNull = QVariant(QMetaType::fromType<QString>());
const QDate kDec31(2020, 12, 31);
const QDateTime kDec31At(kDec31, QTime(10, 30, 15));

} // namespace

// Lets QTest::addColumn and QFETCH carry these types.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(Wheres)
Q_DECLARE_METATYPE(Setup)

class TestStatementBuilder : public QObject {
    Q_OBJECT

private slots:
    // build changes both the default locale and the current regional settings, so both are reset
    // after every test.
    void cleanup()
    {
        QLocale::setDefault(QLocale::system());
        RegionalSettings::current() = RegionalSettings();
    }

    void build_data();
    void build();
    void replacedEntryTakesBuilderEmptyAsNull();
    void beginDiscardsPreviousBuilder();
    void errors();
    void settingsFromLocale();
    void quotedText_data();
    void quotedText();
};

void TestStatementBuilder::build_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<Wheres>("wheres");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected");

    // Statement forms.
    QTest::newRow("no entries, insert") << Fields {} << Wheres {} << Setup() << "INSERT INTO t () VALUES()";
    // Any condition turns the statement into an UPDATE, even with an empty SET. The conditions go
    // after a leading space inside "( ... )".
    QTest::newRow("no entries, update") << Fields {} << Wheres {{"x=1", false}} << Setup()
                                        << "UPDATE t SET  WHERE ( x=1)";
    QTest::newRow("insert aplic") << Fields {{"modelo", "X", ftString}, {"id", 7, ftInteger}} << Wheres {}
                                  << Setup().on("aplic") << "INSERT INTO aplic (modelo,id) VALUES('X',7)";
    QTest::newRow("update aplic") << Fields {{"modelo", "X", ftString}, {"id", 7, ftInteger}}
                                  << Wheres {{"id=7", false}} << Setup().on("aplic")
                                  << "UPDATE aplic SET modelo='X',id=7 WHERE ( id=7)";
    // Conditions are joined with single spaces, so the second one carries its own "and".
    QTest::newRow("two conditions") << Fields {{"a", "1", ftString}}
                                    << Wheres {{"id=7", false}, {"and id_lang=1", false}} << Setup()
                                    << "UPDATE t SET a='1' WHERE ( id=7 and id_lang=1)";
    // Field names match regardless of case. The later entry replaces the earlier one's value but
    // keeps its name, position and text type, so "B" is quoted.
    QTest::newRow("Marca then marca") << Fields {{"Marca", "A", ftString},
                                                 {"id", 1, ftInteger},
                                                 {"marca", "B", ftInteger}}
                                      << Wheres {} << Setup() << "INSERT INTO t (Marca,id) VALUES('B',1)";
    // Case folding covers only A-Z, so the accented names stay two columns.
    QTest::newRow("names compared in A-Z only")
        << Fields {{QString::fromUtf8("ção"), "a", ftString}, {QString::fromUtf8("ÇÃO"), "b", ftString}} << Wheres {}
        << Setup() << QString::fromUtf8("INSERT INTO t (ção,ÇÃO) VALUES('a','b')");

    // Text literals.
    QTest::newRow("O'Neil") << Fields {{"n", "O'Neil", ftString}} << Wheres {} << Setup()
                            << "INSERT INTO t (n) VALUES('O''Neil')";
    // Text is trimmed before quoting: all blanks become '' or, with EmptyAsNull, NULL.
    QTest::newRow("blanks") << Fields {{"n", "   ", ftString}} << Wheres {} << Setup()
                            << "INSERT INTO t (n) VALUES('')";
    QTest::newRow("blanks, EmptyAsNull") << Fields {{"n", "   ", ftString}} << Wheres {} << Setup().nulls()
                                         << "INSERT INTO t (n) VALUES(NULL)";
    QTest::newRow("empty text value") << Fields {{"n", QVariant(), ftString}} << Wheres {} << Setup()
                                      << "INSERT INTO t (n) VALUES('')";
    QTest::newRow("Null text, EmptyAsNull")
        << Fields {{"n", kNull, ftString}} << Wheres {} << Setup().nulls() << "INSERT INTO t (n) VALUES(NULL)";
    QTest::newRow("Peca, StripAccents") << Fields {{"n", QString::fromUtf8("Peça"), ftString}} << Wheres {}
                                        << Setup().strip() << "INSERT INTO t (n) VALUES('Peca')";
    QTest::newRow("Peca kept without StripAccents") << Fields {{"n", QString::fromUtf8("Peça"), ftString}} << Wheres {}
                                                    << Setup() << QString::fromUtf8("INSERT INTO t (n) VALUES('Peça')");
    // Only the ends are trimmed, CR and LF included; the inner tab is kept.
    QTest::newRow("ends trimmed, inner controls kept")
        << Fields {{"n", "\r\n x\ty \t", ftMemo}} << Wheres {} << Setup() << "INSERT INTO t (n) VALUES('x\ty')";
    // The NUL is dropped and the quote after it is doubled, so the rest stays inside one literal.
    QTest::newRow("inner NUL cannot end the statement")
        << Fields {{"n", QString("a") + QChar(0) + "'); DROP TABLE t; --", ftString}} << Wheres {} << Setup()
        << "INSERT INTO t (n) VALUES('a''); DROP TABLE t; --')";
    // Backslashes pass through in ado.mdb. In MySQL each one is doubled before the quote is
    // doubled: a\' becomes a\\''.
    QTest::newRow("backslash kept in ado.mdb")
        << Fields {{"n", "C:\\x\\", ftString}} << Wheres {} << Setup() << "INSERT INTO t (n) VALUES('C:\\x\\')";
    QTest::newRow("backslash doubled in MySQL") << Fields {{"n", "a\\' OR 1=1", ftString}} << Wheres {}
                                                << Setup().in("MySQL") << "INSERT INTO t (n) VALUES('a\\\\'' OR 1=1')";
    QTest::newRow("ftTime is a text") << Fields {{"h", "10:30", ftTime}} << Wheres {} << Setup()
                                      << "INSERT INTO t (h) VALUES('10:30')";
    QTest::newRow("flag S as ftFixedChar")
        << Fields {{"f", "S", ftFixedChar}} << Wheres {} << Setup() << "INSERT INTO t (f) VALUES('S')";
    // A number in a text column is quoted, written with the C locale's dot.
    QTest::newRow("number in a text column")
        << Fields {{"n", 1.5, ftWideString}} << Wheres {} << Setup() << "INSERT INTO t (n) VALUES('1.5')";

    // Integer literals.
    QTest::newRow("integer text 12") << Fields {{"i", "12", ftInteger}} << Wheres {} << Setup()
                                     << "INSERT INTO t (i) VALUES(12)";
    // Text that is not an integer gives 0, or NULL under EmptyAsNull, where 0 itself also becomes
    // NULL.
    QTest::newRow("integer abc") << Fields {{"i", "abc", ftInteger}} << Wheres {} << Setup()
                                 << "INSERT INTO t (i) VALUES(0)";
    QTest::newRow("integer abc, EmptyAsNull")
        << Fields {{"i", "abc", ftInteger}} << Wheres {} << Setup().nulls() << "INSERT INTO t (i) VALUES(NULL)";
    QTest::newRow("integer 0, EmptyAsNull")
        << Fields {{"i", 0, ftSmallint}} << Wheres {} << Setup().nulls() << "INSERT INTO t (i) VALUES(NULL)";
    QTest::newRow("integer empty") << Fields {{"i", QVariant(), ftWord}} << Wheres {} << Setup()
                                   << "INSERT INTO t (i) VALUES(0)";
    // true becomes 1 in an integer column.
    QTest::newRow("integer Boolean true")
        << Fields {{"i", true, ftInteger}} << Wheres {} << Setup() << "INSERT INTO t (i) VALUES(1)";
    QTest::newRow("integer negative") << Fields {{"i", -8, ftInteger}} << Wheres {} << Setup()
                                      << "INSERT INTO t (i) VALUES(-8)";
    // A value past 32 bits gives 0 for ftInteger, while ftLargeint writes it whole.
    QTest::newRow("integer beyond 32 bits")
        << Fields {{"i", qlonglong(5000000000LL), ftInteger}} << Wheres {} << Setup() << "INSERT INTO t (i) VALUES(0)";
    QTest::newRow("largeint beyond 32 bits") << Fields {{"i", qlonglong(5000000000LL), ftLargeint}} << Wheres {}
                                             << Setup() << "INSERT INTO t (i) VALUES(5000000000)";

    // Boolean literals.
    QTest::newRow("Boolean true") << Fields {{"b", true, ftBoolean}} << Wheres {} << Setup()
                                  << "INSERT INTO t (b) VALUES(0x1)";
    // Only true, 1 and the text "True" give 0x1; "S", 2 and an empty value give 0x0.
    QTest::newRow("Boolean number 1") << Fields {{"b", 1, ftBoolean}} << Wheres {} << Setup()
                                      << "INSERT INTO t (b) VALUES(0x1)";
    QTest::newRow("Boolean text True") << Fields {{"b", "True", ftBoolean}} << Wheres {} << Setup()
                                       << "INSERT INTO t (b) VALUES(0x1)";
    QTest::newRow("Boolean text S") << Fields {{"b", "S", ftBoolean}} << Wheres {} << Setup()
                                    << "INSERT INTO t (b) VALUES(0x0)";
    QTest::newRow("Boolean number 2") << Fields {{"b", 2, ftBoolean}} << Wheres {} << Setup()
                                      << "INSERT INTO t (b) VALUES(0x0)";
    QTest::newRow("Boolean empty") << Fields {{"b", QVariant(), ftBoolean}} << Wheres {} << Setup()
                                   << "INSERT INTO t (b) VALUES(0x0)";
    QTest::newRow("Boolean empty, EmptyAsNull")
        << Fields {{"b", QVariant(), ftBoolean}} << Wheres {} << Setup().nulls() << "INSERT INTO t (b) VALUES(NULL)";

    // Float literals.
    QTest::newRow("float 1.5, comma separator") << Fields {{"f", 1.5, ftFloat}} << Wheres {}
                                                << Setup().separators("/", ":", ",") << "INSERT INTO t (f) VALUES(1.5)";
    // The decimal separator is written as a dot whatever the regional setting. Text "1,5" is read
    // under the pt_BR locale as 1.5.
    QTest::newRow("float text 1,5 on a comma machine")
        << Fields {{"f", "1,5", ftCurrency}} << Wheres {} << Setup().separators("/", ":", ",").userLocale("pt_BR")
        << "INSERT INTO t (f) VALUES(1.5)";
    // An empty float is written "0.0", but unreadable text gives "0".
    QTest::newRow("float empty") << Fields {{"f", QVariant(), ftBCD}} << Wheres {} << Setup()
                                 << "INSERT INTO t (f) VALUES(0.0)";
    QTest::newRow("float 0, EmptyAsNull")
        << Fields {{"f", 0.0, ftFloat}} << Wheres {} << Setup().nulls() << "INSERT INTO t (f) VALUES(NULL)";
    QTest::newRow("float abc") << Fields {{"f", "abc", ftFloat}} << Wheres {} << Setup()
                               << "INSERT INTO t (f) VALUES(0)";
    // 0.1 + 0.2 prints as 0.3, so the value is rounded before it is written; 1e20 becomes 1E20.
    QTest::newRow("float 15 digits") << Fields {{"f", 0.1 + 0.2, ftFloat}} << Wheres {} << Setup()
                                     << "INSERT INTO t (f) VALUES(0.3)";
    QTest::newRow("float scientific") << Fields {{"f", 1e20, ftFloat}} << Wheres {} << Setup()
                                      << "INSERT INTO t (f) VALUES(1E20)";

    // Date literals: the zero date and the empty date are NULL in every dialect.
    for (const char *dialect : {"ado.mdb", "MySQL", "ado", "mssql"}) {
        // Four dialects times three rows give twelve rows, all expecting NULL.
        QTest::addRow("date 0, %s", dialect)
            << Fields {{"d", 0.0, ftDate}} << Wheres {} << Setup().in(dialect) << "INSERT INTO t (d) VALUES(NULL)";
        QTest::addRow("date -700000, %s", dialect) << Fields {{"d", -700000, ftDateTime}} << Wheres {}
                                                   << Setup().in(dialect) << "INSERT INTO t (d) VALUES(NULL)";
        QTest::addRow("empty date, %s", dialect) << Fields {{"d", QVariant(), ftTimeStamp}} << Wheres {}
                                                 << Setup().in(dialect) << "INSERT INTO t (d) VALUES(NULL)";
    }
    // The date part is day zero, so the noon time does not save it from NULL.
    QTest::newRow("30 Dec 1899 at noon") << Fields {{"d", QDateTime(QDate(1899, 12, 30), QTime(12, 0)), ftDateTime}}
                                         << Wheres {} << Setup() << "INSERT INTO t (d) VALUES(NULL)";
    // The zero date is found by value, not by its text in the short date format.
    QTest::newRow("date 0 with a dotted date format")
        << Fields {{"d", QDate(1899, 12, 30), ftDate}} << Wheres {}
        << Setup().separators(".", ":", ",").dateFormat("dd.MM.yy") << "INSERT INTO t (d) VALUES(NULL)";
    QTest::newRow("invalid QDate") << Fields {{"d", QDate(), ftDate}} << Wheres {} << Setup()
                                   << "INSERT INTO t (d) VALUES(NULL)";
    QTest::newRow("Null date, EmptyAsNull")
        << Fields {{"d", kNull, ftDate}} << Wheres {} << Setup().nulls() << "INSERT INTO t (d) VALUES(NULL)";
    // ado.mdb writes #MM/dd/yyyy#, with " hh:mm:ss" for ftDateTime; ftTimeStamp drops the time.
    QTest::newRow("31 Dec 2020, ado.mdb")
        << Fields {{"d", kDec31, ftDate}} << Wheres {} << Setup() << "INSERT INTO t (d) VALUES(#12/31/2020#)";
    QTest::newRow("31 Dec 2020 10:30:15, ado.mdb") << Fields {{"d", kDec31At, ftDateTime}} << Wheres {} << Setup()
                                                   << "INSERT INTO t (d) VALUES(#12/31/2020 10:30:15#)";
    QTest::newRow("timestamp has no time")
        << Fields {{"d", kDec31At, ftTimeStamp}} << Wheres {} << Setup() << "INSERT INTO t (d) VALUES(#12/31/2020#)";
    // MySQL quotes 'yyyy/MM/dd hh:mm:ss', ado quotes 'dd/MM/yyyy', and mssql and any other name
    // quote 'MM/dd/yyyy'.
    QTest::newRow("MySQL") << Fields {{"d", kDec31At, ftDateTime}} << Wheres {} << Setup().in("MySQL")
                           << "INSERT INTO t (d) VALUES('2020/12/31 10:30:15')";
    QTest::newRow("ado") << Fields {{"d", kDec31, ftDate}} << Wheres {} << Setup().in("ado")
                         << "INSERT INTO t (d) VALUES('31/12/2020')";
    QTest::newRow("mssql") << Fields {{"d", kDec31, ftDate}} << Wheres {} << Setup().in("mssql")
                           << "INSERT INTO t (d) VALUES('12/31/2020')";
    QTest::newRow("other dialect") << Fields {{"d", kDec31, ftDate}} << Wheres {} << Setup().in("sqlite")
                                   << "INSERT INTO t (d) VALUES('12/31/2020')";
    // The dialect name is matched exactly, so ADO.MDB falls to the default form.
    QTest::newRow("dialect name is case-sensitive")
        << Fields {{"d", kDec31, ftDate}} << Wheres {} << Setup().in("ADO.MDB")
        << "INSERT INTO t (d) VALUES('12/31/2020')";
    // The regional date and time separators replace "/" and ":" in the written literal.
    QTest::newRow("user separators") << Fields {{"d", kDec31At, ftDateTime}} << Wheres {}
                                     << Setup().separators("-", ".", ",")
                                     << "INSERT INTO t (d) VALUES(#12-31-2020 10.30.15#)";
    // Date text is read in the regional short date format, with an optional time.
    QTest::newRow("date text in the short date format")
        << Fields {{"d", "31/12/2020", ftDate}, {"e", "31/12/2020 10:30:15", ftDateTime}} << Wheres {} << Setup()
        << "INSERT INTO t (d,e) VALUES(#12/31/2020#,#12/31/2020 10:30:15#)";
    // The integer part 44196 counts days from 30 Dec 1899 and lands on 31 Dec 2020. The fraction
    // .4375 × 24 h = 10.5 h gives 10:30:00.
    QTest::newRow("date as day number") << Fields {{"d", 44196.4375, ftDateTime}} << Wheres {} << Setup()
                                        << "INSERT INTO t (d) VALUES(#12/31/2020 10:30:00#)";
    // The year is padded to four digits.
    QTest::newRow("year below 1000") << Fields {{"d", QDate(999, 1, 2), ftDate}} << Wheres {} << Setup()
                                     << "INSERT INTO t (d) VALUES(#01/02/0999#)";

    // Change tests of mssql.
    const Fields everyType {{"s", "a", ftString},   {"n", 5, ftInteger},      {"f", 2.5, ftFloat},
                            {"b", true, ftBoolean}, {"d", kDec31, ftDate},    {"z", 0.0, ftDateTime},
                            {"m", "memo", ftMemo},  {"w", "w", ftWideString}, {"i", QVariant(), ftSmallint}};
    // In mssql, with a collecting condition and appending on, each field adds "
    // ISNULL(col,default)<>value" joined by " OR " inside " and ( ... )". Booleans skip ISNULL,
    // dates compare with convert(datetime,...), memo goes through convert(varchar(4000),...), the
    // zero date compares with 0, and ftWideString adds no test.
    QTest::newRow("mssql change tests")
        << everyType << Wheres {{"id=7", true}} << Setup().in("mssql")
        << "UPDATE t SET s='a',n=5,f=2.5,b=0x1,d='12/31/2020',z=NULL,m='memo',w='w',i=0 WHERE ( id=7) and ("
           " ISNULL(s,'')<>'a' OR  ISNULL(n,0)<>5 OR  ISNULL(f,0)<>2.5 OR  (b<>0x1) OR "
           " ISNULL(d,0)<>convert(datetime,'12/31/2020') OR  ISNULL(z,0)<>0 OR "
           " ISNULL(convert(varchar(4000),m),'')<>'memo' OR  ISNULL(i,0)<>0)";
    // The SET side becomes NULL under EmptyAsNull, but the tests still compare with '', 0, 0.0,
    // 0x0 and 0.
    QTest::newRow("mssql change tests without EmptyAsNull in the tests")
        << Fields {{"s", QVariant(), ftString},
                   {"n", QVariant(), ftLargeint},
                   {"f", QVariant(), ftCurrency},
                   {"b", QVariant(), ftBoolean},
                   {"d", kNull, ftTimeStamp}}
        << Wheres {{"id=7", true}} << Setup().in("mssql").nulls()
        << "UPDATE t SET s=NULL,n=NULL,f=NULL,b=NULL,d=NULL WHERE ( id=7) and ( ISNULL(s,'')<>'' OR "
           " ISNULL(n,0)<>0 OR  ISNULL(f,0)<>0.0 OR  (b<>0x0) OR  ISNULL(d,0)<>0)";
    // Turning off appending, adding a later condition that does not collect, having only fields
    // without a test, building an insert, using another dialect, or writing mssql in capitals:
    // each leaves the change tests out.
    QTest::newRow("mssql, AppendChangeTest off")
        << everyType.mid(0, 2) << Wheres {{"id=7", true}} << Setup().in("mssql").noAppend()
        << "UPDATE t SET s='a',n=5 WHERE ( id=7)";
    QTest::newRow("mssql, last condition does not collect")
        << everyType.mid(0, 2) << Wheres {{"id=7", true}, {"and x=1", false}} << Setup().in("mssql")
        << "UPDATE t SET s='a',n=5 WHERE ( id=7 and x=1)";
    QTest::newRow("mssql, only types without a test")
        << Fields {{"w", "w", ftWideString}, {"h", "1", ftTime}} << Wheres {{"id=7", true}} << Setup().in("mssql")
        << "UPDATE t SET w='w',h='1' WHERE ( id=7)";
    QTest::newRow("mssql, insert has no tests")
        << everyType.mid(0, 1) << Wheres {} << Setup().in("mssql") << "INSERT INTO t (s) VALUES('a')";
    QTest::newRow("ado.mdb collects no tests")
        << everyType.mid(0, 2) << Wheres {{"id=7", true}} << Setup() << "UPDATE t SET s='a',n=5 WHERE ( id=7)";
    QTest::newRow("MSSQL in capitals collects no tests")
        << everyType.mid(0, 2) << Wheres {{"id=7", true}} << Setup().in("MSSQL")
        << "UPDATE t SET s='a',n=5 WHERE ( id=7)";
    // The change test doubles quotes just as the SET side does.
    QTest::newRow("mssql change test doubles quotes")
        << Fields {{"s", "O'Neil", ftString}} << Wheres {{"id=7", true}} << Setup().in("mssql")
        << "UPDATE t SET s='O''Neil' WHERE ( id=7) and ("
           " ISNULL(s,'')<>'O''Neil')";
}

// Prepares the locale and regional settings, starts the builder, adds the entries, then checks the
// returned text, the stored Statement and TableName.
void TestStatementBuilder::build()
{
    QFETCH(Fields, fields);
    QFETCH(Wheres, wheres);
    QFETCH(Setup, setup);
    QFETCH(QString, expected);

    QLocale::setDefault(QLocale(setup.locale));
    RegionalSettings::current() = setup.regional;
    SQLBegin(setup.stripAccents, setup.dialect, setup.emptyAsNull, setup.appendChangeTest);
    for (const Field &f : fields)
        SQLAddField(f.name, f.value, f.type);
    for (const Where &w : wheres)
        SQLAddWhere(w.condition, w.collect);

    QCOMPARE(SQLBuild(setup.table), expected);
    QCOMPARE(SQLBuilder->Statement, expected);
    QCOMPARE(SQLBuilder->TableName, setup.table);
    // Building again gives the same text from the same entries.
    QCOMPARE(SQLBuild(setup.table), expected);
}

// The replacing entry takes the builder's EmptyAsNull at the time it is added, while id keeps the
// false value it was added with. So the empty text of Marca becomes NULL, and Marca keeps its name
// and text type.
void TestStatementBuilder::replacedEntryTakesBuilderEmptyAsNull()
{
    SQLBegin(false, "ado.mdb", false, true);
    SQLAddField("Marca", "", ftString);
    SQLAddField("id", 1, ftInteger);
    SQLBuilder->EmptyAsNull = true;
    SQLAddField("MARCA", "", ftInteger);
    QCOMPARE(SQLBuilder->Count(), 2);
    QCOMPARE(SQLBuilder->Item(0).FieldName, QString("Marca"));
    QCOMPARE(SQLBuilder->Item(0).FieldType, ftString);
    QVERIFY(SQLBuilder->Item(0).EmptyAsNull);
    QVERIFY(!SQLBuilder->Item(1).EmptyAsNull);
    QCOMPARE(SQLBuild("t"), QString("INSERT INTO t (Marca,id) VALUES(NULL,1)"));
    // Find matches regardless of case and returns the stored item's address, or nullptr when there
    // is none.
    QCOMPARE(SQLBuilder->Find("mArCa"), &SQLBuilder->Item(0));
    QCOMPARE(SQLBuilder->Find("nome"), nullptr);
}

// A second SQLBegin drops the entries, conditions and collect flag, and takes every new setting.
void TestStatementBuilder::beginDiscardsPreviousBuilder()
{
    SQLBegin(false, "ado.mdb", false, true);
    SQLAddField("a", 1, ftInteger);
    SQLAddWhere("id=1", true);
    QVERIFY(SQLBuilder->CollectChangeTest);
    SQLBegin(true, "mssql", true, false);
    QCOMPARE(SQLBuilder->Count(), 0);
    QVERIFY(SQLBuilder->WhereText.isEmpty());
    QVERIFY(!SQLBuilder->CollectChangeTest);
    QVERIFY(SQLBuilder->StripAccents);
    QVERIFY(SQLBuilder->EmptyAsNull);
    QVERIFY(!SQLBuilder->AppendChangeTest);
    QCOMPARE(SQLBuilder->Dialect, QString("mssql"));
    QCOMPARE(SQLBuild("t"), QString("INSERT INTO t () VALUES()"));
}

void TestStatementBuilder::errors()
{
    // No builder yet: a clear error, no crash.
    SQLBuilder.reset();
    QVERIFY_THROWS_EXCEPTION(Exception, SQLAddField("a", 1, ftInteger));
    QVERIFY_THROWS_EXCEPTION(Exception, SQLAddWhere("id=1", false));
    QVERIFY_THROWS_EXCEPTION(Exception, SQLBuild("t"));

    // A Null date without EmptyAsNull cannot be taken as a date-time; the statement of the
    // previous build stays.
    SQLBegin(false, "ado.mdb", false, true);
    // First a good build, whose Statement must survive the failed one below.
    SQLAddField("d", kDec31, ftDate);
    const QString good = SQLBuild("t");
    SQLAddField("d", kNull, ftDate);
    try {
        SQLBuild("t");
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The message names the field inside double quotes.
        QVERIFY(e.message().contains("\"d\""));
    }
    QCOMPARE(SQLBuilder->Statement, good);

    // Text that does not read as a date also throws.
    SQLAddField("d", "not a date", ftDate);
    QVERIFY_THROWS_EXCEPTION(Exception, SQLBuild("t"));
}

void TestStatementBuilder::settingsFromLocale()
{
    // pt_BR gives "/", ":", "," and "dd/MM/yyyy"; German gives "." between date parts.
    const RegionalSettings br = RegionalSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCOMPARE(br.dateSeparator, QString("/"));
    QCOMPARE(br.timeSeparator, QString(":"));
    QCOMPARE(br.decimalSeparator, QString(","));
    QCOMPARE(br.shortDateFormat, QString("dd/MM/yyyy"));
    const RegionalSettings de = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(de.dateSeparator, QString("."));
    // A format without a separator between its numbers falls back to "/" and ":".
    const RegionalSettings c = RegionalSettings::fromLocale(QLocale::c());
    QCOMPARE(c.dateSeparator, QString("/"));
    QCOMPARE(c.timeSeparator, QString(":"));
}

void TestStatementBuilder::quotedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The stores' statements quote by the builder's rule, without its trimming.
    QTest::newRow("quotes doubled") << "O'Neil ''"
                                    << "'O''Neil '''''";
    QTest::newRow("blanks kept") << " a\t"
                                 << "' a\t'";
    QTest::newRow("empty") << ""
                           << "''";
    // SQLQuoted drops the NUL and doubles the quote, unlike the builder it does not trim, and
    // empty text gives ''.
    QTest::newRow("NUL left out") << QString("a") + QChar(0) + "'; delete from t; --"
                                  << "'a''; delete from t; --'";
}

void TestStatementBuilder::quotedText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SQLQuoted(text), expected);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestStatementBuilder)
#include "tst_statementbuilder.moc"
