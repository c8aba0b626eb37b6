/*
 * Helpers for the report tests find source files, turn a PDF into text through pdftotext, squeeze
 * that text into lines, and fill the catalogue tables with filters, applications and conversions
 * in two languages. ReportsEnv builds on WindowTestEnv in a fixed order. It stores the language
 * setting and copies the translation XML files into the test folder. Then it fills the catalogue,
 * starts the data module, creates and shows the main window, and installs a print dialog runner.
 * That runner sends every print to a numbered PDF and records its text and orientation. runMenu
 * triggers an action while timers inspect the modal windows it opens.
 */
#pragma once
// An installation for the four reports: the shipped translation files, a small catalogue of
// filters, applications and conversions in two languages, the main window, and a print dialog
// stand-in that prints every report to a PDF file and keeps its text.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "platform/os/Os.h"
#include "platform/report/Report.h"

#include "tests/catalogue/WindowTestEnv.h"

#include "reports/PrintEntry.h"

namespace reportsfixture {

inline QString sourceFile(const QString &relative)
{
    return QDir(qEnvironmentVariable("QUILVESTA_SOURCE_DIR")).filePath(relative);
}

inline QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // A missing pdftotext or one still running after 60 s leaves the output empty, so text
    // comparisons fail instead of hanging.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lines of text, blanks squeezed, empty lines dropped.
inline QStringList squeezedLines(const QString &text)
{
    QStringList lines;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            lines << s;
    }
    return lines;
}

inline void fillCatalogue(QSqlDatabase &db)
{
    // Each table is emptied first, so only the rows below are present.
    for (const char *t : {"aplic", "conv", "filtro", "FiltroImagem"})
        runSql(db, QStringLiteral("delete from ") + QLatin1String(t));
    // Thirteen placeholders take the row values. altura, dia_ext, dia_int, rosca and estilo are
    // the same literals for every filter. Language 0 prices use a decimal comma and language 1
    // prices a decimal point.
    const QString filter = QStringLiteral(
        "insert into filtro (codigo, id_lang, original, preco, caixa, aplic1, aplic2, funcao, elemento, altura, "
        "dia_ext, "
        "dia_int, rosca, val_ret, val_ali, estilo, obs1, obs2) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '200', '150', '80', "
        "'M20', ?, ?, '01', ?, ?)");
    runSql(
        db, filter,
        {"AR100", 0, "C 2774", "45,00", "12", "AR_1", "AR_2", "Ar", "Papel", "S", "N", "Troca a cada 10.000 km", ""});
    runSql(db, filter,
           {"CB200", 0, "WK 842", "1.234,56", "6", "XX", "", "Combustível", "Papel", "", "s", "", "Só a segunda"});
    runSql(db, filter, {"LB300", 0, "W 712", "30,00", "24", "LUBRIF", "agua", "Óleo", "Celulose", "N", "S", "", ""});
    runSql(db, filter, {"MB400", 0, "M 1", "1,00", "1", "", "", "Ar", "Papel", "X", "", "", ""});
    runSql(db, filter,
           {"AR100", 1, "C 2774", "9.00", "12", "AR_1", "", "Air", "Paper", "S", "N", "Change every 6,000 miles", ""});
    runSql(db, filter, {"EN900", 1, "EN 9", "5.00", "1", "TRANS", "", "Oil", "Paper", "N", "N", "", ""});

    // Thirteen placeholders again; agua is always empty. Ids 1 to 5 are in language 0, and id 1
    // appears again in language 1.
    const QString app = QStringLiteral(
        "insert into aplic (id, id_lang, marca, modelo, motor, ano, categoria, catalogo, catalogo2, catalogo3, ar_1, "
        "lubrif, comb_1, agua) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')");
    runSql(db, app, {1, 0, "Fiat", "Uno Mille", "1.0 8V", "2001", "LV", "S", "N", "N", "AR100", "LB300", ""});
    runSql(db, app, {2, 0, "Fiat", "Uno Mille", "1.0 8V", "2001", "LV", "S", "S", "N", "", "LB300", ""});
    runSql(db, app, {3, 0, "Fiat", "Palio", "1.4", "2005", "LV", "N", "S", "S", "", "", "CB200"});
    runSql(db, app, {4, 0, "O'Brien", "Trator 5", "MWM", "1999", "AG", "S", "S", "S", "", "", ""});
    runSql(db, app, {5, 0, "Volvo", "FH", "D13", "2010", "PE", "N", "N", "N", "AR100", "", ""});
    runSql(db, app, {1, 1, "Fiat", "Uno Mille EN", "1.0 8V", "2001", "LV", "S", "N", "N", "AR100", "", ""});

    const QString conv = QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco, tipo) values (?, ?, ?, ?, ?)");
    // Among the rows, KS100 converts to two codes, KS400 to ZZ999, which has no filter row, and
    // one number is 20 characters long.
    const QList<QStringList> conversions = {
        {"Fiat", "46759541", "AR100", "10,00", ""}, {"Fiat", "46759542", "LB300", "1.234,56", "*"},
        {"Mann", "C 2774", "AR100", "", ""},        {"Mann", "ABCDEFGHIJ1234567890", "LB300", "2,00", ""},
        {"Mann", "W 950", "CB200", "", ""},         {"Bosch", "F 026 400 133", "AR100", "", ""},
        {"Kestor", "KS100", "AR100", "12,50", ""},  {"Kestor", "KS100", "LB300", "13,50", ""},
        {"Kestor", "KS200", "LB300", "", ""},       {"Kestor", "KS300", "CB200", "", ""},
        {"Kestor", "KS400", "ZZ999", "", ""},       {"O'Reilly", "OR-1", "AR100", "7,00", ""},
        {"Fram", "PH 1", "EN900", "", ""},
    };
    for (const QStringList &c : conversions)
        runSql(db, conv, {c[0], c[1], c[2], c[3], c[4]});
}

} // namespace reportsfixture

