// The viewer's JPEG path on a 24 MP photo beside bare references, in one run. Prints the medians'
// ratios at the end. Run with --benchmark_repetitions=9 (see README).

#include "bench/jpeg_photo.h"
#include "bench/jpeg_reference.h"
#include "bench/median_reporter.h"
#include "picture/format_table.h"
#include "picture/jpeg_graphic.h"
#include "picture/memory_block.h"
#include "picture/picture.h"
#include "picture/shown_rows.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vizorel::bench {
namespace {

// The picture area of a maximised main window.
const QSize region(849, 665);

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A few places in the picture, so that repaints do not all read the same cached lines.
QRect exposedAt(int i, QSize picture)
{
    const int x = (i * 1237) % (picture.width() - region.width());
    const int y = (i * 811) % (picture.height() - region.height());
    return {QPoint(x, y), region};
}

void drawRegion(Picture& picture, QPainter& painter, const QRect& exposed)
{
    picture.draw(painter, -exposed.topLeft(), exposed);
}

void referencePlainRead(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(photo.path));
}

void viewerLoad(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    registerJpegFormats();
    Picture picture;
    for (auto _ : state)
        picture.loadFromFile(photo.path);
}

void referenceBareDecode(benchmark::State& state)
{
    const auto file = fileBytes(photo24mp(state.range(0) != 0).path);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDecode(file));
}

// The first draw after a load: decode and paint of the visible region. With `reuse`, the load
// replaced a decoded photo of the same size, as when stepping through one camera's photos.
void viewerFirstDraw(benchmark::State& state)
{
    const bool reuse = state.range(0) != 0;
    const Photo photo = photo24mp(state.range(1) != 0);
    registerJpegFormats();
    QImage viewport(region, QImage::Format_RGB32);
    QPainter painter(&viewport);
    auto picture = std::make_unique<Picture>();
    picture->loadFromFile(photo.path);
    drawRegion(*picture, painter, exposedAt(0, {photo.width, photo.height}));
    for (auto _ : state) {
        state.PauseTiming();
        if (!reuse)
            picture = std::make_unique<Picture>();
        picture->loadFromFile(photo.path);
        state.ResumeTiming();
        drawRegion(*picture, painter, exposedAt(0, {photo.width, photo.height}));
    }
}

// The same first draw after a same-size predecessor, of a photo a camera tagged: a portrait turned by
// its EXIF orientation, a photo in Adobe RGB, or one turned by half or mirrored.
void viewerFirstDrawTagged(benchmark::State& state)
{
    const Photo photo = photo24mp(false, static_cast<PhotoTag>(state.range(0)));
    registerJpegFormats();
    QImage viewport(region, QImage::Format_RGB32);
    QPainter painter(&viewport);
    Picture picture;
    picture.loadFromFile(photo.path);
    drawRegion(picture, painter, exposedAt(0, {photo.width, photo.height}));
    for (auto _ : state) {
        state.PauseTiming();
        picture.loadFromFile(photo.path);
        state.ResumeTiming();
        drawRegion(picture, painter, exposedAt(0, {photo.width, photo.height}));
    }
}

// The unturned photo and one tagged, each loaded after itself and first drawn, in turn: each pair's
// CPU ratio (of the whole process, the load not counted) taken on the spot, so that a slow stretch
// of the machine weighs on both sides of a ratio alike; the first of a pair alternates. The median
// of the pairs' ratios is the counter cpu_ratio. The half turn and the mirror, whose rows stay
// rows, are the controls of the quarter turn.
void viewerFirstDrawPaired(benchmark::State& state)
{
    const Photo photos[2] = {photo24mp(false), photo24mp(false, static_cast<PhotoTag>(state.range(0)))};
    registerJpegFormats();
    QImage viewport(region, QImage::Format_RGB32);
    QPainter painter(&viewport);
    Picture pictures[2];
    for (int at : {0, 1}) {
        pictures[at].loadFromFile(photos[at].path);
        drawRegion(pictures[at], painter, exposedAt(0, {photos[at].width, photos[at].height}));
    }
    const auto processCpuMs = [] { return static_cast<double>(std::clock()) * 1e3 / CLOCKS_PER_SEC; };
    std::vector<double> ratios;
    std::vector<double> ms[2];
    for (auto _ : state) {
        double cpu[2] = {};
        const auto first = static_cast<int>(ratios.size() % 2);
        for (const int at : {first, 1 - first}) {
            state.PauseTiming();
            pictures[at].loadFromFile(photos[at].path);
            state.ResumeTiming();
            const double started = processCpuMs();
            drawRegion(pictures[at], painter, exposedAt(0, {photos[at].width, photos[at].height}));
            cpu[at] = processCpuMs() - started;
            ms[at].push_back(cpu[at]);
        }
        ratios.push_back(cpu[1] / cpu[0]);
    }
    state.counters["cpu_ratio"] = medianOf(ratios);
    state.counters["unturned_ms"] = medianOf(ms[0]);
    state.counters["tagged_ms"] = medianOf(ms[1]);
}

