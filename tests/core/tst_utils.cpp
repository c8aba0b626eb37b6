// Tests of the shared utility routines.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/common/Exception.h"

#include "core/Utils.h"

// Registers the enum so it can be a data column in varAsTypeDefEmpty_data, since QTest columns
// need a known metatype.
Q_DECLARE_METATYPE(QMetaType::Type)

namespace {

// Object with readable and writable properties for SetPropByPath to walk. inner links to another
// object for dotted paths, while count and label are end values.
class Holder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *inner READ inner WRITE setInner)
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    QObject *inner() const { return m_inner; }
    void setInner(QObject *o) { m_inner = o; }
    int count() const { return m_count; }
    void setCount(int c) { m_count = c; }
    QString label() const { return m_label; }
    void setLabel(const QString &l) { m_label = l; }

private:
    // Not owned. setPropByPath points it at a stack object and later back to null.
    QObject *m_inner = nullptr;
    int m_count = 0;
    QString m_label;
};

// A valid QVariant of type QString holding no value, so it is Null but not empty, while QVariant()
// is invalid. The rows use it to tell the two cases apart.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

} // namespace

class TestUtils : public QObject {
    Q_OBJECT

private slots:
    // Rows of the conversion tests set their own default locale. Resetting to C before each one
    // keeps a pt_BR row from leaking into the next.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void splitByChar_data();
    void splitByChar();
    void removeAccents_data();
    void removeAccents();
    void digitsOnly_data();
    void digitsOnly();
    void zeroPad_data();
    void zeroPad();
    void daysBetween_data();
    void daysBetween();
    void dayParts();
    void varToIntDef_data();
    void varToIntDef();
    void varToFloatDef_data();
    void varToFloatDef();
    void varAsTypeDefEmpty_data();
    void varAsTypeDefEmpty();
    void varAsTypeDefRaises();
    void floatToText_data();
    void floatToText();
    void iffAndBoolToSN();
    void setPropByPath();
    void pathCombine_data();
    void pathCombine();
    void clearFormFields();
    void clearFormFieldsIgnoresNull();
    void formatText_data();
    void formatText();
    void fileExtension();
};

// Each part is trimmed of blanks and control characters, and empty middle parts stay. A trailing
// separator adds nothing unless something follows it, even a blank: "a|" gives one part while "a|
// " gives two.
void TestUtils::splitByChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("a|b") << "a|b" << QStringList {"a", "b"};
    QTest::newRow("|a") << "|a" << QStringList {"", "a"};
    QTest::newRow("a||b") << "a||b" << QStringList {"a", "", "b"};
    QTest::newRow("a|") << "a|" << QStringList {"a"};
    QTest::newRow("a| blank") << "a| " << QStringList {"a", ""};
    QTest::newRow("empty") << "" << QStringList {};
    QTest::newRow("trims blanks and controls") << " a \t|\r\nb\x01" << QStringList {"a", "b"};
    QTest::newRow("no separator") << "  abc " << QStringList {"abc"};
    QTest::newRow("keeps inner blanks") << "x y|z" << QStringList {"x y", "z"};
}

void TestUtils::splitByChar()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    // Starts non-empty so the rows show the list is replaced, not appended to. The empty row then
    // expects no items at all.
    QStringList list {"old", "items"};
    SplitByChar(text, list, QLatin1Char('|'));
    QCOMPARE(list, parts);
}

