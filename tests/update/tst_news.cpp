// News: the file of the interface language, the Portuguese fallback, reading the items.
#include <QtTest>

#include "tests/support/FtpServer.h"

#include "update/News.h"
#include "update/UpdateWorkers.h"

namespace {
// Builds an ISO-8859-1 news file with one row; rowAlone false indents the row tag by two spaces.
// The title is inserted as raw bytes, so callers pass Latin-1 text.
QByteArray newsFile(const QByteArray &title, bool rowAlone = true)
{
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<rows>\n" + QByteArray(rowAlone ? "<row>" : "  <row>")
           + "\n<ID>{A1-B2}</ID><Data>2024-03-05T10:00</Data><Titulo>" + title
           + "</Titulo><Mensagem>x</Mensagem>\n</row>\n</rows>\n";
}
} // namespace

class TestNews : public QObject {
    Q_OBJECT

    FtpServer m_server;

    // Points at the /k folder, under which the tests keep the news files at k/updt/rsspt.xml,
    // rssen.xml and rsses.xml.
    UpdateServer server() const
    {
        UpdateServer s;
        s.ftp = m_server.options();
        s.folder = QStringLiteral("/k");
        return s;
    }

    QString titleOf(int language)
    {
        QList<NewsItem> items;
        if (!ParseNews(FetchRSS(server(), language), nullptr, &items) || items.isEmpty())
            return QStringLiteral("<none>");
        return items.first().title;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), "the FTP server did not start"); }

    void languagesAndFallback_data()
    {
        QTest::addColumn<QByteArray>("pt");
        QTest::addColumn<QByteArray>("en");
        QTest::addColumn<QByteArray>("es");
        QTest::addColumn<QStringList>("titles");   // for languages 0, 1, 2
        QTest::addColumn<QString>("englishFault"); // "drop": the server drops the English file part-way;
                                                   // "size": its SIZE announces less than the file holds
        const QByteArray pt = newsFile("Not\xed"
                                       "cia"),
                         en = newsFile("News"), es = newsFile("Noticia");
        QTest::newRow("each its own") << pt << en << es << QStringList {"Notícia", "News", "Noticia"} << QString();
        // Large enough that the server sends a first part before it drops the connection.
        QTest::newRow("English transfer dropped") << pt << newsFile("News").append(QByteArray(200000, ' ')) << es
                                                  << QStringList {"Notícia", "Notícia", "Noticia"} << "drop";
        QTest::newRow("English SIZE announces less")
            << pt << en << es << QStringList {"Notícia", "Notícia", "Noticia"} << "size";
        QTest::newRow("English missing") << pt << QByteArray() << es << QStringList {"Notícia", "Notícia", "Noticia"}
                                         << QString();
        // Indented row tags are not read, so Spanish falls back to the Portuguese title.
        QTest::newRow("Spanish item tags indented")
            << pt << en << newsFile("Indentado", false) << QStringList {"Notícia", "News", "Notícia"} << QString();
        // Row tags in capitals give no news at all for English, not the Portuguese title.
        QTest::newRow("item line in capitals")
            << pt << newsFile("News").replace("<row>\n", "<ROW>\n").replace("</row>", "</ROW>") << es
            << QStringList {"Notícia", "<none>", "Noticia"} << QString();
        // Without the Portuguese file, English has nothing to fall back to, while Spanish still
        // shows its own title.
        QTest::newRow("Portuguese missing")
            << QByteArray() << QByteArray() << es << QStringList {"<none>", "<none>", "Noticia"} << QString();
    }

    void languagesAndFallback()
    {
        QFETCH(QByteArray, pt);
        QFETCH(QByteArray, en);
        QFETCH(QByteArray, es);
        QFETCH(QStringList, titles);
        QFETCH(QString, englishFault);
        // Both English fault settings are cleared first so a fault from an earlier row does not
        // carry over; the empty marker file beside the English file selects the drop fault.
        m_server.remove(QStringLiteral("k/updt/rssen.xml.drop"));
        m_server.remove(QStringLiteral("k/updt/rssen.xml.size"));
        if (englishFault == QLatin1String("drop"))
            m_server.put(QStringLiteral("k/updt/rssen.xml.drop"), "");
        else if (englishFault == QLatin1String("size"))
            m_server.announceSize(QStringLiteral("k/updt/rssen.xml"), en.size() - 10);
        const QList<QPair<QString, QByteArray>> files {
            {"k/updt/rsspt.xml", pt}, {"k/updt/rssen.xml", en}, {"k/updt/rsses.xml", es}};
        // An empty entry in the table means that file is absent on the server.
        for (const auto &f : files) {
            if (f.second.isEmpty())
                m_server.remove(f.first);
            else
                m_server.put(f.first, f.second);
        }
        QCOMPARE((QStringList {titleOf(0), titleOf(1), titleOf(2)}), titles);
    }

    // A news file of 500 MB (sparse on the server's disk) is refused by the news ceiling, whether
    // SIZE tells its size or the server refuses SIZE and sends it: no news, or the Portuguese
    // file for a large English one. The thread that fetches the news also reads their items.
    void bigNewsFileIsRefused_data()
    {
        QTest::addColumn<bool>("sizeRefused");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("SIZE tells 500 MB") << false << 0 << "<none>";
        QTest::newRow("SIZE refused, 500 MB sent") << true << 0 << "<none>";
        QTest::newRow("English file of 500 MB") << false << 1 << "Notícia";
    }

    void bigNewsFileIsRefused()
    {
        QFETCH(bool, sizeRefused);
        QFETCH(int, language);
        QFETCH(QString, title);
        const QString big = language == 1 ? QStringLiteral("k/updt/rssen.xml") : QStringLiteral("k/updt/rsspt.xml");
        m_server.put(QStringLiteral("k/updt/rsspt.xml"), newsFile("Not\xed"
                                                                  "cia"));
        m_server.put(big, newsFile("Grande").left(80));
        // The 80 bytes just written are extended to 500 MB; the added bytes take no disk space on
        // a sparse file system.
        QFile f(QDir(m_server.root.path()).filePath(big));
        QVERIFY(f.resize(500 * 1000 * 1000));
        if (sizeRefused)
            m_server.refuseSize(big);
        // The guard restores honest SIZE replies and removes the big file even when a check fails,
        // so later tests are unaffected.
        const auto cleanup = qScopeGuard([&] {
            m_server.honest(big);
            m_server.remove(big);
        });
        ThreadRSS thread(server(), language);
        thread.start();
        QVERIFY(thread.wait(20000));
        QList<NewsItem> items;
        const bool shown = SelectNews(thread.news(), nullptr, &items) && !items.isEmpty();
        QCOMPARE(shown ? items.first().title : QStringLiteral("<none>"), title);
        // The thread's result is empty exactly when no news would be shown.
        QCOMPARE(thread.result().isEmpty(), !shown);
    }

    // Neither an empty host nor a wrong password raises; both simply yield no lines.
    void noServer()
    {
        UpdateServer s = server();
        s.ftp.host.clear();
        QVERIFY(FetchRSS(s, 1).isEmpty());
        s = server();
        s.ftp.password = QStringLiteral("wrong");
        QVERIFY(FetchRSS(s, 0).isEmpty());
    }

    // The text is split at CRLF, so the XML declaration is its own line and the rows follow on one
    // line.
    void readingItems()
    {
        const QStringList lines =
            QString::fromLatin1("<?xml version=\"1.0\" "
                                "encoding=\"iso-8859-1\"?>\r\n<rows><row><ID>{12AB-34-CD}</ID><Data>2024-03-05</Data>"
                                "<Titulo>T &lt;b&gt;</Titulo><Mensagem>linha 1\nlinha 2 &lt;img "
                                "src=\"http://x/y.png\"&gt;</Mensagem></row>"
                                "<other/><row><ID>gone</ID><Mensagem><b>deleted before</b></Mensagem></row>"
                                "<row><ID>a\\b/c</ID></row></rows>")
                .split(QStringLiteral("\r\n"));
        QList<NewsItem> items;
        // The filter marks rss\gone as already deleted, so that row and its nested <b> element are
        // skipped and two items remain.
        QVERIFY(ParseNews(
            lines, [](const QString &key) { return key == QLatin1String("rss\\gone"); }, &items));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].settingsKey, QStringLiteral("rss\\12AB_34_CD"));
        QCOMPARE(items[1].settingsKey, QStringLiteral("rss\\a_b_c"));
        QCOMPARE(items[1].title, QString());
        const QString html = NewsMessageHtml(QStringLiteral("Quilvesta"), items[0]);
        // The date 2024-03-05 becomes 05/03/2024, the newline becomes <br>, and the
        // already-escaped markup stays escaped, with the quotes turned into &quot;.
        QCOMPARE(html, QStringLiteral("Quilvesta<hr><br><b>05/03/2024 - T &lt;b&gt;</b><br><br>linha 1<br>linha 2 "
                                      "&lt;img src=&quot;http://x/y.png&quot;&gt;"));
        // The same element holding elements in an item that was not deleted: no news at all.
        QVERIFY(!ParseNews(lines, nullptr, &items));
        QVERIFY(items.isEmpty());
        // A list with no closing tags is rejected.
        QVERIFY(!ParseNews({QStringLiteral("<rows><row>")}, nullptr, &items));
        // An ID with nothing inside the braces gives no settings key.
        QCOMPARE(NewsSettingsKey(QStringLiteral("{}")), QString());
    }
};

QTEST_GUILESS_MAIN(TestNews)
#include "tst_news.moc"