// The mirror alone: 24 MP of rows 6000 pixels wide reversed by the plain, vector or wide form, from
// 16 rows that stay in the cache (as a decode's rows are just after libjpeg wrote them) or from a
// whole picture in memory.
void mirrorRows(benchmark::State& state)
{
    const auto mover = static_cast<PixelMover>(state.range(0));
    if (!pixelMoverRuns(mover)) {
        state.SkipWithError("this processor lacks the mover's instructions");
        return;
    }
    const int height = static_cast<int>(state.range(1));
    constexpr int width = 6000;
    constexpr std::size_t rowBytes = std::size_t{width} * 3;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height), 0x5A);
    const ShownRows shown({pixels.data(), rowBytes, width, height, 3, Orientation::Mirrored}, {}, mover);
    std::vector<std::uint8_t*> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(shown.shownRow(y));
    for (auto _ : state) {
        for (int done = 0; done < 4000; done += height)
            shown.finishRows(rows.data(), rows.data(), height);
        benchmark::ClobberMemory();
    }
}

// The columns alone: 4000 stored rows 6000 pixels wide written as the columns of a picture in
// memory (orientation 6), 64 stored rows at a time, from a batch that stays in the cache as one just
// decoded does (0) or from batches in memory (2); or (1) with every shown row padded to whole cache
// lines and the first batch of 32 rows, so that every later batch's runs are whole lines.
void placeColumnsWith(benchmark::State& state, long form, PixelMover mover)
{
    constexpr int width = 6000;
    constexpr int height = 4000;
    constexpr std::size_t line = 64;
    constexpr std::size_t pixelBytes = std::size_t{height} * 3;
    const std::size_t rowBytes = form == 1 ? (pixelBytes + line - 1) / line * line : pixelBytes;
    // Stored row 0 goes to the right edge: there the lines are counted from.
    const int firstBatch = form == 1 ? (height - 1) % ShownRows::batchRows + 1 : ShownRows::batchRows;
    MemoryBlock pixels = MemoryBlock::allocate(rowBytes * width);
    std::memset(pixels.data(), 0x5A, rowBytes * width);
    const ShownRows shown({pixels.data(), rowBytes, width, height, 3, Orientation::QuarterClockwise}, {}, mover);
    const int batches = form == 2 ? 16 : 1;
    std::vector<std::vector<std::uint8_t>> batch;
    std::vector<const std::uint8_t*> rows;
    for (int i = 0; i < ShownRows::batchRows * batches; ++i) {
        batch.emplace_back(shown.batchRowBytes(), static_cast<std::uint8_t>(i));
        rows.push_back(batch.back().data());
    }
    int next = 0;
    for (auto _ : state) {
        for (int first = 0; first < height;) {
            const int count = std::min(first == 0 ? firstBatch : ShownRows::batchRows, height - first);
            shown.placeAsColumns(rows.data() + next++ % batches * ShownRows::batchRows, first, count);
            first += count;
        }
        benchmark::ClobberMemory();
    }
}

void placeColumns(benchmark::State& state)
{
    placeColumnsWith(state, state.range(0), fastestPixelMover());
}

// The same by each pixel mover the processor has (plain, 16-byte vectors, 64-byte vectors), the
// batch in the cache (0) or the shown rows padded (1).
void placeColumnsBy(benchmark::State& state)
{
    const auto mover = static_cast<PixelMover>(state.range(0));
    if (!pixelMoverRuns(mover)) {
        state.SkipWithError("this processor lacks the mover's instructions");
        return;
    }
    placeColumnsWith(state, state.range(1), mover);
}

