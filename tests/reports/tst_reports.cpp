// The four reports opened from the main window's menu, printed to PDF and read back: their
// rows, groups and texts in the data and interface languages, their choices and their faults.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include "platform/db/Connection.h"
#include "platform/storage/XmlFileStorage.h"

#include "core/Progress.h"

#include "catalogue/AppContext.h"

#include "tests/platform/report/ReportFixture.h"
#include "tests/reports/ReportsFixture.h"

#include "reports/CrossReferenceReport.h"
#include "reports/ReportQueries.h"

namespace {

// The second argument given to ReportsEnv is 0 only for kPortuguese and 1 for the other two.
// kMaintenance sets Deploy to FALSE with the same Linguagem as kEnglish, yet the filter and
// application tests still expect Portuguese rows from it.
const QByteArray kPortuguese = "<Deploy>TRUE</Deploy>\n<Linguagem>0</Linguagem>\n";
const QByteArray kEnglish = "<Deploy>TRUE</Deploy>\n<Linguagem>1</Linguagem>\n";
const QByteArray kMaintenance = "<Deploy>FALSE</Deploy>\n<Linguagem>1</Linguagem>\n";

// Only ASCII spaces are removed; tabs and other blanks stay. Taking the string by value leaves the
// caller's copy as it was, so "C 2774" becomes "C2774" only here.
QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// The index of the first line holding text; -1 when none does. pdftotext may drop or add
// single blanks between glyphs, so blanks do not count.
int lineOf(const QStringList &lines, const QString &text, int from = 0)
{
    // Both sides are squeezed, so "C 2774" also matches a line read as "C2774". The match is a
    // substring test, so a text is found inside a longer line: "KS100" would also match "KS1000".
    // A start past the end returns -1.
    const QString wanted = withoutBlanks(text);
    for (int i = from; i < lines.size(); ++i)
        if (withoutBlanks(lines.at(i)).contains(wanted))
            return i;
    return -1;
}

// Each text on a line of its own after the one before.
void expectInOrder(const QStringList &lines, const QStringList &texts)
{
    int at = -1;
    for (const QString &t : texts) {
        const int found = lineOf(lines, t, at + 1);
        // On a miss the whole printed text goes to the log before the check fails, so the output
        // shows what was actually read.
        if (found < 0)
            qWarning("%s", qPrintable(lines.join(QLatin1Char('\n'))));
        // A missing text gives -1, which is never greater than at. The failure returns from this
        // helper only; QTest has already recorded it, but the calling test keeps running.
        QVERIFY2(found > at, qPrintable(QStringLiteral("missing or out of order: ") + t));
        at = found;
    }
}

// findText matches the whole entry text exactly, and a text not in the list fails the check. An
// empty text selects an entry whose text is empty, which is how a maker slot is cleared further
// down.
void choose(QWidget *w, const char *combo, const QString &text)
{
    auto *box = byName<QComboBox>(w, combo);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

// A real mouse click through QTest, so the button reacts as it would to a user press rather than
// having its handler called directly.
void click(QWidget *w, const char *button)
{
    QTest::mouseClick(byName<QPushButton>(w, button), Qt::LeftButton);
}

// A word of a PDF page where pdftotext -bbox finds it, in points.
struct Word {
    QString text;
    QRectF box;
};

// The words of each page.
QList<QList<Word>> pdfPageWords(const QString &file)
{
    // "-" sends pdftotext's HTML-like output to standard output, which fixture::run returns as a
    // string.
    const QString html =
        fixture::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Compiled once for all calls. The captures are the four coordinates and then the word text. A
    // word tag whose attributes come in another order would not match and would be dropped
    // silently.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QList<Word>> pages;
    // Everything before the first "<page " is header, so parts[0] is skipped. Each later part
    // holds exactly one page's words, in the order pdftotext wrote them.
    const QStringList parts = html.split(QStringLiteral("<page "));
    for (qsizetype p = 1; p < parts.size(); ++p) {
        QList<Word> words;
        for (auto it = word.globalMatch(parts.at(p)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The word text arrives escaped as HTML. Parsing it as a document turns entities back
            // into characters, so words such as "O'Brien" compare equal to plain strings.
            QTextDocument decode;
            decode.setHtml(m.captured(5));
            words << Word {decode.toPlainText(), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
        }
        pages << words;
    }
    return pages;
}

// Same parse without the split into pages: the words of every page form one list in document
// order. A run matched by phrase can therefore span the end of one page and the start of the next.
QList<Word> pdfWords(const QString &file)
{
    const QString html =
        fixture::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QTextDocument decode;
        decode.setHtml(m.captured(5));
        words << Word {decode.toPlainText(), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return words;
}

// The box of the first run of words equal to texts; null when there is none.
QRectF phrase(const QList<Word> &words, const QStringList &texts)
{
    // Tries every start at which texts.size() words still fit. Words must match exactly and one
    // after another. Because pdftotext splits on blanks, callers pass a multi-word value word by
    // word, as in {"MASSEY", "FERGUSON"}.
    for (int i = 0; i + texts.size() <= words.size(); ++i) {
        QRectF box;
        bool all = true;
        for (int k = 0; k < texts.size() && all; ++k) {
            all = words.at(i + k).text == texts.at(k);
            // A default QRectF is null, so the first word's box starts the union. A box built from
            // a failed run is thrown away because all is then false.
            box = box.isNull() ? words.at(i + k).box : box.united(words.at(i + k).box);
        }
        if (all)
            return box;
    }
    return QRectF();
}

// The words of a print and the columns they must stay in, inches from the left margin.
struct InColumn {
    // words are the consecutive PDF words of one value. left and width are in inches from the left
    // margin, not from the page edge.
    QStringList words;
    double left, width;
};

void expectInColumns(const QString &pdf, const QList<InColumn> &values)
{
    const QList<Word> words = pdfWords(pdf);
    // The page's left margin in inches. Column positions are counted from it.
    const double margin = 0.25; // 6.35 mm
    for (const InColumn &v : values) {
        const QRectF box = phrase(words, v.words);
        QVERIFY2(!box.isNull(), qPrintable(v.words.join(QLatin1Char(' '))));
        // Inches become points at 72 per inch, with half a point of slack on each side. For
        // example, left 0.05 and width 1.25 allow 21.1 to 112.1 points.
        const double left = (margin + v.left) * 72 - 0.5, right = (margin + v.left + v.width) * 72 + 0.5;
        // The whole phrase must fit inside its column. A value that spills past its width, or is
        // pushed into a neighbouring column, fails and reports both its extent and the allowed
        // extent.
        QVERIFY2(box.left() >= left && box.right() <= right, qPrintable(QStringLiteral("%1: %2..%3 outside %4..%5")
                                                                            .arg(v.words.join(QLatin1Char(' ')))
                                                                            .arg(box.left())
                                                                            .arg(box.right())
                                                                            .arg(left)
                                                                            .arg(right)));
    }
}

} // namespace

// Each slot is one QtTest case, and a slot with a _data companion runs once per row. Most cases
// build a ReportsEnv from a configuration and language index, open a report by its menu action
// name, and then check the prints, printed texts, page orientations, window classes and messages
// the environment records.
class TestReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filterReport_data();
    void filterReport();
    void filterRowsTakeTheObservationLine();
    void applicationReport_data();
    void applicationReport();
    void applicationChoices_data();
    void applicationChoices();
    void applicationNumbersFollowEachOk();
    void applicationPagesEndWithAFilterLine_data();
    void applicationPagesEndWithAFilterLine();
    void conversionReport_data();
    void conversionReport();
    void conversionOrderIsStored_data();
    void conversionOrderIsStored();
    void crossReference();
    void crossReferenceCommonPricesAndLandscape();
    void crossReferenceReusesItsRows();
    void crossReferenceIsNotEnteredWhileBuilding();
    void crossReferenceCancelAndEmpty();
    void crossReferenceKeepsEachValueInItsColumn();
    void conversionKeepsEachValueInItsColumn();
    void crossReferenceCountsEveryBaseNumber_data();
    void crossReferenceCountsEveryBaseNumber();
    void crossReferenceHearsCancelWhenNothingIsKept();
    void crossReferenceWindowStandsFromTheStart();
    void crossReferenceStopsWhileItPrepares_data();
    void crossReferenceStopsWhileItPrepares();
    void filterGroupTitlesStandOverTheirColumns();
    void applicationNullCatalogueFlagIsNotS();
};

void TestReports::filterReport_data()
{
    // lines must each be found, in order, on separate squeezed lines of the print. absent must not
    // occur anywhere in the raw printed text.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("absent");
    // Rows come in code order, and each row's observation lines print beneath it before the next
    // code.
    QTest::newRow("portuguese")
        << kPortuguese
        << QStringList {"Kestor - Catálogo de Filtros Relatório de Filtros",
                        "Código Original Caixa Função Meio filtrante Altura Externo Interno Rosca Anti-Ret Alívio",
                        "AR100 C 2774 12 Ar primário Ar secundário Ar Papel 200 150 80 M20 Sim Não",
                        "Troca a cada 10.000 km",
                        "CB200 WK 842 6 Combustível Papel 200 150 80 M20 Não Não",
                        "Só a segunda",
                        "LB300 W 712 24 Lubrificante Óleo Celulose 200 150 80 M20 Não Sim",
                        "MB400 M 1 1 Ar Papel 200 150 80 M20 Não Não",
                        "Impresso em:"}
        << QStringList {"EN900", "&"};
    // English data leaves out the filters that only have Portuguese rows, such as CB200, and adds
    // the English-only EN900.
    QTest::newRow("english") << kEnglish
                             << QStringList {"Kestor - Filter Catalogue Filter report",
                                             "AR100 C 2774 12 Primary air Air Paper 200 150 80 M20 Yes No",
                                             "Change every 6,000 miles",
                                             "EN900 EN 9 1 Transmission Oil Paper 200 150 80 M20 No No"}
                             << QStringList {"CB200", "Troca"};
    // Maintenance works on the Portuguese rows, in Portuguese, whatever language was chosen.
    QTest::newRow("maintenance")
        << kMaintenance
        << QStringList {"Kestor - Catálogo de Filtros Relatório de Filtros",
                        "AR100 C 2774 12 Ar primário Ar secundário Ar Papel 200 150 80 M20 Sim Não",
                        "Troca a cada 10.000 km", "LB300 W 712 24 Lubrificante Óleo Celulose 200 150 80 M20 Não Sim"}
        << QStringList {"EN900", "Change every"};
}

void TestReports::filterReport()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);
    // Only kPortuguese gets language 0. The maintenance row runs with 1, like English, and still
    // expects the Portuguese output.
    ReportsEnv env(config, config == kPortuguese ? 0 : 1);
    // The filter report opens no choice window: triggering its action prints at once, unlike the
    // reports driven through runMenu.
    byName<QAction>(env.main.get(), "Filtros2")->trigger();
    QCOMPARE(env.prints, 1);
    const QStringList printed = env.lastLines();
    expectInOrder(printed, lines);
    // Absent texts are searched in the raw printed text, not the squeezed lines, so any blank
    // inside them must match the print exactly.
    for (const QString &a : absent)
        QVERIFY2(!env.printed.last().contains(a), qPrintable(a));
    // The filter report is printed in landscape.
    QCOMPARE(env.orientations.last(), report::Orientation::Landscape);
}

void TestReports::filterRowsTakeTheObservationLine()
{
    ReportsEnv env(kPortuguese, 0);
    // The report prints into a recording device instead of a PDF, so the exact positions of drawn
    // texts on page 0 can be read.
    fixture::RecordingDevice device;
    env.onPrint = [&](report::Report &r) { r.print(device); };
    byName<QAction>(env.main.get(), "Filtros2")->trigger();
    QCOMPARE(device.pages.size(), 1);
    // A code not found on page 0 gives -1, which makes the differences below wrong and fails the
    // comparisons.
    auto top = [&](const char *code) {
        const auto *t = device.find(0, QLatin1String(code));
        return t ? t->rect.top() : -1.0;
    };
    // With observations (either of them) a row is twice as high as one without.
    const double withObs = top("CB200") - top("AR100");
    const double obs2Only = top("LB300") - top("CB200");
    const double withoutObs = top("MB400") - top("LB300");
    // Guards the order: MB400 must come below LB300.
    QVERIFY(withoutObs > 0);
    // Heights are compared in hundredths of a point. For example, 0.3437 in is 24.7464 pt, which
    // becomes 2475, and 0.17185 in is 12.3732 pt, which becomes 1237.
    QCOMPARE(qRound(withObs * 100), qRound(0.3437 * 72 * 100));
    QCOMPARE(qRound(obs2Only * 100), qRound(0.3437 * 72 * 100));
    QCOMPARE(qRound(withoutObs * 100), qRound(0.17185 * 72 * 100));
}

void TestReports::applicationReport_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("lines");
    // Each make prints once as a group line, followed by its vehicles. Each vehicle line is
    // followed by its filter lines.
    QTest::newRow("portuguese") << kPortuguese
                                << QStringList {
                                       "Relatório de Aplicações",         "Marca",
                                       "Modelo Motor Ano Catálogo Linha", "Fiat",
                                       "Palio 1.4 2005 S + O LV",         "Combustível primário: CB200 [WK 842]",
                                       "Uno Mille 1.0 8V 2001 E LV",      "Ar primário: AR100 46759541",
                                       "Lubrificante: LB300 46759542",    "Uno Mille 1.0 8V 2001 E + S LV",
                                       "Lubrificante: LB300 46759542",    "O'Brien",
                                       "Trator 5 MWM 1999 E + S + O AG",  "Impresso em:"};
    // Applications without an English row of their own print from their Portuguese one.
    QTest::newRow("english") << kEnglish
                             << QStringList {"Application report",
                                             "Modelo Motor Ano Catálogo Linha",
                                             "Fiat",
                                             "Palio 1.4 2005 S + O LV",
                                             "Uno Mille 1.0 8V 2001 E + S LV",
                                             "Uno Mille EN 1.0 8V 2001 E LV",
                                             "Primary air: AR100 46759541",
                                             "O'Brien",
                                             "Trator 5 MWM 1999 E + S + O AG"};
    QTest::newRow("maintenance") << kMaintenance
                                 << QStringList {"Relatório de Aplicações", "Palio 1.4 2005 S + O LV",
                                                 "Combustível primário: CB200 [WK 842]",
                                                 "Uno Mille 1.0 8V 2001 E + S LV", "Lubrificante: LB300 46759542"};
}

