// readSAS on rows of three numbers and two short texts.

#include "Benchmark.h"

#include "support/SasFiles.h"

#include <readstat.h>

namespace {

// Times the reading action against a bare pass of ReadStat's parser over the same file, for three
// formats of file and by two clocks, then takes the host's peak memory at two sizes. The graph
// names one fixed file, data.sas7bdat, so `makeFile` must have written the wanted kind before
// either side runs.
const QString graph = "<Graph><Actions><readSAS id='1' fileName='data.sas7bdat'/></Actions></Graph>";
const QStringList columns = {"id:F", "price:F", "stock:F", "name", "city"};

// Replaces the file of the call before; the values of a row must keep the order of `columns`.
void makeFile(const Workbench& bench, int rowCount, const SasFormat& format = {})
{
    const auto rowAt = [](int i) {
        return Row{i, i * 0.37, i % 997, "article " + QString::number(i), "city " + QString::number(i % 500)};
    };
    writeSasFile(bench.path("data.sas7bdat"), columns, rowCount, rowAt, format);
}

/// One pass that counts the values, and looks at none.
void readBare(const Workbench& bench, int rowCount)
{
    int valueCount = 0;
    readstat_parser_t* parser = readstat_parser_init();
    // ReadStat takes a plain function, so the lambda captures nothing and gets the counter through
    // the last argument of the parse call.
    readstat_set_value_handler(parser, [](int, readstat_variable_t*, readstat_value_t, void* count) -> int {
        ++*static_cast<int*>(count);
        return READSTAT_HANDLER_OK;
    });
    readstat_parse_sas7bdat(parser, bench.path("data.sas7bdat").toUtf8(), &valueCount);
    readstat_parser_free(parser);
    // A million rows of five columns must give 5,000,000 calls, so a parse that stopped early is
    // caught here.
    require(valueCount == rowCount * columns.size(), "the bare pass missed values");
}

const Benchmark reading("oledb sas", [] {
    const Workbench bench;
    constexpr int million = 1000000;
    const Work ours = [&] { runGraph(bench, graph); };
    const Work bare = [&] { readBare(bench, million); };
    const std::pair<QString, SasFormat> kinds[] = {
        {"UTF-8", {}}, {"Latin-1", {.isLatin1 = true}}, {"compressed", {.isCompressed = true}}};
    // `ours` and `bare` serve each kind, since they open the file only when they run.
    for (const auto& [kind, format] : kinds) {
        makeFile(bench, million, format);
        // The processor time counts both threads: the action's, and the one of the provider's parser.
        for (const Clock clock : {Clock::Wall, Clock::Processor})
            report({.name = "readSAS, 1M rows, " + kind + (clock == Clock::Wall ? "" : ", processor time"),
                    .times = compare(ours, bare, {.count = 9, .clock = clock}),
                    .target = 2});
    }
    for (const auto& [rowCount, label] : {std::pair(100000, "100k"), {4 * million, "4M"}}) {
        makeFile(bench, rowCount);
        report({.name = QString("readSAS, %1 rows").arg(label), .peakMiB = peakMemoryOfHost(bench, graph)});
    }
});

} // namespace
