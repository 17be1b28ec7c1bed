#pragma once
// Waiting for a condition on a real X server: polled, always with a bound.

#include <chrono>
#include <thread>

namespace vizorel::e2e {

// Generous, so that a loaded CI machine does not turn a slow start into a failure.
inline constexpr std::chrono::milliseconds kPatience{20000};

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = kPatience)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace vizorel::e2e
