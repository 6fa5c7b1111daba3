#pragma once

#include <cstddef>
#include <cstdint>

/// Hands the bytes after the first to the reader that the first names. A fault ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