// Precomposed accented letters map to their base letter, the ordinals ª and º map to a and o, and
// § maps to a dot.
void TestUtils::removeAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::newRow("lower a") << QString::fromUtf8("áàãªâäå") << "aaaaaaa";
    QTest::newRow("upper A") << QString::fromUtf8("ÁÀÃÄÅÂ") << "AAAAAA";
    QTest::newRow("e") << QString::fromUtf8("éèêëÉÈ") << "eeeeEE";
    QTest::newRow("i") << QString::fromUtf8("íìïîÍÌ") << "iiiiII";
    QTest::newRow("o") << QString::fromUtf8("óòõºôÓÒÕÖ") << "oooooOOOO";
    QTest::newRow("u") << QString::fromUtf8("úùûüÚÙÜ") << "uuuuUUU";
    QTest::newRow("c n y section") << QString::fromUtf8("çÇñÑÿ§") << "cCnNy.";
    QTest::newRow("word") << QString::fromUtf8("Peça Ação") << "Peca Acao";
    // Not in the map: they stay.
    QTest::newRow("not in map upper") << QString::fromUtf8("ÊËÎÏÔÛÝ") << QString::fromUtf8("ÊËÎÏÔÛÝ");
    // Only some letters are mapped here. É becomes E and ÿ becomes y, while ö, ý, Ÿ, ø, € and ß
    // stay.
    QTest::newRow("not in map other") << QString::fromUtf8("ÉöýÿŸø€ß") << QString::fromUtf8("EöýyŸø€ß");
    // An e followed by a separate combining acute accent stays as two characters, since only
    // single accented characters are mapped.
    QTest::newRow("decomposed stays") << QString::fromUtf8("e\xcc\x81") << QString::fromUtf8("e\xcc\x81");
    QTest::newRow("plain") << "abc 123 '"
                           << "abc 123 '";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUtils::removeAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    const QString out = RemoveAccents(text);
    QCOMPARE(out, plain);
    // Each character maps to exactly one character, so the length never changes.
    QCOMPARE(out.size(), text.size());
}

void TestUtils::digitsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    // Only ASCII 0 to 9 survive. The Arabic-Indic digit in the last row is dropped like any other
    // character.
    QTest::newRow("blanks and version") << "  2.1.1.0"
                                        << "2110";
    QTest::newRow("none") << "abc"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("mixed") << "a1-b2 c3"
                           << "123";
    QTest::newRow("other digits dropped") << QString::fromUtf8("1٣2") << "12";
}

void TestUtils::digitsOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QCOMPARE(DigitsOnly(text), digits);
}

// The digits are taken out of the text first, then padded with zeros on the left or cut to the
// leftmost digits. "123" at width 2 gives "12", and a width of zero or less gives an empty string.
void TestUtils::zeroPad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("padded");
    QTest::newRow("7 w2") << "7" << 2 << "07";
    QTest::newRow("123 w2") << "123" << 2 << "12";
    QTest::newRow("no digits w3") << "abc" << 3 << "000";
    QTest::newRow("12 w2") << "12" << 2 << "12";
    QTest::newRow("w0") << "12" << 0 << "";
    QTest::newRow("negative width") << "12" << -1 << "";
    QTest::newRow("digits among text") << "a5b" << 3 << "005";
}

void TestUtils::zeroPad()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, padded);
    QCOMPARE(ZeroPad(text, width), padded);
}

// The count is second minus first and can be negative. Across 2000 it is 1 + 31 + 29 = 61, because
// 2000 is a leap year.
void TestUtils::daysBetween_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("second");
    QTest::addColumn<int>("days");
    QTest::newRow("same date") << QDate(2020, 5, 17) << QDate(2020, 5, 17) << 0;
    QTest::newRow("28 Feb - 1 Mar 2020") << QDate(2020, 2, 28) << QDate(2020, 3, 1) << 2;
    QTest::newRow("28 Feb - 1 Mar 2021") << QDate(2021, 2, 28) << QDate(2021, 3, 1) << 1;
    // The row pins 366 days for the year from 2100 to 2101.
    QTest::newRow("century flaw 2100") << QDate(2100, 1, 1) << QDate(2101, 1, 1) << 366;
    QTest::newRow("backwards") << QDate(2021, 3, 1) << QDate(2021, 2, 28) << -1;
    QTest::newRow("across 2000") << QDate(1999, 12, 31) << QDate(2000, 3, 1) << 61;
    QTest::newRow("one year 2023") << QDate(2023, 1, 1) << QDate(2024, 1, 1) << 365;
}

