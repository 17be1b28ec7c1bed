// Building the folder list for a folder of 10,000 subfolders, beside `ls -1` of the same folder in
// the same locale, in one run. The folder is made under /tmp when the program starts and removed
// when it ends. Wall-clock times; the medians and the ratio of the list to `ls -1` are printed at the
// end. Run with
//   folder_list_bench --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// so that both sides of a ratio meet the same load on a shared machine.
#include "bench/list_bench.h"
#include "browse/directory_list_box.h"
#include "platform/current_directory.h"
#include "platform/subfolders.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr int folderCount = 10'000;
using vizorel::bench::BM_LsOne;
using vizorel::bench::locales;

// Folder names of mixed case and script, in no particular order, as years of sorting leave them.
void makeSubfolders(const std::string& at, unsigned seed)
{
    const char* words[] = {"Dovolenka", "leto", "Zima", "\xc5\xa0kola", "chata", "hrad", "IMG", "scan", "\xc4\x8dln", "Rodina"};
    std::mt19937 random(seed);
    for (int index = 0; index < folderCount; ++index) {
        const std::string name = std::string(words[random() % std::size(words)]) + " " +
                                 std::to_string(1990 + random() % 40) + " " + std::to_string(index);
        if (mkdir((at + "/" + name).c_str(), 0755) != 0)
            throw std::runtime_error("cannot create " + name);
    }
}

class BenchFolder {
public:
    BenchFolder() : scratch_("vizorel-bench-folders") { makeSubfolders(path(), 20261222); }
    const std::string& path() const { return scratch_.path(); }

private:
    vizorel::test::TempFolder scratch_;
};

// Two such folders, "one" and "two", side by side, with other names in each.
class MoveFolders {
public:
    MoveFolders() : scratch_("vizorel-bench-move")
    {
        makeSubfolders(scratch_.makeFolder("one"), 1);
        makeSubfolders(scratch_.makeFolder("two"), 2);
    }
    const std::string& path() const { return scratch_.path(); }

private:
    vizorel::test::TempFolder scratch_;
};

BenchFolder* folder = nullptr;
MoveFolders* moveFolders = nullptr;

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

// Moving from one folder of 10,000 subfolders to the other: opening the parent, then the other
// folder, as a user goes there with the list; two builds, and the events until it is painted.
void BM_FolderListMove(benchmark::State& state)
{
    const char* locale = locales[state.range(0)];
    setenv("LC_ALL", locale, 1);
    vizorel::changeDirectory(moveFolders->path() + "/one");
    vizorel::TDirectoryListBox list;
    list.resize(145, 328);
    list.show();
    list.createWindow();
    QApplication::processEvents();
    const auto rowOf = [&](const std::string& name) {
        const auto& entries = list.entries();
        for (std::size_t row = 0; row < entries.size(); ++row) {
            if (entries[row].name == name)
                return static_cast<int>(row);
        }
        return -1;
    };
    bool inOne = true;
    for (auto _ : state) {
        list.openEntry(list.selectedRow() - 1);
        list.openEntry(rowOf(inOne ? "two" : "one"));
        QApplication::processEvents();
        inOne = !inOne;
    }
    const std::string& scratch = moveFolders->path();
    const int ancestors = static_cast<int>(std::count(scratch.begin(), scratch.end(), '/')) + 2;
    if (list.count() != folderCount + ancestors)
        state.SkipWithError("the list did not arrive in the other folder");
    state.SetLabel(locale);
}

// The part of the build that reads the folder and sorts, for reading the figures.
void BM_ListSubfoldersOnly(benchmark::State& state)
{
    setenv("LC_ALL", locales[state.range(0)], 1);
    std::string storage;
    for (auto _ : state)
        benchmark::DoNotOptimize(vizorel::sortedSubfolders(folder->path(), storage));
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
BENCHMARK(BM_FolderListMove)->DenseRange(0, 1)->Apply(configure);
BENCHMARK(BM_ListSubfoldersOnly)->DenseRange(0, 1)->Apply(configure);

}  // namespace

int main(int argc, char** argv)
{
    vizorel::bench::ListBenchmarkProgram program(argc, argv);
    BenchFolder benchFolder;
    folder = &benchFolder;
    MoveFolders bothFolders;
    moveFolders = &bothFolders;
    return program.run(benchFolder.path(), {"BM_FolderListBuild"}, 25);
}
