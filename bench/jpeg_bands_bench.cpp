// The band decode of a 24 MP photo with restart markers on 1, 2, 4 and 8 threads beside a bare
// single-core libjpeg decode, in one run: wall time, and the CPU time of the whole process (every
// thread's) as the counter cpu_ms, and the time until the rows in view are final; the same photo
// cut into so many bands on one thread and on eight. All write into
// pixel memory kept from one decode to the next, a block as the viewer's pictures have. Then the same photo without restart markers: its
// unit index alone, the Huffman walk alone, the building of its band streams, the whole band decode
// with the plan and the index walked beside the bands, and the time until the rows in view are
// final, beside its bare decode. Last, the stuffed zeros taken out of that photo's data. The turned,
// half-turned and mirrored photos are also decoded in pairs with the unturned one, each pair's CPU
// ratio taken at once.
// Prints the medians' ratios at the end. Run with --benchmark_repetitions=9 (see docs/benchmarks.md).

#include "bench/jpeg_photo.h"
#include "bench/jpeg_reference.h"
#include "bench/median_reporter.h"
#include "picture/band_pool.h"
#include "picture/jpeg_band_stream.h"
#include "picture/jpeg_bands.h"
#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_huffman_walk.h"
#include "picture/jpeg_unit_index.h"
#include "picture/jpeg_unstuffing.h"
#include "picture/memory_block.h"

#include <QRect>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vizorel::bench {
namespace {

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

JpegEntropyLayout layoutOf(const std::vector<std::uint8_t>& file)
{
    JpegEntropyScan scan = scanJpegEntropy(file);
    if (!scan.layout)
        throw std::runtime_error("the photo's layout is not taken");
    return std::move(*scan.layout);
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Each iteration's CPU time, over every thread of the process.
class CpuClock {
public:
    void start() { started_ = processCpuMs(); }
    void stop() { total_ += processCpuMs() - started_; }
    void report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = benchmark::Counter(total_, benchmark::Counter::kAvgIterations);
    }

private:
    double started_ = 0;
    double total_ = 0;
};

// Pixel memory as the viewer has it, in huge pages where the kernel gives them: a turned photo's
// scattered column writes would otherwise miss the TLB at every run.
struct TouchedPixels {
    MemoryBlock block;
    std::size_t bytes;
    std::uint8_t* data() const { return block.data(); }
    std::size_t size() const { return bytes; }
};

TouchedPixels touchedPixels(int width, int height)
{
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    TouchedPixels pixels{MemoryBlock::allocate(bytes), bytes};
    std::memset(pixels.data(), 0x80, bytes);
    return pixels;
}

void referenceBareDecode(benchmark::State& state)
{
    const Photo photo = photo24mpWithRestarts();
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    TouchedPixels pixels = touchedPixels(photo.width, photo.height);
    const std::size_t rowBytes = pixels.size() / static_cast<std::size_t>(photo.height);
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        benchmark::DoNotOptimize(bareDecodeInto(file, pixels.data(), rowBytes));
        cpu.stop();
    }
    cpu.report(state);
}

// The photo's bands on `threads` threads into pixel memory of the picture as shown, cut into
// bands of `unitRowsPerBand` unit rows (0: the decode's own cut).
void decodeInBands(benchmark::State& state, const Photo& photo, int threads, int unitRowsPerBand = 0)
{
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const auto bands = JpegBands::plan(file, JpegOutput::TrueColour);
    if (!bands)
        throw std::runtime_error("the photo's restart markers are not taken");
    TouchedPixels pixels = touchedPixels(photo.width, photo.height);
    BandPool pool(threads);
    JpegBandTarget target;
    target.pixels = pixels.data();
    target.bytes = pixels.size();
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        const JpegBandOutcome outcome = bands->decode(target, pool, unitRowsPerBand);
        cpu.stop();
        if (outcome != JpegBandOutcome::Decoded)
            state.SkipWithError("the band decode refused the photo");
    }
    cpu.report(state);
}