void TestUtils::daysBetween()
{
    QFETCH(QDate, first);
    QFETCH(QDate, second);
    QFETCH(int, days);
    QCOMPARE(DaysBetween(first, second), days);
    // Times of day are ignored. 23:59 on the first day to 00:01 on the second still counts whole
    // dates and gives the same numbers as the date rows.
    QCOMPARE(DaysBetween(QDateTime(first, QTime(23, 59)), QDateTime(second, QTime(0, 1))), days);
}

void TestUtils::dayParts()
{
    const QDateTime dt(QDate(2021, 7, 9), QTime(10, 30));
    QCOMPARE(DayOfDate(dt), 9);
    QCOMPARE(MonthOfDate(dt), 7);
    QCOMPARE(YearOfDate(dt), 2021);
    // Day 1 is 1 January of year 1. The day before, 31 December of year -1 (QDate has no year 0),
    // is day 0, and an invalid date also gives 0.
    QCOMPARE(DayNumber(QDate(1, 1, 1)), 1);
    QCOMPARE(DayNumber(QDate(-1, 12, 31)), 0);
    QCOMPARE(DayNumber(QDate()), 0);
}

// Values that cannot become an int give 0, and booleans give 1 and 0. Fractions round half to
// even, so 2.5 gives 2 while the text "3.5" read on a pt_BR locale gives 4.
void TestUtils::varToIntDef_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("locale");
    QTest::newRow("true") << QVariant(true) << 1 << "C";
    QTest::newRow("false") << QVariant(false) << 0 << "C";
    QTest::newRow("text 12") << QVariant("12") << 12 << "C";
    QTest::newRow("text abc") << QVariant("abc") << 0 << "C";
    QTest::newRow("Null") << kNull << 0 << "C";
    QTest::newRow("nullptr Null") << QVariant::fromValue(nullptr) << 0 << "C";
    QTest::newRow("empty") << QVariant() << 0 << "C";
    QTest::newRow("empty text") << QVariant("") << 0 << "C";
    QTest::newRow("text with blanks") << QVariant(" 42 ") << 42 << "C";
    QTest::newRow("double rounds half even") << QVariant(2.5) << 2 << "C";
    QTest::newRow("double rounds") << QVariant(2.6) << 3 << "C";
    // Text is accepted both in the C form with a dot and in the default locale's form with a
    // comma.
    QTest::newRow("text float C form on comma locale") << QVariant("3.5") << 4 << "pt_BR";
    QTest::newRow("text float comma") << QVariant("1,5") << 2 << "pt_BR";
    // 5000000000 exceeds the 32-bit range and falls back to 0 instead of wrapping.
    QTest::newRow("out of 32-bit range") << QVariant(qlonglong(5000000000LL)) << 0 << "C";
    QTest::newRow("qlonglong from the database") << QVariant(qlonglong(77)) << 77 << "C";
    QTest::newRow("negative text") << QVariant("-8") << -8 << "C";
    QTest::newRow("list is no number") << QVariant(QStringList {"1"}) << 0 << "C";
}

void TestUtils::varToIntDef()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QFETCH(QString, locale);
    // Parsing follows the default locale, so each row sets the one it names.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(VarToIntDef(value), expected);
}

// Text is read in C form or in the default locale's form, but a pt_BR group separator, as in
// "1.500,25", makes the whole value 0. true counts as -1, and NaN and infinity give 0.
void TestUtils::varToFloatDef_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("locale");
    QTest::newRow("double") << QVariant(1.5) << 1.5 << "C";
    QTest::newRow("text C") << QVariant("1.5") << 1.5 << "C";
    QTest::newRow("text comma on comma locale") << QVariant("1,5") << 1.5 << "pt_BR";
    QTest::newRow("text C form on comma locale") << QVariant("1.5") << 1.5 << "pt_BR";
    QTest::newRow("group separator refused") << QVariant("1.500,25") << 0.0 << "pt_BR";
    QTest::newRow("comma on C locale") << QVariant("1,5") << 0.0 << "C";
    QTest::newRow("text abc") << QVariant("abc") << 0.0 << "C";
    QTest::newRow("Null") << kNull << 0.0 << "C";
    QTest::newRow("empty") << QVariant() << 0.0 << "C";
    QTest::newRow("integer") << QVariant(7) << 7.0 << "C";
    QTest::newRow("Boolean true counts -1") << QVariant(true) << -1.0 << "C";
    QTest::newRow("nan text") << QVariant("nan") << 0.0 << "C";
    QTest::newRow("inf double") << QVariant(std::numeric_limits<double>::infinity()) << 0.0 << "C";
}

