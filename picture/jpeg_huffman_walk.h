#pragma once
// Walking the entropy-coded bits of a baseline JPEG scan without decoding them: the length of each
// code and its extra bits, found through a lookahead table, and the DC differences summed, as
// libjpeg reads them (a table it would refuse is refused here). And the other way, the code that
// writes a DC value, for a band that must begin with absolute values.
// The bits are the scan's bytes with the stuffed zero bytes taken out (picture/jpeg_unstuffing.h),
// read from any bit on; they are followed by `JpegBits::padding` bytes that may be read (zeros at
// the data's end, the data that goes on beyond a shorter view), so that reading past the end
// stays inside the buffer for one block.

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
// A lookup of the next bits gives as many whole codes (with their extra bits) as fit in them: a
// block's DC code and its first AC codes, or AC codes up to the block's end. A unit's blocks follow
// one another without a branch on where a block ends.
class JpegUnitWalk {
public:
    static constexpr int mostComponents = 3;
    using Predictors = std::array<int, mostComponents>;

    // Nothing when a table the scan names is missing or refused.
    static std::optional<JpegUnitWalk> make(const JpegEntropyLayout& layout);

    int components() const { return static_cast<int>(dc_.size()); }
    int blocksPerUnit() const { return static_cast<int>(blocks_.size()) - 1; }
    int componentOfBlock(int block) const { return blocks_[static_cast<std::size_t>(block)].component; }
    // Whether `block` is its component's first in the unit: the one whose DC difference is from
    // the unit before.
    bool firstOfComponent(int block) const { return block == 0 || componentOfBlock(block - 1) != componentOfBlock(block); }

