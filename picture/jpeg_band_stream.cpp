#include "picture/jpeg_band_stream.h"

#include <algorithm>
#include <cstring>

namespace vizorel {

namespace {

// Writes bits from the top down, a zero byte after each 0xFF, into room made beforehand.
class StuffedWriter {
public:
    explicit StuffedWriter(std::uint8_t* out) : out_(out) {}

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

    void copy(const JpegBits& bits, std::uint64_t from, std::uint64_t to)
    {
        // Seven bytes at a time, the bits waiting first; stuffed one by one only where one is 0xFF.
        while (to - from >= 64) {
            const int taken = 56 - count_;
            const std::uint64_t waiting = count_ == 0 ? 0 : (pending_ & ((std::uint64_t{1} << count_) - 1)) << (64 - count_);
            const std::uint64_t bytes = (waiting | bits.peek(from) >> count_) >> 8;
            from += static_cast<std::uint64_t>(taken);
            count_ = 0;
            pending_ = 0;
            if (hasFullByte(bytes)) {
                for (int shift = 48; shift >= 0; shift -= 8)
                    put(static_cast<std::uint32_t>(bytes >> shift) & 0xFF, 8);
                continue;
            }
            const std::uint64_t bigEndian = __builtin_bswap64(bytes << 8);
            std::memcpy(out_, &bigEndian, sizeof bigEndian);  // the eighth byte is written over next
            out_ += 7;
        }
        while (from < to) {
            const int count = static_cast<int>(std::min<std::uint64_t>(32, to - from));
            put(static_cast<std::uint32_t>(bits.peek(from) >> (64 - count)), count);
            from += static_cast<std::uint64_t>(count);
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
    // Whether one of the low seven bytes is 0xFF.
    static bool hasFullByte(std::uint64_t bytes)
    {
        // A zero byte of the inverse, the top one kept from being one.
        const std::uint64_t inverse = ~bytes | 0xFF00'0000'0000'0000u;
        constexpr std::uint64_t ones = 0x0101'0101'0101'0101u;
        return ((inverse - ones) & ~inverse & (ones << 7)) != 0;
    }

    std::uint8_t* out_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

std::uint64_t bitOfRow(const JpegEntropyLayout& layout, const JpegUnitIndex& index, int row)
{
    return row < layout.unitRows ? index.rows()[static_cast<std::size_t>(row)].bit : index.endBit();
}

}  // namespace

std::size_t indexedBandStreamBytes(const JpegEntropyLayout& layout, const JpegUnitIndex& index, int top, int bottom)
{
    const std::uint64_t bits = bitOfRow(layout, index, bottom) - bitOfRow(layout, index, top);
    // The first unit's DC codes may grow, by at most 16 + 15 bits a component.
    constexpr std::size_t slack = 16;
    return layout.entropyOffset + 2 * (static_cast<std::size_t>(bits / 8) + slack * JpegUnitWalk::mostComponents) + 2;
}

std::vector<std::uint8_t> indexedBandStream(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                            const JpegUnitIndex& index, int top, int bottom)
{
    const JpegUnitIndex::Row& row = index.rows()[static_cast<std::size_t>(top)];
    if (!row.cuttable)
        return {};
    std::vector<std::uint8_t> stream(indexedBandStreamBytes(layout, index, top, bottom));
    std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(layout.entropyOffset), stream.begin());
    const int height = std::min(bottom * layout.unitHeight, layout.height) - top * layout.unitHeight;
    stream[layout.frameHeightOffset] = static_cast<std::uint8_t>(height >> 8);
    stream[layout.frameHeightOffset + 1] = static_cast<std::uint8_t>(height);

    const JpegBits bits = index.bits();
    const JpegUnitWalk& walk = index.walk();
    StuffedWriter out(stream.data() + layout.entropyOffset);
    std::uint64_t at = row.bit;
    for (int block = 0; block < walk.blocksPerUnit(); ++block) {
        const int component = walk.componentOfBlock(block);
        const std::uint64_t start = at;
        int diff = 0;
        if (!walk.readDc(bits, at, component, diff))
            return {};
        if (walk.firstOfComponent(block)) {
            const auto [code, length] = walk.dcCode(component, wrappingSum(row.dc[static_cast<std::size_t>(component)], diff));
            if (length == 0)
                return {};
            out.put(code, length);
        } else {
            out.copy(bits, start, at);
        }
        const std::uint64_t acStart = at;
        if (!walk.skipAc(bits, at, component))
            return {};
        out.copy(bits, acStart, at);
    }
    out.copy(bits, at, bitOfRow(layout, index, bottom));
    out.fill();
    std::uint8_t* end = out.end();
    *end++ = 0xFF;
    *end++ = 0xD9;
    stream.resize(static_cast<std::size_t>(end - stream.data()));
    return stream;
}

}  // namespace vizorel
