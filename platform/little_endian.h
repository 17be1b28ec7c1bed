#pragma once
// Numbers stored least significant byte first, as bitmap files and stored picture records keep them.
// The caller has checked that the bytes are there.

#include <cstdint>

namespace vizorel {

inline std::uint32_t littleEndian16(const std::uint8_t* bytes)
{
    return bytes[0] | std::uint32_t{bytes[1]} << 8;
}

inline std::uint32_t littleEndian32(const std::uint8_t* bytes)
{
    return bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
}

}  // namespace vizorel
