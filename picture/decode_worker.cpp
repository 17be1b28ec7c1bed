/*
 * Pairs one thread with two queues under one mutex: work goes out through waiting_, and its ending
 * comes back through endings_. A condition variable wakes the thread; an eventfd watched by a
 * QSocketNotifier wakes the event loop.
 */
#include "picture/decode_worker.h"

#include <QSocketNotifier>

#include <cstdint>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace vizorel {

DecodeWorker::DecodeWorker() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!wake_)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    notifier_ = std::make_unique<QSocketNotifier>(wake_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { runEndings(); });
    // Started last, because runWork() uses the other members at once.
    thread_ = std::thread([this] { runWork(); });
}

DecodeWorker::~DecodeWorker()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        waiting_.clear();
    }
    posted_.notify_one();
    thread_.join();
}

void DecodeWorker::post(std::function<void()> work, std::function<void()> ending)
{
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({std::move(work), std::move(ending)});
    }
    posted_.notify_one();
}

void DecodeWorker::runWork()
{
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
            if (closing_)
                return;
            piece = std::move(waiting_.front());
            waiting_.pop_front();
        }
        piece.work();
        piece.work = nullptr;  // what it captured goes here, not on the event loop's thread
        {
            const std::lock_guard lock(mutex_);
            // The destructor began while the work ran, so the ending is dropped.
            if (closing_)
                return;
            endings_.push_back(std::move(piece.ending));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof one);
    }
}

void DecodeWorker::runEndings()
{
    std::uint64_t count = 0;
    // Resets the counter, and must come before the swap: an ending queued after the swap is then
    // followed by a write not yet consumed, which wakes the loop again.
    [[maybe_unused]] const ssize_t got = read(wake_.get(), &count, sizeof count);
    std::deque<std::function<void()>> ready;
    {
        const std::lock_guard lock(mutex_);
        // Swapped out so that endings run unlocked; one may call post() without deadlock.
        ready.swap(endings_);
    }
    for (auto& ending : ready)
        ending();
}

}  // namespace vizorel
