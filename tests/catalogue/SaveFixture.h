#pragma once
// The catalogue the save tests stand on, its dump for comparisons, and a day of maintenance
// through the three editors' stores whose audit file a replay must turn into the same tables.
#include <QSqlDatabase>
#include <QStringList>

#include "core/ApplicationStore.h"
#include "core/ConversionStore.h"
#include "core/DataModule.h"
#include "core/FilterStore.h"

#include "tests/catalogue/FilterFixture.h"
#include "tests/catalogue/TestSupport.h"

inline const QByteArray kMaintenance =
    "<Deploy>FALSE</Deploy>\n<Inclusoes>TRUE</Inclusoes>\n<Alteracoes>TRUE</Alteracoes>\n"
    "<Exclusoes>TRUE</Exclusoes>\n";

inline FilterStore::FilterTexts texts(const QString &prefix)
{
    FilterStore::FilterTexts t;
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = prefix + QString::fromLatin1(FilterStore::TextColumns()[i]);
    return t;
}

inline void addFilterRow(QSqlDatabase &db, const QString &code, int lang, const QString &prefix, const QString &aplic1,
                         const QString &aplic2)
{
    QStringList columns {"codigo", "id_lang", "aplic1", "aplic2", "val_ret", "val_ali"};
    QVariantList values {code, lang, aplic1, aplic2, "N", "N"};
    const FilterStore::FilterTexts t = texts(prefix);
    for (size_t i = 0; i < t.size(); ++i) {
        columns << QString::fromLatin1(FilterStore::TextColumns()[i]);
        values << t[i];
    }
    runSql(db,
           QStringLiteral("insert into filtro (%1) values (%2)")
               .arg(columns.join(','), QStringList(columns.size(), "?").join(',')),
           values);
}

// An application in two languages with its agua, ar_1 and ar_2 positions.
inline void addApplication(QSqlDatabase &db, int id, const QString &agua, const QString &ar1, const QString &ar2)
{
    for (int lang : {0, 1})
        runSql(db,
               QStringLiteral("insert into aplic (id, id_lang, marca, modelo, motor, ano, agua, ar_1, ar_2, bomba, "
                              "bypass, comb_1, comb_2, direcao, hidr_int, hidr_ext, lubrif, precarga, sediment, "
                              "succao, tomada, trans) values (?, ?, 'TSTMAKE', ?, '', '', ?, ?, ?, '', '', '', '', "
                              "'', '', '', '', '', '', '', '', '')"),
               {id, lang, QStringLiteral("M%1").arg(id), agua, ar1, ar2});
}

// F serves AGUA and AR_1; A holds it in agua, B in ar_1 beside another filter in agua, C in
// both, D in ar_1 only.
inline void fillCatalogue(QSqlDatabase &db)
{
    addFilterRow(db, "F", 0, "pt-", "AGUA", "AR_1");
    addFilterRow(db, "F", 1, "en-", "AGUA", "AR_1");
    addFilterRow(db, "F", 2, "es-", "AGUA", "AR_1");
    addFilterRow(db, "G", 0, "g-", "AGUA", "");
    addApplication(db, 9001, "F", "", "");
    addApplication(db, 9002, "G", "F", "");
    addApplication(db, 9003, "F", "F", "");
    addApplication(db, 9004, "", "F", "");
    runSql(db, "insert into conv (oem, num_oem, num_kvo, preco) values ('ACME', 'A-1', 'F', '1')");
    addPicture(db, "F", "own.png");
    addPicture(db, "F", "shared.png");
    addPicture(db, "F", "gone.png");
    addPicture(db, "F", "/elsewhere/outside.png");
    addPicture(db, "G", "shared.png");
}

