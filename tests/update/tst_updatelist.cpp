// The update list: line rules, the fetch with its temporary copy, the local list and the comparisons.
#include <QTcpServer>
#include <QtTest>

#include "platform/common/Exception.h"

#include "core/StatementBuilder.h"

#include "tests/support/FtpServer.h"
#include "tests/support/UpdateLanguage.h"

#include "update/UpdateList.h"

// QtTest runs initTestCase once and then every other private slot as a test; a slot ending in
// _data only supplies rows to the slot of the same name. All the tests share one FTP server and
// one temporary folder, and nothing resets them between tests.
class TestUpdateList : public QObject {
    Q_OBJECT

    FtpServer m_server;
    // Shared destination for fetches and home of local list files. Tests that must see a folder
    // holding nothing else make their own QTemporaryDir instead.
    QTemporaryDir m_temp;

    // Points at the test FTP server with folder /kestor, where the tests put the list as
    // kestor/updt/update.txt. The failure texts further down show the fetch reading folder +
    // "/updt/update.txt".
    UpdateServer server() const
    {
        UpdateServer s;
        s.ftp = m_server.options();
        s.folder = QStringLiteral("/kestor");
        return s;
    }

    // Returns "<missing>" when the file cannot be opened. A comparison expecting an empty copy
    // therefore fails on an absent file instead of passing.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // Fixes the short date format to dd/MM/yyyy and ':' as time separator before anything parses,
    // so every dd/MM/yyyy row reads the same on any machine.
    void initTestCase()
    {
        RegionalSettings::current().shortDateFormat = QStringLiteral("dd/MM/yyyy");
        RegionalSettings::current().timeSeparator = QStringLiteral(":");
        // A failure in initTestCase makes QtTest skip every other test, which suits a run where
        // each fetch test needs the server.
        QVERIFY2(m_server.start(), "the FTP server did not start");
    }