void TestReports::applicationReport()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, lines);
    ReportsEnv env(config, config == kPortuguese ? 0 : 1);
    // The callback receives the report's window. Pressing cxButton1 with the defaults prints once.
    env.runMenu("Aplicaes3", [](QWidget *w) { click(w, "cxButton1"); });
    // Exactly one window is opened, of the class named here.
    QCOMPARE(env.windowClasses, QStringList {"TFormReportAplicacao1"});
    QCOMPARE(env.prints, 1);
    expectInOrder(env.lastLines(), lines);
    // A vehicle in no catalogue chosen is left out.
    QVERIFY(!env.printed.last().contains(QLatin1String("Volvo")));
    // An application prints once: not also by its Portuguese row where it has one of the language.
    QCOMPARE(env.lastLines().count(QStringLiteral("Uno Mille 1.0 8V 2001 E LV")), config == kEnglish ? 0 : 1);
}

void TestReports::applicationChoices_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("line");
    // One flag per catalogue check box, in the order cxCheckBox1 to cxCheckBox3.
    QTest::addColumn<QList<bool>>("catalogues");
    QTest::addColumn<QStringList>("lines"); // expected in order; empty: nothing printed
    QTest::addColumn<QStringList>("absent");
    // The one message expected, or empty when none may appear.
    QTest::addColumn<QString>("message");
    QTest::newRow("make with apostrophe and line")
        << "O'Brien"
        << "AG - Linha agrícola" << QList<bool> {true, true, true}
        << QStringList {"O'Brien", "Trator 5 MWM 1999 E + S + O AG"} << QStringList {"Fiat"} << QString();
    // With only the third catalogue ticked, vehicles that belong to neither of the others print,
    // and the "Uno Mille" rows stay out.
    QTest::newRow("others only") << QString() << QString() << QList<bool> {false, false, true}
                                 << QStringList {"Palio 1.4 2005 S + O LV", "Trator 5"} << QStringList {"Uno Mille"}
                                 << QString();
    // With no catalogue ticked, nothing prints and only this message appears.
    QTest::newRow("no catalogue") << QString() << QString() << QList<bool> {false, false, false} << QStringList()
                                  << QStringList() << "Escolha pelo menos um catálogo.";
    // A make without applications gives its own message and no print.
    QTest::newRow("nothing found") << "Volvo" << QString() << QList<bool> {true, true, true} << QStringList()
                                   << QStringList() << "Nenhuma aplicação encontrada.";
}

