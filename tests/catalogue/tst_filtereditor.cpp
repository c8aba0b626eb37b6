// The filter editor on screen: loading per mode and language, the tab rules, the code and
// style fields, and its picture button.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/db/ClientDataSet.h"
#include "platform/widgets/MultiImage.h"

#include "catalogue/FilterEditor.h"
#include "catalogue/PictureViewer.h"

#include "tests/catalogue/FilterFixture.h"

namespace {

// The twelve text columns of a filtro row, in the same order as the on-screen fields read by
// shownTexts and the record fields read by recordTexts, so a prefixed() list compares directly
// with either.
const char *const kTextColumns[] = {"original", "preco",   "caixa", "funcao", "elemento", "altura",
                                    "dia_ext",  "dia_int", "rosca", "estilo", "obs1",     "obs2"};

// Longer than the 20 characters the code field accepts (see newFilterCodeAndCopy), so its first 20
// characters form a separate filter whose row and picture must not be loaded in its place.
const QString kLongCode = QStringLiteral("TSTLONG-1234567890-ABCDEF"); // 25 characters

// A filtro row whose twelve texts are prefix + column name, unless given in texts.
void addFilter(QSqlDatabase &db, const QString &code, int lang, const QString &prefix, const QString &aplic1,
               const QString &aplic2, const QString &valRet, const QString &valAli,
               const QMap<QString, QString> &texts = {})
{
    // Fixed columns come first, then each text column is appended in kTextColumns order; columns
    // and values grow in step, so the i-th placeholder binds the i-th value.
    QStringList columns {"codigo", "id_lang", "aplic1", "aplic2", "val_ret", "val_ali"};
    QVariantList values {code, lang, aplic1, aplic2, valRet, valAli};
    for (const char *c : kTextColumns) {
        const QString column = QString::fromLatin1(c);
        columns << column;
        // A column given in texts wins even when its value is empty, which is how a row gets blank
        // texts instead of prefixed ones; otherwise prefix "pt-" and column "preco" give
        // "pt-preco".
        values << (texts.contains(column) ? texts.value(column) : prefix + column);
    }
    // One "?" per column, e.g. 6 fixed plus 12 text columns give 18 placeholders, so values are
    // bound by position and never pasted into the SQL text.
    runSql(db,
           QStringLiteral("insert into filtro (%1) values (%2)")
               .arg(columns.join(QLatin1Char(',')),
                    QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
           values);
}

// Each filter covers a case the tests check: TST100 lacks an English row, TST200 has lower-case
// flags and an almost blank English row, TST300 has all three languages, and kLongCode shares its
// first 20 characters with another filter. The test rows treat language 0 as Portuguese, 1 as
// English and 2 as Spanish.
void fillCatalogue(QSqlDatabase &db)
{
    // Portuguese and Spanish rows only.
    addFilter(db, "TST100", 0, "pt-", "AGUA", "AR_1", "S", "N");
    addFilter(db, "TST100", 2, "es-", "TRANS", "", "N", "S");
    // An English row with one text only; positions and valves written in the wrong case.
    addFilter(db, "TST200", 0, "pt-", "agua", "", "s", "S");
    // Every text column is mapped to an empty string so that none falls back to the prefix; only
    // preco is then given a value.
    QMap<QString, QString> partial;
    for (const char *c : kTextColumns)
        partial.insert(QString::fromLatin1(c), QString());
    partial["preco"] = "en-preco";
    addFilter(db, "TST200", 1, "", "", "", "", "", partial);
    // All three languages.
    addFilter(db, "TST300", 0, "pt-", "AGUA", "", "N", "N");
    addFilter(db, "TST300", 1, "en-", "SUCCAO", "TRANS", "S", "S");
    addFilter(db, "TST300", 2, "es-", "AGUA", "", "N", "N");
    // A code longer than the code field, and the filter whose code is its first 20 characters.
    addFilter(db, kLongCode, 0, "long-", "AGUA", "", "N", "N", {{"obs1", QString(34, QLatin1Char('x'))}});
    addFilter(db, kLongCode.left(20), 0, "short-", "AR_1", "", "N", "N");
    // makeEnv saves long.png and short.png as files, but never gone.png, so TST100 has a picture
    // listed whose file is absent.
    addPicture(db, kLongCode, "long.png");
    addPicture(db, kLongCode.left(20), "short.png");
    addPicture(db, "TST100", "gone.png");
}

// Reads the twelve text fields in kTextColumns order, so the result compares directly with
// prefixed() and recordTexts().
QStringList shownTexts(const QObject *ui)
{
    return {byName<QLineEdit>(ui, "edtOriginal")->text(), byName<QLineEdit>(ui, "edtPreco")->text(),
            byName<QLineEdit>(ui, "edtCaixa")->text(),    byName<QLineEdit>(ui, "edtFuncao")->text(),
            byName<QLineEdit>(ui, "edtElemento")->text(), byName<QLineEdit>(ui, "edtAltura")->text(),
            byName<QLineEdit>(ui, "edtDIAEXT")->text(),   byName<QLineEdit>(ui, "edtDIAINT")->text(),
            byName<QLineEdit>(ui, "edtRosca")->text(),    byName<QLineEdit>(ui, "edtEstilo")->text(),
            byName<QLineEdit>(ui, "edtOBS1")->text(),     byName<QLineEdit>(ui, "edtOBS2")->text()};
}

// The texts addFilter writes for a prefix, e.g. "es-" gives "es-original" through "es-obs2".
QStringList prefixed(const QString &prefix)
{
    QStringList out;
    for (const char *c : kTextColumns)
        out << prefix + QString::fromLatin1(c);
    return out;
}

// The same twelve texts taken from an editor record, to check what a tab has stored rather than
// what is shown.
QStringList recordTexts(const UnitFiltros::tmyclass *r)
{
    return {r->original, r->preco,   r->caixa, r->funcao, r->elemento, r->altura,
            r->dia_ext,  r->dia_int, r->rosca, r->estilo, r->obs1,     r->obs2};
}

} // namespace

// Each test builds a fresh catalogue through makeEnv, opens one editor and inspects its widgets by
// object name; cleanup drops the environment after each test.
class TestFilterEditor : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<CatalogueEnv> m_env;

