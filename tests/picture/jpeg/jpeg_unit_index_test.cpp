// The unit index of a JPEG without restart markers: the DC predictors at each unit row against the
// DC values libjpeg reads, the same rows however many chunks the walk is cut into, and what it
// refuses. Files made here, then patched byte by byte.

#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/band_pool.h"
#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_unit_index.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <cstdio>

namespace vizorel::test {
namespace {

using Refusal = JpegBandRefusal;

// Each component's DC value in the last unit before each unit row but the first, as libjpeg reads
// the coefficients: the predictor the row's first unit is coded against.
std::vector<std::array<int, 3>> dcBeforeRows(const Bytes& bytes, const JpegEntropyLayout& layout)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&info);
    std::vector<std::array<int, 3>> values;
    for (int row = 1; row < layout.unitRows; ++row) {
        std::array<int, 3> dc{};
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const int across = info.num_components == 1 ? 1 : component.h_samp_factor;
            const int down = info.num_components == 1 ? 1 : component.v_samp_factor;
            const auto blockRow = static_cast<JDIMENSION>(row * down - 1);
            JBLOCKARRAY blocks = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), coefficients[c], blockRow, 1, FALSE);
            dc[static_cast<std::size_t>(c)] = blocks[0][layout.unitsPerRow * across - 1][0];
        }
        values.push_back(dc);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return values;
}

Bytes greyFile(int width, int height)
{
    Encoding e;
    e.width = width;
    e.height = height;
    e.space = Encoding::Space::Grey;
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>((x * 7) ^ (y * 13))}; };
    return encodeJpeg(e);
}

std::optional<JpegUnitIndex> indexOf(const Bytes& bytes, BandPool* pool, int chunks, Refusal* refusal = nullptr)
{
    const JpegEntropyScan scan = scanJpegEntropy(bytes);
    if (!scan.layout)
        return std::nullopt;
    return JpegUnitIndex::build(bytes, *scan.layout, pool, chunks, BandPriority::Shown, refusal);
}

TEST(JpegUnitIndex, FindsEveryRowsPredictorsInAnyNumberOfChunks)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"4:2:0", restartJpeg(301, 250, 2, 2, 0)},
        {"4:2:2", restartJpeg(250, 131, 2, 1, 0)},
        {"4:4:4", restartJpeg(97, 203, 1, 1, 0)},
        {"4:4:0", restartJpeg(120, 77, 1, 2, 0)},
        {"greyscale", greyFile(333, 190)},
        {"one unit row", restartJpeg(500, 9, 2, 2, 0)},
    };
    BandPool pool(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegEntropyLayout layout = *scanJpegEntropy(c.bytes).layout;
        const auto serial = indexOf(c.bytes, nullptr, 1);
        ASSERT_TRUE(serial);
        const auto& rows = serial->rows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(layout.unitRows));
        EXPECT_EQ(rows.front().bit, 0u);
        EXPECT_EQ(rows.front().dc, (JpegUnitWalk::Predictors{}));
        const std::vector<std::array<int, 3>> expected = dcBeforeRows(c.bytes, layout);
        for (std::size_t row = 1; row < rows.size(); ++row) {
            EXPECT_LT(rows[row - 1].bit, rows[row].bit);
            EXPECT_EQ(rows[row].dc, expected[row - 1]) << "row " << row;
        }
        EXPECT_LE(serial->endBit(), serial->bits().size());
        EXPECT_GT(serial->endBit() + 8, serial->bits().size()) << "the walk ends in the data's last byte";
        // Chunks of a few hundred bits: most begin inside a unit, some inside a code.
        for (const int chunks : {2, 3, 8, 40}) {
            SCOPED_TRACE(chunks);
            const auto parallel = indexOf(c.bytes, &pool, chunks);
            ASSERT_TRUE(parallel);
            ASSERT_EQ(parallel->rows().size(), rows.size());
            for (std::size_t row = 0; row < rows.size(); ++row) {
                EXPECT_EQ(parallel->rows()[row].bit, rows[row].bit) << "row " << row;
                EXPECT_EQ(parallel->rows()[row].dc, rows[row].dc) << "row " << row;
            }
            EXPECT_EQ(parallel->endBit(), serial->endBit());
        }
    }
}