void TestReports::applicationChoices()
{
    QFETCH(QString, make);
    QFETCH(QString, line);
    QFETCH(QList<bool>, catalogues);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);
    QFETCH(QString, message);
    ReportsEnv env(kPortuguese, 0);
    env.runMenu("Aplicaes3", [&](QWidget *w) {
        // An empty make or line leaves that combo box at whatever the window chose by default.
        if (!make.isEmpty())
            choose(w, "cxComboBox1", make);
        if (!line.isEmpty())
            choose(w, "cxComboBox2", line);
        const char *boxes[] = {"cxCheckBox1", "cxCheckBox2", "cxCheckBox3"};
        // catalogues must have at least three entries; every box is set, so a box ticked by
        // default is cleared when its flag is false.
        for (int i = 0; i < 3; ++i)
            byName<QCheckBox>(w, boxes[i])->setChecked(catalogues[i]);
        click(w, "cxButton1");
    });
    // Exactly one print when lines are expected, otherwise none. messages must equal the list
    // exactly, so an extra message also fails.
    QCOMPARE(env.prints, lines.isEmpty() ? 0 : 1);
    QCOMPARE(env.messages, message.isEmpty() ? QStringList() : QStringList {message});
    if (lines.isEmpty())
        return;
    expectInOrder(env.lastLines(), lines);
    for (const QString &a : absent)
        QVERIFY2(!env.printed.last().contains(a), qPrintable(a));
}

