// A worker thread fills buffers and hands each to the GUI thread with a queued call, the way decoded
// pixels come back to the window; the GUI thread reads them. In the ThreadSanitizer build this is
// also the check that such a hand-off is seen as ordered, and so reports nothing.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr int kBuffers = 64;
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

unsigned char patternByte(int buffer, std::size_t offset)
{
    return static_cast<unsigned char>(static_cast<std::size_t>(buffer) * 31 + offset * 7);
}

TEST(QueuedHandOffTest, BuffersFilledOnAWorkerArriveIntactAndInOrderOnTheGuiThread)
{
    QObject receiver;
    QThread* const guiThread = receiver.thread();
    std::vector<int> arrived;
    std::vector<int> damaged;
    std::vector<int> offGuiThread;

    std::thread worker([&] {
        for (int n = 0; n < kBuffers; ++n) {
            std::vector<unsigned char> buffer(kBufferSize);
            for (std::size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = patternByte(n, i);
            QMetaObject::invokeMethod(
                &receiver,
                [&, n, buffer = std::move(buffer)] {
                    if (QThread::currentThread() != guiThread)
                        offGuiThread.push_back(n);
                    for (std::size_t i = 0; i < buffer.size(); ++i) {
                        if (buffer[i] != patternByte(n, i)) {
                            damaged.push_back(n);
                            break;
                        }
                    }
                    arrived.push_back(n);
                },
                Qt::QueuedConnection);
        }
    });

    // Taken straight from the queue, without the event loop's wake-up, so that nothing but the
    // hand-off itself orders the two threads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (arrived.size() < kBuffers && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
        std::this_thread::yield();
    }
    worker.join();

    std::vector<int> expected(kBuffers);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(arrived, expected);
    EXPECT_TRUE(damaged.empty()) << "first damaged buffer: " << damaged.front();
    EXPECT_TRUE(offGuiThread.empty()) << "first call off the GUI thread: " << offGuiThread.front();
}

}  // namespace
