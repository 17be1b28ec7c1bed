/*
 * Builds exact reads and skips on readSome(): read() repeats it until the count is met, and skip()
 * reads into a scratch buffer that is thrown away.
 */
#include "picture/byte_source.h"

#include "platform/failure.h"

#include <algorithm>

namespace vizorel {

void ByteSource::read(void* dst, std::size_t n)
{
    auto* out = static_cast<std::uint8_t*>(dst);
    while (n > 0) {
        const std::size_t got = readSome(out, n);
        if (got == 0)
            throw EReadError(messages::streamRead);
        out += got;
        n -= got;
    }
}

void ByteSource::skip(std::uint64_t n)
{
    // Checked before anything is consumed, so a skip that is too long leaves the position alone.
    if (n > remaining())
        throw EReadError(messages::streamRead);
    std::uint8_t scratch[4096];
    while (n > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
        read(scratch, chunk);
        n -= chunk;
    }
}

}  // namespace vizorel
