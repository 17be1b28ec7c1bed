#pragma once
// JPEG files: copied whole into memory at load, header read; pixels decoded at the first draw.

#include <memory>

namespace vizorel {

class ByteSource;
class Graphic;

// Copies the source from its current position to its end and reads the JPEG header; raises
// "JPEG error #%d" and the memory failures.
std::unique_ptr<Graphic> readJpeg(ByteSource& in);

// Read once at start-up: a display of 8 or fewer bits per pixel selects 8-bit indexed output for
// every JPEG decoded afterwards.
void fixJpegDefaults(int displayBitsPerPixel);

}  // namespace vizorel
