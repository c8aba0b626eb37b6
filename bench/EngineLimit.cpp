/*
 * Measures the program's queries against two baselines on the same SQLite file. stepAll runs a
 * statement through the C API on the program's own connection and reads every column. WarmShell
 * keeps one sqlite3 shell process open, writing commands to its pipe and reading until an end
 * marker. comparisonOf gathers a dataset's statement, its parameters and a copy with the values
 * written in; compare then runs the program, stepAll and the shell in rotating order each
 * iteration and publishes timings, ratios and row counts as counters. Other helpers lay out
 * installations, start the data module as the global DMM, bound child processes, read memory from
 * /proc and drive the benchmark library's main.
 */
#include "bench/EngineLimit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/JetSemantics.h"

#include "core/DataModule.h"
#include "core/StatementBuilder.h"

#include "tools/CatalogueSample.h"

namespace bench {

namespace {

// ask appends a .print of this marker to every batch and reads until the output ends with it and a
// newline, then cuts it off.
const QByteArray kDone = QByteArrayLiteral("@@bench-done@@");

// Int and LongLong values are written as bare digits; anything else, null included, goes through
// SQLQuoted, so 42 stays 42 while a string "42" does not.
QString literal(const QVariant &v)
{
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toString();
    return SQLQuoted(v.toString());
}

double seconds(const QElapsedTimer &t)
{
    // nsecsElapsed rather than elapsed keeps sub-millisecond precision, which short statements
    // need.
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

// Preparation, binding and every step are timed together; a statement that fails to prepare ends
// the process with the engine's message and the SQL text.
Stepped stepAll(sqlite3 *handle, const QString &sql, const QVariantMap &params)
{
    Stepped out;
    QElapsedTimer timer;
    timer.start();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        qFatal("engine: %s\n%s", sqlite3_errmsg(handle), text.constData());
    // The statement is finalized when stmt leaves scope, after all rows are read.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);
    // SQLite numbers parameters from 1, and each name comes back with its prefix character, which
    // mid(1) drops so it can be matched against params.
    for (int i = 1; i <= sqlite3_bind_parameter_count(raw); ++i) {
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(raw, i)).mid(1);
        QVariant v;
        // A linear scan, so the match ignores case, unlike QVariantMap's own lookup; if two keys
        // differ only by case, the later one in map order wins.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        // Integers bind as 64-bit. A missing or null value is left unbound, which SQLite reads as
        // NULL. Anything else binds as UTF-8 text that SQLite copies (SQLITE_TRANSIENT), because b
        // is destroyed at the end of the block.
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(raw, i, v.toLongLong());
        else if (!v.isNull()) {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(raw, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    }
    const int columns = sqlite3_column_count(raw);
    // A little of each value is folded into sum and handed to DoNotOptimize, so the column reads
    // cannot be optimised away.
    quint64 sum = 0;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        for (int f = 0; f < columns; ++f) {
            // Numbers count 8 bytes each, texts and blobs their byte length, and NULLs nothing;
            // for example a row of an integer and a 5-byte text adds 13.
            switch (sqlite3_column_type(raw, f)) {
            case SQLITE_INTEGER:
                sum += quint64(sqlite3_column_int64(raw, f));
                out.bytes += 8;
                break;
            case SQLITE_FLOAT:
                sum += quint64(sqlite3_column_double(raw, f));
                out.bytes += 8;
                break;
            case SQLITE_TEXT: {
                const unsigned char *t = sqlite3_column_text(raw, f);
                const int n = sqlite3_column_bytes(raw, f);
                // Only the first byte of a text is folded in, but sqlite3_column_text has already
                // produced the whole value.
                sum += n > 0 ? t[0] : 0;
                out.bytes += n;
                break;
            }
            case SQLITE_BLOB:
                // The blob pointer is fetched so the value is really read before its size is
                // counted.
                sqlite3_column_blob(raw, f);
                out.bytes += sqlite3_column_bytes(raw, f);
                break;
            default:
                break;
            }
        }
        ++out.rows;
    }
    benchmark::DoNotOptimize(sum);
    out.seconds = seconds(timer);
    return out;
}

// Every named parameter of the dataset, with its present value.
QVariantMap paramsOf(const ClientDataSet *ds)
{
    QVariantMap p;
    for (const QString &name : ds->paramNames())
        p.insert(name, ds->param(name));
    return p;
}

QString withValues(const ClientDataSet *ds)
{
    QString sql = ds->commandText();
    QStringList names = ds->paramNames();
    // Longer names first, so :Modelo1 never eats part of :Modelo10.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // Each :name must be followed by a word boundary and matches in any case; the shell has no
    // bound parameters, so it receives the values as literals instead.
    for (const QString &name : names)
        sql.replace(QRegularExpression(QLatin1Char(':') + QRegularExpression::escape(name) + QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption),
                    literal(ds->param(name)));
    return sql;
}

// Starts the sqlite3 found on PATH on file, read-only, with -bail and list output. Standard error
// is forwarded to this process, so only results come through the pipe. A missing or failing shell
// is fatal.
WarmShell::WarmShell(const QString &file)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        qFatal("no sqlite3 shell on PATH");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(shell, {QStringLiteral("-readonly"), QStringLiteral("-bail"), QStringLiteral("-list"), file});
    if (!m_process.waitForStarted())
        qFatal("the sqlite3 shell does not start");
}

// Closing standard input lets the shell reach end of input and quit; one still running after five
// seconds is killed.
WarmShell::~WarmShell()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

// Writes commands and then the marker's .print, and blocks until standard output ends with the
// marker line; any wait of two minutes without output is fatal. Returns everything before the
// marker line.
QByteArray WarmShell::ask(const QByteArray &commands)
{
    m_process.write(commands + "\n.print " + kDone + "\n");
    QByteArray out;
    while (!out.endsWith(kDone + "\n")) {
        if (!m_process.waitForReadyRead(120000))
            qFatal("the sqlite3 shell stopped answering");
        out += m_process.readAllStandardOutput();
    }
    out.chop(kDone.size() + 1);
    return out;
}

// Results go to /dev/null, and every "Run Time: real" figure the shell prints is summed, so
// several statements in sql add up. Output is then set back to stdout so that count and later asks
// see their results.
double WarmShell::run(const QString &sql)
{
    // The shell's own timer: a pipe round trip would weigh more than a short statement.
    const QByteArray out = ask(".output /dev/null\n.timer on\n" + sql.toUtf8() + ";\n.timer off\n.output stdout");
    static const QRegularExpression realTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    // When no timing line appears, the result is 0.
    double seconds = 0;
    auto it = realTime.globalMatch(QString::fromUtf8(out));
    while (it.hasNext())
        seconds += it.next().captured(1).toDouble();
    return seconds;
}

int WarmShell::count(const QString &sql)
{
    // sql becomes a subquery, so it must be a single select without a trailing semicolon. The
    // answer is the shell's one output line, and output that is not a number gives 0.
    return ask("select count(*) from (" + sql.toUtf8() + ");").trimmed().toInt();
}

QString runBounded(QProcess &process, const QString &program, const QStringList &arguments, int seconds)
{
    const QString name = QFileInfo(program).fileName();
    // In the child, setpgid(0, 0) makes its pid the group id, so kill with the negated pid reaches
    // it and every descendant still in that group.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    if (!process.waitForStarted())
        return QStringLiteral("%1 does not start: %2").arg(name, process.errorString());
    const qint64 group = process.processId();
    // On timeout the whole group is killed, and up to five more seconds are given for the exit to
    // be collected.
    if (!process.waitForFinished(seconds * 1000)) {
        ::kill(pid_t(-group), SIGKILL);
        process.waitForFinished(5000);
        return QStringLiteral("%1 did not end within %2 s and was stopped").arg(name).arg(seconds);
    }
    // Whatever it started and left behind goes too.
    ::kill(pid_t(-group), SIGKILL);
    // The leader had already exited before the group kill, so the status and code checked here are
    // its own.
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed").arg(name);
    if (process.exitCode() != 0)
        return QStringLiteral("%1 ended with exit code %2").arg(name).arg(process.exitCode());
    return QString();
}

// The second field of statm counts resident pages; for example 2500 pages of 4096 bytes give
// 10,240,000. Returns 0 when the file cannot be read or is too short.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

namespace {

// Takes the first number after key on a line such as "VmRSS:   1234 kB" and turns it from kB into
// bytes, 1234 × 1024 = 1,263,616; 0 when the file or key is missing.
qint64 statusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

void PeakMemory::reset()
{
    // Writing 5 resets the peak (VmHWM) to the present resident size.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    // The base is read after the peak is reset, so risenMB starts from the same moment.
    m_base = statusBytes("VmRSS:");
}

// For example, a peak 52,428,800 bytes above the base gives 50.0.
double PeakMemory::risenMB() const
{
    return double(statusBytes("VmHWM:") - m_base) / 1048576.0;
}

void useOffscreenPlatform()
{
    // Offscreen is chosen only when the variable is unset or empty, so a platform named in the
    // environment wins. The handler then drops warnings beginning "This plugin does not support"
    // and prints every other message to stderr.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtWarningMsg || !text.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

// The engine gets the command text with its :name parameters and their values, the shell gets
// withValues' text, and both get the same ORDER BY. The handle is taken from DMM's connection, so
// DMM must be set.
Comparison comparisonOf(const ClientDataSet *ds, WarmShell *shell, const QString &order)
{
    const QString orderBy = order.isEmpty() ? QString() : QStringLiteral(" order by ") + order;
    Comparison c;
    c.handle = jet::handleOf(DMM->GetConnection()->database());
    c.shell = shell;
    c.sql = ds->commandText() + orderBy;
    c.params = paramsOf(ds);
    c.shellSql = withValues(ds) + orderBy;
    return c;
}

// Only the program's time goes to SetIterationTime, so the benchmark needs manual time. The row
// counts compared are those of the last run of each.
void compare(benchmark::State &state, const std::function<int()> &programStep, const Comparison &c)
{
    double engine = 0, shell = 0, program = 0;
    int programRows = 0, engineRows = 0;
    // The three take turns at going first: none always runs on what another left in the caches.
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            // Round 0 runs program, engine, shell; round 1 runs engine, shell, program; round 2
            // runs shell, program, engine.
            switch ((round + k) % 3) {
            case 0: {
                QElapsedTimer t;
                t.start();
                programRows = programStep();
                const double s = seconds(t);
                state.SetIterationTime(s);
                program += s;
                break;
            }
            case 1: {
                const Stepped e = stepAll(c.handle, c.sql, c.params);
                engine += e.seconds;
                engineRows = e.rows;
                break;
            }
            default:
                shell += c.shell->run(c.shellSql);
            }
        }
        ++round;
    }
    // run discards its output, so the shell's rows come from a separate count, made once after the
    // loop.
    const int shellRows = c.shell->count(c.shellSql);
    if (programRows != engineRows || programRows != shellRows) {
        state.SkipWithError(qPrintable(QStringLiteral("rows differ: program %1, engine %2, shell %3")
                                           .arg(programRows)
                                           .arg(engineRows)
                                           .arg(shellRows)));
        return;
    }
    // Totals divided by the iteration count give milliseconds per run. A ratio above 1 means the
    // program was slower: program 30 ms against engine 10 ms gives vs_engine 3. A zero total gives
    // ratio 0 instead of a division by zero.
    const double n = double(state.iterations());
    state.counters["engine_ms"] = engine / n * 1e3;
    state.counters["shell_ms"] = shell / n * 1e3;
    state.counters["vs_engine"] = engine > 0 ? program / engine : 0;
    state.counters["vs_shell"] = shell > 0 ? program / shell : 0;
    state.counters["rows"] = programRows;
}

void countMemory(benchmark::State &state, const ClientDataSet *ds, const Comparison &c)
{
    // A separate dataset on the same connection and command text, with c's parameters, is opened
    // and read to the end rather than reading through ds.
    ClientDataSet copy;
    copy.setConnection(ds->connection());
    copy.setCommandText(ds->commandText());
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
        copy.setParam(it.key(), it.value());
    copy.open();
    copy.fetchAll();
    // The row store's own bytes: the resident size would also count the blocks it keeps for the
    // next reading and whatever the allocator has not given back.
    const qint64 rows = copy.rowStoreBytes();
    const Stepped stepped = stepAll(c.handle, c.sql, c.params);
    // held_bytes is what stepAll counted for the same statement; for example 3,000,000 store bytes
    // over 1,000,000 held bytes give mem_ratio 3.
    state.counters["rows_bytes"] = double(rows);
    state.counters["held_bytes"] = double(stepped.bytes);
    state.counters["bytes_per_row"] = stepped.rows > 0 ? double(rows) / double(stepped.rows) : 0;
    state.counters["mem_ratio"] = stepped.bytes > 0 ? double(rows) / double(stepped.bytes) : 0;
}

void writeConfiguration(const QString &folder, const QByteArray &configuration)
{
    // The given children must already be indented XML; they are wrapped in a fixed declaration and
    // root. Any failure to open, write or flush is fatal.
    QFile f(folder + QStringLiteral("/Quilvesta.xml"));
    if (!f.open(QIODevice::WriteOnly)
        || f.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n  <Configuracao>\n" + configuration
                   + "  </Configuracao>\n</MainRoot>\n")
               < 0
        || !f.flush())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

QString layOutInstallation(const QString &folder, const QByteArray &configuration, int applications, int conversions)
{
    // The configuration is written first. The catalogue is taken from the environment's file when
    // one is named, or else placed in folder, and whichever is missing is built with 2000 filters.
    // A named file is then copied in, and QFile::copy does not overwrite, so folder must not
    // already hold a catalogue.
    writeConfiguration(folder, configuration);
    const QString catalogue = folder + QStringLiteral("/Quilvesta.mdb");
    // A named catalogue is built once and reused by later runs.
    const QString given = qEnvironmentVariable("QUILVESTA_BENCH_CATALOGUE");
    const QString source = given.isEmpty() ? catalogue : given;
    if (!QFile::exists(source)) {
        SampleOptions o;
        o.filters = 2000;
        o.applications = applications;
        o.conversions = conversions;
        std::fprintf(stderr, "building a catalogue of %d applications and %d conversions...\n", applications,
                     conversions);
        buildSampleCatalogue(source, o);
    }
    if (source != catalogue && !QFile::copy(source, catalogue))
        qFatal("cannot copy %s", qPrintable(source));
    return catalogue;
}

QString conversionCatalogue(const QString &mdb)
{
    const QString given = qEnvironmentVariable("QUILVESTA_BENCH_CATALOGUE");
    // A relative path from the environment is made absolute, so the link does not depend on where
    // mdb lies. The link, not a copy, goes to mdb, and the real file is returned; a failed link
    // throws instead of ending the process.
    const QString file = given.isEmpty() ? mdb : QFileInfo(given).absoluteFilePath();
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "building the catalogue (1,000,000 conversions, 20,000 filters)...\n");
        SampleOptions o;
        o.filters = 20000;
        o.applications = 2000;
        o.conversions = 1000000;
        buildSampleCatalogue(file, o);
    }
    if (file != mdb && !QFile::link(file, mdb))
        throw Exception(QStringLiteral("cannot link %1").arg(file));
    return file;
}

