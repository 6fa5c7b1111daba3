#pragma once

// The double nearest to a decimal number. As the number is parsed, its significant digits make an
// integer, which with the power of ten gives the double of any number of up to 19 such digits. Only
// longer numbers, and the rare ones that lie too close to the point halfway between two doubles for a
// 128-bit product to decide, are read again, into a `DigitString`.

#include <fast_float/fast_float.h>

#include <cstdint>
#include <limits>

/// The significant digits as one integer, where there are no more than 19 of them.
struct LeadingDigits {
    static constexpr int kept = 19;
    /// What `nearest` gives where it cannot tell.
    static constexpr double undecided = -1;

    /// Each digit in turn, from the first significant one. Beyond 19 digits it is no longer the number.
    std::uint64_t leading = 0;
    int count = 0;

    /// The nearest double to the digits times 10^powerOfTen, the largest finite one where it lies beyond
    /// that, or `undecided` where the digits are too many or the product below cannot tell. Taking the
    /// digits by value lets a parser keep them in registers.
    [[gnu::always_inline]] static double nearest(LeadingDigits digits, std::int64_t powerOfTen)
    {
        if (digits.count > kept)
            return undecided;
        // Both numbers are doubles as they stand, so that one operation rounds once, to the nearest.
        if (digits.leading <= exactIntegers && powerOfTen >= -largestExactPower &&
            powerOfTen <= largestExactPower)
            return powerOfTen < 0 ? double(digits.leading) / exactPowers[-powerOfTen]
                                  : double(digits.leading) * exactPowers[powerOfTen];
        // The digits times a 128-bit approximation of the power of ten: rounded to 54 bits, it gives the
        // double unless its lower bits lie so close to a halfway point that the error could cross it.
        using Double = fast_float::binary_format<double>;
        const fast_float::adjusted_mantissa binary =
            fast_float::compute_float<Double>(powerOfTen, digits.leading);
        if (binary.power2 < 0)
            return undecided;
        if (binary.power2 == Double::infinite_power())
            return std::numeric_limits<double>::max();
        double value = 0;
        fast_float::to_float(false, binary, value);
        return value;
    }

private:
    static constexpr std::uint64_t exactIntegers = std::uint64_t{1} << 53;
    static constexpr int largestExactPower = 22;
    static constexpr double exactPowers[largestExactPower + 1] = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
