#pragma once
// Windows bitmap files.

#include <memory>

namespace vizorel {

class ByteSource;
class Graphic;
class MemoryBlock;
class MemoryPool;

// Reads a whole bitmap file from the source's current position to its end; raises the bitmap's
// failures ("Bitmap image is not valid", "Stream read error", "Out of memory", ...).
std::unique_ptr<Graphic> readBitmap(ByteSource& in);
// The same, reading uncompressed pixels into `spare` when it suits their size, which takes it and
// leaves `spare` empty; otherwise `spare` stays as it was. What the block held before never shows:
// rows the file does not supply read as zero.
std::unique_ptr<Graphic> readBitmap(ByteSource& in, MemoryBlock& spare);
// The same, reading uncompressed pixels into a block of the pool that suits them.
std::unique_ptr<Graphic> readBitmap(ByteSource& in, MemoryPool& pool);

}  // namespace vizorel