void bandDecode(benchmark::State& state)
{
    decodeInBands(state, photo24mpWithRestarts(), static_cast<int>(state.range(0)));
}

// The photo with restart markers on so many threads cut into so many bands: on one thread what
// each band's edges cost, on eight what the threads cost each other besides.
void bandDecodeCut(benchmark::State& state)
{
    constexpr int unitRows = 250;  // 4000 rows of 16
    const auto count = static_cast<int>(state.range(1));
    decodeInBands(state, photo24mpWithRestarts(), static_cast<int>(state.range(0)), (unitRows + count - 1) / count);
}

// The same photo as a camera tags it (unturned, a portrait turned a quarter, a half turn, mirrored),
// on 8 threads: what the orientation costs where the viewer decodes a photo in bands.
void bandDecodeTagged(benchmark::State& state)
{
    decodeInBands(state, photo24mpWithRestarts(static_cast<PhotoTag>(state.range(0))), 8);
}

// The unturned photo and one tagged, decoded in turn on 8 threads, each pair's CPU ratio taken on
// the spot, so that a slow stretch of the machine weighs on both sides of a ratio alike; the first
// of a pair alternates. The median of the pairs' ratios is the counter cpu_ratio. The half turn and
// the mirror, whose rows stay rows, are the controls of the quarter turn.
void bandDecodePaired(benchmark::State& state)
{
    struct Side {
        std::vector<std::uint8_t> file;
        std::optional<JpegBands> bands;
        TouchedPixels pixels;
        JpegBandTarget target;
    };
    const auto side = [](const Photo& photo) {
        Side made{fileBytes(photo.path), std::nullopt, touchedPixels(photo.width, photo.height), {}};
        made.bands = JpegBands::plan(made.file, JpegOutput::TrueColour);
        if (!made.bands)
            throw std::runtime_error("the photo's restart markers are not taken");
        made.target.pixels = made.pixels.data();
        made.target.bytes = made.pixels.size();
        return made;
    };
    Side sides[2] = {side(photo24mpWithRestarts()), side(photo24mpWithRestarts(static_cast<PhotoTag>(state.range(0))))};
    BandPool pool(8);
    std::vector<double> ratios;
    std::vector<double> ms[2];
    for (auto _ : state) {
        double cpu[2] = {};
        const auto first = static_cast<int>(ratios.size() % 2);
        for (const int at : {first, 1 - first}) {
            const double started = processCpuMs();
            const JpegBandOutcome outcome = sides[at].bands->decode(sides[at].target, pool);
            cpu[at] = processCpuMs() - started;
            if (outcome != JpegBandOutcome::Decoded)
                state.SkipWithError("the band decode refused the photo");
            ms[at].push_back(cpu[at]);
        }
        ratios.push_back(cpu[1] / cpu[0]);
    }
    state.counters["cpu_ratio"] = medianOf(ratios);
    state.counters["unturned_ms"] = medianOf(ms[0]);
    state.counters["tagged_ms"] = medianOf(ms[1]);
}

// What the viewer does before any band starts: the scan of the entropy-coded data for its markers,
// and the headers read by libjpeg.
void bandPlan(benchmark::State& state)
{
    const Photo photo = photo24mpWithRestarts();
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegBands::plan(file, JpegOutput::TrueColour).has_value());
}

