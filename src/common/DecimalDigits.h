#pragma once

// The double nearest to a decimal number. As the number is parsed, its digits make an integer, which
// with the power of ten gives most numbers their double at once. Only the others, with more than 19
// digits or far from 1, are read again, into a `DigitString`.

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

/// The digits as one integer, where there are no more than 19 of them.
class LeadingDigits {
public:
    static constexpr int kept = 19;

    LeadingDigits() = default;
    LeadingDigits(std::uint64_t leading, int count) : leading(leading), count(count) {}

    /// Each digit of the number in turn, the zeros before the first significant digit included.
    void add(int digit)
    {
        leading = leading * 10 + unsigned(digit);
        ++count;
    }

    /// The nearest double to the digits times 10^powerOfTen, where that is quick to find. Taking the
    /// digits by value lets a parser keep them in registers.
    static std::optional<double> nearest(LeadingDigits digits, std::int64_t powerOfTen)
    {
        if (digits.count > kept)
            return std::nullopt;
        // Both numbers are doubles as they stand, so that one operation rounds once, to the nearest.
        if (digits.leading <= exactIntegers && powerOfTen >= -largestExactPower &&
            powerOfTen <= largestExactPower)
            return powerOfTen < 0 ? double(digits.leading) / exactPowers[-powerOfTen]
                                  : double(digits.leading) * exactPowers[powerOfTen];
        if (digits.leading == 0)
            return 0.0;
        // They are exact in 64-bit significands too. The result, rounded to 64 bits, rounds to the same
        // double as the number itself, unless it lies on or next to a point halfway between two doubles.
        if constexpr (std::numeric_limits<long double>::digits == 64)
            if (powerOfTen >= -largestExtendedPower && powerOfTen <= largestExtendedPower) {
                const long double value = powerOfTen < 0
                                              ? (long double)(digits.leading) / extendedPowers[-powerOfTen]
                                              : (long double)(digits.leading) * extendedPowers[powerOfTen];
                constexpr std::uint64_t belowDoubles = 0x7FF; ///< the 11 bits that a double lacks
                constexpr std::uint64_t halfway = 0x400;
                std::uint64_t significand = 0;
                std::memcpy(&significand, &value, sizeof significand);
                if ((significand & belowDoubles) - (halfway - 1) > 2)
                    return double(value);
            }
        return std::nullopt;
    }

private:
    static constexpr std::uint64_t exactIntegers = std::uint64_t{1} << 53;
    static constexpr int largestExactPower = 22;
    static constexpr double exactPowers[largestExactPower + 1] = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr int largestExtendedPower = 27;
    static constexpr long double extendedPowers[largestExtendedPower + 1] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
        1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

    std::uint64_t leading = 0;
    int count = 0;
};

/// The significant digits in ASCII. Those beyond the 800th only tell whether the number lies above the
/// point halfway between two doubles, as no halfway point has more than 767 digits: they are not kept.
class DigitString {
public:
    void add(int digit)
    {
        if (count == 0 && digit == 0)
            return;
        if (count == maxDigits) {
            ++dropped;
            hasDroppedOthers |= digit != 0;
            return;
        }
        digits[count++] = char('0' + digit);
    }

    /// The nearest double to the digits times 10^powerOfTen, or the largest finite one where it lies
    /// beyond that. `powerOfTen` is less than 10^16 away from 0.
    double nearest(std::int64_t powerOfTen);

private:
    static constexpr int maxDigits = 800;

    int count = 0;
    int dropped = 0;
    bool hasDroppedOthers = false; ///< than zeros
    /// The digits, then room for a last one, an exponent and its sign.
    char digits[maxDigits + 32];
};
