// The Huffman walk against a plain walk written here, one code at a time as libjpeg reads them:
// scans generated from tables of every shape that matters, walked from every bit of a stretch of
// them, near their end, and with damaged bits. Both must stop at the same bit with the same DC sums,
// and refuse at the same place.

#include "picture/jpeg_huffman_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vizorel::test {
namespace {

// A table from each symbol's code length; the codes are given in the order of the lengths, and of
// the list among codes of one length.
JpegHuffmanTable tableOf(std::vector<std::pair<int, int>> lengthsAndSymbols)
{
    std::stable_sort(lengthsAndSymbols.begin(), lengthsAndSymbols.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    JpegHuffmanTable table;
    for (const auto& [length, symbol] : lengthsAndSymbols) {
        ++table.counts[static_cast<std::size_t>(length - 1)];
        table.symbols.push_back(static_cast<std::uint8_t>(symbol));
    }
    return table;
}

struct Tables {
    const char* what;
    JpegHuffmanTable dc;
    JpegHuffmanTable ac;
    int endWeight;  // how often a block's next code is its end, out of 100
};

// DC codes for sizes 0 to `largest`, of lengths from `first` on, one longer each.
JpegHuffmanTable dcTable(int largest, int first)
{
    std::vector<std::pair<int, int>> codes;
    for (int size = 0; size <= largest; ++size)
        codes.emplace_back(std::min(first + size, 16), size);
    return tableOf(codes);
}

// Every AC symbol of runs 0 to 15 and sizes 1 to `largest`, with the end of block and the run of 16
// zeros; the lengths grow with run and size from `shortest` on, capped at 16. The code is never
// complete: the code of all 1-bits stays free, as libjpeg requires.
JpegHuffmanTable acTable(int largest, int eobLength, int zrlLength, int shortest)
{
    std::vector<std::pair<int, int>> codes{{eobLength, 0x00}, {zrlLength, 0xF0}};
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= largest; ++size)
            codes.emplace_back(std::min(shortest + run + size, 16), run << 4 | size);
    // Lengths that overfill the code are moved up until the code fits, as an encoder limits them.
    std::stable_sort(codes.begin(), codes.end());
    for (;;) {
        double kraft = 0;
        for (const auto& code : codes)
            kraft += 1.0 / static_cast<double>(1 << code.first);
        if (kraft <= 1.0 - 1.0 / 65536.0)
            break;
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            if (it->first < 16) {
                ++it->first;
                break;
            }
        std::stable_sort(codes.begin(), codes.end());
    }
    return tableOf(codes);
}

std::vector<Tables> tableShapes()
{
    return {
        {"short codes and frequent ends", dcTable(11, 2), acTable(10, 2, 5, 2), 25},
        {"a one-bit end of block", dcTable(11, 1), acTable(6, 1, 4, 3), 30},
        {"short runs of 16 zeros and no end", dcTable(11, 2), acTable(4, 6, 2, 3), 0},
        {"long codes and long extra bits", dcTable(15, 2), acTable(10, 4, 11, 6), 8},
        {"codes of 16 bits", dcTable(15, 6), acTable(10, 10, 16, 8), 5},
    };
}

// As libjpeg: a size of 0 is the end of the block, or with a run of 15 sixteen zeros.
int advanceOf(int symbol)
{
    const int run = symbol >> 4;
    return (symbol & 15) != 0 ? run + 1 : run == 15 ? 16 : 0;
}

// Bits written from the top down, then the padding the walk reads past the end into.
class BitWriter {
public:
    void put(std::uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits_.push_back((bits >> i & 1) != 0);
    }
    std::size_t size() const { return bits_.size(); }
    void flip(std::size_t bit) { bits_[bit] = !bits_[bit]; }
    void insertOnes(std::size_t at, int count) { bits_.insert(bits_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(count), true); }
    // Padded with 1-bits to the byte, as an encoder ends a scan.
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out((bits_.size() + 7) / 8 + JpegBits::padding, 0);
        for (std::size_t i = 0; i < out.size() * 8 - JpegBits::padding * 8; ++i)
            if (i >= bits_.size() || bits_[i])
                out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        return out;
    }

private:
    std::vector<bool> bits_;
};

