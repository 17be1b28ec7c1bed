#include "picture/pixel_memory.h"

#include "platform/failure.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace vizorel {

void PixelMemory::Release::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}

PixelMemory PixelMemory::allocate(std::size_t bytes)
{
    if (bytes > pixelMemoryLimit())
        throw EOutOfMemory(messages::outOfMemory);
    PixelMemory memory;
    memory.bytes_.reset(static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(bytes, 1))));
    if (!memory.bytes_)
        throw EOutOfMemory(messages::outOfMemory);
    memory.capacity_ = bytes;
    return memory;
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
