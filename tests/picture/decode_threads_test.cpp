// The decoding threads: work of the picture shown runs before work ahead, in the order posted
// within one priority; each ending runs on the thread that made them, after its work, with what
// that work wrote; an ending that raises goes to the failure door and the others still run; at the
// end, work not started is dropped and no ending runs.

#include "picture/decode_threads.h"

#include "picture/decode_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vizorel::test {
namespace {

// Holds the decoding thread in its first piece of work until opened, so that what is posted
// meanwhile waits.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

struct OrderCase {
    const char* name;
    std::vector<DecodePriority> posted;  // after the piece that holds the thread
    std::vector<int> order;              // the pieces' indexes in the order they run
};

class DecodeThreadsOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(DecodeThreadsOrder, RunsTheShownFirstThenInTheOrderPosted)
{
    const OrderCase& c = GetParam();
    Gate gate;
    std::vector<int> ran;  // written on the decoding thread only
    std::vector<int> ended;
    DecodeThreads threads([](std::exception_ptr) {});
    threads.post(DecodePriority::Ahead, [&gate] { gate.wait(); }, [] {});
    gate.waitUntilEntered();
    for (std::size_t i = 0; i < c.posted.size(); ++i) {
        const int index = static_cast<int>(i);
        threads.post(c.posted[i], [&ran, index] { ran.push_back(index); }, [&ended, index] { ended.push_back(index); });
    }
    gate.open();
    ASSERT_TRUE(waitFor([&] { return ended.size() == c.posted.size(); }));
    EXPECT_EQ(ended, c.order);
    EXPECT_EQ(ran, c.order);  // read after the endings: ordered by the hand-off
}

using P = DecodePriority;
INSTANTIATE_TEST_SUITE_P(Cases, DecodeThreadsOrder, testing::Values(
    OrderCase{"AheadInTheOrderPosted", {P::Ahead, P::Ahead, P::Ahead}, {0, 1, 2}},
    OrderCase{"TheShownBeforeAheadPostedEarlier", {P::Ahead, P::Ahead, P::Shown}, {2, 0, 1}},
    OrderCase{"TwoShownInTheirOrderThenAhead", {P::Ahead, P::Shown, P::Ahead, P::Shown}, {1, 3, 0, 2}},
    OrderCase{"NothingPosted", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeThreads, EndingsRunOnTheThreadThatMadeThemWithWhatTheWorkWrote)
{
    constexpr int buffers = 32;
    constexpr std::size_t size = 64 * 1024;
    std::vector<std::vector<unsigned>> filled(buffers);
    std::vector<unsigned> sums;
    std::vector<std::thread::id> endingThreads;
    std::thread::id workThread;
    DecodeThreads threads([](std::exception_ptr) {});
    for (int b = 0; b < buffers; ++b) {
        threads.post(DecodePriority::Ahead, [&, b] {
            workThread = std::this_thread::get_id();
            filled[static_cast<std::size_t>(b)].assign(size, static_cast<unsigned>(b));
        }, [&, b] {
            endingThreads.push_back(std::this_thread::get_id());
            const auto& buffer = filled[static_cast<std::size_t>(b)];
            sums.push_back(std::accumulate(buffer.begin(), buffer.end(), 0u));
        });
    }
    ASSERT_TRUE(waitFor([&] { return sums.size() == buffers; }));
    for (int b = 0; b < buffers; ++b)
        EXPECT_EQ(sums[static_cast<std::size_t>(b)], static_cast<unsigned>(b) * size);
    for (const std::thread::id id : endingThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST(DecodeThreads, AnEndingThatRaisesGoesToTheDoorAndTheNextEndingsStillRun)
{
    std::vector<std::string> failures;
    int ended = 0;
    DecodeThreads threads([&failures](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            failures.emplace_back(e.what());
        }
    });
    threads.post(DecodePriority::Ahead, [] {}, [] { throw std::runtime_error("ending"); });
    threads.post(DecodePriority::Ahead, [] {}, [&ended] { ++ended; });
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_EQ(failures, std::vector<std::string>{"ending"});
}

TEST(DecodeThreads, TheirEndDropsWorkNotStartedWaitsForThePieceRunningAndRunsNoEnding)
{
    Gate gate;
    std::atomic<bool> runningFinished{false};
    std::atomic<int> laterRan{0};
    int ended = 0;
    {
        // Opens the gate once the end below has begun, so that the end has to wait for it.
        std::jthread opener([&gate] {
            gate.waitUntilEntered();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open();
        });
        DecodeThreads threads([](std::exception_ptr) {});
        threads.post(DecodePriority::Shown, [&] {
            gate.wait();
            runningFinished.store(true);
        }, [&ended] { ++ended; });
        gate.waitUntilEntered();
        for (int i = 0; i < 3; ++i)
            threads.post(DecodePriority::Ahead, [&laterRan] { ++laterRan; }, [&ended] { ++ended; });
    }
    EXPECT_TRUE(runningFinished.load());
    EXPECT_EQ(laterRan.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace vizorel::test
