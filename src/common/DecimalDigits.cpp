#include "common/DecimalDigits.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace {

constexpr double largest = std::numeric_limits<double>::max();

/// The powers of ten that a double holds exactly.
constexpr double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largestExactPower = std::size(exactPowers) - 1;

} // namespace

double DecimalDigits::nearest()
{
    constexpr std::uint64_t exactIntegers = std::uint64_t{1} << 53;
    if (count == 0)
        return 0;
    // Both numbers are doubles as they stand, so one operation rounds once, to the nearest.
    if (count <= leadingDigits && leading <= exactIntegers && powerOfTen >= -largestExactPower &&
        powerOfTen <= largestExactPower)
        return powerOfTen < 0 ? double(leading) / exactPowers[-powerOfTen]
                              : double(leading) * exactPowers[powerOfTen];
    return rounded();
}

double DecimalDigits::rounded()
{
    // The number lies below 10^point and at or above a tenth of it.
    const std::int64_t point = count + powerOfTen;
    if (point > std::numeric_limits<double>::max_exponent10 + 1)
        return largest;
    if (point < std::numeric_limits<double>::min_exponent10 - std::numeric_limits<double>::max_digits10 - 2)
        return 0;
    char* end = digits + count;
    std::int64_t exponent = powerOfTen;
    if (hasDroppedDigits) {
        *end++ = '1';
        --exponent;
    }
    *end++ = 'e';
    end = std::to_chars(end, digits + sizeof digits, exponent).ptr;
    double value = 0;
    if (std::from_chars(digits, end, value).ec == std::errc::result_out_of_range)
        return point > 0 ? largest : 0;
    return value;
}
