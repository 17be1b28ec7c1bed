#pragma once
// The front of a Windows bitmap file: file header, information header, masks and colour table.

#include "picture/bitmap_graphic.h"

#include <cstdint>

namespace vizorel {

class ByteSource;

enum class BitmapCompression { None = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3 };

struct BitmapHeader {
    BitmapFormat format;
    BitmapCompression compression = BitmapCompression::None;
    // Bytes of pixel data the header asks for: its image-size field, or what the rows need.
    std::uint64_t pixelArraySize = 0;
    // Where an embedded ICC profile stands, from the start of the file; size 0 without one.
    std::uint64_t profileOffset = 0;
    std::uint64_t profileSize = 0;
};

// Reads from the file header to the end of the colour table, leaving the source at the first pixel
// byte. Raises "Stream read error" when the file ends before that, and "Bitmap image is not valid"
// for a form this reader does not know.
BitmapHeader readBitmapHeader(ByteSource& in);

}  // namespace vizorel
