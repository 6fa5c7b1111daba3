// The number parsers against the standard library's conversion of the same texts in ASCII, which has no
// grammar of its own to follow and reads no UTF-16.

#include "Benchmark.h"

#include "common/NumberParsers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <random>

namespace {

struct Texts {
    std::vector<std::string> ascii;
    std::vector<std::u16string> units;
};

using Engine = std::mt19937_64;

/// A million numbers, each drawn by `draw` and written by `write`.
template<class Draw, class Write>
Texts numbers(Draw draw, Write write)
{
    Engine engine(17);
    Texts texts;
    for (int i = 0; i < 1000000; ++i) {
        const std::string text = write(draw(engine));
        texts.ascii.push_back(text);
        texts.units.emplace_back(text.begin(), text.end());
    }
    return texts;
}

double coordinate(Engine& engine)
{
    return std::uniform_real_distribution<double>(-180, 180)(engine);
}

/// Any finite double, of any size.
double anyDouble(Engine& engine)
{
    for (;;)
        if (const double value = std::bit_cast<double>(engine()); std::isfinite(value))
            return value;
}

/// Spread evenly over the powers of ten.
double small(Engine& engine)
{
    return std::pow(10.0, std::uniform_real_distribution<double>(-15, -5)(engine));
}

std::string shortest(double value)
{
    char buffer[32];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

auto printed(const char* format)
{
    return [format](double value) {
        char buffer[64];
        return std::string(buffer, std::snprintf(buffer, sizeof buffer, format, value));
    };
}

/// `parseDoubleUtf16Field`, or with `terminated` `parseDoubleUtf16Z`, which readSQLite uses.
void race(const QString& name, const Texts& texts, bool terminated = false)
{
    double ours = 0;
    double theirs = 0;
    const Times times = compare(
        [&] {
            ours = 0;
            bool ok = false;
            for (const std::u16string& text : texts.units)
                ours += terminated ? parseDoubleUtf16Z(text.c_str(), &ok)
                                   : parseDoubleUtf16Field(text.data(), &ok, int(text.size()));
        },
        [&] {
            theirs = 0;
            for (const std::string& text : texts.ascii) {
                double value = 0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                theirs += value;
            }
        },
        // Each round is short: more of them find a quiet moment of a busy machine.
        {.count = 15});
    require(ours == theirs, "the parser and the standard library differ");
    report({.name = name, .times = times, .target = 1.15});
}

const Benchmark parsers("number parsers", [] {
    race("numbers, 1M shortest coordinates, against from_chars", numbers(coordinate, shortest));
    race("numbers, 1M coordinates in %.6f, against from_chars", numbers(coordinate, printed("%.6f")));
    race("numbers, 1M coordinates in %.19g, against from_chars", numbers(coordinate, printed("%.19g")));
    const Texts doubles = numbers(anyDouble, shortest);
    race("numbers, 1M shortest doubles, against from_chars", doubles);
    race("numbers, 1M shortest doubles to a NUL, against from_chars", doubles, true);
    race("numbers, 1M doubles in %.17g, against from_chars", numbers(anyDouble, printed("%.17g")));
    race("numbers, 1M doubles in %.19g, against from_chars", numbers(anyDouble, printed("%.19g")));
    race("numbers, 1M shortest 1e-15 to 1e-5, against from_chars", numbers(small, shortest));
});

} // namespace