void viewerRepaint(benchmark::State& state)
{
    const Photo photo = photo24mp(false);
    registerJpegFormats();
    QImage viewport(region, QImage::Format_RGB32);
    QPainter painter(&viewport);
    Picture picture;
    picture.loadFromFile(photo.path);
    drawRegion(picture, painter, exposedAt(0, {photo.width, photo.height}));
    int i = 0;
    for (auto _ : state)
        drawRegion(picture, painter, exposedAt(++i % 16, {photo.width, photo.height}));
}

// The 24 MP photo as decoded by the viewer.
QImage decodedPhoto()
{
    registerJpegFormats();
    Picture picture;
    picture.loadFromFile(photo24mp(false).path);
    auto* jpeg = dynamic_cast<JpegGraphic*>(const_cast<Graphic*>(picture.graphic()));
    jpeg->decode();
    return jpeg->image().copy();
}

// The same repaint from an image no larger than the region: what a repaint costs in proportion.
void referenceRepaintSmall(benchmark::State& state)
{
    const QImage decoded = decodedPhoto();
    const QImage small = decoded.copy(QRect(QPoint(0, 0), region));
    QImage viewport(region, QImage::Format_RGB32);
    QPainter painter(&viewport);
    for (auto _ : state)
        painter.drawImage(QPoint(0, 0), small);
}

