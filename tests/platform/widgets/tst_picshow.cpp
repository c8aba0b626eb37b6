// PicShow: every transition style ends on the picture, settings are clamped, deletion mid-transition is safe.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/widgets/PicShow.h"

namespace {

// Four solid quadrants, so scaling leaves the middle of each quadrant exact.
QImage quadrants(QSize size, QColor a, QColor b, QColor c, QColor d)
{
    // Format_RGB32 makes every grabbed pixel an opaque colour. The right and bottom quadrants take
    // the remainder of an odd size, so a width of 41 gives columns of 20 and 21 and the whole
    // image is painted.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, a);
    p.fillRect(w, 0, size.width() - w, h, b);
    p.fillRect(0, h, w, size.height() - h, c);
    p.fillRect(w, h, size.width() - w, size.height() - h, d);
    return image;
}

// No two places alike, so every way of moving or revealing leaves its own trace.
QImage pattern(QSize size, int seed)
{
    // Each channel is a different function of x, y and the seed, masked to 0..255. Seeds 1 and 97
    // therefore give two pictures that differ almost everywhere, and a frame mixing them matches
    // neither.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3 + seed) & 0xFF, (y * 5 + seed * 2) & 0xFF, ((x ^ y) + seed * 3) & 0xFF));
    }
    return image;
}

// Converting to RGB32 first lets a grabbed pixmap and a frameAt image hash alike whenever their
// pixels agree. RGB32 rows are 4-byte aligned, so sizeInBytes covers pixel data only.
QByteArray digest(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return QCryptographicHash::hash(QByteArrayView(rgb.constBits(), rgb.sizeInBytes()), QCryptographicHash::Sha1);
}

// No index holds the same colour in both sets, so a quadrant still showing the first picture fails
// its colour check.
const QColor kA[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
const QColor kB[4] = {Qt::cyan, Qt::magenta, Qt::white, QColor(20, 40, 60)};

} // namespace

class tst_PicShow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStyleEndsOnThePicture_data();
    void everyStyleEndsOnThePicture();
    void stylesAreDistinctTransitions();
    void unstretchedPictureIsCentred();
    void settingsAreClamped_data();
    void settingsAreClamped();
    void loadPicture();
    void durationIsBounded();
    void deletedWhileRunning();
};

void tst_PicShow::everyStyleEndsOnThePicture_data()
{
    QTest::addColumn<int>("style");
    // Styles are numbered from 1 to StyleCount, one data row each.
    for (int s = 1; s <= PicShow::StyleCount; ++s)
        QTest::addRow("style %d", s) << s;
}

// The first execute puts picture A on screen, so the second one runs a real transition from A to
// the 40x30 picture B. Step 34 and delay 0 keep it short. The test expects execute to return only
// when the widget is no longer busy.
void tst_PicShow::everyStyleEndsOnThePicture()
{
    QFETCH(int, style);
    PicShow show;
    show.resize(160, 100);
    show.setStretch(true);
    show.setStep(34);
    show.setDelay(0);
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));

    show.setPicture(quadrants(QSize(80, 60), kA[0], kA[1], kA[2], kA[3]));
    show.execute();
    show.setPicture(quadrants(QSize(40, 30), kB[0], kB[1], kB[2], kB[3]));
    show.setStyle(style);
    QCOMPARE(show.style(), style);
    show.execute();
    QVERIFY(!show.isBusy());

    const QImage shown = show.grab().toImage();
    // With stretching the picture fills 160x100, so these are the middles of its four quadrants,
    // far from any edge that scaling could blur.
    const QPoint centres[4] = {{40, 25}, {120, 25}, {40, 75}, {120, 75}};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(QColor(shown.pixel(centres[i])), kB[i]);
    // The last frame frameAt computes must be exactly what the widget paints at rest.
    QCOMPARE(digest(show.frameAt(1.0)), digest(shown));
}

// No execute follows the second setPicture: frames are asked for directly, from the seed-1 picture
// to the seed-97 one.
void tst_PicShow::stylesAreDistinctTransitions()
{
    PicShow show;
    show.resize(150, 110);
    show.setStretch(true);
    show.setDelay(0);
    show.setStep(100);
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    show.setPicture(pattern(QSize(150, 110), 1));
    show.execute();
    show.setPicture(pattern(QSize(150, 110), 97));

    QSet<QByteArray> seen;
    // For each style, the frames at 0.3 and 0.65 must differ from both ends and from each other.
    // Their joined digests (40 bytes) are the style's signature, so two style numbers giving the
    // same motion are caught.
    for (int style = 1; style <= PicShow::StyleCount; ++style) {
        show.setStyle(style);
        const QByteArray from = digest(show.frameAt(0.0));
        const QByteArray to = digest(show.frameAt(1.0));
        const QByteArray early = digest(show.frameAt(0.3));
        const QByteArray late = digest(show.frameAt(0.65));
        QVERIFY2(early != from && early != to && late != from && late != to && early != late,
                 qPrintable(QStringLiteral("style %1 does not move").arg(style)));
        const QByteArray both = early + late;
        QVERIFY2(!seen.contains(both), qPrintable(QStringLiteral("style %1 repeats an earlier style").arg(style)));
        seen.insert(both);
    }
}

