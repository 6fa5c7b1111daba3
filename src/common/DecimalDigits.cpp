/*
 * Appends an exponent to the stored digits and lets `std::from_chars` round the whole, once
 * numbers far outside a double's range have been answered directly.
 */
#include "common/DecimalDigits.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace {

constexpr double largest = std::numeric_limits<double>::max();

} // namespace

double DigitString::nearest(std::int64_t powerOfTen)
{
    // Each digit that was dropped still counts as one decimal place.
    std::int64_t exponent = powerOfTen + dropped;
    // The number lies below 10^point and at or above a tenth of it.
    const std::int64_t point = count + exponent;
    if (point > std::numeric_limits<double>::max_exponent10 + 1)
        return largest;
    if (point < std::numeric_limits<double>::min_exponent10 - std::numeric_limits<double>::max_digits10 - 2)
        return 0;
    char* end = digits + count;
    // This 1 stands for all dropped digits, keeping the number above a halfway point; being one
    // more digit, it lowers the exponent.
    if (hasDroppedOthers) {
        *end++ = '1';
        --exponent;
    }
    *end++ = 'e';
    end = std::to_chars(end, std::end(digits), exponent).ptr;
    double value = 0;
    if (std::from_chars(digits, end, value).ec == std::errc::result_out_of_range)
        return point > 0 ? largest : 0;
    return value;
}
