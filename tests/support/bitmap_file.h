#pragma once
// Windows bitmap files built byte by byte, for the tests and the benchmarks alike, so that each shows
// the layout it is about. Colours are 0xRRGGBB, as a QRgb holds them.

#include <cstdint>
#include <functional>
#include <vector>

namespace vizorel::test {

using Bytes = std::vector<std::uint8_t>;

struct BitmapFields {
    std::uint32_t headerSize = 40;  // 12 writes the core header
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    // Red, green, blue: after a 40-byte header, inside a longer one.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> colourTable;
    // Between the colour table and the pixels; the offset field points past it.
    Bytes gap;
    Bytes pixels;
};

// The file header, the bitmap header, the masks, the colour table, the gap and the pixels.
Bytes bitmapFile(const BitmapFields& fields);

// An uncompressed 24-bit file, its rows bottom-up and padded to four bytes as Windows writes them;
// `colourOfRow` gives the colour of each row, counted from the top.
Bytes bitmap24(int width, int height, const std::function<std::uint32_t(int row)>& colourOfRow);

// Little-endian fields.
void put16(Bytes& out, std::uint32_t v);
void put32(Bytes& out, std::uint32_t v);

}  // namespace vizorel::test
