#pragma once
// Start-up once the application object exists: formats, title and icon, both windows, the message
// loop. The initial picture's stored record is a parameter so that a test can hand in a broken one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vizorel {

// Returns the exit code: 0 after a normal end, 1 when start-up failed before the message loop.
// With a start path the viewer starts in that folder, or shows that picture in its folder.
int runApplication(std::span<const std::uint8_t> initialPictureRecord,
                   const std::optional<std::string>& startPath = std::nullopt);

// Inside a catch block during start-up: the "Application Error" box for the exception being
// handled, mapped as the handlers map theirs.
void showStartupFailure() noexcept;

}  // namespace vizorel