// A make's numbers for the filters are asked once per print, not once per window.
void TestReports::applicationNumbersFollowEachOk()
{
    ReportsEnv env(kPortuguese, 0);
    env.runMenu("Aplicaes3", [&](QWidget *w) {
        click(w, "cxButton1");
        // The number changes in the database between two presses of Ok in the same window. The
        // second print must show the new number, so the numbers cannot be read only once when the
        // window opens.
        env.exec(QStringLiteral("update conv set num_oem = '99999' where oem = 'Fiat' and num_kvo = 'AR100'"));
        click(w, "cxButton1");
    });
    QCOMPARE(env.prints, 2);
    // The first print is squeezed explicitly, since lastLines covers the second one.
    expectInOrder(reportsfixture::squeezedLines(env.printed.first()), {"Ar primário: AR100 46759541"});
    expectInOrder(env.lastLines(), {"Ar primário: AR100 99999"});
}

void TestReports::applicationPagesEndWithAFilterLine_data()
{
    QTest::addColumn<int>("language");
    // The index is written into Linguagem and also given to ReportsEnv. 2 is a third language that
    // the other tests never use.
    QTest::newRow("portuguese") << 0;
    QTest::newRow("english") << 1;
    QTest::newRow("spanish") << 2;
}

// Vehicles of 1 to 16 filters over some fifteen pages: the line at the foot of every page is
// one of a vehicle's filters, never a vehicle or a make without them.
void TestReports::applicationPagesEndWithAFilterLine()
{
    QFETCH(int, language);
    ReportsEnv env(QByteArray("<Deploy>TRUE</Deploy>\n<Linguagem>") + QByteArray::number(language) + "</Linguagem>\n",
                   language);
    // Leaves only the generated vehicles, so every page break falls among them.
    env.exec(QStringLiteral("delete from aplic"));
    // Sixteen filter position columns. Each vehicle takes a prefix of this list.
    const char *const positions[] = {"agua",     "ar_1",    "ar_2",     "bomba",    "bypass", "comb_1",
                                     "comb_2",   "direcao", "hidr_int", "hidr_ext", "lubrif", "precarga",
                                     "sediment", "succao",  "tomada",   "trans"};
    // Vehicle i gets 1 + (5i mod 16) filters, so i = 1 gets 6, i = 3 gets 16 and i = 16 gets 1.
    // Every count from 1 to 16 occurs. Filter p holds the value QX(p+1).
    for (int i = 1; i <= 70; ++i) {
        QString columns, values;
        for (int p = 0; p < 1 + (i * 5) % 16; ++p) {
            columns += QStringLiteral(", ") + QLatin1String(positions[p]);
            values += QStringLiteral(", 'QX%1'").arg(p + 1);
        }
        // All vehicles are in the first catalogue only. The make is "Zeta A" for 1 to 20, "Zeta B"
        // for 21 to 40, "Zeta C" for 41 to 60 and "Zeta D" for 61 to 70, so make headers also land
        // near page ends. Models are zero-padded: Mod001 to Mod070.
        env.exec(QStringLiteral("insert into aplic (id, id_lang, marca, modelo, motor, ano, categoria, catalogo, "
                                "catalogo2, catalogo3%1) values (?, ?, ?, ?, 'M8', '2020', 'LV', 'S', 'N', 'N'%2)")
                     .arg(columns, values),
                 {i, language, QStringLiteral("Zeta %1").arg(QChar(u'A' + (i - 1) / 20)),
                  QStringLiteral("Mod%1").arg(i, 3, 10, QLatin1Char('0'))});
    }
    env.runMenu("Aplicaes3", [](QWidget *w) { click(w, "cxButton1"); });
    QCOMPARE(env.prints, 1);
    // Reads back the PDF written for the first print in the test's folder.
    const QList<QList<Word>> pages = pdfPageWords(env.folder.file(QStringLiteral("print1.pdf")));
    // At least ten pages, so the check covers many page breaks.
    QVERIFY2(pages.size() >= 10, qPrintable(QString::number(pages.size())));
    // A4 landscape, margins of 0.25 in, a footer of 0.3 in.
    const double footerTop = 595.28 - (0.25 + 0.3) * 72;
    static const QRegularExpression code(QStringLiteral("^QX\\d+$"));
    QStringList feet;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // last becomes the top of the lowest word above the footer. A page with no such word keeps
        // -1, collects an empty foot below, and is reported.
        double last = -1;
        for (const Word &w : pages.at(p))
            if (w.box.top() < footerTop)
                last = std::max(last, w.box.top());
        QStringList foot;
        // Words whose tops lie within 2 points of that top form the page's last body line.
        for (const Word &w : pages.at(p))
            if (qAbs(w.box.top() - last) < 2)
                foot << w.text;
        // A last line without any QX code is recorded with its page number. All offending pages
        // are reported together in one failure.
        if (foot.filter(code).isEmpty())
            feet << QStringLiteral("page %1: %2").arg(p + 1).arg(foot.join(QLatin1Char(' ')));
    }
    QVERIFY2(feet.isEmpty(), qPrintable(feet.join(QLatin1Char('\n'))));
    // Every vehicle printed once.
    for (int i = 1; i <= 70; i += 23)
        QCOMPARE(env.printed.last().count(QStringLiteral("Mod%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
}

void TestReports::conversionReport_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("maker");
    // Selects RadioGroup1Item<order>: 0 by maker, 1 by maker number, 2 by filter code. An empty
    // maker keeps the window's default choice.
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("absent");
    // Prices use a comma for decimals and a point for thousands, as in "1.234,56". A 20-character
    // maker number prints whole.
    QTest::newRow("by maker") << kPortuguese << QString() << 0
                              << QStringList {"Relatório de Conversões",
                                              "Fabricante/OEM Núm.Fabricante Preço Número Ombrix Preço Original",
                                              "Bosch F 026 400 133 AR100 45,00 C 2774",
                                              "Fiat 46759541 10,00 AR100 45,00 C 2774",
                                              "Fiat 46759542 1.234,56 LB300 30,00",
                                              "Kestor KS100 12,50 AR100",
                                              "Mann ABCDEFGHIJ1234567890 2,00 LB300 30,00 W 712",
                                              "O'Reilly OR-1 7,00 AR100"}
                              << QStringList {"ZZ999", "PH 1"};
    // Ordered by the number's text, so digits come before letters: "46759541", then "ABCDEF...",
    // "C 2774", "F 026 ...", "KS100", "OR-1" and "W 950".
    QTest::newRow("by maker number") << kPortuguese << QString() << 1
                                     << QStringList {"Fiat 46759541", "Mann ABCDEFGHIJ1234567890",
                                                     "Mann C 2774",   "Bosch F 026 400 133",
                                                     "Kestor KS100",  "O'Reilly OR-1",
                                                     "Mann W 950"}
                                     << QStringList();
    // Grouped by filter code: the AR100 rows, then CB200, then LB300.
    QTest::newRow("by filter code") << kPortuguese << QString() << 2
                                    << QStringList {"Bosch F 026 400 133 AR100", "O'Reilly OR-1 7,00 AR100",
                                                    "Mann W 950 CB200", "Fiat 46759542 1.234,56 LB300",
                                                    "Mann ABCDEFGHIJ1234567890"}
                                    << QStringList();
    // A maker name containing an apostrophe is chosen, and only that maker's rows may print.
    QTest::newRow("one maker with apostrophe")
        << kPortuguese << "O'Reilly" << 0 << QStringList {"O'Reilly OR-1 7,00 AR100 45,00 C 2774"}
        << QStringList {"Fiat", "Mann"};
    // With English data the filter's price prints as 9.00 beside the maker's 10,00, and filters
    // without an English row are left out.
    QTest::newRow("english data") << kEnglish << QString() << 0
                                  << QStringList {"Conversion report", "Fiat 46759541 10,00 AR100 9.00 C 2774",
                                                  "Fram PH 1 EN900 5.00 EN 9"}
                                  << QStringList {"LB300", "CB200"};
}

void TestReports::conversionReport()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, maker);
    QFETCH(int, order);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);
    ReportsEnv env(config, config == kPortuguese ? 0 : 1);
    env.runMenu("Converses3", [&](QWidget *w) {
        if (!maker.isEmpty())
            choose(w, "LMDComboBox1", maker);
        // The radio buttons are named RadioGroup1Item0 to RadioGroup1Item2.
        byName<QRadioButton>(w, qPrintable(QStringLiteral("RadioGroup1Item%1").arg(order)))->setChecked(true);
        click(w, "Button1");
    });
    QCOMPARE(env.windowClasses, QStringList {"TFormReportConversao"});
    QCOMPARE(env.prints, 1);
    // The conversion report prints in portrait.
    QCOMPARE(env.orientations.last(), report::Orientation::Portrait);
    expectInOrder(env.lastLines(), lines);
    for (const QString &a : absent)
        QVERIFY2(!env.printed.last().contains(a), qPrintable(a));
}

