#pragma once
// An installation folder with a sample catalogue plus the rows a test adds, a data module on it
// and the main window (settings store, translator, picture folder) that the windows use.
#include <QDir>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <memory>

#include "Fixture.h"
#include "TestSupport.h"
#include "UnitDM1.h"
#include "UnitMain.h"
#include "UnitRegistryOrXML.h"

// Texts the tests expect from the translation file.
inline const QByteArray kTranslationBR =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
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

struct CatalogueEnv {
    InstallFolder folder;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<TFormMainCatalogo> main;

    // config: the body of Configuracao; fill adds rows through a plain connection.
    CatalogueEnv(const QByteArray &config, const std::function<void(QSqlDatabase &)> &fill)
    {
        folder.writeConfig(config);
        folder.buildCatalogue();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(folder.file(QStringLiteral("Quilvesta.mdb")));
            if (!db.open())
                qFatal("fixture database: %s", qPrintable(db.lastError().text()));
            fill(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        folder.writeRaw(QStringLiteral("QuilvestaBR.xml"), kTranslationBR);
        QDir(folder.path()).mkpath(QStringLiteral("Imagens"));

        dm = std::make_unique<TDMM>(folder.path());
        if (!dm->StartError().isEmpty())
            qFatal("data module: %s", qPrintable(dm->StartError()));
        DMM = dm.get();
        main = std::make_unique<TFormMainCatalogo>();
        main->LinguagemBRClick(nullptr);
    }

    ~CatalogueEnv()
    {
        main.reset();
        DMM = nullptr;
        dm.reset();
    }

    QString picture(const QString &name) const { return QDir(folder.file(QStringLiteral("Imagens"))).filePath(name); }
};

inline void addPicture(QSqlDatabase &db, const QString &code, const QString &name)
{
    runSql(db, QStringLiteral("insert into FiltroImagem (codigo, Descricao, ImagemFoto) values (?, '', ?)"), {code, name});
}

