#pragma once
// What the tests of decoding on the decoding thread share: a bounded wait that runs the event loop,
// and a JPEG file slow enough to decode that a test can catch its decode running.

#include "picture/jpeg/jpeg_test_support.h"

#include "platform/failure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdint>
#include <exception>
#include <string>
#include <functional>
#include <vector>

namespace vizorel::test {

// Lets the event loop run until `done`, for at most a minute.
inline bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A greyscale file claiming `side` x `side` pixels with the data of 16 x 16: libjpeg decodes every
// row, slowly enough to be caught running.
inline Bytes slowJpeg(std::uint16_t side)
{
    Encoding grey;
    grey.space = Encoding::Space::Grey;
    grey.sample = [](int, int) { return std::vector<std::uint8_t>{200}; };
    return withSize(encodeJpeg(grey), side, side);
}

// A failure notice that keeps each failure's text in `into`, "?" for one not of the viewer's own.
inline std::function<void(std::exception_ptr)> keepFailures(std::vector<std::string>& into)
{
    return [&into](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Failure& f) {
            into.push_back(f.message());
        } catch (...) {
            into.push_back("?");
        }
    };
}

}  // namespace vizorel::test