void TestUtils::varToFloatDef()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(VarToFloatDef(value), expected);
}

// For both an invalid QVariant and the typed Null, each target type gets its zero value, never
// Null. An empty date becomes day zero: 30 December 1899 at midnight.
void TestUtils::varAsTypeDefEmpty_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QMetaType::Type>("type");
    QTest::addColumn<QVariant>("expected");
    for (const QVariant &v : {QVariant(), kNull}) {
        // kNull is valid and QVariant() is not, which names the rows "Null ..." and "empty ...".
        const QString n = v.isValid() ? QStringLiteral("Null ") : QStringLiteral("empty ");
        QTest::newRow(qPrintable(n + "int")) << v << QMetaType::Int << QVariant(0);
        QTest::newRow(qPrintable(n + "word")) << v << QMetaType::UShort << QVariant::fromValue<ushort>(0);
        QTest::newRow(qPrintable(n + "double")) << v << QMetaType::Double << QVariant(0.0);
        QTest::newRow(qPrintable(n + "date"))
            << v << QMetaType::QDateTime << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QTest::newRow(qPrintable(n + "text")) << v << QMetaType::QString << QVariant(QString(""));
        QTest::newRow(qPrintable(n + "bool")) << v << QMetaType::Bool << QVariant(false);
    }
    QTest::newRow("true as int") << QVariant(true) << QMetaType::Int << QVariant(1);
    QTest::newRow("true as text") << QVariant(true) << QMetaType::QString << QVariant("True");
    QTest::newRow("text as bool") << QVariant("true") << QMetaType::Bool << QVariant(true);
    // Day numbers count from day zero, with the fraction as the time. 44196 days reach 31 December
    // 2020, and 0.4375 × 24 = 10.5 hours gives 10:30.
    QTest::newRow("day number as date") << QVariant(44196.4375) << QMetaType::QDateTime
                                        << QVariant(QDateTime(QDate(2020, 12, 31), QTime(10, 30)));
    // A negative number keeps its fraction forward in time. -1.25 is day -1, 29 December 1899,
    // plus 0.25 × 24 = 6 hours.
    QTest::newRow("negative day number as date")
        << QVariant(-1.25) << QMetaType::QDateTime << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

void TestUtils::varAsTypeDefEmpty()
{
    QFETCH(QVariant, value);
    QFETCH(QMetaType::Type, type);
    QFETCH(QVariant, expected);
    const QVariant r = VarAsTypeDef(value, type);
    // The type is checked on its own, because comparing QVariants alone can accept an equal value
    // of another numeric type.
    QCOMPARE(r.typeId(), expected.typeId());
    QCOMPARE(r, expected);
    QVERIFY(!r.isNull());
}

// Text that is not a number or date raises Exception. So does a value outside the target's range,
// such as 70000 for a short, which holds at most 32767. A QVariant target hands Null back
// unchanged.
void TestUtils::varAsTypeDefRaises()
{
    QVERIFY_THROWS_EXCEPTION(Exception, VarAsTypeDef(QVariant("abc"), QMetaType::Int));
    QVERIFY_THROWS_EXCEPTION(Exception, VarAsTypeDef(QVariant(70000), QMetaType::Short));
    QVERIFY_THROWS_EXCEPTION(Exception, VarAsTypeDef(QVariant("31 de nada"), QMetaType::QDateTime));
    QVERIFY(VarAsTypeDef(kNull, QMetaType::QVariant).isNull());
    try {
        VarAsTypeDef(QVariant("abc"), QMetaType::Double);
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The message names the offending value.
        QVERIFY(e.message().contains("abc"));
    }
}