// The rows a maximised window shows (665 of them, in the photo's middle) are decoded first: the
// time from the start of the decode until the last of them is told final.
void decodeInView(benchmark::State& state, const Photo& photo)
{
    constexpr int viewRows = 665;
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const auto bands = JpegBands::plan(file, JpegOutput::TrueColour);
    if (!bands)
        throw std::runtime_error("the photo is not taken by the bands");
    TouchedPixels pixels = touchedPixels(photo.width, photo.height);
    BandPool pool(static_cast<int>(state.range(0)));
    const QRect view(0, (photo.height - viewRows) / 2, photo.width, viewRows);
    JpegBandTarget target;
    target.pixels = pixels.data();
    target.bytes = pixels.size();
    target.firstRowInView = view.top();
    target.rowsInView = viewRows;
    for (auto _ : state) {
        std::atomic<int> rowsTold{0};
        std::atomic<double> seconds{0};
        const auto start = std::chrono::steady_clock::now();
        target.publish = [&](const QRect& area) {
            const int rows = area.intersected(view).height();
            if (rows > 0 && rowsTold.fetch_add(rows) + rows == viewRows)
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        if (bands->decode(target, pool) != JpegBandOutcome::Decoded)
            state.SkipWithError("the band decode refused the photo");
        state.SetIterationTime(seconds);
    }
}

void bandDecodeInView(benchmark::State& state)
{
    decodeInView(state, photo24mpWithRestarts());
}

// The same without markers: the unit index is walked beside the bands, the rows in view first.
void bandDecodeInViewNoMarkers(benchmark::State& state)
{
    decodeInView(state, photo24mp(false));
}

void referenceBareDecodeNoMarkers(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    TouchedPixels pixels = touchedPixels(photo.width, photo.height);
    const std::size_t rowBytes = pixels.size() / static_cast<std::size_t>(photo.height);
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        benchmark::DoNotOptimize(bareDecodeInto(file, pixels.data(), rowBytes));
        cpu.stop();
    }
    cpu.report(state);
}

// Where each unit row begins in the photo without markers, on a pool of so many threads.
void unitIndex(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const JpegEntropyLayout layout = layoutOf(file);
    const int threads = static_cast<int>(state.range(0));
    BandPool pool(threads);
    const int chunks = JpegUnitIndex::chunksFor(layout, threads);
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        const auto index = JpegUnitIndex::build(file, layout, &pool, chunks);
        cpu.stop();
        if (!index)
            state.SkipWithError("the unit index refused the photo");
    }
    cpu.report(state);
}

// The Huffman walk alone over every unit of the photo without markers, on one thread, as a chunk's
// walk goes: unit after unit from the first bit.
void unitWalk(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const JpegEntropyLayout layout = layoutOf(file);
    const JpegEntropyLayout::Interval data = layout.intervals.front();
    const JpegUnstuffedBytes bytes = unstuffedEntropy(file, data.begin, data.end);
    const JpegBits bits(bytes.span());
    const auto walk = JpegUnitWalk::make(layout);
    if (!walk)
        throw std::runtime_error("the photo's tables are not taken");
    const std::uint64_t units = static_cast<std::uint64_t>(layout.unitsPerRow) * static_cast<std::uint64_t>(layout.unitRows);
    for (auto _ : state) {
        std::uint64_t at = 0;
        JpegUnitWalk::Predictors dc{};
        for (std::uint64_t unit = 0; unit < units; ++unit)
            if (!walk->walkUnit(bits, at, dc))
                state.SkipWithError("the walk refused the photo");
        benchmark::DoNotOptimize(at);
        benchmark::DoNotOptimize(dc);
    }
}

// The streams of the photo without markers cut into 8 bands, as the band decode makes them.
void bandStreams(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const JpegEntropyLayout layout = layoutOf(file);
    const auto index = JpegUnitIndex::build(file, layout, nullptr, 1);
    if (!index)
        throw std::runtime_error("the unit index refused the photo");
    constexpr int bands = 8;
    const int rows = layout.unitRows;
    for (auto _ : state)
        for (int band = 0; band < bands; ++band) {
            const int top = rows * band / bands;
            const std::vector<std::uint8_t> stream = indexedBandStream(file, layout, *index, top, rows * (band + 1) / bands);
            if (stream.empty())
                state.SkipWithError("a band's stream was refused");
            benchmark::DoNotOptimize(stream.data());
        }
}

// What the viewer does with the photo without markers: the plan, then the bands with the unit index
// walked beside them.
void bandDecodeNoMarkers(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    TouchedPixels pixels = touchedPixels(photo.width, photo.height);
    BandPool pool(static_cast<int>(state.range(0)));
    JpegBandTarget target;
    target.pixels = pixels.data();
    target.bytes = pixels.size();
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        auto bands = JpegBands::plan(file, JpegOutput::TrueColour);
        const bool decoded = bands && bands->decode(target, pool) == JpegBandOutcome::Decoded;
        cpu.stop();
        if (!decoded)
            state.SkipWithError("the band decode refused the photo");
    }
    cpu.report(state);
}

