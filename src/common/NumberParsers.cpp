#include "common/NumberParsers.h"

#include "common/Cells.h"
#include "common/DecimalDigits.h"

#include <limits>
#include <string_view>

namespace {

constexpr double emptyResult = 4294967294.0;
constexpr double invalidResult = 4294967295.0;

enum class Dialect { Strict, Field, Terminated };

template<Dialect dialect>
class NumberParser {
public:
    NumberParser(const void* text, int length) : next(static_cast<const unsigned char*>(text)), left(length)
    {
        advance();
    }

    double parse(bool* result, bool* hasRest = nullptr)
    {
        const double number = signedValue();
        if ((dialect == Dialect::Strict || hasRest) && ok) {
            skipBlanks();
            if (hasRest)
                *hasRest = current != end;
            else
                ok = current == end;
        }
        *result = ok;
        return number;
    }

private:
    static constexpr bool bounded = dialect != Dialect::Terminated;
    /// `current` at the end of the text: after its last character, or at its NUL.
    static constexpr int end = bounded ? -1 : 0;

    void advance()
    {
        if (bounded && left-- <= 0) {
            current = end;
            return;
        }
        current = loadUnaligned<char16_t>(next);
        next += sizeof(char16_t);
    }

    bool take(int c)
    {
        if (current != c)
            return false;
        advance();
        return true;
    }

    bool atDigit() const { return current >= '0' && current <= '9'; }
    bool atLetter() const { return (current | 32) >= 'a' && (current | 32) <= 'z'; }
    bool takeLetter(char lowerCase) { return take(lowerCase) || take(lowerCase - 32); }

    bool takeLetters(std::string_view letters)
    {
        for (char letter : letters)
            if (!takeLetter(letter))
                return false;
        return dialect == Dialect::Strict || !atLetter();
    }

    void skipBlanks()
    {
        while (current == ' ' || current == '\t' || current == '\r' || current == '\n')
            advance();
    }

    /// Adds the digits from here on to the number's; returns their count.
    int takeDigits()
    {
        unsigned digit = unsigned(current - '0');
        if (digit > 9)
            return 0;
        std::uint64_t leading = digits.leading * 10 + digit;
        int count = 1;
        // Then four at a time, where the text surely holds them: the chain of multiplications is half as
        // long. Only once, as most runs of digits are short.
        if constexpr (bounded)
            for (std::uint64_t units; left >= 4 && areDigits(units = loadUnaligned<std::uint64_t>(next));) {
                leading = leading * 10000 + valueOfDigits(units);
                next += sizeof units;
                left -= 4;
                count += 4;
            }
        for (advance(); (digit = unsigned(current - '0')) <= 9; advance(), ++count)
            leading = leading * 10 + digit;
        ok = true;
        digits = {leading, digits.count + count};
        return count;
    }

    /// Whether four UTF-16 units, the first in the lowest bits, are all digits.
    static bool areDigits(std::uint64_t units)
    {
        constexpr std::uint64_t highBits = 0x8000800080008000;
        // Each unit that is not a digit sets the high bit of its own 16: below '0' the first term, above '9'
        // the second, and one with that bit set already the third.
        return (((units - 0x0030003000300030) | (units + 0x7FC67FC67FC67FC6) | units) & highBits) == 0;
    }

    /// The value of four digit units, the first of them the most significant.
    static std::uint64_t valueOfDigits(std::uint64_t units)
    {
        const std::uint64_t digits = units - 0x0030003000300030;
        // Each unit and the next as a number of two digits, in the first and third unit, then those two.
        const std::uint64_t pairs = (digits * 10 + (digits >> 16)) & 0x0000FFFF0000FFFF;
        return (pairs * (1 + (std::uint64_t{100} << 32))) >> 32;
    }

    /// Zeros before the first significant digit, which the number does not count; returns their count.
    int skipZeros()
    {
        int count = 0;
        for (; current == '0'; advance(), ++count)
            ok = true;
        return count;
    }

    double invalid()
    {
        ok = false;
        return invalidResult;
    }

    double signedValue()
    {
        constexpr int softHyphen = 0xAD;
        skipBlanks();
        if (current == end)
            return bounded ? emptyResult : invalidResult;
        const bool negative = !take('+') && (take('-') || take(softHyphen));
        const double sign = negative ? -1 : 1;
        return atDigit() || current == '.' ? number(sign) : word(sign);
    }

    double word(double sign)
    {
        ok = true;
        if (!takeLetter('n'))
            return takeLetters("inf") ? sign * std::numeric_limits<double>::infinity() : invalid();
        if (takeLetter('a'))
            return takeLetters("n") ? notANumber : invalid();
        return takeLetters("ull") ? missingDoubleCell : invalid();
    }

    double number(double sign)
    {
        const NumberParser start = *this; // to read the digits again, where they are many
        skipZeros();
        takeDigits();
        if (bounded && current == ',')
            return invalid();
        int fractionDigits = 0;
        if (take('.')) {
            if (bounded && !ok && current == end)
                return 0;
            if (digits.count == 0)
                fractionDigits = skipZeros();
            fractionDigits += takeDigits();
            if (!ok)
                return invalid();
        }
        const std::int64_t powerOfTen = exponent() - fractionDigits;
        const double value = LeadingDigits::nearest(digits, powerOfTen);
        return sign * (value != LeadingDigits::undecided ? value : start.readAgain(powerOfTen));
    }

    /// The nearest double to the digits from here on, times 10^powerOfTen. Out of line, as it is rare.
    [[gnu::noinline]] double readAgain(std::int64_t powerOfTen) const
    {
        NumberParser parser = *this;
        DigitString all;
        for (bool afterPoint = false;; parser.advance()) {
            if (parser.atDigit())
                all.add(parser.current - '0');
            else if (parser.current == '.' && !afterPoint)
                afterPoint = true;
            else
                break;
        }
        return all.nearest(powerOfTen);
    }

    std::int64_t exponent()
    {
        // Beyond this, any number is 0 or too large, as no text has that many digits.
        constexpr std::int64_t largestMagnitude = 1000000000000000;
        if (!takeLetter('e'))
            return 0;
        const bool negative = !take('+') && take('-');
        std::int64_t magnitude = 0;
        for (; atDigit(); advance())
            if (magnitude < largestMagnitude)
                magnitude = magnitude * 10 + (current - '0');
        return negative ? -magnitude : magnitude;
    }

    const unsigned char* next;
    int left;
    int current = end;
    LeadingDigits digits;
    bool ok = false;
};

} // namespace

double parseDoubleUtf16(const void* text, bool* ok, int length)
{
    return NumberParser<Dialect::Strict>(text, length).parse(ok);
}

double parseDoubleUtf16Field(const void* text, bool* ok, int length)
{
    return NumberParser<Dialect::Field>(text, length).parse(ok);
}

double parseDoubleUtf16Z(const void* text, bool* ok, bool* hasRest)
{
    return NumberParser<Dialect::Terminated>(text, 0).parse(ok, hasRest);
}
