#pragma once
// Builds a catalogue database with invented, realistic data for the demo, the tests and the benchmarks.
#include <QString>
#include <QtGlobal>

struct SampleOptions {
    int filters = 60;
    int applications = 300;
    int conversions = 900;
    quint32 seed = 1;
    QString picturesDir; // empty: no pictures and no FiltroImagem rows
};

// Writes a new catalogue file; the same options give the same data. Refuses a file that exists
// already (the caller removes it first; the catalogue-sample program does). Drawing pictures needs
// a QGuiApplication. Throws Exception; a failed build leaves no catalogue file behind.
void buildSampleCatalogue(const QString &file, const SampleOptions &options);