void TestUtils::floatToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.5") << 1.5 << "1,5";
    QTest::newRow("integral") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -2.25 << "-2,25";
    QTest::newRow("15 digits") << 0.1 + 0.2 << "0,3";
    QTest::newRow("small fixed") << 0.00001 << "0,00001";
    // Small values switch to scientific form with a capital E and a bare exponent: 0.00001 stays
    // fixed, but 0.00000015 becomes 1,5E-7. A 15-digit integer stays fixed, while 1e20 gives 1E20.
    QTest::newRow("small scientific") << 0.00000015 << "1,5E-7";
    QTest::newRow("large fixed") << 123456789012345.0 << "123456789012345";
    QTest::newRow("large scientific") << 1e20 << "1E20";
}

void TestUtils::floatToText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FloatToText(value, ","), text);
}

void TestUtils::iffAndBoolToSN()
{
    // Iff returns the chosen branch as a QVariant, whatever its type.
    QCOMPARE(Iff(true, 1, "b"), QVariant(1));
    QCOMPARE(Iff(false, 1, "b"), QVariant("b"));
    QCOMPARE(BoolToSN(true), QString("S"));
    QCOMPARE(BoolToSN(false), QString("N"));
}

// Names match without regard to case, and values are converted to the property's type ("6" becomes
// 6). A dotted path follows object properties.
void TestUtils::setPropByPath()
{
    Holder h;
    Holder inner;
    h.setInner(&inner);

    SetPropByPath(&h, "count", 5);
    QCOMPARE(h.count(), 5);
    SetPropByPath(&h, "COUNT", "6");
    QCOMPARE(h.count(), 6);
    SetPropByPath(&h, "inner.label", "x");
    QCOMPARE(inner.label(), QString("x"));
    SetPropByPath(&h, "Inner.Count", 3);
    QCOMPARE(inner.count(), 3);

    // What does not exist is skipped, and no dynamic property appears.
    SetPropByPath(&h, "missing", 1);
    // Unknown names, a step through a non-object property such as label, a null link inside inner
    // and a null root are each passed over without error.
    SetPropByPath(&h, "inner.missing", 1);
    SetPropByPath(&h, "label.x", 1);
    SetPropByPath(&h, "inner.inner.count", 9);
    SetPropByPath(nullptr, "count", 1);
    // QObject::setProperty with an unknown name would create a dynamic property, so these checks
    // show the missing paths never reached it.
    QVERIFY(h.dynamicPropertyNames().isEmpty());
    QVERIFY(inner.dynamicPropertyNames().isEmpty());
    QCOMPARE(inner.count(), 3);

    h.setInner(nullptr);
    // Once inner is null the path stops, and the old object keeps 3.
    SetPropByPath(&h, "inner.count", 4);
    QCOMPARE(inner.count(), 3);

    // A.B through a child object named A.
    QWidget form;
    // Without a property of that name, the first segment is looked up as a child's object name.
    auto *line = new QLineEdit(&form);
    line->setObjectName("Edit1");
    SetPropByPath(&form, "Edit1.text", "hello");
    QCOMPARE(line->text(), QString("hello"));
}

