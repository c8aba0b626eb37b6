// Every export device, each file opened by the reader a user would use and its text checked.
#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QTextDocument>
#include <QThread>
#include <QXmlStreamReader>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <zlib.h>

#include "platform/common/Exception.h"
#include "platform/report/Device.h"
#include "platform/report/Report.h"
#include "platform/translator/QtTranslation.h"

#include "tests/common/FullDisk.h"
#include "tests/platform/report/ReportFixture.h"

using namespace report;

namespace {

// Two pages: a header, a group, rows with accents and markup characters, a footer.
struct ExportReport {
    // Declared before report, so the data set is built before the report is given a pointer to it
    // at 34, and it is destroyed only after the report.
    fixture::Rows rows;
    Report report;

    // The constructor builds the layout. The header holds a bold title, the document name aligned
    // right and a rule. A group is keyed on the "grp" column, and its header prints that value in
    // italics. The detail band prints code, price and obs. The footer prints the page variable
    // that checkOrder expects as "Página N de 2".
    ExportReport() : rows(data())
    {
        report.setDataSet(&rows.dataSet);
        // The DocumentName variable at 39 prints this text, and checkOrder expects it right after
        // the title.
        report.printerSetup().documentName = QStringLiteral("Relatório de Exportação");
        Band *h = report.headerBand();
        h->height = 0.4;
        h->addLabel(QStringLiteral("title"), QStringLiteral("Catálogo Geral"), 0, 0, 3, 0.2)->font.setBold(true);
        h->addSystemVariable(QStringLiteral("doc"), SystemVariable::DocumentName, 4, 0, 3.5, 0.2)->alignment =
            Qt::AlignRight;
        h->addLine(QStringLiteral("rule"), 0, 0.3, 7.5);
        Group *g = report.addGroup(QStringLiteral("g"), QStringLiteral("grp"));
        g->header()->height = 0.25;
        g->header()->addField(QStringLiteral("grp"), QStringLiteral("grp"), 0, 0, 2, 0.2)->font.setItalic(true);
        Band *d = report.detailBand();
        d->height = 0.2;
        d->addField(QStringLiteral("code"), QStringLiteral("code"), 0.2, 0, 1, 0.18);
        d->addField(QStringLiteral("price"), QStringLiteral("price"), 1.5, 0, 1, 0.18)->alignment = Qt::AlignRight;
        d->addField(QStringLiteral("obs"), QStringLiteral("obs"), 3, 0, 3, 0.18);
        Band *f = report.footerBand();
        f->height = 0.3;
        f->addSystemVariable(QStringLiteral("page"), SystemVariable::PageNoDesc, 0, 0.05, 2, 0.2);
    }

    // Builds 60 rows of the columns grp, an empty one, code, price and obs. Rows 1–30 fall in
    // group "Ônibus" and rows 31–60 in "Caminhão". Row 7 gives code "C0007" and price "14". Only
    // row 1's obs holds &, <, >, quotes, braces and a backslash, which each format must escape in
    // its own way.
    static QList<QStringList> data()
    {
        QList<QStringList> rows;
        for (int i = 1; i <= 60; ++i)
            rows << QStringList {i <= 30 ? QStringLiteral("Ônibus") : QStringLiteral("Caminhão"), QString(),
                                 QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i * 2),
                                 i == 1 ? QStringLiteral("Água & <óleo> \"x\" {y} \\z")
                                        : QStringLiteral("linha %1").arg(i)};
        return rows;
    }
};