void TestReports::conversionOrderIsStored_data()
{
    // stored is written under the window's settings key before it opens. shown is the radio button
    // expected to be checked. The values 3 and -1 lie outside the three items and fall back to
    // item 0.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("by maker number") << 1 << 1;
    QTest::newRow("by filter code") << 2 << 2;
    QTest::newRow("beyond the items") << 3 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestReports::conversionOrderIsStored()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    ReportsEnv env(kPortuguese, 0);
    // Written before the menu is run, so the window finds the value when it opens.
    XmlFileStorage *store = AppContext::current()->userSettings();
    store->writeInteger(QStringLiteral("TFormReportConversao\\Ordem"), stored);
    // -2 remains if no radio button is checked, which fails every row.
    int seen = -2;
    env.runMenu("Converses3", [&](QWidget *w) {
        for (int i = 0; i < 3; ++i)
            if (byName<QRadioButton>(w, qPrintable(QStringLiteral("RadioGroup1Item%1").arg(i)))->isChecked())
                seen = i;
        // Changes the order without pressing Ok. After runMenu returns, the stored value must read
        // 1; the default of -5 would show that nothing was saved.
        byName<QRadioButton>(w, "RadioGroup1Item1")->setChecked(true);
    });
    QCOMPARE(seen, shown);
    QCOMPARE(store->readInteger(QStringLiteral("TFormReportConversao\\Ordem"), -5), 1);
}

void TestReports::crossReference()
{
    ReportsEnv env(kPortuguese, 0);
    QString base;
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        // The base maker combo box must open already showing the expected base maker.
        base = byName<QComboBox>(w, "LblEdit1")->currentText();
        choose(w, "OEM1", "Mann");
        click(w, "Button1");
    });
    QCOMPARE(env.windowClasses, QStringList {"TFormReferencia"});
    QCOMPARE(base, QStringLiteral("Kestor"));
    QCOMPARE(env.prints, 1);
    QCOMPARE(env.orientations.last(), report::Orientation::Portrait);
    // One row per base number (KS100 converts to two filters); the filter without a row in the
    // language is left out; a 20-character number prints whole.
    expectInOrder(env.lastLines(),
                  {"Referência Cruzada", "Kestor Núm.Original Mann", "KS100 C 2774 C 2774",
                   "KS200 W 712 ABCDEFGHIJ1234567890", "KS300 WK 842 W 950", "3 Itens Impressos", "Impresso em:"});
    // KS100 converts to two filters but still prints on a single row.
    QCOMPARE(env.printed.last().count(QLatin1String("KS100")), 1);
    // KS400 is left out because its filter has no row in the language. Prices stay out while
    // CheckBox2 is unchecked.
    QVERIFY(!env.printed.last().contains(QLatin1String("KS400")));
    QVERIFY(!env.printed.last().contains(QLatin1String("12,50")));
}

