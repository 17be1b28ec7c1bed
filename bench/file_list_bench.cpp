// Reading and showing a folder of 100,000 files (a third *.jpg, a third *.BMP, a third other) with
// the file list, beside `ls -1` of the same folder in the same locale, in one run. The folder is made
// under /tmp when the program starts and removed when it ends. Wall-clock times; medians and the
// ratio of the list to `ls -1` are printed at the end. Run with
//   file_list_bench --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// so that both sides of a ratio meet the same load on a shared machine.
#include "bench/list_bench.h"
#include "browse/file_list_box.h"
#include "platform/current_directory.h"
#include "platform/folder_entries.h"
#include "platform/locale_order.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr int fileCount = 100'000;
using vizorel::bench::BM_LsOne;
using vizorel::bench::locales;

// The folder of the run, with names in no particular order and of mixed case, as cameras and
// scanners leave them.
class BenchFolder {
public:
    explicit BenchFolder(unsigned seed) : scratch_("vizorel-bench")
    {
        const char* words[] = {"IMG", "dsc", "Holiday", "scan", "\xc5\xa0kola", "chata", "hrad", "Zima", "leto", "\xc4\x8dln"};
        const char* endings[] = {".jpg", ".BMP", ".txt"};
        std::mt19937 random(seed);
        for (int index = 0; index < fileCount; ++index) {
            const std::string name = std::string(words[random() % std::size(words)]) + "_" +
                                     std::to_string(random() % 1'000'000) + "_" + std::to_string(index) +
                                     endings[index % 3];
            const int descriptor = open((path() + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (descriptor < 0)
                throw std::runtime_error("cannot create " + name);
            close(descriptor);
        }
    }
    const std::string& path() const { return scratch_.path(); }

private:
    vizorel::test::TempFolder scratch_;
};

BenchFolder* folder = nullptr;
// Another folder as large, with other names: the list comes to `folder` from there.
BenchFolder* otherFolder = nullptr;

// A file list as the main window has it, shown and read in `start`, in the given locale.
std::unique_ptr<vizorel::TFileListBox> shownList(const char* locale, const std::string& start)
{
    setenv("LC_ALL", locale, 1);
    vizorel::changeDirectory(start);
    auto list = std::make_unique<vizorel::TFileListBox>();
    list->setItemHeight(13);
    list->resize(145, 305);
    list->show();
    list->createWindow();
    QApplication::processEvents();
    return list;
}

// From re-read to the list painted: entering, listing, sorting, filling the widget, the events.
void BM_FileListReread(benchmark::State& state)
{
    const char* locale = locales[state.range(0)];
    const auto shown = shownList(locale, folder->path());
    vizorel::TFileListBox& list = *shown;
    for (auto _ : state) {
        list.reread();
        QApplication::processEvents();
    }
    if (list.count() != 2 * fileCount / 3 + 1)
        state.SkipWithError("the list does not hold the pictures");
    state.SetLabel(locale);
}

// The list showing another folder of 100,000 files moves to this one: every row changes.
void BM_FileListMoveFromOtherFolder(benchmark::State& state)
{
    const char* locale = locales[state.range(0)];
    const auto shown = shownList(locale, otherFolder->path());
    vizorel::TFileListBox& list = *shown;
    for (auto _ : state) {
        list.setDirectory(folder->path());
        QApplication::processEvents();
        state.PauseTiming();
        list.setDirectory(otherFolder->path());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(locale);
}

// The parts, for reading the figures: listing with the filter, and the sort alone.
void BM_ListingOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(vizorel::matchingFileNames(folder->path(), "*.bmp;*.jpg"));
}

void BM_SortOnly(benchmark::State& state)
{
    const QLocale locale(QString::fromLatin1(locales[state.range(0)]));
    const std::vector<std::string> names = vizorel::matchingFileNames(folder->path(), "*.bmp;*.jpg");
    for (auto _ : state) {
        benchmark::DoNotOptimize(vizorel::sortForDisplay(names, locale));
    }
    state.SetLabel(locales[state.range(0)]);
}

void configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(15);
}

BENCHMARK(BM_LsOne)->DenseRange(0, 1)->Apply(configure);
BENCHMARK(BM_FileListReread)->DenseRange(0, 1)->Apply(configure);
BENCHMARK(BM_FileListMoveFromOtherFolder)->DenseRange(0, 1)->Apply(configure);
BENCHMARK(BM_ListingOnly)->Apply(configure);
BENCHMARK(BM_SortOnly)->DenseRange(0, 1)->Apply(configure);

}  // namespace

int main(int argc, char** argv)
{
    vizorel::bench::ListBenchmarkProgram program(argc, argv);
    BenchFolder benchFolder(20261222);
    BenchFolder other(4);
    folder = &benchFolder;
    otherFolder = &other;
    return program.run(benchFolder.path(), {"BM_FileListReread", "BM_FileListMoveFromOtherFolder"}, 15);
}