// The open result is not checked. A file that cannot be read yields an empty string, so the
// checkOrder that follows fails and names the first missing text.
QString readAll(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The lines the report printed, as every text reader should find them in this order.
const QStringList expectedInOrder = {
    QStringLiteral("Catálogo Geral"),
    QStringLiteral("Relatório de Exportação"),
    QStringLiteral("Ônibus"),
    QStringLiteral("C0001"),
    QStringLiteral("Água & <óleo> \"x\" {y} \\z"),
    QStringLiteral("C0002"),
    QStringLiteral("Caminhão"),
    QStringLiteral("C0060"),
    QStringLiteral("linha 60"),
};

// Each search starts just past the end of the previous match, so the texts must appear in list
// order without overlapping. If "C0001" is found at 100, the search for row 1's obs starts at 105.
// The page-number texts may appear anywhere.
void checkOrder(const QString &text)
{
    qsizetype at = 0;
    for (const QString &t : expectedInOrder) {
        const qsizetype found = text.indexOf(t, at);
        // On failure the message shows the missing text, the position the search started from and
        // the first 2000 characters of the text.
        QVERIFY2(found >= 0,
                 qPrintable(QStringLiteral("%1 missing after %2 in:\n%3").arg(t).arg(at).arg(text.left(2000))));
        at = found + t.size();
    }
    QVERIFY(text.contains(QStringLiteral("Página 1 de 2")));
    QVERIFY(text.contains(QStringLiteral("Página 2 de 2")));
}

// LibreOffice headless converting files in one run; returns the first converted file's text.
QString libreOffice(const QStringList &files, const QString &filter, const QString &extension)
{
    // Static, so one throwaway LibreOffice user profile is shared by every conversion in the run
    // and lives until the program exits.
    static QTemporaryDir profile;
    // Converted files go to a "converted" folder next to the first input, whatever folder the
    // other inputs are in.
    const QString outDir = QFileInfo(files.first()).absolutePath() + QStringLiteral("/converted");
    const QString out = fixture::run(QStringLiteral("soffice"),
                                     QStringList {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                                                  QStringLiteral("--outdir"), outDir}
                                         + files,
                                     120000);
    // The name LibreOffice gives its output: "export.rtf" converted with extension "txt" becomes
    // "converted/export.txt".
    const QString converted =
        outDir + QLatin1Char('/') + QFileInfo(files.first()).completeBaseName() + QLatin1Char('.') + extension;
    // When there is no converted file, soffice's own output is returned, so the checkOrder failure
    // shows why the conversion failed.
    if (!QFile::exists(converted))
        return QStringLiteral("<no conversion: %1>").arg(out);
    return readAll(converted);
}

// Qt's own texts (the system's reasons among them) in an interface language while it lives.
struct QtTranslationScope {
    // Qt's translations follow the given language's locale for the scope's lifetime. The
    // destructor goes back to the C locale, so later tests see untranslated texts again.
    explicit QtTranslationScope(int language) { QtTranslation::Use(QtTranslation::LocaleOfLanguage(language)); }
    ~QtTranslationScope() { QtTranslation::Use(QLocale::c()); }
};

// Returns an empty array when the file cannot be opened, so a missing file never equals a
// non-empty expected content.
QByteArray contentOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &file, const QByteArray &content)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

// Every file type, one row each.
void addFileTypeRows()
{
    // Printer is left out because it writes no file. Every other type gets a row named by its type
    // name.
    QTest::addColumn<QString>("type");
    for (const DeviceType &t : deviceTypes())
        if (t.name != QLatin1String("Printer"))
            QTest::newRow(qPrintable(t.name)) << t.name;
}

// Keeps the permission, setuid, setgid and sticky bits (07777). It returns -1 when stat fails, so
// a comparison with a real mode fails instead of passing.
int modeOf(const QString &file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The file a print before wrote: for a device writing a page a file, its first page.
QString oldFileOf(const DeviceType &type, const QString &file)
{
    const std::unique_ptr<Device> dev = type.create();
    return dynamic_cast<PagedFileDevice *>(dev.get()) ? PagedFileDevice::pageFileName(file, 1) : file;
}

} // namespace

// QtTest runs these slots in declaration order. Each _data slot supplies the rows for the test of
// the same name.
class TestReportExports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pdf();
    void deflateOutsideAPdfIsZlibsOwn();
    void pictures_data();
    void pictures();
    void html();
    void xhtml();
    void rtfInLibreOffice();
    void xlsxInLibreOffice();
    void emfInLibreOffice();
    void printerFileDefaultName();
    void withoutPrinterFilesStillWork();
    void unwritableFileLeavesNothing_data();
    void unwritableFileLeavesNothing();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void linksAreWrittenThrough_data();
    void linksAreWrittenThrough();
    void filesGetTheUsualMode_data();
    void filesGetTheUsualMode();
    void pagesOfAnEarlierPrintGo_data();
    void pagesOfAnEarlierPrintGo();
    void failingPageAmongLinksChangesNothing_data();
    void failingPageAmongLinksChangesNothing();
    void killedRunKeepsTheOldFile_data();
    void killedRunKeepsTheOldFile();

private:
    QString printAndConvert(Device &dev, const QString &name, const QString &filter, const QString &extension);
    // One temporary folder, created with the object, holds the files of the tests that write fixed
    // names without a folder of their own.
    QTemporaryDir m_dir;
    // Set in initTestCase. The three LibreOffice tests skip when it is false.
    bool m_haveOffice = false;
};