// The stuffed zeros taken out of the data of the photo without markers, twice over, on `threads` threads (1: this one, no
// pool), into memory fresh from the kernel each time (as each new picture meets it) or reused by
// malloc; with the CPU time of the process as cpu_ms.
void unstuffing(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> photoFile = fileBytes(photo.path);
    const JpegEntropyLayout::Interval photoData = layoutOf(photoFile).intervals.front();
    // The photo's data twice over, as long as a grainy 24 MP photo's.
    std::vector<std::uint8_t> file(photoFile.begin() + static_cast<std::ptrdiff_t>(photoData.begin),
                                   photoFile.begin() + static_cast<std::ptrdiff_t>(photoData.end));
    file.insert(file.end(), file.begin(), file.end());
    const JpegEntropyLayout::Interval data{0, file.size()};
    const int threads = static_cast<int>(state.range(0));
    const bool fresh = state.range(1) != 0;
    std::optional<BandPool> pool;
    if (threads > 1)
        pool.emplace(threads);
    CpuClock cpu;
    for (auto _ : state) {
        {
            cpu.start();
            const JpegUnstuffedBytes bytes = unstuffedEntropy(file, data.begin, data.end, pool ? &*pool : nullptr);
            cpu.stop();
            benchmark::DoNotOptimize(bytes.span().data());
        }
        if (fresh) {
            // The freed pages go back to the kernel, so that the next buffer faults them in anew.
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
    }
    cpu.report(state);
    state.counters["MB"] = static_cast<double>(data.end - data.begin) / 1e6;
}

// What the unit index does before its walk with the photo without markers: the stuffed zeros
// counted on `threads` threads (1: copied whole here), the buffer made; the chunks' jobs copy
// their parts as they walk them. With the CPU time of the process as cpu_ms.
void unstuffingCount(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    const std::vector<std::uint8_t> file = fileBytes(photo.path);
    const JpegEntropyLayout::Interval data = layoutOf(file).intervals.front();
    const int threads = static_cast<int>(state.range(0));
    BandPool pool(threads);
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        JpegUnstuffing unstuffing(file, data.begin, data.end, &pool);
        cpu.stop();
        benchmark::DoNotOptimize(unstuffing.size());
    }
    cpu.report(state);
}

