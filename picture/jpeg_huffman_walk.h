#pragma once
// Walking the entropy-coded bits of a baseline JPEG scan without decoding them: the length of each
// code and its extra bits, found through a lookahead table, and the DC differences summed, as
// libjpeg reads them (a table it would refuse is refused here). And the other way, the code that
// writes a DC value, for a band that must begin with absolute values.
// The bits are the scan's bytes with the stuffed zero bytes taken out (unstuffedEntropy), read
// from any bit on; they are followed by `JpegBits::padding` zero bytes, so that reading past the
// end of the data stays inside the buffer for one block.

#include "picture/jpeg_entropy_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace vizorel {

class JpegBits {
public:
    static constexpr std::size_t padding = 512;  // more than the longest block, 64 codes of 31 bits

    JpegBits() = default;
    // `bytes` ends in `padding` bytes beyond the data.
    explicit JpegBits(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_((bytes.size() - padding) * 8) {}

    std::uint64_t size() const { return size_; }
    // 64 bits from bit `at` on, the first in the top bit; at least 57 of them are the data's.
    std::uint64_t peek(std::uint64_t at) const
    {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + (at >> 3), sizeof word);
        return __builtin_bswap64(word) << (at & 7);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t size_ = 0;
};

// DC predictors add up as libjpeg's do, wrapping around in a damaged file.
inline int wrappingSum(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

// A read position that keeps the bits ahead of it in a word, read again when too few are left.
class JpegBitCursor {
public:
    JpegBitCursor(const JpegBits& bits, std::uint64_t at) : bits_(bits), at_(at), word_(bits.peek(at)) {}

    std::uint64_t position() const { return at_ + static_cast<std::uint64_t>(used_); }
    // The bits from the position on, the first in the top bit; at least `count` (57 at most) are
    // the data's.
    std::uint64_t look(int count)
    {
        if (used_ > 57 - count) {
            at_ += static_cast<std::uint64_t>(used_);
            word_ = bits_.peek(at_);
            used_ = 0;
        }
        return word_;
    }
    // `count` (31 at most) of the bits looked at.
    void skip(int count)
    {
        word_ <<= count;
        used_ += count;
    }

private:
    JpegBits bits_;
    std::uint64_t at_;
    std::uint64_t word_;
    int used_ = 0;
};

// The bytes of [begin, end) of the file with each 0xFF's stuffed 0x00 left out, then JpegBits's
// padding; the range must hold no marker.
std::vector<std::uint8_t> unstuffedEntropy(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end);

// One table: finds the symbol a code stands for, and how many bits it and its extra bits take.
class JpegHuffmanCode {
public:
    // Nothing when libjpeg would refuse the table: the counts make no prefix code, or a DC symbol
    // is no category (above 15).
    static std::optional<JpegHuffmanCode> make(const JpegHuffmanTable& stored, bool dc);

    struct Symbol {
        int length;  // of the code; 0 when no code begins these bits
        int symbol;
    };
    // The code at the top of `bits`.
    Symbol find(std::uint64_t bits) const
    {
        const Entry entry = fast_[bits >> (64 - lookahead)];
        if (entry.length != 0)
            return {entry.length, entry.symbol};
        return findLong(bits);
    }
    // The code that writes `symbol` and its length, 0 when the table has none.
    std::pair<std::uint32_t, int> codeOf(int symbol) const
    {
        return {codes_[static_cast<std::size_t>(symbol)], lengths_[static_cast<std::size_t>(symbol)]};
    }

private:
    static constexpr int lookahead = 10;
    struct Entry {
        std::uint8_t length = 0;
        std::uint8_t symbol = 0;
    };
    Symbol findLong(std::uint64_t bits) const;

    std::vector<Entry> fast_;
    std::array<std::int32_t, 17> maxCode_{};  // by length; -1 when no code has it
    std::array<std::int32_t, 17> offset_{};   // from a code of that length to its symbol's index
    std::vector<std::uint8_t> symbols_;
    std::array<std::uint32_t, 256> codes_{};
    std::array<std::uint8_t, 256> lengths_{};
};

// The walk of a scan's units: one unit's blocks in order, each a DC difference and AC codes.
class JpegUnitWalk {
public:
    static constexpr int mostComponents = 3;
    using Predictors = std::array<int, mostComponents>;

    // Nothing when a table the scan names is missing or refused.
    static std::optional<JpegUnitWalk> make(const JpegEntropyLayout& layout);

    int components() const { return static_cast<int>(dc_.size()); }
    int blocksPerUnit() const { return static_cast<int>(blockComponent_.size()); }
    int componentOfBlock(int block) const { return blockComponent_[static_cast<std::size_t>(block)]; }
    // Whether `block` is its component's first in the unit: the one whose DC difference is from
    // the unit before.
    bool firstOfComponent(int block) const { return block == 0 || componentOfBlock(block - 1) != componentOfBlock(block); }

    // One unit from bit `at`, adding each component's DC differences to `dc`. False on a code no
    // table has, or when the unit does not end within the data; then `at` and `dc` are undefined.
    bool walkUnit(const JpegBits& bits, std::uint64_t& at, Predictors& dc) const
    {
        JpegBitCursor cursor(bits, at);
        for (const int component : blockComponent_) {
            int diff = 0;
            if (!readDc(cursor, component, diff) || !skipAc(cursor, component) || cursor.position() > bits.size())
                return false;
            dc[static_cast<std::size_t>(component)] = wrappingSum(dc[static_cast<std::size_t>(component)], diff);
        }
        at = cursor.position();
        return true;
    }

    // The DC difference of the block at `at`, which moves past it and its extra bits.
    bool readDc(const JpegBits& bits, std::uint64_t& at, int component, int& diff) const
    {
        JpegBitCursor cursor(bits, at);
        const bool read = readDc(cursor, component, diff);
        at = cursor.position();
        return read;
    }

    // Past the AC codes of the block whose DC is before `at`.
    bool skipAc(const JpegBits& bits, std::uint64_t& at, int component) const
    {
        JpegBitCursor cursor(bits, at);
        const bool skipped = skipAc(cursor, component);
        at = cursor.position();
        return skipped;
    }

    // The code and extra bits that write DC value `value` of `component`; length 0 when its table
    // has no code for the value's size.
    std::pair<std::uint32_t, int> dcCode(int component, int value) const;

private:
    bool readDc(JpegBitCursor& cursor, int component, int& diff) const
    {
        const std::uint64_t word = cursor.look(longestStep);
        const JpegHuffmanCode::Symbol found = dc_[static_cast<std::size_t>(component)].find(word);
        if (found.length == 0)
            return false;
        const int size = found.symbol;
        diff = 0;
        if (size != 0) {
            const auto extra = static_cast<int>((word << found.length) >> (64 - size));
            diff = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
        }
        cursor.skip(found.length + size);
        return true;
    }

    // Short codes go several at a time: a lookahead of the next bits gives all the codes that fit
    // in it, with their extra bits.
    bool skipAc(JpegBitCursor& cursor, int component) const
    {
        const AcSteps& steps = ac_[static_cast<std::size_t>(component)];
        for (int k = 1; k < 64;) {
            const Step step = steps.steps[static_cast<std::size_t>(cursor.look(stepBits) >> (64 - stepBits))];
            // All the codes the lookahead holds, unless the block could end among them.
            if (step.skip != 0 && k + step.advance < 64) {
                cursor.skip(step.skip);
                if (step.ends)
                    break;
                k += step.advance;
                continue;
            }
            int skip = step.firstSkip;
            int advance = step.firstAdvance;
            if (skip == 0) {
                const JpegHuffmanCode::Symbol found = steps.code.find(cursor.look(longestStep));
                if (found.length == 0)
                    return false;
                skip = found.length + (found.symbol & 15);
                advance = advanceOf(found.symbol);
            }
            cursor.skip(skip);
            if (advance == 0)
                break;
            k += advance;
        }
        return true;
    }

    static constexpr int stepBits = 11;
    static constexpr int longestStep = 16 + 15;  // a code and its extra bits
    // What the next `stepBits` bits hold: every code and extra bits that fit in them (up to and
    // with an end of block), and the first alone; skips of 0 when no code fits.
    struct Step {
        std::uint8_t skip = 0;
        std::uint8_t advance = 0;  // along the block, over all of them
        bool ends = false;         // the last is the end of the block
        std::uint8_t firstSkip = 0;
        std::uint8_t firstAdvance = 0;
    };
    struct AcSteps {
        JpegHuffmanCode code;
        std::vector<Step> steps;
    };
    // As libjpeg: a size of 0 is the end of the block, or with a run of 15 sixteen zeros.
    static int advanceOf(int symbol)
    {
        const int run = symbol >> 4;
        return (symbol & 15) != 0 ? run + 1 : run == 15 ? 16 : 0;
    }
    static std::vector<Step> stepsOf(const JpegHuffmanCode& code);

    std::vector<JpegHuffmanCode> dc_;  // by scan component
    std::vector<AcSteps> ac_;
    std::vector<int> blockComponent_;
};

}  // namespace vizorel
