#pragma once
// The threads that decode: one now. Work posted runs there, the work of the picture shown before
// any work ahead, and in the order posted within one priority; each piece's ending then runs on the
// thread that made the object, from its event loop, through the failure door it was given.

#include "platform/file_descriptor.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace vizorel {

enum class DecodePriority { Shown, Ahead };

class DecodeThreads {
public:
    // Made on a thread with a Qt event loop: the endings run there, and what one raises goes to
    // `failureDoor`.
    explicit DecodeThreads(std::function<void(std::exception_ptr)> failureDoor);
    // Work not yet started is dropped, the piece running is waited for (ask it to stop first), and
    // no ending runs any more.
    ~DecodeThreads();
    DecodeThreads(const DecodeThreads&) = delete;
    DecodeThreads& operator=(const DecodeThreads&) = delete;

    // The work must not raise; the ending may.
    void post(DecodePriority priority, std::function<void()> work, std::function<void()> ending);
    // From any thread: `call` runs on the event loop's thread as an ending does, soon.
    void hand(std::function<void()> call);

private:
    struct Piece {
        std::function<void()> work;
        std::function<void()> ending;
    };

    void runWork();
    // False once closing: the call is dropped.
    bool handOver(std::function<void()> call);
    void runEndings();

    std::function<void(std::exception_ptr)> failureDoor_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Piece> shown_;  // waiting, by priority
    std::deque<Piece> ahead_;
    std::deque<std::function<void()>> endings_;
    bool closing_ = false;
    // Wakes the event loop: TSan and the kernel both see a write to an eventfd order what came
    // before it, which Qt's own cross-thread calls do not show TSan.
    FileDescriptor wake_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread thread_;
};

}  // namespace vizorel
