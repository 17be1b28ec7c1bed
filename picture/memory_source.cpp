/*
 * Copies onward from position_, which never passes the end, so a read there returns 0.
 */
#include "picture/memory_source.h"

#include <algorithm>
#include <cstring>

namespace vizorel {

std::size_t MemorySource::readSome(void* dst, std::size_t n)
{
    n = std::min(n, bytes_.size() - position_);
    if (n > 0)
        std::memcpy(dst, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

}  // namespace vizorel
