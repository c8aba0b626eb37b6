/*
 * Sets up, in CatalogueEnv's constructor, an installation whose catalogue takes a test's own rows
 * before the data module starts. The rows go in through fill, then the translation file and
 * Imagens folder are written. After that the data module starts and the main window is created and
 * switched to BR. addPicture is a helper for such row functions.
 */
#pragma once
// An installation folder with a sample catalogue plus the rows a test adds, a data module on it
// and the main window (settings store, translator, picture folder) that the windows use.
#include <QDir>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/LanguageSetting.h"

#include "tests/catalogue/WindowTestEnv.h"

// Texts the tests expect from the translation file.
inline const QByteArray kTranslationBR = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                         "<Translation>\n"
                                         " <FormMainCatalogo>\n"
                                         "  <Variables>\n"
                                         "   <Item Name=\"CONST_20\" Value=\"Altera filtro\"/>\n"
                                         "   <Item Name=\"CONST_21\" Value=\"Exclui filtro\"/>\n"
                                         "   <Item Name=\"CONST_22\" Value=\"Consulta filtro\"/>\n"
                                         "   <Item Name=\"CONST_23\" Value=\"Novo filtro\"/>\n"
                                         "   <Item Name=\"CONST_005\" Value=\"&amp;Exclui\"/>\n"
                                         "   <Item Name=\"CONST_FILTRO\" Value=\"Filtro\"/>\n"
                                         "   <Item Name=\"CONST_SIM\" Value=\"&amp;Sim\"/>\n"
                                         "   <Item Name=\"CONST_NAO\" Value=\"&amp;Nao\"/>\n"
                                         "   <Item Name=\"CONST_CANCELAR\" Value=\"&amp;Cancelar\"/>\n"
                                         "   <Item Name=\"CONST_AGUA\" Value=\"Agua\"/>\n"
                                         "   <Item Name=\"CONST_ARPRIM\" Value=\"Ar primario\"/>\n"
                                         "  </Variables>\n"
                                         " </FormMainCatalogo>\n"
                                         " <FormImagens>\n"
                                         "  <pnlImagem Caption=\"  Codigo: \"/>\n"
                                         "  <Variables><Item Name=\"CONST_X\" Value=\"Lendo: \"/></Variables>\n"
                                         " </FormImagens>\n"
                                         "</Translation>\n";

// Unlike the conversion and lookup environments, the caller chooses both the configuration and the
// rows.
struct CatalogueEnv : WindowTestEnv {
    // config: the body of Configuracao; rows adds rows through a plain connection.
    CatalogueEnv(const QByteArray &config, const std::function<void(QSqlDatabase &)> &rows)
        : WindowTestEnv(config, false)
    {
        // Rows go in before the data module starts; a rows function built on runSql ends the
        // program on a failing statement.
        fill(rows);
        folder.writeRaw(QStringLiteral("QuilvestaBR.xml"), kTranslationBR);
        QDir(folder.path()).mkpath(QStringLiteral("Imagens"));
        startDataModule();
        // Switches to BR through the main window's LinguagemBRClick, called with no sender, once
        // the translation file is in place.
        createMain()->LinguagemBRClick(nullptr);
    }
};

// Adds one FiltroImagem row with an empty Descricao; name is stored as given, so a bare file name
// and a path outside the picture folder both fit.
inline void addPicture(QSqlDatabase &db, const QString &code, const QString &name)
{
    runSql(db, QStringLiteral("insert into FiltroImagem (codigo, Descricao, ImagemFoto) values (?, '', ?)"),
           {code, name});
}
