#pragma once

#include <cstdint>

/// The digits of a decimal number as they are read, and the double nearest to it. Digits beyond the 800th
/// significant one only tell whether the number lies above the point halfway between two doubles, as
/// no halfway point has more than 767 digits: they are not kept.
class DecimalDigits {
public:
    void addIntegerDigit(int digit)
    {
        if (count > 0 || digit != 0)
            powerOfTen += !keep(digit);
    }

    void addFractionDigit(int digit) { powerOfTen -= count > 0 || digit != 0 ? keep(digit) : 1; }

    /// `exponent` is at most a few billion away from 0.
    void addToPowerOfTen(std::int64_t exponent) { powerOfTen += exponent; }

    /// The nearest double, or the largest finite one where the number lies beyond it.
    double nearest();

private:
    /// Returns false for a digit that is not kept.
    bool keep(int digit)
    {
        if (count == maxDigits) {
            hasDroppedDigits |= digit != 0;
            return false;
        }
        if (count < leadingDigits)
            leading = leading * 10 + unsigned(digit);
        digits[count++] = char('0' + digit);
        return true;
    }

    double rounded();

    static constexpr int maxDigits = 800;
    static constexpr int leadingDigits = 19;

    std::uint64_t leading = 0; ///< the number of the first 19 digits
    int count = 0;             ///< of the digits kept, from the first that is not 0
    std::int64_t powerOfTen = 0;
    bool hasDroppedDigits = false; ///< that are not 0
    /// The digits, then room for a last one, an exponent and its sign.
    char digits[maxDigits + 32];
};
