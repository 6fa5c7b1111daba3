/*
 * Replays stored seeds and example graphs through the fuzz entry point, unchanged and with up to
 * three random changes; that the process survives is the whole test.
 */
#include "EntryPoints.h"

#include <QDir>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArrayList filesIn(const QString& directory)
{
    QByteArrayList contents;
    for (const QFileInfo& entry : QDir(directory).entryInfoList(QDir::Files, QDir::Name))
        if (QFile file(entry.filePath()); file.open(QIODevice::ReadOnly))
            contents << file.readAll();
    return contents;
}

/// One random change that spares the first byte, which names the reader.
void mutate(QByteArray& input, std::mt19937& random)
{
    // Gives 1 to the size, so byte 0 stays and a truncated input keeps at least one byte. The
    // input must not be empty, as a remainder by 0 is undefined.
    const auto place = [&] { return 1 + int(random() % input.size()); };
    const int at = place(), from = place(), length = int(random() % 12);
    switch (random() % 4) {
    case 0:
        input.truncate(at);
        break;
    case 1:
        input.remove(at, length);
        break;
    case 2:
        input.insert(at, input.mid(from, length));
        break;
    default:
        input.replace(at, 1, QByteArray(1, char(random())));
    }
}

TEST(Readers, SurviveTheSeedsAndTheirMutations)
{
    QByteArrayList seeds = filesIn(SEEDS);
    ASSERT_FALSE(seeds.isEmpty());
    // The '0' in front sends an example to `graphFile`.
    for (const QByteArray& graph : filesIn(EXAMPLES))
        seeds << '0' + graph;
    for (const QByteArray& seed : seeds) {
        // Starting again from a fixed value gives a seed the same changes in each run of the test,
        // whatever the other seeds are.
        std::mt19937 random(1);
        for (int run = 0; run < 400; ++run) {
            QByteArray input = seed;
            for (int i = 0; i < run % 4; ++i)
                mutate(input, random);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), input.size());
        }
    }
}

} // namespace
