// The number parsers against the standard library's conversion of the same texts in ASCII, which has no
// grammar of its own to follow and reads no UTF-16.

#include "Benchmark.h"

#include "common/NumberParsers.h"

#include <charconv>
#include <cmath>
#include <random>

namespace {

struct Texts {
    std::vector<std::string> ascii;
    std::vector<std::u16string> units;
};

/// A million numbers, each written by `write`.
template<class Write>
Texts numbers(Write write)
{
    std::mt19937_64 engine(17);
    Texts texts;
    for (int i = 0; i < 1000000; ++i) {
        const std::string text = write(std::uniform_real_distribution<double>(-180, 180)(engine));
        texts.ascii.push_back(text);
        texts.units.emplace_back(text.begin(), text.end());
    }
    return texts;
}

void race(const QString& name, const Texts& texts)
{
    double ours = 0;
    double theirs = 0;
    const Times times = compare(
        [&] {
            ours = 0;
            bool ok = false;
            for (const std::u16string& text : texts.units)
                ours += parseDoubleUtf16Field(text.data(), &ok, int(text.size()));
        },
        [&] {
            theirs = 0;
            for (const std::string& text : texts.ascii) {
                double value = 0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                theirs += value;
            }
        });
    require(ours == theirs, "the parser and the standard library differ");
    report({.name = name, .times = times, .target = 1.2});
}

const Benchmark parsers("number parsers", [] {
    race("number texts, 1M shortest doubles, against from_chars", numbers([](double value) {
             char buffer[32];
             return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
         }));
    race("number texts, 1M of 6 decimals, against from_chars", numbers([](double value) {
             char buffer[32];
             return std::string(buffer, std::snprintf(buffer, sizeof buffer, "%.6f", value));
         }));
});

} // namespace
