#pragma once
// Entropy-coded bits written from the top down as a JPEG stream holds them: a zero byte after each
// 0xFF, into room made beforehand (twice the bytes written is always enough).

#include "picture/jpeg_huffman_walk.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vizorel {

class StuffedWriter {
public:
    explicit StuffedWriter(std::uint8_t* out) : out_(out) {}

    // The low `count` (up to 32) of `bits`.
    void put(std::uint32_t bits, int count)
    {
        pending_ = pending_ << count | (bits & ((std::uint64_t{1} << count) - 1));
        count_ += count;
        while (count_ >= 8) {
            count_ -= 8;
            const auto byte = static_cast<std::uint8_t>(pending_ >> count_);
            *out_++ = byte;
            if (byte == 0xFF)
                *out_++ = 0;
        }
    }

    // Bits [from, to) of `bits`.
    void copy(const JpegBits& bits, std::uint64_t from, std::uint64_t to)
    {
        // Seven bytes a word, the bits waiting first, written at once and stuffed where one is
        // 0xFF. Kept in locals: a store through a byte pointer could be to the members.
        std::uint8_t* out = out_;
        std::uint64_t pending = pending_;
        int count = count_;
        while (to - from >= 64) {
            const std::uint64_t waiting = count == 0 ? 0 : pending << (64 - count);
            std::uint64_t word = (waiting | bits.peek(from) >> count) & ~std::uint64_t{0xFF};
            from += static_cast<std::uint64_t>(56 - count);
            count = 0;
            pending = 0;
            for (int left = 7;;) {
                const std::uint64_t bigEndian = __builtin_bswap64(word);
                std::memcpy(out, &bigEndian, sizeof bigEndian);  // the bytes past `left` are written over next
                const std::uint64_t full = fullBytes(word);
                if (full == 0) {
                    out += left;
                    break;
                }
                // Up to the first 0xFF, its zero, and the rest moved on by one.
                const int through = std::countl_zero(full) / 8 + 1;
                out += through;
                *out++ = 0;
                left -= through;
                word <<= 8 * through;
            }
        }
        out_ = out;
        pending_ = pending;
        count_ = count;
        while (from < to) {
            const int part = static_cast<int>(std::min<std::uint64_t>(32, to - from));
            put(static_cast<std::uint32_t>(bits.peek(from) >> (64 - part)), part);
            from += static_cast<std::uint64_t>(part);
        }
    }

    // 1-bits up to the byte's end, as an encoder pads.
    void fill()
    {
        if (count_ > 0)
            put(0xFF, 8 - count_);
    }

    std::uint8_t* end() const { return out_; }

private:
    // The top bit of each byte that is 0xFF: the low seven bits of none carry into the next.
    static std::uint64_t fullBytes(std::uint64_t word)
    {
        constexpr std::uint64_t ones = 0x0101'0101'0101'0101u;
        return ((word & ~(ones << 7)) + ones) & word & (ones << 7);
    }

    std::uint8_t* out_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

}  // namespace vizorel
