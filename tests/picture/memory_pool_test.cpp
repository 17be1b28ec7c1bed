// The pool of memory no picture holds: a block is kept whole and given to the next use it suits,
// by size; blocks of other sizes do not push it out; the bytes kept stay within the bound, the
// blocks given longest ago going first.

#include "picture/memory_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace vizorel::test {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

struct PoolCase {
    const char* name;
    std::vector<std::size_t> given;  // block sizes, in the order given
    std::size_t bound;               // kept at most, set before the blocks are given
    std::size_t asked;               // then one take of this many bytes
    int expected;                    // index into `given` of the block it gets; -1 for none
    std::size_t keptAfter;           // bytes kept after the take
};

class MemoryPoolTake : public testing::TestWithParam<PoolCase> {};

TEST_P(MemoryPoolTake, GivesTheBlockThatSuitsAndKeepsWithinTheBound)
{
    const PoolCase& c = GetParam();
    MemoryPool pool;
    pool.keepAtMost(c.bound);
    std::vector<const std::uint8_t*> blocks;
    for (const std::size_t size : c.given) {
        MemoryBlock block = MemoryBlock::allocate(size);
        blocks.push_back(block.data());
        pool.give(std::move(block));
    }
    const MemoryBlock taken = pool.take(c.asked);
    if (c.expected < 0)
        EXPECT_FALSE(taken);
    else
        EXPECT_EQ(taken.data(), blocks[static_cast<std::size_t>(c.expected)]);
    EXPECT_EQ(pool.keptBytes(), c.keptAfter);
}

const std::size_t photo = 72 * MiB;  // a 24 MP picture's pixels
const std::size_t file = 12 * MiB;   // its file
const std::size_t small = 64 * 1024;
const std::size_t unbounded = static_cast<std::size_t>(-1);

INSTANTIATE_TEST_SUITE_P(Cases, MemoryPoolTake, testing::Values(
    PoolCase{"a photo's pixels come back for the next photo", {photo}, unbounded, photo, 0, 0},
    PoolCase{"a small bitmap given after does not push the photo out", {photo, small}, unbounded, photo, 0, small},
    PoolCase{"pixels and file kept side by side, each for its own use", {photo, file}, unbounded, file, 1, photo},
    PoolCase{"a block over twice the size asked is not given", {photo}, unbounded, file, -1, photo},
    PoolCase{"a block too small is not given", {file}, unbounded, file + 1, -1, file},
    PoolCase{"of two that suit, the closer", {photo + 8 * MiB, photo}, unbounded, photo - MiB, 1, photo + 8 * MiB},
    PoolCase{"past the bound the block given longest ago goes", {photo, file, file}, photo, photo, -1, 2 * file},
    PoolCase{"a bound of nothing keeps nothing", {photo}, 0, photo, -1, 0}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(MemoryPool, ALowerBoundLetsGoAtOnceTheBlocksGivenFirst)
{
    MemoryPool pool;
    MemoryBlock first = MemoryBlock::allocate(file);
    MemoryBlock second = MemoryBlock::allocate(file);
    const std::uint8_t* kept = second.data();
    pool.give(std::move(first));
    pool.give(std::move(second));
    pool.keepAtMost(file);
    EXPECT_EQ(pool.keptBlocks(), 1u);
    EXPECT_EQ(pool.take(file).data(), kept);
    pool.clear();
    EXPECT_EQ(pool.keptBytes(), 0u);
}

TEST(MemoryPool, FreshMemoryLetsGoTheKeptBlocksOfAboutItsSizeThatDidNotSuit)
{
    MemoryPool pool;
    pool.give(MemoryBlock::allocate(photo));
    pool.give(MemoryBlock::allocate(file));
    const MemoryBlock fresh = pool.takeOrAllocate(file + 4 * MiB);
    ASSERT_TRUE(fresh);
    EXPECT_GE(fresh.capacity(), file + 4 * MiB);
    EXPECT_EQ(pool.keptBytes(), photo);  // the photo's pixels are of another size, and stay
}

TEST(MemoryPool, ThreadsThatGiveAndTakeAtOnceLoseNoBlock)
{
    MemoryPool pool;
    constexpr int rounds = 200;
    const auto churn = [&pool] {
        for (int i = 0; i < rounds; ++i) {
            MemoryBlock block = pool.takeOrAllocate(small);
            block.data()[0] = static_cast<std::uint8_t>(i);
            pool.give(std::move(block));
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    // Each thread held at most one block at a time: two at most were ever made.
    EXPECT_LE(pool.keptBlocks(), 2u);
    EXPECT_GE(pool.keptBlocks(), 1u);
}

}  // namespace
}  // namespace vizorel::test
