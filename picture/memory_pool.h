#pragma once
// Memory that no picture holds, for the next decode, bitmap read or file copy on whichever thread
// comes first: fresh memory costs a page fault and a page of zeroing per 4 KiB at its first write,
// so a block let go is kept whole for the next use it suits. Blocks are kept by size, the most
// recently given first, within a bound on the bytes kept.

#include "picture/memory_block.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace vizorel {

class MemoryPool {
public:
    // Keeps the block; blocks kept longest go first when the bound would be passed.
    void give(MemoryBlock block);
    // The kept block that suits `bytes` most closely, no longer kept; empty when none suits.
    MemoryBlock take(std::size_t bytes);
    // A kept block that suits, or else fresh memory; std::bad_alloc when neither can be had.
    MemoryBlock takeOrAllocate(std::size_t bytes);
    // From now on at most `bytes` are kept; what is over goes at once.
    void keepAtMost(std::size_t bytes);
    void clear() { keepAtMost(0); }
    std::size_t keptBytes() const;
    std::size_t keptBlocks() const;

private:
    // Under the lock: moves the blocks over the bound into `gone`, freed once the lock is let go.
    void trim(std::vector<MemoryBlock>& gone);

    mutable std::mutex mutex_;
    std::vector<MemoryBlock> blocks_;  // the one given longest ago first
    std::size_t kept_ = 0;
    std::size_t bound_ = static_cast<std::size_t>(-1);
};

}  // namespace vizorel
