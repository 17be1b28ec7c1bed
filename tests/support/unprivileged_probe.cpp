/*
 * Starts a program in a child process, gathers its standard output through a pipe and reports
 * whether it exited with 0. For a root caller the child runs a shared copy and gives up its groups
 * and ids before exec. If the pipe or fork fails, the result has no output and `ran` stays false.
 */
#include "support/unprivileged_probe.h"

#include "support/temp_folder.h"

#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vizorel::test {

namespace {

namespace fs = std::filesystem;
constexpr uid_t nobody = 65534;

// The probe's copy, made once for the whole test program and open to every user.
std::string reachableCopy(const std::string& probe)
{
    static TempFolder folder;
    const fs::path copy = fs::path(folder.path()) / fs::path(probe).filename();
    std::error_code failed;
    if (!fs::exists(copy, failed)) {
        fs::copy_file(probe, copy, failed);
        // Search permission without read is enough to execute a file whose path is known.
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, failed);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, failed);
    }
    return copy.string();
}

}  // namespace

ProbeResult runUnprivileged(const std::string& probe, const std::vector<std::string>& arguments)
{
    const bool asRoot = geteuid() == 0;
    const std::string program = asRoot ? reachableCopy(probe) : probe;
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // Groups go first: once the user id is dropped, the process may no longer change them.
        if (asRoot && (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                       setresuid(nobody, nobody, nobody) != 0))
            _exit(111);
        execv(program.c_str(), const_cast<char**>(argv.data()));
        // Unlike exit, _exit skips static destructors, which here would delete the parent's shared
        // folder.
        _exit(112);
    }
    // While the parent held this end open, read would never report the end of output.
    close(pipeEnds[1]);
    ProbeResult result;
    char buffer[256];
    ssize_t got;
    // Drained before waitpid, since a child blocked on a full pipe would never exit.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

}  // namespace vizorel::test
