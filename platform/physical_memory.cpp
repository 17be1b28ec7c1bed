/*
 * Multiplies the page count by the page size.
 */
#include "platform/physical_memory.h"

#include <unistd.h>

namespace vizorel {

std::size_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the cast below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

}  // namespace vizorel
