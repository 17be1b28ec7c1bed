#pragma once
// Memory that no picture holds, for the next decode, bitmap read or file copy on whichever thread
// comes first: fresh memory costs a page fault and a page of zeroing per 4 KiB at its first write,
// so a block let go is kept whole for the next use it suits. Blocks are kept by size, the most
// recently given first, within a bound on the bytes kept.

#include "picture/memory_block.h"

#include <atomic>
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
    // A kept block that suits, or else fresh memory; std::bad_alloc when neither can be had. Kept
    // blocks of about the size that did not suit go first, so that they and the fresh block do not
    // both stay.
    MemoryBlock takeOrAllocate(std::size_t bytes);
    // From now on at most `bytes` are kept; what is over goes at once.
    void keepAtMost(std::size_t bytes);
    void clear() { keepAtMost(0); }
    std::size_t keptBytes() const;
    std::size_t keptBlocks() const;
    // How many blocks takeOrAllocate() has had to allocate fresh.
    std::size_t freshBlocks() const { return fresh_.load(std::memory_order_relaxed); }

private:
    // Under the lock: moves the blocks over the bound into `gone`, freed once the lock is let go.
    void trim(std::vector<MemoryBlock>& gone);

    mutable std::mutex mutex_;
    std::vector<MemoryBlock> blocks_;  // the one given longest ago first
    std::size_t kept_ = 0;
    std::size_t bound_ = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> fresh_{0};
};

}  // namespace vizorel
