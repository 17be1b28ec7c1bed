/*
 * Runs the registered list benchmarks and sets their median times against those of `ls -1`.
 * Constructing the program object starts Qt and then the benchmark library. Its run() stores the
 * folder in a variable that BM_LsOne reads, then passes a reporter to the library. The reporter
 * collects medians as results come in and prints the ratios once at the end, pairing benchmarks by
 * their full names.
 */
#include "bench/list_bench.h"

#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <cstdlib>
#include <stdexcept>

namespace vizorel::bench {

namespace {

// What BM_LsOne lists; set by ListBenchmarkProgram::run.
std::string lsFolder;

// The lists are widgets: they need an application, which needs no display here.
int& onTheOffscreenPlatform(int& argc)
{
    // The final 0 keeps a platform already set in the environment. This runs while the argument
    // for `application_` is evaluated, so the variable is in place before QApplication reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return argc;
}

}  // namespace

// Starts ls directly, with no shell in between, and returns only after it has exited, so a
// caller's timing covers process start, listing and exit.
void runLs(const std::string& folder, const char* locale)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string localeSetting = std::string("LC_ALL=") + locale;
    const char* path = std::getenv("PATH");
    const std::string pathSetting = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    // The child gets these two variables and nothing else, so other locale or ls settings of the
    // caller cannot change its work. The array holds bare pointers, so the strings must live until
    // the spawn.
    char* const environment[] = {const_cast<char*>(localeSetting.c_str()), const_cast<char*>(pathSetting.c_str()), nullptr};
    char* const arguments[] = {const_cast<char*>("ls"), const_cast<char*>("-1"), const_cast<char*>(folder.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ls", &actions, nullptr, arguments, environment);
    // Released before the result is checked, so that the throw below does not leak it.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start ls");
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only after a normal exit, so that is tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ls failed");
}

void BM_LsOne(benchmark::State& state)
{
    const char* locale = locales[state.range(0)];
    // Without the locale installed, ls would sort in the C locale and the ratio compare two orders.
    const locale_t installed = newlocale(LC_COLLATE_MASK, locale, static_cast<locale_t>(nullptr));
    if (!installed) {
        state.SkipWithError("locale not installed");
        return;
    }
    // The object served only as a test; ls loads the locale itself by name.
    freelocale(installed);
    for (auto _ : state)
        runLs(lsFolder, locale);
    state.SetLabel(locale);
}

// Qt before the benchmark flags, so that Qt's own arguments are taken out first.
ListBenchmarkProgram::ListBenchmarkProgram(int& argc, char** argv)
    : application_(onTheOffscreenPlatform(argc), argv)
{
    benchmark::Initialize(&argc, argv);
}

ListBenchmarkProgram::~ListBenchmarkProgram()
{
    // Runs before `application_` is destroyed, the reverse of the order at the start.
    benchmark::Shutdown();
}

namespace {

// Prints, after the usual report, each list benchmark's median against BM_LsOne's in the same
// locale. Benchmarks are named NAME/LOCALE-INDEX/iterations:1/repeats:R/real_time.
class LsRatioReporter : public benchmark::ConsoleReporter {
public:
    LsRatioReporter(std::vector<std::string> lists, int repeats) : lists_(std::move(lists)), repeats_(repeats) {}

    // The median arrives as an aggregate run, which exists only with repetitions. It is kept under
    // the run name, without the aggregate's suffix, and in the benchmark's own time unit, so the
    // "ms" printed later needs benchmarks registered in milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.str()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (int index = 0; index < static_cast<int>(std::size(locales)); ++index) {
            // Index 1 with 5 repeats gives "/1/iterations:1/repeats:5/real_time"; a benchmark
            // registered with other counts is not found.
            const std::string suffix = "/" + std::to_string(index) + "/iterations:1/repeats:" + std::to_string(repeats_) + "/real_time";
            const auto ls = medians_.find("BM_LsOne" + suffix);
            // No reference median, for instance because the locale is not installed or a filter
            // left BM_LsOne out.
            if (ls == medians_.end())
                continue;
            for (const std::string& name : lists_) {
                const auto list = medians_.find(name + suffix);
                if (list != medians_.end())
                    std::printf("%-12s %-31s %8.2f ms   ls -1 %8.2f ms   ratio %.2f\n", locales[index], name.c_str(),
                                list->second, ls->second, list->second / ls->second);
            }
        }
    }

private:
    std::vector<std::string> lists_;
    int repeats_;
    std::map<std::string, double> medians_;
};

}  // namespace

// `repeats` only builds the names to look up, so it must equal the repetitions the benchmarks were
// registered with.
int ListBenchmarkProgram::run(const std::string& folder, std::vector<std::string> lists, int repeats)
{
    lsFolder = folder;
    LsRatioReporter reporter(std::move(lists), repeats);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}

}  // namespace vizorel::bench
