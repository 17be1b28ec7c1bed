#pragma once
// One file made ready on the decoding thread: read and decoded whole, as its load and first draw
// would. It shows no message: a file that fails is simply not ready, and says why when it is loaded.

#include "picture/graphic.h"
#include "picture/memory_block.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace vizorel {

class JpegDecoding;
class PixelMemoryPool;
enum class GraphicKind;

struct AheadDecode {
    AheadDecode(std::string path, GraphicKind kind, std::size_t memoryBound, PixelMemoryPool& pool)
        : path(std::move(path)), kind(kind), memoryBound(memoryBound), pool(pool)
    {
    }

    // On the decoding thread; never raises.
    void run();

    // On the owner's thread, while run() goes: the JPEG decode under way, taken over by a load of
    // the same file; the job then keeps nothing of it, and its ending is the decode's. Null when no
    // decode is under way.
    std::shared_ptr<JpegDecoding> takeOver();
    bool takenOver() const;
    // Past reading the file: decoding it.
    bool decoding() const;
    std::shared_ptr<JpegDecoding> decodingTakenOver() const;

    const std::string path;  // full
    const GraphicKind kind;
    const std::size_t memoryBound;  // what the picture may take beside those shown and kept
    PixelMemoryPool& pool;          // where the pixel memory comes from, and what is left goes
    std::atomic<bool> stop{false};
    unsigned generation = 0;  // the owner's, when the job was made
    std::unique_ptr<Graphic> graphic;  // after run(): the picture, complete; null when not ready

private:
    mutable std::mutex mutex_;
    std::shared_ptr<JpegDecoding> decoding_;  // while it runs
    bool finished_ = false;
    bool takenOver_ = false;
};

}  // namespace vizorel
