/*
 * Builds Windows bitmap files in memory, low byte first. bitmapFile() writes the bitmap header,
 * masks, colour table and gap before the file header, because the file header has to state how
 * long they are. bitmap24() lays out padded pixel rows and hands them to bitmapFile(). Field
 * values go out as given, unchecked against each other, so a caller can also describe a file that
 * contradicts itself.
 */
#include "support/bitmap_file.h"

namespace vizorel::test {

void put16(Bytes& out, std::uint32_t v)
{
    // The casts keep eight bits each, so 0x1234 becomes 34 12 and bits above the sixteenth are
    // dropped.
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

namespace {

// Blue, green, red: the order of a colour table entry and of a 24-bit pixel.
void putColour(Bytes& out, std::uint32_t rgb)
{
    out.push_back(std::uint8_t(rgb));
    out.push_back(std::uint8_t(rgb >> 8));
    out.push_back(std::uint8_t(rgb >> 16));
}

}  // namespace

Bytes bitmapFile(const BitmapFields& f)
{
    Bytes header;
    put32(header, f.headerSize);
    if (f.headerSize == 12) {
        // The 12-byte header has 16-bit sizes, so the upper half of a larger width or height is
        // lost here.
        put16(header, std::uint32_t(f.width));
        put16(header, std::uint32_t(f.height));
        put16(header, f.planes);
        put16(header, f.bitCount);
    } else {
        put32(header, std::uint32_t(f.width));
        put32(header, std::uint32_t(f.height));
        put16(header, f.planes);
        put16(header, f.bitCount);
        put32(header, f.compression);
        put32(header, f.imageSize);
        put32(header, 2835);  // 72 dots per inch
        put32(header, 2835);
        put32(header, f.coloursUsed);
        put32(header, 0);
        // After a 40-byte header the masks follow it; a longer header holds them.
        for (std::uint32_t mask : f.masks)
            put32(header, mask);
        // Zeros fill the header up to its stated size: with 108 and three masks, 40 + 12 bytes are
        // written and 56 zeros follow. The resize would also cut off masks that do not fit.
        if (f.headerSize > 40)
            header.resize(f.headerSize, 0);
    }
    // A table entry takes three bytes after the 12-byte header and four, the last one zero, after
    // the others.
    for (std::uint32_t c : f.colourTable) {
        putColour(header, c);
        if (f.headerSize != 12)
            header.push_back(0);
    }
    header.insert(header.end(), f.gap.begin(), f.gap.end());

    Bytes file = {'B', 'M'};
    // The file header is 2 + 4 + 4 + 4 = 14 bytes, so a plain 40-byte header puts the pixels at
    // 54.
    const std::uint32_t offset = 14 + std::uint32_t(header.size());
    put32(file, offset + std::uint32_t(f.pixels.size()));
    put32(file, 0);
    put32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), f.pixels.begin(), f.pixels.end());
    return file;
}

Bytes bitmap24(int width, int height, const std::function<std::uint32_t(int row)>& colourOfRow)
{
    // Rounds up to a multiple of four: width 3 needs 9 bytes and gets 12, width 4 needs 12 and
    // stays there.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    BitmapFields fields;
    fields.width = width;
    fields.height = height;
    fields.pixels.reserve(rowBytes * std::size_t(height));
    for (int row = height - 1; row >= 0; --row) {
        const std::uint32_t colour = colourOfRow(row);
        for (int x = 0; x < width; ++x)
            putColour(fields.pixels, colour);
        fields.pixels.resize(fields.pixels.size() + rowBytes - std::size_t(width) * 3, 0);
    }
    fields.imageSize = std::uint32_t(fields.pixels.size());
    return bitmapFile(fields);
}

}  // namespace vizorel::test