void TestReportExports::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No CUPS server here: the machine has no printer for this test.
    qputenv("CUPS_SERVER", m_dir.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
    // Looks soffice up on the PATH only; the version is not checked.
    m_haveOffice = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

void TestReportExports::pdf()
{
    ExportReport r;
    PdfDevice dev;
    dev.fileName = m_dir.filePath(QStringLiteral("export.pdf"));
    r.report.print(dev);
    // ExportReport's 60 rows fill exactly two pages, matching the "de 2" texts in checkOrder.
    QCOMPARE(fixture::pdfPages(dev.fileName), 2);
    checkOrder(fixture::pdfText(dev.fileName));
}

namespace {

// Compresses data in one deflate call with Z_FINISH. It returns an empty array if initialisation
// fails or the stream does not end in that call. viaDefaults picks deflateInit with zlib's default
// level. Otherwise deflateInit2 is called with level 6 and zlib's usual window, memory level and
// strategy spelled out.
QByteArray deflated(const QByteArray &data, bool viaDefaults)
{
    z_stream z {};
    const int rc = viaDefaults ? deflateInit(&z, Z_DEFAULT_COMPRESSION)
                               : deflateInit2(&z, 6, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        return {};
    // deflateBound gives the largest output deflate can produce for this input and these settings,
    // so one call with Z_FINISH has room to finish.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const bool ended = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // Cut to the bytes actually written before deflateEnd frees the stream state.
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return ended ? out : QByteArray();
}

} // namespace

// The PDF device deflates its pages faster; everything else in the program keeps zlib's
// own default level.
void TestReportExports::deflateOutsideAPdfIsZlibsOwn()
{
    // 4000 lines of PDF-like text operators with varied numbers; for example i = 2 gives 2 × 7919
    // % 10007 = 5831. The input is large and mixed, so the compressor's level choices act on it.
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += QByteArray::number(i * 7919 % 10007) + " 0 Td <00" + QByteArray::number(i % 97) + "> Tj\n";
    const QByteArray viaDefaults = deflated(text, true);
    QVERIFY(!viaDefaults.isEmpty());
    // Byte-for-byte equality shows the default and an explicit level 6 produce the same stream,
    // which is what code that keeps zlib's default depends on.
    QCOMPARE(viaDefaults, deflated(text, false));
}

void TestReportExports::pictures_data()
{
    // The format travels as an int and is cast back to GraphicDevice::Format at 265.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("bmp") << int(GraphicDevice::Format::Bmp) << "bmp";
    // The JPEG file gets extension "jpg", while QImageReader reports its format as "jpeg" (see
    // 276).
    QTest::newRow("jpeg") << int(GraphicDevice::Format::Jpeg) << "jpg";
    QTest::newRow("png") << int(GraphicDevice::Format::Png) << "png";
    QTest::newRow("gif") << int(GraphicDevice::Format::Gif) << "gif";
}

void TestReportExports::pictures()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    ExportReport r;
    GraphicDevice dev {GraphicDevice::Format(format)};
    QCOMPARE(dev.defaultExtension(), extension);
    dev.dpi = 72;
    // The device inserts the page number before the extension, so "page.png" yields "page1.png"
    // and "page2.png".
    dev.fileName = m_dir.filePath(QStringLiteral("page.") + extension);
    r.report.print(dev);
    QCOMPARE(dev.producedFiles(), (QStringList {m_dir.filePath(QStringLiteral("page1.") + extension),
                                                m_dir.filePath(QStringLiteral("page2.") + extension)}));
    // Against the page as the screen shows it: the same size, the same ink in the same places.
    PageRenderer renderer(r.report);
    for (int page = 1; page <= 2; ++page) {
        QImageReader reader(dev.producedFiles().at(page - 1));
        QCOMPARE(QString::fromLatin1(reader.format()),
                 extension == QLatin1String("jpg") ? QStringLiteral("jpeg") : extension);
        // Both images are compared in grayscale, where pixelColor().value() is the gray level from
        // 0 to 255.
        const QImage image = reader.read().convertToFormat(QImage::Format_Grayscale8);
        const QImage screen = renderer.pageImage(page, 72).convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(image.size(), QSize(596, 842)); // A4 at 72 dpi, rounded up
        // dark counts pixels darker than 128 in the file. differ counts pixels whose gray level is
        // more than 64 away from the screen's, which tolerates small shifts and compression noise.
        int dark = 0, differ = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int a = image.pixelColor(x, y).value(), b = screen.pixelColor(x, y).value();
                dark += a < 128;
                differ += qAbs(a - b) > 64;
            }
        // At least 500 dark pixels keeps a blank page from passing. Fewer than 5% of them may
        // differ: with 10000 dark pixels, differ must stay below 500.
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
        QVERIFY2(differ < dark / 20, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(dark)));
    }
}

void TestReportExports::html()
{
    ExportReport r;
    HtmlDevice dev;
    dev.fileName = m_dir.filePath(QStringLiteral("export.html"));
    r.report.print(dev);
    const QString html = readAll(dev.fileName);
    // The raw file must not hold row 1's markup characters unescaped. Parsing with QTextDocument
    // then turns the entities back into the text checkOrder expects.
    QVERIFY(!html.contains(QStringLiteral("<óleo>")));
    QTextDocument doc;
    doc.setHtml(html);
    checkOrder(doc.toPlainText());
    // One element with class "page" per printed page.
    QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 2);
}

