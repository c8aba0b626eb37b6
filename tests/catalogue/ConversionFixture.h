/*
 * Builds, in ConversionEnv's constructor, an installation for the conversion lookup. It writes the
 * translation file, makes the Imagens folder and copies the default picture in, starts the data
 * module, then empties conv, filtro and FiltroImagem and fills them from filters(), conversions()
 * and the media list. Only after that are the main window created and shown, so it opens on these
 * rows alone. addConversion adds more conversions later through the same connection, and every
 * fixture statement goes through runSql, so a failing one ends the test program.
 */
#pragma once
// An installation for the conversion lookup and the filter data sheet: a hand-made set of filters,
// conversions (owner's rows, OEM parts, numbers beyond ASCII) and media files, a translation file
// with the windows' format texts, a data module and the shown main window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/WindowTools.h"

#include "tests/catalogue/WindowTestEnv.h"

namespace conversionfixture {

// Written as QuilvestaBR.xml; the Label2, AHMLabel2 and Panel8 captions keep their %s and %d marks
// for the windows to fill.
inline const char kTranslation[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Translation>
 <FormMainCatalogo>
  <Variables>
   <Item Name="CONST_6" Value="Filtro %s não encontrado no catálogo."/>
   <Item Name="CONST_SIM" Value="&amp;Sim"/>
   <Item Name="CONST_NAO" Value="&amp;Não"/>
   <Item Name="CONST_NUMOEM" Value="Número original"/>
   <Item Name="CONST_OEM" Value="Fabricante"/>
   <Item Name="CONST_PRECO" Value="Preço"/>
   <Item Name="CONST_ARPRIM" Value="Ar primário"/>
   <Item Name="CONST_ARSEC" Value="Ar secundário"/>
   <Item Name="CONST_LUBR" Value="Lubrificante"/>
  </Variables>
 </FormMainCatalogo>
 <FormConsultaConversao>
  <Button3 Caption="&amp;Dados do filtro"/>
 </FormConsultaConversao>
 <FormConsultaConversao2>
  <Label2 Caption="%s - %s"/>
  <AHMLabel2 Caption="Números equivalentes: %d"/>
  <Panel8 Caption="Imagem %d de %d"/>
  <Panel7 Caption="Dados técnicos"/>
  <Variables1>
   <Item Name="CONST_1" Value="Vídeo"/>
   <Item Name="CONST_2" Value="Som"/>
  </Variables1>
 </FormConsultaConversao2>
</Translation>
)xml";

// One filtro row per entry; the fields map in order onto codigo, id_lang, original, aplic1,
// aplic2, val_ret and val_ali, and the insert in ConversionEnv fixes every other column.
struct Filter {
    const char *codigo;
    int lang;
    const char *original, *aplic1, *aplic2, *valRet, *valAli;
};

// AR100 serves two known positions; CB200 names no known position; LB300 has an English row only.
inline const QList<Filter> &filters()
{
    // Built once on first call and shared by every ConversionEnv; AR100's val_ret "S" and val_ali
    // "s" differ only in letter case, and CB200 has an empty original.
    static const QList<Filter> all = {
        {"AR100", 0, "C 2774", "AR_1", "AR_2", "S", "s"},
        {"CB200", 0, "", "XX", "", "N", "S"},
        {"LB300", 1, "W 712", "LUBRIF", "", "N", "N"},
    };
    return all;
}

struct Conversion {
    const char *oem, *num_oem, *num_kvo, *preco, *tipo;
};

inline const QList<Conversion> &conversions()
{
    // Thirteen of the fifteen rows point at AR100. Their numbers carry accents, a Unicode escape,
    // the LIKE wildcards _ and %, single and double quotes, Cyrillic letters and brackets, star
    // and question mark. Prices run from 10 to 24, so each row can be told by its price.
    static const QList<Conversion> all = {
        {"Fiat", "46759541", "AR100", "10", ""},        {"Fiat", "46759542", "AR100", "11", "*"},
        {"Volkswagen", "030129620", "AR100", "12", ""}, {"Bosch", "F 026 400 133", "AR100", "13", ""},
        {"Kestor", "KS 100", "AR100", "14", ""},        {"KESTOR", "KS 101", "AR100", "15", ""},
        {"kestor", "KS 102", "AR100", "16", ""},        {"Mann", "W 950", "CB200", "17", ""},
        {"Fram", "PH 123", "LB300", "18", ""},          {"Ñandú", "ÄBC-ÇÃO 1", "AR100", "19", ""},
        {"Kelvin", "\u212A99", "AR100", "20", ""},      {"Marca", "MA_1%X", "AR100", "21", ""},
        {"Aspas", "O'REILLY \"7\"", "AR100", "22", ""}, {"Cirilico", "ЖЁ-55", "AR100", "23", ""},
        {"Colchete", "[A]*?", "AR100", "24", ""},
    };
    return all;
}

// Resolves a path under the source tree named by QUILVESTA_SOURCE_DIR, e.g.
// dist/Quilvesta_Padrao.jpg.
inline QString sourceFile(const QString &relative)
{
    return QDir(qEnvironmentVariable("QUILVESTA_SOURCE_DIR")).filePath(relative);
}

} // namespace conversionfixture

