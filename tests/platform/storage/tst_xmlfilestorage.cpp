// XmlFileStorage: reading rules, the stored form, names from outside text, file safety.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/Exception.h"
#include "platform/storage/XmlFileStorage.h"

#include "tests/common/FullDisk.h"

namespace {

// The exact first line every save writes. Byte-exact comparisons below start with it.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Because this is a void helper, a failing QVERIFY or QCOMPARE returns from the helper only. The
// calling test records the failure but keeps running.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Parses the whole buffer. Returns the parser's error text, or an empty string for well-formed
// XML.
QString xmlError(const QByteArray &bytes)
{
    QXmlStreamReader r(bytes);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? r.errorString() : QString();
}

} // namespace

class TestXmlFileStorage : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole test object. init empties it before each test function
    // and data row.
    QTemporaryDir m_dir;
    QString file(const QString &name = QStringLiteral("settings.xml")) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Removes and recreates the folder so no file from an earlier test or row is seen.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // An empty element means the key is absent. The rows show the default is returned only then:
    // text that fails to parse gives false for booleans and -1 for integers, never the default.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("element"); // empty: the key is missing
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("def");
        QTest::addColumn<QVariant>("expected");

        const auto b = [](const char *name, const char *element, bool def, bool expected) {
            QTest::newRow(name) << QByteArray(element) << QStringLiteral("bool") << QVariant(def) << QVariant(expected);
        };
        // True only for TRUE, true, yes and Y or y, or for a number that is not zero. "-3", "2.5"
        // and " 7" all count as non-zero.
        b("bool TRUE", "<k>TRUE</k>", false, true);
        b("bool true lower", "<k>true</k>", false, true);
        b("bool yes", "<k>yes</k>", false, true);
        b("bool Y", "<k>Y</k>", false, true);
        b("bool y", "<k>y</k>", false, true);
        b("bool FALSE", "<k>FALSE</k>", true, false);
        b("bool no", "<k>No</k>", true, false);
        b("bool n", "<k>n</k>", true, false);
        b("bool 1", "<k>1</k>", false, true);
        b("bool 0", "<k>0</k>", true, false);
        b("bool -3", "<k>-3</k>", false, true);
        b("bool 2.5", "<k>2.5</k>", false, true);
        // Unrecognised words such as "sim" and empty text read as false, even when the default is
        // true.
        b("bool sim", "<k>sim</k>", true, false);
        b("bool empty", "<k></k>", true, false);
        b("bool empty tag", "<k/>", true, false);
        b("bool blank 7", "<k> 7</k>", false, true);
        b("bool missing default true", "", true, true);
        b("bool missing default false", "", false, false);

        const auto i = [](const char *name, const char *element, int def, int expected) {
            QTest::newRow(name) << QByteArray(element) << QStringLiteral("int") << QVariant(def) << QVariant(expected);
        };
        i("int 990", "<k>990</k>", 21, 990);
        i("int -3", "<k>-3</k>", 21, -3);
        i("int blank 7", "<k> 7</k>", 21, 7);
        // Empty text, words, fractions and values outside int all read as -1. A leading blank is
        // accepted, so " 7" gives 7.
        i("int empty", "<k/>", 21, -1);
        i("int text", "<k>abc</k>", 21, -1);
        i("int fraction", "<k>1.5</k>", 21, -1);
        i("int too big", "<k>99999999999</k>", 21, -1);
        i("int missing", "", 21, 21);

        const auto s = [](const char *name, const char *element, const QString &def, const QString &expected) {
            QTest::newRow(name) << QByteArray(element) << QStringLiteral("string") << QVariant(def)
                                << QVariant(expected);
        };
        // Strings come back with entities decoded and blanks kept. Latin-1 bytes are decoded by
        // the iso-8859-1 declaration.
        s("string text", "<k>Office</k>", QStringLiteral("Vista"), QStringLiteral("Office"));
        s("string empty", "<k/>", QStringLiteral("Vista"), QString());
        s("string entities", "<k>a &amp; b &lt;c&gt;</k>", QString(), QStringLiteral("a & b <c>"));
        s("string keeps blanks", "<k>  x </k>", QString(), QStringLiteral("  x "));
        s("string latin1", "<k>Configura\xe7\xe3o</k>", QString(), QStringLiteral("Configuração"));
        s("string missing", "", QStringLiteral("Vista"), QStringLiteral("Vista"));
    }

    // Builds the file around the row's element, with a sibling <other>, so lookup must pick the
    // named child. Read-only keeps the file from being rewritten.
    void readingRules()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, type);
        QFETCH(QVariant, def);
        QFETCH(QVariant, expected);

        writeAll(file(), kDeclaration + "<MainRoot>\n  <Configuracao>\n    " + element
                             + "\n    <other>1</other>\n"
                               "  </Configuracao>\n</MainRoot>\n");
        XmlFileStorage storage;
        storage.setReadOnly(true);
        storage.setFileName(file());
        const QString key = QStringLiteral("Configuracao\\k");
        // valueExists must match whether the row supplied an element.
        QCOMPARE(storage.valueExists(key), !element.isEmpty());
        if (type == QLatin1String("bool"))
            QCOMPARE(storage.readBoolean(key, def.toBool()), expected.toBool());
        else if (type == QLatin1String("int"))
            QCOMPARE(storage.readInteger(key, def.toInt()), expected.toInt());
        else
            QCOMPARE(storage.readString(key, def.toString()), expected.toString());
    }

    // Saves use two-space indents per level and one element per line. Sections come in order of
    // first write and booleans are TRUE and FALSE.
    void writesTheStoredFormByteExact()
    {
        {
            XmlFileStorage storage;
            storage.setFileName(file());
            storage.writeBoolean(QStringLiteral("Configuracao\\Deploy"), true);
            storage.writeString(QStringLiteral("Configuracao\\FTPURL"), QStringLiteral("ftp.example.com"));
            storage.save();
        }
        QCOMPARE(readAll(file()), kDeclaration
                                      + "<MainRoot>\n"
                                        "  <Configuracao>\n"
                                        "    <Deploy>TRUE</Deploy>\n"
                                        "    <FTPURL>ftp.example.com</FTPURL>\n"
                                        "  </Configuracao>\n"
                                        "</MainRoot>\n");

        XmlFileStorage storage;
        storage.setFileName(file(QStringLiteral("more.xml")));
        storage.writeBoolean(QStringLiteral("Configuracao\\Inclusoes"), false);
        storage.writeInteger(QStringLiteral("Configuracao\\FTPPORTA"), 990);
        storage.writeString(QStringLiteral("Configuracao\\url"), QString());
        storage.writeString(QStringLiteral("Configuracao\\SkinName"), QStringLiteral("a&b <c> \"d\" 'e'"));
        storage.writeString(QStringLiteral("Configuracao\\Texto"), QStringLiteral("Ação Ω\r\nfim"));
        storage.writeInteger(QStringLiteral("rss\\n1"), 1);
        storage.save();
        // An empty string is written as a self-closing element. Quotes in text stay literal.
        // Characters outside Latin-1 become numeric references, such as &#937; for Ω. CR becomes
        // &#13; while LF stays literal.
        QCOMPARE(readAll(file(QStringLiteral("more.xml"))),
                 kDeclaration
                     + "<MainRoot>\n"
                       "  <Configuracao>\n"
                       "    <Inclusoes>FALSE</Inclusoes>\n"
                       "    <FTPPORTA>990</FTPPORTA>\n"
                       "    <url/>\n"
                       "    <SkinName>a&amp;b &lt;c&gt; \"d\" 'e'</SkinName>\n"
                       "    <Texto>A\xe7\xe3o &#937;&#13;\nfim</Texto>\n"
                       "  </Configuracao>\n"
                       "  <rss>\n"
                       "    <n1>1</n1>\n"
                       "  </rss>\n"
                       "</MainRoot>\n");

        // A storage with nothing written saves just the declaration and a self-closing root.
        XmlFileStorage empty;
        empty.setFileName(file(QStringLiteral("empty.xml")));
        empty.save();
        QCOMPARE(readAll(file(QStringLiteral("empty.xml"))), kDeclaration + "<MainRoot/>\n");
    }

    // Keys and values that are not valid XML names or plain text as given. The two "longest" rows
    // sit at the name length limit. 4096 plain characters pass, and 585 escaped characters at 7
    // each make 4095. One more of either is refused in refusedWritesChangeNothing.
    void strangeKeysAndValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("blanks") << QStringLiteral("FormFiltrosImagens\\Pasta de Origem") << QStringLiteral("/home/a b");
        QTest::newRow("reserved") << QStringLiteral("rss\\<>&'\"") << QStringLiteral("<>&'\"");
        QTest::newRow("non-latin1") << QStringLiteral("rss\\Ωσ中") << QStringLiteral("Ωσ中");
        QTest::newRow("outside the BMP") << QStringLiteral("rss\\a😀") << QStringLiteral("😀");
        QTest::newRow("leading digit") << QStringLiteral("TFormConsultaConversao3\\1col") << QStringLiteral("10");
        QTest::newRow("leading dash and dot") << QStringLiteral("x\\-a\\.b") << QStringLiteral("v");
        QTest::newRow("empty key") << QStringLiteral("Configuracao\\") << QStringLiteral("sem chave");
        QTest::newRow("looks like an escape") << QStringLiteral("rss\\_x0041_") << QStringLiteral("literal");
        QTest::newRow("escape then non-latin1") << QStringLiteral("rss\\_x0041中") << QStringLiteral("x");
        QTest::newRow("colon and slash") << QStringLiteral("docs\\a:b/c?d") << QStringLiteral("v");
        QTest::newRow("xml prefix") << QStringLiteral("xml\\xmlns") << QStringLiteral("v");
        QTest::newRow("tab and newline") << QStringLiteral("t\\a\tb\nc") << QStringLiteral("l1\r\nl2\tx\n");
        QTest::newRow("blanks around value") << QStringLiteral("t\\v") << QStringLiteral("  x  ");
        QTest::newRow("news id") << QStringLiteral("rss\\2024-05-01 12:00 #7") << QStringLiteral("1");
        QTest::newRow("longest plain name")
            << QStringLiteral("c\\") + QString(4096, QLatin1Char('k')) << QStringLiteral("v");
        QTest::newRow("longest escaped name")
            << QStringLiteral("c\\") + QString(585, QChar(0x0416)) << QStringLiteral("v");
    }

    // Each row must survive a write, a save on destruction and a fresh read-only load. A second
    // key shows other values survive alongside. The saved file must be well-formed XML.
    void strangeKeysAndValuesRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        {
            XmlFileStorage storage;
            storage.setFileName(file());
            storage.writeString(QStringLiteral("Configuracao\\Deploy"), QStringLiteral("TRUE"));
            storage.writeString(key, value);
            QCOMPARE(storage.readString(key), value);
        }
        const QByteArray bytes = readAll(file());
        QVERIFY2(xmlError(bytes).isEmpty(),
                 qPrintable(xmlError(bytes) + QLatin1Char('\n') + QString::fromLatin1(bytes)));
        QVERIFY(bytes.startsWith(kDeclaration));

        XmlFileStorage again;
        again.setReadOnly(true);
        again.setFileName(file());
        QVERIFY(again.valueExists(key));
        QCOMPARE(again.readString(key), value);
        QCOMPARE(again.readString(QStringLiteral("Configuracao\\Deploy")), QStringLiteral("TRUE"));
        const qsizetype slash = key.lastIndexOf(QLatin1Char('\\'));
        QString name = key.mid(slash + 1);
        // childNames reports a space in a name as an underscore, so the expected name is adjusted
        // the same way.
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(again.childNames(key.left(slash)).contains(name));
    }

    // Names that are already valid and Latin-1 are kept as they are. Leading digits, colons,
    // non-Latin-1 characters and the empty name become _xHHHH_ escapes, with 8 hex digits above
    // the BMP. A literal "_x" start gets its underscore escaped as _x005F_, so decoding cannot
    // mistake it for an escape.
    void namesStayPlainWhenTheyCan_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << QStringLiteral("Configuracao") << QStringLiteral("Configuracao");
        QTest::newRow("dotted") << QStringLiteral("dxNavBar1.Width") << QStringLiteral("dxNavBar1.Width");
        QTest::newRow("underscore") << QStringLiteral("_a_xyz") << QStringLiteral("_a_xyz");
        QTest::newRow("latin1") << QStringLiteral("Ação") << QStringLiteral("Ação");
        QTest::newRow("digit") << QStringLiteral("1col") << QStringLiteral("_x0031_col");
        QTest::newRow("empty") << QString() << QStringLiteral("_x0000_");
        QTest::newRow("colon") << QStringLiteral("a:b") << QStringLiteral("a_x003A_b");
        QTest::newRow("greek") << QStringLiteral("Ω") << QStringLiteral("_x03A9_");
        QTest::newRow("emoji") << QStringLiteral("😀") << QStringLiteral("_x0001F600_");
        QTest::newRow("escape lookalike") << QStringLiteral("_x0041_") << QStringLiteral("_x005F_x0041_");
    }

    // encodeName and decodeName must be exact inverses for every row.
    void namesStayPlainWhenTheyCan()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoded);
        QCOMPARE(XmlFileStorage::encodeName(name), encoded);
        QCOMPARE(XmlFileStorage::decodeName(encoded), name);
    }

    // Lookup ignores case. A write through a differently cased path updates the existing element
    // under its stored spelling, FtpUrl. A new key keeps the spelling it was written with.
    void lookupIgnoresCaseAndKeepsSpelling()
    {
        writeAll(file(), kDeclaration
                             + "<MainRoot>\n  <Configuracao>\n    <FtpUrl>a</FtpUrl>\n  </Configuracao>\n"
                               "</MainRoot>\n");
        XmlFileStorage storage;
        storage.setFileName(file());
        QCOMPARE(storage.readString(QStringLiteral("CONFIGURACAO\\ftpurl")), QStringLiteral("a"));
        storage.writeString(QStringLiteral("configuracao\\FTPURL"), QStringLiteral("b"));
        storage.writeString(QStringLiteral("configuracao\\NovaChave"), QStringLiteral("c"));
        QCOMPARE(storage.childNames(QStringLiteral("CONFIGURACAO")),
                 QStringList({QStringLiteral("FtpUrl"), QStringLiteral("NovaChave")}));
        storage.save();
        QCOMPARE(readAll(file()), kDeclaration
                                      + "<MainRoot>\n  <Configuracao>\n    <FtpUrl>b</FtpUrl>\n"
                                        "    <NovaChave>c</NovaChave>\n  </Configuracao>\n</MainRoot>\n");
    }

    // Leading and doubled backslashes are dropped. A lone backslash and a trailing one both
    // address the section itself when listing children.
    void pathsFromTheRoot()
    {
        XmlFileStorage storage;
        storage.writeString(QStringLiteral("\\Configuracao\\SkinName"), QStringLiteral("Vista"));
        QCOMPARE(storage.readString(QStringLiteral("Configuracao\\SkinName")), QStringLiteral("Vista"));
        QCOMPARE(storage.readString(QStringLiteral("\\\\Configuracao\\\\SkinName")), QStringLiteral("Vista"));
        storage.writeString(QStringLiteral("\\\\Relatorio\\edtMarginTop"), QStringLiteral("10"));
        QCOMPARE(storage.readInteger(QStringLiteral("Relatorio\\edtMarginTop")), 10);
        QCOMPARE(storage.childNames(QStringLiteral("\\")),
                 QStringList({QStringLiteral("Configuracao"), QStringLiteral("Relatorio")}));
        QCOMPARE(storage.childNames(QStringLiteral("Configuracao\\")), QStringList({QStringLiteral("SkinName")}));
    }

    // Date-times are stored as ISO text without a zone. Floats use the shortest form, so 0.1 is
    // stored as "0.1".
    void typedValuesAndDeletion()
    {
        XmlFileStorage storage;
        const QDateTime when(QDate(2024, 2, 29), QTime(23, 5, 7));
        storage.writeDateTime(QStringLiteral("Configuracao\\AutoUpdateUltima"), when);
        storage.writeFloat(QStringLiteral("r\\f"), 0.1);
        QCOMPARE(storage.readString(QStringLiteral("Configuracao\\AutoUpdateUltima")),
                 QStringLiteral("2024-02-29T23:05:07"));
        QCOMPARE(storage.readDateTime(QStringLiteral("Configuracao\\AutoUpdateUltima")), when);
        QCOMPARE(storage.readString(QStringLiteral("r\\f")), QStringLiteral("0.1"));
        QCOMPARE(storage.readFloat(QStringLiteral("r\\f")), 0.1);

        const QDateTime def = QDateTime::currentDateTime().addDays(-9999);
        storage.writeString(QStringLiteral("r\\bad"), QStringLiteral("ontem"));
        // Unlike readInteger, bad text in a date or float returns the caller's default.
        QCOMPARE(storage.readDateTime(QStringLiteral("r\\bad"), def), def);
        QCOMPARE(storage.readFloat(QStringLiteral("r\\bad"), 2.5), 2.5);

        // Deleting is case-insensitive. Deleting a section removes everything under it, and
        // deleting a path that does not exist does not throw.
        storage.deleteValue(QStringLiteral("R\\F"));
        QVERIFY(!storage.valueExists(QStringLiteral("r\\f")));
        storage.deleteValue(QStringLiteral("r"));
        QCOMPARE(storage.childNames(QString()), QStringList({QStringLiteral("Configuracao")}));
        storage.deleteValue(QStringLiteral("nada\\aqui"));
    }

    // Each refused write must throw before changing anything. Afterwards the storage is not
    // modified, the section has only its old child, and reading the section as a value still gives
    // the default.
    void refusedWritesChangeNothing()
    {
        XmlFileStorage storage;
        storage.setFileName(file());
        storage.writeString(QStringLiteral("Configuracao\\Deploy"), QStringLiteral("TRUE"));
        storage.save();
        // A section cannot be overwritten by a value, and a value cannot get children.
        QVERIFY_THROWS_EXCEPTION(Exception, storage.writeString(QStringLiteral("Configuracao"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 storage.writeString(QStringLiteral("Configuracao\\Deploy\\x"), QStringLiteral("x")));
        // A control character such as 0x01 cannot be stored in XML text, so the write is refused.
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 storage.writeString(QStringLiteral("Configuracao\\c"), QStringLiteral("a\x01z")));
        // Names the reader could not take back, and paths nested past the limit.
        QVERIFY_THROWS_EXCEPTION(
            Exception, storage.writeString(QStringLiteral("Configuracao\\") + QString(4097, 'k'), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(
            Exception, storage.writeString(QString(586, QChar(0x0416)) + QStringLiteral("\\k"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(
            Exception,
            storage.writeString(QStringLiteral("d\\").repeated(XmlFileStorage::kMaxDepth), QStringLiteral("x")));
        QVERIFY(!storage.isModified());
        QCOMPARE(storage.childNames(QStringLiteral("Configuracao")), QStringList({QStringLiteral("Deploy")}));
        QVERIFY(!storage.valueExists(QStringLiteral("Configuracao")));
        QCOMPARE(storage.readString(QStringLiteral("Configuracao"), QStringLiteral("def")), QStringLiteral("def"));
    }

    // Files from other tools: UTF-8 with BOM and CRLF, comments, attributes and CDATA; a
    // windows-1252 declaration; and no declaration with a different root name.
    void readsFilesOfOtherTools_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-8, CR LF, comments, attributes, CDATA") << QByteArray(
            "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- settings -->\r\n"
            "<MainRoot version=\"2\">\r\n\t<Configuracao a=\"1\">\r\n\t\t<SkinName>A\xc3\xa7\xc3\xa3o "
            "\xce\xa9</SkinName>"
            "<!-- x -->\r\n\t\t<FTPURL><![CDATA[<ftp>]]></FTPURL>\r\n\t</Configuracao>\r\n</MainRoot>\r\n");
        QTest::newRow("windows-1252") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><MainRoot><Configuracao>"
            "<SkinName>A\xe7\xe3o \x85</SkinName><FTPURL>&lt;ftp&gt;</FTPURL></Configuracao></MainRoot>");
        QTest::newRow("no declaration, other root") << QByteArray(
            "<Settings><Configuracao><SkinName>A&#231;&#227;o &#937;</SkinName><FTPURL>&lt;ftp&gt;</FTPURL>"
            "</Configuracao></Settings>");
    }

    void readsFilesOfOtherTools()
    {
        QFETCH(QByteArray, bytes);
        writeAll(file(), bytes);
        XmlFileStorage storage;
        storage.setFileName(file());
        QVERIFY(!storage.loadFailed());
        const QString skin = storage.readString(QStringLiteral("Configuracao\\SkinName"));
        // Only the common prefix is checked, because the rows end with different characters.
        QVERIFY2(skin.startsWith(QStringLiteral("Ação")), qPrintable(skin));
        QCOMPARE(storage.readString(QStringLiteral("Configuracao\\FTPURL")), QStringLiteral("<ftp>"));

        storage.writeString(QStringLiteral("Configuracao\\Deploy"), QStringLiteral("FALSE"));
        storage.save();
        const QByteArray saved = readAll(file());
        // Saving rewrites any of these with this storage's own declaration and MainRoot as the
        // root, while keeping the values readable.
        QVERIFY(saved.startsWith(kDeclaration + "<MainRoot"));
        QVERIFY(xmlError(saved).isEmpty());
        XmlFileStorage again;
        again.setFileName(file());
        QCOMPARE(again.readString(QStringLiteral("Configuracao\\SkinName")), skin);
        QCOMPARE(again.readString(QStringLiteral("Configuracao\\FTPURL")), QStringLiteral("<ftp>"));
    }

    // Attributes from other files are kept and re-escaped on save. Existing elements are
    // reindented like new ones.
    void keepsAttributesOfOtherTools()
    {
        writeAll(file(), "<MainRoot v=\"a&amp;&quot;b\"><c x=\"1\">t</c></MainRoot>");
        XmlFileStorage storage;
        storage.setFileName(file());
        storage.writeString(QStringLiteral("d"), QStringLiteral("e"));
        storage.save();
        QCOMPARE(readAll(file()), kDeclaration
                                      + "<MainRoot v=\"a&amp;&quot;b\">\n  <c x=\"1\">t</c>\n  <d>e</d>\n"
                                        "</MainRoot>\n");
    }

    // Each row pairs broken content with location text the error message must contain.
    void damagedFileIsReportedAndKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::newRow("mismatched tag") << QByteArray("<MainRoot>\n  <a>1</b>\n</MainRoot>\n")
                                        << QStringLiteral("linha 2");
        QTest::newRow("truncated") << QByteArray(kDeclaration + "<MainRoot>\n  <a>1</a>\n") << QStringLiteral("linha");
        QTest::newRow("not xml") << QByteArray("Deploy=TRUE\n") << QStringLiteral("linha 1");
        QTest::newRow("bad encoding name")
            << QByteArray("<?xml version=\"1.0\" encoding=\"no-such\"?><MainRoot/>") << QStringLiteral("linha");
    }

    // A parse failure throws from setFileName. The file name is still recorded and the tree is
    // left empty and unmodified. Later load() calls keep failing, and the damaged file stays byte
    // for byte as it was.
    void damagedFileIsReportedAndKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        writeAll(file(), bytes);
        {
            XmlFileStorage storage;
            try {
                storage.setFileName(file());
                QFAIL("no exception");
            } catch (const Exception &e) {
                QVERIFY2(e.message().contains(QDir::toNativeSeparators(file())), qPrintable(e.message()));
                QVERIFY2(e.message().contains(where), qPrintable(e.message()));
            }
            QVERIFY(storage.loadFailed());
            QCOMPARE(storage.fileName(), file());
            QVERIFY(storage.childNames(QString()).isEmpty());
            QVERIFY(!storage.isModified());
            QVERIFY_THROWS_EXCEPTION(Exception, storage.load());
            QVERIFY(storage.loadFailed());
        }
        QCOMPARE(readAll(file()), bytes);
    }

    // A missing file is not a failure for setFileName, since it counts as new settings. An
    // explicit load() of it throws and sets loadFailed.
    void missingFiles()
    {
        XmlFileStorage storage;
        storage.setFileName(file(QStringLiteral("new.xml")));
        QVERIFY(!storage.loadFailed());
        QVERIFY_THROWS_EXCEPTION(Exception, storage.load());
        QVERIFY(storage.loadFailed());

        // An empty file holds nothing, and nothing is lost by reading it as no settings.
        writeAll(file(QStringLiteral("zero.xml")), QByteArray());
        XmlFileStorage zero;
        zero.setFileName(file(QStringLiteral("zero.xml")));
        QVERIFY(!zero.loadFailed());
        QVERIFY(zero.childNames(QString()).isEmpty());
    }

    // In read-only mode, writes change only memory. Even with autoFlush, save() throws and the
    // destructor leaves the file untouched.
    void readOnlyNeverWrites()
    {
        const QByteArray original =
            kDeclaration + "<MainRoot>\r\n<Configuracao><Linguagem>1</Linguagem></Configuracao></MainRoot>";
        writeAll(file(), original);
        {
            XmlFileStorage storage;
            storage.setReadOnly(true);
            storage.setAutoFlush(true);
            storage.setFileName(file());
            storage.writeInteger(QStringLiteral("Configuracao\\Linguagem"), 2);
            QCOMPARE(storage.readInteger(QStringLiteral("Configuracao\\Linguagem")), 2);
            QVERIFY(storage.isModified());
            QVERIFY_THROWS_EXCEPTION(Exception, storage.save());
        }
        QCOMPARE(readAll(file()), original);
    }

    // Writing a value equal to the stored one, even through a differently cased key, does not mark
    // the storage modified. A real change is written only at destruction.
    void destructorWritesOnlyWhenModified()
    {
        const QByteArray original = kDeclaration + "<MainRoot><Configuracao><Att>x</Att></Configuracao></MainRoot>";
        writeAll(file(), original);
        {
            XmlFileStorage storage;
            storage.setFileName(file());
            storage.writeString(QStringLiteral("Configuracao\\att"), QStringLiteral("x"));
            QVERIFY(!storage.isModified());
        }
        QCOMPARE(readAll(file()), original);
        {
            XmlFileStorage storage;
            storage.setFileName(file());
            storage.writeBoolean(QStringLiteral("Configuracao\\AutoUpdate"), true);
            QVERIFY(storage.isModified());
            QCOMPARE(readAll(file()), original);
        }
        QCOMPARE(readAll(file()), kDeclaration
                                      + "<MainRoot>\n  <Configuracao>\n    <Att>x</Att>\n"
                                        "    <AutoUpdate>TRUE</AutoUpdate>\n  </Configuracao>\n</MainRoot>\n");
    }

    // With autoFlush, every write and delete saves at once, so isModified is false afterwards.
    // Deleting the last child leaves an empty section.
    void autoFlushSavesEveryWrite()
    {
        XmlFileStorage storage;
        storage.setAutoFlush(true);
        storage.setFileName(file());
        storage.writeInteger(QStringLiteral("rss\\n1"), 1);
        QVERIFY(!storage.isModified());
        QVERIFY(readAll(file()).contains("<n1>1</n1>"));
        storage.deleteValue(QStringLiteral("rss\\n1"));
        QVERIFY(readAll(file()).contains("<rss/>"));
    }

    // Switching files saves pending changes to the old file first, then loads the new one, which
    // does not hold the key.
    void changingTheFileNameKeepsPendingChanges()
    {
        XmlFileStorage storage;
        storage.setFileName(file(QStringLiteral("a.xml")));
        storage.writeString(QStringLiteral("k"), QStringLiteral("a"));
        storage.setFileName(file(QStringLiteral("b.xml")));
        QVERIFY(readAll(file(QStringLiteral("a.xml"))).contains("<k>a</k>"));
        QVERIFY(!storage.valueExists(QStringLiteral("k")));
    }

    // A regular file stands where the folder should be, so save() throws, names the file and
    // leaves the storage modified.
    void failedSaveKeepsTheOldFile()
    {
        writeAll(file(QStringLiteral("blocker")), "not a folder");
        XmlFileStorage storage;
        storage.setFileName(file(QStringLiteral("blocker/settings.xml")));
        storage.writeString(QStringLiteral("k"), QStringLiteral("v"));
        try {
            storage.save();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(QStringLiteral("settings.xml")), qPrintable(e.message()));
        }
        QVERIFY(storage.isModified());
        // The destructor tries once more and can only log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("não pôde ser gravado")));

        // Where permissions apply, the unwritable folder leaves the old file whole.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        const QString folder = m_dir.filePath(QStringLiteral("locked"));
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath(QStringLiteral("settings.xml"));
        const QByteArray original = kDeclaration + "<MainRoot/>\n";
        writeAll(target, original);
        // Read and execute only, so nothing new can be created in the folder. The save must fail
        // without touching the existing file.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            XmlFileStorage locked;
            locked.setFileName(target);
            locked.writeString(QStringLiteral("k"), QStringLiteral("v"));
            QVERIFY_THROWS_EXCEPTION(Exception, locked.save());
        }
        // Write permission is restored so the comparison and the temporary folder cleanup can
        // work.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readAll(target), original);
    }

    // A save that cannot complete leaves the old file whole and says so. The file size limit
    // fails writes as a full disk does, without privileges; a small tmpfs is the real thing.
    void fullDiskKeepsTheOldFile_data() { addFullDiskRows(); }

    // Each row simulates a full disk, either as a small tmpfs or as a 128-byte file size limit.
    // The save must throw, keep the storage modified, and leave the old file and no leftover name
    // containing "settings.xml.".
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(bool, tmpfs);
        const FullDiskFolder disk(tmpfs, m_dir.path());
        if (disk.skip())
            QSKIP("mounting a tmpfs needs the super-user");
        const QString target = tmpfs ? disk.path + QStringLiteral("/settings.xml") : file();
        const QByteArray original = kDeclaration + "<MainRoot>\n  <k>old</k>\n</MainRoot>\n";
        writeAll(target, original);
        disk.fill();
        XmlFileStorage storage;
        storage.setFileName(target);
        // Small enough to sit in a write buffer until the file is closed.
        storage.writeString(QStringLiteral("k"), QString(300, QLatin1Char('x')));
        {
            // Held in a unique_ptr inside this block so the limit is set only for the non-tmpfs
            // row and is lifted before the checks below.
            std::unique_ptr<FileSizeLimit> limit;
            if (!tmpfs)
                limit = std::make_unique<FileSizeLimit>(128);
            try {
                storage.save();
                QFAIL("the save reported success");
            } catch (const Exception &e) {
                QVERIFY2(e.message().contains(QStringLiteral("não pôde ser gravado")), qPrintable(e.message()));
            }
        }
        QVERIFY(storage.isModified());
        QCOMPARE(readAll(target), original);
        QVERIFY(!QDir(QFileInfo(target).path())
                     .entryList(QDir::Files)
                     .join(QLatin1Char(' '))
                     .contains(QLatin1String("settings.xml.")));
        // Keeps the destructor from trying to save the still-modified storage again.
        storage.setReadOnly(true);
    }

    // A link, a device or a FIFO in place of the file is neither read nor written through.
    void onlyPlainFilesAreReadAndWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << QStringLiteral("link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    // Each row puts something other than a regular file at the target. A link's target and a
    // dangling link's destination must never be read, written or created.
    void onlyPlainFilesAreReadAndWritten()
    {
        QFETCH(QString, kind);
        const QString victim = file(QStringLiteral("victim"));
        const QByteArray victimBytes = "precious\n";
        writeAll(victim, victimBytes);
        QString target = file();
        if (kind == QLatin1String("link")) {
            writeAll(file(QStringLiteral("real.xml")), kDeclaration + "<MainRoot><k>v</k></MainRoot>");
            QVERIFY(QFile::link(victim, target));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(file(QStringLiteral("nothing-yet")), target));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // /dev/null stands for a device, since tests cannot create device nodes.
            target = QStringLiteral("/dev/null");
        } else {
            QVERIFY(QDir().mkpath(target));
        }
        QVERIFY(!XmlFileStorage::isPlainFileOrMissing(target));

        XmlFileStorage storage;
        // Loading through any of these throws and sets loadFailed. A later save is refused too.
        QVERIFY_THROWS_EXCEPTION(Exception, storage.setFileName(target));
        QVERIFY(storage.loadFailed());
        storage.writeString(QStringLiteral("k"), QStringLiteral("settings"));
        QVERIFY_THROWS_EXCEPTION(Exception, storage.save());
        storage.setReadOnly(true);
        QCOMPARE(readAll(victim), victimBytes);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("nothing-yet"))));
    }

    void deepDocumentsAreRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << XmlFileStorage::kMaxDepth << true;
        QTest::newRow("one past") << XmlFileStorage::kMaxDepth + 1 << false;
        QTest::newRow("300,000 deep") << 300000 << false;
    }

    // The root is renamed to "a" so the whole chain of a elements is one path. The root plus
    // depth-2 sections plus the leaf makes exactly depth elements.
    void deepDocumentsAreRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        writeAll(file(), kDeclaration + QByteArray("<a>").repeated(depth) + "v" + QByteArray("</a>").repeated(depth));
        XmlFileStorage storage;
        storage.setRootName(QStringLiteral("a"));
        if (accepted) {
            storage.setFileName(file());
            storage.writeString(QStringLiteral("a\\").repeated(depth - 2) + QStringLiteral("a"), QStringLiteral("w"));
            storage.save();
            XmlFileStorage again;
            again.setFileName(file());
            QCOMPARE(again.readString(QStringLiteral("a\\").repeated(depth - 2) + QStringLiteral("a")),
                     QStringLiteral("w"));
            return;
        }
        try {
            storage.setFileName(file());
            QFAIL("no exception");
        } catch (const Exception &e) {
            // The refusal message must contain this word, and the storage is left empty.
            QVERIFY2(e.message().contains(QStringLiteral("aninhados")), qPrintable(e.message()));
        }
        QVERIFY(storage.childNames(QString()).isEmpty());
    }

    // Another tool's file may hold a name that escaping would make too long to read back:
    // the save is refused and the file stays as it was.
    void namesThatWouldNotReadBackAreNotSaved()
    {
        // 600 characters at 7 each when escaped is 4200, above the 4096 limit. The element loads,
        // but a save would write a name that cannot be read back.
        const QByteArray name = QString(600, QChar(0x0416)).toUtf8();
        const QByteArray original =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><MainRoot><" + name + ">v</" + name + "></MainRoot>";
        writeAll(file(), original);
        XmlFileStorage storage;
        storage.setFileName(file());
        QCOMPARE(storage.childNames(QString()).size(), 1);
        storage.writeString(QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY_THROWS_EXCEPTION(Exception, storage.save());
        QCOMPARE(readAll(file()), original);
        // Keeps the destructor from retrying the refused save.
        storage.setReadOnly(true);
    }

    // Work that fails throws; the store it leaves behind must not keep half of it.
    void unwindingNeverWrites()
    {
        // The second write throws, and the storage is destroyed during stack unwinding while the
        // first write is still pending. The file must stay as it was.
        const QByteArray original = kDeclaration + "<MainRoot/>\n";
        writeAll(file(), original);
        try {
            XmlFileStorage storage;
            storage.setFileName(file());
            storage.writeString(QStringLiteral("url"), QStringLiteral("CHANGED"));
            storage.writeString(QStringLiteral("SkinName"), QStringLiteral("a\x01b"));
        } catch (const Exception &) {}
        QCOMPARE(readAll(file()), original);
    }

    // The file is deleted after loading. All 500 reads still succeed through upper-case keys, so
    // reads are served from the tree loaded once.
    void manyKeysReadWithoutReparsing()
    {
        XmlFileStorage storage;
        storage.setFileName(file());
        for (int i = 0; i < 500; ++i)
            storage.writeInteger(QStringLiteral("rss\\news%1").arg(i), i);
        storage.save();
        XmlFileStorage again;
        again.setFileName(file());
        QFile::remove(file());
        for (int i = 0; i < 500; ++i)
            QCOMPARE(again.readInteger(QStringLiteral("RSS\\NEWS%1").arg(i), -1), i);
    }
};

// Runs without a GUI application, since only storage and files are tested.
QTEST_GUILESS_MAIN(TestXmlFileStorage)
#include "tst_xmlfilestorage.moc"
