// The video pictures FFmpeg decodes for the player: the sample video's frames in the file's own
// colours (against frames FFmpeg extracted: ffmpeg -i Quilvesta_Video.avi [-ss 2.5] -frames:v 1),
// forwards, backwards and past the end.
#include <QtTest>

#include "platform/widgets/VideoFrames.h"

namespace {

QString source(const QString &relative)
{
    return QDir(qEnvironmentVariable("QUILVESTA_SOURCE_DIR")).filePath(relative);
}

// The mean difference of a channel over the whole picture, 0 to 255.
int difference(const QImage &shown, const QImage &reference)
{
    if (shown.size() != reference.size())
        return 255;
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return int(sum / (3 * qint64(a.width()) * a.height()));
}

} // namespace

class TestVideoFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesInTheFilesOwnColours()
    {
        VideoFrames frames(source(QStringLiteral("dist/media/Quilvesta_Video.avi")));
        QVERIFY(frames.isValid());
        const QImage first(source(QStringLiteral("tests/platform/widgets/data/Quilvesta_Video_first_frame.png")));
        const QImage later(source(QStringLiteral("tests/platform/widgets/data/Quilvesta_Video_at_2.5s.png")));
        QVERIFY(!first.isNull() && !later.isNull());

        QVERIFY(difference(frames.frameAt(0), first) <= 3);
        // Between two frames the earlier one shows.
        QVERIFY(difference(frames.frameAt(2'540'000), later) <= 3);
        // Back to the start, and past the end: the last picture stays.
        QVERIFY(difference(frames.frameAt(0), first) <= 3);
        QVERIFY(difference(frames.frameAt(2'500'000), later) <= 3);
        const QImage end = frames.frameAt(60'000'000);
        QVERIFY(!end.isNull());
        QCOMPARE(end.size(), first.size());
    }

    void filesWithoutVideo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("sound") << source(QStringLiteral("dist/media/Quilvesta_Som.wav"));
        QTest::newRow("missing") << QStringLiteral("/nowhere/x.avi");
        QTest::newRow("damaged") << QStringLiteral("damaged");
    }
    void filesWithoutVideo()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        if (file == QLatin1String("damaged")) {
            file = dir.filePath(QStringLiteral("ruim.avi"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("RIFF\x10\0\0\0AVI LIST\x04\0\0\0junk", 24));
        }
        VideoFrames frames(file);
        QVERIFY(!frames.isValid());
        QVERIFY(frames.frameAt(0).isNull());
    }
};

QTEST_MAIN(TestVideoFrames)
#include "tst_videoframes.moc"