// Walked with the rows up to a view's end first: the rows of those chunks are known, with the
// chunks of the rest still to be walked, and the whole is the index a walk in one go finds.
TEST(JpegUnitIndexWalk, KnowsTheRowsUpToTheLeadFirstAndFindsTheSameIndex)
{
    const Bytes bytes = restartJpeg(301, 250, 2, 2, 0);
    const JpegEntropyLayout layout = *scanJpegEntropy(bytes).layout;
    const auto whole = indexOf(bytes, nullptr, 1);
    ASSERT_TRUE(whole);
    BandPool pool(3);
    for (const bool onPool : {false, true})
        for (const int chunks : {2, 3, 8})
            for (const int leadRows : {1, layout.unitRows / 3, layout.unitRows / 2}) {
                SCOPED_TRACE(testing::Message() << (onPool ? "on the pool, " : "here, ") << chunks << " chunks, lead of " << leadRows);
                const std::unique_ptr<JpegUnitIndexWalk> walk = JpegUnitIndexWalk::make(bytes, layout, chunks, leadRows);
                ASSERT_TRUE(walk);
                const std::vector<std::uint64_t> starts = walk->chunkStarts();
                ASSERT_LT(walk->leadChunks(), starts.size()) << "nothing left for after the lead";
                EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
                std::mutex mutex;
                std::vector<int> known;
                // Told without the pool on this thread, in the order the jobs run: there the rows
                // up to the lead are known while the walk has not ended.
                int knownWhenLeadKnown = -1;
                walk->start(onPool ? &pool : nullptr, BandPriority::Shown, nullptr, [&] {
                    const std::lock_guard lock(mutex);
                    const int rows = walk->rowsKnown();
                    known.push_back(rows);
                    if (knownWhenLeadKnown < 0 && rows > leadRows && walk->state() == JpegUnitIndexWalk::State::Walking)
                        knownWhenLeadKnown = rows;
                });
                walk->waitForEnd();
                ASSERT_EQ(walk->state(), JpegUnitIndexWalk::State::Complete);
                EXPECT_EQ(walk->refusal(), Refusal::None);
                EXPECT_EQ(walk->rowsKnown(), layout.unitRows);
                if (!onPool) {
                    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
                    EXPECT_GT(knownWhenLeadKnown, leadRows) << "the rows of the lead were known only at the end";
                    EXPECT_LT(knownWhenLeadKnown, layout.unitRows);
                }
                const JpegUnitIndex& index = *walk->index();
                for (std::size_t row = 0; row < whole->rows().size(); ++row) {
                    EXPECT_EQ(index.rows()[row].bit, whole->rows()[row].bit) << "row " << row;
                    EXPECT_EQ(index.rows()[row].dc, whole->rows()[row].dc) << "row " << row;
                    EXPECT_EQ(index.rows()[row].cuttable, whole->rows()[row].cuttable) << "row " << row;
                }
                EXPECT_EQ(index.endBit(), whole->endBit());
            }
}

// A stop ends the walk at its next job, with the rows known so far and no more.
TEST(JpegUnitIndexWalk, AStopEndsTheWalkAtItsNextJob)
{
    const Bytes bytes = restartJpeg(301, 250, 2, 2, 0);
    const JpegEntropyLayout layout = *scanJpegEntropy(bytes).layout;
    for (const bool stopAtOnce : {true, false}) {
        SCOPED_TRACE(stopAtOnce ? "stopped before it began" : "stopped at its first notice");
        const std::unique_ptr<JpegUnitIndexWalk> walk = JpegUnitIndexWalk::make(bytes, layout, 8, 0);
        ASSERT_TRUE(walk);
        std::atomic<bool> stop{stopAtOnce};
        int notices = 0;
        walk->start(nullptr, BandPriority::Shown, &stop, [&] {
            ++notices;
            stop = true;
        });
        EXPECT_EQ(walk->state(), JpegUnitIndexWalk::State::Stopped);
        EXPECT_LT(walk->rowsKnown(), layout.unitRows);
        EXPECT_GT(notices, 0) << "the owner was never told";
    }
}

void expectSameRows(const JpegUnitIndex& index, const JpegUnitIndex& whole, int rows)
{
    for (std::size_t row = 0; row < static_cast<std::size_t>(rows); ++row) {
        EXPECT_EQ(index.rows()[row].bit, whole.rows()[row].bit) << "row " << row;
        EXPECT_EQ(index.rows()[row].dc, whole.rows()[row].dc) << "row " << row;
        EXPECT_EQ(index.rows()[row].cuttable, whole.rows()[row].cuttable) << "row " << row;
    }
}

