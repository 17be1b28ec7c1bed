/*
 * Provides a temporary folder tied to an object's lifetime, a run of `ls -1` in a chosen locale,
 * and a console report that sets benchmark medians against those of BM_LsOne. The ls run throws if
 * the command cannot start or fails, so a failed listing does not pass for a measurement. The
 * reporter stores medians while results arrive and needs them all by the time it prints the
 * ratios.
 */
#include "bench/ls_reference.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vizorel::bench {

ScratchFolder::ScratchFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable string, which then holds the
    // real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void runLs(const std::string& folder, const char* locale)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string localeSetting = std::string("LC_ALL=") + locale;
    const char* path = std::getenv("PATH");
    const std::string pathSetting = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    // Just these two variables reach ls, so the caller's other locale settings have no effect.
    char* const environment[] = {const_cast<char*>(localeSetting.c_str()), const_cast<char*>(pathSetting.c_str()), nullptr};
    char* const arguments[] = {const_cast<char*>("ls"), const_cast<char*>("-1"), const_cast<char*>(folder.c_str()), nullptr};
    pid_t child = 0;
    // The error comes back as the return value, and `child` is valid only when that is 0.
    const int spawned = posix_spawnp(&child, "ls", &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start ls");
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ls failed");
}

// Keeps just the median aggregates, keyed by run name; single runs, means and deviations are
// printed but not stored.
void LsRatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            medians_[run.run_name.str()] = run.GetAdjustedRealTime();
}

void LsRatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    for (int index = 0; index < static_cast<int>(std::size(locales)); ++index) {
        const std::string suffix = "/" + std::to_string(index) + "/iterations:1/repeats:" + std::to_string(repeats_) + "/real_time";
        const auto ls = medians_.find("BM_LsOne" + suffix);
        if (ls == medians_.end())
            continue;
        // A listed benchmark without a median is left out. With 30 ms against 20 ms for ls the
        // ratio is 1.50, so above 1 means slower than ls.
        for (const std::string& name : lists_) {
            const auto list = medians_.find(name + suffix);
            if (list != medians_.end())
                std::printf("%-12s %-31s %8.2f ms   ls -1 %8.2f ms   ratio %.2f\n", locales[index], name.c_str(),
                            list->second, ls->second, list->second / ls->second);
        }
    }
}

}  // namespace vizorel::bench
