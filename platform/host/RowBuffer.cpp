/*
 * Supplies the blocks that cells are cut from; older blocks stay, so earlier cells keep their
 * place.
 */
#include "host/RowBuffer.h"

#include <algorithm>

void RowBuffer::deepReset(std::size_t size)
{
    *this = RowBuffer(size);
}

void RowBuffer::grow(std::size_t needed)
{
    constexpr std::size_t smallest = 1024;
    constexpr std::size_t largestStep = 16 << 20;
    // Small cells get blocks of 1024, 2048, 4096 bytes and so on.
    const std::size_t size =
        std::max({needed, firstBlockSize, smallest, std::min(2 * blockSize, largestStep)});
    block = blocks.emplace_back(std::make_unique_for_overwrite<unsigned char[]>(size)).get();
    blockSize = size;
    used = 0;
}
