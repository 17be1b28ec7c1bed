#pragma once
// The program's globals as start-up leaves them, set for the life of a test and set again at its
// end, so that no test sees what another left: the edge flags, the application title, the display
// depth the JPEG output follows, the pointers to the two windows, the failure observer and the
// current folder.

#include <string>

namespace vizorel::test {

class StartState {
public:
    StartState();
    ~StartState();
    StartState(const StartState&) = delete;
    StartState& operator=(const StartState&) = delete;

private:
    std::string previousFolder_;
};

}  // namespace vizorel::test
