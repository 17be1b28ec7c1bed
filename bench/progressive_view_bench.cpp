// A progressive 24 MP photo decoded by the viewer, its rows in view first on the band pool, beside
// the same decode without the pool (the sequential way, as before) and a bare single-core libjpeg
// decode, in one run: the time until the rows a default window shows at the top are final, until
// the whole is, and the CPU of the whole process. All write into pixel memory kept from one decode
// to the next. Prints the medians' ratios at the end. Run with --benchmark_repetitions=9, and under
// `taskset -c 5` for one core (see docs/benchmarks.md).

#include "bench/jpeg_photo.h"
#include "bench/jpeg_reference.h"
#include "bench/median_reporter.h"
#include "picture/band_pool.h"
#include "picture/jpeg_decoding.h"
#include "picture/progressive_view_first.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vizorel::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void referenceBareDecode(benchmark::State& state)
{
    const Photo photo = photo24mp(true);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const std::size_t rowBytes = (static_cast<std::size_t>(photo.width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(photo.height), 0x80);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuMs();
        benchmark::DoNotOptimize(bareDecodeInto(file, pixels.data(), rowBytes));
        cpu += processCpuMs() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The viewer's decode; with the pool (its default size) when `pooled`. The manual time is until the
// rows in view are final, a watching thread sampling them every 0.5 ms; the counters hold the whole,
// and the CPU of every thread but the watching one.
void viewerDecode(benchmark::State& state)
{
    const bool pooled = state.range(0) != 0;
    const Photo photo = photo24mp(true);
    const std::vector<std::uint8_t> bytes = fileBytes(photo.path);
    const std::unique_ptr<BandPool> pool = pooled ? std::make_unique<BandPool>() : nullptr;
    MemoryBlock pixels;
    double wholeMs = 0, decodeCpuMs = 0;
    for (auto _ : state) {
        MemoryBlock file = MemoryBlock::allocate(bytes.size());
        std::memcpy(file.data(), bytes.data(), bytes.size());
        JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, std::move(pixels));
        if (pool)
            decoding.useBands(pool.get(), BandPriority::Shown);
        std::atomic<bool> ended{false};
        std::atomic<double> viewMs{0};
        std::atomic<double> watchCpuMs{0};
        const Clock::time_point start = Clock::now();
        const double cpuBefore = processCpuMs();
        std::thread watch([&] {
            while (!ended.load() && decoding.rowsReady() < defaultViewHeight)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (!ended.load())
                viewMs = msSince(start);
            watchCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        });
        decoding.run();
        const double whole = msSince(start);
        const double cpuAfter = processCpuMs();
        wholeMs += whole;
        ended = true;
        watch.join();
        // Less the watcher's CPU: it is the benchmark's, not the decode's.
        decodeCpuMs += cpuAfter - cpuBefore - watchCpuMs.load();
        JpegDecoding::Result result = decoding.takeResult();
        if (result.failure || result.image.isNull())
            state.SkipWithError("the photo did not decode");
        state.SetIterationTime((viewMs.load() > 0 ? viewMs.load() : whole) / 1e3);
        result.image = QImage();
        pixels = std::move(result.pixels);
    }
    state.counters["whole_ms"] = benchmark::Counter(wholeMs, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(decodeCpuMs, benchmark::Counter::kAvgIterations);
}

BENCHMARK(referenceBareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerDecode)->ArgName("pool")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// Keeps the medians of each run's counters beside its time, and prints the ratios.
class ViewReporter : public MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && !(run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                continue;
            for (const auto& [name, counter] : run.counters)
                counters_[run.run_name.str() + " " + name] = counter.value;
        }
        MedianReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const std::string bare = "referenceBareDecode/real_time";
        const double bareMs = median(bare), bareCpu = counter(bare + " cpu_ms");
        if (bareMs <= 0 || bareCpu <= 0)
            return;
        std::printf("\nAgainst the bare single-core decode (%.1f ms), medians: rows in view final, whole, CPU\n", bareMs);
        for (const int pooled : {0, 1}) {
            const std::string name = "viewerDecode/pool:" + std::to_string(pooled) + "/manual_time";
            if (median(name) > 0)
                std::printf("  %-36s %.2f  %.2f  %.2f\n", pooled ? "rows in view first, on the pool" : "the sequential way, without the pool",
                            median(name) / bareMs, counter(name + " whole_ms") / bareMs, counter(name + " cpu_ms") / bareCpu);
        }
    }

private:
    double counter(const std::string& name) const
    {
        const auto found = counters_.find(name);
        return found == counters_.end() ? 0 : found->second;
    }

    std::map<std::string, double> counters_;
};

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vizorel::bench::ViewReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
