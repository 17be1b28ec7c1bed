#pragma once
// What a screen reader reads of a program: its tree on the accessibility bus, through libatspi in
// this process.

#include <string>
#include <vector>

#include <sys/types.h>

namespace vizorel::e2e {

struct AccessibleNode {
    std::string role;  // as a screen reader says it: "push button", "list", "label"
    std::string name;
    int depth = 0;     // 0 for the application
};

// A client of the accessibility bus behind the session bus at `sessionAddress`, for as long as
// this object lives; one at a time in a process.
class AccessibilityClient {
public:
    explicit AccessibilityClient(const std::string& sessionAddress);
    ~AccessibilityClient();
    AccessibilityClient(const AccessibilityClient&) = delete;
    AccessibilityClient& operator=(const AccessibilityClient&) = delete;

    // The tree of the application that process `pid` registered, read afresh, depth first; empty
    // while it has registered none.
    std::vector<AccessibleNode> applicationTree(pid_t pid) const;
};

}  // namespace vizorel::e2e
