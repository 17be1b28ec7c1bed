// A walk through a folder of 24 MP pictures with the next button, with a rest after each step or
// none, measured for the whole process (every thread, kernel included) from the command to the end
// of the rest: CPU, kernel CPU and minor page faults a step, and the peak memory of the walk. Beside
// it, in the same run, the same JPEG files read and decoded bare with libjpeg into fresh memory.
//
//   build/bench/walk_bench --benchmark_filter='Jpeg/1000'   (one walk a process: the peak is its own)
//
// VIZOREL_BENCH_VERBOSE=1 prints each step.

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/image_control.h"
#include "bench/grain_photos.h"
#include "bench/jpeg_reference.h"
#include "browse/file_list_box.h"
#include "picture/format_table.h"
#include "picture/jpeg_reader.h"
#include "picture/picture.h"
#include "platform/current_directory.h"
#include "resources/images.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

struct Usage {
    double cpuMs = 0;
    double kernelMs = 0;
    double minorFaults = 0;
};

Usage processUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), ms(usage.ru_stime), double(usage.ru_minflt)};
}

Usage operator-(const Usage& a, const Usage& b)
{
    return {a.cpuMs - b.cpuMs, a.kernelMs - b.kernelMs, a.minorFaults - b.minorFaults};
}

double peakMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The reference: read the file, decode it with the viewer's settings into fresh memory.
void bareReadAndDecode(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(vizorel::bench::bareDecode(data));
}

// A rest: the event loop waits for events, so that the rest itself costs next to nothing.
void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    bool over = false;
    QTimer::singleShot(ms, [&over] { over = true; });
    while (!over)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void untilSettled(TForm1& form)
{
    while (!form.Image1->picture().settled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

// state.range(0): the rest after each step in ms.
void walk(benchmark::State& state, const char* extension, int count)
{
    const std::vector<std::string> files = vizorel::bench::grainPhotos(std::string("vizorel-bench-walk-") + extension, extension, count);
    const int restMs = static_cast<int>(state.range(0));
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    vizorel::changeDirectory(std::filesystem::path(files.front()).parent_path().string());
    TForm1 form(vizorel::initialPictureRecord());
    TForm2 about;
    Form2 = &about;
    form.show();
    QApplication::processEvents();
    const bool verbose = std::getenv("VIZOREL_BENCH_VERBOSE") != nullptr;
    std::vector<double> cpu, kernel, faults, bare;
    for (auto _ : state) {
        if (std::string(extension) == "jpg") {
            for (const std::string& file : files) {
                const Usage before = processUsage();
                bareReadAndDecode(file);
                bare.push_back((processUsage() - before).cpuMs);
            }
        }
        form.ToolButton4->click();  // the first picture, and a rest on it
        untilSettled(form);
        runEventsFor(std::max(restMs, 300));
        for (int n = 1; n < count; ++n) {
            const Usage before = processUsage();
            form.ToolButton4->click();
            untilSettled(form);
            runEventsFor(restMs);
            const Usage step = processUsage() - before;
            cpu.push_back(step.cpuMs);
            kernel.push_back(step.kernelMs);
            faults.push_back(step.minorFaults);
            if (verbose)
                std::fprintf(stderr, "step %d: %.1f ms CPU, %.1f ms kernel, %.0f minor faults\n", n, step.cpuMs, step.kernelMs,
                             step.minorFaults);
        }
    }
    state.counters["cpu_ms_step"] = median(cpu);
    state.counters["kernel_ms_step"] = median(kernel);
    state.counters["minor_faults_step"] = median(faults);
    state.counters["peak_mib"] = peakMib();
    if (!bare.empty()) {
        state.counters["bare_cpu_ms"] = median(bare);
        state.counters["x_bare"] = median(cpu) / median(bare);
    }
    Form2 = nullptr;
}

void BM_WalkJpeg(benchmark::State& state)
{
    walk(state, "jpg", 20);
}

void BM_WalkBitmap(benchmark::State& state)
{
    walk(state, "bmp", 6);
}

}  // namespace

BENCHMARK(BM_WalkJpeg)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WalkBitmap)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
