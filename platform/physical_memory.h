#pragma once
// The machine's memory, as the system reports it.

#include <cstddef>

namespace vizorel {

// The machine's physical memory, in bytes; 0 when the system does not say.
std::size_t physicalMemory();

}  // namespace vizorel
