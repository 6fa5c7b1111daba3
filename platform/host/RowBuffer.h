#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/// Storage for cells. What `alloc` returns is not aligned, and stays in place until the next reset.
class RowBuffer {
public:
    explicit RowBuffer(std::size_t size = 0) : firstBlockSize(size) {}

    unsigned char* alloc(std::size_t size)
    {
        if (size > blockSize - used || !block)
            grow(size);
        unsigned char* start = block + used;
        used += size;
        return start;
    }

    /// Forgets every cell and keeps the newest block for the next row.
    void reset()
    {
        if (blocks.size() > 1)
            blocks.erase(blocks.begin(), blocks.end() - 1);
        used = 0;
    }

    /// Frees everything; the next block has at least `size` bytes.
    void deepReset(std::size_t size);

private:
    void grow(std::size_t needed);

    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    unsigned char* block = nullptr;
    std::size_t blockSize = 0;
    std::size_t used = 0;
    std::size_t firstBlockSize;
};
