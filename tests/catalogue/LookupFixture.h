/*
 * Builds, in LookupEnv's constructor, an installation for the application lookup. It clears the
 * stored settings and replaces aplic, conv and filtro with the hand-made rows, three filters and
 * two conversions. It then writes the translation file, starts the data module and shows the main
 * window. rows() and insertRow turn each Row into one aplic insert with a column per position,
 * while pick and itemsOf drive and read drop-down lists, pick checking each step.
 */
#pragma once
// An installation whose catalogue holds a small hand-made set of applications, filters and
// conversions, a translation file with the lookup's texts, a data module and the shown main window.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/WindowTools.h"

#include "tests/catalogue/WindowTestEnv.h"

namespace lookupfixture {

// One aplic row; rows sharing an id are the same application under different id_lang values.
struct Row {
    int id;
    int lang;
    // QVariant so a make or engine can be NULL as well as a string.
    QVariant marca, modelo, motor;
    QString ano;
    // Pairs of position column and filter code; each pair adds one more column to the insert.
    QList<QPair<const char *, const char *>> positions;
};

// A string-typed QVariant holding no value, used where the rows stand for a NULL make or engine,
// as against id 4's empty make.
inline QVariant null()
{
    return QVariant(QMetaType::fromType<QString>());
}

// Fiat appears in three language rows and once as "FIAT"; one row has an empty make, one a
// NULL make, one a NULL engine; Scania exists in English only; "T_1" also matches "TX1";
// Volkswagen's Gol holds AR100 in two positions and AG1 in two others.
inline const QList<Row> &rows()
{
    // Built once on first call. Positions also name codes that have no filtro row in LookupEnv,
    // such as AG1, TR9 and TR1234567890ABCDEF. The Uno Mille rows point at LB300, which exists in
    // language 1 only, and id 11's "UNO MILLE" differs from "Uno Mille" only in case.
    static const QList<Row> all = {
        {1,
         0,
         "Fiat",
         "Uno Mille",
         "1.0 Fire",
         "2004/2010",
         {{"ar_1", "AR100"}, {"comb_1", "CB200"}, {"lubrif", "LB300"}, {"trans", "TR1234567890ABCDEF"}}},
        {1,
         1,
         "Fiat",
         "Uno Mille",
         "1.0 Fire",
         "2004/2010",
         {{"ar_1", "AR100"}, {"comb_1", "CB200"}, {"lubrif", "LB300"}, {"trans", "TR1234567890ABCDEF"}}},
        {1,
         2,
         "Fiat",
         "Uno Mille",
         "1.0 Fire",
         "2004/2010",
         {{"ar_1", "AR100"}, {"comb_1", "CB200"}, {"lubrif", "LB300"}, {"trans", "TR1234567890ABCDEF"}}},
        {2, 0, "Fiat", "Palio", "1.4 Fire", "2012", {{"lubrif", "LB300"}}},
        {3, 0, "FIAT", "Strada", "1.4 Fire", "2015", {}},
        {4, 0, "", "Sem marca", "X", "2000", {}},
        {5, 0, null(), "Nulo", "Y", "2001", {}},
        {6,
         0,
         "Volkswagen",
         "Gol",
         "1.6 AP",
         "1995/2000",
         {{"agua", "AG1"}, {"ar_1", "AR100"}, {"ar_2", "AR100"}, {"trans", "AG1"}}},
        {6,
         1,
         "Volkswagen",
         "Gol (EN)",
         "1.6 AP",
         "1995/2000",
         {{"agua", "AG1"}, {"ar_1", "AR100"}, {"ar_2", "AR100"}, {"trans", "AG1"}}},
        {6,
         2,
         "Volkswagen",
         "Gol (ES)",
         "1.6 AP",
         "1995/2000",
         {{"agua", "AG1"}, {"ar_1", "AR100"}, {"ar_2", "AR100"}, {"trans", "AG1"}}},
        {7, 0, "Volkswagen", "Gol", "2.0", "2001", {{"trans", "TR9"}}},
        {8, 1, "Scania", "R 440", "DC13", "2010", {}},
        {9, 0, "Agrale", "T_1", "MWM", "2005", {}},
        {10, 0, "Agrale", "TX1", "Perkins", "2006", {}},
        {11, 0, "Fiat", "UNO MILLE", "1.0 Fire", "2011", {{"lubrif", "LB300"}}},
        {12, 0, "Ford", "Ka", null(), "2008", {}},
    };
    return all;
}

// Written as QuilvestaBR.xml before the data module starts; holds the make, model, engine, year
// and position names and the lookup's messages.
inline const char kTranslation[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Translation>
 <FormMainCatalogo>
  <Variables>
   <Item Name="CONST_MARCA" Value="Marca"/>
   <Item Name="CONST_MODELO" Value="Modelo"/>
   <Item Name="CONST_MOTOR" Value="Motor"/>
   <Item Name="CONST_ANO" Value="Ano"/>
   <Item Name="CONST_AGUA" Value="Água"/>
   <Item Name="CONST_ARPRIM" Value="Ar primário"/>
   <Item Name="CONST_ARSEC" Value="Ar secundário"/>
   <Item Name="CONST_COMB1" Value="Combustível 1"/>
   <Item Name="CONST_LUBR" Value="Lubrificante do motor"/>
   <Item Name="CONST_TRANSM" Value="Transmissão"/>
  </Variables>
 </FormMainCatalogo>
 <FormConsultaAplicacao>
  <Variables1>
   <Item Name="CONST_INF" Value="Nenhuma aplicação encontrada."/>
   <Item Name="CONST_MARCA1" Value="(todas as marcas)"/>
   <Item Name="CONST_MODELO1" Value="(todos os modelos)"/>
   <Item Name="CONST_MOTOR1" Value="(todos os motores)"/>
  </Variables1>
 </FormConsultaAplicacao>
 <FormConsultaAplicacao1 Caption="Aplicações encontradas"/>
 <FormConsultaConversao4>
  <Variables1>
   <Item Name="CONST_1" Value="Posição"/>
   <Item Name="CONST_2" Value="Filtro"/>
   <Item Name="CONST_3" Value="Número"/>
  </Variables1>
 </FormConsultaConversao4>
</Translation>
)xml";

// Takes the six fixed columns plus the row's positions, with one ? per column; e.g. id 1 has four
// positions, so ten columns and ten marks. Position names go into the SQL text as written, while
// every value is bound.
inline void insertRow(QSqlDatabase &db, const Row &r)
{
    QStringList columns {QStringLiteral("id"),     QStringLiteral("id_lang"), QStringLiteral("marca"),
                         QStringLiteral("modelo"), QStringLiteral("motor"),   QStringLiteral("ano")};
    QVariantList values {r.id, r.lang, r.marca, r.modelo, r.motor, r.ano};
    for (const auto &p : r.positions) {
        columns << QLatin1String(p.first);
        values << QString::fromLatin1(p.second);
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    runSql(db,
           QStringLiteral("insert into aplic (%1) values (%2)")
               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
           values);
}

} // namespace lookupfixture

// The deploy flag becomes TRUE or FALSE and the language its number, e.g. LookupEnv(false, 2)
// writes <Deploy>FALSE</Deploy> and <Linguagem>2</Linguagem>.
struct LookupEnv : WindowTestEnv {
    // deploy: end-user mode; language: the interface language stored in the configuration.
    explicit LookupEnv(bool deploy = true, int language = 0)
        : WindowTestEnv(QByteArray("<Deploy>") + (deploy ? "TRUE" : "FALSE") + "</Deploy>\n<Linguagem>"
                        + QByteArray::number(language) + "</Linguagem>\n")
    {
        using namespace lookupfixture;
        // Qt keeps the settings folder it saw first; the language stored by an earlier test must go.
        QSettings(QStringLiteral("Kestor"), QStringLiteral("Catalogo")).clear();
        // Runs before the data module starts; deleting first leaves only the rows below in aplic,
        // conv and filtro.
        fill([](QSqlDatabase &db) {
            runSql(db, QStringLiteral("delete from aplic"));
            runSql(db, QStringLiteral("delete from conv"));
            runSql(db, QStringLiteral("delete from filtro"));
            for (const Row &r : rows())
                insertRow(db, r);
            runSql(
                db,
                QStringLiteral("insert into filtro (codigo, id_lang, original, aplic1, aplic2) values (?, ?, ?, ?, ?)"),
                {"AR100", 0, "C 2774", "AR_1", "AR_2"});
            runSql(
                db,
                QStringLiteral("insert into filtro (codigo, id_lang, original, aplic1, aplic2) values (?, ?, ?, ?, ?)"),
                {"CB200", 0, "WK 853/3", "COMB_1", ""});
            runSql(
                db,
                QStringLiteral("insert into filtro (codigo, id_lang, original, aplic1, aplic2) values (?, ?, ?, ?, ?)"),
                {"LB300", 1, "W 712", "LUBRIF", ""});
            // Both conversions point at AR100, under the makes Fiat and Volkswagen that aplic also
            // holds.
            runSql(db, QStringLiteral("insert into conv (oem, num_oem, num_kvo) values (?, ?, ?)"),
                   {"Fiat", "46759541", "AR100"});
            runSql(db, QStringLiteral("insert into conv (oem, num_oem, num_kvo) values (?, ?, ?)"),
                   {"Volkswagen", "030129620", "AR100"});
        });
        folder.writeRaw(QStringLiteral("QuilvestaBR.xml"), QByteArray(kTranslation));
        startDataModule();
        createMain();
        showMain(QSize(1200, 900), true);
    }
};

// Picks text from a drop-down list as a user does: opens the list, moves to the item, Enter.
inline void pick(QComboBox *list, const QString &text)
{
    list->showPopup();
    // Exact, case-sensitive match, so "FIAT" and "Fiat" are separate items. A miss fails the check
    // below and returns from pick only; the calling test goes on unless it checks for a failure.
    const int row = list->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("\"%1\" is not in %2").arg(text, list->objectName())));
    list->view()->setCurrentIndex(list->model()->index(row, 0));
    // Return on the open view commits the item, and the compare confirms the list took it.
    QTest::keyClick(list->view(), Qt::Key_Return);
    QCOMPARE(list->currentIndex(), row);
    // A window system gives the activation back once the list has closed; offscreen does not.
    QWidget *window = list->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Every item's text in list order; a list with no items gives an empty result.
inline QStringList itemsOf(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}
