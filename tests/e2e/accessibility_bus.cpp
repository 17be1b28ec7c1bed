#include "accessibility_bus.h"

#include <filesystem>
#include <stdexcept>

#include "wait_until.h"

namespace vizorel::e2e {

AccessibilityBus::AccessibilityBus(const test::TempFolder& session)
{
    const std::string socket = session.file("session-bus");
    address_ = "unix:path=" + socket;
    Launch launch;
    launch.argv = {"dbus-daemon", "--session", "--nofork", "--address=" + address_};
    // What the daemon activates inherits this: the launcher puts the accessibility bus's socket
    // under the runtime folder, away from any other session's.
    launch.env = {"HOME=" + session.makeFolder("home"), "XDG_RUNTIME_DIR=" + session.makeFolder("runtime"),
                  "PATH=/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=" + address_};
    launch.outputFile = session.file("session-bus.log");
    daemon_.emplace(launch);
    if (!waitUntil([&] { return std::filesystem::exists(socket) || !daemon_->running(); }) || !daemon_->running())
        throw std::runtime_error("the session bus did not start; see " + launch.outputFile);
}

std::vector<std::string> AccessibilityBus::programEnvironment() const
{
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

}  // namespace vizorel::e2e