// The returned pointer owns the module and DMM only borrows it, so DMM must be cleared before that
// pointer is destroyed.
std::unique_ptr<TDMM> startDataModule(const QString &folder)
{
    auto dm = std::make_unique<TDMM>(folder);
    if (!dm->StartError().isEmpty())
        qFatal("%s", qPrintable(dm->StartError()));
    DMM = dm.get();
    return dm;
}

namespace {

std::vector<std::function<void()>> &endActions()
{
    // A function-local static, so the list exists before any call made while benchmarks register,
    // whatever order static objects are built in.
    static std::vector<std::function<void()>> actions;
    return actions;
}

} // namespace

void runAtEnd(const std::function<void()> &action)
{
    endActions().push_back(action);
}

namespace {

std::vector<std::pair<benchmark::internal::Benchmark *, int>> &defaultRepetitions()
{
    // Pairs of a registered benchmark and its repetition count, filled as registrations run before
    // main.
    static std::vector<std::pair<benchmark::internal::Benchmark *, int>> defaults;
    return defaults;
}

} // namespace

void setDefaultRepetitions(benchmark::internal::Benchmark *b, int n)
{
    defaultRepetitions().push_back({b, n});
}

// Defaults apply only when neither BENCHMARK_REPETITIONS nor the flag is given; 24 is the length
// of "--benchmark_repetitions=". The platform is set before QApplication exists, and the
// application exists before beforeRuns and the runs. End actions run newest first while the
// application still stands, and the list is cleared so none runs twice.
int runBenchmarks(int argc, char **argv, const std::function<void()> &beforeRuns)
{
    useOffscreenPlatform();
    bool repetitionsGiven = !qEnvironmentVariableIsEmpty("BENCHMARK_REPETITIONS");
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || qstrncmp(argv[i], "--benchmark_repetitions=", 24) == 0;
    if (!repetitionsGiven)
        for (const auto &d : defaultRepetitions())
            d.first->Repetitions(d.second);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Returns 1 when arguments remain that the library did not recognise.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (beforeRuns)
        beforeRuns();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = endActions().rbegin(); it != endActions().rend(); ++it)
        (*it)();
    endActions().clear();
    return 0;
}

