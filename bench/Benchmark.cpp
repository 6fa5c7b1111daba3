/*
 * Measures loops, graph runs and a separate host process for the benchmarks. compare() and
 * bestTime() send each round through timeOnce() and keep the shortest result, while
 * peakMemoryOfHost() polls a figure that Linux keeps for a running process. Failures leave through
 * require() as an exception, so a run that went wrong returns no figure.
 */
#include "Benchmark.h"

#include "host/GraphFile.h"
#include "host/GraphRun.h"
#include "support/Programs.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <ctime>

namespace {

// Only the difference between two readings of the same clock has a meaning. The processor clock
// adds up the threads of this process, but not its child processes.
double now(Clock clock)
{
    timespec time{};
    clock_gettime(clock == Clock::Wall ? CLOCK_MONOTONIC : CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double timeOnce(const Work& work, const Rounds& rounds)
{
    if (rounds.setUp)
        rounds.setUp();
    const double start = now(rounds.clock);
    work();
    return now(rounds.clock) - start;
}

/// 0 once the process has ended.
double peakMiBSoFar(qint64 process)
{
    static const QRegularExpression line(R"(VmHWM:\s*(\d+) kB)");
    QFile status(QString("/proc/%1/status").arg(process));
    // Linux counts here in units of 1024 bytes, so 204800 kB becomes 200 MiB. Without a match the
    // captured text is empty and converts to 0, the same result as for a file that cannot be
    // opened.
    return status.open(QIODevice::ReadOnly) ? line.match(status.readAll()).captured(1).toDouble() / 1024 : 0;
}

} // namespace

void require(bool condition, const QString& problem)
{
    if (!condition)
        throw std::runtime_error(problem.toStdString());
}

Times compare(const Work& ours, const Work& floor, const Rounds& rounds)
{
    // Infinity loses to the first real time, and stays if count is 0.
    Times best{INFINITY, INFINITY};
    for (int round = 0; round < rounds.count; ++round) {
        best.floor = std::min(best.floor, timeOnce(floor, rounds));
        best.ours = std::min(best.ours, timeOnce(ours, rounds));
    }
    return best;
}

double bestTime(const Work& work, const Rounds& rounds)
{
    double best = INFINITY;
    for (int round = 0; round < rounds.count; ++round)
        best = std::min(best, timeOnce(work, rounds));
    return best;
}

void runGraph(const Workbench& bench, const QString& xml)
{
    QString problem;
    const XMLNode root = XMLNode::parseString(xml.toUtf8(), "Graph", &problem);
    require(problem.isEmpty(), problem);
    Graph graph(pluginPalette(), bench.directory.path());
    problem = readGraph(graph, root);
    require(problem.isEmpty(), problem);
    require(graph.warnings.isEmpty(), graph.warnings.join('\n'));
    const bool done = GraphRun(graph).execute() == GraphRun::Outcome::Done;
    require(done, bench.logged.errors() + bench.logged.warnings());
}

double peakMemoryOfHost(const Workbench& bench, const QString& xml)
{
    bench.writeFile("measured.xml", xml.toUtf8());
    QProcess host;
    host.start(hostProgram(), {"run", bench.path("measured.xml")});
    require(host.waitForStarted(), host.errorString());
    // Watched while it runs: the figure that wait() gives would include this process's memory at the fork.
    double peak = 0;
    // The last reading can be 0, because the process may have ended by then, so the largest one is
    // kept.
    do
        peak = std::max(peak, peakMiBSoFar(host.processId()));
    while (!host.waitForFinished(1) && host.state() == QProcess::Running);
    require(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, host.readAllStandardError());
    return peak;
}
