// catalogue-sample: writes a sample catalogue database, replacing an existing file.
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include "platform/common/Exception.h"

#include "tools/CatalogueSample.h"

namespace {

// Prints the message on standard error after the tool's name and hands back the exit code, so
// callers can return it directly: 2 for bad usage, 1 for a failed replacement or build.
int fail(const QString &message, int code)
{
    QTextStream(stderr) << "catalogue-sample: " << message << '\n';
    return code;
}

// Leaves value untouched and succeeds when the option is absent, so the caller's default stays;
// otherwise the text must parse as base 10 and lie within lo..hi inclusive, e.g. --filters 0 with
// lo 1 fails and fills error.
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 lo, qint64 hi, qint64 &value,
                QString &error)
{
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < lo || v > hi) {
        error = QStringLiteral("--%1 needs a whole number from %2 to %3, not \"%4\"")
                    .arg(option.names().constFirst())
                    .arg(lo)
                    .arg(hi)
                    .arg(text);
        return false;
    }
    value = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures are drawn off screen; the tool never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application rather than a core one, because drawing the pictures needs a
    // QGuiApplication.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("catalogue-sample"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds a sample catalogue database with invented data. An existing output file is replaced."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The catalogue file to write."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption pictures(QStringLiteral("pictures"),
                                      QStringLiteral("Folder for the filter pictures (created when missing)."),
                                      QStringLiteral("DIR"));
    const QCommandLineOption filters(QStringLiteral("filters"), QStringLiteral("Number of filters (default 60)."),
                                     QStringLiteral("N"));
    const QCommandLineOption applications(QStringLiteral("applications"),
                                          QStringLiteral("Number of applications (default 300)."), QStringLiteral("N"));
    const QCommandLineOption conversions(QStringLiteral("conversions"),
                                         QStringLiteral("Number of conversions (default 900)."), QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the invented data (default 1)."),
                                  QStringLiteral("N"));
    parser.addOptions({output, pictures, filters, applications, conversions, seed});

    // Parse errors and help are handled before any file is touched; showHelp exits the process
    // with code 0.
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText(), 2);
    if (parser.isSet(help))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()), 2);
    const QString file = parser.value(output);
    if (file.isEmpty())
        return fail(QStringLiteral("--output FILE is required"), 2);

    SampleOptions o;
    // Wide integers hold the defaults so readNumber can range-check before narrowing; the seed's
    // upper bound is the largest quint32, so the later cast never wraps.
    qint64 nFilters = o.filters, nApplications = o.applications, nConversions = o.conversions, nSeed = o.seed;
    QString error;
    if (!readNumber(parser, filters, 1, 1000000, nFilters, error)
        || !readNumber(parser, applications, 0, 10000000, nApplications, error)
        || !readNumber(parser, conversions, 0, 10000000, nConversions, error)
        || !readNumber(parser, seed, 0, 4294967295LL, nSeed, error))
        return fail(error, 2);
    o.filters = int(nFilters);
    o.applications = int(nApplications);
    o.conversions = int(nConversions);
    o.seed = quint32(nSeed);
    o.picturesDir = parser.value(pictures);

    // A folder at the output path is rejected before any removal is tried.
    const QFileInfo info(file);
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder, not a catalogue file").arg(file), 2);
    // The builder refuses an existing file, so it is removed here; isSymLink covers a dangling
    // link, for which exists() reports false, and removing a link leaves its target alone.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(file))
        return fail(QStringLiteral("could not replace %1").arg(file), 1);
    // Only Exception is caught; its message goes to stderr with exit code 1.
    try {
        buildSampleCatalogue(file, o);
    } catch (const Exception &e) {
        return fail(e.message(), 1);
    }
    return 0;
}
