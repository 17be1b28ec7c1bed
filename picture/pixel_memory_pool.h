#pragma once
// Pixel memory that no picture holds, for the next decode or bitmap read on whichever thread comes
// first: a stopped decode's memory goes straight to the one that follows it on the decoding thread,
// already mapped and touched. One block is kept, the one given last.

#include "picture/memory_block.h"

#include <cstddef>
#include <mutex>

namespace vizorel {

class PixelMemoryPool {
public:
    void give(MemoryBlock block)
    {
        if (!block)
            return;
        const std::lock_guard lock(mutex_);
        block_ = std::move(block);
    }
    // Whatever is kept, or nothing.
    MemoryBlock take()
    {
        const std::lock_guard lock(mutex_);
        return std::move(block_);
    }
    void clear() { take(); }

private:
    std::mutex mutex_;
    MemoryBlock block_;
};

}  // namespace vizorel
