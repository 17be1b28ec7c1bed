// The stuffed zeros taken out on a pool's threads against the same on one thread and against a plain
// byte-by-byte form written here: data with 0xFF00 pairs at and around every piece's edge and
// every place of the sixteen-byte reads, none, nothing but pairs, and runs of 0xFF bytes a
// damaged file may hold, of sizes from nothing to a few pieces, on pools of 1, 2, 3 and 8 threads.
// And the same made ready a block at a time by several threads at once.

#include "picture/band_pool.h"
#include "picture/jpeg_huffman_walk.h"
#include "picture/jpeg_unstuffing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vizorel::test {
namespace {

// Each 0xFF keeps its place and leaves out the byte after it.
std::vector<std::uint8_t> plainUnstuffed(const std::vector<std::uint8_t>& file, std::size_t begin, std::size_t end)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = begin; at < end; ++at) {
        bytes.push_back(file[at]);
        if (file[at] == 0xFF)
            ++at;
    }
    bytes.resize(bytes.size() + JpegBits::padding, 0);
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const JpegUnstuffedBytes& bytes)
{
    return {bytes.span().begin(), bytes.span().end()};
}

constexpr std::size_t before = 5;  // file bytes ahead of the data, and markers after it

// `size` data bytes without 0xFF between a head and an end marker; `mark` then writes into them.
std::vector<std::uint8_t> fileOf(std::size_t size, std::size_t pieces, unsigned seed,
                                 const std::function<void(std::vector<std::uint8_t>&, std::size_t edge)>& mark)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> file(before + size + 2);
    for (std::uint8_t& byte : file)
        byte = static_cast<std::uint8_t>(random() % 0xFF);
    file[before + size] = 0xFF;
    file[before + size + 1] = 0xD9;
    // The edges as an even cut makes them, each a place to mark around.
    for (std::size_t i = 1; i < pieces; ++i)
        mark(file, before + size * i / pieces);
    return file;
}

void pairAt(std::vector<std::uint8_t>& file, std::size_t at, std::size_t end)
{
    if (at >= before && at + 1 < end) {
        file[at] = 0xFF;
        file[at + 1] = 0x00;
    }
}

struct Data {
    std::string what;
    std::function<void(std::vector<std::uint8_t>&, std::size_t size, std::size_t edge)> mark;
    bool everywhere = false;  // the mark is made once over the whole data, not at the edges
};

TEST(JpegUnstuffing, OnThePoolTheSameBytesAsOnOneThread)
{
    std::vector<Data> cases{{"no stuffed zero", [](auto&, std::size_t, std::size_t) {}}};
    for (const int offset : {-3, -2, -1, 0, 1, 2})
        cases.push_back({"a pair " + std::to_string(offset) + " from each edge",
                         [offset](std::vector<std::uint8_t>& file, std::size_t size, std::size_t edge) {
                             pairAt(file, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edge) + offset), before + size);
                         }});
    cases.push_back({"pairs from 3 before each edge to 3 after",
                     [](std::vector<std::uint8_t>& file, std::size_t size, std::size_t edge) {
                         for (std::size_t at = edge - 3; at < edge + 4; at += 2)
                             pairAt(file, at, before + size);
                     }});
    cases.push_back({"nothing but pairs",
                     [](std::vector<std::uint8_t>& file, std::size_t size, std::size_t) {
                         for (std::size_t at = before; at + 1 < before + size; at += 2)
                             pairAt(file, at, before + size);
                     },
                     true});
    for (const std::size_t run : {1, 2, 3, 4, 7})
        cases.push_back({"a run of " + std::to_string(run) + " 0xFF bytes ending at each edge",
                         [run](std::vector<std::uint8_t>& file, std::size_t size, std::size_t edge) {
                             for (std::size_t at = edge >= run ? edge - run : 0; at < edge && at < before + size; ++at)
                                 if (at >= before)
                                     file[at] = 0xFF;
                         }});
    cases.push_back({"nothing but 0xFF bytes",
                     [](std::vector<std::uint8_t>& file, std::size_t size, std::size_t) {
                         std::fill(file.begin() + before, file.begin() + static_cast<std::ptrdiff_t>(before + size), 0xFF);
                     },
                     true});

    for (const int threads : {1, 2, 8}) {
        BandPool pool(threads);
        const auto pieces = static_cast<std::size_t>(threads);
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, pieces - 1, pieces,
                                       pieces + 1, 2 * pieces + 1, 3 * pieces, 64 * pieces + 5, std::size_t{10007}})
            for (const Data& data : cases) {
                const auto mark = [&data, size](std::vector<std::uint8_t>& file, std::size_t edge) {
                    if (!data.everywhere)
                        data.mark(file, size, edge);
                };
                std::vector<std::uint8_t> file = fileOf(size, pieces, static_cast<unsigned>(size), mark);
                if (data.everywhere)
                    data.mark(file, size, 0);
                SCOPED_TRACE(data.what + ", " + std::to_string(size) + " bytes on " + std::to_string(threads) + " threads");
                const std::vector<std::uint8_t> expected = plainUnstuffed(file, before, before + size);
                ASSERT_EQ(bytesOf(unstuffedEntropy(file, before, before + size)), expected);
                ASSERT_EQ(bytesOf(unstuffedEntropy(file, before, before + size, &pool, BandPriority::Ahead)), expected);
            }
    }
}

