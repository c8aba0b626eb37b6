// The picture component, the picture viewer and the full-screen picture.
#include <QApplication>
#include <QImageWriter>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "platform/db/ClientDataSet.h"
#include "platform/widgets/MultiImage.h"

#include "catalogue/AppContext.h"
#include "catalogue/FullScreenPicture.h"
#include "catalogue/PictureViewer.h"

#include "tests/catalogue/FilterFixture.h"

namespace {

// 60 x 40: a red frame 10 pixels wide around green, the top-left corner pixel blue.
QImage framedPicture()
{
    // Green covers x 10 to 49 and y 10 to 29. The one blue pixel at (0, 0) shows where rotating
    // and flipping move the top-left corner.
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 50; ++x)
            img.setPixel(x, y, qRgb(0, 255, 0));
    img.setPixel(0, 0, qRgb(0, 0, 255));
    return img;
}

QColor pixelAt(QWidget *w, QPoint at)
{
    // grab renders the widget off screen, so pixels can be read without showing it.
    return w->grab().toImage().pixelColor(at);
}

bool near(const QColor &a, const QColor &b)
{
    // A tolerance of 40 per channel allows for scaling blur and lossy JPEG colours while still
    // telling red, green, blue and white apart.
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class TestPictureViewer : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<CatalogueEnv> m_env;

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserSettings(m_home.path());
        m_env = std::make_unique<CatalogueEnv>(QByteArray("<Deploy>FALSE</Deploy>\n"), [](QSqlDatabase &db) {
            // VIEW1 mixes pictures with a sound, a video, a missing file, a name climbing out of
            // the folder and a drive path. Picture files are written only for a.png, b.jpg and
            // c.bmp.
            for (const char *name : {"b.jpg", "a.png", "som.WAV", "video.avi", "missing.png", "../../etc/passwd",
                                     "c.bmp", "C:\\fotos\\a.png"})
                addPicture(db, QStringLiteral("VIEW1"), QString::fromLatin1(name));
            addPicture(db, QStringLiteral("VIEW2"), QStringLiteral("x.WAV"));
            addPicture(db, QStringLiteral("VIEW2"), QStringLiteral("y.avi"));
            addPicture(db, QStringLiteral("VIEW3"), QStringLiteral("broken.png"));
        });
        const QImage img = framedPicture();
        QVERIFY(img.save(m_env->picture(QStringLiteral("a.png"))));
        QVERIFY(img.save(m_env->picture(QStringLiteral("b.jpg"))));
        QVERIFY(img.save(m_env->picture(QStringLiteral("c.bmp"))));
        // A file named passwd does exist inside the picture folder, so refusing "../../etc/passwd"
        // cannot be put down to the file's last name being absent.
        m_env->folder.writeRaw(QStringLiteral("Imagens/passwd"), "root:x:0:0\n");
        // broken.png exists but holds bytes that do not load as a picture. It is the "corrupt" row
        // and the VIEW3 entry.
        m_env->folder.writeRaw(QStringLiteral("Imagens/broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + "garbage");
    }

    void cleanupTestCase() { m_env.reset(); }

    // --- the picture component ---

    void loadsEachFormat_data()
    {
        QTest::addColumn<QByteArray>("format");
        // Only formats this Qt build can write are tested; the rest get no row.
        for (const QByteArray f : {"png", "jpg", "bmp", "gif", "tiff"})
            if (QImageWriter::supportedImageFormats().contains(f))
                QTest::newRow(f.constData()) << f;
    }
    void loadsEachFormat()
    {
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.") + QString::fromLatin1(format));
        QVERIFY(framedPicture().save(file, format.constData()));
        MultiImage image;
        QString error;
        // On failure the loader's error text is printed with the check.
        QVERIFY2(image.loadFile(file, &error), qPrintable(error));
        QCOMPARE(image.image().size(), QSize(60, 40));
        QCOMPARE(image.fileName(), file);
    }

    void refusesBadFiles_data()
    {
        // An empty content writes no file. "missing", "empty name" and "folder" therefore name
        // something that is not a readable file.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QByteArray() << "none.png";
        QTest::newRow("corrupt png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "bad.png";
        QTest::newRow("truncated jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) << "bad.jpg";
        QTest::newRow("text") << QByteArray("not a picture") << "note.bmp";
        QTest::newRow("empty name") << QByteArray() << "";
        QTest::newRow("folder") << QByteArray() << ".";
    }
    void refusesBadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.png"));
        QVERIFY(framedPicture().save(good));
        // An empty name becomes an empty path, not the temporary folder itself.
        QString path = name.isEmpty() ? QString() : dir.filePath(name);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        MultiImage image;
        // A good picture is loaded first, so the checks below prove that a failed load also clears
        // the earlier picture and its file name.
        QVERIFY(image.loadFile(good));
        QString error;
        QVERIFY(!image.loadFile(path, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(image.isEmpty());
        QVERIFY(image.fileName().isEmpty());
        // Resizing and grabbing afterwards must paint the emptied control without trouble.
        image.resize(80, 60);
        image.grab(); // paints an empty control
    }

    void stretchModesPlaceThePicture_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("ratio");
        QTest::addColumn<bool>("center");
        QTest::addColumn<QRect>("expected");
        // Worked sizes in a 200 × 100 control. Centred natural: (200 − 60) / 2 = 70 and (100 − 40)
        // / 2 = 30. Proportional: scale min(200/60, 100/40) = 2.5, giving 150 × 100 and x = (200 −
        // 150) / 2 = 25. When stretch and ratio are both set, the ratio wins, placed top left when
        // not centred.
        QTest::newRow("natural, top left") << false << false << false << QRect(0, 0, 60, 40);
        QTest::newRow("natural, centred") << false << false << true << QRect(70, 30, 60, 40);
        QTest::newRow("stretched") << true << false << true << QRect(0, 0, 200, 100);
        QTest::newRow("proportional") << false << true << true << QRect(25, 0, 150, 100);
        QTest::newRow("proportional wins") << true << true << false << QRect(0, 0, 150, 100);
    }
    void stretchModesPlaceThePicture()
    {
        QFETCH(bool, stretch);
        QFETCH(bool, ratio);
        QFETCH(bool, center);
        QFETCH(QRect, expected);
        MultiImage image;
        image.resize(200, 100);
        image.setImage(framedPicture());
        image.setStretch(stretch);
        image.setStretchRatio(ratio);
        image.setCenter(center);
        QCOMPARE(image.pictureRect(), expected);
        // The centre of the expected rectangle must be green, proving the picture is really drawn
        // there.
        QVERIFY(near(pixelAt(&image, expected.center()), Qt::green));
    }

    void zoomMarginCropsAndSurrounds()
    {
        MultiImage image;
        image.resize(120, 80);
        image.setBackgroundColor(Qt::white);
        image.setStretch(true);
        image.setImage(framedPicture());
        // The 60 × 40 picture stretched to 120 × 80 doubles in size, so x 2 shows source x 1,
        // inside the red frame.
        QVERIFY(near(pixelAt(&image, {2, 40}), Qt::red));

        // A margin of 10 crops 10 pixels from each side, leaving the 40 × 20 green block to be
        // stretched over the whole control.
        image.zoomIn(); // the red frame is cut away
        QCOMPARE(image.zoomMargin(), 10);
        QVERIFY(near(pixelAt(&image, {2, 40}), Qt::green));

        image.zoomOut();
        image.zoomOut(); // a white border appears around the picture
        // A margin of −10 adds 10 pixels round the picture: 80 × 60 stretched to 120 × 80 makes
        // the white border 15 pixels wide at the left.
        QCOMPARE(image.zoomMargin(), -10);
        QVERIFY(near(pixelAt(&image, {1, 40}), Qt::white));
        // −10 is the lowest margin; another zoom out keeps it.
        image.zoomOut(); // nothing below a negative margin
        QCOMPARE(image.zoomMargin(), -10);

        image.zoomIn();
        image.zoomIn();
        image.zoomIn(); // 60 - 2 * 20 wide, 40 - 2 * 20 high: nothing left to show
        // With zero width and height nothing of the picture is drawn, so even the centre shows the
        // white background.
        QCOMPARE(image.zoomMargin(), 20);
        QVERIFY(image.pictureRect().isEmpty());
        QVERIFY(near(pixelAt(&image, {60, 40}), Qt::white));
    }

    void rotateFlipAndReset()
    {
        MultiImage image;
        const QImage original = framedPicture();
        image.setImage(original);
        // Rotation turns clockwise. The 60 × 40 picture becomes 40 × 60 and the corner pixel moves
        // to (39, 0). Four turns give back the original exactly.
        image.rotate();
        QCOMPARE(image.image().size(), QSize(40, 60));
        QCOMPARE(image.image().pixel(39, 0), original.pixel(0, 0)); // top left went top right
        QCOMPARE(image.rotation(), 90);
        image.rotate();
        image.rotate();
        image.rotate();
        QCOMPARE(image.image(), original);

        image.flip();
        // The flip mirrors top to bottom, so the corner pixel moves to the bottom row, y 39.
        QCOMPARE(image.image().pixel(0, 39), original.pixel(0, 0));
        QVERIFY(image.flipped());
        image.zoomIn();
        image.rotate();
        // Reset after a flip, a zoom and a turn must restore the original picture and clear the
        // margin, the rotation and the flip.
        image.reset();
        QCOMPARE(image.image(), original);
        QCOMPARE(image.zoomMargin(), 0);
        QCOMPARE(image.rotation(), 0);
        QVERIFY(!image.flipped());
    }

    void clickSignal()
    {
        MultiImage image;
        image.resize(50, 50);
        image.show();
        // Only the left button emits clicked; the right click leaves the count at 1.
        QSignalSpy spy(&image, &MultiImage::clicked);
        QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(spy.count(), 1);
    }

    // --- the picture viewer ---

    void listsDisplayablePictures()
    {
        TFormImagens viewer;
        // LoadPictures returns true when at least one displayable picture was listed.
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        QListWidget *list = byName<QListWidget>(viewer, "cxListBox1");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        // Sounds, videos, missing files and names outside the picture folder are not listed.
        QStringList sorted = items;
        // Only the set of names is compared. items keeps the shown order, because first() and
        // at(2) are used by position below.
        sorted.sort();
        QCOMPARE(sorted, QStringList({"a.png", "b.jpg", "c.bmp"}));
        QVERIFY(list->isEnabled());
        QVERIFY(byName<QFrame>(viewer, "ToolBar1")->isEnabled());
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(!viewer.PMultiImage->isEmpty());
        // Panel5 shows the full path of the current picture; pnlImagem shows the code after two
        // spaces.
        QCOMPARE(byName<QLabel>(viewer, "Panel5")->text(), AppContext::PicturePath(items.first()));
        QCOMPARE(byName<QLabel>(viewer, "pnlImagem")->text(), QStringLiteral("  Codigo: VIEW1"));
        QVERIFY(viewer.Timer1->isActive());
        // The shared dataset from DMM is expected to be closed again once the list is loaded.
        QVERIFY(!DMM->cds()->active());

        list->setCurrentRow(2);
        QCOMPARE(viewer.PMultiImage->fileName(), AppContext::PicturePath(items.at(2)));
    }

    void noDisplayablePicture_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("sounds and videos only") << "VIEW2";
        QTest::newRow("no rows") << "NOSUCH";
    }
    void noDisplayablePicture()
    {
        QFETCH(QString, code);
        TFormImagens viewer;
        // VIEW1 is loaded first, so a failed load must empty the earlier list and disable the list
        // and tool bar.
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        QVERIFY(!viewer.LoadPictures(code));
        QCOMPARE(byName<QListWidget>(viewer, "cxListBox1")->count(), 0);
        QVERIFY(!byName<QListWidget>(viewer, "cxListBox1")->isEnabled());
        QVERIFY(!byName<QFrame>(viewer, "ToolBar1")->isEnabled());
    }

    void unreadablePictureShowsError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inMessage");
        QTest::addColumn<bool>("pathShown");
        // For the corrupt and missing names a path is shown in Panel5; for the climbing name and
        // the drive path it stays empty.
        QTest::newRow("corrupt") << "broken.png"
                                 << "broken.png" << true;
        QTest::newRow("missing") << "missing.png"
                                 << "missing.png" << true;
        QTest::newRow("outside the folder") << "../../etc/passwd"
                                            << "../../etc/passwd" << false;
        QTest::newRow("drive and folder") << "C:\\fotos\\a.png"
                                          << "C:\\fotos\\a.png" << false;
    }
    void unreadablePictureShowsError()
    {
        QFETCH(QString, name);
        QFETCH(QString, inMessage);
        QFETCH(bool, pathShown);
        TFormImagens viewer;
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        {
            ModalCatcher catcher;
            viewer.ShowPicture(name);
            // Exactly one message is expected, and it must contain the name as given.
            QCOMPARE(catcher.texts.size(), 1);
            QVERIFY2(catcher.texts.first().contains(inMessage), qPrintable(catcher.texts.first()));
        }
        QVERIFY(viewer.PMultiImage->isEmpty());
        // A failed picture leaves the preview empty and the timer stopped.
        QVERIFY(!viewer.Timer1->isActive());
        QCOMPARE(byName<QLabel>(viewer, "Panel5")->text().isEmpty(), !pathShown);
        QVERIFY(!QApplication::overrideCursor());
        // The list stays usable.
        byName<QListWidget>(viewer, "cxListBox1")->setCurrentRow(1);
        QVERIFY(!viewer.PMultiImage->isEmpty());
        QVERIFY(viewer.Timer1->isActive());
    }

    void toolBarFollowsStretchAndZoom()
    {
        TFormImagens viewer;
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        const QObject *ui = &viewer;
        // A newly shown viewer stretches with proportions kept.
        QVERIFY(viewer.PMultiImage->stretchRatio());
        QVERIFY(!viewer.PMultiImage->stretch());
        // The tool-bar refresh is called directly instead of waiting for the timer.
        viewer.Timer1Timer();
        QVERIFY(byName<QToolButton>(ui, "StretchImageratio")->isChecked());
        QVERIFY(!byName<QToolButton>(ui, "StretchImage")->isChecked());
        for (QToolButton *b : {byName<QToolButton>(ui, "RotateImage"), byName<QToolButton>(ui, "FlipImage"),
                               byName<QToolButton>(ui, "ZoomInImage"), byName<QToolButton>(ui, "ZoomOutImage")})
            QVERIFY(b->isEnabled());

        // Proportional stretching off: nothing stretched, turning and zoom disabled.
        QTest::mouseClick(byName<QToolButton>(ui, "StretchImageratio"), Qt::LeftButton);
        QVERIFY(!viewer.PMultiImage->stretchRatio());
        QVERIFY(!viewer.PMultiImage->stretch());
        // Checked by hand here, so the next refresh shows whether it overwrites down states while
        // proportional stretching is off.
        byName<QToolButton>(ui, "StretchImage")->setChecked(true); // the refresh must leave the down states alone now
        viewer.Timer1Timer();
        QVERIFY(byName<QToolButton>(ui, "StretchImage")->isChecked());
        for (QToolButton *b : {byName<QToolButton>(ui, "RotateImage"), byName<QToolButton>(ui, "FlipImage"),
                               byName<QToolButton>(ui, "ZoomInImage"), byName<QToolButton>(ui, "ZoomOutImage")})
            QVERIFY(!b->isEnabled());
        for (QToolButton *b : {byName<QToolButton>(ui, "StretchImage"), byName<QToolButton>(ui, "StretchImageratio"),
                               byName<QToolButton>(ui, "ResetImage")})
            QVERIFY(b->isEnabled());
        byName<QToolButton>(ui, "StretchImage")->setChecked(false);

        QTest::mouseClick(byName<QToolButton>(ui, "StretchImage"), Qt::LeftButton);
        QVERIFY(viewer.PMultiImage->stretch());
        // Turning proportional stretching back on clears plain stretching and unchecks its button,
        // so the two modes never hold together.
        QTest::mouseClick(byName<QToolButton>(ui, "StretchImageratio"), Qt::LeftButton);
        QVERIFY(viewer.PMultiImage->stretchRatio());
        QVERIFY(!viewer.PMultiImage->stretch());
        QVERIFY(!byName<QToolButton>(ui, "StretchImage")->isChecked());

        // A picture 20 pixels wide: zoom in until the margin reaches 10, zoom out until below 0.
        viewer.PMultiImage->setImage(QImage(20, 20, QImage::Format_RGB32));
        viewer.Timer1Timer();
        QVERIFY(byName<QToolButton>(ui, "ZoomInImage")->isEnabled());
        QTest::mouseClick(byName<QToolButton>(ui, "ZoomInImage"), Qt::LeftButton);
        QCOMPARE(viewer.PMultiImage->zoomMargin(), 10);
        viewer.Timer1Timer();
        QVERIFY(!byName<QToolButton>(ui, "ZoomInImage")->isEnabled());
        QVERIFY(byName<QToolButton>(ui, "ZoomOutImage")->isEnabled());
        QTest::mouseClick(byName<QToolButton>(ui, "ZoomOutImage"), Qt::LeftButton);
        QTest::mouseClick(byName<QToolButton>(ui, "ZoomOutImage"), Qt::LeftButton);
        QCOMPARE(viewer.PMultiImage->zoomMargin(), -10);
        viewer.Timer1Timer();
        QVERIFY(!byName<QToolButton>(ui, "ZoomOutImage")->isEnabled());
        QVERIFY(byName<QToolButton>(ui, "ZoomInImage")->isEnabled());

        QTest::mouseClick(byName<QToolButton>(ui, "FlipImage"), Qt::LeftButton); // the rotation button
        QCOMPARE(viewer.PMultiImage->rotation(), 90);
        QTest::mouseClick(byName<QToolButton>(ui, "RotateImage"), Qt::LeftButton); // the flip button
        QVERIFY(viewer.PMultiImage->flipped());
        QTest::mouseClick(byName<QToolButton>(ui, "ResetImage"), Qt::LeftButton);
        QCOMPARE(viewer.PMultiImage->rotation(), 0);
        QCOMPARE(viewer.PMultiImage->zoomMargin(), 0);

        // Nothing loaded: the whole tool bar goes off.
        viewer.PMultiImage->clear();
        // With the picture cleared, the refresh disables the whole tool bar.
        viewer.Timer1Timer();
        QVERIFY(!byName<QFrame>(ui, "ToolBar1")->isEnabled());
    }

    void escapeClosesFromAnyControl()
    {
        TFormImagens viewer;
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        viewer.show();
        // The window is made active so the Escape key reaches the focused list. Closing must also
        // stop the timer.
        QApplication::setActiveWindow(&viewer);
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        byName<QListWidget>(viewer, "cxListBox1")->setFocus();
        QTest::keyClick(byName<QListWidget>(viewer, "cxListBox1"), Qt::Key_Escape);
        QVERIFY(!viewer.isVisible());
        QVERIFY(!viewer.Timer1->isActive());
    }

    void fullScreenShowsTheTurnedPicture()
    {
        TFormImagens viewer;
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // The picture is turned and zoomed. The slide must get the turned image with its zoom
        // margin back at 0.
        viewer.PMultiImage->rotate();
        viewer.PMultiImage->zoomIn();
        const QImage shown = viewer.PMultiImage->image();

        bool seen = false;
        // The click on ToolButton12 blocks while the slide runs modally. This 20-millisecond poll
        // runs inside that loop, checks the slide, and clicks it to close, which lets mouseClick
        // return. seen proves the slide appeared; findChildren proves it was removed afterwards.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *slide = qobject_cast<TFullSlide *>(QApplication::activeModalWidget());
            if (!slide)
                return;
            poll.stop();
            seen = true;
            QCOMPARE(slide->parent(), &viewer);
            QCOMPARE(slide->MultiImage1->image(), shown);
            QCOMPARE(slide->MultiImage1->zoomMargin(), 0);
            QCOMPARE(slide->geometry().size(), slide->screen()->geometry().size());
            QCOMPARE(slide->MultiImage1->geometry(), QRect(QPoint(0, 0), slide->size()));
            QTest::mouseClick(slide->MultiImage1, Qt::LeftButton);
        });
        poll.start(20);
        QTest::mouseClick(byName<QToolButton>(viewer, "ToolButton12"), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(viewer.findChildren<TFullSlide *>().isEmpty());
    }

    // The full-screen symbol is drawn in the button's own text colours, so every skin shows it
    // as it shows the glyphs of the other buttons, and greyed while disabled.
    void fullScreenSymbolFollowsTheSkin_data() { addSkinRows(); }

    void fullScreenSymbolFollowsTheSkin()
    {
        QFETCH(QString, skin);
        // The guard puts back no skin and an empty style sheet even when a check fails part way.
        const auto plain = qScopeGuard([this] {
            m_env->useShippedSkin(QString());
            qApp->setStyleSheet(QString());
        });
        m_env->useShippedSkin(skin);
        // An empty skin name means no style sheet at all; any named skin must set one.
        QCOMPARE(qApp->styleSheet().isEmpty(), skin.isEmpty());
        TFormImagens viewer;
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        auto *button = byName<QToolButton>(viewer, "ToolButton12");
        // Looks for an opaque pixel in the 16-pixel icon whose colour is near the button's
        // ButtonText colour in the given colour group.
        const auto drawnIn = [button](QIcon::Mode mode, QPalette::ColorGroup group) {
            const QImage image = button->icon().pixmap(16, mode).toImage();
            const QColor color = button->palette().color(group, QPalette::ButtonText);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 200 && near(image.pixelColor(x, y), color))
                        return true;
            return false;
        };
        QVERIFY(drawnIn(QIcon::Normal, QPalette::Active));
        QVERIFY(drawnIn(QIcon::Disabled, QPalette::Disabled));
        // The normal and disabled icons must differ, so a disabled button looks greyed.
        QVERIFY(button->icon().pixmap(16, QIcon::Normal).toImage()
                != button->icon().pixmap(16, QIcon::Disabled).toImage());
    }

    // The focus shows on every control Tab comes to, the eight tool buttons among them, in
    // every skin; Space then presses the button the user sees.
    void focusShowsInEverySkin_data()
    {
        QTest::addColumn<QString>("skin");
        for (const char *skin : {"Vista", "Areia", "Grafite"})
            QTest::newRow(skin) << QString::fromLatin1(skin);
    }
    void focusShowsInEverySkin()
    {
        QFETCH(QString, skin);
        const auto plain = qScopeGuard([this] {
            m_env->useShippedSkin(QString());
            qApp->setStyleSheet(QString());
        });
        m_env->useShippedSkin(skin);
        TFormImagens viewer;
        QVERIFY(viewer.LoadPictures(QStringLiteral("VIEW1")));
        viewer.show();
        viewer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        viewer.Timer1->stop();
        int tools = 0;
        for (QToolButton *b : viewer.findChildren<QToolButton *>())
            tools += b->isVisibleTo(&viewer) && (b->focusPolicy() & Qt::TabFocus);
        QCOMPARE(tools, 8);
        // focusNotShown returns the controls whose focus could not be seen, joined into the
        // failure message.
        const QStringList unseen = focusNotShown(&viewer);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QLatin1Char(','))));
    }

    void fullScreenNeedsAPicture()
    {
        TFormImagens viewer;
        // VIEW2 holds only a sound and a video, so nothing is loaded.
        QVERIFY(!viewer.LoadPictures(QStringLiteral("VIEW2")));
        ModalCatcher catcher;
        // Clicking the picture with nothing loaded must open no window; the 50-millisecond wait
        // gives a posted window time to appear.
        viewer.PMultiImageClick();
        QTest::qWait(50);
        QVERIFY(catcher.classes.isEmpty());
    }

    void fullSlideClosesOnClickOrKey_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("key") << true;
    }
    void fullSlideClosesOnClickOrKey()
    {
        QFETCH(bool, byKey);
        // The slide is tested on its own here. Any key (A in the key row) or a click on its
        // picture must close it.
        TFullSlide slide;
        slide.MultiImage1->setImage(framedPicture());
        slide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slide));
        QVERIFY(slide.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(slide.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(slide.MultiImage1->toolTip(), QStringLiteral("Click para fechar"));
        if (byKey)
            QTest::keyClick(&slide, Qt::Key_A);
        else
            QTest::mouseClick(slide.MultiImage1, Qt::LeftButton);
        QVERIFY(!slide.isVisible());
    }
};

QTEST_MAIN(TestPictureViewer)
#include "tst_pictureviewer.moc"