void TestReportExports::xhtml()
{
    ExportReport r;
    // With true the device must write XML in the XHTML namespace, as checked at 325–326.
    HtmlDevice dev(true);
    dev.fileName = m_dir.filePath(QStringLiteral("export.xhtml"));
    r.report.print(dev);
    QFile f(dev.fileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QString text;
    QString root;
    while (!xml.atEnd()) {
        xml.readNext();
        // The namespace of the first start element, which is the document's root.
        if (xml.isStartElement() && root.isEmpty())
            root = xml.namespaceUri().toString();
        if (xml.isCharacters())
            text += xml.text().toString() + QLatin1Char('\n');
    }
    // An unescaped "<óleo>" or "&" in the file would leave the reader in error here.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(root, QStringLiteral("http://www.w3.org/1999/xhtml"));
    checkOrder(text);
}

// Prints the export report to dev under name and converts the file with LibreOffice.
QString TestReportExports::printAndConvert(Device &dev, const QString &name, const QString &filter,
                                           const QString &extension)
{
    ExportReport r;
    setDeviceFileName(dev, m_dir.filePath(name));
    r.report.print(dev);
    // Returns the converted text, or soffice's output when no file was converted.
    return libreOffice({m_dir.filePath(name)}, filter, extension);
}

void TestReportExports::rtfInLibreOffice()
{
    if (!m_haveOffice)
        QSKIP("LibreOffice (soffice) is not installed; scripts/install-deps installs it");
    RtfDevice dev;
    // The filter converts the RTF to UTF-8 plain text.
    const QString text = printAndConvert(dev, QStringLiteral("export.rtf"), QStringLiteral("txt:Text (encoded):UTF8"),
                                         QStringLiteral("txt"));
    checkOrder(text);
    // Items of one printed line stay on one line, in their order.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("C0002\\s+4\\s+linha 2"))), qPrintable(text.left(800)));
}

void TestReportExports::xlsxInLibreOffice()
{
    if (!m_haveOffice)
        QSKIP("LibreOffice (soffice) is not installed; scripts/install-deps installs it");
    XlsxDevice dev;
    // The filter options after "csv:" are passed to LibreOffice unchanged.
    const QString csv = printAndConvert(
        dev, QStringLiteral("export.xlsx"),
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"), QStringLiteral("csv"));
    checkOrder(QString(csv).replace(QStringLiteral("\"\""), QStringLiteral("\""))); // CSV doubles quotes
    // One row per printed line, one column per place; the price is a number (not quoted).
    QVERIFY2(csv.contains(QStringLiteral("\nC0002,4,linha 2")) || csv.contains(QStringLiteral("\n,C0002,4,linha 2")),
             qPrintable(csv.left(800)));
}

void TestReportExports::emfInLibreOffice()
{
    if (!m_haveOffice)
        QSKIP("LibreOffice (soffice) is not installed; scripts/install-deps installs it");
    ExportReport r;
    EmfDevice dev;
    // The EMF device writes one file per page into the "emf" folder, which must exist before
    // printing.
    dev.fileName = m_dir.filePath(QStringLiteral("emf/page.emf"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("emf")));
    r.report.print(dev);
    QCOMPARE(dev.producedFiles().size(), 2);
    // Draw opens each page; its PDF holds the page's texts.
    QString text;
    // The return value is unused: every page's PDF is read from the converted folder next to the
    // pages.
    libreOffice(dev.producedFiles(), QStringLiteral("pdf"), QStringLiteral("pdf"));
    for (const QString &page : dev.producedFiles()) {
        const QString pdf = QFileInfo(page).absolutePath() + QStringLiteral("/converted/")
                            + QFileInfo(page).completeBaseName() + QStringLiteral(".pdf");
        // Pages are joined in producedFiles order, so page 1's texts come before page 2's, as
        // checkOrder needs.
        text += fixture::pdfText(pdf);
    }
    checkOrder(text);
}

void TestReportExports::printerFileDefaultName()
{
    ExportReport r;
    PrinterFileDevice dev;
    QCOMPARE(dev.deviceName(), QStringLiteral("PrinterFile"));
    dev.defaultFolder = m_dir.filePath(QStringLiteral("prn"));
    // The print must not change the process's current folder.
    const QString before = QDir::currentPath();
    r.report.print(dev);
    QCOMPARE(QDir::currentPath(), before);
    // With no file name set, the device writes default.prn in defaultFolder. The file is a PDF, as
    // pdfPages and pdfText read it.
    const QString file = dev.defaultFolder + QStringLiteral("/default.prn");
    QCOMPARE(dev.producedFiles(), QStringList {file});
    QCOMPARE(fixture::pdfPages(file), 2);
    checkOrder(fixture::pdfText(file));

    // Once a file name is set, it is used instead of the default folder.
    dev.fileName = m_dir.filePath(QStringLiteral("named.prn"));
    r.report.print(dev);
    QCOMPARE(dev.producedFiles(), QStringList {dev.fileName});
}

void TestReportExports::withoutPrinterFilesStillWork()
{
    // No CUPS server answers (see 202), so there are no printer names.
    QCOMPARE(PrinterDevice::printerNames(), QStringList());
    ExportReport r;
    r.report.setLanguage(Language::English);
    PrinterDevice printer;
    try {
        r.report.print(printer);
        QFAIL("printed without a printer");
    } catch (const Exception &e) {
        // English was set at 410, so the message is checked in English.
        QCOMPARE(e.message(), QStringLiteral("No printer is installed."));
    }
    // The pack's print operation picks the device by its type name.
    r.report.deviceType = QStringLiteral("pdf");
    // An empty file name with a file device type must throw instead of writing anywhere.
    r.report.textFileName = QString();
    r.report.setLanguage(Language::Spanish);
    QVERIFY_THROWS_EXCEPTION(Exception, r.report.print());
    // A name with a space, given through the report's own textFileName, which the device created
    // from deviceType writes.
    r.report.textFileName = m_dir.filePath(QStringLiteral("sin impresora.pdf"));
    r.report.print();
    QCOMPARE(fixture::pdfPages(r.report.textFileName), 2);
    QCOMPARE(deviceProducedFiles(*r.report.device()), QStringList {r.report.textFileName});
}

void TestReportExports::unwritableFileLeavesNothing_data()
{
    QTest::addColumn<QString>("type");
    for (const DeviceType &t : deviceTypes())
        if (t.name != QLatin1String("Printer"))
            QTest::newRow(qPrintable(t.name)) << t.name;
}

void TestReportExports::unwritableFileLeavesNothing()
{
    QFETCH(QString, type);
    // The lookup is given the lowercase name, and deviceName() must still give back the name in
    // its original case.
    const DeviceType *t = findDeviceType(type.toLower());
    QVERIFY(t);
    std::unique_ptr<Device> dev = t->create();
    QCOMPARE(dev->deviceName(), type);
    QVERIFY(dev->isFileDevice());
    // A plain file where the folder should be: nothing can be written there, not even by root.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("afile")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder part of the path is the plain file "afile", so the output file cannot be created.
    setDeviceFileName(*dev, dir.filePath(QStringLiteral("afile/out.")) + t->extension);
    ExportReport r;
    bool failed = false;
    try {
        r.report.print(*dev);
    } catch (const Exception &e) {
        failed = true;
        // No language is set, so the message is expected in Portuguese.
        QVERIFY2(e.message().contains(QStringLiteral("Não foi possível gravar")), qPrintable(e.message()));
    }
    QVERIFY(failed);
    // Only the blocker is left next to the path: the failed print leaves no file or temporary file
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("afile")});
    QVERIFY(deviceProducedFiles(*dev).isEmpty());
}