BENCHMARK(referenceBareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bandDecode)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bandDecodeCut)->ArgNames({"threads", "bands"})->ArgsProduct({{1, 8}, {1, 8, 16, 32}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bandDecodeTagged)
    ->ArgName("tag")
    ->Arg(static_cast<int>(PhotoTag::None))
    ->Arg(static_cast<int>(PhotoTag::Portrait))
    ->Arg(static_cast<int>(PhotoTag::HalfTurn))
    ->Arg(static_cast<int>(PhotoTag::Mirrored))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bandDecodePaired)
    ->ArgName("tag")
    ->Arg(static_cast<int>(PhotoTag::Portrait))
    ->Arg(static_cast<int>(PhotoTag::HalfTurn))
    ->Arg(static_cast<int>(PhotoTag::Mirrored))
    ->Iterations(61)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bandPlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bandDecodeInView)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(bandDecodeInViewNoMarkers)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(referenceBareDecodeNoMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unitIndex)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unitWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bandStreams)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bandDecodeNoMarkers)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unstuffing)->ArgNames({"threads", "fresh"})->ArgsProduct({{1, 2, 4, 8}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unstuffingCount)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the median of each run's CPU counter beside its wall time, and prints the ratios.
class BandReporter : public MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const auto counter = run.counters.find("cpu_ms");
            if (counter != run.counters.end() && (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)))
                cpu_[run.run_name.str()] = counter->second.value;
        }
        MedianReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const std::string bare = "referenceBareDecode/real_time";
        std::printf("\nAgainst the bare single-core decode, medians (wall time, CPU of the process):\n");
        for (const int threads : {1, 2, 4, 8}) {
            const std::string name = "bandDecode/threads:" + std::to_string(threads) + "/real_time";
            if (median(name) > 0 && median(bare) > 0 && cpu(bare) > 0)
                std::printf("  %d thread%s  wall %.2f  CPU %.2f\n", threads, threads == 1 ? " " : "s",
                            median(name) / median(bare), cpu(name) / cpu(bare));
        }
        for (const int threads : {1, 8}) {
            const std::string name = "bandDecodeInView/threads:" + std::to_string(threads) + "/manual_time";
            if (median(name) > 0 && median(bare) > 0)
                std::printf("  the 665 rows in view final, %d thread%s  %.2f\n", threads, threads == 1 ? " " : "s",
                            median(name) / median(bare));
        }
        const std::string unturned = "bandDecodeTagged/tag:" + std::to_string(static_cast<int>(PhotoTag::None)) + "/real_time";
        for (const auto& [tag, what] : {std::pair{PhotoTag::Portrait, "portrait turned upright"},
                                        std::pair{PhotoTag::HalfTurn, "photo turned by half   "},
                                        std::pair{PhotoTag::Mirrored, "photo mirrored         "}}) {
            const std::string name = "bandDecodeTagged/tag:" + std::to_string(static_cast<int>(tag)) + "/real_time";
            if (cpu(name) > 0 && cpu(unturned) > 0)
                std::printf("  %s, 8 threads, CPU / unturned [<= 1.05]  %.3f\n", what, cpu(name) / cpu(unturned));
        }
        for (const auto& [tag, what] : {std::pair{PhotoTag::Portrait, "portrait turned upright"},
                                        std::pair{PhotoTag::HalfTurn, "photo turned by half   "},
                                        std::pair{PhotoTag::Mirrored, "photo mirrored         "}}) {
            const std::string name = "bandDecodePaired/tag:" + std::to_string(static_cast<int>(tag)) + "/iterations:61/real_time";
            if (const double ratio = counter(name, "cpu_ratio"); ratio > 0)
                std::printf("  %s, 8 threads, in pairs with the unturned, CPU median ratio [<= 1.05]  %.3f\n", what, ratio);
        }
        const std::string plain = "referenceBareDecodeNoMarkers/real_time";
        std::printf("Without restart markers, against its bare single-core decode (wall time, CPU of the process):\n");
        for (const int threads : {1, 8}) {
            const std::string name = "unitIndex/threads:" + std::to_string(threads) + "/real_time";
            if (median(name) > 0 && median(plain) > 0 && cpu(plain) > 0)
                std::printf("  the unit index, %d thread%s  wall %.3f  CPU %.3f\n", threads, threads == 1 ? " " : "s",
                            median(name) / median(plain), cpu(name) / cpu(plain));
        }
        for (const int threads : {1, 2, 4, 8}) {
            const std::string name = "bandDecodeNoMarkers/threads:" + std::to_string(threads) + "/real_time";
            if (median(name) > 0 && median(plain) > 0 && cpu(plain) > 0)
                std::printf("  plan, index and bands, %d thread%s  wall %.2f  CPU %.2f\n", threads, threads == 1 ? " " : "s",
                            median(name) / median(plain), cpu(name) / cpu(plain));
        }
        for (const int threads : {1, 8}) {
            const std::string name = "bandDecodeInViewNoMarkers/threads:" + std::to_string(threads) + "/manual_time";
            if (median(name) > 0 && median(plain) > 0)
                std::printf("  the 665 rows in view final, %d thread%s  %.2f\n", threads, threads == 1 ? " " : "s",
                            median(name) / median(plain));
        }
    }

private:
    double cpu(const std::string& name) const
    {
        const auto found = cpu_.find(name);
        return found == cpu_.end() ? 0 : found->second;
    }

    std::map<std::string, double> cpu_;
};

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vizorel::bench::BandReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
