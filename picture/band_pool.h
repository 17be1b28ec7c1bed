#pragma once
// A small pool of threads for the bands of a picture, sized to the machine. Jobs of the picture
// shown run before any of a picture decoded ahead, each kind in the order posted; a job that has
// begun runs to its end. The pool runs what is left before its threads end.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vizorel {

enum class BandPriority { Shown, Ahead };

class BandPool {
public:
    // The processors this process may run on (taskset counts), at most 8.
    static int defaultThreadCount();

    explicit BandPool(int threads = defaultThreadCount());
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()); }
    // `job` must not throw, nor wait for a job posted after it.
    void post(std::function<void()> job, BandPriority priority = BandPriority::Shown);
    // Jobs posted and not begun.
    std::size_t waiting() const;
    // Jobs that have run to their end.
    std::size_t finished() const { return finished_.load(std::memory_order_relaxed); }

private:
    void work(const std::stop_token& stop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> shown_;
    std::deque<std::function<void()>> ahead_;
    std::atomic<std::size_t> finished_{0};
    std::vector<std::jthread> workers_;  // last: they end before what they use
};

}  // namespace vizorel
