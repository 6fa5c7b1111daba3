/*
 * Produces decimal texts and doubles that strain a parser, and the reference result to hold it
 * against. The fixed list covers known cases, while Generator builds texts from random bits, one
 * kind after another. Its helpers share a single random engine with a fixed seed, so results
 * repeat from run to run, and adding, removing or moving one draw changes the texts that follow.
 */
#include "support/DecimalTexts.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Its helpers return texts without a sign; next() alone puts the minus in front, for about one
// text in four.
class Generator {
public:
    // Must agree with the switch below: a kind without a case of its own goes to nearHalfway(),
    // where 5 to 9 become the sides 0 to 4.
    static constexpr int kinds = 14;

    std::string next(int kind)
    {
        std::string text = (random() & 3) == 0 ? "-" : "";
        switch (kind) {
        case 0:
            return text + shortest(std::abs(randomDouble()));
        case 1:
            return text + shortest(real(random() & 1 ? 90 : 180));
        case 2:
            return text + longMantissa();
        case 3:
            return text + longExponent();
        case 4:
            return text + subnormal();
        case 10:
            return text + printed("%.17g", std::abs(randomDouble()));
        case 11:
            return text + shortest(std::pow(10.0, -15 + real(10)));
        case 12:
            return text + printed("%.19g", std::abs(randomDouble()));
        case 13:
            return text + zerosBefore();
        default:
            return text + nearHalfway(kind - 5);
        }
    }

private:
    std::uint64_t random() { return engine(); }
    // The limit must be above 0, and the result is at most limit - 1.
    int below(int limit) { return int(random() % unsigned(limit)); }
    double real(double limit) { return std::uniform_real_distribution<double>(0, limit)(engine); }

    double randomDouble()
    {
        // Random bits make every exponent about equally likely, where a uniform distribution would
        // hardly ever give a small number. About one draw in 2048 is an infinity or NaN and is
        // repeated.
        for (;;)
            if (const double value = std::bit_cast<double>(random()); std::isfinite(value))
                return value;
    }

    static std::string shortest(double value)
    {
        // to_chars writes no terminating zero, so the returned pointer marks the end. The longest
        // result, such as -2.2250738585072014e-308, has 24 characters.
        char buffer[32];
        return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
    }

    static std::string printed(const char* format, double value)
    {
        char buffer[64];
        return {buffer, std::size_t(std::snprintf(buffer, sizeof buffer, format, value))};
    }

    /// A number of up to 17 significant digits after up to 40 zeros, in the integer part or after the point.
    std::string zerosBefore()
    {
        char buffer[32];
        const double value = randomDouble();
        const std::string scientific(
            buffer,
            std::to_chars(buffer, std::end(buffer), std::abs(value), std::chars_format::scientific).ptr);
        const std::size_t e = scientific.find('e');
        const int power = std::stoi(scientific.substr(e + 1));
        const std::string zeros(below(41), '0');
        // Zeros in front of the integer part do not change the value: 0001.25e-07 is 1.25e-07.
        if (random() & 1)
            return zeros + scientific;
        std::string digits = scientific.substr(0, e);
        // Removes the decimal point. For a single digit, as in 5e-324, there is none, and erasing
        // at the end does nothing.
        digits.erase(1, 1);
        // The exponent makes up for the moved point and the zeros: 1.25e-07 with three zeros
        // becomes 0.000125 with exponent -7 + 1 + 3 = -3.
        return "0." + zeros + digits + exponent(power + 1 + int(zeros.size()));
    }

    std::string digits(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += char('0' + below(10));
        return text;
    }

    std::string exponent(int value)
    {
        std::string text = value < 0 ? "e-" : (random() & 1 ? "e+" : "E");
        // One time in eight, up to three zeros pad the exponent, so 7 can appear as e+007.
        text += std::string(below(8) == 0 ? below(4) : 0, '0');
        return text + std::to_string(std::abs(value));
    }