// The data read sixteen bytes at a time: an 0xFF and its stuffed zero at every place of the first
// and the last reads and across their edges, pairs at every spacing, and runs of 0xFF bytes, in
// data of lengths around those reads, on this thread and cut into pieces on a pool.
TEST(JpegUnstuffing, PairsAtEveryPlaceOfTheSixteenByteReads)
{
    struct Marked {
        std::string what;
        std::function<void(std::vector<std::uint8_t>&, std::size_t size)> mark;
    };
    std::vector<Marked> cases;
    for (std::size_t place = 0; place < 70; ++place)
        cases.push_back({"a pair at " + std::to_string(place), [place](std::vector<std::uint8_t>& file, std::size_t size) {
                             pairAt(file, before + place, before + size);
                         }});
    for (std::size_t back = 2; back < 70; ++back)
        cases.push_back({"a pair " + std::to_string(back) + " from the end", [back](std::vector<std::uint8_t>& file, std::size_t size) {
                             if (back <= size)
                                 pairAt(file, before + size - back, before + size);
                         }});
    for (std::size_t spacing = 2; spacing < 20; ++spacing)
        cases.push_back({"a pair every " + std::to_string(spacing) + " bytes", [spacing](std::vector<std::uint8_t>& file, std::size_t size) {
                             for (std::size_t at = before; at + 1 < before + size; at += spacing)
                                 pairAt(file, at, before + size);
                         }});
    for (const std::size_t run : {1, 2, 3, 16, 17, 33})
        for (const std::size_t place : {0, 7, 15, 16, 31})
            cases.push_back({"a run of " + std::to_string(run) + " 0xFF bytes at " + std::to_string(place),
                             [run, place](std::vector<std::uint8_t>& file, std::size_t size) {
                                 for (std::size_t at = place; at < place + run && at < size; ++at)
                                     file[before + at] = 0xFF;
                             }});
    BandPool pool(3);
    for (const std::size_t size : {15, 16, 31, 32, 33, 47, 48, 49, 64, 65, 100, 257})
        for (const Marked& marked : cases) {
            std::vector<std::uint8_t> file = fileOf(size, 1, static_cast<unsigned>(size), [](auto&, std::size_t) {});
            marked.mark(file, size);
            SCOPED_TRACE(marked.what + " in " + std::to_string(size) + " bytes");
            const std::vector<std::uint8_t> expected = plainUnstuffed(file, before, before + size);
            ASSERT_EQ(bytesOf(unstuffedEntropy(file, before, before + size)), expected);
            ASSERT_EQ(bytesOf(unstuffedEntropy(file, before, before + size, &pool)), expected);
        }
}

// The cut the pool's form makes: in order, from the data's first byte to its end, and never at a
// byte an 0xFF leaves out, also where 0xFF bytes are all there is.
TEST(JpegUnstuffing, PiecesBeginAtKeptBytes)
{
    for (const std::size_t size : {0, 1, 9, 16, 17})
        for (const std::uint8_t fill : {0x12, 0xFF}) {
            SCOPED_TRACE(std::to_string(size) + " bytes of " + std::to_string(fill));
            std::vector<std::uint8_t> file(before + size, fill);
            const std::vector<std::size_t> cuts = unstuffingCuts(file, before, before + size, 8);
            ASSERT_EQ(cuts.size(), 9U);
            EXPECT_EQ(cuts.front(), before);
            EXPECT_EQ(cuts.back(), before + size);
            for (std::size_t i = 1; i < cuts.size(); ++i) {
                EXPECT_LE(cuts[i - 1], cuts[i]);
                if (fill == 0xFF && cuts[i] < before + size) {
                    EXPECT_EQ((cuts[i] - before) % 2, 0U) << "piece " << i << " begins at a left-out byte";
                }
            }
        }
}

