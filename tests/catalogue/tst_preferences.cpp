// The preferences dialog and the Yes/No question.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/storage/XmlFileStorage.h"

#include "catalogue/Preferences.h"
#include "catalogue/QuestionBox.h"

#include "tests/catalogue/MainFixture.h"

namespace {

// Settings key for the day interval; both tests that check the stored interval read it back
// through this constant.
const QString kDias = QStringLiteral("Configuracao\\AutoUpdateDias");

// Opens the preferences as the main window does and lets act() work on the open dialog.
void withPreferences(const std::function<void(TEMFForm1 *)> &act)
{
    // The zero-delay timer is queued before the click below opens the modal dialog, so it fires
    // inside the dialog's own event loop, where activeModalWidget() is the dialog; if act() has
    // not already closed it, Button2 closes it.
    QTimer::singleShot(0, [act] {
        auto *dlg = qobject_cast<TEMFForm1 *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        act(dlg);
        if (dlg->isVisible())
            byName<QPushButton>(dlg, "Button2")->click();
    });
    // This click blocks until the dialog closes, so by the time withPreferences returns, act() has
    // run and any captured references are no longer used.
    byName<QToolButton>(FormMainCatalogo, "dxNavBar1Item6")->click();
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    // User settings go to the temporary folder, which lives as long as the test object, so no test
    // reads or writes the real user's settings.
    void initTestCase() { isolateUserSettings(m_home.path()); }

    void firstOpenAndClose()
    {
        MainEnv env {QByteArray()};
        env.start();
        bool sawDefaults = false;
        withPreferences([&sawDefaults](TEMFForm1 *d) {
            sawDefaults = !byName<QCheckBox>(d, "CheckBox1")->isChecked()
                          && !byName<QCheckBox>(d, "CheckBox2")->isChecked()
                          && byName<QLineEdit>(d, "Edit1")->text() == QLatin1String("10");
        });
        // The dialog first shows both boxes unchecked and 10 in the edit field.
        QVERIFY(sawDefaults);
        XmlFileStorage *s = env.main->JvXmlFormPlacemnt1;
        // After closing with Button2, storage holds 1, not the 10 shown. The read defaults are the
        // opposite of the expected values, so a missing key fails the comparison.
        QCOMPARE(s->readInteger(kDias, -1), 1);
        QCOMPARE(s->readBoolean(QStringLiteral("Configuracao\\AutoUpdate"), true), false);
        QCOMPARE(s->readBoolean(QStringLiteral("Configuracao\\LerRSS"), true), false);
    }

    // Negative, zero and out-of-range values are stored as typed; non-numeric text leaves the 10
    // the dialog showed.
    void okStoresWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("in range") << "30" << 30;
        QTest::newRow("zero kept") << "0" << 0;
        QTest::newRow("minus one kept") << "-1" << -1;
        QTest::newRow("above range kept") << "500" << 500;
        QTest::newRow("not a number") << "abc" << 10;
    }

    void okStoresWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        MainEnv env {QByteArray()};
        env.start();
        withPreferences([typed](TEMFForm1 *d) {
            byName<QCheckBox>(d, "CheckBox2")->setChecked(true);
            // Clearing first makes the typed text replace the shown "10" instead of being appended
            // to it.
            byName<QLineEdit>(d, "Edit1")->clear();
            QTest::keyClicks(byName<QLineEdit>(d, "Edit1"), typed);
            byName<QPushButton>(d, "Button1")->click();
        });
        XmlFileStorage *s = env.main->JvXmlFormPlacemnt1;
        // The default 12345 matches no expected row, so only a value actually stored by Button1
        // passes.
        QCOMPARE(s->readInteger(kDias, 12345), stored);
        QCOMPARE(s->readBoolean(QStringLiteral("Configuracao\\LerRSS"), false), true);
    }

    void readOnlyMediaGreysTheUpdateChoice()
    {
        MainEnv env {QByteArray()};
        // The flag is set only while the program starts, so only the startup probe sees read-only
        // media and later tests are unaffected.
        TDMM::forceReadOnlyProbe = true;
        env.start();
        TDMM::forceReadOnlyProbe = false;
        bool greyed = false;
        withPreferences([&greyed](TEMFForm1 *d) {
            // On read-only media only the edit field and CheckBox1 are disabled; CheckBox2 stays
            // enabled.
            greyed = !byName<QLineEdit>(d, "Edit1")->isEnabled() && !byName<QCheckBox>(d, "CheckBox1")->isEnabled()
                     && byName<QCheckBox>(d, "CheckBox2")->isEnabled();
        });
        QVERIFY(greyed);
    }

    void englishTexts()
    {
        MainEnv env {QByteArray()};
        env.start();
        // The language is switched before the dialog opens, so its texts are built in English.
        byName<QAction>(env.main, "LinguagemEN")->trigger();
        QStringList texts;
        withPreferences([&texts](TEMFForm1 *d) {
            texts << d->windowTitle() << byName<QLabel>(d, "Label1")->text() << byName<QLabel>(d, "Label2")->text()
                  << byName<QCheckBox>(d, "CheckBox1")->text() << byName<QCheckBox>(d, "CheckBox2")->text();
        });
        QCOMPARE(texts, QStringList({"Preferences", "Checks each", "days", "Check for updates at startup",
                                     "Do you want to receive newsletters?"}));
    }

    void askYesNo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("close box") << "close" << false;
    }

    void askYesNo()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        QString group;
        // The queued lambda records the group title, then answers the dialog in one of four ways;
        // Escape and closing the window must both count as No.
        QTimer::singleShot(0, [action, &group] {
            auto *d = qobject_cast<TFormExitApp *>(QApplication::activeModalWidget());
            QVERIFY(d);
            group = d->findChild<QGroupBox *>(QStringLiteral("cxGroupBox1"))->title();
            if (action == QLatin1String("yes"))
                d->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
            else if (action == QLatin1String("no"))
                d->findChild<QPushButton *>(QStringLiteral("cxButton2"))->click();
            else if (action == QLatin1String("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        // AskYesNo runs the modal loop that fires the timer; the question's surrounding spaces
        // must reach the group title unchanged.
        QCOMPARE(AskYesNo(false, QStringLiteral("Caption"), QStringLiteral("  Question?  ")), answer);
        QCOMPARE(group, QStringLiteral("  Question?  "));
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
