/*
 * Passes reads on to the inner source until the byte budget is spent.
 */
#include "picture/limited_source.h"

#include <algorithm>

namespace vizorel {

std::uint64_t LimitedSource::remaining() const
{
    return std::min(left_, inner_.remaining());
}

std::size_t LimitedSource::readSome(void* dst, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    const std::size_t got = n > 0 ? inner_.readSome(dst, n) : 0;
    // Charges the bytes received, not those asked for: with 10 left, a short read of 3 leaves 7.
    left_ -= got;
    return got;
}

}  // namespace vizorel
