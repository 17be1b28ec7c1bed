/*
 * Runs posted jobs on worker threads that share two queues and one mutex. post() queues a job and
 * wakes a worker; work() sleeps until either queue has something, takes one job under the lock and
 * runs it with the lock released, so running jobs don't hold up posting.
 */
#include "picture/band_pool.h"

#include <algorithm>

#include <sched.h>

namespace vizorel {

int BandPool::defaultThreadCount()
{
    constexpr int most = 8;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    // hardware_concurrency() may answer 0 as well; the clamp then still gives one thread.
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, most);
}

BandPool::BandPool(int threads)
{
    const int count = std::max(threads, 1);
    workers_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
}

BandPool::~BandPool()
{
    for (std::jthread& worker : workers_)
        worker.request_stop();
    wake_.notify_all();
    workers_.clear();  // joins
}

void BandPool::post(std::function<void()> job, BandPriority priority)
{
    {
        const std::lock_guard lock(mutex_);
        (priority == BandPriority::Shown ? shown_ : ahead_).push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t BandPool::waiting() const
{
    const std::lock_guard lock(mutex_);
    return shown_.size() + ahead_.size();
}

void BandPool::work(const std::stop_token& stop)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !shown_.empty() || !ahead_.empty(); });
            // A stop request ends the wait even with jobs queued; the worker keeps taking them and
            // returns once both queues are empty.
            std::deque<std::function<void()>>& jobs = shown_.empty() ? ahead_ : shown_;
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
        finished_.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace vizorel
