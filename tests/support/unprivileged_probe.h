#pragma once
// Runs a small probe program as a user whom permissions stop: the tests usually run as root, whom
// none do. As root the probe runs as "nobody" from a copy in a folder that user can reach, so the
// checkout may lie in a folder closed to others; as anyone else it runs as that user.

#include <string>
#include <vector>

namespace vizorel::test {

struct ProbeResult {
    bool ran = false;  // the probe started and exited with 0
    std::string output;
};

ProbeResult runUnprivileged(const std::string& probe, const std::vector<std::string>& arguments);

}  // namespace vizorel::test
