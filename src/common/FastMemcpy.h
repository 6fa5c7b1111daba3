#pragma once

// Copies of short runs without a loop over their bytes. Source and destination must not overlap.

#include <array>

using FixedCopy = void (*)(void* destination, const void* source);

/// Entry N copies exactly N bytes.
extern const std::array<FixedCopy, 64> fastMemcpyTable;

/// For 64 bytes and more.
void fastMemcpyLarge(void* destination, const void* source, unsigned n);

inline void fastMemcpy(void* destination, const void* source, unsigned n)
{
    if (n < 64)
        fastMemcpyTable[n](destination, source);
    else
        fastMemcpyLarge(destination, source, n);
}
