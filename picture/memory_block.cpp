#include "picture/memory_block.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace vizorel {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

}  // namespace

void MemoryBlockRelease::operator()(std::uint8_t* bytes) const
{
    if (mapped > 0)
        munmap(bytes, mapped);
    else
        std::free(bytes);
}

MemoryBlock MemoryBlock::allocate(std::size_t bytes)
{
    return make(bytes, false);
}

MemoryBlock MemoryBlock::allocateZeroed(std::size_t bytes)
{
    return make(bytes, true);
}

MemoryBlock MemoryBlock::make(std::size_t bytes, bool zeroed)
{
    MemoryBlock block;
    if (bytes < 2 * hugePage) {
        const std::size_t size = std::max<std::size_t>(bytes, 1);
        block.bytes_.reset(static_cast<std::uint8_t*>(zeroed ? std::calloc(size, 1) : std::malloc(size)));
        if (!block.bytes_)
            throw std::bad_alloc();
        block.capacity_ = bytes;
        return block;
    }
    if (bytes > SIZE_MAX / 2)
        throw std::bad_alloc();
    // Whole huge pages on a huge-page boundary (zero, as every fresh mapping is): one more page is
    // mapped, and the slack before and after the aligned part is given back at once.
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* mapping = mmap(nullptr, rounded + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<std::uint8_t*>(mapping);
    std::uint8_t* aligned = start + (hugePage - reinterpret_cast<std::uintptr_t>(start) % hugePage) % hugePage;
    if (aligned > start)
        munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail = hugePage - static_cast<std::size_t>(aligned - start);
    if (tail > 0)
        munmap(aligned + rounded, tail);
    madvise(aligned, rounded, MADV_HUGEPAGE);
    block.bytes_ = std::unique_ptr<std::uint8_t[], MemoryBlockRelease>(aligned, MemoryBlockRelease{rounded});
    // All of it usable: the next file of about the size, a little larger, fits it too.
    block.capacity_ = rounded;
    return block;
}

}  // namespace vizorel