void TestReportExports::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<int>("language");
    // The interface languages take turns over the types.
    int turn = 0;
    for (const DeviceType &t : deviceTypes())
        if (t.name != QLatin1String("Printer")) {
            // Types take turns at pt, en and es: the first type gets index 0, the second 1, the
            // third 2 and the fourth 0 again. Both rows of a type share its language.
            const int language = turn++ % 3;
            const QString tag = QStringLiteral(", %1").arg(QStringList {"pt", "en", "es"}.at(language));
            QTest::newRow(qPrintable(t.name + QStringLiteral(", file size limit") + tag))
                << t.name << false << language;
            QTest::newRow(qPrintable(t.name + QStringLiteral(", full tmpfs") + tag)) << t.name << true << language;
        }
}

// Every type names the file and the system's reason in the words QFile gives, as the interface
// language has them; the files of the print before all stay.
void TestReportExports::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, type);
    QFETCH(bool, tmpfs);
    QFETCH(int, language);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    // The Tmpfs helper is set up on every row, but only the "full tmpfs" rows need it mounted.
    Tmpfs disk(folder);
    if (tmpfs && !disk.mounted)
        QSKIP("no tmpfs can be mounted here (it needs the super-user)");
    const DeviceType *t = findDeviceType(type);
    std::unique_ptr<Device> dev = t->create();
    const QString file = folder + QStringLiteral("/saída.") + t->extension;
    setDeviceFileName(*dev, file);
    const QString old = oldFileOf(*t, file);
    // A page device's earlier print was longer than this one: its last page stays too.
    QStringList olds {old};
    // Only a paged device gets a second old file: its third page, which lies past this print's two
    // pages.
    if (old != file)
        olds << PagedFileDevice::pageFileName(file, 3);
    for (const QString &o : std::as_const(olds)) {
        QFile f(o);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the print before");
    }
    // The tmpfs is filled after the old files are written, so they exist before the disk has no
    // room.
    if (tmpfs)
        disk.fill();
    // Opened after the old files are written and kept to the end, so qt_error_string at 520 gives
    // the same translated words the device got.
    const QtTranslationScope qt(language);
    ExportReport r;
    r.report.setLanguage(Language(language));
    QString message;
    try {
        // The limit of 1024 bytes applies only to the size-limit rows and lasts just for the try
        // block. Tmpfs rows use RLIM_INFINITY, so there only ENOSPC can arise.
        const FileSizeLimit limit(tmpfs ? RLIM_INFINITY : 1024);
        r.report.print(*dev);
    } catch (const Exception &e) {
        message = e.message();
    }
    QCOMPARE(message,
             packText(Language(language), Text::CannotWrite).arg(old, qt_error_string(tmpfs ? ENOSPC : EFBIG)));
    for (const QString &o : std::as_const(olds)) {
        QFile f(o);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the print before"));
    }
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The "filler" entry is excluded, so only the old files may remain. entryList sorts by name,
    // so saída1 comes before saída3, as in olds.
    left.removeAll(QStringLiteral("filler"));
    QStringList expected;
    for (const QString &o : std::as_const(olds))
        expected << QFileInfo(o).fileName();
    // No new or temporary file is left in the folder.
    QCOMPARE(left, expected);
    QVERIFY(deviceProducedFiles(*dev).isEmpty());
}

