// Printing for real: a CUPS server of the test's own, with a cups-pdf queue, receives the
// report; the PDF the queue writes is read back.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/report/Device.h"
#include "platform/report/Report.h"

#include "tests/platform/report/ReportFixture.h"

using namespace report;

namespace {

// Opens with Truncate so any earlier content is replaced, and writes the text as UTF-8;
// initTestCase uses it for both server configuration files and the queue's setting file.
void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

} // namespace

// initTestCase starts one private cupsd for all tests and registers a queue on it. Each test then
// prints through Qt and waits for a new PDF to appear under the temporary folder's out directory.
class TestReportPrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void printsThroughTheQueue();
    void unknownPrinterNameUsesTheDefault();

private:
    // Returns the full paths of all PDFs under out, searching subfolders too.
    QStringList pdfs() const;
    // Returns the first PDF not in before once it is complete, or an empty string if none is ready
    // within 30 seconds.
    QString waitForNewPdf(const QStringList &before);

    // Server root for the configuration files, spool, cache, state, logs and the PDFs the queue
    // writes; QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    // Stays empty until the setting file in /etc/cups is written; cleanupTestCase removes the file
    // only when this is set.
    QString m_queueConf;
    // Why the tests cannot run; empty means the server and queue are ready, and each test skips
    // when it is set.
    QString m_skip;
    // The process id in the name keeps concurrent runs on one machine from sharing a queue or its
    // setting file.
    const QString m_queue = QStringLiteral("qvtest%1").arg(::getpid());
};

void TestReportPrinter::initTestCase()
{
    // cups-pdf is a root-only backend (mode 0700) and reads its queue setting from /etc/cups.
    if (::geteuid() != 0) {
        // A missing prerequisite records a reason and returns, so the tests skip instead of
        // failing.
        m_skip = QStringLiteral("the cups-pdf backend runs only under a CUPS server started as root");
        return;
    }
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    if (!QFile::exists(cupsd) || !QFile::exists(ppd)
        || !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf"))) {
        m_skip = QStringLiteral("cups and printer-driver-cups-pdf are not installed (scripts/install-deps)");
        return;
    }
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.path();
    // The server drops to the lp user for filters, which must reach the spool.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // These are the folders that cups-files.conf and the queue setting point at; out receives the
    // PDFs.
    for (const char *sub : {"spool", "cache", "state", "tmp", "log", "out"})
        QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
    // Filters write their temporary files as lp; the backend writes the PDF.
    for (const char *open : {"/tmp", "/out"})
        QCOMPARE(::chmod(QFile::encodeName(root + QLatin1String(open)).constData(), 01777), 0);
    // The server listens only on this local socket inside the temporary folder, not on a network
    // port.
    const QString socket = root + QStringLiteral("/cups.sock");
    // Allowing every request without authentication lets lpadmin add and change the queue without
    // credentials.
    writeFile(root + QStringLiteral("/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socket));
    // Every writable location points into the temporary root, while filters, backends and data
    // come from the system install.
    writeFile(
        root + QStringLiteral("/cups-files.conf"),
        QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                       "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                       "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup root\n")
            .arg(root));
    // The backend looks up this file by the queue's name. Out and AnonDirName both point at out,
    // and UserUMask 0000 makes the PDF readable by the test.
    m_queueConf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(m_queue);
    writeFile(m_queueConf,
              QStringLiteral("Out %1/out\nAnonDirName %1/out\nLabel 0\nUserUMask 0000\nGrp root\n").arg(root));
    // writeFile does not report errors, so the file's existence is the only sign that /etc/cups
    // was writable.
    if (!QFile::exists(m_queueConf)) {
        m_skip = QStringLiteral("cannot write the queue's setting %1").arg(m_queueConf);
        return;
    }

    // -f keeps cupsd in the foreground, so QProcess owns the process and cleanupTestCase can stop
    // it.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                          QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    QVERIFY(m_cupsd.waitForStarted());
    QLocalSocket probe;
    QElapsedTimer t;
    t.start();
    // The socket appears only once cupsd is serving. This retries about every 150 ms, for up to 10
    // seconds.
    do {
        QTest::qWait(50);
        probe.connectToServer(socket);
    } while (!probe.waitForConnected(100) && t.elapsed() < 10000);
    // On failure, the message shows what cupsd wrote to stderr.
    QVERIFY2(probe.state() == QLocalSocket::ConnectedState,
             qPrintable(QString::fromUtf8(m_cupsd.readAllStandardError())));
    probe.disconnectFromServer();

    // -E enables the queue and lets it accept jobs. The device URI selects the cups-pdf backend
    // with the queue's name, so it reads the setting file written above.
    const QString added =
        fixture::run(QStringLiteral("lpadmin"),
                     {QStringLiteral("-h"), socket, QStringLiteral("-p"), m_queue, QStringLiteral("-E"),
                      QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + m_queue, QStringLiteral("-P"), ppd});
    QVERIFY2(!added.startsWith(QLatin1Char('<')), qPrintable(added));
    // -d makes the queue the server's default, which unknownPrinterNameUsesTheDefault relies on.
    fixture::run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket, QStringLiteral("-d"), m_queue});
    // Ghostscript's PostScript step drops the text's Unicode mapping; cairo's keeps it, so
    // pdftotext can read what the queue printed.
    fixture::run(QStringLiteral("lpadmin"),
                 {QStringLiteral("-h"), socket, QStringLiteral("-p"), m_queue, QStringLiteral("-o"),
                  QStringLiteral("pdftops-renderer-default=pdftocairo")});
    // Qt's CUPS support (libcups) finds the server through this on its first use.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
}

