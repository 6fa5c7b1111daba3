#pragma once

// A benchmark is a function that registers itself and reports lines of the table:
//
//     const Benchmark read("sqlite read", [] {
//         const Workbench bench;
//         const QString graph = "<Graph><Actions>...</Actions></Graph>";
//         report({.name = "readSQLite, 1M rows",
//                 .times = compare([&] { runGraph(bench, graph); }, [&] { bareLoop(); }),
//                 .target = 1.2,
//                 .peakMiB = peakMemoryOfHost(bench, graph)});
//     });

#include "support/Workbench.h"

#include <functional>

using Work = std::function<void()>;

struct Benchmark {
    /// The command line's filter is looked for in `name`.
    Benchmark(const char* name, Work body);
};

/// In seconds.
struct Times {
    double ours = 0;
    double floor = 0; ///< of a loop that does the same through the bare API
};

/// A line of the table. What is left at 0 is not shown.
struct Measurement {
    QString name;
    Times times = {};
    double target = 0; ///< the highest ratio that is acceptable
    double peakMiB = 0;
};

void report(const Measurement& measurement);

/// Ends the benchmark as failed unless the condition holds: a loop that went wrong has no time.
void require(bool condition, const QString& problem);

/// The processor time of this process is steadier, but is only fair when no other process does the work.
enum class Clock { Processor, Wall };

struct Rounds {
    int count = 5;
    Clock clock = Clock::Processor;
    Work setUp = {}; ///< before each run of a loop, not timed
};

/// The shortest time of each loop. They take turns, so that a busy moment of the machine hits both.
Times compare(const Work& ours, const Work& floor, const Rounds& rounds = {});
double bestTime(const Work& work, const Rounds& rounds = {});

/// Runs the text of a graph file in this process, in the bench's directory. The run must succeed.
void runGraph(const Workbench& bench, const QString& xml);

/// Runs it in quorvela-host instead, and returns the most memory that was resident, in MiB.
double peakMemoryOfHost(const Workbench& bench, const QString& xml);