// Every table in a fixed order, its columns first (what the schema upgrade changes); media
// rows in their list order.
inline QStringList dump(QSqlDatabase db)
{
    QStringList columns;
    for (const char *table : {"aplic", "conv", "filtro", "FiltroImagem"})
        columns << rows(db, QStringLiteral("select '%1', name, type, \"notnull\", pk from pragma_table_info('%1')")
                                .arg(QLatin1String(table)));
    return columns + rows(db, "select * from aplic order by id, id_lang")
           + rows(db, "select * from conv order by oem, num_oem, num_kvo")
           + rows(db, "select * from filtro order by codigo, id_lang")
           + rows(db, "select codigo, ImagemFoto from FiltroImagem order by ID");
}

// Filter F as fillCatalogue stores it.
inline FilterStore::FilterData filterF()
{
    FilterStore::FilterData d;
    d.code = "F";
    d.aplic1 = "AGUA";
    d.aplic2 = "AR_1";
    d.languages = {texts("pt-"), texts("en-"), texts("es-")};
    return d;
}

// A day's work in the three editors after the schema upgrade, each step a save of its own:
// quotes, accents, letter-case corrections, position moves, pictures (one of them twice),
// changes and deletions.
inline void runDaySaves(TDMM *dm, const QString &pictureFolder)
{
    using ConversionStore::Conversion;
    // The main window's one-time schema upgrade: its statements replay like the saves'.
    dm->UpgradeSchema();
    FilterStore::FilterData d = filterF();
    d.code = "N'EW";
    d.languages = {texts("Peça n-"), texts("Peça n-"), texts("ne-")};
    d.languages[0][0] = QStringLiteral("Ação d'água");
    FilterStore::SaveFilter(dm, d, pictureFolder, nullptr);
    d.languages[0][0] = QStringLiteral("Ação D'água");
    FilterStore::SaveFilter(dm, d, pictureFolder, nullptr);

    d = filterF();
    d.aplic1 = "AR_1";
    d.aplic2 = "AGUA";
    d.languages[1] = texts("pt-");
    d.picturesChanged = true;
    d.pictures = QStringList {"shared.png", "own.png", "own.png"};
    FilterStore::SaveFilter(dm, d, pictureFolder, nullptr);
    d.aplic1 = "AGUA";
    d.aplic2 = "";
    d.picturesChanged = false;
    FilterStore::SaveFilter(dm, d, pictureFolder, nullptr);
    FilterStore::DeleteFilter(dm, "G", true, pictureFolder);

    ConversionStore::InsertConversion(dm, {"O'NE", "N'1", "F", ""});
    ConversionStore::InsertConversion(dm, {"O'NE", "N'2", "F", "3"});
    ConversionStore::ChangeConversion(dm, {"O'NE", "N'1", "F", ""}, {"O'NE", "N'1", "F", "2'5 Peça"});
    ConversionStore::ChangeConversion(dm, {"O'NE", "N'1", "F", "2'5 Peça"}, {"O'NE", "N'1", "F", "2'5 peça"});
    ConversionStore::ChangeConversion(dm, {"ACME", "A-1", "F", "1"}, {"ACME", "A-2", "N'EW", "1"});
    ConversionStore::DeleteConversion(dm, {"O'NE", "N'2", "F", "3"});

    ApplicationStore::ApplicationData a;
    a.marca = "O'NE";
    a.categoria = "LE";
    a.catalogues = {true, false, true};
    a.codes[0] = "N'EW";
    a.languages = {
        {{"Uno mille", "Fire 1.0", "2010"}, {"Uno mille", "Fire 1.0", "2010"}, {"Uno millé", "Fire", "2010"}}};
    const int id = ApplicationStore::SaveApplication(dm, a, 0);
    a.languages[0].modelo = "Uno Mille";
    a.languages[2].modelo = "Uno Millé";
    ApplicationStore::SaveApplication(dm, a, id);
    a.languages[1] = {"Uno Mille Way", "Fire", "2011"};
    ApplicationStore::SaveApplication(dm, a, id);
    ApplicationStore::DeleteApplication(dm, 9004);
}