    // One unit from bit `at`, adding each component's DC differences to `dc`. False on a code no
    // table has, or when the unit does not end within the data; then `at` and `dc` are undefined.
    bool walkUnit(const JpegBits& bits, std::uint64_t& at, Predictors& dc) const
    {
        return walkBlocks(bits, at, dc) && at <= bits.size();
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
    static constexpr int stepBits = 13;
    static constexpr int longestStep = 16 + 15;  // a code and its extra bits
    // Lookups between two fills of the word: each takes at most `stepBits` of the 56 a fill leaves.
    static constexpr int stepsPerWord = 56 / stepBits;
    static constexpr int blockEnd = 64;  // a position along the block at or past which it has ended
    static constexpr int mostBlocks = 10;
    static constexpr std::uint32_t stepCount = 1u << stepBits;

    // What the next `stepBits` bits hold, for a position `k` along the block, in 16 bits to keep
    // the tables' share of the cache small: the bits its codes take (alone in the low six
    // bits, so that a shift may take the step as its count), whether the last ends the block, and
    // a limit. The codes apply when k + limit < 64, then move the block on by the limit if they do
    // not end it. A DC table's step begins at k = 0 with the DC code.
    using Step = std::uint16_t;
    static constexpr int endsShift = 6;
    static constexpr int limitShift = 7;
    static constexpr Step endsBit = 1u << endsShift;
    static constexpr Step never = blockEnd << limitShift;  // no code fits
    static Step step(int skip, bool ends, int limit)
    {
        return static_cast<Step>(skip | (ends ? endsBit : 0) | limit << limitShift);
    }
    // One block of the unit: where its DC table begins in steps_, its AC table right after.
    struct Block {
        std::uint32_t steps;
        int component;
    };

    bool readDc(JpegBitCursor& cursor, int component, int& diff) const
    {
        const std::uint64_t word = cursor.look(longestStep);
        const JpegHuffmanCode::Symbol found = dc_[static_cast<std::size_t>(component)].find(word);
        if (found.length == 0)
            return false;
        diff = extend(word << found.length, found.symbol);
        cursor.skip(found.length + found.symbol);
        return true;
    }

    // The value of the `size` extra bits at the top of `bits` as libjpeg extends them, 0 for a size
    // of 0; without a branch, as the sizes of a picture's DC differences follow no pattern.
    static int extend(std::uint64_t bits, int size)
    {
        const auto extra = static_cast<int>(bits >> 1 >> (63 - size));
        return extra < ((1 << size) >> 1) ? extra - (1 << size) + 1 : extra;
    }

    // One AC code from the code table alone: the position along the block after it (64 after an
    // end of block), or -1 when no code begins there.
    int acCode(JpegBitCursor& cursor, int component, int k) const
    {
        const JpegHuffmanCode::Symbol found = ac_[static_cast<std::size_t>(component)].find(cursor.look(longestStep));
        if (found.length == 0)
            return -1;
        cursor.skip(found.length + (found.symbol & 15));
        const int advance = advanceOf(found.symbol);
        return advance == 0 ? blockEnd : k + advance;
    }

    bool skipAc(JpegBitCursor& cursor, int component) const
    {
        const Step* steps = steps_.data() + components_[static_cast<std::size_t>(component)] + stepCount;
        for (int k = 1; k < blockEnd;) {
            const Step found = steps[cursor.look(stepBits) >> (64 - stepBits)];
            const int limit = found >> limitShift;
            if (k + limit < blockEnd) {
                cursor.skip(found & 63);
                k = (found >> endsShift & 1) != 0 ? blockEnd : k + limit;
            } else {
                k = acCode(cursor, component, k);
                if (k < 0)
                    return false;
            }
        }
        return true;
    }

    // The unit's blocks one step after another. The bits are read as a word whose top `count`
    // bits are the data's from the position on; it is filled up again every few steps, from a
    // read whose address was known since the fill before, so that the fill barely holds up the
    // chain of lookups. A block's end moves on to the next block's DC table without a branch;
    // both tables that may come next are at hand before the step that chooses between them. The
    // DC differences are read after the unit from where each block began. Stops once past the
    // data's end, which keeps the reads within the padding however long the unit.
    bool walkBlocks(const JpegBits& bits, std::uint64_t& at, Predictors& dc) const
    {
        const Step* const steps = steps_.data();
        const Block* const plan = blocks_.data();
        const int blocks = blocksPerUnit();
        std::array<std::uint64_t, mostBlocks + 1> starts{};
        starts[0] = at;
        // The word's bits: `count` of them, then the byte `next` of the data.
        std::uint64_t next = at >> 3;
        std::uint64_t word = 0;
        int count = 0;
        const auto fill = [&] {
            word |= bits.peek(next * 8) >> count;
            next += static_cast<std::uint64_t>((63 - count) >> 3);
            count |= 56;
        };
        const auto position = [&] { return next * 8 - static_cast<std::uint64_t>(count); };
        const auto restart = [&](std::uint64_t bit) {
            next = bit >> 3;
            word = 0;
            count = 0;
            fill();
            word <<= bit & 7;
            count -= static_cast<int>(bit & 7);
        };
        restart(at);
        int block = 0;
        int k = 0;
        std::uint32_t table = plan[0].steps;
        std::uint32_t nextDc = plan[1].steps;
        for (;;) {
            fill();
            if (position() > bits.size())
                return false;
            for (int i = 0; i < stepsPerWord; ++i) {
                const Step found = steps[table + static_cast<std::uint32_t>(word >> (64 - stepBits))];
                const int limit = found >> limitShift;
                int ended = 0;
                if (k + limit < blockEnd) {
                    word <<= found & 63;
                    count -= found & 63;
                    ended = (found & endsBit) != 0 ? 1 : 0;
                    table = (found & endsBit) != 0 ? nextDc : table | stepCount;
                    k += limit;
                } else {
                    std::uint64_t bit = position();
                    k = codeAlone(bits, bit, plan[block].component, k);
                    if (k < 0)
                        return false;
                    restart(bit);
                    ended = k >= blockEnd ? 1 : 0;
                    table = ended != 0 ? nextDc : table | stepCount;
                }
                // Where the next block would begin; kept once this one ended.
                starts[static_cast<std::size_t>(block) + 1] = position();
                block += ended;
                k &= ended - 1;
                if (block == blocks)
                    break;
                nextDc = plan[block + 1].steps;
            }
            if (block == blocks)
                break;
        }
        for (int b = 0; b < blocks; ++b) {
            const std::uint64_t word = bits.peek(starts[static_cast<std::size_t>(b)]);
            const int component = plan[b].component;
            const JpegHuffmanCode::Symbol found = dc_[static_cast<std::size_t>(component)].find(word);
            dc[static_cast<std::size_t>(component)] = wrappingSum(dc[static_cast<std::size_t>(component)], extend(word << found.length, found.symbol));
        }
        at = position();
        return true;
    }
    // The DC code (at k = 0) or one AC code at `at`, from the code tables alone, where no step
    // applies: the position along the block after it, or -1 when no code begins there.
    int codeAlone(const JpegBits& bits, std::uint64_t& at, int component, int k) const;

    // As libjpeg: a size of 0 is the end of the block, or with a run of 15 sixteen zeros.
    static int advanceOf(int symbol)
    {
        const int run = symbol >> 4;
        return (symbol & 15) != 0 ? run + 1 : run == 15 ? 16 : 0;
    }
    static void fillAcSteps(const JpegHuffmanCode& ac, Step* steps);
    static void fillDcSteps(const JpegHuffmanCode& dc, const JpegHuffmanCode& ac, Step* steps);

    std::vector<JpegHuffmanCode> dc_;  // by scan component
    std::vector<JpegHuffmanCode> ac_;
    // A DC then an AC table for each pair of tables the scan names, each pair at a multiple of two
    // tables: a block's AC table is its DC table's place with the `stepCount` bit set.
    std::vector<Step> steps_;
    std::vector<std::uint32_t> components_;  // by scan component, where its pair's tables begin
    std::vector<Block> blocks_;              // and one more, the first again, for the block after the last
};

}  // namespace vizorel
