/*
 * Feeds the same texts to three UTF-16 number parsers and compares both value and ok flag. Two of
 * the parsers get a length, the third reads up to a terminating zero. What they agree on is tested
 * with one expected result, and their differences, in blank text and in what may follow a number,
 * with one result for each parser.
 */
#include "common/NumberParsers.h"

#include "common/Cells.h"
#include "support/Assertions.h"
#include "support/DecimalTexts.h"

#include <cfloat>
#include <cmath>

namespace {

struct Parsed {
    Parsed(double value, bool ok = true) : value(value), ok(ok) {}
    bool operator==(const Parsed& other) const
    {
        // Comparing bits tells -0.0 from 0.0, which == would not, and lets a NaN match itself.
        return ok == other.ok && std::bit_cast<quint64>(value) == std::bit_cast<quint64>(other.value);
    }
    friend void PrintTo(const Parsed& parsed, std::ostream* out)
    {
        *out << QString::number(parsed.value, 'g', 17) << (parsed.ok ? " ok" : " not ok");
    }

    double value;
    bool ok;
};

const Parsed empty(4294967294.0, false);
const Parsed invalid(4294967295.0, false);

/// The text lies at an odd address, in a block that ends with it.
void expectParsed(const QString& text, Parsed strict, Parsed field, Parsed terminated)
{
    const auto* start = reinterpret_cast<const char*>(text.utf16());
    const std::string odd = '?' + std::string(start, 2 * text.size() + 2);
    // Leaves out the two terminator bytes: for "5." odd holds 1 + 4 + 2 = 7 bytes and bounded 5,
    // so a parser that looks past its length reads outside the vector.
    const std::vector<char> bounded(odd.begin(), odd.end() - 2);
    bool ok = false;
    double value = parseDoubleUtf16(bounded.data() + 1, &ok, text.size());
    EXPECT_EQ(Parsed(value, ok), strict) << text;
    value = parseDoubleUtf16Field(bounded.data() + 1, &ok, text.size());
    EXPECT_EQ(Parsed(value, ok), field) << text;
    value = parseDoubleUtf16Z(odd.data() + 1, &ok);
    EXPECT_EQ(Parsed(value, ok), terminated) << text;
}

} // namespace

TEST(NumberParsers, AgreeOnTheGrammar)
{
    const std::pair<const char*, Parsed> cases[] = {
        {" \t\r\n12 ", 12},
        {"+.5", 0.5},
        {"5.", 5},
        {"\u00AD5", -5},
        {"0.000123", 123 / 1e6},
        {"-2.5E+3", -2500},
        {"1e0005", 1e5},
        {"1e1234", DBL_MAX},
        {"1e1000 ", DBL_MAX},
        {"-1e99999", -DBL_MAX},
        {"7e", 7},
        {"7e-", 7},
        {"-1e309", -DBL_MAX},
        {"5e-310", 5e-310},
        {"2e-1000", 0.0},
        {"-1e-400", -0.0},
        {"0e400", 0.0},
        {"-0.00", -0.0},
        {"-NaN", notANumber},
        {"-Inf", -INFINITY},
        {"NULL ", missingDoubleCell},
        {"-", invalid},
        {"nul", invalid},
        {"x1", invalid},
        {".e5", invalid},
        {"--1", invalid},
    };
    for (const auto& [text, expected] : cases)
        expectParsed(text, expected, expected, expected);
}

TEST(NumberParsers, DifferInWhatMayFollowAndInDigits)
{
    expectParsed("", empty, empty, invalid);
    expectParsed("  ", empty, empty, invalid);
    expectParsed(".", {0, false}, {0, false}, invalid);
    expectParsed("1,5", invalid, invalid, 1);
    // The strict parser returns the 1.5 but clears ok because of the comma; the other two stop
    // there and succeed.
    expectParsed("1.5,3", {1.5, false}, 1.5, 1.5);
    expectParsed("12abc", {12, false}, 12, 12);
    expectParsed("nullx", {missingDoubleCell, false}, invalid, invalid);
    expectParsed("inf;", {INFINITY, false}, INFINITY, INFINITY);
}

TEST(NumberParsers, ALongFractionDoesNotOverflow)
{
    bool ok = false;
    // Read as one whole number, the 400 digits would exceed the largest double, about 1.8e308.
    EXPECT_NEAR(parseDoubleUtf16Z(("12." + QString(400, '3')).utf16(), &ok), 12 + 1 / 3.0, 1e-12);
}

TEST(NumberParsers, TheLengthEndsTheNumberWhereverItFalls)
{
    const QString text = "12345678901234567.890123456789e5";
    // The buffer goes on behind the prefix, so reading past length would change the value. Length
    // 18 ends at the point and 31 at the e; both must still give ok true.
    for (int length = 1; length <= text.size(); ++length) {
        const std::string prefix = text.left(length).toStdString();
        const Parsed expected = nearestDouble(prefix);
        bool ok = false;
        double value = parseDoubleUtf16(text.utf16(), &ok, length);
        EXPECT_EQ(Parsed(value, ok), expected) << prefix;
        value = parseDoubleUtf16Field(text.utf16(), &ok, length);
        EXPECT_EQ(Parsed(value, ok), expected) << prefix;
    }
}
