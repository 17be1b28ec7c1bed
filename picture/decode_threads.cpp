/*
 * Carries work to one thread and its endings back to the event loop. post() queues a piece,
 * runWork() takes it and passes its ending to handOver(), which queues it and writes to the
 * eventfd; the notifier then has runEndings() drain that queue. One mutex guards the three queues
 * and closing_, and is not held while work or endings run.
 */
#include "picture/decode_threads.h"

#include <QSocketNotifier>

#include <cstdint>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace vizorel {

DecodeThreads::DecodeThreads(std::function<void(std::exception_ptr)> failureDoor)
    : failureDoor_(std::move(failureDoor)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!wake_)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    notifier_ = std::make_unique<QSocketNotifier>(wake_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        try {
            runEndings();
        } catch (...) {
            if (failureDoor_)
                failureDoor_(std::current_exception());
        }
    });
    // Started last, because the worker uses the queues and the eventfd at once.
    thread_ = std::thread([this] { runWork(); });
}

DecodeThreads::~DecodeThreads()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        closing_ = true;
        shown_.clear();
        ahead_.clear();
    }
    posted_.notify_all();
    thread_.join();
}

void DecodeThreads::post(DecodePriority priority, std::function<void()> work, std::function<void()> ending)
{
    {
        const std::lock_guard lock(mutex_);
        (priority == DecodePriority::Shown ? shown_ : ahead_).push_back({std::move(work), std::move(ending)});
    }
    posted_.notify_one();
}

void DecodeThreads::runWork()
{
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return closing_ || !shown_.empty() || !ahead_.empty(); });
            if (closing_)
                return;
            // Chosen anew for each piece: work for the picture shown overtakes what waits ahead,
            // but does not interrupt the piece running.
            std::deque<Piece>& queue = shown_.empty() ? ahead_ : shown_;
            piece = std::move(queue.front());
            queue.pop_front();
        }
        piece.work();
        piece.work = nullptr;  // what it captured goes here, not on the event loop's thread
        if (!handOver(std::move(piece.ending)))
            return;
    }
}

void DecodeThreads::hand(std::function<void()> call)
{
    handOver(std::move(call));
}

bool DecodeThreads::handOver(std::function<void()> call)
{
    {
        const std::lock_guard lock(mutex_);
        if (closing_)
            return false;
        endings_.push_back(std::move(call));
    }
    const std::uint64_t one = 1;
    // Writes add up in the eventfd's counter, so several calls may cause a single wake.
    [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof one);
    return true;
}

void DecodeThreads::runEndings()
{
    std::uint64_t count = 0;
    // Resets the counter before the queue is drained; a call queued meanwhile raises it again, so
    // its wake is not lost.
    [[maybe_unused]] const ssize_t got = read(wake_.get(), &count, sizeof count);
    // One at a time, so that an ending that raises leaves the others for the next wake.
    for (;;) {
        std::function<void()> ending;
        {
            const std::lock_guard lock(mutex_);
            if (endings_.empty())
                return;
            // Moved out so that it runs without the lock: an ending may call post() or hand(),
            // which take the same mutex.
            ending = std::move(endings_.front());
            endings_.pop_front();
        }
        try {
            ending();
        } catch (...) {
            if (failureDoor_)
                failureDoor_(std::current_exception());
        }
    }
}

}  // namespace vizorel
