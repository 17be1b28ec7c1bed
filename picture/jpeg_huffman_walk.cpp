/*
 * Builds the tables that let a scan's units be walked several codes at a time, and writes DC
 * values as codes. Each scan component gets a DC and an AC code table; step tables are then filled
 * by running those over each 13-bit pattern. Where no step applies, codeAlone reads a single code
 * from the code tables instead. Both make functions return nothing for tables they refuse, so the
 * walk can index by symbol and block without checking again.
 */
#include "picture/jpeg_huffman_walk.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vizorel {

std::optional<JpegHuffmanCode> JpegHuffmanCode::make(const JpegHuffmanTable& stored, bool dc)
{
    JpegHuffmanCode table;
    table.symbols_ = stored.symbols;
    std::size_t total = 0;
    for (const std::uint8_t count : stored.counts)
        total += count;
    // The symbols are indexed by a running count below, so counts that add up to more would read
    // past their end.
    if (total != stored.symbols.size() || total > 256)
        return std::nullopt;
    // A DC symbol is used unmasked as a number of extra bits, so it has to be bounded here.
    if (dc)
        for (const std::uint8_t symbol : stored.symbols)
            if (symbol > 15)
                return std::nullopt;
    table.fast_.assign(std::size_t{1} << lookahead, Entry{});
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = stored.counts[static_cast<std::size_t>(length - 1)];
        table.maxCode_[static_cast<std::size_t>(length)] = -1;
        if (count == 0) {
            code <<= 1;
            continue;
        }
        // Codes of one length are consecutive, so one offset serves them all. After two codes of
        // length 2, length 3 starts at code 4 and index 2: the offset is -2.
        table.offset_[static_cast<std::size_t>(length)] = static_cast<std::int32_t>(index) - static_cast<std::int32_t>(code);
        for (int i = 0; i < count; ++i, ++index, ++code) {
            // libjpeg refuses a table that reaches the code of all ones.
            if (code >= (1u << length) - 1)
                return std::nullopt;
            const std::uint8_t symbol = stored.symbols[index];
            // A symbol listed twice keeps its first code, which is no longer than the later ones.
            if (table.lengths_[symbol] == 0) {
                table.codes_[symbol] = code;
                table.lengths_[symbol] = static_cast<std::uint8_t>(length);
            }
            if (length <= lookahead) {
                // Each continuation of a short code gets the same entry: code 100 of length 3
                // fills 512 to 639.
                const std::uint32_t first = code << (lookahead - length);
                for (std::uint32_t fill = 0; fill < (1u << (lookahead - length)); ++fill)
                    table.fast_[first + fill] = {static_cast<std::uint8_t>(length), symbol};
            }
        }
        table.maxCode_[static_cast<std::size_t>(length)] = static_cast<std::int32_t>(code) - 1;
        code <<= 1;
    }
    return table;
}

JpegHuffmanCode::Symbol JpegHuffmanCode::findLong(std::uint64_t bits) const
{
    // Shorter codes were already answered by fast_. A maximum of -1 passes over lengths that have
    // no codes.
    for (int length = lookahead + 1; length <= 16; ++length) {
        const auto code = static_cast<std::int32_t>(bits >> (64 - length));
        if (code > maxCode_[static_cast<std::size_t>(length)])
            continue;
        const std::int32_t index = code + offset_[static_cast<std::size_t>(length)];
        if (index < 0 || static_cast<std::size_t>(index) >= symbols_.size())
            return {0, 0};
        return {length, symbols_[static_cast<std::size_t>(index)]};
    }
    return {0, 0};
}

std::optional<JpegUnitWalk> JpegUnitWalk::make(const JpegEntropyLayout& layout)
{
    if (layout.scanComponents.empty() || layout.scanComponents.size() > mostComponents)
        return std::nullopt;
    JpegUnitWalk walk;
    std::vector<std::pair<int, int>> pairs;  // the DC and AC table numbers whose steps are made, in order
    for (std::size_t c = 0; c < layout.scanComponents.size(); ++c) {
        const JpegScanComponent& component = layout.scanComponents[c];
        if (component.dcTable < 0 || component.dcTable > 3 || component.acTable < 0 || component.acTable > 3)
            return std::nullopt;
        const auto& dcSpec = layout.dcTables[static_cast<std::size_t>(component.dcTable)];
        const auto& acSpec = layout.acTables[static_cast<std::size_t>(component.acTable)];
        if (!dcSpec || !acSpec)
            return std::nullopt;
        std::optional<JpegHuffmanCode> dc = JpegHuffmanCode::make(*dcSpec, true);
        std::optional<JpegHuffmanCode> ac = JpegHuffmanCode::make(*acSpec, false);
        if (!dc || !ac)
            return std::nullopt;
        // Components that share their tables share their steps, and so the cache lines they take.
        const std::pair tables{component.dcTable, component.acTable};
        const auto shared = std::find(pairs.begin(), pairs.end(), tables);
        // A pair takes 2 * 8192 steps, so the third begins at 32768. The stepCount bit is clear in
        // each start, and walkBlocks sets it to reach the AC table.
        std::uint32_t first = static_cast<std::uint32_t>(shared - pairs.begin()) * 2 * stepCount;
        if (shared == pairs.end()) {
            pairs.push_back(tables);
            first = static_cast<std::uint32_t>(walk.steps_.size());
            walk.steps_.resize(walk.steps_.size() + std::size_t{2} * stepCount);
            fillDcSteps(*dc, *ac, walk.steps_.data() + first);
            fillAcSteps(*ac, walk.steps_.data() + first + stepCount);
        }
        walk.components_.push_back(first);
        walk.dc_.push_back(std::move(*dc));
        walk.ac_.push_back(std::move(*ac));
        for (int b = 0; b < component.blocksAcross * component.blocksDown; ++b)
            walk.blocks_.push_back({first, static_cast<int>(c)});
    }
    // Checked before the extra block is added, as walkBlocks keeps block starts in an array sized
    // by mostBlocks.
    if (walk.blocks_.empty() || walk.blocks_.size() > mostBlocks)
        return std::nullopt;
    // walkBlocks fetches the next block's table ahead of time, even in the last block; the repeat
    // keeps that read in range.
    walk.blocks_.push_back(walk.blocks_.front());
    return walk;
}