void TestReports::crossReferenceCommonPricesAndLandscape()
{
    ReportsEnv env(kPortuguese, 0);
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        choose(w, "OEM1", "Mann");
        choose(w, "OEM3", "Fiat");
        // click() toggles CheckBox1, the common-filters-only choice, and emits its signals, while
        // CheckBox2 turns prices on. Slots OEM1, OEM3 and OEM5 are filled, so empty slots in
        // between are allowed.
        byName<QCheckBox>(w, "CheckBox1")->click();
        byName<QCheckBox>(w, "CheckBox2")->setChecked(true);
        click(w, "Button1");
        choose(w, "OEM5", "Bosch");
        click(w, "Button1");
    });
    QCOMPARE(env.prints, 2);
    // The first print, with two makers, is portrait. The second, with a third maker added, is
    // landscape.
    QCOMPARE(env.orientations,
             (QList<report::Orientation> {report::Orientation::Portrait, report::Orientation::Landscape}));
    // Only the filters both makers have; prices on a second line, "1.234,56" whole; a row
    // without any price stays on one line.
    expectInOrder(reportsfixture::squeezedLines(env.printed.first()),
                  {"Kestor Núm.Original Mann Fiat", "KS100 C 2774 C 2774 46759541", "12,50 10,00",
                   "KS200 W 712 ABCDEFGHIJ1234567890 46759542", "2,00 1.234,56", "2 Itens Impressos",
                   "Somente filtros comuns a todos os fabricantes"});
    QVERIFY(!env.printed.first().contains(QLatin1String("KS300")));
    // With the third maker added, only KS100 is common to all three.
    expectInOrder(env.lastLines(), {"Kestor Núm.Original Mann Fiat Bosch", "KS100 C 2774 C 2774 46759541 F 026 400 133",
                                    "1 Itens Impressos"});
}

void TestReports::crossReferenceReusesItsRows()
{
    ReportsEnv env(kPortuguese, 0);
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        choose(w, "OEM1", "Mann");
        click(w, "Button1");
        // Removes the first maker's CB200 conversion after the first print. The second print only
        // turns prices on and still shows KS300, so the rows are reused. Choosing a second maker
        // rebuilds them, and KS300 is then gone.
        env.exec(QStringLiteral("delete from conv where oem = 'Mann' and num_kvo = 'CB200'"));
        // Prices change only the printing: the rows stay.
        byName<QCheckBox>(w, "CheckBox2")->setChecked(true);
        click(w, "Button1");
        choose(w, "OEM2", "Fiat");
        click(w, "Button1");
    });
    QCOMPARE(env.prints, 3);
    QVERIFY(env.printed.at(1).contains(QLatin1String("KS300")));
    QVERIFY(!env.printed.at(2).contains(QLatin1String("KS300")));
}

void TestReports::crossReferenceIsNotEnteredWhileBuilding()
{
    ReportsEnv env(kPortuguese, 0);
    bool wasBuilding = false;
    bool stayedOpen = false;
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        auto *form = qobject_cast<TFormReferencia *>(w);
        choose(w, "OEM1", "Mann");
        // A zero-delay timer fires inside the event loop that the build keeps running while Ok is
        // handled. A second Ok and a close request therefore arrive mid-build, and both must be
        // ignored.
        QTimer::singleShot(0, form, [&, form] {
            wasBuilding = form->Building();
            form->Button1Click();
            form->close();
            stayedOpen = form->isVisible();
        });
        click(w, "Button1");
    });
    QVERIFY(wasBuilding);
    QVERIFY(stayedOpen);
    // Only the first build prints, and it prints all three items.
    QCOMPARE(env.prints, 1);
    QVERIFY(env.printed.last().contains(QLatin1String("3 Itens Impressos")));
}

void TestReports::crossReferenceCancelAndEmpty()
{
    ReportsEnv env(kPortuguese, 0);
    int rowsAfterCancel = -1;
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        auto *form = qobject_cast<TFormReferencia *>(w);
        choose(w, "OEM1", "Mann");
        // Cancel is pressed from inside the build, through the same zero-delay timer. The table
        // must be left with no rows.
        QTimer::singleShot(0, form, [form] { form->Progress()->btnCancelClick(); });
        click(w, "Button1");
        rowsAfterCancel = form->RowCount();
        // Maker 1 left empty, Ok still enabled: nothing to print.
        choose(w, "OEM1", QString());
        QVERIFY(!byName<QPushButton>(w, "Button1")->isEnabled());
        byName<QPushButton>(w, "Button1")->setEnabled(true);
        click(w, "Button1");
    });
    QCOMPARE(rowsAfterCancel, 0);
    QCOMPARE(env.prints, 0);
    QCOMPARE(env.messages, QStringList {"Nenhum item encontrado para os fabricantes escolhidos."});
}

// Makers' names and numbers of twenty characters, side by side: each stays in its column.
void TestReports::crossReferenceKeepsEachValueInItsColumn()
{
    ReportsEnv env(kPortuguese, 0);
    // Two-word maker names and 20-character numbers, the widest the test puts side by side.
    env.exec(QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco, tipo) values "
                            "('MASSEY FERGUSON', 'MF12345678901234567W', 'AR100', '', ''), "
                            "('MERCEDES-BENZ', 'MB98765432109876543W', 'AR100', '', ''), "
                            "('Kestor', 'KS12345678901234567W', 'LB300', '', '')"));
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        choose(w, "OEM1", "MASSEY FERGUSON");
        choose(w, "OEM2", "MERCEDES-BENZ");
        choose(w, "OEM3", "Mann");
        click(w, "Button1");
    });
    QCOMPARE(env.prints, 1);
    // Columns of 1.25 inch, 1.3 apart, after a small gap.
    const auto column = [](const QStringList &words, int c) { return InColumn {words, 0.05 + c * 1.3, 1.25}; };
    expectInColumns(env.folder.file(QStringLiteral("print1.pdf")),
                    {column({"MASSEY", "FERGUSON"}, 2), column({"MERCEDES-BENZ"}, 3), column({"Mann"}, 4),
                     column({"KS100"}, 0), column({"MF12345678901234567W"}, 2), column({"MB98765432109876543W"}, 3),
                     column({"KS12345678901234567W"}, 0), column({"ABCDEFGHIJ1234567890"}, 4),
                     column({"Núm.Original"}, 1)});
}

