#pragma once
// A session bus of the test's own and the accessibility bus behind it: a dbus-daemon whose
// activation starts at-spi-bus-launcher (and through it the accessibility bus and its registry)
// as soon as a client asks for it. Everything they started goes when this object goes.

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_folder.h"

namespace vizorel::e2e {

class AccessibilityBus {
public:
    // Its sockets and the launcher's files live in the session folder.
    explicit AccessibilityBus(const test::TempFolder& session);
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const std::string& sessionAddress() const { return address_; }
    // The entries that put a Qt program on this bus with its accessibility bridge on.
    std::vector<std::string> programEnvironment() const;

private:
    std::string address_;
    std::optional<ChildProcess> daemon_;
};

}  // namespace vizorel::e2e
