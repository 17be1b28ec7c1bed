#pragma once
// A child process in a process group of its own: started with exactly the environment it is given,
// ended (SIGTERM, then SIGKILL) and reaped at the latest when this object goes.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vizorel::e2e {

struct Launch {
    std::vector<std::string> argv;  // argv[0] is a program name looked up in PATH, or a path
    std::vector<std::string> env;   // NAME=value, the child's whole environment
    std::string workingDirectory;   // empty: the caller's
    std::string outputFile;         // stdout and stderr go here; empty: /dev/null
    int passFd = -1;                // when set, open in the child as fd 3
};

// The variables that set the sanitizers' options: a test passes them on to the viewer it starts.
inline constexpr const char* kSanitizerOptions[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"};

// Whether a program's output holds a sanitizer's report. A report need not end the program (a race
// can be reported as the viewer is stopped at the end of a test), so the output is read as well as
// the exit code.
bool holdsSanitizerReport(const std::string& output);

class ChildProcess {
public:
    explicit ChildProcess(const Launch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code (128 + signal number after a signal) once the process has ended, or nothing
    // when it still runs after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // SIGTERM to the whole group, SIGKILL when it lingers; reaped either way.
    void stop();

private:
    bool reap(int options);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// The full path of an installed program, searched in the usual binary folders.
std::string findProgram(const std::string& name);

}  // namespace vizorel::e2e
