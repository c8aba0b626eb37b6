// The picture list editor: loading from the filter editor, adding, removing, moving, applying
// and abandoning, and its preview.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "platform/widgets/MultiImage.h"

#include "catalogue/FilterEditor.h"
#include "catalogue/PictureListEditor.h"

#include "tests/catalogue/FilterFixture.h"

namespace {

// Clicks every Yes-role button of a message box and ignores any other widget. It is used as a
// ModalCatcher inspect hook.
void answerYes(QWidget *w)
{
    if (auto *box = qobject_cast<QMessageBox *>(w))
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::YesRole)
                b->click();
}

} // namespace

class TestPictureListEditor : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<CatalogueEnv> m_env;
    std::unique_ptr<TFormFiltros> m_editor;

    // Each call builds a fresh filter editor with the given pictures and the changed flag cleared,
    // and the window is created against that editor. The editor is kept in a member, so it
    // outlives the returned window: the window dies when the test slot returns, and cleanup()
    // resets the editor only after that.
    std::unique_ptr<TFormFiltrosImagens> open(const QStringList &pictures)
    {
        m_editor = std::make_unique<TFormFiltros>();
        m_editor->ImagensDoFiltro = pictures;
        m_editor->ImagensAlteradas = false;
        auto window = std::make_unique<TFormFiltrosImagens>(m_editor.get());
        window->CodigoFiltro = "F1";
        window->show();
        return window;
    }

    static QListWidget *list(const std::unique_ptr<TFormFiltrosImagens> &w)
    {
        return byName<QListWidget>(w, "cxListBox1");
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserSettings(m_home.path());
        m_env = std::make_unique<CatalogueEnv>(QByteArray("<Deploy>FALSE</Deploy>\n"), [](QSqlDatabase &) {});
        // Only b.png exists as a real picture file, so it is the one entry the preview can load.
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(m_env->picture("b.png")));
    }
    void cleanup() { m_editor.reset(); }
    void cleanupTestCase() { m_env.reset(); }

    void loadsSortedWithItsButtons_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("movable");
        // Removing needs at least one entry and moving needs two. With none, Apply stays disabled,
        // and it stays disabled whenever nothing has changed.
        QTest::newRow("two") << QStringList {"b.png", "A.png"} << QStringList {"A.png", "b.png"} << true << true;
        QTest::newRow("one") << QStringList {"b.png"} << QStringList {"b.png"} << true << false;
        QTest::newRow("none") << QStringList() << QStringList() << false << false;
    }
    void loadsSortedWithItsButtons()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, shown);
        QFETCH(bool, removable);
        QFETCH(bool, movable);
        auto w = open(pictures);
        QCOMPARE(w->Entries(), shown);
        QVERIFY(w->windowTitle().endsWith("F1"));
        QCOMPARE(byName<QPushButton>(w, "btnExcluir")->isEnabled(), removable);
        QCOMPARE(byName<QToolButton>(w, "SpeedButton1")->isEnabled(), movable);
        QCOMPARE(byName<QToolButton>(w, "SpeedButton2")->isEnabled(), movable);
        QVERIFY(!byName<QPushButton>(w, "btnAplicar")->isEnabled());
    }

    void addsOnlyWhatIsNotListed()
    {
        auto w = open({"b.png"});
        // A full path whose name matches the listed "b.png" apart from folder and case adds
        // nothing. Apply stays off and the editor is not marked changed.
        w->AddFiles({"/fotos/B.PNG"});
        QCOMPARE(w->Entries(), QStringList {"b.png"});
        QVERIFY(!byName<QPushButton>(w, "btnAplicar")->isEnabled());
        QVERIFY(!m_editor->ImagensAlteradas);

        // The repeated c.png is added once, full paths are kept, and all entries are sorted
        // together. "/fotos/…" comes before "b.png" because '/' sorts before letters.
        w->AddFiles({"/fotos/c.png", "/fotos/a.png", "/fotos/c.png"});
        QCOMPARE(w->Entries(), QStringList({"/fotos/a.png", "/fotos/c.png", "b.png"}));
        QVERIFY(byName<QPushButton>(w, "btnAplicar")->isEnabled());
        QVERIFY(byName<QToolButton>(w, "SpeedButton1")->isEnabled());
        QVERIFY(m_editor->ImagensAlteradas);

        // Apply copies the entries into the editor's list and hides the window.
        QTest::mouseClick(byName<QPushButton>(w, "btnAplicar"), Qt::LeftButton);
        QCOMPARE(m_editor->ImagensDoFiltro, QStringList({"/fotos/a.png", "/fotos/c.png", "b.png"}));
        QVERIFY(!w->isVisible());
    }

    void removingDisablesTheButtons()
    {
        auto w = open({"a.png", "b.png", "c.png"});
        // Row 1 is made current and row 2 selected. Delete removes both b.png and c.png, and the
        // current row falls back to the one entry left.
        list(w)->setCurrentRow(1);
        list(w)->item(2)->setSelected(true);
        QTest::keyClick(list(w), Qt::Key_Delete);
        QCOMPARE(w->Entries(), QStringList {"a.png"});
        QCOMPARE(list(w)->currentRow(), 0);
        // With one entry left the move button turns off, while remove stays on.
        QVERIFY(!byName<QToolButton>(w, "SpeedButton1")->isEnabled());
        QVERIFY(byName<QPushButton>(w, "btnExcluir")->isEnabled());
        list(w)->item(0)->setSelected(true);
        QTest::mouseClick(byName<QPushButton>(w, "btnExcluir"), Qt::LeftButton);
        QVERIFY(w->Entries().isEmpty());
        QVERIFY(!byName<QPushButton>(w, "btnExcluir")->isEnabled());
        QVERIFY(m_editor->ImagensAlteradas);
    }

    void movesReachTheEditorAndAbandoningUndoesAll()
    {
        auto w = open({"a.png", "b.png", "c.png"});
        list(w)->setCurrentRow(2);
        list(w)->item(2)->setSelected(true);
        // Removes c.png first, so the move then works on a two-entry list.
        QTest::mouseClick(byName<QPushButton>(w, "btnExcluir"), Qt::LeftButton);
        list(w)->setCurrentRow(0);
        QTest::mouseClick(byName<QToolButton>(w, "SpeedButton2"), Qt::LeftButton);
        QCOMPARE(w->Entries(), QStringList({"b.png", "a.png"}));
        // The move reaches the editor's list at once, without pressing Apply.
        QCOMPARE(m_editor->ImagensDoFiltro, QStringList({"b.png", "a.png"}));
        QTest::mouseClick(byName<QToolButton>(w, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(list(w)->currentRow(), 0);

        {
            // Without an inspect hook the catcher lets the question end as No, so the window must
            // stay open.
            ModalCatcher no; // closing the question answers No
            QTest::mouseClick(byName<QPushButton>(w, "btnFechar"), Qt::LeftButton);
            QCOMPARE(no.texts, QStringList {"Abandonda as imagens selecionadas e/ou excluidas?"});
            QVERIFY(w->isVisible());
        }
        ModalCatcher yes;
        yes.inspect = answerYes;
        QTest::mouseClick(byName<QPushButton>(w, "btnFechar"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // Answering Yes puts back the list the editor had at opening, including the removed c.png,
        // and clears the changed flag.
        QCOMPARE(m_editor->ImagensDoFiltro, QStringList({"a.png", "b.png", "c.png"}));
        QVERIFY(!m_editor->ImagensAlteradas);
    }

    void previewShowsPicturesOnly_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("shown");
        QTest::newRow("stored picture") << "b.png" << true;
        // SOM.WAV has no file in the picture folder, so trying it as a picture leaves the preview
        // empty.
        QTest::newRow("sound in capitals is tried as a picture") << "SOM.WAV" << false;
        QTest::newRow("missing file") << "/nowhere/x.png" << false;
    }
    void previewShowsPicturesOnly()
    {
        QFETCH(QString, entry);
        QFETCH(bool, shown);
        auto w = open({entry});
        // The preview panel is there from the start, empty until the box is first clicked.
        auto *panel = byName<QFrame>(w, "Panel1");
        auto *box = byName<QCheckBox>(w, "chkPrevia");
        auto *preview = byName<MultiImage>(w, "imgPrevia");
        QVERIFY(panel->isVisible());
        QVERIFY(!box->isChecked());
        list(w)->setCurrentRow(0);
        QVERIFY(preview->isEmpty());
        // The layout is activated before geometries are recorded, so the saved places are settled
        // ones and not pending.
        w->layout()->activate();
        const QRect listPlace = list(w)->geometry();
        const QRect headingPlace = byName<QLabel>(w, "pnlPrevia")->geometry();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(panel->isVisible());
        // Checking the box fills the preview only when the entry loads as a picture.
        QCOMPARE(!preview->isEmpty(), shown);
        // Unchecked, the panel goes and keeps its place: the list and the heading do not move.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!panel->isVisible());
        w->layout()->activate();
        QCOMPARE(list(w)->geometry(), listPlace);
        QCOMPARE(byName<QLabel>(w, "pnlPrevia")->geometry(), headingPlace);
    }
};

QTEST_MAIN(TestPictureListEditor)
#include "tst_picturelisteditor.moc"
