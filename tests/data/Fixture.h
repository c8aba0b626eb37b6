/*
 * Builds a throwaway program folder: a QTemporaryDir that is removed with the struct, helpers that
 * name files inside it, and writers for the configuration file (the caller's body wrapped in a
 * fixed MainRoot/Configuracao envelope) or for raw bytes. It can also generate a sample catalogue
 * database beside them.
 */
#pragma once
// A program folder in a temporary directory: configuration text, sample catalogue.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "tools/CatalogueSample.h"

struct InstallFolder {
    QTemporaryDir dir;

    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    void writeConfig(const QByteArray &configurationBody) const
    {
        QFile f(file(QStringLiteral("Quilvesta.xml")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The header declares iso-8859-1, so configurationBody has to be bytes in that encoding
        // already.
        f.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n  <Configuracao>\n");
        f.write(configurationBody);
        f.write("  </Configuracao>\n</MainRoot>\n");
    }

    void writeRaw(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }

    void buildCatalogue() const
    {
        SampleOptions o;
        o.filters = 8;
        o.applications = 10;
        o.conversions = 20;
        // Counts are kept small so each catalogue builds quickly for every test start.
        buildSampleCatalogue(file(QStringLiteral("Quilvesta.mdb")), o);
    }
};