    // deploy false adds a Deploy FALSE setting; the tests treat that as maintenance, where edit,
    // delete and new show three language tabs. Two 8x8 images are then saved so long.png and
    // short.png exist in the picture folder.
    void makeEnv(bool deploy)
    {
        // The previous environment is destroyed before the new one is built, so two never exist at
        // once.
        m_env.reset();
        m_env = std::make_unique<CatalogueEnv>(deploy ? QByteArray() : QByteArray("<Deploy>FALSE</Deploy>\n"),
                                               fillCatalogue);
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(m_env->picture("long.png")));
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(m_env->picture("short.png")));
    }

    // For opNew the code is left unset. Opcao is assigned before show() because the tests inspect
    // the loaded state right after this returns. Focus checks need an active window, but a failure
    // to activate only logs a warning.
    std::unique_ptr<TFormFiltros> open(const QString &code, TOpcoes mode)
    {
        auto editor = std::make_unique<TFormFiltros>();
        if (mode != opNew)
            editor->CodigoFiltro = code;
        editor->Opcao = mode;
        editor->show();
        QApplication::setActiveWindow(editor.get());
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("editor window not active");
        return editor;
    }

private Q_SLOTS:
    // m_home lives for the whole run, so every test shares the same temporary settings location.
    void initTestCase() { isolateUserSettings(m_home.path()); }
    void cleanup() { m_env.reset(); }

    // aplic1 is the expected combo index; valRet 0 means the first anti-return button ("Sim") is
    // checked. E.g. "Spanish row" reads TST100's language-2 row, aplic1 TRANS and val_ret N,
    // giving index 16 and the second button; TST100 with no English row falls back to Portuguese,
    // AGUA and S, giving 1 and 0.
    void readOnlyViewInTheDataLanguage_data()
    {
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("aplic1");
        QTest::addColumn<int>("valRet");
        QTest::newRow("English row") << true << 1 << "TST300"
                                     << "en-" << 14 << 0;
        QTest::newRow("no English row: Portuguese") << true << 1 << "TST100"
                                                    << "pt-" << 1 << 0;
        QTest::newRow("Spanish row") << true << 2 << "TST100"
                                     << "es-" << 16 << 1;
        QTest::newRow("Portuguese user") << true << 0 << "TST300"
                                         << "pt-" << 1 << 1;
        QTest::newRow("maintenance: Portuguese") << false << 0 << "TST300"
                                                 << "pt-" << 1 << 1;
    }
    void readOnlyViewInTheDataLanguage()
    {
        QFETCH(bool, deploy);
        QFETCH(int, language);
        QFETCH(QString, code);
        QFETCH(QString, prefix);
        QFETCH(int, aplic1);
        QFETCH(int, valRet);
        makeEnv(deploy);
        DMM->setLanguageID(language);
        auto editor = open(code, opConsulta);
        const QObject *ui = editor.get();

        // All twelve texts come from the one row picked for the data language.
        QCOMPARE(shownTexts(ui), prefixed(prefix));
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->currentIndex(), aplic1);
        QCOMPARE(byName<QRadioButton>(ui, "edtValvAntiRetorno0")->isChecked(), valRet == 0);
        // The combo always has 17 entries, and the labels stay Portuguese whatever the data
        // language.
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->count(), 17);
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->itemText(1), QStringLiteral("Agua"));
        QCOMPARE(byName<QRadioButton>(ui, "edtValvAntiRetorno0")->text(), QStringLiteral("Sim"));

        // Read-only shows a single tab, even in the maintenance row.
        QCOMPARE(byName<TabControl>(ui, "TabControl1")->count(), 1);
        QCOMPARE(byName<TabControl>(ui, "TabControl1")->tabText(0), QStringLiteral("Filtro"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Consulta filtro"));
        QCOMPARE(byName<QLineEdit>(ui, "edtCodigo")->text(), code);
        QVERIFY(!byName<QLineEdit>(ui, "edtCodigo")->isEnabled());
        QVERIFY(!byName<QFrame>(ui, "Panel2")->isEnabled());
        for (QLineEdit *e : byName<QFrame>(ui, "Panel2")->findChildren<QLineEdit *>())
            QVERIFY(!e->isEnabled());
        QVERIFY(!byName<QPushButton>(ui, "ButtonOK")->isVisible());
        QVERIFY(!byName<QPushButton>(ui, "ButtonDefineImagens")->isVisible());
        QVERIFY(byName<QPushButton>(ui, "ButtonImagens")->isVisible());
        // The picture of TST100 is missing from the folder: nothing to show.
        QVERIFY(!byName<QPushButton>(ui, "ButtonImagens")->isEnabled());
        // The data set is closed once the editor has loaded.
        QVERIFY(!DMM->cds()->active());
    }

    // mayChange feeds setPermiteAlteracao. Without it, opEdit behaves like read-only ("Consulta
    // filtro", disabled panel, no OK, no define button), yet it still shows three tabs.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("mayChange");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("panelEnabled");
        QTest::addColumn<bool>("okVisible");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<bool>("viewerVisible");
        QTest::addColumn<bool>("defineVisible");
        QTest::addColumn<int>("tabs");
        QTest::newRow("change") << int(opEdit) << true << "Altera filtro" << true << true << "&Ok" << true << true << 3;
        QTest::newRow("change without the right")
            << int(opEdit) << false << "Consulta filtro" << false << false << "&Ok" << true << false << 3;
        QTest::newRow("delete") << int(opDelete) << true << "Exclui filtro" << false << true << "&Exclui" << false
                                << false << 3;
        QTest::newRow("read-only") << int(opConsulta) << true << "Consulta filtro" << false << false << "&Ok" << true
                                   << false << 1;
        QTest::newRow("new") << int(opNew) << true << "Novo filtro" << true << true << "&Ok" << false << true << 3;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(bool, mayChange);
        QFETCH(QString, title);
        QFETCH(bool, panelEnabled);
        QFETCH(bool, okVisible);
        QFETCH(QString, okText);
        QFETCH(bool, viewerVisible);
        QFETCH(bool, defineVisible);
        QFETCH(int, tabs);
        // A maintenance environment, so edit, delete and new show three tabs while read-only shows
        // one.
        makeEnv(false);
        DMM->setPermiteAlteracao(mayChange);
        // kLongCode has a picture file on disk, so ImagensDoFiltro is filled in every mode that
        // loads pictures.
        auto editor = open(kLongCode, TOpcoes(mode));
        const QObject *ui = editor.get();
        QCOMPARE(editor->windowTitle(), title);
        QCOMPARE(byName<QFrame>(ui, "Panel2")->isEnabled(), panelEnabled);
        QCOMPARE(byName<QPushButton>(ui, "ButtonOK")->isVisible(), okVisible);
        QCOMPARE(byName<QPushButton>(ui, "ButtonOK")->text(), okText);
        QCOMPARE(byName<QPushButton>(ui, "ButtonImagens")->isVisible(), viewerVisible);
        QCOMPARE(byName<QPushButton>(ui, "ButtonDefineImagens")->isVisible(), defineVisible);
        QCOMPARE(byName<TabControl>(ui, "TabControl1")->count(), tabs);
        QCOMPARE(byName<QLineEdit>(ui, "edtCodigo")->isEnabled(), mode == opNew);
        // Delete and new leave the picture list empty; edit and read-only fill it.
        QCOMPARE(editor->ImagensDoFiltro.isEmpty(), mode == opDelete || mode == opNew);
        // A fixed size: the designed 547 x 512 or what the fields need, never less.
        QCOMPARE(editor->minimumSize(), editor->maximumSize());
        QVERIFY(editor->width() >= 547 && editor->height() >= 512);
        // expandedTo returns the size unchanged only when it already meets the size hint in both
        // dimensions.
        QVERIFY(editor->size().expandedTo(editor->sizeHint()) == editor->size());
        // Editing puts focus on the first editable text, as the code field is locked; new starts
        // on the code field.
        if (mode == opEdit && mayChange)
            QCOMPARE(QApplication::focusWidget(), byName<QLineEdit>(ui, "edtPreco"));
        if (mode == opNew)
            QCOMPARE(QApplication::focusWidget(), byName<QLineEdit>(ui, "edtCodigo"));
    }

    void languageTabsInMaintenance()
    {
        makeEnv(false);
        DMM->setPermiteAlteracao(true);
        auto editor = open("TST100", opEdit);
        const QObject *ui = editor.get();
        QCOMPARE(byName<TabControl>(ui, "TabControl1")->count(), 3);
        QCOMPARE(shownTexts(ui), prefixed("pt-"));
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->currentIndex(), 1); // AGUA, from the Portuguese row
        QCOMPARE(byName<QComboBox>(ui, "edtAplic2")->currentIndex(), 2); // AR_1
        QVERIFY(byName<QRadioButton>(ui, "edtValvAntiRetorno0")->isChecked());
        QVERIFY(byName<QRadioButton>(ui, "edtValvAlivio1")->isChecked());
        // Record 1 is English; it stays unshown until its tab is first opened.
        QVERIFY(!editor->Records.at(1)->Shown);

        // English was never filled: it starts as a copy of the Portuguese texts.
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(1);
        QCOMPARE(shownTexts(ui), prefixed("pt-"));
        QCOMPARE(recordTexts(editor->Records.at(1)), prefixed("pt-"));
        QVERIFY(editor->Records.at(1)->Shown);
        QVERIFY(editor->Records.at(1)->IsNew);

        // What is typed on a tab goes into its record when the tab is left.
        byName<QLineEdit>(ui, "edtPreco")->setFocus();
        // Selecting first makes the typed text replace the copied "pt-preco".
        byName<QLineEdit>(ui, "edtPreco")->selectAll();
        QTest::keyClicks(byName<QLineEdit>(ui, "edtPreco"), "12,50");
        // Leaving tab 1 stores "12,50" in its record; tab 2 then shows the Spanish row's own
        // texts.
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(2);
        QCOMPARE(editor->Records.at(1)->preco, QStringLiteral("12,50"));
        QCOMPARE(shownTexts(ui), prefixed("es-"));
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->currentIndex(), 1); // positions are not per language

        // Coming back shows the stored record, not the database row.
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(1);
        QCOMPARE(byName<QLineEdit>(ui, "edtPreco")->text(), QStringLiteral("12,50"));
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(0);
        QCOMPARE(shownTexts(ui), prefixed("pt-"));
        // The code field is editable only on the Portuguese tab.
        QVERIFY(!byName<QLineEdit>(ui, "edtCodigo")->isReadOnly());
    }

    // TST200 has a Portuguese row with lower-case flags and an English row that is blank except
    // preco.
    void partlyFilledRecordIsKept()
    {
        makeEnv(false);
        DMM->setPermiteAlteracao(true);
        auto editor = open("TST200", opEdit);
        const QObject *ui = editor.get();
        // Lower-case position names and flags match nothing.
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->currentIndex(), 0);
        // val_ret "s" matches nothing, so the second button is checked, as it is for a filter with
        // no rows.
        QVERIFY(byName<QRadioButton>(ui, "edtValvAntiRetorno1")->isChecked());
        // val_ali is "S" in upper case, so it matches and the first button is checked.
        QVERIFY(byName<QRadioButton>(ui, "edtValvAlivio0")->isChecked());

        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(1);
        // Because the English row has a text, it is kept as stored rather than replaced by a
        // Portuguese copy; index 1 is preco.
        QStringList expected(12, QString());
        expected[1] = QStringLiteral("en-preco");
        QCOMPARE(shownTexts(ui), expected);
        QVERIFY(editor->Records.at(1)->Shown);
        // Leaving and returning changes nothing, so no copy is made on a later visit either.
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(0);
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(1);
        QCOMPARE(shownTexts(ui), expected);
    }

    void newFilterCodeAndCopy()
    {
        makeEnv(false);
        auto editor = open(QString(), opNew);
        const QObject *ui = editor.get();
        // A new filter starts with style "01", "No" on both valves, the first position, and OK
        // disabled while the code is empty.
        QCOMPARE(byName<QLineEdit>(ui, "edtEstilo")->text(), QStringLiteral("01"));
        QVERIFY(byName<QRadioButton>(ui, "edtValvAntiRetorno1")->isChecked());
        QVERIFY(byName<QRadioButton>(ui, "edtValvAlivio1")->isChecked());
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->currentIndex(), 0);
        QVERIFY(!byName<QPushButton>(ui, "ButtonOK")->isEnabled());

        // The code is upper-cased as it is typed, and OK follows whether the field is empty: four
        // backspaces disable it again.
        QTest::keyClicks(byName<QLineEdit>(ui, "edtCodigo"), "ab-1");
        QCOMPARE(byName<QLineEdit>(ui, "edtCodigo")->text(), QStringLiteral("AB-1"));
        QVERIFY(byName<QPushButton>(ui, "ButtonOK")->isEnabled());
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(byName<QLineEdit>(ui, "edtCodigo"), Qt::Key_Backspace);
        QVERIFY(!byName<QPushButton>(ui, "ButtonOK")->isEnabled());
        // Of 25 typed characters only 20 are kept.
        QTest::keyClicks(byName<QLineEdit>(ui, "edtCodigo"), QString(25, QLatin1Char('k')));
        QCOMPARE(byName<QLineEdit>(ui, "edtCodigo")->text(), QString(20, QLatin1Char('K')));

        byName<QLineEdit>(ui, "edtPreco")->setFocus();
        QTest::keyClicks(byName<QLineEdit>(ui, "edtPreco"), "10");
        // F10 does nothing on the Portuguese tab.
        QTest::keyClick(editor.get(), Qt::Key_F10);
        QCOMPARE(byName<QLineEdit>(ui, "edtPreco")->text(), QStringLiteral("10"));

        // The English tab of a new filter starts as a copy of the Portuguese texts, so preco
        // already shows "10".
        byName<TabControl>(ui, "TabControl1")->setCurrentIndex(1);
        QVERIFY(byName<QLineEdit>(ui, "edtCodigo")->isReadOnly()); // the code is typed on the Portuguese tab only
        QCOMPARE(byName<QLineEdit>(ui, "edtPreco")->text(), QStringLiteral("10"));
        byName<QLineEdit>(ui, "edtPreco")->setFocus();
        byName<QLineEdit>(ui, "edtPreco")->selectAll();
        QTest::keyClicks(byName<QLineEdit>(ui, "edtPreco"), "99");
        // F10 on a non-Portuguese tab copies the Portuguese texts back, so "99" becomes "10" on
        // screen and in record 1.
        QTest::keyClick(editor.get(), Qt::Key_F10);
        QCOMPARE(byName<QLineEdit>(ui, "edtPreco")->text(), QStringLiteral("10"));
        QCOMPARE(editor->Records.at(1)->preco, QStringLiteral("10"));
    }

    // Leaving the field pads it on the left with zeros to 20 characters: "1" becomes nineteen
    // zeros and "1", "ab" becomes twenty zeros, and the untouched "01" becomes eighteen zeros and
    // "01".
    void styleIsZeroPaddedWhenLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << "1" << QString(19, QLatin1Char('0')) + "1";
        QTest::newRow("no digit") << "ab" << QString(20, QLatin1Char('0'));
        QTest::newRow("untouched default") << QString() << QString(18, QLatin1Char('0')) + "01";
    }
    void styleIsZeroPaddedWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        makeEnv(false);
        auto editor = open(QString(), opNew);
        const QObject *ui = editor.get();
        QCOMPARE(byName<QLineEdit>(ui, "edtEstilo")->text(), QStringLiteral("01"));
        byName<QLineEdit>(ui, "edtEstilo")->setFocus();
        // In the untouched row nothing is typed, so the default "01" is what gets padded.
        if (!typed.isEmpty()) {
            byName<QLineEdit>(ui, "edtEstilo")->selectAll();
            QTest::keyClicks(byName<QLineEdit>(ui, "edtEstilo"), typed);
        }
        QTest::keyClick(byName<QLineEdit>(ui, "edtEstilo"), Qt::Key_Return); // Enter moves on, as Tab does
        QCOMPARE(QApplication::focusWidget(), byName<QLineEdit>(ui, "edtOBS1"));
        QCOMPARE(byName<QLineEdit>(ui, "edtEstilo")->text(), expected);
    }

    // A code without rows opens with the defaults: blank texts except style "01", the first
    // positions, the second anti-return button, and no pictures to view.
    void filterWithoutRows()
    {
        makeEnv(false);
        DMM->setPermiteAlteracao(true);
        auto editor = open("NOSUCH", opEdit);
        const QObject *ui = editor.get();
        QStringList expected(12, QString());
        expected[9] = QStringLiteral("01");
        QCOMPARE(shownTexts(ui), expected);
        QCOMPARE(byName<QComboBox>(ui, "edtAplic1")->currentIndex(), 0);
        QCOMPARE(byName<QComboBox>(ui, "edtAplic2")->currentIndex(), 0);
        QVERIFY(byName<QRadioButton>(ui, "edtValvAntiRetorno1")->isChecked());
        QVERIFY(!byName<QPushButton>(ui, "ButtonImagens")->isEnabled());
    }

    // Opening the 25-character code must load its own row and picture, never "short-preco" or
    // short.png from the filter named by its first 20 characters.
    void longCodeOpensItsOwnFilter()
    {
        makeEnv(true);
        auto editor = open(kLongCode, opConsulta);
        const QObject *ui = editor.get();
        QCOMPARE(byName<QLineEdit>(ui, "edtCodigo")->text(), kLongCode);
        QCOMPARE(byName<QLineEdit>(ui, "edtPreco")->text(), QStringLiteral("long-preco"));
        QCOMPARE(byName<QLineEdit>(ui, "edtOBS1")->text(), QString(34, QLatin1Char('x')));
        QCOMPARE(editor->ImagensDoFiltro, QStringList {"long.png"});
        QVERIFY(byName<QPushButton>(ui, "ButtonImagens")->isEnabled());

        // The viewer opens modally, owned by the editor, on the whole code.
        QString heading;
        QStringList listed;
        // The modal viewer blocks inside mouseClick, so a 20 ms timer looks for it, records what
        // it shows and closes it with Escape; without that Escape the click would not return.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *viewer = qobject_cast<TFormImagens *>(QApplication::activeModalWidget());
            if (!viewer)
                return;
            poll.stop();
            // The viewer is parented to the editor.
            QCOMPARE(viewer->parent(), editor.get());
            heading = byName<QLabel>(viewer, "pnlImagem")->text();
            for (int i = 0; i < byName<QListWidget>(viewer, "cxListBox1")->count(); ++i)
                listed << byName<QListWidget>(viewer, "cxListBox1")->item(i)->text();
            QTest::keyClick(byName<QListWidget>(viewer, "cxListBox1"), Qt::Key_Escape);
        });
        poll.start(20);
        QTest::mouseClick(byName<QPushButton>(ui, "ButtonImagens"), Qt::LeftButton);
        // The heading ends with the full 25-character code, not the 20 characters the code field
        // holds.
        QVERIFY(heading.endsWith(kLongCode));
        QCOMPARE(listed, QStringList {"long.png"});
        // Once closed, the viewer is no longer a child of the editor.
        QVERIFY(editor->findChildren<TFormImagens *>().isEmpty());
    }

    // FilterEditorForm points at the open editor; closing through ButtonFechar hides the editor
    // and sets the global to null. The test owns the editor and deletes it only after both checks.
    void closingClearsTheGlobal()
    {
        makeEnv(false);
        auto *editor = new TFormFiltros();
        FilterEditorForm = editor;
        editor->CodigoFiltro = "TST100";
        editor->Opcao = opConsulta;
        editor->show();
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonFechar"), Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QVERIFY(!FilterEditorForm);
        delete editor;
    }
};

QTEST_MAIN(TestFilterEditor)
#include "tst_filtereditor.moc"