// Separators become forward slashes, and "." and ".." are resolved. An absolute or drive name
// replaces the folder, and the result is empty when it would reach 260 characters.
void TestUtils::pathCombine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/opt/app"
                           << "Quilvesta.xml"
                           << "/opt/app/Quilvesta.xml";
    QTest::newRow("folder with slash") << "/opt/app/"
                                       << "a.txt"
                                       << "/opt/app/a.txt";
    QTest::newRow("backslashes") << "C:\\Prog\\App"
                                 << "Imagens\\f.jpg"
                                 << "C:/Prog/App/Imagens/f.jpg";
    QTest::newRow("mixed") << "/opt\\app"
                           << "sub/x"
                           << "/opt/app/sub/x";
    QTest::newRow("dot") << "/opt/./app"
                         << "./x"
                         << "/opt/app/x";
    QTest::newRow("dotdot") << "/opt/app"
                            << "../x"
                            << "/opt/x";
    // ".." above the root stops at the root. A relative path keeps the ".." it cannot resolve: "a"
    // plus "../../x" gives "../x".
    QTest::newRow("dotdot above root") << "/opt"
                                       << "../../x"
                                       << "/x";
    QTest::newRow("relative dotdot kept") << "a"
                                          << "../../x"
                                          << "../x";
    QTest::newRow("absolute name") << "/opt/app"
                                   << "/etc/x"
                                   << "/etc/x";
    QTest::newRow("drive name") << "/opt/app"
                                << "D:\\x"
                                << "D:/x";
    QTest::newRow("empty folder") << ""
                                  << "x"
                                  << "x";
    QTest::newRow("empty name") << "/opt/app"
                                << ""
                                << "/opt/app";
    QTest::newRow("both empty") << ""
                                << ""
                                << "";
    QTest::newRow("trailing kept") << "/opt"
                                   << "sub\\"
                                   << "/opt/sub/";
    QTest::newRow("double separators") << "/opt//app"
                                       << "x"
                                       << "/opt/app/x";
    // Anything after a NUL character is dropped, so the ".." parts behind it never apply.
    QTest::newRow("nul ends the name") << "/opt" << QString("a") + QChar(0) + "/../../etc"
                                       << "/opt/a";
    const QString longName(250, QLatin1Char('n'));
    // "/opt/ab/" is 8 characters, so a 251-character name makes 259 and passes. 252 characters
    // make 260 and give an empty result.
    QTest::newRow("259 characters") << "/opt/ab" << longName.left(251) << "/opt/ab/" + longName.left(251);
    QTest::newRow("260 characters") << "/opt/ab" << longName.left(250) + "xy"
                                    << "";
}

void TestUtils::pathCombine()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(PathCombine(folder, name), path);
}

// Text fields, spin boxes and text editors are emptied, and combo boxes go to their first item,
// including widgets nested in a panel. Check boxes, loose radio buttons and labels keep their
// state.
void TestUtils::clearFormFields()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit("MARCA X");
    auto *combo = new QComboBox;
    combo->addItems({"first", "second", "third"});
    combo->setCurrentIndex(2);
    auto *editable = new QComboBox;
    editable->setEditable(true);
    editable->addItems({"one", "two"});
    editable->setCurrentIndex(1);
    auto *spin = new QSpinBox;
    spin->setValue(42);
    auto *dspin = new QDoubleSpinBox;
    dspin->setValue(3.5);
    auto *memo = new QPlainTextEdit("line 1\nline 2");
    auto *rich = new QTextEdit("rich");
    auto *check = new QCheckBox("Ativo");
    check->setChecked(true);
    auto *radio = new QRadioButton("Opção");
    radio->setChecked(true);
    auto *label = new QLabel("Marca:");
    auto *valve = new QGroupBox("  Válvula  ");
    auto *valveYes = new QRadioButton("Sim", valve);
    auto *valveNo = new QRadioButton("Não", valve);
    valveNo->setChecked(true);
    auto *panel = new QWidget;
    auto *nested = new QLineEdit("inside a panel", panel);
    for (QWidget *w : std::initializer_list<QWidget *> {edit, combo, editable, spin, dspin, memo, rich, check, radio,
                                                        label, valve, panel})
        layout->addWidget(w);
    form.show();

    // The line edit's text must change exactly once during the clear.
    QSignalSpy edited(edit, &QLineEdit::textChanged);
    ClearFormFields(&form);

    QCOMPARE(edit->text(), QString());
    QCOMPARE(nested->text(), QString());
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(editable->currentIndex(), 0);
    QCOMPARE(editable->currentText(), QString("one"));
    QCOMPARE(spin->value(), 0);
    QCOMPARE(dspin->value(), 0.0);
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(rich->toPlainText(), QString());
    QVERIFY(check->isChecked());
    QCOMPARE(check->text(), QString("Ativo"));
    QVERIFY(radio->isChecked());
    QCOMPARE(radio->text(), QString::fromUtf8("Opção"));
    QCOMPARE(label->text(), QString("Marca:"));
    // A radio group chooses its first item.
    QVERIFY(valveYes->isChecked());
    QVERIFY(!valveNo->isChecked());
    QCOMPARE(edited.count(), 1);
}