struct Scan {
    JpegEntropyLayout layout;
    std::vector<Tables> tables;  // by table number
    std::vector<JpegHuffmanCode> dc;
    std::vector<JpegHuffmanCode> ac;
    BitWriter bits;
};

// `units` units of random codes: each block a DC code and AC codes until its end, from its
// component's tables, the symbols drawn evenly but for the end of block, whose share is the AC
// table's shape's.
Scan generate(const std::vector<Tables>& tables, const std::vector<JpegScanComponent>& components, int units, unsigned seed)
{
    Scan scan;
    scan.tables = tables;
    scan.layout.scanComponents = components;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        scan.layout.dcTables[t] = tables[t].dc;
        scan.layout.acTables[t] = tables[t].ac;
        scan.dc.push_back(*JpegHuffmanCode::make(tables[t].dc, true));
        scan.ac.push_back(*JpegHuffmanCode::make(tables[t].ac, false));
    }
    std::mt19937 random(seed);
    const auto pick = [&random](const std::vector<std::uint8_t>& symbols) {
        return symbols[std::uniform_int_distribution<std::size_t>(0, symbols.size() - 1)(random)];
    };
    for (int unit = 0; unit < units; ++unit)
        for (const JpegScanComponent& component : components)
            for (int b = 0; b < component.blocksAcross * component.blocksDown; ++b) {
                const Tables& shape = tables[static_cast<std::size_t>(component.acTable)];
                const JpegHuffmanCode& dc = scan.dc[static_cast<std::size_t>(component.dcTable)];
                const JpegHuffmanCode& ac = scan.ac[static_cast<std::size_t>(component.acTable)];
                const int size = pick(tables[static_cast<std::size_t>(component.dcTable)].dc.symbols);
                const auto [code, length] = dc.codeOf(size);
                scan.bits.put(code, length);
                scan.bits.put(static_cast<std::uint32_t>(random()), size);
                for (int k = 1; k < 64;) {
                    const bool ends = std::uniform_int_distribution<int>(0, 99)(random) < shape.endWeight;
                    int symbol = 0;
                    while (!ends && symbol == 0)
                        symbol = pick(shape.ac.symbols);
                    const auto [acCode, acLength] = ac.codeOf(symbol);
                    scan.bits.put(acCode, acLength);
                    scan.bits.put(static_cast<std::uint32_t>(random()), symbol & 15);
                    if (advanceOf(symbol) == 0)
                        break;
                    k += advanceOf(symbol);
                }
            }
    return scan;
}

// The plain walk of one unit: every code alone, the DC sums added, a unit that ends past the data
// refused.
bool plainWalkUnit(const Scan& scan, const JpegBits& bits, std::uint64_t& at, JpegUnitWalk::Predictors& dc)
{
    for (std::size_t c = 0; c < scan.layout.scanComponents.size(); ++c) {
        const JpegScanComponent& component = scan.layout.scanComponents[c];
        const JpegHuffmanCode& dcTable = scan.dc[static_cast<std::size_t>(component.dcTable)];
        const JpegHuffmanCode& acTable = scan.ac[static_cast<std::size_t>(component.acTable)];
        for (int b = 0; b < component.blocksAcross * component.blocksDown; ++b) {
            const std::uint64_t word = bits.peek(at);
            const JpegHuffmanCode::Symbol dcCode = dcTable.find(word);
            if (dcCode.length == 0)
                return false;
            const int size = dcCode.symbol;
            int diff = 0;
            if (size != 0) {
                const auto extra = static_cast<int>((word << dcCode.length) >> (64 - size));
                diff = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
            }
            dc[c] = wrappingSum(dc[c], diff);
            at += static_cast<std::uint64_t>(dcCode.length + size);
            for (int k = 1; k < 64;) {
                const JpegHuffmanCode::Symbol acCode = acTable.find(bits.peek(at));
                if (acCode.length == 0)
                    return false;
                at += static_cast<std::uint64_t>(acCode.length + (acCode.symbol & 15));
                if (advanceOf(acCode.symbol) == 0)
                    break;
                k += advanceOf(acCode.symbol);
            }
            if (at > bits.size())
                return false;
        }
    }
    return true;
}

