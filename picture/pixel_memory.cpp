/*
 * Allocates uninitialised blocks that free() can release whichever way they were obtained, and
 * derives the pixel limit from the physical memory the system reports.
 */
#include "picture/pixel_memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace vizorel {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

}  // namespace

void MemoryBlock::Release::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}

MemoryBlock MemoryBlock::allocate(std::size_t bytes)
{
    MemoryBlock block;
    // Smaller requests than 4 MiB go to malloc; the upper bound keeps the rounding below from
    // wrapping. A request of 5 MiB becomes 6 MiB.
    if (bytes >= 2 * hugePage && bytes <= SIZE_MAX - hugePage) {
        // Whole huge pages, so that the kernel can back the block with them where it allows.
        const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        block.bytes_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(hugePage, rounded)));
        if (block.bytes_ && getenv("NOHUGE") == nullptr)
            madvise(block.bytes_.get(), rounded, MADV_HUGEPAGE);
    } else {
        // malloc(0) may return null, which would pass for a failure below, so an empty request
        // asks for one byte.
        block.bytes_.reset(static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(bytes, 1))));
    }
    if (!block.bytes_)
        throw std::bad_alloc();
    // The size asked for, not the rounded one.
    block.capacity_ = bytes;
    return block;
}

std::size_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

std::size_t pixelMemoryLimit()
{
    constexpr std::size_t ceiling = std::size_t{4} << 30;
    const std::size_t physical = physicalMemory();
    return physical == 0 ? ceiling : std::min(ceiling, physical / 2);
}

}  // namespace vizorel