// The conversion report's columns hold the widest numbers too.
void TestReports::conversionKeepsEachValueInItsColumn()
{
    ReportsEnv env(kPortuguese, 0);
    env.exec(QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco, tipo) values "
                            "('MASSEY FERGUSON WWW', 'WWWWWWWWWWWWWWWWWWWW', 'AR100', '99.999,99', '')"));
    env.runMenu("Converses3", [&](QWidget *w) { click(w, "Button1"); });
    QCOMPARE(env.prints, 1);
    // Allowed ranges in inches from the margin: maker 0.05 to 1.65, maker number 1.7 to 3.25,
    // price 3.3 to 4.1, filter code 4.3 to 5.65. The headers must sit in the same ranges as their
    // values.
    expectInColumns(env.folder.file(QStringLiteral("print1.pdf")), {{{"MASSEY", "FERGUSON", "WWW"}, 0.05, 1.6},
                                                                    {{"WWWWWWWWWWWWWWWWWWWW"}, 1.7, 1.55},
                                                                    {{"99.999,99"}, 3.3, 0.8},
                                                                    {{"Núm.Fabricante"}, 1.7, 1.55},
                                                                    {{"Número", "Ombrix"}, 4.3, 1.35}});
}

void TestReports::crossReferenceCountsEveryBaseNumber_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<bool>("commonOnly");
    QTest::addColumn<int>("kept");
    // commonOnly is false in every row. kept is the number of rows the table must end up holding.
    QTest::newRow("every row kept") << "Mann" << false << 3;
    QTest::newRow("some kept") << "Fiat" << false << 2;
    QTest::newRow("none kept") << "Fram" << false << 0;
}

// The bar's maximum is the number of base part numbers; it moves once for each of them.
void TestReports::crossReferenceCountsEveryBaseNumber()
{
    QFETCH(QString, maker);
    QFETCH(bool, commonOnly);
    QFETCH(int, kept);
    ReportsEnv env(kPortuguese, 0);
    // Builds the table straight on the database connection, without the window, so the callbacks
    // can be counted.
    ReportQueries::CrossReferenceTable table(DMM->GetConnection());
    ReportQueries::CrossReferenceTable::Choices c;
    c.base = QStringLiteral("Kestor");
    c.makers[0] = maker;
    c.commonOnly = commonOnly;
    int total = -1, steps = 0;
    // The third argument receives the total once, and the fourth is called per base number,
    // returning true to go on.
    QVERIFY(table.Build(
        c, 0, [&](int t) { total = t; },
        [&] {
            ++steps;
            return true;
        }));
    QCOMPARE(total, 3); // KS100, KS200, KS300; KS400's filter has no row
    // Every base number gets one step, even with the maker that keeps none.
    QCOMPARE(steps, total);
    QCOMPARE(table.Count(), kept);
}

// Nothing kept: the build still lets window events through, so Cancel is heard.
void TestReports::crossReferenceHearsCancelWhenNothingIsKept()
{
    ReportsEnv env(kPortuguese, 0);
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        auto *form = qobject_cast<TFormReferencia *>(w);
        choose(w, "OEM1", "Fram");
        // The chosen maker keeps no rows. Cancel is still pressed from inside the build.
        QTimer::singleShot(0, form, [form] { form->Progress()->btnCancelClick(); });
        click(w, "Button1");
    });
    QCOMPARE(env.prints, 0);
    // No print, and no message at all.
    QCOMPARE(env.messages, QStringList()); // cancelled: no "nothing found"
}

namespace {

// Enough base part numbers for the count and the tables before the first of them to take
// SQLite many steps: 20,000 of the catalogue owner's, to the three filters of the language.
void addOwnerNumbers(const ReportsEnv &env)
{
    // A recursive query counts i from 1 to 20000 and writes the numbers KX00001 to KX20000. The
    // filter follows i mod 3: 0 gives AR100, 1 gives LB300, 2 gives CB200. With the three existing
    // base numbers this makes 20003.
    env.exec(QStringLiteral(
        "insert into conv (oem, num_oem, num_kvo, preco, tipo) with recursive n(i) as (select 1 union all "
        "select i + 1 from n where i < 20000) select 'Kestor', printf('KX%05d', i), case i % 3 when 0 then "
        "'AR100' when 1 then 'LB300' else 'CB200' end, '', '' from n"));
}

} // namespace

// The progress window stands, with its Cancel, while the base part numbers are still being
// counted; a click on Cancel then ends the build.
void TestReports::crossReferenceWindowStandsFromTheStart()
{
    ReportsEnv env(kPortuguese, 0);
    addOwnerNumbers(env);
    bool shown = false, counting = false;
    int rows = -1;
    env.runMenu("ReferenciaCruzada", [&](QWidget *w) {
        auto *form = qobject_cast<TFormReferencia *>(w);
        choose(w, "OEM1", "Mann");
        // Runs inside the build's event loop. A maximum of 0, QProgressBar's busy state, shows the
        // total is not yet known when the window is first seen.
        QTimer::singleShot(0, form, [&, form] {
            TLoadProgress *progress = form->Progress();
            QVERIFY(progress && progress->btnCancel);
            shown = progress->isVisible() && progress->btnCancel->isVisible();
            counting = progress->PB->maximum() == 0;
            // A real click on Cancel, as a user would make it. The build must then end with no
            // rows, no print and no message.
            QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
        });
        click(w, "Button1");
        rows = form->RowCount();
    });
    QVERIFY(shown);
    QVERIFY(counting);
    QCOMPARE(rows, 0);
    QCOMPARE(env.prints, 0);
    QCOMPARE(env.messages, QStringList());
}

void TestReports::crossReferenceStopsWhileItPrepares_data()
{
    // stopAt is the phase in which the go-on callback answers false.
    QTest::addColumn<int>("stopAt"); // 0 counting, 1 before the first number, 2 among them, -1 never
    QTest::addColumn<bool>("callersTransaction");
    QTest::newRow("while counting") << 0 << false;
    QTest::newRow("before the first number") << 1 << false;
    QTest::newRow("among the numbers") << 2 << false;
    QTest::newRow("not stopped") << -1 << false;
    QTest::newRow("before the first number, in the caller's transaction") << 1 << true;
}

