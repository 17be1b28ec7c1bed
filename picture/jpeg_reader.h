#pragma once
// JPEG files: copied whole into memory at load, header read; pixels decoded at the first draw.

#include <cstdint>
#include <memory>
#include <span>

namespace vizorel {

class ByteSource;
class Graphic;
class MemoryPool;

struct JpegSize {
    int width = 0;
    int height = 0;
};

// Copies the source from its current position to its end and reads the JPEG header; an empty
// source gives a 0 x 0 graphic without a header read. Raises "JPEG error #%d", "Stream read error",
// "Out of memory while expanding memory stream" (no memory for the copy) and "Out of memory". The
// graphic is a JpegGraphic (picture/jpeg_graphic.h).
std::unique_ptr<Graphic> readJpeg(ByteSource& in);
// The same, copying into a block of the pool that suits the file's size.
std::unique_ptr<Graphic> readJpeg(ByteSource& in, MemoryPool& pool);

// The size of a whole JPEG file's picture as shown: image_width and image_height, the other way
// round when its EXIF orientation turns it a quarter; raises "JPEG error #%d".
JpegSize readJpegHeader(std::span<const std::uint8_t> file);

// Read once at start-up: a display of 8 or fewer bits per pixel selects 8-bit indexed output for
// every JPEG graphic made afterwards.
void fixJpegDefaults(int displayBitsPerPixel);

}  // namespace vizorel