// A null form is accepted without effect.
void TestUtils::clearFormFieldsIgnoresNull()
{
    ClearFormFields(nullptr);
    // A handler that deletes a later control while the form is being cleared.
    QWidget form;
    auto *first = new QLineEdit("a", &form);
    auto *second = new QLineEdit("b", &form);
    // Clearing first deletes second from inside the signal handler, and the clear must then leave
    // second alone.
    connect(first, &QLineEdit::textChanged, second, [second] { delete second; });
    QPointer<QLineEdit> guard(second);
    ClearFormFields(&form);
    // guard is null once second is gone, and first was still cleared.
    QVERIFY(guard.isNull());
    QCOMPARE(first->text(), QString());
}

// Placeholders take a kind with optional width and precision. One without a matching argument,
// unfinished or of an unknown kind stays as written, and %% gives a single percent.
void TestUtils::formatText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two strings") << "%s - %s" << QVariantList {"46759541", "OEM Fiat"} << "46759541 - OEM Fiat";
    QTest::newRow("one integer") << "Números equivalentes: %d" << QVariantList {3} << "Números equivalentes: 3";
    QTest::newRow("placeholders without arguments stay") << "%d %s %n %%" << QVariantList {7} << "7 %s %n %";
    QTest::newRow("no arguments at all") << "%s%s" << QVariantList {} << "%s%s";
    // Argument and kind need not match: text under %d and a number under %s are both written as
    // they are.
    QTest::newRow("text for a number") << "%d de %d" << QVariantList {"um", 2} << "um de 2";
    QTest::newRow("number for a text") << "[%s]" << QVariantList {12} << "[12]";
    QTest::newRow("lone percent at the end") << "100%" << QVariantList {1} << "100%";
    QTest::newRow("unfinished placeholder") << "%-5" << QVariantList {1} << "%-5";
    QTest::newRow("unknown kind") << "%z %s" << QVariantList {"a"} << "%z a";
    QTest::newRow("widths") << "%5d|%-5d|" << QVariantList {42, 42} << "   42|42   |";
    // Precision pads integers with zeros, rounds floats and cuts strings: 7 gives 007, 3.14159
    // gives 3.14 and "abc" gives a.
    QTest::newRow("digits and precision") << "%.3d %.2f %.1s" << QVariantList {7, 3.14159, "abc"} << "007 3.14 a";
    // Hexadecimal output is upper case.
    QTest::newRow("hexadecimal") << "%x" << QVariantList {255} << "FF";
    // An index picks the argument, and later plain placeholders go on from it. %1:s gives b, %0:s
    // gives a, and the next %s takes index 1, b again.
    QTest::newRow("indexes") << "%1:s %0:s %s" << QVariantList {"a", "b"} << "b a b";
    QTest::newRow("index out of range") << "%9:s" << QVariantList {"a"} << "%9:s";
    // A width of 999999999 is limited to 256 characters: 255 spaces and the digit.
    QTest::newRow("huge width is bounded") << "%999999999d" << QVariantList {1} << QString(255, QLatin1Char(' ')) + "1";
    // A star is not read as a width from the arguments, so the whole placeholder stays.
    QTest::newRow("star width is not read from the arguments") << "%*d" << QVariantList {5, 1} << "%*d";
}

void TestUtils::formatText()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatText(format, args), expected);
}

// The extension starts at the last dot of the final path part, with slash or backslash as
// separator, and keeps its case. A dot in a folder name does not count, and a name that is only
// ".avi" is all extension.
void TestUtils::fileExtension()
{
    QCOMPARE(ExtractFileExt(QStringLiteral("C:\\fotos\\a.JPG")), QStringLiteral(".JPG"));
    QCOMPARE(ExtractFileExt(QStringLiteral("/pasta.x/som")), QString());
    QCOMPARE(ExtractFileExt(QStringLiteral("a.tar.wav")), QStringLiteral(".wav"));
    QCOMPARE(ExtractFileExt(QStringLiteral(".avi")), QStringLiteral(".avi"));
}

// Needs a full application because the form tests create widgets.
QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