// The build asks to go on in every phase, not only at each base part number; a stop in any of
// them leaves the table empty and, inside a transaction of the caller's, that transaction as
// it was.
void TestReports::crossReferenceStopsWhileItPrepares()
{
    QFETCH(int, stopAt);
    QFETCH(bool, callersTransaction);
    ReportsEnv env(kPortuguese, 0);
    addOwnerNumbers(env);
    Connection *connection = DMM->GetConnection();
    ReportQueries::CrossReferenceTable table(connection);
    ReportQueries::CrossReferenceTable::Choices c;
    c.base = QStringLiteral("Kestor");
    c.makers[0] = QStringLiteral("Mann");
    // A change made inside the caller's open transaction must survive a stopped build.
    if (callersTransaction) {
        connection->beginTrans();
        env.exec(QStringLiteral("update filtro set caixa = '99' where codigo = 'MB400'"));
    }
    // phase is 0 until the total arrives, 1 until the first step, then 2. waits counts the calls
    // to the last callback in each phase. That callback answers false when phase equals stopAt,
    // which -1 never does.
    int phase = 0, steps = 0;
    QList<int> waits = {0, 0, 0};
    const bool built = table.Build(
        c, 0, [&](int) { phase = 1; },
        [&] {
            ++steps;
            phase = 2;
            return true;
        },
        [&] {
            ++waits[phase];
            return phase != stopAt;
        });
    // Build reports success only when it was never stopped.
    QCOMPARE(built, stopAt < 0);
    // Every phase up to the stop, or all three without one, must have asked at least once. For
    // example, stopAt 1 checks waits[0] and waits[1].
    for (int p = 0; p <= std::min(stopAt < 0 ? 2 : stopAt, 2); ++p)
        QVERIFY2(waits.at(p) > 0, qPrintable(QString::number(p)));
    // A stop before the numbers allows no step, or exactly one when the caller's transaction is
    // open.
    if (stopAt >= 0 && stopAt < 2)
        QCOMPARE(steps, callersTransaction ? 1 : 0);
    // A finished build holds 20003 rows. A stopped one holds none.
    QCOMPARE(table.Count(), built ? 20003 : 0);
    if (callersTransaction) {
        // The caller's transaction is still open, and its change is still visible.
        QVERIFY(connection->inTransaction());
        QCOMPARE(ReportQueries::FirstColumn(DMM->cds(), QStringLiteral("select caixa from filtro where codigo = "
                                                                       "'MB400'")),
                 QStringList {"99"});
        // Rolled back here, so the change does not outlast the test.
        connection->rollbackTrans();
    }
}

void TestReports::filterGroupTitlesStandOverTheirColumns()
{
    ReportsEnv env(kPortuguese, 0);
    byName<QAction>(env.main.get(), "Filtros2")->trigger();
    QCOMPARE(env.prints, 1);
    const QList<Word> words = pdfWords(env.folder.file(QStringLiteral("print1.pdf")));
    const struct {
        const char *title;
        QStringList columns;
    } groups[] = {{"Diâmetro", {"Externo", "Interno"}}, {"Válvula", {"Anti-Ret", "Alívio"}}};
    for (const auto &g : groups) {
        const QRectF title = phrase(words, {QString::fromUtf8(g.title)});
        const QRectF first = phrase(words, {g.columns.first()}), second = phrase(words, {g.columns.last()});
        QVERIFY(!title.isNull() && !first.isNull() && !second.isNull());
        // Centred over its own two columns: inside them, its middle between them.
        QVERIFY2(title.left() >= first.left() - 1 && title.right() <= second.right() + 1, g.title);
        // The title's centre must fall between the inner edges of its two columns.
        QVERIFY2(title.center().x() > first.right() - 1 && title.center().x() < second.left() + 1, g.title);
    }
    // "Altura" has no title over it.
    const QRectF altura = phrase(words, {QStringLiteral("Altura")});
    const QRectF diametro = phrase(words, {QStringLiteral("Diâmetro")});
    // The title-less column lies wholly to the left of the first group title.
    QVERIFY(altura.right() < diametro.left());
}

// (S, NULL, N), (N, S, N), (S, N, N): one "E" group and one "S" group.
void TestReports::applicationNullCatalogueFlagIsNotS()
{
    ReportsEnv env(kPortuguese, 0);
    const QString app = QStringLiteral(
        "insert into aplic (id, id_lang, marca, modelo, motor, ano, categoria, catalogo, "
        "catalogo2, catalogo3, ar_1) values (?, 0, 'Scania', 'R 440', 'DC13', '2015', 'PE', ?, ?, ?, ?)");
    // QVariant() binds NULL to the second catalogue flag of vehicle 10.
    env.exec(app, {10, "S", QVariant(), "N", "AR100"});
    env.exec(app, {11, "N", "S", "N", "CB200"});
    env.exec(app, {12, "S", "N", "N", "LB300"});
    env.runMenu("Aplicaes3", [&](QWidget *w) {
        choose(w, "cxComboBox1", "Scania");
        click(w, "cxButton1");
    });
    QCOMPARE(env.prints, 1);
    const QStringList lines = env.lastLines();
    // Counts the lines that hold text, each search starting one past the previous hit.
    const auto count = [&](const QString &text) {
        int n = 0;
        for (int at = lineOf(lines, text); at >= 0; at = lineOf(lines, text, at + 1))
            ++n;
        return n;
    };
    // Vehicles 10 and 12 share one "E" header, and vehicle 11 has the only "S" header.
    QCOMPARE(count(QStringLiteral("R 440 DC13 2015 E PE")), 1);
    QCOMPARE(count(QStringLiteral("R 440 DC13 2015 S PE")), 1);
    // Each row under its own group's one header.
    const int e = lineOf(lines, QStringLiteral("R 440 DC13 2015 E PE"));
    const int sg = lineOf(lines, QStringLiteral("R 440 DC13 2015 S PE"));
    const auto under = [&](const char *code, int header, int other) {
        const int at = lineOf(lines, QLatin1String(code));
        return at > header && (other < header || at < other);
    };
    QVERIFY(under("AR100", e, sg));
    QVERIFY(under("LB300", e, sg));
    QVERIFY(under("CB200", sg, e));
}

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
