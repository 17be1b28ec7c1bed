#pragma once
// Start-up once the application object exists: formats, title and icon, both windows, the message
// loop. The initial picture's stored record is a parameter so that a test can hand in a broken one.

#include <cstdint>
#include <span>

namespace vizorel {

// Returns the exit code: 0 after a normal end, 1 when start-up failed before the message loop.
int runApplication(std::span<const std::uint8_t> initialPictureRecord);

// Inside a catch block during start-up: the "Application Error" box for the exception being
// handled, mapped as the handlers map theirs.
void showStartupFailure() noexcept;

}  // namespace vizorel
