/*
 * Takes a physical size of 0 as unknown and then allows the full 4 GiB; 6 GiB gives 3.
 */
#include "picture/picture_memory_limit.h"

#include "platform/physical_memory.h"

#include <algorithm>

namespace vizorel {

std::size_t pictureMemoryLimit()
{
    constexpr std::size_t ceiling = std::size_t{4} << 30;
    const std::size_t physical = physicalMemory();
    return physical == 0 ? ceiling : std::min(ceiling, physical / 2);
}

}  // namespace vizorel
