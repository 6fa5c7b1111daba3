/*
 * Copies bytes through a table of functions, one for each length from 0 to 63, each with its
 * length fixed at compile time. Longer copies go in blocks of 64 bytes, and the table does the
 * rest.
 */
#include "common/FastMemcpy.h"

#include <cstring>
#include <utility>

namespace {

/// Moves of 8 bytes, then one of 4, 2 and 1 as needed.
template<unsigned N>
void copyFixed([[maybe_unused]] void* destination, [[maybe_unused]] const void* source)
{
    if constexpr (N > 0) {
        // A length of 15 is copied as 8, 4, 2 and 1.
        constexpr unsigned move = N >= 8 ? 8 : N >= 4 ? 4 : N >= 2 ? 2 : 1;
        std::memcpy(destination, source, move);
        copyFixed<N - move>(static_cast<char*>(destination) + move, static_cast<const char*>(source) + move);
    }
}

template<unsigned... N>
constexpr std::array<FixedCopy, sizeof...(N)> makeTable(std::integer_sequence<unsigned, N...>)
{
    return {copyFixed<N>...};
}

} // namespace

constinit const std::array<FixedCopy, 64> fastMemcpyTable =
    makeTable(std::make_integer_sequence<unsigned, 64>());

void fastMemcpyLarge(void* destination, const void* source, unsigned n)
{
    auto* to = static_cast<char*>(destination);
    auto* from = static_cast<const char*>(source);
    for (unsigned blocks = n / 64; blocks > 0; --blocks, to += 64, from += 64)
        copyFixed<64>(to, from);
    // For n = 130, two blocks leave entry 2; a multiple of 64 ends in entry 0, which copies
    // nothing.
    fastMemcpyTable[n % 64](to, from);
}
