#pragma once
// What the benchmarks set the program against: the same statement stepped through the SQLite C
// API on the program's own connection (every column read: the limit for this machine), and one
// sqlite3 shell kept running on the same file for every repetition.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

class ClientDataSet;
class TDMM;
struct sqlite3;

namespace bench {

struct Stepped {
    int rows = 0;
    qint64 bytes = 0; // of the texts and blobs, plus 8 for every number
    double seconds = 0;
};

// Runs sql with its :name parameters bound from params and reads every column of every row.
Stepped stepAll(sqlite3 *handle, const QString &sql, const QVariantMap &params);

QVariantMap paramsOf(const ClientDataSet *ds);
// The dataset's command text with its parameter values written in, for the shell.
QString withValues(const ClientDataSet *ds);

class WarmShell {
public:
    explicit WarmShell(const QString &file);
    ~WarmShell();
    // Seconds for the shell to run sql with its output thrown away.
    double run(const QString &sql);
    int count(const QString &sql);

private:
    QByteArray ask(const QByteArray &commands);
    QProcess m_process;
};

// Runs program in a process group of its own and waits at most seconds for it to end; one
// still running then is ended with every process it started. Empty when it ended by itself
// with exit code 0, else why not.
QString runBounded(QProcess &process, const QString &program, const QStringList &arguments, int seconds);

qint64 residentBytes();

// How far the process's peak resident size rose since reset() above what it held then (Linux).
class PeakMemory {
public:
    void reset();
    double risenMB() const;

private:
    qint64 m_base = 0;
};

// Before the QApplication: the offscreen platform, without its warning at every raise().
void useOffscreenPlatform();

// The program's step against the engine and the warm shell on the same statement, in every
// iteration: manual time is the program's; counters give the other two, the ratios and the
// rows. A row count that differs between the three stops the benchmark with an error.
struct Comparison {
    sqlite3 *handle = nullptr;
    WarmShell *shell = nullptr;
    QString sql; // for the engine, with :name parameters
    QVariantMap params;
    QString shellSql; // the same with the values written in
};
void compare(benchmark::State &state, const std::function<int()> &programStep, const Comparison &c);
// The statement ds holds now, on the data module's connection and in shell; order, when
// given, is added to both as an ORDER BY.
Comparison comparisonOf(const ClientDataSet *ds, WarmShell *shell, const QString &order = QString());

// Memory the rows of a fresh copy of ds take, against the bytes they hold.
void countMemory(benchmark::State &state, const ClientDataSet *ds, const Comparison &c);

// Quilvesta.xml in folder with the given <Configuracao> children.
void writeConfiguration(const QString &folder, const QByteArray &configuration);

// Lays out a benchmark installation in folder: Quilvesta.xml with the given <Configuracao>
// children, and a copy of a sample catalogue of that many applications and conversions
// (QUILVESTA_BENCH_CATALOGUE names one to reuse, built there when missing). Returns the
// catalogue's path.
QString layOutInstallation(const QString &folder, const QByteArray &configuration, int applications,
                           int conversions = 20000);

// Starts the data module on an installation folder and makes it DMM; a module that does not
// start stops the program with its message.
std::unique_ptr<TDMM> startDataModule(const QString &folder);

// Runs a benchmark n times over, unless the command line asks for another number
// (--benchmark_repetitions, or BENCHMARK_REPETITIONS in the environment): repetitions set in
// the benchmark itself would win over the flag. In a registration: ->Apply(bench::Repeated<5>).
void setDefaultRepetitions(benchmark::internal::Benchmark *b, int n);
template <int N> void Repeated(benchmark::internal::Benchmark *b)
{
    setDefaultRepetitions(b, N);
}

// A benchmark program's main on the offscreen platform. beforeRuns runs once the application
// stands; the actions given to runAtEnd run after the benchmarks, latest first.
int runBenchmarks(int argc, char **argv, const std::function<void()> &beforeRuns = {});
void runAtEnd(const std::function<void()> &action);

// The program's one T, made at first use and deleted when the benchmarks have run.
template <class T> T &once()
{
    static T *const made = [] {
        T *t = new T;
        runAtEnd([t] { delete t; });
        return t;
    }();
    return *made;
}

// The catalogue of 1,000,000 conversions and 20,000 filters in three languages at mdb: built there,
// or a link to the file QUILVESTA_BENCH_CATALOGUE names (built there when missing). Returns the
// file itself. Throws Exception.
QString conversionCatalogue(const QString &mdb);

// An installation on the 1,000,000-conversion catalogue with the data module started on it (DMM)
// and a warm shell on the same file; error holds why it could not be made.
struct ConversionInstallation {
    explicit ConversionInstallation(const QByteArray &configuration);
    ~ConversionInstallation();
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<TDMM> dm;
    std::unique_ptr<WarmShell> shell;
    QString error;
};

// The make with the most Portuguese application rows.
QString mostCommonMake(ClientDataSet *ds);

} // namespace bench