void TestReportExports::linksAreWrittenThrough_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("dangling");
    for (const DeviceType &t : deviceTypes())
        if (t.name != QLatin1String("Printer")) {
            QTest::newRow(qPrintable(t.name)) << t.name << false;
            QTest::newRow(qPrintable(t.name + QStringLiteral(", target missing"))) << t.name << true;
        }
}

// A link named as the output file (a page file, for a device writing a page a file) stays a
// link, and its target, in another folder, gets the new print: the rule QSaveFile follows.
void TestReportExports::linksAreWrittenThrough()
{
    QFETCH(QString, type);
    QFETCH(bool, dangling);
    const DeviceType *t = findDeviceType(type);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")) && QDir(dir.path()).mkpath(QStringLiteral("real")));
    const QString file = dir.filePath(QStringLiteral("out/saída.")) + t->extension;
    // For a paged device the link is page 1's name. It points, relative to "out", at the target in
    // "real".
    const QString link = oldFileOf(*t, file);
    const QString target = dir.filePath(QStringLiteral("real/alvo.")) + t->extension;
    // In the dangling rows the target does not exist, and the print must create it through the
    // link.
    if (!dangling)
        writeFile(target, "the print before");
    QVERIFY(QFile::link(QStringLiteral("../real/alvo.") + t->extension, link));
    std::unique_ptr<Device> dev = t->create();
    setDeviceFileName(*dev, file);
    ExportReport r;
    r.report.print(*dev);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    const QByteArray written = contentOf(target);
    // More than 100 bytes, and different from the old content, shows a real print reached the
    // target.
    QVERIFY(written.size() > 100);
    QVERIFY(written != "the print before");
    // The target's folder holds only the target, so nothing was written beside it.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
             QStringList {QFileInfo(target).fileName()});
    QStringList out = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(out.size(), deviceProducedFiles(*dev).size()); // no temporary file left
    // The device reports the link's own path, not its target.
    QCOMPARE(deviceProducedFiles(*dev).first(), link);
}

void TestReportExports::filesGetTheUsualMode_data()
{
    addFileTypeRows();
}

// A new file gets the user's usual mode, as the umask makes it; a file replaced keeps its own.
void TestReportExports::filesGetTheUsualMode()
{
    QFETCH(QString, type);
    const DeviceType *t = findDeviceType(type);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saída.")) + t->extension;
    // With umask 022 a new file gets 0666 & ~022 = 0644. The old umask is kept to restore at 602.
    const mode_t umaskBefore = ::umask(022);
    std::unique_ptr<Device> dev = t->create();
    setDeviceFileName(*dev, file);
    ExportReport r;
    r.report.print(*dev);
    const QStringList produced = deviceProducedFiles(*dev);
    QVERIFY(!produced.isEmpty());
    for (const QString &f : produced)
        QCOMPARE(modeOf(f), 0644);
    for (const QString &f : produced)
        QVERIFY(::chmod(QFile::encodeName(f).constData(), 0600) == 0);
    ::umask(0);
    r.report.print(*dev);
    ::umask(umaskBefore);
    QCOMPARE(deviceProducedFiles(*dev), produced);
    for (const QString &f : produced)
        QCOMPARE(modeOf(f), 0600);
}

void TestReportExports::pagesOfAnEarlierPrintGo_data()
{
    QTest::addColumn<QString>("type");
    for (const DeviceType &t : deviceTypes()) {
        const std::unique_ptr<Device> dev = t.create();
        // Only paged devices write page files, so only they get rows.
        if (dynamic_cast<PagedFileDevice *>(dev.get()))
            QTest::newRow(qPrintable(t.name)) << t.name;
    }
}

