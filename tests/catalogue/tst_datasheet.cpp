// The filter data sheet on real widgets: header, data, equivalents, the usage windows it opens, and
// its media browser (pictures, sounds and videos, moving round, the player's buttons and errors).
#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QToolButton>

#include "platform/db/ClientDataSet.h"
#include "platform/widgets/MediaPlayer.h"
#include "platform/widgets/MultiImage.h"

#include "catalogue/FilterDataSheet.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/VehicleSheet.h"

#include "tests/catalogue/ConversionFixture.h"

namespace {

// Plays nothing; does what it is told at once and reports what a real engine would.
class FakeEngine : public MediaEngine {
public:
    using MediaEngine::MediaEngine;
    // File name only, without its folder, of the last source given; the tests compare it with bare
    // names such as "som.wav". duration() and hasVideo() both depend on it, and it is empty until
    // a source is set.
    QString source;
    // Starts Stopped. play, pause, stop, setSource and reachEnd change it; the sheet reads it back
    // through state().
    State current = Stopped;
    // The tests write it directly to stand for playback moving on; setPosition also writes it, and
    // setSource puts it back to 0.
    qint64 pos = 0;
    // Ordered log of "play", "pause", "stop" and "seek N"; setSource is not logged. The tests
    // check its last entry, filter it, or clear it before a step to count exactly what that step
    // caused.
    QStringList calls;

    // A new source always starts stopped at position 0. durationChanged(5000) is emitted only for
    // a non-empty name, which is where the 5000 later expected as TrackBar1's maximum comes from.
    void setSource(const QString &file) override
    {
        source = QFileInfo(file).fileName();
        current = Stopped;
        pos = 0;
        if (!file.isEmpty())
            emit durationChanged(5000);
    }
    // play, pause and stop all go through change, so each is logged and each emits stateChanged
    // synchronously.
    void play() override { change(Playing, QStringLiteral("play")); }
    void pause() override { change(Paused, QStringLiteral("pause")); }
    void stop() override { change(Stopped, QStringLiteral("stop")); }
    State state() const override { return current; }
    qint64 position() const override { return pos; }
    // Only records the position and logs it, for example setPosition(3000) adds "seek 3000". No
    // signal is emitted, so a seek alone never changes the player's buttons.
    void setPosition(qint64 ms) override
    {
        pos = ms;
        calls << QStringLiteral("seek %1").arg(ms);
    }
    // Any set source is reported as 5000 ms long; with no source the length is 0.
    qint64 duration() const override { return source.isEmpty() ? 0 : 5000; }
    // The suffix test is case-sensitive, so only a lower-case ".avi" counts as video.
    bool hasVideo() const override { return source.endsWith(QLatin1String(".avi")); }
    // The returned widget is parented to parent, so it is freed together with it.
    QWidget *createVideoOutput(QWidget *parent) override { return new QWidget(parent); }

    // Stopped at the end, where a real engine's position stays.
    void reachEnd()
    {
        // State and position are both set before any signal, so a handler of either signal already
        // sees Stopped at 5000.
        current = Stopped;
        pos = 5000;
        // stateChanged comes before finished, the same order in which the sheet gets them from
        // change() during normal play.
        emit stateChanged();
        emit finished();
    }

private:
    // The call is logged before the state changes, so the log keeps the order of the requests even
    // if a stateChanged handler calls back into the engine.
    void change(State s, const QString &call)
    {
        calls << call;
        current = s;
        emit stateChanged();
    }
};

// A 1 x 1 red GIF: Qt reads GIF files but does not write them.
const QByteArray kRedGif =
    QByteArray::fromHex("47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b");

// The four conversion fields and the optional engine are all set before FormActivate is called.
// Without an engine the player keeps the one it already has, which is what the real-player tests
// use. A failed expose only warns, leaving the caller's own checks to fail.
TFormConsultaConversao2 *openSheet(QWidget *owner, const QString &oem, const QString &num, const QString &kvo,
                                   const QString &tipo = QString(), FakeEngine *engine = nullptr)
{
    auto *sheet = new TFormConsultaConversao2;
    sheet->ConvOem = oem;
    sheet->ConvNumOem = num;
    sheet->ConvNumKvo = kvo;
    sheet->ConvTipo = tipo;
    if (engine)
        sheet->MediaPlayer1->setEngine(engine);
    sheet->FormActivate();
    ChildWindows::ShowOwnedChild(owner, sheet);
    if (!QTest::qWaitForWindowExposed(sheet))
        qWarning("the sheet was not shown");
    return sheet;
}

// Base name only, so expectations like "a.gif" hold whatever folder the fixture uses.
QString shownFile(TFormConsultaConversao2 *sheet)
{
    return QFileInfo(sheet->PMultiImage1->fileName()).fileName();
}

// Display text of column c for every top-level row, in the model's own order. A model with no rows
// gives an empty list.
QStringList column(const QAbstractItemModel *m, int c)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

// Visible relative to its own top-level window, so a widget inside a hidden panel counts as not
// shown, whether or not the window itself is on screen yet.
bool shown(QWidget *w)
{
    return w->isVisibleTo(w->window());
}

// A painted frame: more than black, the colour the video is framed in.
bool showsAFrame(const QImage &image)
{
    // Samples every fourth pixel in each direction and counts the samples whose grey level is
    // above 40.
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            lit += qGray(image.pixel(x, y)) > 40;
    // Each sample stands for a 4 x 4 block, so lit * 16 estimates the lit area, and more than a
    // tenth of the image must be lit. For 320 x 240, the 4800 samples need more than 480 lit ones
    // (lit * 16 > 7680).
    return lit * 16 > image.width() * image.height() / 10;
}

// How far the shown picture is from the reference in the band of the frame given by rows
// (fractions of its height): the largest mean difference of a channel over any of 16 column
// strips, 0 to 255. The strips keep a missing colour bar from hiding in a whole-frame mean.
int stripDifference(const QImage &shown, const QImage &reference, qreal top, qreal bottom)
{
    // Both images are made RGB32 at the shown image's size, so every pixel pairs one to one. The
    // reference is stretched, ignoring its aspect, because the caller has already cut the shown
    // image to the reference's proportions.
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    // The fractions are truncated to rows. For a height of 240, top 0.05 and bottom 0.35 give rows
    // 12 up to 83; bottom is exclusive.
    const int y0 = int(a.height() * top);
    const int y1 = int(a.height() * bottom);
    int worst = 0;
    for (int strip = 0; strip < 16; ++strip) {
        // Integer bounds tile the width exactly, with strips differing by at most one column. For
        // a width of 100, strip 0 covers x 0 to 5 and strip 1 covers x 6 to 11.
        const int x0 = a.width() * strip / 16;
        const int x1 = a.width() * (strip + 1) / 16;
        qint64 sum = 0;
        qint64 n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                // Adds the absolute difference of each channel. n counts channels, not pixels, so
                // sum / n is the mean difference per channel, from 0 to 255.
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
                n += 3;
            }
        // An empty strip or band (width under 16, or y0 equal to y1) has n of 0 and is skipped,
        // which avoids dividing by zero; if every strip is empty the result is 0.
        if (n)
            worst = std::max(worst, int(sum / n));
    }
    // The worst strip decides the result. One strip off by 30 in every channel, with the other 15
    // matching, gives 30, where a whole-frame mean would be about 2.
    return worst;
}

} // namespace

