// The pool the bands of a picture run on: how many threads, and in what order its jobs run.

#include "picture/band_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace vizorel::test {
namespace {

// Posts jobs to BandPool and judges it by what they leave in locals of the test. Those locals are
// declared before the pool, and each pool lives in an inner block, so its destructor has run the
// remaining jobs before the results are read. The last test compares the default thread count with
// the process's own CPU affinity.
TEST(BandPool, RunsEveryJobOnNoMoreThreadsThanItHas)
{
    std::atomic<int> running{0}, most{0}, done{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
        BandPool pool(3);
        EXPECT_EQ(pool.threadCount(), 3);
        for (int i = 0; i < 60; ++i)
            pool.post([&] {
                const int now = ++running;
                int seen = most.load();
                // A failed exchange reloads `seen` with the current maximum, so the loop ends once
                // this job has stored `now` or another has stored at least as much.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                std::this_thread::yield();
                --running;
                ++done;
            });
    }  // the pool runs what is left before its threads end
    EXPECT_EQ(done.load(), 60);
    EXPECT_LE(most.load(), 3);
    EXPECT_LE(threads.size(), 3u);
}

TEST(BandPool, RunsThePictureShownBeforeWhatIsDecodedAhead)
{
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<bool> gateOpen{false};
    {
        BandPool pool(1);
        // Holds the only thread until all four notes are queued; otherwise "ahead 1" could run
        // before "shown 1" was posted.
        pool.post([&gateOpen] {
            while (!gateOpen)
                std::this_thread::yield();
        });
        const auto note = [&](std::string what) {
            return [&mutex, &order, what] {
                const std::lock_guard lock(mutex);
                order.push_back(what);
            };
        };
        pool.post(note("ahead 1"), BandPriority::Ahead);
        pool.post(note("shown 1"));
        pool.post(note("ahead 2"), BandPriority::Ahead);
        pool.post(note("shown 2"), BandPriority::Shown);
        gateOpen = true;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"shown 1", "shown 2", "ahead 1", "ahead 2"}));
}

TEST(BandPool, IsSizedToTheCoresItMayUseAtMostEight)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(BandPool::defaultThreadCount(), std::clamp(CPU_COUNT(&allowed), 1, 8));
    // A request for no threads still gives one.
    EXPECT_EQ(BandPool(0).threadCount(), 1);
}

}  // namespace
}  // namespace vizorel::test
