/*
 * Holds let-go blocks in one list, oldest first, with kept_ equal to the sum of their capacities
 * whenever the mutex is free. Giving appends and trims from the front; taking removes the closest
 * fit, and allocation follows only when none fits. Dropped blocks move to a local list that
 * outlives the lock, so freeing them holds up no other thread.
 */
#include "picture/memory_pool.h"

#include <algorithm>
#include <utility>

namespace vizorel {

void MemoryPool::give(MemoryBlock block)
{
    if (!block)
        return;
    std::vector<MemoryBlock> gone;
    const std::lock_guard lock(mutex_);
    kept_ += block.capacity();
    blocks_.push_back(std::move(block));
    trim(gone);
    // `gone` is freed after the lock: it was declared before it.
}

MemoryBlock MemoryPool::take(std::size_t bytes)
{
    const std::lock_guard lock(mutex_);
    auto best = blocks_.end();
    for (auto i = blocks_.begin(); i != blocks_.end(); ++i) {
        // On equal capacities the later block wins, the one given more recently.
        if (i->suits(bytes) && (best == blocks_.end() || i->capacity() <= best->capacity()))
            best = i;
    }
    if (best == blocks_.end())
        return {};
    MemoryBlock block = std::move(*best);
    blocks_.erase(best);
    kept_ -= block.capacity();
    return block;
}

MemoryBlock MemoryPool::takeOrAllocate(std::size_t bytes)
{
    MemoryBlock block = take(bytes);
    if (block)
        return block;
    {
        std::vector<MemoryBlock> gone;
        const std::lock_guard lock(mutex_);
        std::size_t freed = 0;
        for (auto i = blocks_.begin(); i != blocks_.end() && freed < bytes;) {
            // For 100 bytes a block of 80 is too small to suit, yet lies within half to double, so
            // it goes.
            if (i->capacity() / 2 <= bytes && bytes / 2 <= i->capacity()) {
                freed += i->capacity();
                kept_ -= i->capacity();
                gone.push_back(std::move(*i));
                i = blocks_.erase(i);
            } else {
                ++i;
            }
        }
    }
    // The scope above has ended, so the dropped blocks are already freed and the mutex is open
    // while this allocates.
    MemoryBlock fresh = MemoryBlock::allocate(bytes);
    fresh_.fetch_add(1, std::memory_order_relaxed);
    return fresh;
}

void MemoryPool::keepAtMost(std::size_t bytes)
{
    std::vector<MemoryBlock> gone;
    const std::lock_guard lock(mutex_);
    bound_ = bytes;
    trim(gone);
}

std::size_t MemoryPool::keptBytes() const
{
    const std::lock_guard lock(mutex_);
    return kept_;
}

std::size_t MemoryPool::keptBlocks() const
{
    const std::lock_guard lock(mutex_);
    return blocks_.size();
}

void MemoryPool::trim(std::vector<MemoryBlock>& gone)
{
    std::size_t first = 0;
    std::size_t kept = kept_;
    // With a bound of 10 and blocks of 4, 5 and 6, the first two go and 6 stays.
    while (kept > bound_ && first < blocks_.size())
        kept -= blocks_[first++].capacity();
    if (first == 0)
        return;
    gone.insert(gone.end(), std::make_move_iterator(blocks_.begin()),
                std::make_move_iterator(blocks_.begin() + static_cast<std::ptrdiff_t>(first)));
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(first));
    kept_ = kept;
}

}  // namespace vizorel