// The same repaint from a 32-bit copy of the picture, the form the window system blits fastest.
void referenceRepaint32(benchmark::State& state)
{
    const QImage decoded = decodedPhoto();
    const QImage wide = decoded.convertToFormat(QImage::Format_RGB32);
    QImage viewport(region, QImage::Format_RGB32);
    QPainter painter(&viewport);
    int i = 0;
    for (auto _ : state) {
        const QRect exposed = exposedAt(++i % 16, wide.size());
        painter.drawImage(QPoint(0, 0), wide, exposed);
    }
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Peak resident memory of loading and drawing the photo, above what the process held before.
void viewerPeakMemory(benchmark::State& state)
{
    const Photo photo = photo24mp(state.range(0) != 0);
    registerJpegFormats();
    QImage viewport(region, QImage::Format_RGB32);
    double peakMb = 0;
    for (auto _ : state) {
        auto picture = std::make_unique<Picture>();
        const long baseline = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts VmHWM from the current size
        {
            QPainter painter(&viewport);
            picture->loadFromFile(photo.path);
            drawRegion(*picture, painter, exposedAt(0, {photo.width, photo.height}));
        }
        peakMb = (statusKilobytes("VmHWM:") - baseline) / 1024.0;
        picture.reset();
    }
    const double fileMb = static_cast<double>(fileBytes(photo.path).size()) / (1024.0 * 1024.0);
    const double pixelsMb = 3.0 * photo.width * photo.height / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakMb;
    state.counters["bound_MiB"] = 1.1 * (fileMb + pixelsMb);
    state.counters["file_MiB"] = fileMb;
}

BENCHMARK(referencePlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(referenceBareDecode)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDraw)->Args({1, 0})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDrawTagged)->Arg(static_cast<int>(PhotoTag::Portrait))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDrawTagged)->Arg(static_cast<int>(PhotoTag::AdobeRgb))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDrawTagged)->Arg(static_cast<int>(PhotoTag::HalfTurn))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDrawTagged)->Arg(static_cast<int>(PhotoTag::Mirrored))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDrawPaired)
    ->ArgName("tag")
    ->Arg(static_cast<int>(PhotoTag::Portrait))
    ->Arg(static_cast<int>(PhotoTag::HalfTurn))
    ->Arg(static_cast<int>(PhotoTag::Mirrored))
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(referenceBareDecode)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(viewerFirstDraw)->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(mirrorRows)
    ->Args({static_cast<int>(PixelMover::Plain), 16})
    ->Args({static_cast<int>(PixelMover::Vector), 16})
    ->Args({static_cast<int>(PixelMover::Plain), 4000})
    ->Args({static_cast<int>(PixelMover::Vector), 4000})
    ->Args({static_cast<int>(PixelMover::Wide), 16})
    ->Args({static_cast<int>(PixelMover::Wide), 4000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(placeColumns)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(placeColumnsBy)->ArgNames({"mover", "form"})->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(viewerRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(referenceRepaintSmall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(referenceRepaint32)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(viewerPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the ratios of the medians at the end.
class RatioReporter : public MedianReporter {
public:
    void printRatios() const
    {
        std::printf("\nRatios of medians (aim in brackets):\n");
        ratio("load / plain read                         [<= 1.2]", "viewerLoad/real_time", "referencePlainRead/real_time");
        ratio("first draw, same-size predecessor / bare   [<= 1.0, aim 0.8]", "viewerFirstDraw/1/0/real_time", "referenceBareDecode/0/real_time");
        ratio("first draw, fresh memory / bare            ", "viewerFirstDraw/0/0/real_time", "referenceBareDecode/0/real_time");
        cpuRatio("portrait turned upright, CPU / unturned    [<= 1.05]", "viewerFirstDrawTagged/1/real_time", "viewerFirstDraw/1/0/real_time");
        cpuRatio("photo turned by half, CPU / unturned       [<= 1.05]", "viewerFirstDrawTagged/3/real_time", "viewerFirstDraw/1/0/real_time");
        cpuRatio("photo mirrored, CPU / unturned             [<= 1.05]", "viewerFirstDrawTagged/4/real_time", "viewerFirstDraw/1/0/real_time");
        pairedRatio("portrait turned upright, in pairs, CPU     [<= 1.05]", PhotoTag::Portrait);
        pairedRatio("photo turned by half, in pairs, CPU        [<= 1.05]", PhotoTag::HalfTurn);
        pairedRatio("photo mirrored, in pairs, CPU              [<= 1.05]", PhotoTag::Mirrored);
        cpuRatio("Adobe RGB converted, CPU / bare decode     [<= 1.3]", "viewerFirstDrawTagged/2/real_time", "referenceBareDecode/0/real_time");
        cpuRatio("Adobe RGB converted, CPU / untagged        ", "viewerFirstDrawTagged/2/real_time", "viewerFirstDraw/1/0/real_time");
        ratio("progressive first draw, reuse / bare       ", "viewerFirstDraw/1/1/real_time", "referenceBareDecode/1/real_time");
        cpuRatio("mirror, rows in the cache, vector / plain  ", "mirrorRows/1/16", "mirrorRows/0/16");
        cpuRatio("mirror, rows in memory, vector / plain     ", "mirrorRows/1/4000", "mirrorRows/0/4000");
        cpuRatio("mirror, rows in the cache, wide / vector   ", "mirrorRows/2/16", "mirrorRows/1/16");
        cpuRatio("mirror, rows in memory, wide / vector      ", "mirrorRows/2/4000", "mirrorRows/1/4000");
        cpuRatio("columns, runs of whole lines / unpadded     ", "placeColumns/1", "placeColumns/0");
        cpuRatio("columns, batches in memory / in the cache  ", "placeColumns/2", "placeColumns/0");
        ratio("repaint 849x665 of 24 MP / of 849x665 image [~1: in proportion to the region]", "viewerRepaint/real_time", "referenceRepaintSmall/real_time");
        ratio("repaint 849x665, 24-bit / 32-bit           ", "viewerRepaint/real_time", "referenceRepaint32/real_time");
    }

private:
    void cpuRatio(const char* what, const std::string& numerator, const std::string& denominator) const
    {
        const double n = cpuMedian(numerator), d = cpuMedian(denominator);
        if (n > 0 && d > 0)
            std::printf("  %s  %.3f\n", what, n / d);
    }
    void pairedRatio(const char* what, PhotoTag tag) const
    {
        const std::string name = "viewerFirstDrawPaired/tag:" + std::to_string(static_cast<int>(tag)) + "/iterations:31/real_time";
        if (const double r = counter(name, "cpu_ratio"); r > 0)
            std::printf("  %s  %.3f\n", what, r);
    }
    void ratio(const char* what, const std::string& numerator, const std::string& denominator) const
    {
        const double n = median(numerator), d = median(denominator);
        if (n > 0 && d > 0)
            std::printf("  %s  %.2f\n", what, n / d);
    }
};

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vizorel::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