// The pages of a longer print of the same name are what the question before a print names, and
// after a 2-page print the folder holds its 2 pages and nothing else of that name.
void TestReportExports::pagesOfAnEarlierPrintGo()
{
    QFETCH(QString, type);
    const DeviceType *t = findDeviceType(type);
    QTemporaryDir dir;
    const QString ext = QLatin1Char('.') + t->extension;
    // Old pages 1–5 and 12 of "f". f12 must be found even though its number has two digits.
    const QStringList older {"f1", "f2", "f3", "f4", "f5", "f12"};
    // Not pages of "f": another name, a number written otherwise, another type, a folder.
    const QStringList others {QStringLiteral("f") + ext,   QStringLiteral("f01") + ext,
                              QStringLiteral("fx3") + ext, QStringLiteral("of3") + ext,
                              QStringLiteral("f3.txt"),    QStringLiteral("f3") + ext + ".bak"};
    for (const QString &name : older)
        writeFile(dir.filePath(name + ext), "the print before");
    for (const QString &name : others)
        writeFile(dir.filePath(name), "another file");
    // A folder named like page 7 is not a page file and must be neither listed nor removed.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("f7") + ext));
    std::unique_ptr<Device> dev = t->create();
    setDeviceFileName(*dev, dir.filePath(QStringLiteral("f") + ext));
    QStringList existing;
    for (const QString &name : older)
        existing << dir.filePath(name + ext);
    // The existing pages are listed in page order: f12 comes after f5, not between f1 and f2 as it
    // would in name order.
    QCOMPARE(deviceExistingFiles(*dev), existing);
    ExportReport r;
    r.report.print(*dev);
    const QStringList pages {dir.filePath(QStringLiteral("f1") + ext), dir.filePath(QStringLiteral("f2") + ext)};
    QCOMPARE(deviceProducedFiles(*dev), pages);
    // After a 2-page print only f1 and f2 remain, so f3, f4, f5 and f12 were deleted.
    QCOMPARE(deviceExistingFiles(*dev), pages);
    for (const QString &page : pages)
        QVERIFY(contentOf(page) != "the print before");
    for (const QString &name : others)
        QCOMPARE(contentOf(dir.filePath(name)), QByteArray("another file"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("f7") + ext)).isDir());
    // Files in the folder are the 6 others plus the 2 new pages, so 8 in total.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), others.size() + pages.size());
}

void TestReportExports::failingPageAmongLinksChangesNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("third");  // what the third page's link leads to
    QTest::addColumn<QString>("reason"); // the system's reason the message gives
    for (const DeviceType &t : deviceTypes()) {
        const std::unique_ptr<Device> dev = t.create();
        if (!dynamic_cast<PagedFileDevice *>(dev.get()))
            continue;
        // A link to a folder cannot be written through (EISDIR).
        QTest::newRow(qPrintable(t.name + QStringLiteral(", a folder")))
            << t.name << "folder" << qt_error_string(EISDIR);
        // A link whose path runs through the plain file "plain" cannot be written through
        // (ENOTDIR).
        QTest::newRow(qPrintable(t.name + QStringLiteral(", through a file")))
            << t.name << "plain/x" << qt_error_string(ENOTDIR);
    }
}