// Counted on the pool, then made ready block by block by four threads at once, each over its own
// ranges in its own order, overlapping the others': the bytes of a copy at once, with 0xFF00
// pairs at and around every block's edge, runs of 0xFF bytes across the edges and anywhere.
TEST(JpegUnstuffing, ReadyBlockByBlockFromSeveralThreadsTheSameBytesAsAtOnce)
{
    std::vector<Data> cases{{"no stuffed zero", [](auto&, std::size_t, std::size_t) {}}};
    for (const int offset : {-2, -1, 0, 1})
        cases.push_back({"a pair " + std::to_string(offset) + " from each edge",
                         [offset](std::vector<std::uint8_t>& file, std::size_t size, std::size_t edge) {
                             pairAt(file, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edge) + offset), before + size);
                         }});
    for (const std::size_t run : {1, 2, 3, 6, 7})
        cases.push_back({"a run of " + std::to_string(run) + " 0xFF bytes across each edge",
                         [run](std::vector<std::uint8_t>& file, std::size_t size, std::size_t edge) {
                             for (std::size_t at = edge - run / 2; at < edge - run / 2 + run && at < before + size; ++at)
                                 file[at] = 0xFF;
                         }});
    cases.push_back({"nothing but pairs",
                     [](std::vector<std::uint8_t>& file, std::size_t size, std::size_t) {
                         for (std::size_t at = before; at + 1 < before + size; at += 2)
                             pairAt(file, at, before + size);
                     },
                     true});
    cases.push_back({"nothing but 0xFF bytes",
                     [](std::vector<std::uint8_t>& file, std::size_t size, std::size_t) {
                         std::fill(file.begin() + before, file.begin() + static_cast<std::ptrdiff_t>(before + size), 0xFF);
                     },
                     true});
    // The count takes 64 bytes at a time: pairs and runs at every place of them.
    cases.push_back({"a third of the bytes 0xFF, in runs anywhere",
                     [](std::vector<std::uint8_t>& file, std::size_t size, std::size_t) {
                         std::mt19937 random(7);
                         for (std::size_t at = before; at < before + size; ++at)
                             if (random() % 3 == 0)
                                 file[at] = 0xFF;
                     },
                     true});
    constexpr std::size_t most = std::size_t{32} * 1024;
    ASSERT_EQ(JpegUnstuffing::blockBytesFor(100 * most), most);
    for (const int threads : {1, 2, 8}) {
        BandPool pool(threads);
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{4099},
                                       3 * most + 17, 64 * most + 1})
            for (const Data& data : cases) {
                const std::size_t block = JpegUnstuffing::blockBytesFor(size);
                const std::size_t blocks = std::max<std::size_t>((size + block - 1) / block, 1);
                std::vector<std::uint8_t> file = fileOf(size, blocks, static_cast<unsigned>(size), [&data, size](auto& f, std::size_t edge) {
                    if (!data.everywhere)
                        data.mark(f, size, edge);
                });
                if (data.everywhere)
                    data.mark(file, size, 0);
                SCOPED_TRACE(data.what + ", " + std::to_string(size) + " bytes counted on " + std::to_string(threads) + " threads");
                const std::vector<std::uint8_t> expected = plainUnstuffed(file, before, before + size);
                JpegUnstuffing unstuffing(file, before, before + size, &pool, BandPriority::Ahead);
                ASSERT_EQ(unstuffing.size(), expected.size() - JpegBits::padding);
                const JpegUnstuffedBytes bytes = unstuffing.takeBytes();
                const std::size_t n = unstuffing.size();
                {
                    std::vector<std::jthread> readers;
                    readers.emplace_back([&unstuffing, n] {
                        for (std::size_t at = n; at > 0; at -= std::min<std::size_t>(at, 1000))
                            unstuffing.ready(at - std::min<std::size_t>(at, 1000), at);
                    });
                    readers.emplace_back([&unstuffing, n] {
                        for (std::size_t at = 0; at < n; at += 777)
                            unstuffing.ready(at, at + 777);
                    });
                    readers.emplace_back([&unstuffing, n] { unstuffing.ready(n / 3, 2 * n / 3 + 1); });
                    readers.emplace_back([&unstuffing, n] { unstuffing.ready(0, n); });
                }
                ASSERT_EQ(bytesOf(bytes), expected);
            }
    }
}

}  // namespace
}  // namespace vizorel::test
