// The update checks of the main window against a loopback FTP server: the schedule of the
// first activation, the news in the alert window and the on-demand check with its windows.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>

#include "platform/os/Os.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/widgets/AlertWindow.h"
#include "platform/widgets/NavBar.h"

#include "core/CredentialCipher.h"
#include "core/StatementBuilder.h"

#include "tests/catalogue/MainFixture.h"
#include "tests/support/FtpServer.h"
#include "tests/support/MakeZip.h"

#include "update/DownloadProgress.h"
#include "update/UpdateList.h"

namespace {

// Settings key that holds when the last fetch happened. scheduleByDays writes it before the start
// and reads it back: it moves to today only when a fetch ran.
const QString kUltima = QStringLiteral("Configuracao\\AutoUpdateUltima");

// Builds one line of the server's update list: kind, file, size, the current time and a version,
// separated by '|' and ended by CR LF. For example, listLine("_img", "a.jpg", 3) gives
// "_img|a.jpg|3|<now>|\r\n", with the version field empty.
QByteArray listLine(const char *kind, const QByteArray &file, qint64 size, const QByteArray &version = {})
{
    // The time is written in the day/month/year order and with the ':' separator that initTestCase
    // sets in the regional settings.
    return QByteArray(kind) + '|' + file + '|' + QByteArray::number(size) + '|'
           + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")).toLatin1() + '|' + version
           + "\r\n";
}

// Answers the modal windows as they come: records them and lets answer() act on each (it
// returns false to leave the window open). The download's progress window is left alone
// unless cancelDownload is set.
struct Answerer : QObject {
    // Windows are recorded in the order they were answered, and tests compare the whole list. The
    // download's progress window is never recorded.
    QStringList seen; // class name, or a message box's text
    // When unset, every recorded window is closed. When the lambda returns false, the window is
    // left alone, for a button it clicked to close it or go on.
    std::function<bool(QWidget *)> answer;
    // When set, the progress window's btnCancelar is clicked on every tick while that window is
    // the modal one.
    bool cancelDownload = false;
    // Set once the progress window has been seen as the active modal widget.
    bool sawProgress = false;
    // Polls every 5 ms. Timers also fire inside the nested event loops of modal windows, so
    // windows are answered while exec() blocks the test.
    QTimer timer;

    // Create the Answerer after start() when the start's own windows should not be recorded; the
    // on-demand tests do this.
    Answerer()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            // Each window is handled once. The "answered" property keeps a window left open from
            // being recorded again on every tick.
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w->property("answered").toBool())
                return;
            // The progress window is returned from before it is marked, so with cancelDownload the
            // cancel click repeats until that window goes.
            if (auto *progress = qobject_cast<TfrmAtualizando *>(w)) {
                sawProgress = true;
                if (cancelDownload)
                    byName<QPushButton>(progress, "btnCancelar")->click();
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(w);
            // A message box is recorded by its text, so tests can compare the translated messages.
            // Any other window is recorded by its class name, such as "TForm4".
            seen << (box ? box->text() : QString::fromLatin1(w->metaObject()->className()));
            // Marked before answer() runs, so clicks inside answer() that spin a nested event loop
            // cannot bring this window back through the handler.
            w->setProperty("answered", true);
            // A window is closed here only when there is no answer or answer returns true.
            if (!answer || answer(w))
                w->close();
        });
        timer.start();
    }
};

} // namespace

