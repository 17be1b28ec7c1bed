#pragma once
// Whether Qt will find a display, asked before the application object exists: without one Qt
// aborts with a core dump instead of saying what is missing.

#include <functional>
#include <optional>
#include <string>

namespace vizorel {

using EnvironmentLookup = std::function<const char*(const char* name)>;
using XServerProbe = std::function<bool(const std::string& display)>;

// One line for standard error naming what is missing and how to set it, or nothing when the
// platform Qt will choose (QT_QPA_PLATFORM, else X11 or Wayland) has what it needs. Platforms that
// need no display server (offscreen, minimal, vnc ...) always pass.
std::optional<std::string> displayProblem(const EnvironmentLookup& environment, const XServerProbe& xServerAnswers);

// The check on this process's environment and a real connection attempt to the X server.
std::optional<std::string> displayProblem();

}  // namespace vizorel
