// Building the folder list for a folder of 10,000 subfolders, beside `ls -1` of the same folder in
// the same locale, in one run. The folder is made under /tmp when the program starts and removed
// when it ends. Wall-clock times; the medians and the ratio of the list to `ls -1` are printed at the
// end.
#include "browse/directory_list_box.h"
#include "platform/current_directory.h"
#include "platform/subfolders.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr int folderCount = 10'000;
const char* const locales[] = {"C.UTF-8", "sk_SK.UTF-8"};

// Folder names of mixed case and script, in no particular order, as years of sorting leave them.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = "/tmp/vizorel-bench-folders-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        const char* words[] = {"Dovolenka", "leto", "Zima", "\xc5\xa0kola", "chata", "hrad", "IMG", "scan", "\xc4\x8dln", "Rodina"};
        std::mt19937 random(20261222);
        for (int index = 0; index < folderCount; ++index) {
            const std::string name = std::string(words[random() % std::size(words)]) + " " +
                                     std::to_string(1990 + random() % 40) + " " + std::to_string(index);
            if (mkdir((path_ + "/" + name).c_str(), 0755) != 0)
                throw std::runtime_error("cannot create " + name);
        }
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

BenchFolder* folder = nullptr;

// `ls -1 folder > /dev/null` with LC_ALL set, waited for.
void runLs(const char* locale)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string localeSetting = std::string("LC_ALL=") + locale;
    const char* path = std::getenv("PATH");
    const std::string pathSetting = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    char* const environment[] = {const_cast<char*>(localeSetting.c_str()), const_cast<char*>(pathSetting.c_str()), nullptr};
    char* const arguments[] = {const_cast<char*>("ls"), const_cast<char*>("-1"), const_cast<char*>(folder->path().c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ls", &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start ls");
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ls failed");
}

void BM_LsOne(benchmark::State& state)
{
    const char* locale = locales[state.range(0)];
    for (auto _ : state)
        runLs(locale);
    state.SetLabel(locale);
}

// One build as a re-read does it: listing, sorting, filling the widget, and the events that
// follow until the list stands on screen.
void BM_FolderListBuild(benchmark::State& state)
{
    const char* locale = locales[state.range(0)];
    setenv("LC_ALL", locale, 1);
    vizorel::changeDirectory(folder->path());
    vizorel::TDirectoryListBox list;
    list.resize(145, 328);
    list.show();
    list.createWindow();
    QApplication::processEvents();
    for (auto _ : state) {
        list.reread();
        QApplication::processEvents();
    }
    const int ancestors = static_cast<int>(std::count(folder->path().begin(), folder->path().end(), '/')) + 1;
    if (list.count() != folderCount + ancestors)
        state.SkipWithError("the list does not hold every subfolder");
    state.SetLabel(locale);
}

// The part of the build that reads the folder and sorts, for reading the figures.
void BM_ListSubfoldersOnly(benchmark::State& state)
{
    setenv("LC_ALL", locales[state.range(0)], 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(vizorel::listSubfolders(folder->path()));
    state.SetLabel(locales[state.range(0)]);
}

void configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(25);
    benchmark->ComputeStatistics("median", [](const std::vector<double>& times) {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    });
}

BENCHMARK(BM_LsOne)->DenseRange(0, 1)->Apply(configure);
BENCHMARK(BM_FolderListBuild)->DenseRange(0, 1)->Apply(configure);
BENCHMARK(BM_ListSubfoldersOnly)->DenseRange(0, 1)->Apply(configure);

// Keeps the medians of the real times and prints the list's against `ls -1`'s.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (int index = 0; index < 2; ++index) {
            const std::string suffix = "/" + std::to_string(index) + "/iterations:1/repeats:25/real_time";
            const auto ls = medians_.find("BM_LsOne" + suffix);
            const auto list = medians_.find("BM_FolderListBuild" + suffix);
            if (ls == medians_.end() || list == medians_.end())
                continue;
            std::printf("%-12s ls -1 %8.2f ms   folder list %8.2f ms   ratio %.2f\n", locales[index], ls->second,
                        list->second, list->second / ls->second);
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchFolder benchFolder;
    folder = &benchFolder;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
