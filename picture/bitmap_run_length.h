#pragma once
// The run-length schemes of 8-bit and 4-bit Windows bitmaps.

#include <cstdint>
#include <span>

namespace vizorel {

// Decodes `data` into bottom-to-top rows of `rowBytes` bytes each, `bitCount` (8 or 4) bits a pixel.
// `pixels` holds rowBytes * height bytes, all zero. Runs past a row's end, moves past the bitmap and
// data that stops early are cut off at the edge; nothing is ever written outside the bitmap.
void decodeRunLength(std::span<const std::uint8_t> data, int bitCount, int width, int height,
                     std::uint64_t rowBytes, std::uint8_t* pixels);

}  // namespace vizorel