    // Rows for ParseUpdateLine. A line is name|file|size|date with an optional version, each field
    // is trimmed, and anything after the fifth field is ignored. For invalid rows the other
    // columns are placeholders that lineRules never fetches.
    void lineRules_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("version");
        // 5 March 2024 at 14:07 with zero seconds, which is how "05/03/2024 14:07" reads under
        // dd/MM/yyyy.
        const QDateTime d(QDate(2024, 3, 5), QTime(14, 7, 0));
        QTest::newRow("five fields, trimmed")
            << " _exe | Quilvesta.zip |12|05/03/2024 14:07| 2.1.10.0 |more" << true << "_exe"
            << "Quilvesta.zip" << qint64(12) << d << "2.1.10.0";
        // 5000000000 is past 32 bits, so the size has to be kept as a 64-bit value to compare
        // equal.
        QTest::newRow("four fields: no version")
            << "_img|a.jpg|5000000000|05/03/2024 14:07:33" << true << "_img"
            << "a.jpg" << qint64(5000000000LL) << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 33)) << "";
        QTest::newRow("trailing separator changes nothing") << "_fu_|s.txt|1|05/03/2024 14:07|" << true << "_fu_"
                                                            << "s.txt" << qint64(1) << d << "";
        // The size field is empty and the date is absent, so the line is refused rather than read
        // as size 0.
        QTest::newRow("short line: empty size") << "_img|a.jpg|" << false << ""
                                                << "" << qint64(0) << QDateTime() << "";
        QTest::newRow("size no number") << "_img|a.jpg|12k|05/03/2024 14:07" << false << ""
                                        << "" << qint64(0) << QDateTime() << "";
        QTest::newRow("date not in the regional format") << "_img|a.jpg|12|2024-03-05 14:07" << false << ""
                                                         << "" << qint64(0) << QDateTime() << "";
        // A size that is no whole number of bytes never switches a check off.
        QTest::newRow("negative size") << "_exe Programa|Quilvesta.zip|-1|05/03/2024 14:07|9.0.0.0" << false << ""
                                       << "" << qint64(0) << QDateTime() << "";
        QTest::newRow("size with a sign") << "_img|a.jpg|+12|05/03/2024 14:07" << false << ""
                                          << "" << qint64(0) << QDateTime() << "";
        QTest::newRow("size with a fraction") << "_img|a.jpg|12.5|05/03/2024 14:07" << false << ""
                                              << "" << qint64(0) << QDateTime() << "";
        // Twenty digits are more than qint64 can hold (about 9.22e18), so the line is refused
        // instead of the size wrapping.
        QTest::newRow("size beyond 64 bits") << "_img|a.jpg|99999999999999999999|05/03/2024 14:07" << false << ""
                                             << "" << qint64(0) << QDateTime() << "";
        // A blank line is an error for ParseUpdateLine on its own; the fetch skips blank lines
        // before they reach it.
        QTest::newRow("blanks only") << "   " << false << ""
                                     << "" << qint64(0) << QDateTime() << "";
    }

    // A row marked valid must parse without an exception. A row marked invalid must throw
    // Exception, and its message is printed if that row was in fact meant to pass.
    void lineRules()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        try {
            const Tarquivo e = ParseUpdateLine(line, RegionalSettings::current());
            // Reaching this line means nothing was thrown, so a row marked invalid fails here.
            QVERIFY(valid);
            QFETCH(QString, name);
            QFETCH(QString, file);
            QFETCH(qint64, size);
            QFETCH(QDateTime, date);
            QFETCH(QString, version);
            QCOMPARE(e.Name, name);
            QCOMPARE(e.FileName, file);
            QCOMPARE(e.Size, size);
            QCOMPARE(e.Date, date);
            QCOMPARE(e.Version, version);
            QCOMPARE(e.Line, line);
        } catch (const Exception &e) {
            QVERIFY2(!valid, qPrintable(e.message()));
        }
    }

    void fetchParsesAndKeepsACopy()
    {
        // The list mixes CRLF, LF and bare CR endings. It holds a line with an empty name, a blank
        // line, a name in a single non-UTF-8 byte, a broken line "_img|bad.jpg|", and a valid line
        // after the broken one.
        m_server.put(QStringLiteral("kestor/updt/update.txt"), "_img|a.jpg|3|01/02/2024 10:00\r\n"
                                                               "|ignored|x|y\n"
                                                               "   \r"
                                                               "_fu_|Pe\xe7"
                                                               "a.txt|9|01/02/2024 10:05:09\r\n"
                                                               "_img|bad.jpg|\r\n"
                                                               "_img|after.jpg|1|01/02/2024 10:00\r\n");
        const UpdateListFetch f = FetchUpdateList(server(), m_temp.path());
        QVERIFY(f.listFetched);
        QVERIFY(f.transferError.isEmpty());
        // The transfer worked (listFetched) yet a line failed (lineError); the two flags are
        // independent.
        QVERIFY(f.lineError);
        QVERIFY2(ParseFailureText(f).contains(QLatin1String("bad.jpg")), qPrintable(ParseFailureText(f)));
        // Only a.jpg and the accented name come through. The empty-name and blank lines are
        // skipped without error, and parsing stops at bad.jpg, so after.jpg is never read.
        QCOMPARE(f.entries.size(), 2);
        // The byte \xe7 in the list is expected to read as "ç".
        QCOMPARE(f.entries.at(1).FileName, QStringLiteral("Peça.txt"));
        QCOMPARE(f.fileName, m_temp.filePath(QStringLiteral("update.txt")));
        // The copy is not the raw download. Every line, including blank and skipped ones, ends in
        // CRLF, where the server sent LF or a bare CR, and the \xe7 byte is kept as that single
        // byte.
        QCOMPARE(readFile(f.fileName), QByteArray("_img|a.jpg|3|01/02/2024 10:00\r\n|ignored|x|y\r\n   \r\n_fu_|Pe\xe7"
                                                  "a.txt|9|01/02/2024 10:05:09\r\n"
                                                  "_img|bad.jpg|\r\n_img|after.jpg|1|01/02/2024 10:00\r\n"));
        // AdoptUpdateList stores the fetch in the globals UpdateList and UpdateListFileName. No
        // later test clears them.
        AdoptUpdateList(f);
        QCOMPARE(UpdateList.size(), 2);
        QCOMPARE(UpdateListFileName, f.fileName);
    }

    // A list trickled at about a byte a second: its own size sizes the bound of its transfer,
    // so a short list comes through, and one past its bound is cut off although the idle
    // time-out never sees a stall.
    void slowListIsBoundBySize_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("floorMs");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("fetched");
        // 2 s + 4 bytes at a byte a second, where they take about 2.7 s.
        QTest::newRow("within the bound its size gives") << QByteArray("_x\r\n") << 2000 << 1 << true;
        const QByteArray line = "_img|a.jpg|3|01/02/2024 10:00\r\n";
        // The line is 31 bytes, so the list is 31 + 31 + 26 = 88 bytes. At 4096 bytes a second
        // that adds about 21 ms to the 1500 ms floor, while 88 bytes at about a byte a second take
        // over a minute.
        QTest::newRow("past its bound") << line + line + line.left(88 - 2 * line.size()) << 1500 << 4096 << false;
    }

    void slowListIsBoundBySize()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, floorMs);
        QFETCH(int, rate);
        QFETCH(bool, fetched);
        m_server.put(QStringLiteral("kestor/updt/update.txt"), list);
        // An empty .trickle file beside the list makes the test server trickle it. The guard
        // removes the file so later tests get the list at full speed.
        m_server.put(QStringLiteral("kestor/updt/update.txt.trickle"), QByteArray());
        const auto cleanup = qScopeGuard([this] { m_server.remove(QStringLiteral("kestor/updt/update.txt.trickle")); });
        UpdateServer s = server();
        // A 60 s stall time-out is longer than either row could run, so only the size-based bound
        // can end the transfer.
        s.ftp.stallTimeoutMs = 60000;
        s.ftp.transferFloorMs = floorMs;
        s.ftp.slowestBytesPerSecond = rate;
        const UpdateListFetch f = FetchUpdateList(s, m_temp.path());
        QCOMPARE(f.listFetched, fetched);
        // A transfer that is cut off leaves an empty copy, not the bytes that had arrived.
        QCOMPARE(readFile(f.fileName), fetched ? list : QByteArray());
        if (!fetched)
            QVERIFY2(f.transferError.contains(QStringLiteral("não respondeu a tempo")), qPrintable(f.transferError));
    }

    // The list's size is the server's claim: its ceiling holds whatever SIZE says or when SIZE
    // says nothing, and a server that refuses SIZE but sends the list on RETR gets it fetched.
    // Nothing of a refused list is kept but the empty copy.
    void listSizeIsAClaim_data()
    {
        QTest::addColumn<QString>("lie");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("SIZE says 10^12, sent for ever") << "size" << false;
        QTest::newRow("no SIZE, sent for ever") << "endless" << false;
        QTest::newRow("SIZE refused, list sent") << "nosize" << true;
    }

    void listSizeIsAClaim()
    {
        QFETCH(QString, lie);
        QFETCH(bool, fetched);
        const QString list = QStringLiteral("kestor/updt/update.txt");
        const QByteArray line = "_img|a.jpg|3|01/02/2024 10:00\r\n";
        m_server.put(list, line);
        if (lie == QLatin1String("size")) {
            // SIZE claims 10^12 bytes and the list is sent without end. The default list ceiling
            // must stop it even though the claim is past that ceiling.
            m_server.announceSize(list, 1000000000000LL);
            m_server.sendForEver(list);
        } else {
            // The two other rows refuse SIZE. In "endless" the list is also sent for ever, so the
            // ceiling alone has to stop it.
            m_server.refuseSize(list);
            if (lie == QLatin1String("endless"))
                m_server.sendForEver(list);
        }
        // Puts the server back to normal answers for the list, whichever way the test ends.
        const auto honest = qScopeGuard([&] { m_server.honest(list); });
        UpdateServer s = server();
        // The real ceiling for a SIZE beyond it; a small one where the server must send that much.
        if (lie == QLatin1String("endless"))
            s.ceilings.list = 1 << 20;
        // A folder of its own, so the listing below sees only what this fetch left.
        QTemporaryDir temp;
        const UpdateListFetch f = FetchUpdateList(s, temp.path());
        QCOMPARE(f.listFetched, fetched);
        QCOMPARE(f.entries.size(), fetched ? 1 : 0);
        QCOMPARE(readFile(f.fileName), fetched ? line : QByteArray());
        // In all three rows exactly one file remains, update.txt: refused lists keep only their
        // empty copy and no partial or second file.
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList {QStringLiteral("update.txt")});
        if (!fetched) {
            // Both refused rows fail as TooLarge. The message names the ceiling that applied: the
            // default one for "size" and 1 MiB for "endless".
            QCOMPARE(int(f.failure->kind()), int(net::FtpError::TooLarge));
            QCOMPARE(FetchFailureText(f),
                     QStringLiteral("O arquivo \"/kestor/updt/update.txt\" passa dos %1 bytes que um arquivo de "
                                    "atualização deste tipo pode ter e não foi usado.")
                         .arg(s.ceilings.list));
        }
    }

    // A fetch cancelled halfway (the program ends) leaves no copy behind.
    void cancelledFetchLeavesNoCopy()
    {
        m_server.put(QStringLiteral("kestor/updt/update.txt"), "_img|a.jpg|3|01/02/2024 10:00\r\n");
        UpdateServer s = server();
        // The callback answers true at every poll, so the fetch is cancelled as soon as it first
        // asks.
        s.ftp.cancelled = [] { return true; };
        QTemporaryDir temp;
        const UpdateListFetch f = FetchUpdateList(s, temp.path());
        QVERIFY(!f.listFetched);
        QCOMPARE(int(f.failure->kind()), int(net::FtpError::Cancelled));
        // Unlike a refused list, a cancelled fetch names no copy and leaves no file at all, hidden
        // ones included.
        QVERIFY(f.fileName.isEmpty());
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A UTF-8 byte order mark is no part of the first line, in the server's list and in the local one.
    void byteOrderMarkIsNoPartOfTheFirstLine()
    {
        const QByteArray lines = "_img|a.jpg|3|01/02/2024 10:00\r\n_fu_|s.txt|9|01/02/2024 10:05\r\n";
        // EF BB BF is the UTF-8 byte order mark.
        m_server.put(QStringLiteral("kestor/updt/update.txt"), "\xEF\xBB\xBF" + lines);
        QTemporaryDir temp;
        const UpdateListFetch f = FetchUpdateList(server(), temp.path());
        QCOMPARE(f.entries.size(), 2);
        QCOMPARE(f.entries.first().kind(), QStringLiteral("_img"));
        // Line holds neither the mark nor the line ending.
        QCOMPARE(f.entries.first().Line, QStringLiteral("_img|a.jpg|3|01/02/2024 10:00"));
        // The copy drops the mark and keeps the lines, which already end in CRLF.
        QCOMPARE(readFile(f.fileName), lines);
        const QString local = temp.filePath(QStringLiteral("local.txt"));
        QFile l(local);
        QVERIFY(l.open(QIODevice::WriteOnly));
        l.write("\xEF\xBB\xBF" + lines);
        l.close();
        QList<Tarquivo> entries;
        LoadLocalUpdateList(local, entries);
        QCOMPARE(entries.size(), 2);
        // The server's first entry matches the first local entry only if both sides dropped the
        // mark, since the match depends on the line text.
        QVERIFY(IsAlreadyApplied(f.entries.first(), entries));
    }

    // A local list written before sizes were checked may hold a negative one: it still reads, so
    // the station keeps updating.
    void oldLocalListWithANegativeSizeStillReads()
    {
        const QString local = m_temp.filePath(QStringLiteral("antiga.txt"));
        QFile l(local);
        QVERIFY(l.open(QIODevice::WriteOnly));
        // The first line has size -1, which ParseUpdateLine refuses in lineRules.
        // LoadLocalUpdateList is expected to read it anyway.
        l.write("_exe Programa|Quilvesta.zip|-1|05/03/2024 14:07|9.0.0.0\r\n_img|a.jpg|3|01/02/2024 10:00\r\n");
        l.close();
        QList<Tarquivo> entries;
        LoadLocalUpdateList(local, entries);
        // Both entries load, so the local list is not held to the rule on negative sizes.
        QCOMPARE(entries.size(), 2);
    }

    // What stops the list's parsing reads in the interface language.
    void lineErrorsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("size, Portuguese") << QByteArray("_img|a.jpg|abc|01/02/2024 10:00") << 0
                                          << "\"abc\" não é um tamanho válido na linha \"_img|a.jpg|abc|01/02/2024 "
                                             "10:00\" da lista de atualizações.";
        QTest::newRow("size, English")
            << QByteArray("_img|a.jpg|abc|01/02/2024 10:00") << 1
            << "\"abc\" is not a valid size in the line \"_img|a.jpg|abc|01/02/2024 10:00\" of the update list.";
        QTest::newRow("negative size, Spanish")
            << QByteArray("_img|a.jpg|-1|01/02/2024 10:00") << 2
            << "\"-1\" no es un tamaño válido en la línea \"_img|a.jpg|-1|01/02/2024 10:00\" de la lista de "
               "actualizaciones.";
        QTest::newRow("date, English") << QByteArray("_img|a.jpg|3|ontem") << 1
                                       << "\"ontem\" is not a valid date in the line \"_img|a.jpg|3|ontem\" of the "
                                          "update list.";
    }

    void lineErrorsInTheInterfaceLanguage()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, language);
        QFETCH(QString, message);
        // The rows use 0 for Portuguese, 1 for English and 2 for Spanish. The guard goes back to 0
        // because later tests compare Portuguese texts.
        QVERIFY(useUpdateLanguage(language));
        const auto portuguese = qScopeGuard([] { useUpdateLanguage(0); });
        // The first line is valid, so one entry survives and the message names the second line.
        m_server.put(QStringLiteral("kestor/updt/update.txt"), "_img|b.jpg|3|01/02/2024 10:00\r\n" + line + "\r\n");
        const UpdateListFetch f = FetchUpdateList(server(), m_temp.path());
        QVERIFY(f.listFetched);
        QCOMPARE(f.entries.size(), 1);
        // The message quotes the faulty field and the whole line, e.g. "abc" inside
        // "_img|a.jpg|abc|01/02/2024 10:00".
        QCOMPARE(ParseFailureText(f), message);
    }

    void fetchWithoutList_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("no server configured") << false;
        QTest::newRow("list missing on the server") << true;
    }

    void fetchWithoutList()
    {
        QFETCH(bool, configured);
        QTemporaryDir temp;
        UpdateServer s = server();
        // /elsewhere holds no list, so neither row can fetch one.
        s.folder = QStringLiteral("/elsewhere");
        if (!configured)
            s.ftp.host.clear();
        const UpdateListFetch f = FetchUpdateList(s, temp.path());
        QVERIFY(!f.listFetched);
        QVERIFY(f.entries.isEmpty());
        QCOMPARE(QFileInfo::exists(temp.filePath(QStringLiteral("update.txt"))), configured);
        QCOMPARE(!f.transferError.isEmpty(), configured);
    }

    // Why nothing came, in the interface language; %1 stands for the server's address.
    void fetchFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("reason");
        QTest::newRow("log-in refused") << "password" << 0
                                        << "O servidor de atualizações %1 recusou o usuário ou a senha.";
        QTest::newRow("nothing listens") << "closed" << 1 << "Could not connect to the update server %1.";
        QTest::newRow("server never greets")
            << "silent" << 2 << "El servidor de actualizaciones %1 no respondió a tiempo.";
        QTest::newRow("list missing")
            << "missing" << 0 << "O arquivo \"/elsewhere/updt/update.txt\" não está no servidor de atualizações.";
        QTest::newRow("list empty") << "empty" << 1 << "The update server's list is empty.";
        QTest::newRow("list empty, Spanish") << "empty" << 2 << "La lista de actualizaciones del servidor está vacía.";
        QTest::newRow("list cut short") << "short" << 0
                                        << "A transferência de \"/curta/updt/update.txt\" foi interrompida.";
        QTest::newRow("list fetched") << "none" << 1 << "";
    }

    void fetchFailureSaysWhy()
    {
        QFETCH(QString, fault);
        QFETCH(int, language);
        QFETCH(QString, reason);
        QVERIFY(useUpdateLanguage(language));
        const auto portuguese = qScopeGuard([] { useUpdateLanguage(0); });
        // Accepts connections but never writes, so the FTP greeting never arrives. After close()
        // the port has nobody listening, which gives the "closed" row.
        QTcpServer silent;
        UpdateServer s = server();
        if (fault == QLatin1String("password")) {
            s.ftp.password = QStringLiteral("wrong");
        } else if (fault == QLatin1String("closed") || fault == QLatin1String("silent")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            s.ftp.port = silent.serverPort();
            // Short time-outs only where nothing answers: the test server itself may be slow.
            s.ftp.connectTimeoutMs = s.ftp.responseTimeoutMs = s.ftp.stallTimeoutMs = 1000;
            if (fault == QLatin1String("closed"))
                silent.close();
        } else if (fault == QLatin1String("missing")) {
            s.folder = QStringLiteral("/elsewhere");
        } else if (fault == QLatin1String("empty")) {
            s.folder = QStringLiteral("/vazia");
            m_server.put(QStringLiteral("vazia/updt/update.txt"), QByteArray());
        } else if (fault == QLatin1String("short")) {
            s.folder = QStringLiteral("/curta");
            m_server.put(QStringLiteral("curta/updt/update.txt"), "_img|a.jpg|3|01/02/2024 10:00\r\n");
            // The server sends only 10 of the line's 31 bytes and then ends the transfer, giving
            // the "cut short" reason.
            m_server.sendOnly(QStringLiteral("curta/updt/update.txt"), 10);
        } else {
            m_server.put(QStringLiteral("kestor/updt/update.txt"), "_img|a.jpg|3|01/02/2024 10:00\r\n");
        }
        const UpdateListFetch f = FetchUpdateList(s, m_temp.path());
        QCOMPARE(f.listFetched, reason.isEmpty());
        QCOMPARE(FetchFailureText(f), reason.arg(QStringLiteral("127.0.0.1:%1").arg(s.ftp.port)));
    }

    void localListAndAlreadyApplied()
    {
        const QString path = m_temp.filePath(QStringLiteral("local.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The blank "\r\n" and "  \n" lines are skipped, and the last line ends in a bare CR
            // with no LF.
            f.write("_img|a.jpg|3|01/02/2024 10:00\r\n\r\n  \n_fu_|s.txt|9|01/02/2024 10:05\r");
        }
        QList<Tarquivo> local;
        LoadLocalUpdateList(path, local);
        QCOMPARE(local.size(), 2);
        const auto entry = [](const QString &line) { return ParseUpdateLine(line, RegionalSettings::current()); };
        // A trailing space or an upper-case name is enough for no match. The space leaves the
        // parsed date unchanged, so the match is not on the parsed fields alone; an empty local
        // list never matches.
        QVERIFY(IsAlreadyApplied(entry(QStringLiteral("_fu_|s.txt|9|01/02/2024 10:05")), local));
        QVERIFY(!IsAlreadyApplied(entry(QStringLiteral("_fu_|s.txt|9|01/02/2024 10:05 ")), local));
        QVERIFY(!IsAlreadyApplied(entry(QStringLiteral("_FU_|s.txt|9|01/02/2024 10:05")), local));
        QVERIFY(!IsAlreadyApplied(entry(QStringLiteral("_fu_|s.txt|9|01/02/2024 10:05")), {}));
        QList<Tarquivo> none;
        // A missing file gives an empty list and throws nothing.
        LoadLocalUpdateList(m_temp.filePath(QStringLiteral("absent.txt")), none);
        QVERIFY(none.isEmpty());
        // The third argument picks the media folder over the program's folder, and the media
        // folder's trailing slash is not doubled.
        QCOMPARE(LocalUpdateListPath(QStringLiteral("/app"), QStringLiteral("/media/"), true),
                 QStringLiteral("/media/update.txt"));
        QCOMPARE(LocalUpdateListPath(QStringLiteral("/app"), QStringLiteral("/media/"), false),
                 QStringLiteral("/app/update.txt"));
    }

    void truncToMinute()
    {
        const QDate d(2024, 1, 2);
        // Seconds and milliseconds are dropped: 10:15:59.999 becomes 10:15.
        QCOMPARE(TruncToMinute(QDateTime(d, QTime(10, 15, 59, 999))), QDateTime(d, QTime(10, 15)));
        // 10:15:59 truncates to 10:15, which is still a minute before 10:16.
        QVERIFY(TruncToMinute(QDateTime(d, QTime(10, 15, 59))) < TruncToMinute(QDateTime(d, QTime(10, 16, 0))));
    }

    void datesUnderEachLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("date");
        const QDateTime d(QDate(2024, 3, 5), QTime(14, 7));
        const QDateTime s(QDate(2024, 3, 5), QTime(14, 7, 33));
        const QDateTime none;
        // Two-digit years fall in a window around the current year, from year - 50 to year + 49.
        // In 2025, "1/1/75" reads as 1975 and "1/1/74" as 2074, so these rows hold in any year.
        const int year = QDate::currentDate().year();
        // Pads to two digits, e.g. 2005 gives "05".
        const auto yy = [](int y) { return QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0')); };
        QTest::newRow("C: numeric day-month-year") << "C"
                                                   << "5/3/2024 14:07" << d;
        QTest::newRow("C: two-digit year, seconds") << "C"
                                                    << "05/03/24 14:07:33" << s;
        QTest::newRow("pt_BR: one-digit day and month") << "pt_BR"
                                                        << "5/3/2024 14:07" << d;
        QTest::newRow("pt_BR: as written") << "pt_BR"
                                           << "05/03/2024 14:07:33" << s;
        QTest::newRow("pt_BR: date alone") << "pt_BR"
                                           << "05/03/2024" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("pt_BR: no such day") << "pt_BR"
                                            << "31/02/2024 10:00" << none;
        QTest::newRow("pt_BR: ISO is not the regional order") << "pt_BR"
                                                              << "2024-03-05 14:07" << none;
        QTest::newRow("pt_BR: oldest year of the window")
            << "pt_BR"
            << "1/1/" + yy(year - 50) << QDateTime(QDate(year - 50, 1, 1), QTime(0, 0));
        QTest::newRow("pt_BR: latest year of the window")
            << "pt_BR"
            << "1/1/" + yy(year + 49) << QDateTime(QDate(year + 49, 1, 1), QTime(0, 0));
        QTest::newRow("en_US: two-digit year is this century") << "en_US"
                                                               << "3/5/24 14:07" << d;
        QTest::newRow("en_US: afternoon") << "en_US"
                                          << "3/5/2024 2:07:33 PM" << s;
        // 12 AM is the midnight hour, so 12:07 AM is 00:07.
        QTest::newRow("en_US: midnight hour") << "en_US"
                                              << "3/5/2024 12:07 AM" << QDateTime(QDate(2024, 3, 5), QTime(0, 7));
        QTest::newRow("en_US: no month 13") << "en_US"
                                            << "13/5/2024 14:07" << none;
        QTest::newRow("es_ES: two-digit year") << "es_ES"
                                               << "5/3/24 14:07" << d;
        QTest::newRow("de_DE: dots") << "de_DE"
                                     << "05.03.24 14:07" << d;
        QTest::newRow("de_DE: four-digit year, seconds") << "de_DE"
                                                         << "5.3.2024 14:07:33" << s;
        QTest::newRow("de_DE: no such hour") << "de_DE"
                                             << "5.3.2024 25:07" << none;
    }

    // A line dated as each locale writes dates reads under that locale.
    void datesUnderEachLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, date);
        // Settings built from the given locale, not the ones fixed in initTestCase.
        const RegionalSettings rs = RegionalSettings::fromLocale(QLocale(locale));
        QCOMPARE(TextToDateTime(text, rs), date);
        const QString line = QStringLiteral("_img|a.jpg|3|") + text;
        // ParseUpdateLine must agree with TextToDateTime. For an invalid expected date it must
        // throw instead.
        try {
            QCOMPARE(ParseUpdateLine(line, rs).Date, date);
        } catch (const Exception &e) {
            QVERIFY2(!date.isValid(), qPrintable(e.message()));
        }
    }

    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Parts are compared as numbers one by one: 1 < 2 in the second part decides, although the
        // joined digits 2110 would beat 220.
        QTest::newRow("part by part, not digits joined") << "2.1.10.0"
                                                         << "2.2.0.0" << -1;
        QTest::newRow("two-digit part") << "2.10.0.0"
                                        << "2.9.0.0" << 1;
        QTest::newRow("missing parts are zero") << "2.1"
                                                << "2.1.0.0" << 0;
        // Parts without digits count as zero, so this version equals 0.0.0.0.
        QTest::newRow("no digits is zero") << "x.x.x.x SEM EFEITO"
                                           << "0.0.0.0" << 0;
        QTest::newRow("leading zeros") << "1.002"
                                       << "1.2" << 0;
        // A 21-digit part, beyond 64 bits, still ranks above 99.
        QTest::newRow("long part") << "1.123456789012345678901"
                                   << "1.99" << 1;
    }

    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(CompareVersions(a, b), order);
        // Swapping the arguments must negate the result, so every row gives exactly -1, 0 or 1.
        QCOMPARE(CompareVersions(b, a), -order);
    }

    void newerProgram_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<qint64>("listedSize");
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("newer");
        // The running program: 1.0.0.0, 100 bytes.
        QTest::newRow("higher version, same size") << "1.0.0.1" << qint64(100) << 0 << true;
        // A higher version is newer even with another size and a date an hour older.
        QTest::newRow("higher version, other size, older") << "1.1.0.0" << qint64(90) << -60 << true;
        QTest::newRow("lower version, other size") << "0.9.0.0" << qint64(120) << 0 << false;
        // A lower version is never newer, whatever its date or size.
        QTest::newRow("lower version, later date") << "0.9.9.9" << qint64(100) << 60 << false;
        QTest::newRow("lower by a part, not by digits") << "0.99.0.0" << qint64(101) << 60 << false;
        // With the same version, a different size counts as newer even when the date is older.
        QTest::newRow("same version, other size") << "1.0.0.0" << qint64(101) << -60 << true;
        // With the same version and size, only the date decides, and one minute later is enough.
        QTest::newRow("same version and size, later") << "1.0.0.0" << qint64(100) << 1 << true;
        QTest::newRow("same version and size, earlier") << "1.0.0.0" << qint64(100) << -1 << false;
        QTest::newRow("same build") << "1.0" << qint64(100) << 0 << false;
    }

    void newerProgram()
    {
        QFETCH(QString, listed);
        QFETCH(qint64, listedSize);
        QFETCH(int, minutesLater);
        QFETCH(bool, newer);
        const QDateTime own(QDate(2024, 1, 1), QTime(8, 0));
        Tarquivo e;
        e.Name = QStringLiteral("_exe Quilvesta");
        e.Version = listed;
        e.Size = listedSize;
        // Shifts the listed date by whole minutes from the running program's date, 1 January 2024
        // at 08:00.
        e.Date = own.addSecs(60 * minutesLater);
        QCOMPARE(IsNewerProgram(e, QStringLiteral("1.0.0.0"), 100, own), newer);
        // The same entry renamed to _img is never a newer program, whatever its version, size or
        // date.
        e.Name = QStringLiteral("_img");
        QVERIFY(!IsNewerProgram(e, QStringLiteral("1.0.0.0"), 100, own));
    }
};

// Builds main with a QCoreApplication and no GUI. The .moc include below is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestUpdateList)
#include "tst_updatelist.moc"