// Its bytes counted on the pool and made ready by the chunks' jobs, in data of many blocks: chunks
// of a few hundred bits, whose walks on pass whole chunks, with the rest of the chunks after the
// lead not handed out while the lead's walks on read into them, and chunks of a few blocks walked
// in steps. The same index as one walk, with the jobs run here in the order posted and on pools of
// 1, 2 and 8 threads.
TEST(JpegUnitIndexWalk, ChunksMakeTheirOwnBytesReadyAndWalksOnTheBytesTheyPass)
{
    const Bytes bytes = restartJpeg(1200, 900, 2, 2, 0);
    const JpegEntropyLayout layout = *scanJpegEntropy(bytes).layout;
    const JpegEntropyLayout::Interval data = layout.intervals.front();
    ASSERT_GT(data.end - data.begin, 8 * JpegUnstuffing::blockBytesFor(data.end - data.begin)) << "too few blocks to make ready apart";
    const auto whole = indexOf(bytes, nullptr, 1);
    ASSERT_TRUE(whole);
    BandPool counting(8);
    for (const int threads : {1, 2, 8}) {
        BandPool pool(threads);
        for (const bool onPool : {false, true})
            for (const int chunks : {3, 8, 600})
                for (const int leadRows : {0, 5, layout.unitRows / 2}) {
                    SCOPED_TRACE(testing::Message() << (onPool ? "on a pool of " : "here, counted on a pool of ") << threads << ", "
                                                    << chunks << " chunks, lead of " << leadRows);
                    const std::unique_ptr<JpegUnitIndexWalk> walk =
                        JpegUnitIndexWalk::make(bytes, layout, chunks, leadRows, nullptr, onPool ? &pool : &counting);
                    ASSERT_TRUE(walk);
                    walk->start(onPool ? &pool : nullptr, BandPriority::Shown, nullptr, {});
                    walk->waitForEnd();
                    ASSERT_EQ(walk->state(), JpegUnitIndexWalk::State::Complete);
                    expectSameRows(*walk->index(), *whole, layout.unitRows);
                    EXPECT_EQ(walk->index()->endBit(), whole->endBit());
                }
    }
}

// Stopped while its chunks are walked on the pool, some in the middle of their steps: the walk
// ends, and the rows it knew are the rows of the whole index.
TEST(JpegUnitIndexWalk, AStoppedWalkOnThePoolKeepsTheRowsItKnew)
{
    const Bytes bytes = restartJpeg(1200, 900, 2, 2, 0);
    const JpegEntropyLayout layout = *scanJpegEntropy(bytes).layout;
    const auto whole = indexOf(bytes, nullptr, 1);
    ASSERT_TRUE(whole);
    for (const int threads : {2, 8})
        for (const int leadRows : {0, layout.unitRows / 3}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, lead of " << leadRows);
            BandPool pool(threads);
            const std::unique_ptr<JpegUnitIndexWalk> walk = JpegUnitIndexWalk::make(bytes, layout, 2, leadRows, nullptr, &pool);
            ASSERT_TRUE(walk);
            std::atomic<bool> stop{false};
            walk->start(&pool, BandPriority::Shown, &stop, [&stop] { stop = true; });
            walk->waitForEnd();
            EXPECT_EQ(walk->state(), JpegUnitIndexWalk::State::Stopped);
            EXPECT_LT(walk->rowsKnown(), layout.unitRows);
            expectSameRows(*walk->index(), *whole, walk->rowsKnown());
        }
}

Bytes withData(Bytes bytes, const std::function<void(Bytes&, std::size_t begin, std::size_t end)>& change)
{
    const JpegEntropyLayout::Interval data = scanJpegEntropy(bytes).layout->intervals.front();
    change(bytes, data.begin, data.end);
    return bytes;
}

// The scan header's table numbers of its second component set to 3, which no segment defines.
Bytes withUndefinedTable(Bytes bytes)
{
    const std::size_t sos = findMarker(bytes, 0xDA);
    bytes[sos + 2 + 2 + 1 + 2 + 1] = 0x33;
    return bytes;
}