struct ConversionEnv : WindowTestEnv {
    // media: ImagemFoto values of AR100.
    explicit ConversionEnv(const QStringList &media = {})
        : WindowTestEnv("<Deploy>TRUE</Deploy>\n<Linguagem>0</Linguagem>\n")
    {
        using namespace conversionfixture;
        folder.writeRaw(QStringLiteral("QuilvestaBR.xml"), QByteArray(kTranslation));
        QDir(folder.path()).mkpath(QStringLiteral("Imagens"));
        QFile::copy(sourceFile(QStringLiteral("dist/Quilvesta_Padrao.jpg")),
                    folder.file(QStringLiteral("Quilvesta_Padrao.jpg")));

        startDataModule();
        // Through the program's own connection: keys are kept in the order of its text rules.
        QSqlDatabase db = DMM->GetConnection()->database();
        // Emptying the three tables first leaves only the rows below, whatever catalogue the data
        // module started on.
        runSql(db, QStringLiteral("delete from conv"));
        runSql(db, QStringLiteral("delete from filtro"));
        runSql(db, QStringLiteral("delete from FiltroImagem"));
        // Each filter gets the same fixed price, box, dimensions and notes; only the struct's
        // seven fields differ.
        for (const Filter &f : filters())
            runSql(
                db,
                QStringLiteral("insert into filtro (codigo, id_lang, original, preco, caixa, aplic1, aplic2, funcao, "
                               "elemento, altura, dia_ext, dia_int, rosca, val_ret, val_ali, estilo, obs1, obs2) "
                               "values (?, ?, ?, '45,00', '12', ?, ?, 'Ar', 'Papel', '200', '150', '80', 'M20', ?, ?, "
                               "'01', 'Obs 1', 'Obs 2')"),
                {f.codigo, f.lang, f.original, f.aplic1, f.aplic2, f.valRet, f.valAli});
        for (const Conversion &c : conversions())
            addConversion(c.oem, c.num_oem, c.num_kvo, c.preco, c.tipo);
        // One FiltroImagem row for AR100 per media entry, in list order; the default empty list
        // adds none.
        for (const QString &m : media)
            runSql(db,
                   QStringLiteral("insert into FiltroImagem (codigo, Descricao, ImagemFoto) values ('AR100', '', ?)"),
                   {m});

        createMain();
        showMain(QSize(1400, 1000));
    }

    // Adds one conv row through the data module's connection, for a conversion beyond the fixed
    // list; a rejected insert ends the program through runSql.
    void addConversion(const QString &oem, const QString &num, const QString &kvo, const QString &preco = QString(),
                       const QString &tipo = QString()) const
    {
        QSqlDatabase db = DMM->GetConnection()->database();
        runSql(db, QStringLiteral("insert into conv (oem, num_oem, num_kvo, preco, tipo) values (?, ?, ?, ?, ?)"),
               {oem, num, kvo, preco, tipo});
    }
};
