#pragma once
// Windows bitmap files.

#include <memory>

namespace vizorel {

class ByteSource;
class Graphic;

// Reads a whole bitmap file from the source's current position to its end; raises the bitmap's
// failures ("Bitmap image is not valid", "Stream read error", "Out of memory", ...).
std::unique_ptr<Graphic> readBitmap(ByteSource& in);

}  // namespace vizorel