TEST(JpegUnitIndex, RefusesDataTheTrueWalkCannotEndWith)
{
    const Bytes good = restartJpeg(300, 200, 2, 2, 0);
    struct Case {
        const char* what;
        Bytes bytes;
        Refusal refusal;
    };
    const Case cases[] = {
        {"a run of 1-bits no code begins", withData(good, [](Bytes& b, std::size_t begin, std::size_t end) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>((begin + end) / 2), {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00});
         }), Refusal::DamagedData},
        {"a run of 1-bits before the first unit", withData(good, [](Bytes& b, std::size_t begin, std::size_t) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(begin), {0xFF, 0x00, 0xFF, 0x00});
         }), Refusal::DamagedData},
        {"the data cut short", withData(good, [](Bytes& b, std::size_t begin, std::size_t end) {
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin + (end - begin) * 2 / 3), b.begin() + static_cast<std::ptrdiff_t>(end));
         }), Refusal::DamagedData},
        {"bytes after the last unit", withData(good, [](Bytes& b, std::size_t, std::size_t end) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), 12, 0x55);
         }), Refusal::DamagedData},
        {"one byte after the last unit", withData(good, [](Bytes& b, std::size_t, std::size_t end) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), 1, 0x00);
         }), Refusal::DamagedData},
        {"the data twice over: later chunks meet beyond the last unit", withData(good, [](Bytes& b, std::size_t begin, std::size_t end) {
             const Bytes data(b.begin() + static_cast<std::ptrdiff_t>(begin), b.begin() + static_cast<std::ptrdiff_t>(end));
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), data.begin(), data.end());
         }), Refusal::DamagedData},
        {"a table the scan names is not defined", withUndefinedTable(good), Refusal::HuffmanTable},
    };
    BandPool pool(3);
    for (const Case& c : cases)
        for (const int chunks : {1, 2, 3, 16}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << chunks << " chunks");
            Refusal refusal = Refusal::None;
            EXPECT_FALSE(indexOf(c.bytes, &pool, chunks, &refusal));
            EXPECT_EQ(refusal, c.refusal);
        }
    EXPECT_TRUE(indexOf(good, &pool, 3)) << "the file every case patches";
}

TEST(JpegUnitIndex, ATableLibjpegRefusesIsRefused)
{
    struct Case {
        const char* what;
        JpegHuffmanTable stored;
        bool dc;
        bool taken;
    };
    const auto table = [](std::vector<std::pair<int, int>> lengths, std::vector<std::uint8_t> symbols) {
        JpegHuffmanTable s;
        for (const auto& [length, count] : lengths)
            s.counts[static_cast<std::size_t>(length - 1)] = static_cast<std::uint8_t>(count);
        s.symbols = std::move(symbols);
        return s;
    };
    const Case cases[] = {
        {"two codes of one bit: the second is all ones", table({{1, 2}}, {0, 1}), true, false},
        {"one code of one bit, two of two", table({{1, 1}, {2, 2}}, {0, 1, 2}), true, false},
        {"three codes of one bit", table({{1, 3}}, {0, 1, 2}), true, false},
        {"a full row of short codes past the end", table({{2, 4}, {3, 200}}, std::vector<std::uint8_t>(204, 1)), false, false},
        {"a prefix code", table({{1, 1}, {2, 1}}, {0, 1}), true, true},
        {"a DC size above 15", table({{2, 1}}, {16}), true, false},
        {"the same symbol for AC", table({{2, 1}}, {16}), false, true},
        {"more symbols than counts", table({{2, 1}}, {1, 2}), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegHuffmanCode::make(c.stored, c.dc).has_value(), c.taken) << c.what;
}

TEST(JpegUnitIndex, WritesEachDcValueWithItsSizesCode)
{
    // Sizes 0 to 11 with the lengths of libjpeg's standard luminance DC table.
    JpegHuffmanTable dc;
    dc.counts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    dc.symbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const auto table = JpegHuffmanCode::make(dc, true);
    ASSERT_TRUE(table);
    struct Case {
        int symbol;
        std::uint32_t code;
        int length;
    };
    const Case cases[] = {{0, 0b00, 2}, {1, 0b010, 3}, {5, 0b110, 3}, {6, 0b1110, 4}, {11, 0b111111110, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(table->codeOf(c.symbol), std::make_pair(c.code, c.length)) << c.symbol;
        const JpegHuffmanCode::Symbol found = table->find(std::uint64_t{c.code} << (64 - c.length));
        EXPECT_EQ(found.length, c.length);
        EXPECT_EQ(found.symbol, c.symbol);
    }
    EXPECT_EQ(table->find(~std::uint64_t{0}).length, 0) << "no code is all ones";
}

}  // namespace
}  // namespace vizorel::test
