// Saving and deleting a filter: the final tables, the day's audit file, and the replay of that
// file on the morning's copy of the catalogue giving the same tables.
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"
#include "platform/os/Os.h"

#include "core/ConversionStore.h"
#include "core/FilterStore.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/ApplicationEditor.h"
#include "catalogue/ConversionEditor.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/MainVariables.h"

#include "tests/catalogue/AuditReplay.h"
#include "tests/catalogue/FilterFixture.h"
#include "tests/catalogue/SaveFixture.h"

#include "update/TableUpdate.h"

using FilterStore::FilterData;

namespace {

// Each row comes back from rows as id|agua|ar_1|ar_2, with empty fields left empty, and the rows
// are joined by spaces, so a result reads like "9001|F|| 9002|G|F|". Only the test applications
// (id above 9000) and only their id_lang 1 copy are read.
QString positions(QSqlDatabase db)
{
    return rows(db, "select id, agua, ar_1, ar_2 from aplic where id > 9000 and id_lang = 1 order by id").join(' ');
}

} // namespace

// Each test slot calls makeEnv, which builds a fresh catalogue in m_env and a morning copy in
// m_morning. The test then acts through FilterStore or an editor window and checks three things:
// the tables read through DMM, the day's audit lines, and, in some tests, a DayReplay of those
// lines applied to the morning copy.
class TestFilterSave : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Holds the copy of the catalogue taken right after the environment is built. DayReplay starts
    // from this copy.
    QTemporaryDir m_morning;
    // Rebuilt by makeEnv and dropped by cleanup, so no test sees another test's tables or files.
    std::unique_ptr<CatalogueEnv> m_env;

    QString morningCopy() const { return QDir(m_morning.path()).filePath("Quilvesta.mdb"); }

    // The order matters. The old environment is released, the stale copy is removed, a new
    // catalogue is filled, and only then is it copied. The two picture files are written last,
    // because the fixture's FiltroImagem rows name them.
    void makeEnv()
    {
        m_env.reset();
        // QFile::copy does not overwrite an existing file, so a copy left by the previous test
        // must go first.
        QFile::remove(morningCopy());
        m_env = std::make_unique<CatalogueEnv>(kMaintenance, fillCatalogue);
        // The catalogue as it was before the day's work (the start's own statements included).
        QVERIFY(QFile::copy(m_env->folder.file("Quilvesta.mdb"), morningCopy()));
        // Small real images, so the deletion tests can check whether a file left the picture
        // folder.
        for (const char *name : {"own.png", "shared.png"})
            QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(m_env->picture(name)));
    }

    QSqlDatabase db() const { return DMM->GetConnection()->database(); }
    QString folder() const { return AppContext::current()->pictureFolder(); }

    QStringList auditLines() const { return dayAuditLines(); }