void TestReportPrinter::cleanupTestCase()
{
    // A skipped setup never starts the process, so its state is checked first. terminate is tried
    // for 5 seconds before kill, and the last wait reaps the killed process.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(2000);
    }
    if (!m_queueConf.isEmpty())
        QFile::remove(m_queueConf);
}

QStringList TestReportPrinter::pdfs() const
{
    QStringList found;
    QDirIterator it(m_dir.filePath(QStringLiteral("out")), {QStringLiteral("*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString TestReportPrinter::waitForNewPdf(const QStringList &before)
{
    QElapsedTimer t;
    t.start();
    // The outer loop and the inner size check share one 30-second timer, so the whole wait is
    // bounded even when a file never settles.
    while (t.elapsed() < 30000) {
        for (const QString &f : pdfs())
            if (!before.contains(f)) {
                // Ghostscript writes the file in place: it is whole when its size stops
                // changing and it reads as a PDF.
                qint64 size = -1;
                // Samples the size every 250 ms until two samples agree. For example, sizes -1,
                // 4096, 9000, 9000 return on the fourth sample, provided pdfPages reads at least
                // one page.
                while (t.elapsed() < 30000) {
                    const qint64 now = QFileInfo(f).size();
                    if (now == size && now > 0 && fixture::pdfPages(f) > 0)
                        return f;
                    size = now;
                    QTest::qWait(250);
                }
            }
        QTest::qWait(100);
    }
    return QString();
}

void TestReportPrinter::printsThroughTheQueue()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    // The queue is visible to Qt only because initTestCase set CUPS_SERVER.
    QVERIFY(PrinterDevice::printerNames().contains(m_queue));
    // With 70 numbered rows, the detail band overflows onto a second page. The test expects
    // exactly two pages.
    fixture::Rows rows(fixture::numberedRows(70));
    Report r;
    r.setDataSet(&rows.dataSet);
    r.printerSetup().printerName = m_queue;
    // The accented document name checks that non-ASCII text survives into the PDF's text through
    // the DocumentName variable.
    r.printerSetup().documentName = QStringLiteral("Relatório impresso");
    r.headerBand()->height = 0.3;
    r.headerBand()->addSystemVariable(QStringLiteral("doc"), SystemVariable::DocumentName, 0, 0, 4, 0.2);
    r.detailBand()->height = 0.2;
    r.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.2);
    r.footerBand()->height = 0.3;
    r.footerBand()->addSystemVariable(QStringLiteral("p"), SystemVariable::PageNoDesc, 0, 0, 2, 0.2);
    PrinterDevice printer;
    QCOMPARE(printer.deviceName(), QStringLiteral("Printer"));
    // Taken before printing, so a PDF left by an earlier test is not mistaken for this job's
    // output.
    const QStringList before = pdfs();
    r.print(printer);

    const QString pdf = waitForNewPdf(before);
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    const QString text = fixture::pdfText(pdf);
    QCOMPARE(fixture::pdfPages(pdf), 2);
    QVERIFY2(text.contains(QStringLiteral("Relatório impresso")), qPrintable(text.left(500)));
    // Finding both the first and the last row shows that no row was lost at the page break.
    QVERIFY(text.contains(QStringLiteral("C0001")) && text.contains(QStringLiteral("C0070")));
    // PageNoDesc renders the page number with the total, localized.
    QVERIFY(text.contains(QStringLiteral("Página 2 de 2")));
}

void TestReportPrinter::unknownPrinterNameUsesTheDefault()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    Report r;
    // A name no queue has; the job must still reach the server's default queue, set by lpadmin -d
    // in initTestCase.
    r.printerSetup().printerName = QStringLiteral("no such printer");
    r.detailBand()->height = 0.2;
    r.detailBand()->addLabel(QStringLiteral("l"), QStringLiteral("ONE PAGE"), 0, 0, 2, 0.2);
    PrinterDevice printer;
    const QStringList before = pdfs();
    r.print(printer);
    const QString pdf = waitForNewPdf(before);
    QVERIFY2(!pdf.isEmpty(), "the default queue wrote no PDF");
    QVERIFY(fixture::pdfText(pdf).contains(QStringLiteral("ONE PAGE")));
}

QTEST_MAIN(TestReportPrinter)
#include "tst_reportprinter.moc"
