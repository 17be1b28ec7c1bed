/*
 * Starts a program with fork and exec and follows it until it is reaped. reap() is the one place
 * that collects the exit status; running(), waitForExit() and stop() go through it. Once exitCode_
 * is set the process id is no longer ours, so nothing may wait on it or signal it after that.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vizorel::e2e {

namespace {

// The result points into the given strings, so they must outlive it unchanged. execve finds the
// end of the list by the closing null.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::string findProgram(const std::string& name)
{
    // A path is taken unchecked: if it cannot be run, the child exits with 127 and nothing is
    // thrown here.
    if (name.find('/') != std::string::npos)
        return name;
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin", "/usr/sbin", "/sbin"}) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    throw std::runtime_error("program not installed: " + name);
}

bool holdsSanitizerReport(const std::string& output)
{
    for (const char* mark : {"WARNING: ThreadSanitizer:", "ERROR: AddressSanitizer:", "ERROR: LeakSanitizer:",
                             "runtime error:"}) {
        if (output.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

ChildProcess::ChildProcess(const Launch& launch)
{
    // Whatever allocates memory is done before the fork, as another thread could hold the heap's
    // lock at that moment and the child would hang on it. An empty argv throws here, before there
    // is a child.
    std::string path = findProgram(launch.argv.at(0));
    std::vector<std::string> argv = launch.argv;
    std::vector<std::string> env = launch.env;
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(env);
    const std::string output = launch.outputFile.empty() ? "/dev/null" : launch.outputFile;

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0)
            _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // dup2 of 3 onto itself does nothing and would leave a close-on-exec flag in place, so the
        // flag is cleared by hand. A copy made by dup2 starts without it.
        if (launch.passFd == 3)
            fcntl(3, F_SETFD, 0);
        else if (launch.passFd >= 0)
            dup2(launch.passFd, 3);
        // Runs after the copies are made, so it also closes the originals of in and out.
        close_range(launch.passFd >= 0 ? 4 : 3, ~0U, 0);
        execve(path.c_str(), argvPointers.data(), envPointers.data());
        _exit(127);
    }
    // Also from this side, so that a kill of the group cannot miss a child that has not run yet.
    setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::reap(int options)
{
    if (exitCode_)
        return true;
    int status = 0;
    pid_t done;
    do
        done = waitpid(pid_, &status, options);
    while (done < 0 && errno == EINTR);
    // With WNOHANG, waitpid gives 0 while the child still runs.
    if (done != pid_)
        return false;
    // An exit with 3 gives 3, and a death by SIGKILL gives 128 + 9 = 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Whatever the process left behind in its group goes with it.
    kill(-pid_, SIGKILL);
    return true;
}

bool ChildProcess::running()
{
    return !reap(WNOHANG);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The child is polled before the clock is read, so even a timeout of zero notices one that has
    // ended.
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

void ChildProcess::stop()
{
    if (pid_ <= 0 || exitCode_)
        return;
    kill(-pid_, SIGTERM);
    if (!waitForExit(std::chrono::seconds(3))) {
        kill(-pid_, SIGKILL);
        // Blocks until the killed child is collected, so no zombie stays behind.
        reap(0);
    }
}

}  // namespace vizorel::e2e
