// quorvela-bench [part of a name]: runs the benchmarks and prints their table.

#include "Benchmark.h"

#include "host/Locale.h"
#include "support/Isolation.h"

#include <QApplication>

#include <map>

namespace {

// A local static is built on first use, so Benchmark objects in other files can register during
// static initialisation, whatever order they come in. The multimap sorts by name and keeps two
// entries of the same name.
std::multimap<QString, Work>& benchmarks()
{
    static std::multimap<QString, Work> byName;
    return byName;
}

void printLine(const QString& name, const QStringList& figures)
{
    QString line = name.leftJustified(56);
    for (const QString& figure : figures)
        line += figure.rightJustified(12);
    std::puts(qUtf8Printable(line.trimmed()));
    // Shows a finished line at once, even when the output is a pipe.
    std::fflush(stdout);
}

QString figure(double value, int decimals, const char* unit = "")
{
    // Zero stands for "not measured" and prints as a dash.
    return value > 0 ? QString::number(value, 'f', decimals) + unit : "-";
}

QString duration(double seconds)
{
    // 0.05 gives "50.00 ms" and 0.25 gives "0.250 s".
    return seconds < 0.1 ? figure(1000 * seconds, 2, " ms") : figure(seconds, 3, " s");
}

} // namespace

Benchmark::Benchmark(const char* name, Work body)
{
    benchmarks().emplace(name, std::move(body));
}

void report(const Measurement& measurement)
{
    const auto& [name, times, target, peakMiB] = measurement;
    // Without a floor the ratio is 0, which prints as a dash and cannot miss a target. With ours
    // 0.3 and floor 0.2 it is 1.50, which misses a target of 1.2.
    const double ratio = times.floor > 0 ? times.ours / times.floor : 0;
    printLine(name, {duration(times.ours), duration(times.floor), figure(ratio, 2), figure(target, 2),
                     figure(peakMiB, 1, " MiB"), target > 0 && ratio > target ? "MISSED" : ""});
}

int main(int argc, char** argv)
{
    const Isolation isolation;
    const QApplication application(argc, argv);
    fixLocale();

    // Without an argument this is an empty string, which every name contains, so all benchmarks
    // run.
    const QString filter = QApplication::arguments().value(1);
    int ran = 0;
    int failed = 0;
    printLine("benchmark", {"ours", "bare API", "ratio", "target", "peak memory"});
    for (const auto& [name, body] : benchmarks()) {
        if (!name.contains(filter, Qt::CaseInsensitive))
            continue;
        ++ran;
        // An exception ends only its own benchmark; the loop goes on with the next.
        try {
            body();
        } catch (const std::exception& exception) {
            std::fprintf(stderr, "%s failed: %s\n", qUtf8Printable(name), exception.what());
            ++failed;
        }
    }
    if (ran == 0)
        std::fprintf(stderr, "No benchmark has '%s' in its name.\n", qUtf8Printable(filter));
    // Exits with 2 when nothing matched, 1 when a benchmark threw, otherwise 0. A missed target
    // does not change the code.
    return ran == 0 ? 2 : failed > 0;
}