// A 40x30 picture in a 120x90 widget, unstretched, should sit at x 40..79, y 30..59. So (50,35)
// falls in its top-left quadrant, (70,55) in its bottom-right, and the corners show the palette's
// background colour (1,2,3).
void tst_PicShow::unstretchedPictureIsCentred()
{
    PicShow show;
    show.resize(120, 90);
    QPalette pal = show.palette();
    pal.setColor(show.backgroundRole(), QColor(1, 2, 3));
    show.setPalette(pal);
    show.setStretch(false);
    show.setDelay(0);
    show.setStep(50);
    show.setStyle(60);
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    show.setPicture(quadrants(QSize(40, 30), kA[0], kA[1], kA[2], kA[3]));
    // Unstretched, the size hint is the picture's own size.
    QCOMPARE(show.sizeHint(), QSize(40, 30));
    show.execute();
    const QImage shown = show.grab().toImage();
    QCOMPARE(QColor(shown.pixel(5, 5)), QColor(1, 2, 3));
    QCOMPARE(QColor(shown.pixel(115, 85)), QColor(1, 2, 3));
    QCOMPARE(QColor(shown.pixel(50, 35)), kA[0]);
    QCOMPARE(QColor(shown.pixel(70, 55)), kA[3]);
}

// The rows expect style clamped to 1..127 and step to 1..100, while delay only has negatives
// raised to 0. For example, 128 gives style 127, step 100 and delay 128.
void tst_PicShow::settingsAreClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("delay");
    QTest::newRow("zero") << 0 << 1 << 1 << 0;
    QTest::newRow("negative") << -5 << 1 << 1 << 0;
    QTest::newRow("inside") << 64 << 64 << 64 << 64;
    QTest::newRow("last") << 127 << 127 << 100 << 127;
    QTest::newRow("above") << 128 << 127 << 100 << 128;
    QTest::newRow("far above") << 100000 << 127 << 100 << 100000;
}

void tst_PicShow::settingsAreClamped()
{
    QFETCH(int, value);
    PicShow show;
    show.setStyle(value);
    show.setStep(value);
    show.setDelay(value);
    QTEST(show.style(), "style");
    QTEST(show.step(), "step");
    QTEST(show.delay(), "delay");
}

void tst_PicShow::loadPicture()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("QuilvestaSC.jpg"));
    // PNG data under a .jpg name: the test expects it to load all the same.
    QVERIFY(quadrants(QSize(20, 10), kA[0], kA[1], kA[2], kA[3]).save(good, "PNG"));
    const QString bad = dir.filePath(QStringLiteral("QuilvestaSC.bmp"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM not really");
    f.close();

    PicShow show;
    QVERIFY(show.loadPicture(good));
    QCOMPARE(show.picture().size(), QSize(20, 10));
    // Neither a damaged file nor a missing one replaces the picture already loaded, so the 20x10
    // size holds.
    QVERIFY(!show.loadPicture(bad));
    QVERIFY(!show.loadPicture(dir.filePath(QStringLiteral("missing.png"))));
    QCOMPARE(show.picture().size(), QSize(20, 10));
}

// The widget must bound the whole transition whatever step and delay ask for. The test allows 5
// seconds and still expects the picture on screen at the end.
void tst_PicShow::durationIsBounded()
{
    PicShow show;
    show.resize(100, 80);
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    show.setPicture(quadrants(QSize(100, 80), kA[0], kA[1], kA[2], kA[3]));
    // A hundred frames a second apart would take minutes.
    show.setStep(1);
    show.setDelay(1000);
    show.setStyle(118);
    QElapsedTimer clock;
    clock.start();
    show.execute();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(QColor(show.grab().toImage().pixel(25, 20)), kA[0]);
}

void tst_PicShow::deletedWhileRunning()
{
    // The QPointer turns null when the widget is deleted, so the checks after execute never touch
    // freed memory.
    QPointer<PicShow> show = new PicShow;
    show->resize(100, 80);
    show->show();
    QVERIFY(QTest::qWaitForWindowExposed(show));
    show->setPicture(quadrants(QSize(100, 80), kA[0], kA[1], kA[2], kA[3]));
    show->setStep(5);
    show->setDelay(40);
    // The single shot can only fire if execute runs an event loop. The widget is then deleted
    // while the transition is still running.
    QTimer::singleShot(100, [show] { delete show.data(); });
    show->execute();
    // Null here proves the deletion happened, and that execute returned afterwards without
    // crashing.
    QVERIFY(show.isNull());
}

QTEST_MAIN(tst_PicShow)
#include "tst_picshow.moc"