// A 3-page print over page files that are a link to a file, a link whose target is gone, a
// link the third page cannot go through, and a plain file past the new last page: the run
// fails naming the third page, and every file, target and link is as it was.
void TestReportExports::failingPageAmongLinksChangesNothing()
{
    QFETCH(QString, type);
    QFETCH(QString, third);
    QFETCH(QString, reason);
    const DeviceType *t = findDeviceType(type);
    const QString ext = QLatin1Char('.') + t->extension;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")) && QDir(dir.path()).mkpath(QStringLiteral("real/folder")));
    const QString real = dir.filePath(QStringLiteral("real/"));
    writeFile(real + QStringLiteral("one") + ext, "the print before");
    writeFile(real + QStringLiteral("plain"), "a plain file");
    // Page files are this base plus the page number: f1 links to an existing file, f2 to a missing
    // one, f3 to the row's unwritable path, and f4 is a plain file.
    const QString out = dir.filePath(QStringLiteral("out/f"));
    QVERIFY(QFile::link(QStringLiteral("../real/one") + ext, out + QStringLiteral("1") + ext));
    QVERIFY(QFile::link(QStringLiteral("../real/gone") + ext, out + QStringLiteral("2") + ext));
    QVERIFY(QFile::link(QStringLiteral("../real/") + third, out + QStringLiteral("3") + ext));
    writeFile(out + QStringLiteral("4") + ext, "page 4 before");
    // A snapshot of every entry below the folder: relative path, link target and content. Sorting
    // makes two snapshots comparable. A folder, or a link to nothing, reads as empty.
    const auto listing = [&] {
        QStringList all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            all << f.filePath().mid(dir.path().size()) + QLatin1Char(' ') + f.symLinkTarget() + QLatin1Char(' ')
                       + QString::fromLatin1(contentOf(f.filePath()));
        }
        all.sort();
        return all;
    };
    const QStringList before = listing();

    fixture::Rows rows(fixture::numberedRows(120));
    Report r;
    r.setDataSet(&rows.dataSet);
    r.detailBand()->height = 0.2;
    r.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.2);
    // 120 rows at this height fill exactly three pages, so page 3 is reached and f4 lies past the
    // last page.
    QCOMPARE(r.countPages(), 3);
    std::unique_ptr<Device> dev = t->create();
    setDeviceFileName(*dev, out + ext);
    QString message;
    try {
        r.print(*dev);
    } catch (const Exception &e) {
        message = e.message();
    }
    // The message names the third page file (the link's path) with the row's reason, in
    // Portuguese, the language used when none is set.
    QCOMPARE(message,
             packText(Language::PortugueseBrazil, Text::CannotWrite).arg(out + QStringLiteral("3") + ext, reason));
    // The same snapshot means nothing was written: f1's target keeps its old content, f2's target
    // was not created, and f4 was not removed.
    QCOMPARE(listing(), before);
    QVERIFY(deviceProducedFiles(*dev).isEmpty());
    // The same print to a name without such pages goes through.
    setDeviceFileName(*dev, dir.filePath(QStringLiteral("out/g")) + ext);
    r.print(*dev);
    QCOMPARE(deviceProducedFiles(*dev).size(), 3);
}

namespace {

// The child of killedRunKeepsTheOldFile: prints a long report of the given type to the file
// and, with its third page made, tells so and waits to be killed.
int killedChild(const QString &type, const QString &file)
{
    // 600 rows make many pages, so the child is still printing when it is killed.
    fixture::Rows rows(fixture::numberedRows(600));
    Report r;
    r.setDataSet(&rows.dataSet);
    r.detailBand()->height = 0.2;
    r.detailBand()->addField(QStringLiteral("code"), QStringLiteral("code"), 0, 0, 1, 0.2);
    // After page 3 the child creates a marker file and sleeps for 60 seconds, which gives the
    // parent time to see the marker and kill it mid-print. Every page returns true.
    r.onPageDone = [&](int page) {
        if (page == 3) {
            QFile marker(file + QStringLiteral(".page3"));
            marker.open(QIODevice::WriteOnly);
            marker.close();
            QThread::sleep(60);
        }
        return true;
    };
    std::unique_ptr<Device> dev = findDeviceType(type)->create();
    setDeviceFileName(*dev, file);
    r.print(*dev);
    return 0;
}

} // namespace

void TestReportExports::killedRunKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("type");
    for (const DeviceType &t : deviceTypes())
        if (t.name != QLatin1String("Printer"))
            QTest::newRow(qPrintable(t.name)) << t.name;
}

void TestReportExports::killedRunKeepsTheOldFile()
{
    QFETCH(QString, type);
    const DeviceType *t = findDeviceType(type);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saída.")) + t->extension;
    // For a paged device the old file is page 1, which the child has already produced again by
    // page 3.
    const QString old = oldFileOf(*t, file);
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the print before");
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables make main at 803 run killedChild instead of the tests.
    env.insert(QStringLiteral("QV_KILLED_CHILD_TYPE"), type);
    env.insert(QStringLiteral("QV_KILLED_CHILD_FILE"), file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // Waits up to 30 seconds for the marker or for the child to stop. The check at 787 tells the
    // two apart.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file + QStringLiteral(".page3")) || child.state() == QProcess::NotRunning,
                             30000);
    QVERIFY2(child.state() == QProcess::Running, "the child ended before it was killed");
    // On Unix, kill() sends SIGKILL, so the child gets no chance to clean up.
    child.kill();
    QVERIFY(child.waitForFinished());
    QFile f(old);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old file still holds the earlier print: nothing written before the kill replaced it.
    QCOMPARE(f.readAll(), QByteArray("the print before"));
}

int main(int argc, char **argv)
{
    // Read before the application object is made. A non-empty value makes this process the child
    // of killedRunKeepsTheOldFile.
    const QString childType = qEnvironmentVariable("QV_KILLED_CHILD_TYPE");
#ifdef QT_WIDGETS_LIB
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    // In the child, killedChild's result becomes the exit code and no tests run.
    if (!childType.isEmpty())
        return killedChild(childType, qEnvironmentVariable("QV_KILLED_CHILD_FILE"));
    TestReportExports test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_reportexports.moc"
