#pragma once
// One thread for decoding. Work posted to it runs there, one piece after another in the order
// posted; each piece's ending then runs on the thread that made the worker, from its event loop.
// The work owns what it captured until its ending takes it back.

#include "platform/file_descriptor.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace vizorel {

class DecodeWorker {
public:
    // Made on a thread with a Qt event loop: the endings run there.
    DecodeWorker();
    // Work not yet started is dropped, the piece running is waited for (ask it to stop first), and
    // no ending runs any more.
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // Neither may raise.
    void post(std::function<void()> work, std::function<void()> ending);

private:
    struct Piece {
        std::function<void()> work;
        std::function<void()> ending;
    };

    void runWork();
    void runEndings();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Piece> waiting_;
    std::deque<std::function<void()>> endings_;
    bool closing_ = false;
    // Wakes the event loop: TSan and the kernel both see a write to an eventfd order what came
    // before it, which Qt's own cross-thread calls do not show TSan.
    FileDescriptor wake_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread thread_;
};

}  // namespace vizorel
