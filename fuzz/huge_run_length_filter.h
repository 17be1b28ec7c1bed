#pragma once
// Run-length pixels are decoded into memory of the declared size, which a few bytes can claim, and the
// viewer only reserves pages it never touches; a fuzzer's malloc limit would report those inputs as
// out-of-memory. Keep them small so that the fuzzer explores instead of filling memory.

#include "platform/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vizorel::fuzz {

inline std::int64_t signed32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(littleEndian32(p));
}

// True for a bitmap file that is run-length coded and claims more than 16 M pixels.
inline bool claimsHugeRunLengthBitmap(const std::uint8_t* data, std::size_t size)
{
    if (size < 34)
        return false;
    const std::int64_t compression = signed32(data + 30);
    return (compression == 1 || compression == 2) && std::llabs(signed32(data + 18) * signed32(data + 22)) > (1 << 24);
}

}  // namespace vizorel::fuzz