// Each test builds a fresh MainEnv and its own user settings. The home folder and the FTP server
// last for the whole run. Files put on the server stay there, so init() puts the default list
// back, and tests remove their stall markers and zip with scope guards or at their end.
class TestUpdateChecks : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // The tests pair a file with a ".stall" twin to hold its transfer. They remove the twin
    // afterwards so that later tests are not held by it.
    FtpServer m_server;

    // The program folder's configuration points at the loopback server's port, with user and
    // password passed through EncryptString. Deploy FALSE is the "maintenance station" row, where
    // the start fetches nothing but still runs its checks.
    QByteArray config(bool deploy = true) const
    {
        return "<FTPURL>127.0.0.1</FTPURL><FTPPORTA>" + QByteArray::number(m_server.port) + "</FTPPORTA><FTPUSER>"
               + EncryptString(m_server.user).toLatin1() + "</FTPUSER><FTPPASS>"
               + EncryptString(m_server.password).toLatin1() + "</FTPPASS><Deploy>" + (deploy ? "TRUE" : "FALSE")
               + "</Deploy>";
    }

    // The user's settings before the start.
    static void writeUserSettings(WindowTestEnv &env, const std::function<void(XmlFileStorage &)> &write)
    {
        // The user's settings file is written before start(), so the program reads these values
        // when it starts.
        XmlFileStorage s;
        s.setRootName(QStringLiteral("MainRoot"));
        s.setFileName(env.userFile());
        write(s);
        s.save();
    }

    // UpdateList is cleared first because it is global and tests count its entries; an earlier
    // test's list would otherwise show through.
    static void start(WindowTestEnv &env, const QStringList &args = {})
    {
        UpdateList.clear();
        env.startDataModule(args);
        env.createMain();
        env.showMain(QSize(1000, 700), true);
    }

    // The update item is off while checks run and comes back on when they end. Rows that expect
    // checks wait here for up to 10 s.
    static bool startChecksOver(WindowTestEnv &env)
    {
        return QTest::qWaitFor([&env] { return env.main->nbAtualizacao->isEnabled(); }, 10000);
    }
    // "Verifica atualização" from the click to the end of its run: the list comes on a worker,
    // the rest runs once it is there.
    static bool checkOnDemand(WindowTestEnv &env)
    {
        // The click disables the item, as quitDuringTheListFetch verifies. Waiting for it to come
        // back on marks the end of the whole run, including any windows it opens.
        env.main->nbAtualizacao->click();
        return QTest::qWaitFor([&env] { return env.main->nbAtualizacao->isEnabled(); }, 20000);
    }
    // The first activation has run and started nothing: the item stays off.
    static bool startChecksSkipped(WindowTestEnv &env)
    {
        // One pass over the pending events, then the item still being off shows the start's checks
        // never began (the "any argument" row).
        QCoreApplication::processEvents();
        return !env.main->nbAtualizacao->isEnabled();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the user settings and registry values written by the tests out of the real home.
        isolateUserSettings(m_home.path());
        // Fixes the date form, so listLine's times and dates shown in the news window come out the
        // same on any machine. For example, 2024-03-04 shows as "04/03/2024".
        RegionalSettings::current().shortDateFormat = QStringLiteral("dd/MM/yyyy");
        RegionalSettings::current().timeSeparator = QStringLiteral(":");
        // One server serves every test; init() only changes the files it serves.
        QVERIFY(m_server.start());
    }

    // The default list names one picture, a.jpg of 3 bytes, and the server holds it as "abc".
    // Several tests later check that a.jpg has exactly 3 bytes.
    void init()
    {
        m_server.put(QStringLiteral("updt/update.txt"), listLine("_img", "a.jpg", 3));
        m_server.put(QStringLiteral("updt/imagens/a.jpg"), "abc");
    }

    // A fetch is due when daysAgo reaches days: 10/10 fetches, 10/9 does not, and 0 fetches on
    // every start. With automatic check off or Deploy FALSE, nothing is fetched but the checks
    // still run. Any command-line argument skips the checks altogether.
    void scheduleByDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("autoUpdate");
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("checksRun");
        QTest::newRow("due after the interval") << 10 << 10 << true << true << QStringList() << true << true;
        QTest::newRow("a day early") << 10 << 9 << true << true << QStringList() << false << true;
        QTest::newRow("every start") << 0 << 0 << true << true << QStringList() << true << true;
        QTest::newRow("automatic check off") << 10 << 30 << false << true << QStringList() << false << true;
        QTest::newRow("maintenance station") << 10 << 30 << true << false << QStringList() << false << true;
        QTest::newRow("any argument") << 10 << 30 << true << true << QStringList {QStringLiteral("x")} << false
                                      << false;
    }

    void scheduleByDays()
    {
        QFETCH(int, days);
        QFETCH(int, daysAgo);
        QFETCH(bool, autoUpdate);
        QFETCH(bool, deploy);
        QFETCH(QStringList, args);
        QFETCH(bool, fetched);
        QFETCH(bool, checksRun);
        MainEnv env(config(deploy));
        // The last fetch is set at midnight, daysAgo days back. For the row 10/9 the date stays
        // nine days ago.
        const QDateTime last(QDate::currentDate().addDays(-daysAgo), QTime());
        writeUserSettings(env, [&](XmlFileStorage &s) {
            s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), days);
            s.writeBoolean(QStringLiteral("Configuracao\\AutoUpdate"), autoUpdate);
            s.writeDateTime(kUltima, last);
        });
        // Arguments go to the data module, so the "x" row starts the program with one argument.
        start(env, args);
        QVERIFY(checksRun ? startChecksOver(env) : startChecksSkipped(env));
        // One entry is the a.jpg line from init(); no fetch leaves the list empty.
        QCOMPARE(UpdateList.size(), fetched ? 1 : 0);
        QCOMPARE(env.main->JvXmlFormPlacemnt1->readDateTime(kUltima).date(),
                 fetched ? QDate::currentDate() : last.date());
    }

    // No AutoUpdate setting is written, so the start treats it as the first one and asks.
    void firstStartAsksFirst_data()
    {
        QTest::addColumn<bool>("tickAndOk");
        QTest::newRow("automatic check chosen: runs at once") << true;
        QTest::newRow("closed with Fechar: no check") << false;
    }

    // The question window is TEMFForm1. Ticking CheckBox1 and pressing Button1 fetches at once, so
    // the list gets the a.jpg entry. Leaving it unticked and letting the Answerer close it fetches
    // nothing.
    void firstStartAsksFirst()
    {
        QFETCH(bool, tickAndOk);
        MainEnv env(config());
        Answerer answers;
        answers.answer = [tickAndOk](QWidget *w) {
            if (tickAndOk) {
                byName<QCheckBox>(w, "CheckBox1")->setChecked(true);
                byName<QPushButton>(w, "Button1")->click();
            }
            return true;
        };
        start(env);
        QVERIFY(startChecksOver(env));
        // The question is the only window of the start.
        QCOMPARE(answers.seen, QStringList {QStringLiteral("TEMFForm1")});
        QCOMPARE(UpdateList.size(), tickAndOk ? 1 : 0);
    }

    // Three news rows are served, and "velha" is already marked read in the user settings. The
    // guid row's message holds escaped markup and a newline, to show that the server's text is not
    // rendered as HTML.
    void newsInTheAlertWindow()
    {
        // After deletion this ID is stored without braces and with '-' turned into '_', as read
        // back further down.
        const QByteArray guid = "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}";
        m_server.put(
            QStringLiteral("updt/rsspt.xml"),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<rows>\n"
            "<row>\n<ID>velha</ID><Data>2024-01-02</Data><Titulo>Velha</Titulo><Mensagem>x</Mensagem>\n</row>\n"
            "<row>\n<ID>"
                + guid
                + "</ID><Data>2024-03-04T10:00</Data><Titulo>Nova linha</Titulo>"
                  "<Mensagem>Primeira\n&lt;a href=\"http://x/\"&gt;&lt;img "
                  "src=\"http://x/p.png\"&gt;</Mensagem>\n</row>\n"
                  "<row>\n<ID>3</ID><Data>2024-05-06</Data><Titulo>Terceira</Titulo><Mensagem>y</Mensagem>\n</row>\n"
                  "</rows>\n");
        MainEnv env(config());
        // The three glyph bitmaps are copied from the source tree's dist folder into the program
        // folder. newsWithoutGlyphsShowNothing shows that no alert window appears without them.
        for (const char *glyph : {"Quilvesta_RSS1.bmp", "Quilvesta_RSS2.bmp", "Quilvesta_RSS3.bmp"})
            QFile::copy(qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/") + QLatin1String(glyph),
                        env.folder.file(QLatin1String(glyph)));
        writeUserSettings(env, [](XmlFileStorage &s) {
            s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10);
            s.writeBoolean(QStringLiteral("Configuracao\\LerRSS"), true);
            // A value of 1 under rss\<ID> marks that news as read, so it is not shown.
            s.writeInteger(QStringLiteral("rss\\velha"), 1);
        });
        start(env);
        QVERIFY(startChecksOver(env));
        AlertWindow *news = env.main->NewsAlert;
        QVERIFY(news);
        // Three rows minus the read "velha" leaves 2.
        QCOMPARE(news->count(), 2);
        QVERIFY(env.main->nbItemRSS->isItemVisible());
        // The server's text shows as text: no link, no picture.
        const QString first = byName<QLabel>(news, "AlertText")->text();
        // The date 2024-03-04T10:00 shows in dd/MM/yyyy form as "04/03/2024", followed by " - "
        // and the title.
        QVERIFY(first.contains(QStringLiteral("04/03/2024 - Nova linha")));
        // The newline becomes <br>, and the escaped anchor stays escaped text.
        QVERIFY(first.contains(QStringLiteral("Primeira<br>&lt;a href")));
        QVERIFY(!first.contains(QStringLiteral("<img")));

        // Next and Prev move between positions 0 and 1.
        byName<QToolButton>(news, "AlertNext")->click();
        QCOMPARE(news->current(), 1);
        QVERIFY(byName<QLabel>(news, "AlertText")->text().contains(QStringLiteral("Terceira")));
        byName<QToolButton>(news, "AlertPrev")->click();
        QCOMPARE(news->current(), 0);

        // Delete removes the current news and marks it read. The menu item stays visible while any
        // news is left.
        byName<QToolButton>(news, "AlertDelete")->click();
        QCOMPARE(news->count(), 1);
        QCOMPARE(
            env.main->JvXmlFormPlacemnt1->readInteger(QStringLiteral("rss\\6F9619FF_8B86_D011_B42D_00CF4FC964FF"), -1),
            1);
        QVERIFY(env.main->nbItemRSS->isItemVisible());
        // With the guid row gone, the current one is "Terceira" (ID 3). Deleting it marks rss\3
        // read and hides the item.
        byName<QToolButton>(news, "AlertDelete")->click();
        QCOMPARE(env.main->JvXmlFormPlacemnt1->readInteger(QStringLiteral("rss\\3"), -1), 1);
        QVERIFY(!env.main->nbItemRSS->isItemVisible());
    }

    void newsWithoutGlyphsShowNothing()
    {
        // The glyph bitmaps are not copied here, so the news is fetched but must produce no alert
        // window.
        m_server.put(QStringLiteral("updt/rsspt.xml"), "<rows>\n<row>\n<ID>1</ID><Data>2024-01-02</Data><Titulo>T</"
                                                       "Titulo><Mensagem>x</Mensagem>\n</row>\n</rows>\n");
        MainEnv env(config());
        writeUserSettings(env, [](XmlFileStorage &s) {
            s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10);
            s.writeBoolean(QStringLiteral("Configuracao\\LerRSS"), true);
        });
        start(env);
        QVERIFY(startChecksOver(env));
        QVERIFY(!env.main->NewsAlert);
        QVERIFY(!env.main->nbItemRSS->isItemVisible());
    }

    // "Verifica atualização": a newer program declined, then the tables and pictures.
    void onDemandDeclinedThenTables()
    {
        // Besides an SQL insert, the table file has a "UPD:b.jpg" line, which the test expects to
        // bring b.jpg (4 bytes) into the pictures.
        m_server.put(QStringLiteral("updt/s1.txt"),
                     "insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'Z9', 'K9')\r\n"
                     "UPD:b.jpg\r\n");
        m_server.put(QStringLiteral("updt/imagens/b.jpg"), "bbbb");
        m_server.put(QStringLiteral("updt/update.txt"),
                     listLine("_exe", "x", 1, "99.0.0.0") + listLine("_img", "a.jpg", 3)
                         + listLine("_fu_", "s1.txt", m_server.sizeOf(QStringLiteral("updt/s1.txt"))));
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));

        Answerer answers;
        // btnVerificar declines the program notice and goes on to the tables. The database
        // question is answered Yes, or with its first button when it has no Yes. Both return false
        // because the click already acts on the window.
        answers.answer = [](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w);
                box && box->text() == QLatin1String("Deseja verificar a base de dados?")) {
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click()
                                              : box->buttons().first()->click();
                return false;
            }
            if (w->inherits("TForm4")) {
                byName<QPushButton>(w, "btnVerificar")->click();
                return false;
            }
            return true;
        };
        QVERIFY(checkOnDemand(env));
        // Expected order: the program notice, the database question, then the success message.
        QCOMPARE(answers.seen,
                 (QStringList {QStringLiteral("TForm4"), QStringLiteral("Deseja verificar a base de dados?"),
                               QStringLiteral("Atualização efetuada com sucesso")}));
        // a.jpg keeps its 3 bytes and b.jpg arrives with 4. The inserted row is in conv once.
        QCOMPARE(QFile(env.picture(QStringLiteral("a.jpg"))).size(), 3);
        QCOMPARE(QFile(env.picture(QStringLiteral("b.jpg"))).size(), 4);
        QSqlQuery q(DMM->GetConnection()->database());
        QVERIFY(q.exec(QStringLiteral("select count(*) from conv where num_oem = 'Z9'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // The list is kept in the program folder after a successful run.
        QVERIFY(QFile::exists(env.folder.file(QStringLiteral("update.txt"))));
        auto *form5 = env.main->findChild<QDialog *>(QStringLiteral("Form5"));
        QVERIFY(form5);
        QVERIFY(byName<QPushButton>(form5, "Button1")->isEnabled());
        // The update window stays, with Button1 enabled and the counter at the last of the three
        // list entries.
        QCOMPARE(byName<QLabel>(form5, "Label2")->text(), QStringLiteral("3/3"));
    }

    // A fetch that brings nothing says why, in the interface language.
    void onDemandFetchFailureSaysWhy_data()
    {
        // Language IDs: 0 Portuguese, 1 English, 2 Spanish, as DMM->LanguageID() reports them.
        QTest::addColumn<int>("language");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("Portuguese")
            << 0 << QByteArray()
            << "Não foi possível obter as atualizações\nA lista de atualizações do servidor está vazia.";
        QTest::newRow("English") << 1 << QByteArray() << "Unable to get updates\nThe update server's list is empty.";
        // A malformed line: under the same headline, in the same language.
        const QByteArray bad = "_img|a.jpg|abc|01/02/2024 10:00\r\n";
        QTest::newRow("size no number, English")
            << 1 << bad
            << "Unable to get updates\n\"abc\" is not a valid size in the line \"_img|a.jpg|abc|01/02/2024 10:00\" of "
               "the update list.";
        QTest::newRow("size no number, Spanish")
            << 2 << bad
            << "No se puede obtener actualizaciones\n\"abc\" no es un tamaño válido en la línea "
               "\"_img|a.jpg|abc|01/02/2024 10:00\" de la lista de actualizaciones.";
    }

    void onDemandFetchFailureSaysWhy()
    {
        QFETCH(int, language);
        QFETCH(QByteArray, list);
        QFETCH(QString, message);
        // The first two rows serve an empty list.
        m_server.put(QStringLiteral("updt/update.txt"), list);
        // The language is read from the user registry. The scope guard sets it back to 0 so later
        // tests, which expect Portuguese texts, are not affected.
        os::writeUserInteger(QStringLiteral("Software\\Kestor\\Catalogo"), QStringLiteral("Linguagem"), language);
        const auto portuguese = qScopeGuard(
            [] { os::writeUserInteger(QStringLiteral("Software\\Kestor\\Catalogo"), QStringLiteral("Linguagem"), 0); });
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));
        // Confirms the language took effect before the texts are compared.
        QCOMPARE(DMM->LanguageID(), language);
        Answerer answers;
        // With no answer set, each window is just closed. The only window expected is the headline
        // and the reason, on two lines.
        QVERIFY(checkOnDemand(env));
        QCOMPARE(answers.seen, QStringList {message});
    }

    // Each run has a window of its own, empty at its start: the earlier run's window goes.
    void secondRunShowsItsOwnWindow()
    {
        // The second statement names a table that does not exist, so the first run's Memo1 gets an
        // error that mentions it.
        m_server.put(QStringLiteral("updt/s2.txt"),
                     "insert into conv (oem, num_oem, num_kvo) values ('Zeta', 'Z8', 'K8')\r\n"
                     "update nosuchtable set x = 1\r\n");
        m_server.put(QStringLiteral("updt/update.txt"),
                     listLine("_img", "a.jpg", 3)
                         + listLine("_fu_", "s2.txt", m_server.sizeOf(QStringLiteral("updt/s2.txt"))));
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));
        Answerer answers;
        answers.answer = [](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->text().endsWith(QLatin1String("Deseja verificar a base de dados?"))) {
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click()
                                              : box->buttons().first()->click();
                return false;
            }
            return true;
        };
        QVERIFY(checkOnDemand(env));
        auto *first = env.main->findChild<QDialog *>(QStringLiteral("Form5"));
        QVERIFY2(first, qPrintable(answers.seen.join(QLatin1Char('|'))));
        QVERIFY(byName<QPlainTextEdit>(first, "Memo1")->toPlainText().contains(QLatin1String("nosuchtable")));
        // The second run is expected to find no update, since the last message of the run is "Não
        // há atualização disponivel".
        QVERIFY(checkOnDemand(env));
        // Runs pending deferred deletions, so a first window released with deleteLater is gone
        // before the windows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto windows = env.main->findChildren<QDialog *>(QStringLiteral("Form5"));
        // A single, visible window, whose Memo1 is empty and whose counter is at 2/2 for the two
        // list entries.
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->isVisible());
        QCOMPARE(byName<QPlainTextEdit>(windows.first(), "Memo1")->toPlainText(), QString());
        QCOMPARE(byName<QLabel>(windows.first(), "Label2")->text(), QStringLiteral("2/2"));
        QCOMPARE(answers.seen.last(), QStringLiteral("Não há atualização disponivel"));
    }

    // Accepting the notice: the download runs in the progress window; a zip without the
    // program, or a cancel, leaves the old program and says so; no database question follows.
    void onDemandSelfUpdateFails_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("zip without the program") << false;
        QTest::newRow("cancelled") << true;
    }

    void onDemandSelfUpdateFails()
    {
        QFETCH(bool, cancel);
        // The zip is named after this test program's base name and holds only an entry named
        // "outro", not the program.
        const QString zipName =
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".zip");
        // Random bytes do not shrink in the zip: the transfer lasts long enough to be cancelled.
        QByteArray bytes(cancel ? 48 << 20 : 16, '\0');
        // A fixed seed gives the same bytes on every run. fillRange writes size/4 words of 32
        // bits, so the whole array is covered.
        QRandomGenerator(17).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QVERIFY(makeZip(QDir(m_server.root.path()).filePath(QStringLiteral("updt/") + zipName),
                        {{QStringLiteral("outro"), bytes}}));
        // The list offers only a newer program.
        m_server.put(QStringLiteral("updt/update.txt"), listLine("_exe", "x", 1, "99.0.0.0"));
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));

        Answerer answers;
        answers.cancelDownload = cancel;
        // BitBtn1 accepts the program notice, which starts the download in the progress window.
        answers.answer = [](QWidget *w) {
            if (w->inherits("TForm4")) {
                byName<QPushButton>(w, "BitBtn1")->click();
                return false;
            }
            return true;
        };
        QVERIFY(checkOnDemand(env));
        QVERIFY(answers.sawProgress);
        // Two windows are recorded: the notice and the final message. No database question comes
        // between them.
        QCOMPARE(answers.seen.size(), 2);
        QCOMPARE(answers.seen.first(), QStringLiteral("TForm4"));
        const QString missing = QStringLiteral("O arquivo baixado não contém o programa");
        // In the zip row the last message must start with the missing-program text; in the cancel
        // row it must not.
        QVERIFY2(answers.seen.last().startsWith(missing) != cancel, qPrintable(answers.seen.last()));
        // The global progress window is gone after the run.
        QVERIFY(!frmAtualizando);
        // Removed so later tests do not find a zip on the server.
        m_server.remove(QStringLiteral("updt/") + zipName);
    }

    // The user leaves while the table update waits on a stalled picture: the transfer is
    // abandoned, nothing of it is installed or listed, no closing box comes, and the window
    // goes (as in the program, deleted on close) once the run has returned, without waiting
    // for the server's time-outs. Nothing of the run touches the window after that.
    void quitDuringTheTableUpdate()
    {
        // parada.jpg stalls; depois.jpg comes after it in the list and must never be fetched.
        m_server.put(QStringLiteral("updt/imagens/parada.jpg"), "never sent");
        m_server.put(QStringLiteral("updt/imagens/parada.jpg.stall"), QByteArray());
        const auto unstall = qScopeGuard([this] { m_server.remove(QStringLiteral("updt/imagens/parada.jpg.stall")); });
        // After the quit, the local list must hold exactly this line: only the picture that was
        // installed.
        const QByteArray first = listLine("_img", "a.jpg", 3);
        m_server.put(QStringLiteral("updt/update.txt"),
                     first + listLine("_img", "parada.jpg", 10) + listLine("_img", "depois.jpg", 3));
        m_server.put(QStringLiteral("updt/imagens/depois.jpg"), "abc");
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));
        // The window is released from env and deletes itself on close, as in the program. The
        // QPointer becomes null once it is deleted.
        TFormMainCatalogo *main = env.main.release();
        main->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TFormMainCatalogo> alive(main);

        Answerer answers;
        bool questionOnTop = false;
        // The database question is answered Yes, and the exit question is confirmed with
        // cxButton1. questionOnTop checks, at the moment of the exit question, that Form5 is
        // visible and has no stay-on-top flag.
        answers.answer = [&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->text().endsWith(QLatin1String("Deseja verificar a base de dados?"))) {
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click()
                                              : box->buttons().first()->click();
                return false;
            }
            if (w->inherits("TFormExitApp")) {
                // The question is not hidden behind the update's stay-on-top window.
                auto *form5 = alive->findChild<QDialog *>(QStringLiteral("Form5"));
                questionOnTop = form5 && form5->isVisible() && !form5->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                byName<QPushButton>(w, "cxButton1")->click();
                return false;
            }
            return true;
        };
        QElapsedTimer sinceQuit;
        QTimer quit;
        quit.setInterval(10);
        // Polls every 10 ms until Label3 names the stalled picture, then closes the main window
        // once and starts timing.
        connect(&quit, &QTimer::timeout, this, [&] {
            auto *form5 = alive ? alive->findChild<QDialog *>(QStringLiteral("Form5")) : nullptr;
            if (form5 && byName<QLabel>(form5, "Label3")->text() == QLatin1String("parada.jpg")) {
                quit.stop();
                sinceQuit.start();
                alive->close();
            }
        });
        quit.start();
        // Clicked directly rather than through checkOnDemand, because the window is deleted during
        // the run and checkOnDemand would then read it.
        main->nbAtualizacao->click();
        QVERIFY2(QTest::qWaitFor([&] { return !alive; }, 20000), qPrintable(answers.seen.join(QLatin1Char('|'))));
        qInfo("window gone %lld ms after the quit", sinceQuit.elapsed());
        // Well inside the 30 s the stalled transfer would last.
        QVERIFY(sinceQuit.elapsed() < 10000);
        // Only the database question and the exit question come; no closing box follows.
        QCOMPARE(answers.seen.size(), 2);
        QCOMPARE(answers.seen.last(), QStringLiteral("TFormExitApp"));
        QVERIFY(questionOnTop);
        QCOMPARE(QFile(env.picture(QStringLiteral("a.jpg"))).size(), 3);
        // Hidden files are listed too, so a partial download of either picture would be found.
        QVERIFY(QDir(env.folder.file(QStringLiteral("Imagens")))
                    .entryList({QStringLiteral("parada*"), QStringLiteral("depois*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
        QFile local(env.folder.file(QStringLiteral("update.txt")));
        QVERIFY(local.open(QIODevice::ReadOnly));
        QCOMPARE(local.readAll(), first);
    }

    // A list that never comes, fetched at the start or on demand: the window answers
    // meanwhile, and leaving abandons the fetch instead of waiting for its time-outs.
    void quitDuringTheListFetch_data()
    {
        // At the start, AutoUpdateDias 0 with AutoUpdate on fetches at once. On demand, the
        // interval of 10 and the setting off leave the start without a fetch.
        QTest::addColumn<bool>("atStart");
        QTest::newRow("automatic check of the start") << true;
        QTest::newRow("on demand") << false;
    }

    void quitDuringTheListFetch()
    {
        QFETCH(bool, atStart);
        // The list itself stalls, so the fetch never ends by itself.
        m_server.put(QStringLiteral("updt/update.txt.stall"), QByteArray());
        const auto unstall = qScopeGuard([this] { m_server.remove(QStringLiteral("updt/update.txt.stall")); });
        MainEnv env(config());
        writeUserSettings(env, [atStart](XmlFileStorage &s) {
            s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), atStart ? 0 : 10);
            s.writeBoolean(QStringLiteral("Configuracao\\AutoUpdate"), atStart);
        });
        start(env);
        Answerer answers;
        answers.answer = [](QWidget *w) {
            if (w->inherits("TFormExitApp")) {
                byName<QPushButton>(w, "cxButton1")->click();
                return false;
            }
            return true;
        };
        // On demand, the item must be off as soon as it is clicked.
        if (!atStart) {
            QVERIFY(startChecksOver(env));
            env.main->nbAtualizacao->click();
            QVERIFY(!env.main->nbAtualizacao->isEnabled());
        }
        // The fetch runs on a thread named "ThreadAutoUpdate" under the main window. Waiting for
        // it shows the fetch has begun.
        QVERIFY(QTest::qWaitFor([&env] { return env.main->findChild<QThread *>(QStringLiteral("ThreadAutoUpdate")); },
                                10000));
        bool answered = false;
        // A zero-time call queued on the main window runs only if its event loop is free while the
        // fetch is pending.
        QTimer::singleShot(0, env.main.get(), [&answered] { answered = true; });
        QVERIFY(QTest::qWaitFor([&answered] { return answered; }, 5000));
        // The thread is still there, so the fetch is still pending when the window is shown to
        // answer.
        QVERIFY(env.main->findChild<QThread *>(QStringLiteral("ThreadAutoUpdate")));
        QVERIFY2(answers.seen.isEmpty(), qPrintable(answers.seen.join(QLatin1Char('|'))));

        QElapsedTimer sinceQuit;
        sinceQuit.start();
        // Closing brings the exit question, which the Answerer confirms. reset() then deletes the
        // window, and the timing covers both.
        env.main->close();
        QVERIFY(!env.main->isVisible());
        env.main.reset();
        qInfo("window gone %lld ms after the quit", sinceQuit.elapsed());
        QVERIFY(sinceQuit.elapsed() < 10000);
        QCOMPARE(answers.seen, QStringList {QStringLiteral("TFormExitApp")});
    }

    // Cancel, Esc or the close box stop the table update at the stalled picture: the pictures
    // after it are not tried, none is installed, and the run says it was cancelled. The counter
    // shows the entry of the stalled transfer, though it came at once after the first one.
    void cancelTheTableUpdate_data()
    {
        // The three ways of stopping the table update.
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close box") << "close";
    }

    void cancelTheTableUpdate()
    {
        QFETCH(QString, how);
        const QByteArray first = listLine("_img", "a.jpg", 3);
        QByteArray list = first;
        // Four stalled pictures follow a.jpg, so the list has 5 entries and s1.jpg is the second.
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("updt/imagens/s%1.jpg").arg(i);
            m_server.put(name, "never sent");
            m_server.put(name + QStringLiteral(".stall"), QByteArray());
            list += listLine("_img", QStringLiteral("s%1.jpg").arg(i).toLatin1(), 10);
        }
        const auto unstall = qScopeGuard([this] {
            for (int i = 1; i <= 4; ++i)
                m_server.remove(QStringLiteral("updt/imagens/s%1.jpg.stall").arg(i));
        });
        m_server.put(QStringLiteral("updt/update.txt"), list);
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));
        Answerer answers;
        answers.answer = [](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->text().endsWith(QLatin1String("Deseja verificar a base de dados?"))) {
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click()
                                              : box->buttons().first()->click();
                return false;
            }
            return true;
        };
        QStringList files;
        QTimer cancel;
        cancel.setInterval(10);
        // Acts once, when Label3 shows s1.jpg, the first stalled transfer.
        connect(&cancel, &QTimer::timeout, this, [&] {
            auto *form5 = env.main->findChild<QDialog *>(QStringLiteral("Form5"));
            if (!form5 || byName<QLabel>(form5, "Label3")->text() != QLatin1String("s1.jpg"))
                return;
            cancel.stop();
            if (how == QLatin1String("cancel"))
                byName<QPushButton>(form5, "btnCancelar")->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(form5, Qt::Key_Escape);
            else
                form5->close();
        });
        cancel.start();
        QVERIFY(checkOnDemand(env));
        QCOMPARE(answers.seen.last(),
                 QStringLiteral("A atualização foi cancelada; o que faltava será baixado na próxima atualização."));
        auto *form5 = env.main->findChild<QDialog *>(QStringLiteral("Form5"));
        QVERIFY(form5 && form5->isVisible());
        QCOMPARE(byName<QLabel>(form5, "Label3")->text(), QStringLiteral("s1.jpg"));
        // The counter is "2/5": the stalled s1.jpg is entry 2 of 5.
        QCOMPARE(byName<QLabel>(form5, "Label2")->text(), QStringLiteral("2/5"));
        QCOMPARE(byName<QPlainTextEdit>(form5, "Memo1")->toPlainText(), QString());
        // After the run Button1 is enabled and btnCancelar is hidden.
        QVERIFY(byName<QPushButton>(form5, "Button1")->isEnabled());
        QVERIFY(!byName<QPushButton>(form5, "btnCancelar")->isVisible());
        // Hidden files are included, so no part of any s*.jpg transfer may remain.
        QVERIFY(QDir(env.folder.file(QStringLiteral("Imagens")))
                    .entryList({QStringLiteral("s*.jpg*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
        QCOMPARE(QFile(env.picture(QStringLiteral("a.jpg"))).size(), 3);
        QFile local(env.folder.file(QStringLiteral("update.txt")));
        QVERIFY(local.open(QIODevice::ReadOnly));
        // The local list keeps only the a.jpg line, the one picture that was installed.
        QCOMPARE(local.readAll(), first);
        // After the run the close box closes the window again.
        form5->close();
        QVERIFY(!form5->isVisible());
    }

    // Once the replacement runs the program ends by itself: no exit question could keep the
    // old program running while the replacement waits for it.
    void endsWithoutAskingAfterTheUpdate()
    {
        MainEnv env(config());
        writeUserSettings(
            env, [](XmlFileStorage &s) { s.writeInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), 10); });
        start(env);
        QVERIFY(startChecksOver(env));
        Answerer answers;
        // Called directly, with no download. The window must hide within 5 s with no window asked.
        env.main->EndForUpdate();
        QVERIFY(QTest::qWaitFor([&env] { return !env.main->isVisible(); }, 5000));
        QVERIFY2(answers.seen.isEmpty(), qPrintable(answers.seen.join(QLatin1Char('|'))));
    }
};

// Standard test entry point: it creates the application and runs TestUpdateChecks; the moc include
// supplies the meta-object code for its Q_OBJECT class.
QTEST_MAIN(TestUpdateChecks)
#include "tst_updatechecks.moc"