ConversionInstallation::ConversionInstallation(const QByteArray &configuration)
{
    // The steps run in order: catalogue, configuration, data module, then the shell. The shell
    // starts only when the module reports no start error. An Exception from these steps is kept in
    // error instead of propagating. DMM is set even if the module failed to start.
    try {
        file = conversionCatalogue(dir.filePath(QStringLiteral("Quilvesta.mdb")));
        writeConfiguration(dir.path(), configuration);
        dm = std::make_unique<TDMM>(dir.path());
        DMM = dm.get();
        error = dm->StartError();
        if (error.isEmpty())
            shell = std::make_unique<WarmShell>(file);
    } catch (const Exception &e) {
        error = e.message();
    }
}

ConversionInstallation::~ConversionInstallation()
{
    // Only DMM is cleared here; the members then go in reverse order: shell, module, and last the
    // temporary folder.
    DMM = nullptr;
}

// Leaves ds closed with its command text replaced. The first row of the descending count, ties
// broken by make, gives the answer; counts A 5, B 5, C 3 give A.
QString mostCommonMake(ClientDataSet *ds)
{
    ds->close();
    ds->setCommandText(QStringLiteral("select marca, count(*) from aplic where id_lang = 0 group by marca "
                                      "order by 2 desc, 1"));
    ds->open();
    const QString make = ds->fieldText(QStringLiteral("marca"));
    ds->close();
    return make;
}

} // namespace bench
