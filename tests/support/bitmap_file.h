#pragma once
// Bitmap files built byte by byte, so that each test shows the layout it is about.

#include <QRgb>

#include <cstdint>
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
    std::vector<QRgb> colourTable;
    // Between the colour table and the pixels; the offset field points past it.
    Bytes gap;
    Bytes pixels;
};

Bytes bitmapFile(const BitmapFields& fields);

void put16(Bytes& out, std::uint32_t v);
void put32(Bytes& out, std::uint32_t v);

}  // namespace vizorel::test