// The installation with the main window shown; every report printed lands in a PDF file.
struct ReportsEnv : WindowTestEnv {
    // orientations and printed grow together, one entry per print, in the order printed.
    QStringList printed; // the text of every print, in order
    QList<report::Orientation> orientations;
    // Numbers the PDF files print1.pdf, print2.pdf and so on, one for each print.
    int prints = 0;
    std::function<void(report::Report &)> onPrint; // runs before the PDF is made

    // language: the interface language, as the user chose it last.
    ReportsEnv(const QByteArray &config, int language) : WindowTestEnv(config + "<Relatorios>TRUE</Relatorios>\n")
    {
        using namespace reportsfixture;
        os::writeUserInteger(QStringLiteral("Software\\Kestor\\Catalogo"), QStringLiteral("Linguagem"), language);
        for (const char *lang : {"BR", "EN", "ES"}) {
            const QString name = QStringLiteral("Quilvesta%1.xml").arg(QLatin1String(lang));
            QFile::copy(sourceFile(QStringLiteral("dist/") + name), folder.file(name));
        }
        fill(fillCatalogue);
        startDataModule();
        createMain();
        showMain(QSize(1200, 900));
        // The runner swaps the dialog for PDF output, prints, then sets the report back to showing
        // the dialog on the Printer device.
        SetPrintDialogRunner([this](report::Report &r) {
            const QString file = folder.file(QStringLiteral("print%1.pdf").arg(++prints));
            r.showPrintDialog = false;
            r.deviceType = QStringLiteral("PDF");
            r.textFileName = file;
            // The orientation is recorded before onPrint runs, so a change made there does not
            // show in orientations.
            orientations << r.printerSetup().orientation;
            if (onPrint)
                onPrint(r);
            // Runs after the PDF settings are set, so onPrint can still change them before the
            // print.
            r.print();
            r.showPrintDialog = true;
            r.deviceType = QStringLiteral("Printer");
            printed << reportsfixture::pdfText(file);
        });
    }

    // The runner captures this, so it is removed before the environment is destroyed.
    ~ReportsEnv() { SetPrintDialogRunner(nullptr); }

    // Triggers a menu entry; operate runs on the modal window it opens (closed afterwards);
    // message boxes meanwhile are answered and their texts kept in messages.
    void runMenu(const char *action, const std::function<void(QWidget *)> &operate = nullptr)
    {
        // Every 10 ms any modal message box is closed and its text kept. The timer is local, so
        // this stops when runMenu returns.
        QTimer boxes;
        boxes.setInterval(10);
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->close();
            }
        });
        boxes.start();
        // Fires once the triggered action runs an event loop, that is once its modal window is
        // open. Capturing by reference relies on trigger not returning until that window closes.
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            QVERIFY(w);
            windowClasses << QString::fromLatin1(w->metaObject()->className());
            if (operate)
                operate(w);
            w->close();
        });
        byName<QAction>(main.get(), action)->trigger();
    }
    QStringList messages;
    QStringList windowClasses;

    // Empty when nothing has been printed yet.
    QStringList lastLines() const
    {
        return printed.isEmpty() ? QStringList() : reportsfixture::squeezedLines(printed.last());
    }
};