// 4:2:0, the two chroma components sharing the tables numbered 1.
const std::vector<JpegScanComponent> colour{{2, 2, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}};
const std::vector<JpegScanComponent> grey{{1, 1, 0, 0}};

// The scan's tables: shape `i` for the first component, the next shape for the chroma ones.
std::vector<Tables> tablesFrom(const std::vector<Tables>& shapes, std::size_t i)
{
    return {shapes[i], shapes[(i + 1) % shapes.size()]};
}

// Walks from every bit of [from, to) with both walks, and compares where they stop and what they
// summed; returns how many walks succeeded, so that a caller can check that some did.
int compareFromEveryBit(const Scan& scan, const JpegUnitWalk& walk, const JpegBits& bits, std::uint64_t from, std::uint64_t to)
{
    int walked = 0;
    for (std::uint64_t start = from; start < to; ++start) {
        std::uint64_t fast = start;
        std::uint64_t plain = start;
        JpegUnitWalk::Predictors fastDc{1, -2, 3};
        JpegUnitWalk::Predictors plainDc = fastDc;
        const bool fastWalked = walk.walkUnit(bits, fast, fastDc);
        const bool plainWalked = plainWalkUnit(scan, bits, plain, plainDc);
        EXPECT_EQ(fastWalked, plainWalked) << "from bit " << start;
        if (fastWalked && plainWalked) {
            EXPECT_EQ(fast, plain) << "from bit " << start;
            EXPECT_EQ(fastDc, plainDc) << "from bit " << start;
            ++walked;
        }
        if (::testing::Test::HasFailure())
            return walked;
    }
    return walked;
}

// Both walks unit after unit from the first bit, while they walk: the units both walked before
// the first that both refused (or all of `units`), and where they stand after them.
struct InTurn {
    int units = 0;
    std::uint64_t end = 0;
};

InTurn walkInTurn(const Scan& scan, const JpegUnitWalk& walk, const JpegBits& bits, int units)
{
    InTurn walked;
    std::uint64_t fast = 0;
    JpegUnitWalk::Predictors fastDc{};
    JpegUnitWalk::Predictors plainDc{};
    for (; walked.units < units; ++walked.units) {
        const bool fastWalked = walk.walkUnit(bits, fast, fastDc);
        std::uint64_t plain = walked.end;
        EXPECT_EQ(fastWalked, plainWalkUnit(scan, bits, plain, plainDc)) << "unit " << walked.units;
        if (!fastWalked || ::testing::Test::HasFailure())
            break;
        EXPECT_EQ(fast, plain) << "unit " << walked.units;
        EXPECT_EQ(fastDc, plainDc) << "unit " << walked.units;
        walked.end = plain;
    }
    return walked;
}

TEST(JpegHuffmanWalk, StopsWhereTheCodeByCodeWalkStopsFromEveryBit)
{
    const std::vector<Tables> shapes = tableShapes();
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (const auto* components : {&colour, &grey}) {
            SCOPED_TRACE(shapes[i].what);
            SCOPED_TRACE(components->size());
            const Scan scan = generate(tablesFrom(shapes, i), *components, 60, 7);
            const std::vector<std::uint8_t> bytes = scan.bits.bytes();
            const JpegBits bits(bytes);
            const auto walk = JpegUnitWalk::make(scan.layout);
            ASSERT_TRUE(walk);
            // From the true unit starts, every unit in turn, to the data's end.
            const InTurn walked = walkInTurn(scan, *walk, bits, 60);
            EXPECT_EQ(walked.units, 60);
            EXPECT_EQ(walked.end, scan.bits.size());
            // From every bit of the first few units, as the chunks of a walk begin, and of the last
            // few, where units end past the data.
            const std::uint64_t stretch = std::min<std::uint64_t>(3000, bits.size());
            EXPECT_GT(compareFromEveryBit(scan, *walk, bits, 0, stretch), 0);
            compareFromEveryBit(scan, *walk, bits, bits.size() - stretch, bits.size() + 1);
        }
}