// Each test builds its own ConversionEnv and opens its sheets with no owner; the data-driven tests
// run once per row of their _data function.
class TestDataSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, so any path that leaves an
    // override cursor set fails the test it happened in.
    void cleanup() { QVERIFY(!QApplication::overrideCursor()); }

    // Label2 is the number, " - ", then the maker with a trailing space, with "OEM " put before
    // the maker when tipo is "*". Only the owner's own maker hides the equivalent line, and only
    // the Mann row has no original number.
    void header_data()
    {
        QTest::addColumn<QString>("oem");
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("kvo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<bool>("equivalent");
        QTest::addColumn<QString>("original");
        QTest::newRow("maker's number") << "Fiat"
                                        << "46759541"
                                        << "AR100"
                                        << ""
                                        << "46759541 - Fiat " << true << "C 2774";
        QTest::newRow("OEM part") << "Fiat"
                                  << "46759542"
                                  << "AR100"
                                  << "*"
                                  << "46759542 - OEM Fiat " << true << "C 2774";
        QTest::newRow("owner's own number") << "Kestor"
                                            << "KS 100"
                                            << "AR100"
                                            << ""
                                            << "KS 100 - Kestor " << false << "C 2774";
        QTest::newRow("no original number") << "Mann"
                                            << "W 950"
                                            << "CB200"
                                            << ""
                                            << "W 950 - Mann " << true << "";
    }

    // The window title and its fixed size are checked first. After that, the equivalent labels
    // (Label3, Label1) and the original labels (Label4, Label6) are checked in pairs, each pair
    // shown or hidden together.
    void header()
    {
        QFETCH(QString, oem);
        QFETCH(QString, num);
        QFETCH(QString, kvo);
        QFETCH(QString, tipo);
        QFETCH(QString, label2);
        QFETCH(bool, equivalent);
        QFETCH(QString, original);
        ConversionEnv env;
        TFormConsultaConversao2 *sheet = openSheet(nullptr, oem, num, kvo, tipo);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Consulta de Conversões - Filtro"));
        QCOMPARE(sheet->size(), QSize(691, 581));
        QCOMPARE(byName<QLabel>(sheet, "Label2")->text(), label2);
        QVERIFY(shown(byName<QLabel>(sheet, "Label2")));
        QCOMPARE(shown(byName<QLabel>(sheet, "Label3")), equivalent);
        QCOMPARE(shown(byName<QLabel>(sheet, "Label1")), equivalent);
        if (equivalent) {
            QCOMPARE(byName<QLabel>(sheet, "Label3")->text(), QStringLiteral("O equivalente \"Ombrix\" é "));
            QCOMPARE(byName<QLabel>(sheet, "Label1")->text(), kvo);
        }
        QCOMPARE(shown(byName<QLabel>(sheet, "Label4")), !original.isEmpty());
        QCOMPARE(shown(byName<QLabel>(sheet, "Label6")), !original.isEmpty());
        if (!original.isEmpty())
            QCOMPARE(byName<QLabel>(sheet, "Label6")->text(), original);
    }

    // The first sheet shows every data field of AR100. The second, for CB200, shows an empty
    // application, the yes and no values swapped, and Button1 disabled, while the first sheet is
    // still open.
    void filterData()
    {
        ConversionEnv env;
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        const QObject *ui = sheet;
        QCOMPARE((QStringList {byName<QLineEdit>(ui, "edtPecas")->text(), byName<QLineEdit>(ui, "edtPreco")->text(),
                               byName<QLineEdit>(ui, "edtAplic1")->text(), byName<QLineEdit>(ui, "edtAplic2")->text(),
                               byName<QLineEdit>(ui, "edtFuncao")->text(), byName<QLineEdit>(ui, "edtElemento")->text(),
                               byName<QLineEdit>(ui, "edtAltura")->text(), byName<QLineEdit>(ui, "edtDiaEXT")->text(),
                               byName<QLineEdit>(ui, "edtDiaINT")->text(), byName<QLineEdit>(ui, "edtRosca")->text(),
                               byName<QLineEdit>(ui, "edtOBS1")->text(), byName<QLineEdit>(ui, "edtOBS2")->text()}),
                 (QStringList {"12", "45,00", "Ar primário", "Ar secundário", "Ar", "Papel", "200", "150", "80", "M20",
                               "Obs 1", "Obs 2"}));
        // Only "S" is yes; the accelerator mark of the captions does not show.
        QCOMPARE(byName<QLineEdit>(ui, "LblEdit1")->text(), QStringLiteral("Sim"));
        QCOMPARE(byName<QLineEdit>(ui, "LblEdit2")->text(), QStringLiteral("Não"));
        QVERIFY(byName<QPushButton>(ui, "Button1")->isEnabled());
        QCOMPARE(byName<QLabel>(ui, "el_LblEdit1")->text(), QStringLiteral("Válvula Anti-retorno:"));
        QCOMPARE(byName<QLabel>(ui, "Panel7")->text(), QStringLiteral("Dados técnicos"));

        // Both sheets are alive at once, so these checks also show that one sheet's values do not
        // leak into the other.
        TFormConsultaConversao2 *other =
            openSheet(nullptr, QStringLiteral("Mann"), QStringLiteral("W 950"), QStringLiteral("CB200"));
        QCOMPARE(byName<QLineEdit>(other, "edtAplic1")->text(), QString());
        QCOMPARE(byName<QLineEdit>(other, "LblEdit1")->text(), QStringLiteral("Não"));
        QCOMPARE(byName<QLineEdit>(other, "LblEdit2")->text(), QStringLiteral("Sim"));
        // Button1 is what opens a usage window (see usageWindows), and CB200 has no usage
        // position, so it is disabled.
        QVERIFY(!byName<QPushButton>(other, "Button1")->isEnabled());
    }

    // The eight shared numbers carry accents, Cyrillic, a non-ASCII K, quotes and wildcard or
    // bracket characters, and all must be listed exactly as stored. The rows show that the sheet's
    // own conversion is dropped however its maker is cased, that it is kept for an owner's
    // conversion, and that Mann has no equivalents.
    void equivalents_data()
    {
        QTest::addColumn<QString>("oem");
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("kvo");
        QTest::addColumn<QStringList>("numbers");
        const QStringList others = {"030129620", "F 026 400 133",  "ÄBC-ÇÃO 1", "\u212A99",
                                    "MA_1%X",    "O'REILLY \"7\"", "ЖЁ-55",     "[A]*?"};
        QTest::newRow("neither the conversion nor any owner's row") << "Fiat"
                                                                    << "46759541"
                                                                    << "AR100" << (others + QStringList {"46759542"});
        QTest::newRow("the conversion in another letter case") << "FIAT"
                                                               << "46759541"
                                                               << "AR100" << (others + QStringList {"46759542"});
        QTest::newRow("an owner's conversion") << "Kestor"
                                               << "KS 100"
                                               << "AR100" << (others + QStringList {"46759541", "46759542"});
        QTest::newRow("none") << "Mann"
                              << "W 950"
                              << "CB200" << QStringList {};
    }

    // Both lists are sorted before comparing, so only the set of numbers is checked here; the
    // grid's own order is checked separately through its first maker. The tester reports any model
    // rule broken while the function runs as a Qt Test failure.
    void equivalents()
    {
        QFETCH(QString, oem);
        QFETCH(QString, num);
        QFETCH(QString, kvo);
        QFETCH(QStringList, numbers);
        ConversionEnv env;
        TFormConsultaConversao2 *sheet = openSheet(nullptr, oem, num, kvo);
        QTableView *grid = byName<QTableView>(sheet, "DBGrid1");
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList listed = column(grid->model(), 1);
        listed.sort();
        numbers.sort();
        QCOMPARE(listed, numbers);
        // No row from the owner's maker may appear, whatever its letter case.
        for (const QString &maker : column(grid->model(), 0))
            QVERIFY(maker.compare(QLatin1String("kestor"), Qt::CaseInsensitive) != 0);
        // The grid and its count label show only when there are numbers, and Label5 only when
        // there are none.
        QCOMPARE(shown(grid), !numbers.isEmpty());
        QCOMPARE(shown(byName<QLabel>(sheet, "AHMLabel2")), !numbers.isEmpty());
        QCOMPARE(shown(sheet->Label5), numbers.isEmpty());
        if (numbers.isEmpty()) {
            QCOMPARE(byName<QLabel>(sheet, "PanelEquivalentes")->text(),
                     QStringLiteral("NÃO HÁ NÚMEROS EQUIVALENTES\n"));
            QCOMPARE(sheet->Label5->text(), QStringLiteral("EM OUTROS FABRICANTES / OEM"));
            QCOMPARE(byName<QLabel>(sheet, "PanelEquivalentes")->palette().color(QPalette::WindowText),
                     QColor(Qt::red));
            QVERIFY(byName<QLabel>(sheet, "PanelEquivalentes")->font().bold());
        } else {
            QCOMPARE(byName<QLabel>(sheet, "AHMLabel2")->text(),
                     QStringLiteral("Números equivalentes: %1").arg(numbers.size()));
            QCOMPARE((QStringList {grid->model()->headerData(0, Qt::Horizontal).toString(),
                                   grid->model()->headerData(1, Qt::Horizontal).toString(),
                                   grid->model()->headerData(2, Qt::Horizontal).toString()}),
                     (QStringList {"Fabricante", "Número original", "Preço"}));
            QCOMPARE(grid->model()->columnCount(), 3);
            // This checks the grid's own row order, which the sorted comparison above does not.
            QCOMPARE(column(grid->model(), 0).first(), QStringLiteral("Aspas"));
        }
    }

    // The closer exists before the sheet opens, so the message raised while FormActivate runs is
    // caught and recorded. The header is still filled from the inputs, while the data stays empty
    // and neither usage nor equivalents are offered.
    void filterMissingInTheLanguage()
    {
        ConversionEnv env;
        ModalCatcher closer;
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fram"), QStringLiteral("PH 123"), QStringLiteral("LB300"));
        QCOMPARE(closer.texts, QStringList {"Filtro LB300 não encontrado no catálogo."});
        QCOMPARE(byName<QLineEdit>(sheet, "edtPecas")->text(), QString());
        QCOMPARE(byName<QLabel>(sheet, "Label2")->text(), QStringLiteral("PH 123 - Fram "));
        QVERIFY(!byName<QPushButton>(sheet, "Button1")->isEnabled());
        QVERIFY(!shown(byName<QTableView>(sheet, "DBGrid1")));
    }

    // The extra conversion gives CB200 one equivalent row, so the second sheet's grid is shown and
    // can be clicked later.
    void usageWindows()
    {
        ConversionEnv env;
        env.addConversion(QStringLiteral("Outro"), QStringLiteral("X1"), QStringLiteral("CB200"));
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        // Three ways of opening a usage window in turn: the button, Return on row 2, and a
        // double-click on row 0.
        QTest::mouseClick(byName<QPushButton>(sheet, "Button1"), Qt::LeftButton);
        QTableView *grid = byName<QTableView>(sheet, "DBGrid1");
        grid->setCurrentIndex(grid->model()->index(2, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
        // The single click only selects the cell; the count of 3 below proves that it opens
        // nothing by itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        const QList<TFormConsultaConversao3 *> usage = env.windows<TFormConsultaConversao3>();
        // One window from each of the button, Return and the double-click.
        QCOMPARE(usage.size(), 3);
        for (TFormConsultaConversao3 *u : usage) {
            // Always the sheet's own filter, never the equivalent's.
            QCOMPARE(u->FilterCode, QStringLiteral("AR100"));
            QCOMPARE(u->Aplic1Column, QStringLiteral("AR_1"));
            QCOMPARE(u->Aplic2Column, QStringLiteral("AR_2"));
        }

        // A filter of no known position: nothing opens.
        TFormConsultaConversao2 *other =
            openSheet(nullptr, QStringLiteral("Mann"), QStringLiteral("W 950"), QStringLiteral("CB200"));
        QVERIFY(shown(byName<QTableView>(other, "DBGrid1")));
        QTest::keyClick(byName<QTableView>(other, "DBGrid1"), Qt::Key_Return);
        const QPoint otherCell = byName<QTableView>(other, "DBGrid1")
                                     ->visualRect(byName<QTableView>(other, "DBGrid1")->model()->index(0, 0))
                                     .center();
        QTest::mouseClick(byName<QTableView>(other, "DBGrid1")->viewport(), Qt::LeftButton, Qt::NoModifier, otherCell);
        QTest::mouseDClick(byName<QTableView>(other, "DBGrid1")->viewport(), Qt::LeftButton, Qt::NoModifier, otherCell);
        // Return, click and double-click on the CB200 sheet left the count unchanged.
        QCOMPARE(env.windows<TFormConsultaConversao3>().size(), 3);

        // Closing the sheet frees the usage windows opened from it.
        QList<QPointer<TFormConsultaConversao3>> watched;
        // QPointer turns null when its window is destroyed, so it can be checked after the sheet
        // closes without touching freed memory.
        for (TFormConsultaConversao3 *u : usage)
            watched << u;
        // Escape on the grid closes the sheet. QTRY waits for the deferred deletion of the windows
        // owned by it.
        QTest::keyClick(byName<QTableView>(sheet, "DBGrid1"), Qt::Key_Escape);
        QTRY_VERIFY(std::all_of(watched.cbegin(), watched.cend(), [](const auto &p) { return p.isNull(); }));
        // Only the second sheet is left; the first one is gone together with its usage windows.
        QCOMPARE(env.windows<TFormConsultaConversao2>(), QList<TFormConsultaConversao2 *> {other});
    }

    // The sheet's own accelerator wins over the main menu's mnemonic while the sheet is active.
    void acceleratorWinsOverMenuMnemonic()
    {
        // Qt warns about an ambiguous shortcut when two widgets claim the same key, and that
        // warning now fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous")));
        ConversionEnv env;
        env.main->activateWindow();
        // The main window is made active first, so its menu mnemonic is live when the sheet opens.
        QVERIFY(QTest::qWaitForWindowActive(env.main.get()));
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        auto *button = byName<QPushButton>(sheet, "Button1");
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        // Precondition for the test to mean anything: the button and the menu really share the
        // same mnemonic key.
        QCOMPARE(key, QKeySequence::mnemonic(byName<QMenu>(env.main, "Sistama1")->title()));
        QTest::keyClick(byName<QTableView>(sheet, "DBGrid1"), key[0].key(), key[0].keyboardModifiers());
        // No menu popped up, and exactly one usage window opened, so the key reached only the
        // sheet's button.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(env.windows<TFormConsultaConversao3>().size(), 1);
    }

    void mediaBrowser()
    {
        // Six item names in this order; missing.png is never written, and it still counts towards
        // "de 6".
        ConversionEnv env({"a.jpg", "b.png", "missing.png", "som.wav", "SOM2.WAV", "video.avi"});
        QImage green(40, 30, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(env.picture(QStringLiteral("a.jpg"))));
        QVERIFY(green.save(env.picture(QStringLiteral("b.png"))));
        env.folder.writeRaw(QStringLiteral("Imagens/a.gif"), kRedGif);
        // The same sound file is stored under a lower-case and an upper-case suffix, which the
        // browser treats differently.
        for (const char *name : {"som.wav", "SOM2.WAV"})
            QVERIFY(QFile::copy(conversionfixture::sourceFile(QStringLiteral("dist/media/Quilvesta_Som.wav")),
                                env.picture(QLatin1String(name))));
        QVERIFY(QFile::copy(conversionfixture::sourceFile(QStringLiteral("dist/media/Quilvesta_Video.avi")),
                            env.picture(QStringLiteral("video.avi"))));

        auto *engine = new FakeEngine;
        TFormConsultaConversao2 *sheet = openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"),
                                                   QStringLiteral("AR100"), QString(), engine);
        const QObject *ui = sheet;
        // The counter's first text has no leading space; every text set by moving round has one.
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral("Imagem 1 de 6"));
        for (QToolButton *b : {byName<QToolButton>(ui, "SpeedButton1"), byName<QToolButton>(ui, "SpeedButton2"),
                               byName<QToolButton>(ui, "SpeedButton3"), byName<QToolButton>(ui, "SpeedButton4")})
            QVERIFY(shown(b));
        // The first item is shown once the window has painted; ".jpg" comes from the ".gif" beside it.
        QTRY_COMPARE(shownFile(sheet), QStringLiteral("a.gif"));
        // A red top-left pixel proves the GIF was decoded, not the green JPEG.
        QCOMPARE(sheet->PMultiImage1->image().pixelColor(0, 0), QColor(Qt::red));

        // SpeedButton1 steps forward; the third item, missing.png, falls back to the default
        // picture.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 2 de 6"));
        QCOMPARE(shownFile(sheet), QStringLiteral("b.png"));
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(shownFile(sheet), QStringLiteral("Quilvesta_Padrao.jpg"));

        // A sound: its icon and caption, the player with only Play enabled, the track bar.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 4 de 6"));
        // The sound goes to the engine, not to the picture, and the picture is hidden while the
        // player shows.
        QCOMPARE(engine->source, QStringLiteral("som.wav"));
        QVERIFY(shown(sheet->ImageSound));
        QVERIFY(!shown(sheet->ImageMovie));
        QCOMPARE(byName<QLabel>(ui, "Panel5")->text(), QStringLiteral("Som"));
        QVERIFY(!shown(sheet->PMultiImage1));
        QVERIFY(shown(sheet->MediaPlayer1));
        QVERIFY(shown(byName<QSlider>(ui, "TrackBar1")));
        QCOMPARE(byName<QSlider>(ui, "TrackBar1")->maximum(), 5000);
        // Freshly loaded and stopped, only Play is offered.
        QCOMPARE(sheet->MediaPlayer1->enabledButtons(), MediaPlayer::Buttons(MediaPlayer::btPlay));

        // Playing, the timer following the position, pausing, seeking, the end.
        QTest::mouseClick(sheet->MediaPlayer1->button(MediaPlayer::btPlay), Qt::LeftButton);
        QVERIFY(sheet->Timer1->isActive());
        QCOMPARE(sheet->Timer1->interval(), 100);
        QCOMPARE(sheet->MediaPlayer1->enabledButtons(), MediaPlayer::btPause | MediaPlayer::btStop);
        // Position moved by hand: the 100 ms timer must carry it to the track bar without the bar
        // echoing a seek back to the engine.
        engine->pos = 1200;
        QTRY_COMPARE(byName<QSlider>(ui, "TrackBar1")->value(), 1200);
        QVERIFY(!engine->calls.join(QLatin1Char(',')).contains(QLatin1String("seek")));
        QTest::mouseClick(sheet->MediaPlayer1->button(MediaPlayer::btPause), Qt::LeftButton);
        QVERIFY(!sheet->Timer1->isActive());
        QCOMPARE(sheet->MediaPlayer1->enabledButtons(), MediaPlayer::Buttons(MediaPlayer::btPlay));
        // Moving the bar while paused seeks the engine to that value.
        byName<QSlider>(ui, "TrackBar1")->setValue(3000);
        QCOMPARE(engine->calls.last(), QStringLiteral("seek 3000"));
        QTest::mouseClick(sheet->MediaPlayer1->button(MediaPlayer::btPlay), Qt::LeftButton);
        // At the end the bar returns to 0, and only Play is offered again.
        engine->reachEnd();
        QCOMPARE(byName<QSlider>(ui, "TrackBar1")->value(), 0);
        QCOMPARE(sheet->MediaPlayer1->enabledButtons(), MediaPlayer::Buttons(MediaPlayer::btPlay));

        // An upper-case ".WAV" is a picture that cannot be read: the default picture, no player.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        // Leaving the sound stops the engine before SOM2.WAV is handled as a picture.
        QCOMPARE(engine->calls.last(), QStringLiteral("stop"));
        QCOMPARE(shownFile(sheet), QStringLiteral("Quilvesta_Padrao.jpg"));
        QVERIFY(shown(sheet->PMultiImage1));
        QVERIFY(!shown(sheet->MediaPlayer1));
        QVERIFY(!shown(sheet->ImageSound));
        QVERIFY(!shown(byName<QSlider>(ui, "TrackBar1")));
        QCOMPARE(byName<QLabel>(ui, "Panel5")->text(), QString());

        // A video whose contents the player cannot read: the default picture in its place.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(engine->source, QStringLiteral("video.avi"));
        QVERIFY(shown(sheet->ImageMovie));
        QCOMPARE(byName<QLabel>(ui, "Panel5")->text(), QStringLiteral("Vídeo"));
        // The video area is inset by 6 pixels on every side of Panel5's contents. Contents of 300
        // x 200 give QRect(6, 6, 288, 188).
        QCOMPARE(sheet->MediaPlayer1->displayRect(),
                 QRect(6, 6, byName<QLabel>(ui, "Panel5")->contentsRect().width() - 12,
                       byName<QLabel>(ui, "Panel5")->contentsRect().height() - 12));
        // The error is emitted by hand; QTRY allows the sheet to handle it later instead of at
        // once.
        emit engine->errorOccurred(QStringLiteral("codec missing"));
        QTRY_VERIFY(shown(sheet->PMultiImage1));
        QVERIFY(!shown(sheet->MediaPlayer1));
        QVERIFY(!shown(sheet->ImageMovie));
        QCOMPARE(shownFile(sheet), QStringLiteral("Quilvesta_Padrao.jpg"));

        // Round the ends, and straight to them.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 1 de 6"));
        QCOMPARE(shownFile(sheet), QStringLiteral("a.gif"));
        // Backward from item 1 wraps to item 6, then goes on to 5. SpeedButton3 jumps to the first
        // item and SpeedButton4 to the last.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton2"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 6 de 6"));
        QCOMPARE(engine->source, QStringLiteral("video.avi"));
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton2"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 5 de 6"));
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton3"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 1 de 6"));
        QCOMPARE(shownFile(sheet), QStringLiteral("a.gif"));
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton4"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 6 de 6"));
        // Back one and forward one from the last item returns to it.
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton2"), Qt::LeftButton);
        QTest::mouseClick(byName<QToolButton>(ui, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(byName<QLabel>(ui, "Panel8")->text(), QStringLiteral(" Imagem 6 de 6"));

        // Closing stops the player.
        engine->calls.clear();
        QPointer<TFormConsultaConversao2> gone(sheet);
        QTest::mouseClick(byName<QPushButton>(ui, "Button2"), Qt::LeftButton);
        QCOMPARE(engine->calls, QStringList {"stop"});
        QTRY_VERIFY(gone.isNull());
    }

    // Five plays in a row, each to its end: every one starts at the beginning, and at the end
    // the track bar is at 0, only Play is enabled and nothing follows the player any more.
    void playsAgainToTheEnd()
    {
        // The sound is the only item, so it is loaded and shown as soon as the sheet opens.
        ConversionEnv env({"som.wav"});
        QVERIFY(QFile::copy(conversionfixture::sourceFile(QStringLiteral("dist/media/Quilvesta_Som.wav")),
                            env.picture(QStringLiteral("som.wav"))));
        auto *engine = new FakeEngine;
        TFormConsultaConversao2 *sheet = openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"),
                                                   QStringLiteral("AR100"), QString(), engine);
        MediaPlayer *player = sheet->MediaPlayer1;
        auto *bar = byName<QSlider>(sheet, "TrackBar1");
        QTRY_VERIFY(shown(player));
        for (int play = 1; play <= 5; ++play) {
            // The first pass starts at 0 because of setSource; each later pass does because of the
            // previous end's seek 0.
            QCOMPARE(engine->pos, 0);
            QTest::mouseClick(player->button(MediaPlayer::btPlay), Qt::LeftButton);
            QCOMPARE(player->enabledButtons(), MediaPlayer::btPause | MediaPlayer::btStop);
            engine->pos = 2500;
            QTRY_COMPARE(bar->value(), 2500);
            engine->reachEnd();
            QCOMPARE(bar->value(), 0);
            QCOMPARE(player->enabledButtons(), MediaPlayer::Buttons(MediaPlayer::btPlay));
            QVERIFY(!sheet->Timer1->isActive());
            // Each end seeks the engine to 0, which is how the next play starts at the beginning.
            QCOMPARE(engine->calls.last(), QStringLiteral("seek 0"));
            // A tick of the timer that was due cannot send the player back to the end.
            QVERIFY(QMetaObject::invokeMethod(sheet, "Timer1Timer"));
            QCOMPARE(engine->calls.last(), QStringLiteral("seek 0"));
            QCOMPARE(engine->pos, 0);
        }
        QCOMPARE(engine->calls.filter(QStringLiteral("play")).size(), 5);
        // Exactly five seeks, all to 0, so the timer's following of the position never seeked at
        // all.
        QCOMPARE(engine->calls.filter(QStringLiteral("seek")), QStringList(5, QStringLiteral("seek 0")));
    }

    // The same with QtMultimedia itself, whether the machine has a sound device or not: each
    // play of the sound and of the video starts at the beginning and ends as one that played.
    // The end is brought near: paused just after the start and moved close to it.
    void realPlayerPlaysAgain_data()
    {
        // Paths relative to the source tree; the item's name keeps the four-character suffix,
        // which gives "media.wav" or "media.avi".
        QTest::addColumn<QString>("file");
        QTest::newRow("sound") << "dist/media/Quilvesta_Som.wav";
        QTest::newRow("video") << "dist/media/Quilvesta_Video.avi";
    }
    void realPlayerPlaysAgain()
    {
        QFETCH(QString, file);
        const QString name = QStringLiteral("media") + file.right(4);
        ConversionEnv env({name});
        QVERIFY(QFile::copy(conversionfixture::sourceFile(file), env.picture(name)));
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        MediaPlayer *player = sheet->MediaPlayer1;
        auto *bar = byName<QSlider>(sheet, "TrackBar1");
        QTRY_VERIFY(player->isOpen() && shown(player));
        // A length of more than a second is needed for the jump to 300 ms before the end to land
        // inside the file.
        QTRY_VERIFY_WITH_TIMEOUT(player->length() > 1000, 5000);
        // A finished play as the user sees it: stopped mode, only Play enabled, and no timer
        // following the position.
        const auto ended = [&] {
            return player->mode() == MediaPlayer::mpStopped
                   && player->enabledButtons() == MediaPlayer::Buttons(MediaPlayer::btPlay)
                   && !sheet->Timer1->isActive();
        };
        for (int play = 1; play <= 5; ++play) {
            // Every play must begin within 200 ms of the start.
            QVERIFY2(player->position() < 200, qPrintable(QString::number(player->position())));
            QTest::mouseClick(player->button(MediaPlayer::btPlay), Qt::LeftButton);
            // When the click does not reach the playing mode (for example, with no sound device),
            // the code goes straight to waiting for the ended state.
            if (player->mode() == MediaPlayer::mpPlaying) {
                QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0 || ended(), 5000);
                if (!ended()) {
                    QTest::mouseClick(player->button(MediaPlayer::btPause), Qt::LeftButton);
                    // While paused, the bar jumps to 300 ms before the end; the next check waits
                    // until the player is within 400 ms of it, and playing then runs out quickly.
                    bar->setValue(int(player->length()) - 300);
                    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= player->length() - 400, 5000);
                    QTest::mouseClick(player->button(MediaPlayer::btPlay), Qt::LeftButton);
                }
            }
            QTRY_VERIFY_WITH_TIMEOUT(ended(), 5000);
            QCOMPARE(bar->value(), 0);
            // The bar is 0 as soon as play has ended, while the player's own position may take up
            // to 3 s to come back near the start.
            QTRY_VERIFY_WITH_TIMEOUT(player->position() < 200, 3000);
            QVERIFY(shown(player));
        }
    }

    // With no media the counter is empty. The upper-case row shows that the GIF beside a picture
    // is used only for a lower-case ".jpg". The "../fora.png" name points to a file that exists,
    // but outside the picture folder.
    void fewItems_data()
    {
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("shownFile");
        QTest::newRow("none") << QStringList {} << ""
                              << "";
        QTest::newRow("one, missing") << QStringList {"missing.jpg"} << "Imagem 1 de 1"
                                      << "Quilvesta_Padrao.jpg";
        QTest::newRow("upper-case .JPG is never replaced") << QStringList {"c.JPG"} << "Imagem 1 de 1"
                                                           << "c.JPG";
        QTest::newRow("name leaving the picture folder is not opened") << QStringList {"../fora.png"} << "Imagem 1 de 1"
                                                                       << "Quilvesta_Padrao.jpg";
    }

    // Every row writes the same files, so only the media list decides what the sheet finds. With
    // one item or none, the navigation buttons and the player stay hidden.
    void fewItems()
    {
        QFETCH(QStringList, media);
        QFETCH(QString, counter);
        QFETCH(QString, shownFile);
        ConversionEnv env(media);
        QImage green(40, 30, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(env.picture(QStringLiteral("c.JPG")), "JPG"));
        QVERIFY(green.save(env.folder.file(QStringLiteral("fora.png"))));
        env.folder.writeRaw(QStringLiteral("Imagens/c.gif"), kRedGif);
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        QCOMPARE(byName<QLabel>(sheet, "Panel8")->text(), counter);
        for (QToolButton *b : {byName<QToolButton>(sheet, "SpeedButton1"), byName<QToolButton>(sheet, "SpeedButton2"),
                               byName<QToolButton>(sheet, "SpeedButton3"), byName<QToolButton>(sheet, "SpeedButton4")})
            QVERIFY(!shown(b));
        QVERIFY(!shown(sheet->MediaPlayer1));
        // With nothing to show there is no state to wait for, so a short fixed wait gives any late
        // load a chance to show up.
        if (media.isEmpty()) {
            QTest::qWait(20);
            QVERIFY(sheet->PMultiImage1->isEmpty());
        } else {
            // The local shownFile string hides the helper of the same name, hence the :: prefix.
            QTRY_COMPARE(::shownFile(sheet), shownFile);
        }

        // Full screen shows the picture there is, and nothing when there is none.
        ModalCatcher closer;
        QTest::mouseClick(sheet->PMultiImage1, Qt::LeftButton);
        QCOMPARE(closer.classes, media.isEmpty() ? QStringList {} : QStringList {"TFullSlide"});
    }

    // With QtMultimedia itself, whatever sound device the machine has or lacks: a damaged sound
    // file ends in the default picture; a real sound and video play and stop; the sheet goes on.
    void realPlayer()
    {
        ConversionEnv env({"ruim.wav", "som.wav", "video.avi"});
        // The explicit length of 24 keeps the embedded zero bytes; the file has a RIFF/WAVE header
        // followed by junk.
        env.folder.writeRaw(QStringLiteral("Imagens/ruim.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
        QVERIFY(QFile::copy(conversionfixture::sourceFile(QStringLiteral("dist/media/Quilvesta_Som.wav")),
                            env.picture(QStringLiteral("som.wav"))));
        QVERIFY(QFile::copy(conversionfixture::sourceFile(QStringLiteral("dist/media/Quilvesta_Video.avi")),
                            env.picture(QStringLiteral("video.avi"))));
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        MediaPlayer *player = sheet->MediaPlayer1;
        QTRY_VERIFY(player->isOpen());
        // Some systems find the damage only when playing starts.
        if (shown(player))
            QTest::mouseClick(player->button(MediaPlayer::btPlay), Qt::LeftButton);
        // However the damage is found, the sheet ends on the default picture with the player
        // hidden.
        QTRY_VERIFY_WITH_TIMEOUT(shown(sheet->PMultiImage1) && !shown(player), 3000);
        QCOMPARE(shownFile(sheet), QStringLiteral("Quilvesta_Padrao.jpg"));

        for (const char *name : {"som.wav", "video.avi"}) {
            QTest::mouseClick(byName<QToolButton>(sheet, "SpeedButton1"), Qt::LeftButton);
            // The first item was the damaged sound, so one step forward loads som.wav and the next
            // one video.avi.
            QCOMPARE(QFileInfo(player->fileName()).fileName(), QLatin1String(name));
            QVERIFY(shown(player));
            QTest::mouseClick(player->button(MediaPlayer::btPlay), Qt::LeftButton);
            // Where the system reads the video, its frames show in the picture's place.
            if (QLatin1String(name) == QLatin1String("video.avi")
                && QTest::qWaitFor([player] { return player->engine() && player->engine()->hasVideo(); }, 2000)) {
                auto *video = sheet->findChild<QWidget *>(QStringLiteral("VideoOutput"));
                QVERIFY(video);
                QTRY_VERIFY_WITH_TIMEOUT(video->isVisible() && showsAFrame(video->grab().toImage()), 3000);
            }
            QTest::qWait(150);
            // Stopped only while the player is still shown with Stop enabled, since the file may
            // already have ended or failed.
            if (shown(player) && player->button(MediaPlayer::btStop)->isEnabled())
                QTest::mouseClick(player->button(MediaPlayer::btStop), Qt::LeftButton);
            // Either the player is back to Play only, or the sheet has fallen back to the picture.
            QVERIFY(shown(player) ? player->enabledButtons() == MediaPlayer::Buttons(MediaPlayer::btPlay)
                                  : shown(sheet->PMultiImage1));
        }
        QPointer<TFormConsultaConversao2> gone(sheet);
        QTest::mouseClick(byName<QPushButton>(sheet, "Button2"), Qt::LeftButton);
        QTRY_VERIFY(gone.isNull());
    }

    // The video's pictures in the file's own colours: the bars of the sample video against
    // its first frame as FFmpeg extracts it (ffmpeg -i Quilvesta_Video.avi -frames:v 1).
    void videoShowsTheFilesOwnColours()
    {
        // The single video is loaded as soon as the sheet opens.
        ConversionEnv env({"video.avi"});
        QVERIFY(QFile::copy(conversionfixture::sourceFile(QStringLiteral("dist/media/Quilvesta_Video.avi")),
                            env.picture(QStringLiteral("video.avi"))));
        const QImage reference(conversionfixture::sourceFile(
            QStringLiteral("tests/platform/widgets/data/Quilvesta_Video_first_frame.png")));
        QVERIFY(!reference.isNull());
        TFormConsultaConversao2 *sheet =
            openSheet(nullptr, QStringLiteral("Fiat"), QStringLiteral("46759541"), QStringLiteral("AR100"));
        MediaPlayer *player = sheet->MediaPlayer1;
        QTRY_VERIFY(player->isOpen() && shown(player));
        QTest::mouseClick(player->button(MediaPlayer::btPlay), Qt::LeftButton);
        // Skipped rather than failed where the backend reads no video.
        if (!QTest::qWaitFor([player] { return player->engine() && player->engine()->hasVideo(); }, 3000))
            QSKIP("this system's media backend reads no video");
        auto *video = sheet->findChild<QWidget *>(QStringLiteral("VideoOutput"));
        QVERIFY(video);
        QTRY_VERIFY_WITH_TIMEOUT(video->isVisible() && showsAFrame(video->grab().toImage()), 3000);
        // Paused so the grabbed frame stays still for the comparison.
        QTest::mouseClick(player->button(MediaPlayer::btPause), Qt::LeftButton);
        // The picture as the view places it: whole, centred, black around it.
        const QImage grabbed = video->grab().toImage();
        // Where the reference sits in the grab. A 320 x 240 reference in a 400 x 240 grab keeps
        // 320 x 240 and is centred at x 40.
        QRect place(QPoint(), reference.size().scaled(grabbed.size(), Qt::KeepAspectRatio));
        place.moveCenter(grabbed.rect().center());
        const QImage picture = grabbed.copy(place);
        // The colour bars stand still for the whole video; the counter below them does not.
        const int difference = stripDifference(picture, reference, 0.05, 0.35);
        // A mean of 12 out of 255 in any strip, within the band from 5% to 35% of the height, is
        // the most allowed.
        QVERIFY2(difference <= 12, qPrintable(QStringLiteral("bars differ by %1").arg(difference)));
        QTest::mouseClick(player->button(MediaPlayer::btStop), Qt::LeftButton);
    }
};

// Creates the QApplication that the widgets need and runs every private slot. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDataSheet)
#include "tst_datasheet.moc"