void JpegUnitWalk::fillAcSteps(const JpegHuffmanCode& ac, Step* steps)
{
    for (std::uint32_t pattern = 0; pattern < stepCount; ++pattern) {
        int skip = 0;
        int advance = 0;  // of the codes before an end of block
        bool ends = false;
        // Past an advance of 63 no position of a block (from 1) could take the next code.
        while (advance < blockEnd - 1 && skip < stepBits) {
            // The shift drops the bits already taken and brings in zeros. A code that needs those
            // zeros to match fails the length check below.
            const JpegHuffmanCode::Symbol found = ac.find(std::uint64_t{pattern} << (64 - stepBits + skip));
            const int length = found.length + (found.symbol & 15);
            if (found.length == 0 || skip + length > stepBits)
                break;
            skip += length;
            const int more = advanceOf(found.symbol);
            if (more == 0) {
                ends = true;
                break;
            }
            advance += more;
        }
        // Codes of 5, 5 and 2 bits that advance by 3, by 3 and end the block give skip 12 and
        // limit 6. At k = 57 the step applies; at k = 58 the second code already fills the block
        // and the third belongs to the next, so the limit rules the step out.
        steps[pattern] = skip == 0 ? never : step(skip, ends, std::min(advance, int{blockEnd}));
    }
}

void JpegUnitWalk::fillDcSteps(const JpegHuffmanCode& dc, const JpegHuffmanCode& ac, Step* steps)
{
    for (std::uint32_t pattern = 0; pattern < stepCount; ++pattern) {
        const JpegHuffmanCode::Symbol found = dc.find(std::uint64_t{pattern} << (64 - stepBits));
        int skip = found.length + found.symbol;
        steps[pattern] = never;
        if (found.length == 0 || skip > stepBits)
            continue;
        // The block's position is known here, so its AC codes go as far as they truly do.
        int k = 1;
        while (k < blockEnd && skip < stepBits) {
            const JpegHuffmanCode::Symbol code = ac.find(std::uint64_t{pattern} << (64 - stepBits + skip));
            const int length = code.length + (code.symbol & 15);
            if (code.length == 0 || skip + length > stepBits)
                break;
            skip += length;
            const int more = advanceOf(code.symbol);
            k = more == 0 ? blockEnd : k + more;
        }
        // A block filled to 64 ends just as one with an end-of-block code does. Its limit is 0 so
        // that the step applies at k = 0.
        steps[pattern] = k >= blockEnd ? step(skip, true, 0) : step(skip, false, k);
    }
}

int JpegUnitWalk::codeAlone(const JpegBits& bits, std::uint64_t& at, int component, int k) const
{
    JpegBitCursor cursor(bits, at);
    if (k == 0) {
        // The difference is dropped here: walkBlocks reads it again from where the block began.
        int diff = 0;
        if (!readDc(cursor, component, diff))
            return -1;
        k = 1;
    } else {
        // The result may exceed 64 when a run overshoots. On -1 the cursor has not moved, so `at`
        // keeps its value.
        k = acCode(cursor, component, k);
    }
    at = cursor.position();
    return k;
}

std::pair<std::uint32_t, int> JpegUnitWalk::dcCode(int component, int value) const
{
    const unsigned magnitude = value < 0 ? static_cast<unsigned>(-static_cast<long>(value)) : static_cast<unsigned>(value);
    const auto size = static_cast<int>(std::bit_width(magnitude));
    if (size > 15)
        return {0, 0};
    const auto [code, length] = dc_[static_cast<std::size_t>(component)].codeOf(size);
    if (length == 0)
        return {0, 0};
    // Negative values are written as value - 1 in `size` bits.
    const auto extra = static_cast<std::uint32_t>(value < 0 ? value - 1 : value) & ((1u << size) - 1);
    // For -5 the size is 3 and -6 masked to three bits is 010, which extend turns back into 2 - 8
    // + 1 = -5. At most 16 + 15 bits are used, so the result fits in 32.
    return {code << size | extra, length + size};
}

}  // namespace vizorel
