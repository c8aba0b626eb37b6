#pragma once
// A fresh SQLite file in a temporary folder, built with QSqlDatabase directly.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/db/JetSemantics.h"

namespace fixture {

// The four catalogue tables, cut down to what these tests touch, text columns COLLATE NOCASE.
inline QStringList catalogueSchema()
{
    return {
        QStringLiteral("CREATE TABLE aplic (id integer NOT NULL, id_lang integer NOT NULL, "
                       "marca varchar(15) COLLATE NOCASE, modelo varchar(60) COLLATE NOCASE, "
                       "motor varchar(60) COLLATE NOCASE, ano varchar(10) COLLATE NOCASE, "
                       "agua varchar(20) COLLATE NOCASE, PRIMARY KEY (id, id_lang))"),
        QStringLiteral("CREATE TABLE conv (oem varchar(20) COLLATE NOCASE NOT NULL, "
                       "num_oem varchar(20) COLLATE NOCASE NOT NULL, num_kvo varchar(20) COLLATE NOCASE NOT NULL, "
                       "preco varchar(10) COLLATE NOCASE, tipo varchar(1) COLLATE NOCASE, "
                       "PRIMARY KEY (oem, num_oem, num_kvo))"),
        QStringLiteral("CREATE INDEX conv_kvo ON conv (num_kvo)"),
        QStringLiteral("CREATE INDEX conv_preco ON conv (preco)"),
        QStringLiteral("CREATE TABLE filtro (codigo varchar(20) COLLATE NOCASE NOT NULL, id_lang integer NOT NULL, "
                       "original varchar(20) COLLATE NOCASE, preco varchar(10) COLLATE NOCASE, "
                       "caixa varchar(10) COLLATE NOCASE, funcao varchar(10) COLLATE NOCASE, "
                       "elemento varchar(10) COLLATE NOCASE, altura varchar(10) COLLATE NOCASE, "
                       "dia_ext varchar(10) COLLATE NOCASE, dia_int varchar(10) COLLATE NOCASE, "
                       "rosca varchar(10) COLLATE NOCASE, estilo varchar(10) COLLATE NOCASE, "
                       "PRIMARY KEY (codigo, id_lang))"),
        QStringLiteral(
            "CREATE TABLE FiltroImagem (ID INTEGER PRIMARY KEY AUTOINCREMENT, codigo varchar(20) COLLATE NOCASE, "
            "descricao varchar(50) COLLATE NOCASE, ImagemFoto varchar(100) COLLATE NOCASE)"),
    };
}

// Runs the statements on a new connection to path (the file is made when missing) with the
// catalogue's text rules installed, as the program's own connection has them. Returns the
// first error, empty when all went well.
inline QString build(const QString &path, const QStringList &statements)
{
    static int counter = 0;
    const QString name = QStringLiteral("fixture_%1").arg(++counter);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            jet::installTextSemantics(db);
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA synchronous = OFF")); // a test file needs no fsync
            for (const QString &s : statements)
                if (!q.exec(s)) {
                    error = s + QStringLiteral(": ") + q.lastError().text();
                    break;
                }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// A temporary folder holding Quilvesta.mdb built from the statements.
struct DbFile {
    QTemporaryDir dir;
    QString path;
    QString error;
    explicit DbFile(const QStringList &statements)
        : path(dir.filePath(QStringLiteral("Quilvesta.mdb"))),
          error(build(path, statements))
    {}
    bool ok() const { return dir.isValid() && error.isEmpty(); }
};

} // namespace fixture