    /// 20 to 60 digits, some of them before the point, and a power of ten that keeps most of them in range.
    std::string longMantissa()
    {
        std::string text = digits(20 + below(41));
        // Any place from before the first digit to after the last, so texts such as ".25" and
        // "25." occur too.
        const int point = below(int(text.size()) + 1);
        text.insert(point, ".");
        return text + exponent(below(650) - 340);
    }

    /// Mostly beyond the range; padded with zeros that bring the exponent back, some of the time.
    std::string longExponent()
    {
        const std::string mantissa = std::to_string(1 + below(9)) + digits(below(20));
        const int size = below(16) == 0 ? 10000 + below(100) : 1000 + below(500);
        switch (below(4)) {
        // The exponent cancels the zeros up to a rest from -300 to 299. With 1000 zeros, mantissa
        // 25 and exponent 1000 the value is 0.25.
        case 0:
            return "0." + std::string(size, '0') + mantissa + exponent(size + below(600) - 300);
        // The same the other way round: 25, 1000 zeros and exponent -1000 give 25.
        case 1:
            return mantissa + std::string(size, '0') + exponent(-size - below(600) + 300);
        // Half of the texts come here, with nothing to cancel the exponent, so they overflow or
        // vanish to zero.
        default:
            return mantissa.substr(0, 1) + "." + mantissa.substr(1) + exponent(below(2) ? size : -size);
        }
    }

    std::string subnormal()
    {
        // The shift leaves only the 52 fraction bits and a zero exponent field, which is a
        // subnormal or zero.
        if (random() & 1)
            return shortest(std::bit_cast<double>(random() >> 12));
        char buffer[64];
        const int precision = 1 + below(25);
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, real(10));
        std::string text(buffer, std::strchr(buffer, 'e'));
        // Replaces printf's exponent with one from -308 to -325: from just around the smallest
        // normal double down to values that round to zero.
        return text + exponent(-308 - below(18));
    }

    /// 0 on the point halfway, 1 just above it, 2 just below it; 3 and 4 below and above it in no more
    /// than 19 digits.
    std::string nearHalfway(int side)
    {
        const std::uint64_t bits = random() & 0x7FFFFFFFFFFFFFFF;
        const double lower = std::bit_cast<double>(below(4) == 0 ? bits >> 12 : bits);
        if (!std::isfinite(lower))
            return shortest(DBL_MAX);
        // Needs long double: the halfway point has one bit more than a double holds, and between
        // subnormals half a step is too small for one. For lower = 1 it is 1 + 2^-53, whose
        // expansion hardDecimalTexts() lists.
        const long double halfway = lower + (std::nextafter(lower, INFINITY) - (long double)lower) / 2;
        // printf gives the exact decimal expansion, which takes at most 767 significant digits.
        char buffer[800];
        std::snprintf(buffer, sizeof buffer, "%.*Le", side >= 3 ? 25 : 780, halfway);
        const std::string text(buffer);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        // The last digit is now not 0, which the cut for side 2 depends on.
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        // After the exact expansion, a 1 at any distance lifts the number above the halfway point.
        if (side == 1)
            mantissa += std::string(below(5), '0') + "1";
        // Dropping at least the last digit, which is not 0, puts the number below the halfway
        // point. The size check keeps the limit for below() positive.
        if (const int size = int(mantissa.size()); side == 2 && size > 3)
            mantissa.resize(size - 1 - below(std::min(20, size - 3)));
        // 18 to 20 characters with the point, hence 17 to 19 digits. The minimum keeps a shorter
        // mantissa from being filled up with null characters.
        if (side >= 3)
            mantissa.resize(std::min(mantissa.size(), std::size_t(18 + below(3))));
        if (side == 4)
            roundUp(mantissa);
        return mantissa + text.substr(e);
    }

    /// Adds one to the last digit.
    static void roundUp(std::string& mantissa)
    {
        // Walks from the end, turning each 9 into 0 and skipping the point, until a digit takes
        // the carry: 1.99 becomes 2.00.
        for (auto digit = mantissa.rbegin(); digit != mantissa.rend(); ++digit)
            if (*digit == '9')
                *digit = '0';
            else if (*digit != '.') {
                ++*digit;
                return;
            }
        // Reached only when every digit was a 9: 9.99 has become 0.00 and now 10.00, still right
        // with the same exponent.
        mantissa.insert(0, "1");
    }

    std::mt19937_64 engine{20261229};
};

} // namespace

