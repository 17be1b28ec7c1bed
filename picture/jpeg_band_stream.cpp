/*
 * Cuts a run of unit rows out of the entropy-coded bits into a buffer sized beforehand for the
 * worst case. Only the first unit is walked block by block, because its DC codes depend on units
 * above the cut; everything after it is copied as bits. A code that cannot be read or written
 * gives an empty stream.
 */
#include "picture/jpeg_band_stream.h"

#include "picture/jpeg_stuffed_writer.h"

#include <algorithm>

namespace vizorel {

namespace {

// `row` may be one past the last unit row, where the data's end bit stands in.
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
    // Doubled for stuffing, plus 2 for the end marker.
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
    // The picture's last band may end inside a unit: rows 60 to 63 of 16 lines in a height of 1000
    // give 1000 - 960 = 40.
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
        // A decoder starts each component's predictor at 0. With predictor 100 and difference -3,
        // 97 is written; a second block's difference of 5 still gives 102, so its code stays.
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
    // Written past the writer, which would stuff the marker's 0xFF.
    std::uint8_t* end = out.end();
    *end++ = 0xFF;
    *end++ = 0xD9;
    stream.resize(static_cast<std::size_t>(end - stream.data()));
    return stream;
}

}  // namespace vizorel