TEST(JpegHuffmanWalk, ReadsEachBlocksDcAndAcCodesAsTheCodeByCodeWalk)
{
    const std::vector<Tables> shapes = tableShapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].what);
        const Scan scan = generate(tablesFrom(shapes, i), colour, 20, 11);
        const std::vector<std::uint8_t> bytes = scan.bits.bytes();
        const JpegBits bits(bytes);
        const auto walk = JpegUnitWalk::make(scan.layout);
        ASSERT_TRUE(walk);
        std::uint64_t at = 0;
        JpegUnitWalk::Predictors sums{};
        for (int block = 0; block < 20 * walk->blocksPerUnit(); ++block) {
            const int component = walk->componentOfBlock(block % walk->blocksPerUnit());
            int diff = 0;
            ASSERT_TRUE(walk->readDc(bits, at, component, diff));
            sums[static_cast<std::size_t>(component)] = wrappingSum(sums[static_cast<std::size_t>(component)], diff);
            ASSERT_TRUE(walk->skipAc(bits, at, component));
            if (block % walk->blocksPerUnit() == walk->blocksPerUnit() - 1) {
                std::uint64_t plain = 0;
                JpegUnitWalk::Predictors plainDc{};
                for (int unit = 0; unit <= block / walk->blocksPerUnit(); ++unit)
                    ASSERT_TRUE(plainWalkUnit(scan, bits, plain, plainDc));
                ASSERT_EQ(at, plain) << "block " << block;
                ASSERT_EQ(sums, plainDc) << "block " << block;
            }
        }
    }
}

TEST(JpegHuffmanWalk, RefusesDamagedBitsWhereTheCodeByCodeWalkDoes)
{
    const std::vector<Tables> shapes = tableShapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].what);
        Scan scan = generate(tablesFrom(shapes, i), colour, 30, 5);
        // No table has a code of sixteen 1-bits, so a run of 64 stops every walk that enters it, past
        // whatever code and extra bits it enters in; flipped bits make codes no table may have.
        scan.bits.insertOnes(scan.bits.size() / 2, 64);
        for (std::size_t bit = 101; bit < scan.bits.size(); bit += 997)
            scan.bits.flip(bit);
        const std::vector<std::uint8_t> bytes = scan.bits.bytes();
        const JpegBits bits(bytes);
        const auto walk = JpegUnitWalk::make(scan.layout);
        ASSERT_TRUE(walk);
        EXPECT_LT(walkInTurn(scan, *walk, bits, 30).units, 30) << "the walk met the damage";
        compareFromEveryBit(scan, *walk, bits, bits.size() / 2 - 1500, bits.size() / 2 + 1500);
    }
}

// Ten blocks a unit, and tables whose all-zero codes are the longest with the most extra bits: a
// unit begun in the last bits of the data runs on through the zero padding for far longer than the
// padding, and must be refused without reading past it (the sanitizer build sees such a read).
TEST(JpegHuffmanWalk, RefusesAUnitThatRunsOnPastTheDataWithinThePadding)
{
    JpegEntropyLayout layout;
    layout.scanComponents = {{5, 2, 0, 0}};
    layout.dcTables[0] = tableOf({{16, 15}, {16, 0}});
    layout.acTables[0] = tableOf({{16, 0x0A}, {16, 0x00}, {16, 0xF0}});
    const auto walk = JpegUnitWalk::make(layout);
    ASSERT_TRUE(walk);
    const std::vector<std::uint8_t> bytes(8 + JpegBits::padding, 0);
    const JpegBits bits(bytes);
    for (std::uint64_t start = 0; start <= bits.size(); ++start) {
        std::uint64_t at = start;
        JpegUnitWalk::Predictors dc{};
        EXPECT_FALSE(walk->walkUnit(bits, at, dc)) << "from bit " << start;
    }
}

}  // namespace
}  // namespace vizorel::test