double nearestDouble(const std::string& text)
{
    // Made once and kept for the whole run. With the process's own locale, one that uses a decimal
    // comma would stop reading at the point.
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    const double value = strtod_l(text.c_str(), nullptr, plain);
    return std::isinf(value) ? std::copysign(DBL_MAX, value) : value;
}

std::vector<std::string> hardDecimalTexts()
{
    // Many entries come in groups around one rounding decision. 9007199254740993 is 2^53 + 1,
    // exactly between two doubles, and goes to the even one, ...992; the same number with a 1 far
    // behind the point must go up to ...994. The padded ones test the exponent: 1, 400 zeros and
    // e-400 are just 1.
    return {
        "6.4587607752040554",
        "-48.35198991146922",
        "0.1",
        "0.3",
        "1e23",
        "8.98846567431158e307",
        "9007199254740993",
        "9007199254740993.0000000000000000000001",
        "9007199254740992.9999999999999999999999",
        "7.2057594037927933e16",
        "123456789012345678901234567890",
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "2.225073858507201136057409796709131975934819546351645648e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828"
        "2e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-324",
        "1e-400",
        "-1e-400",
        "2e-1000",
        "-2e-1000",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "-1e309",
        "1e1000",
        "1e99999999999999999999",
        "0e400",
        "0.000000000000000000000000000000000000000000000000001e51",
        "1" + std::string(400, '0') + "e-400",
        "0." + std::string(1200, '0') + "1e1201",
        "1" + std::string(800, '0') + "1e-800",
        "0." + std::string(800, '9'),
        // Halfway between 1 and the next double, and just above it beyond the 800th digit.
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203125" + std::string(800, '0') + "1",
        "1.23456789012345678901e2",
        "4.35",
        "50.85",
        "1e0005",
        "1e-0005",
        "1e1234",
        "123456789012345678",
        "1.000000000000000009e2",
        "0.000123",
        "1e-22",
        "1e22",
        "4503599627370496.5",
        "4503599627370497.5",
        "0.00000000000000000000000000000012345678901234567",
        "000000000000000000000000000001.2345678901234567",
        "0.0000000000000000000000000000001234567890123456789e10",
        "9999999999999999999",
        "9999999999999999999e290",
        "1844674407370955161.5",
        "18446744073709551615",
        "2.4703282292062327e-324",
        "9.8813129168249309e-324",
        "1.7976931348623157e-308",
    };
}

std::vector<std::string> generatedDecimalTexts(int count)
{
    Generator generator;
    std::vector<std::string> texts;
    texts.reserve(count);
    // One generator serves all texts, so a smaller count gives the beginning of a larger one's
    // list. It takes 14 texts to see each kind once.
    for (int i = 0; i < count; ++i)
        texts.push_back(generator.next(i % Generator::kinds));
    return texts;
}

std::vector<double> randomDoubles(int count)
{
    // The count is the seed, so lists of different lengths have different values throughout.
    std::mt19937_64 engine(count);
    std::vector<double> values;
    // Indexes 0, 4, 8 and so on get a value without exponent bits, subnormal or zero. A rejected
    // draw leaves the size as it is, so the same index is tried again.
    while (int(values.size()) < count)
        if (const double value = std::bit_cast<double>(values.size() % 4 ? engine() : engine() >> 12);
            std::isfinite(value))
            values.push_back(value);
    return values;
}