private Q_SLOTS:
    // Runs once before all slots, so no test reads or writes the user's own settings.
    void initTestCase() { isolateUserSettings(m_home.path()); }
    void cleanup() { m_env.reset(); }

    // A new code with three language texts. The English texts equal the Portuguese ones once
    // trimmed, so only the Portuguese (0) and Spanish (2) rows may be stored.
    void newFilterWritesItsLanguageRows()
    {
        makeEnv();
        FilterData d;
        // The apostrophe must be doubled in every SQL line, as in 'O''X', both in the table query
        // and in the audit.
        d.code = "O'X";
        d.aplic1 = "TRANS";
        d.valRet = true;
        // Indexes follow id_lang: 0 Portuguese, 1 English, 2 Spanish.
        d.languages = {texts("pt-"), texts("pt-"), texts("es-")};
        d.languages[1][1] = "pt-Preco ";              // equal to Portuguese once trimmed
        d.languages[2][0] = QString(20, QChar(0xe7)); // at the field limit, with accents
        // No pictures change here, so no copy callback is given.
        FilterStore::SaveFilter(DMM, d, folder(), nullptr);

        QCOMPARE(rows(db(),
                      "select id_lang, aplic1, aplic2, val_ret, val_ali, original from filtro where codigo = 'O''X' "
                      "order by id_lang"),
                 QStringList({"0|TRANS||S|N|pt-original", "2|TRANS||S|N|" + QString(20, QChar(0xe7))}));
        // The audit must hold a delete of any English row and the full Portuguese insert, with the
        // trimmed "pt-Preco" and the quoted code.
        const QStringList audit = auditLines();
        QVERIFY(audit.contains("delete from filtro where id_lang=1 and codigo='O''X'"));
        QVERIFY(audit.contains("INSERT INTO filtro (original,Preco,Caixa,funcao,elemento,altura,dia_ext,dia_int,rosca,"
                               "estilo,obs1,obs2,aplic1,aplic2,val_ret,val_ali,codigo,id_lang) VALUES('pt-original',"
                               "'pt-Preco','pt-Caixa','pt-funcao','pt-elemento','pt-altura','pt-dia_ext','pt-dia_int',"
                               "'pt-rosca','pt-estilo','pt-obs1','pt-obs2','TRANS','','S','N','O''X',0)"));
        // The lower-case lookup finds the stored "O'X", so CodeExists matches the code regardless
        // of letter case.
        QVERIFY(FilterStore::CodeExists(DMM, "o'x"));
    }

    // Filter F starts with its own English row. Once that row's texts equal the Portuguese ones,
    // the row goes, while the Spanish row is written as an UPDATE keyed by code and id_lang.
    void languageRowEqualToPortugueseIsDeleted()
    {
        makeEnv();
        FilterData d = filterF();
        d.languages[1] = texts("pt-");
        FilterStore::SaveFilter(DMM, d, folder(), nullptr);
        QCOMPARE(rows(db(), "select id_lang, original from filtro where codigo = 'F' order by id_lang"),
                 QStringList({"0|pt-original", "2|es-original"}));
        QVERIFY(
            auditLines().contains("UPDATE filtro SET original='es-original',Preco='es-Preco',Caixa='es-Caixa',"
                                  "funcao='es-funcao',elemento='es-elemento',altura='es-altura',dia_ext='es-dia_ext',"
                                  "dia_int='es-dia_int',rosca='es-rosca',estilo='es-estilo',obs1='es-obs1',"
                                  "obs2='es-obs2',aplic1='AGUA',aplic2='AR_1',val_ret='N',val_ali='N' WHERE "
                                  "( codigo='F' and id_lang=2)"));
    }

    // Each row names one missing input and the exact message SaveFilter must throw for it.
    void badInputSavesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("emptyPortuguese");
        QTest::addColumn<bool>("noPosition");
        QTest::addColumn<QString>("message");
        QTest::newRow("no texts") << "F" << true << false << "Sem informações digitadas";
        QTest::newRow("no position") << "F" << false << true << "Defina ao menos uma aplicação";
        QTest::newRow("no code") << "" << false << false << "Informe o código do filtro.";
    }
    // Snapshots of the tables and of the audit are taken before the attempt. Both must match
    // afterwards, so every check has to run before the first write.
    void badInputSavesNothing()
    {
        QFETCH(QString, code);
        QFETCH(bool, emptyPortuguese);
        QFETCH(bool, noPosition);
        QFETCH(QString, message);
        makeEnv();
        const QStringList before = dump(db());
        const QStringList auditBefore = auditLines();
        FilterData d = filterF();
        d.code = code;
        // The English texts differ from the stored ones, so any partial save would show up in the
        // dump.
        d.languages[1] = texts("other-");
        if (emptyPortuguese)
            d.languages[0] = FilterStore::FilterTexts();
        if (noPosition)
            d.aplic1 = d.aplic2 = QString();
        try {
            FilterStore::SaveFilter(DMM, d, folder(), nullptr);
            // Reached only if SaveFilter returned normally, which counts as a failure.
            QFAIL("saved");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(dump(db()), before);
        QCOMPARE(auditLines(), auditBefore);
    }

    // old1 and old2 are the positions F holds before the save, and aplic1 and aplic2 are the ones
    // saved. The expected string lists the four test applications after the save. For example, in
    // "AGUA to AR_2 in box 1", 9001's F moves from agua to ar_2, giving "9001|||F". Applications
    // whose only F sat in a dropped position vanish, such as 9004 in "box 2 emptied".
    void positionMoves_data()
    {
        QTest::addColumn<QString>("old1");
        QTest::addColumn<QString>("old2");
        QTest::addColumn<QString>("aplic1");
        QTest::addColumn<QString>("aplic2");
        QTest::addColumn<QString>("expected"); // id|agua|ar_1|ar_2 of each application left
        // The applications as the fixture builds them. This is expected whenever the set of
        // positions the filter holds is the same before and after, whichever box holds each one.
        const QString unchanged = "9001|F|| 9002|G|F| 9003|F|F| 9004||F|";
        QTest::newRow("AGUA to AR_2 in box 1") << "AGUA"
                                               << "AR_1"
                                               << "AR_2"
                                               << "AR_1"
                                               << "9001|||F 9002|G|F| 9003||F|F 9004||F|";
        QTest::newRow("boxes swapped") << "AGUA"
                                       << "AR_1"
                                       << "AR_1"
                                       << "AGUA" << unchanged;
        QTest::newRow("chain") << "AGUA"
                               << "AR_1"
                               << "AR_1"
                               << "AR_2"
                               << "9001||F| 9002|G|F| 9003||F| 9004||F|";
        QTest::newRow("box 2 emptied") << "AGUA"
                                       << "AR_1"
                                       << "AGUA"
                                       << ""
                                       << "9001|F|| 9002|G|| 9003|F||";
        QTest::newRow("box 1 emptied") << "AGUA"
                                       << "AR_1"
                                       << ""
                                       << "AR_1"
                                       << "9002|G|F| 9003||F| 9004||F|";
        // Both old positions map onto AR_2, so every F ends in ar_2 and the agua and ar_1 columns
        // lose it. 9002 keeps its G in agua.
        QTest::newRow("both to one") << "AGUA"
                                     << "AR_1"
                                     << "AR_2"
                                     << "AR_2"
                                     << "9001|||F 9002|G||F 9003|||F 9004|||F";
        QTest::newRow("AR_1 from box 2 to box 1, AGUA dropped") << "AGUA"
                                                                << "AR_1"
                                                                << "AR_1"
                                                                << ""
                                                                << "9001||F| 9002|G|F| 9003||F| 9004||F|";
        QTest::newRow("AGUA from box 1 to box 2, AR_1 dropped") << "AGUA"
                                                                << "AR_1"
                                                                << ""
                                                                << "AGUA"
                                                                << "9001|F|| 9002|F|| 9003|F|| 9004|F||";
        QTest::newRow("AGUA in both boxes") << "AGUA"
                                            << "AR_1"
                                            << "AGUA"
                                            << "AGUA"
                                            << "9001|F|| 9002|F|| 9003|F|| 9004|F||";
        QTest::newRow("AGUA from box 2 to box 1") << ""
                                                  << "AGUA"
                                                  << "AGUA"
                                                  << "" << unchanged;
        QTest::newRow("AGUA to box 1, AR_1 added") << ""
                                                   << "AGUA"
                                                   << "AGUA"
                                                   << "AR_1" << unchanged;
        QTest::newRow("box 2 from AGUA to AR_2") << ""
                                                 << "AGUA"
                                                 << ""
                                                 << "AR_2"
                                                 << "9001|||F 9002|G|F| 9003||F|F 9004||F|";
        QTest::newRow("AGUA from box 1 to box 2") << "AGUA"
                                                  << ""
                                                  << ""
                                                  << "AGUA" << unchanged;
        QTest::newRow("AGUA twice to once") << "AGUA"
                                            << "AGUA"
                                            << ""
                                            << "AGUA" << unchanged;
    }
    // Sets F's starting positions, retakes the morning copy from that state, saves the new
    // positions, and then checks both the live tables and a replay of the day file.
    void positionMoves()
    {
        QFETCH(QString, old1);
        QFETCH(QString, old2);
        QFETCH(QString, aplic1);
        QFETCH(QString, aplic2);
        QFETCH(QString, expected);
        makeEnv();
        // Changes the starting point directly in the tables, before the morning copy is retaken,
        // so the replay starts from these old positions.
        m_env->exec("update filtro set aplic1 = ?, aplic2 = ? where codigo = 'F'", {old1, old2});
        // Copy, remove, rename: QFile::copy will not overwrite the copy makeEnv made, so the new
        // copy replaces it in two steps.
        QFile::copy(m_env->folder.file("Quilvesta.mdb"), morningCopy() + ".tmp");
        QFile::remove(morningCopy());
        QFile::rename(morningCopy() + ".tmp", morningCopy());
        FilterData d = filterF();
        d.aplic1 = aplic1;
        d.aplic2 = aplic2;
        FilterStore::SaveFilter(DMM, d, folder(), nullptr);
        QCOMPARE(positions(db()), expected);
        // Every language row of F must carry the same pair of positions, hence a single distinct
        // value.
        QCOMPARE(rows(db(), "select distinct aplic1 || '/' || aplic2 from filtro where codigo = 'F'"),
                 QStringList {aplic1 + '/' + aplic2});
        // Every station comes to the same vehicles.
        const DayReplay replay(m_morning.path());
        QCOMPARE(replay.failed, QStringList());
        QCOMPARE(positions(replay.db()), expected);
    }

    void deleteFilter_data()
    {
        QTest::addColumn<bool>("files");
        QTest::newRow("with its picture files") << true;
        QTest::newRow("keeping the files") << false;
    }
    // Deletes F with or without its picture files. G, which shares shared.png, must keep its
    // picture row and its positions.
    void deleteFilter()
    {
        QFETCH(bool, files);
        makeEnv();
        FilterStore::DeleteFilter(DMM, "F", files, folder());
        QVERIFY(rows(db(), "select * from filtro where codigo = 'F'").isEmpty());
        // The conversions that point at the filter are deleted with it.
        QVERIFY(rows(db(), "select * from conv where num_kvo = 'F'").isEmpty());
        QCOMPARE(rows(db(), "select codigo, ImagemFoto from FiltroImagem where codigo in ('F', 'G')"),
                 QStringList {"G|shared.png"});
        // Applications left without any filter are gone.
        QCOMPARE(positions(db()), QStringLiteral("9002|G||"));
        const QStringList audit = auditLines();
        // Positions are cleared per column by UPDATE before the empty applications are deleted.
        // The audit holds the exact statement FilterStore::DeleteEmptyApplications returns.
        QVERIFY(audit.contains("update aplic set agua='' where agua='F'"));
        QVERIFY(audit.contains(FilterStore::DeleteEmptyApplications()));
        // Only a bare name of the picture folder that no other row uses.
        QCOMPARE(audit.filter(QRegularExpression("^(DEL|UPD):")),
                 files ? QStringList({"DEL:own.png", "DEL:gone.png"}) : QStringList());
        // own.png leaves the disk only when files is true. shared.png stays in both cases.
        QCOMPARE(QFileInfo::exists(m_env->picture("own.png")), !files);
        QVERIFY(QFileInfo::exists(m_env->picture("shared.png")));
    }

    // The picture list is saved in its new order. own.png is dropped, shared.png is kept, and
    // new.png comes from outside the folder, so it must be copied in through the callback.
    void pictureListOrder()
    {
        makeEnv();
        QTemporaryDir source;
        const QString added = QDir(source.path()).filePath("new.png");
        QVERIFY(QImage(6, 6, QImage::Format_RGB32).save(added));
        FilterData d = filterF();
        d.picturesChanged = true;
        // own.png is removed; gone.png was never shown (its file is missing here).
        d.pictures = QStringList {"shared.png", added};
        // Collects every destination the store asks for. The test makes the copies itself, so the
        // file really arrives in the folder.
        QStringList copied;
        // The callback receives the copies to make as source and destination pairs. Only the file
        // outside the picture folder should be in that list.
        FilterStore::SaveFilter(DMM, d, folder(), [&](const QList<FilterStore::PictureCopy> &copies) {
            for (const FilterStore::PictureCopy &c : copies) {
                copied << c.destination;
                QVERIFY(QFile::copy(c.source, c.destination));
            }
        });
        QCOMPARE(copied, QStringList {m_env->picture("new.png")});
        // Rows the list did not name but that were never shown (gone.png and the outside path)
        // stay, after the listed pictures.
        QCOMPARE(rows(db(), "select ImagemFoto from FiltroImagem where codigo = 'F' order by ID"),
                 QStringList({"shared.png", "new.png", "gone.png", "/elsewhere/outside.png"}));
        const QStringList audit = auditLines();
        const int del = audit.indexOf("DEL:own.png");
        // The DEL line for the removed picture comes after the last picture INSERT, followed by an
        // UPD line for each listed picture and one empty line.
        QVERIFY(del > audit.indexOf(QRegularExpression("^INSERT INTO filtroimagem.*'/elsewhere/outside.png'\\)$")));
        QCOMPARE(audit.mid(del), QStringList({"DEL:own.png", "UPD:shared.png", "UPD:new.png", ""}));
        QVERIFY(QFileInfo::exists(m_env->picture("own.png"))); // saving deletes no file
    }

    // The editor loads every stored media row, so a picture a filter holds twice is saved twice;
    // each INSERT reaches the day file, and the stations get both rows.
    void samePictureTwiceIsReplayedTwice()
    {
        makeEnv();
        FilterData d = filterF();
        d.picturesChanged = true;
        d.pictures = QStringList {"shared.png", "shared.png", "own.png"};
        FilterStore::SaveFilter(DMM, d, folder(), nullptr);
        // Only the first three rows are compared. The unlisted rows that stay follow them.
        QCOMPARE(rows(db(), "select ImagemFoto from FiltroImagem where codigo = 'F' order by ID").mid(0, 3),
                 QStringList({"shared.png", "shared.png", "own.png"}));
        QCOMPARE(auditLines().filter(QRegularExpression("^INSERT INTO filtroimagem .*'shared.png'\\)$")).size(), 2);
        const DayReplay replay(m_morning.path());
        QCOMPARE(replay.failed, QStringList());
        // The whole replayed catalogue must equal the live one, duplicate picture rows included.
        QCOMPARE(dump(replay.db()), dump(db()));
    }

    // A filter whose deletion would take from a maker its last conversion while applications
    // that outlive the deletion have that maker as their make: refused, through the store and
    // through the editor (before any question), and nothing changes.
    void deletionThatLeavesAMakeWithoutConversion_data()
    {
        // Each row lists SQL run before the deletion, and whether SOLO would be left without a
        // conversion.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("refused");
        // Builds a conversion of maker SOLO with number S-n that points at the given filter code.
        const auto solo = [](int n, const char *code) {
            return QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco) values ('SOLO', 'S-%1', '%2', '')")
                .arg(n)
                .arg(QLatin1String(code));
        };
        // Builds application 9100 with make 'solo' in lower case, so refusals match the maker
        // regardless of letter case. ar1 goes in unquoted, so it can be a quoted code or null.
        const auto app = [](int lang, const char *agua, const char *ar1) {
            return QStringLiteral("insert into aplic (id, id_lang, marca, modelo, motor, ano, agua, ar_1, ar_2, bomba, "
                                  "bypass, comb_1, comb_2, direcao, hidr_int, hidr_ext, lubrif, precarga, sediment, "
                                  "succao, tomada, trans) values (9100, %1, 'solo', 'M', 'E', '', '%2', %3, '', '', "
                                  "'', '', '', '', '', '', '', '', '', '', '', '')")
                .arg(lang)
                .arg(QLatin1String(agua), QLatin1String(ar1));
        };
        QTest::newRow("application kept by another filter") << QStringList {solo(1, "F"), app(0, "F", "'G'")} << true;
        QTest::newRow("two numbers, both of the filter")
            << QStringList {solo(1, "F"), solo(2, "F"), app(0, "F", "'G'")} << true;
        QTest::newRow("application with a NULL position") << QStringList {solo(1, "F"), app(0, "F", "null")} << true;
        // Only the English row (id_lang 1) keeps the application through G, yet the deletion is
        // still refused.
        QTest::newRow("the English row only") << QStringList {solo(1, "F"), app(1, "", "'G'")} << true;
        QTest::newRow("application that goes with the filter")
            << QStringList {solo(1, "F"), app(0, "F", "''")} << false;
        QTest::newRow("maker with another conversion")
            << QStringList {solo(1, "F"), solo(2, "G"), app(0, "F", "'G'")} << false;
        QTest::newRow("maker without applications") << QStringList {solo(1, "F")} << false;
    }
    // First the store's check must name SOLO exactly when refused. Then DeleteFilter either
    // succeeds or throws with nothing changed. Last, the editor's OK must show the same refusal.
    void deletionThatLeavesAMakeWithoutConversion()
    {
        // This local shadows the rows helper, so the helper is reached as ::rows below.
        QFETCH(QStringList, rows);
        QFETCH(bool, refused);
        makeEnv();
        for (const QString &sql : rows)
            m_env->exec(sql);
        const QStringList before = dump(db());
        const QStringList audit = auditLines();
        QCOMPARE(FilterStore::MakersLeftWithoutConversion(DMM, "F"), refused ? QStringList {"SOLO"} : QStringList());
        if (!refused) {
            FilterStore::DeleteFilter(DMM, "F", false, folder());
            QVERIFY(::rows(db(), "select * from filtro where codigo = 'F'").isEmpty());
            return;
        }
        try {
            FilterStore::DeleteFilter(DMM, "F", false, folder());
            QFAIL("deleted");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Conversão associada a aplicações, não pode ser excluida"));
        }
        QCOMPARE(dump(db()), before);
        QCOMPARE(auditLines(), audit);

        // opDelete makes OK a deletion of the filter named by CodigoFiltro.
        TFormFiltros editor;
        editor.CodigoFiltro = "F";
        editor.Opcao = opDelete;
        editor.show();
        ModalCatcher catcher;
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        QTRY_COMPARE(catcher.texts, QStringList {"Conversão associada a aplicações, não pode ser excluida"});
        // A single box in all means the refusal came before any confirmation question.
        QCOMPARE(catcher.classes.size(), 1);
        // The editor stays open after the refusal.
        QVERIFY(editor.isVisible());
        QCOMPARE(dump(db()), before);
        QCOMPARE(auditLines(), audit);
    }

    // A new record in one of the three editors, by the name the tables give it.
    static std::unique_ptr<QWidget> newEditor(const QString &editor)
    {
        // Filters start as a new record through Opcao and applications through EditMode. A
        // conversion editor is used as constructed. Any name other than the first two gives the
        // applications editor.
        if (editor == QLatin1String("filters")) {
            auto w = std::make_unique<TFormFiltros>();
            w->Opcao = opNew;
            return w;
        }
        if (editor == QLatin1String("conversions"))
            return std::make_unique<TFormConversoes1>();
        auto w = std::make_unique<TFormAplicacoes1>();
        w->EditMode = opNew;
        return w;
    }

    // The upper-case fields of the three editors capitalise a letter only where its capital is
    // one letter of the code page; others stay as typed, and the cursor stays after what was
    // typed.
    void upperCaseFields_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (const char *editor : {"filters", "conversions", "applications"}) {
            QTest::addRow("%s, sharp s", editor) << editor << QStringLiteral("aß12") << QStringLiteral("Aß12");
            QTest::addRow("%s, micro sign", editor) << editor << QStringLiteral("µm") << QStringLiteral("µM");
            QTest::addRow("%s, letters of the code page", editor)
                << editor << QStringLiteral("çãÿšœz") << QStringLiteral("ÇÃŸŠŒZ");
        }
    }
    // Only visible line edits whose validator is an UpperCaseValidator are typed into. Each
    // character arrives as a key press carrying text, so the validator sees it exactly as typed.
    void upperCaseFields()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        makeEnv();
        std::unique_ptr<QWidget> window = newEditor(editor);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ModalCatcher catcher;
        int fields = 0;
        for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
            // dynamic_cast yields null both for another validator and for none, so such fields are
            // skipped.
            if (!dynamic_cast<const UpperCaseValidator *>(edit->validator()) || !edit->isVisible())
                continue;
            ++fields;
            window->activateWindow();
            QTRY_VERIFY(window->isActiveWindow());
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            edit->clear();
            for (const QChar c : typed) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
            QCOMPARE(edit->text(), shown);
            // The cursor must sit after the whole shown text, so casing did not move it.
            QCOMPARE(edit->cursorPosition(), int(shown.size()));
            // Casing a field must never raise a message box.
            QCOMPARE(catcher.texts, QStringList());
            edit->clear();
        }
        // The number of upper-case fields each editor has: 1 for filters, 2 for conversions and 16
        // for applications.
        QCOMPARE(fields, editor == "filters" ? 1 : editor == "conversions" ? 2 : 16);
    }

    // The added file's name differs from the stored shared.png only in letter case. The save must
    // throw, with no change to the tables and no audit line for that name.
    void pictureNameTakenByAnotherFile()
    {
        makeEnv();
        QTemporaryDir source;
        const QString other = QDir(source.path()).filePath("SHARED.png");
        QVERIFY(QImage(9, 9, QImage::Format_RGB32).save(other));
        const QStringList before = dump(db());
        FilterData d = filterF();
        d.picturesChanged = true;
        d.pictures = QStringList {other};
        QVERIFY_THROWS_EXCEPTION(Exception, FilterStore::SaveFilter(DMM, d, folder(), nullptr));
        QCOMPARE(dump(db()), before);
        QVERIFY(auditLines().filter("SHARED").isEmpty());
    }

    // The save is kept; the box names the file, and its lines follow with the next save.
    void unwritableDayFileCatchesUp()
    {
        // Turns the day file into a folder, so writing the audit fails while the save itself still
        // succeeds.
        makeEnv();
        ModalCatcher catcher;
        const QString day = DMM->Audit().dayFileName(QDate::currentDate());
        QFile::remove(day);
        QVERIFY(QDir().mkpath(day)); // a folder where the file should be
        FilterData d = filterF();
        d.aplic1 = "AR_2";
        FilterStore::SaveFilter(DMM, d, folder(), nullptr);
        // Exactly one box is shown for the failed write.
        QCOMPARE(catcher.texts.size(), 1);
        // The box names the day file and gives a real reason rather than "Unknown error".
        QVERIFY2(catcher.texts.at(0).contains(QFileInfo(day).fileName()), qPrintable(catcher.texts.at(0)));
        QVERIFY2(!catcher.texts.at(0).contains("Unknown error"), qPrintable(catcher.texts.at(0)));
        // Removing the folder lets the next save write the file again.
        QVERIFY(QDir().rmdir(day));
        // The next save, with quotes in its values, must write its own lines and the held-back
        // ones without a new box. The replay then proves that nothing was lost.
        ConversionStore::InsertConversion(DMM, {"O'NE", "N'1", "F", ""});
        QCOMPARE(catcher.texts.size(), 1);
        const DayReplay replay(m_morning.path());
        QCOMPARE(replay.failed, QStringList());
        QCOMPARE(dump(replay.db()), dump(db()));
    }

    // runDaySaves performs the day's edits. Replaying the resulting day file on the morning copy
    // must give identical tables.
    void replayOfTheDayGivesTheSameTables()
    {
        makeEnv();
        runDaySaves(DMM, folder());
        const DayReplay replay(m_morning.path());
        QVERIFY(replay.replayed);
        QCOMPARE(replay.failed, QStringList());
        QCOMPARE(dump(replay.db()), dump(db()));
        // The letter-case corrections reached the file.
        QVERIFY(!dayAuditLines().filter("'Uno Mille'").isEmpty());
        QVERIFY(!dayAuditLines().filter("'2''5 peça'").isEmpty());
    }

    // Every field of the three editors refuses, typed or pasted, text the day file could not
    // hold or a station would refuse, and names the character.
    void foreignTextIsRefusedInEveryField_data()
    {
        // Each row gives one editor, whether the text is pasted or typed, the text, and the
        // character its message must name.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("character");
        for (const char *editor : {"filters", "conversions", "applications"}) {
            QTest::addRow("%s, typed", editor)
                << editor << false << QStringLiteral("\u0416\u04161") << QStringLiteral("\u0416");
            QTest::addRow("%s, pasted", editor)
                << editor << true << QStringLiteral("a\u0414\u04141") << QStringLiteral("\u0414");
            // A character outside the BMP takes two UTF-16 units, so it tests surrogate pairs.
            QTest::addRow("%s, pasted outside the BMP", editor)
                << editor << true << QStringLiteral("1\U0001F600") << QStringLiteral("\U0001F600");
            // In the code page, but a station would refuse the script line.
            QTest::addRow("%s, pasted control character", editor)
                << editor << true << QStringLiteral("a\u0001b") << QStringLiteral("\u0001");
        }
    }
    // Visits every visible, enabled and writable line edit, puts "A" in it with the cursor at the
    // end, and enters the text. Each field must show exactly one new box naming the character and
    // must not keep that character.
    void foreignTextIsRefusedInEveryField()
    {
        QFETCH(QString, editor);
        QFETCH(bool, paste);
        QFETCH(QString, text);
        QFETCH(QString, character);
        makeEnv();
        std::unique_ptr<QWidget> window = newEditor(editor);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ModalCatcher catcher;
        int fields = 0;
        for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
            if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
                continue;
            ++fields;
            window->activateWindow();
            QTRY_VERIFY(window->isActiveWindow());
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            edit->setText("A");
            edit->end(false);
            const int shown = catcher.texts.size();
            if (paste) {
                QGuiApplication::clipboard()->setText(text);
                edit->paste();
            } else {
                // As a keyboard layout types them: one key press per character.
                for (qsizetype i = 0; i < text.size(); ++i) {
                    // A high surrogate and its partner go in one event, so a character outside the
                    // BMP arrives whole. i then skips the second unit.
                    const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
                    QApplication::sendEvent(edit, &press);
                    i += n - 1;
                }
            }
            const QString after = edit->text();
            // QTRY waits, since the box may come after the event returns.
            QTRY_COMPARE(catcher.texts.size(), shown + 1);
            const QString named =
                character.at(0).category() == QChar::Other_Control
                    ? QStringLiteral("U+%1").arg(uint(character.at(0).unicode()), 4, 16, QLatin1Char('0'))
                    : '"' + character + '"';
            QVERIFY2(catcher.texts.last().contains(named), qPrintable(catcher.texts.last()));
            QVERIFY2(!after.contains(character), qPrintable(edit->objectName()));
            // A refused paste leaves the field exactly as before, not partly pasted.
            if (paste)
                QCOMPARE(after, QStringLiteral("A"));
            // An empty field leaves without the checks of its own.
            edit->clear();
        }
        // Every editor must expose at least four free text fields, so the loop really ran.
        QVERIFY(fields >= 4);
    }

    // Through the editor: Ok on the Spanish tab after a failed Ok keeps every language's texts.
    void okOnAnotherTabKeepsThePortugueseTexts()
    {
        // Opens F for editing on the Spanish tab (index 2) with both positions emptied, so the
        // first OK fails.
        makeEnv();
        TFormFiltros editor;
        editor.CodigoFiltro = "F";
        editor.Opcao = opEdit;
        editor.show();
        auto *tabs = byName<TabControl>(editor, "TabControl1");
        tabs->setCurrentIndex(2);
        byName<QComboBox>(editor, "edtAplic1")->setCurrentIndex(0);
        byName<QComboBox>(editor, "edtAplic2")->setCurrentIndex(0);
        ModalCatcher catcher;
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        // The failed OK keeps the window open, and the Portuguese price is still in its field.
        QCOMPARE(catcher.texts, QStringList {"Defina ao menos uma aplicação"});
        QVERIFY(editor.isVisible());
        QCOMPARE(byName<QLineEdit>(editor, "edtPreco")->text(), QStringLiteral("pt-Preco"));

        // Index 1 of the position list is AGUA. The second OK saves and closes the editor.
        byName<QComboBox>(editor, "edtAplic1")->setCurrentIndex(1);
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        // Each language keeps its own price, and all three rows get the new position.
        QCOMPARE(rows(db(), "select id_lang, Preco, aplic1 from filtro where codigo = 'F' order by id_lang"),
                 QStringList({"0|pt-Preco|AGUA", "1|en-Preco|AGUA", "2|es-Preco|AGUA"}));
    }

    // Deleted elsewhere while the editor was open: a change or a deletion says so and writes nothing.
    void filterDeletedMeanwhile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("change") << int(opEdit);
        QTest::newRow("deletion") << int(opDelete);
    }
    // F's rows are deleted behind the open editor. OK must then report that the filter is gone and
    // change neither the tables nor the audit.
    void filterDeletedMeanwhile()
    {
        QFETCH(int, mode);
        makeEnv();
        TFormFiltros editor;
        editor.CodigoFiltro = "F";
        // The row's int is cast back to the editor's mode.
        editor.Opcao = TOpcoes(mode);
        editor.show();
        m_env->exec("delete from filtro where codigo = 'F'");
        const QStringList before = dump(db());
        const QStringList audit = auditLines();
        ModalCatcher catcher;
        // Any box that has a cxButton1 is answered with it, so a question asked before the check
        // cannot stall the test.
        catcher.inspect = [](QWidget *w) {
            if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cxButton1")))
                b->click();
        };
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        QTRY_VERIFY(catcher.texts.contains("O filtro F não existe mais; nada foi alterado."));
        QVERIFY(editor.isVisible());
        QCOMPARE(dump(db()), before);
        QCOMPARE(auditLines(), audit);
    }

    // The first code is refused with CONST_27. The second, typed with spaces and in lower case,
    // must be stored trimmed and upper-cased as NW-1, and the window then resets for another
    // filter.
    void newFilterThroughTheEditor()
    {
        makeEnv();
        TFormFiltros editor;
        editor.Opcao = opNew;
        editor.show();
        ModalCatcher catcher;
        QTest::keyClicks(byName<QLineEdit>(editor, "edtCodigo"), " g ");
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        QCOMPARE(catcher.texts, QStringList {CONST_27});

        // selectAll makes the next typing replace the refused code.
        byName<QLineEdit>(editor, "edtCodigo")->selectAll();
        QTest::keyClicks(byName<QLineEdit>(editor, "edtCodigo"), " nw-1 ");
        byName<QLineEdit>(editor, "edtPreco")->setText("10");
        // Index 16 of the position list is TRANS, as the stored row shows.
        byName<QComboBox>(editor, "edtAplic1")->setCurrentIndex(16);
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        // No new box means the save passed silently.
        QCOMPARE(catcher.texts.size(), 1);
        // LIKE with % would also match a code saved with its spaces, so the exact "NW-1" in the
        // result proves the trimming.
        QCOMPARE(rows(db(),
                      "select codigo, id_lang, Preco, aplic1, estilo, val_ret, val_ali from filtro where codigo like "
                      "'%NW-1%'"),
                 QStringList {"NW-1|0|10|TRANS|01|N|N"});
        // The window stays for the next filter, emptied.
        QVERIFY(editor.isVisible());
        QVERIFY(editor.ChangeSaved);
        QCOMPARE(byName<QLineEdit>(editor, "edtCodigo")->text(), QString());
        QCOMPARE(byName<QComboBox>(editor, "edtAplic1")->currentIndex(), 0);
        QCOMPARE(byName<QLineEdit>(editor, "edtEstilo")->text(), QStringLiteral("01"));
        // Both valve groups start the next filter on "Sim".
        for (const char *yes : {"edtValvAntiRetorno0", "edtValvAlivio0"}) {
            QVERIFY(byName<QRadioButton>(editor, yes)->isChecked());
            // The label is CONST_SIM without its & mnemonic marker.
            QCOMPARE(byName<QRadioButton>(editor, yes)->text(), QString(CONST_SIM).remove(QLatin1Char('&')));
        }
        QTest::keyClicks(byName<QLineEdit>(editor, "edtCodigo"), "NW-2");
        byName<QLineEdit>(editor, "edtPreco")->setText("11");
        byName<QComboBox>(editor, "edtAplic1")->setCurrentIndex(16);
        QTest::mouseClick(byName<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
        // The second filter keeps the reset "Sim" choices, so both valve flags are stored as S.
        QCOMPARE(rows(db(), "select val_ret, val_ali from filtro where codigo = 'NW-2'"), QStringList {"S|S"});
    }
};

// Q_OBJECT sits in this .cpp, so the moc output for it has to be included here.
QTEST_MAIN(TestFilterSave)
#include "tst_filtersave.moc"
