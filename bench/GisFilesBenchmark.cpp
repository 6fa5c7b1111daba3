/*
 * Checks how the time of tesselateGIS grows with the number of points. Two actions in one
 * workbench get 8,000 and 64,000 points from a generator with a fixed seed, and compare() times
 * the small run as the floor of the large one.
 */
#include "Benchmark.h"

#include <random>

namespace {

Table randomPoints(int count)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> degrees(0, 2);
    Table table{{"id:K", "Points"}, {}};
    for (int i = 0; i < count; ++i)
        table.rows.push_back({i, QString::asprintf("%.7f %.7f", 50 + degrees(random), 4 + degrees(random))});
    return table;
}

Work tesselation(Workbench& bench, int count)
{
    ActionItem& action = bench.add("<tesselateGIS/>", {randomPoints(count)});
    return [&bench, &action, count] {
        const RunResult result = bench.run(action);
        require(result.succeeded() && int(result.table.rows.size()) == count, result.all());
    };
}

const Benchmark tesselate("gis tesselate", [] {
    Workbench bench;
    const Work small = tesselation(bench, 8000);
    // Linear growth would take as long as eight of the small runs.
    const Times times = compare(tesselation(bench, 64000), small, {.count = 3});
    report({.name = "tesselateGIS, 8,000 points", .times = {times.floor}});
    // If the small run takes 0.5 s and the large one 5 s, the line sets 5 against 4, a ratio of
    // 1.25 and within the target.
    report({.name = "tesselateGIS, 64,000 points against 8 times 8,000",
            .times = {times.ours, 8 * times.floor},
            .target = 1.5});
});

} // namespace
