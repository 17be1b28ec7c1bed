// Loading a 24-megapixel 24-bit bitmap file, into fresh memory and into a warm spare block, beside one
// read() of its pixel array into a fresh huge-page buffer: the least any loader must do. Then drawing
// a screenful of it. The file is made in a temporary folder for the run and removed. The ratios of the
// medians are printed at the end. Run with --benchmark_repetitions=21 (see README).
#include "bench/median_reporter.h"
#include "picture/bitmap_reader.h"
#include "picture/file_source.h"
#include "picture/graphic.h"
#include "picture/memory_block.h"
#include "picture/picture.h"
#include "platform/regular_file.h"
#include "support/bitmap_file.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int width = 6000;
constexpr int height = 4000;
constexpr std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
constexpr std::size_t pixelBytes = rowBytes * height;
constexpr std::size_t headerBytes = 14 + 40;
constexpr std::size_t hugePage = std::size_t{2} << 20;

std::string benchFile;

// A 24-bit file of patterned rows in the folder.
std::string writeBitmap(const vizorel::test::TempFolder& folder)
{
    vizorel::test::BitmapFields fields;
    fields.width = width;
    fields.height = height;
    fields.imageSize = std::uint32_t(pixelBytes);
    fields.pixels.resize(pixelBytes);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            fields.pixels[y * rowBytes + x] = std::uint8_t(x * 7 + y * 3);
    return folder.write("24mp.bmp", vizorel::test::bitmapFile(fields));
}

// Anonymous memory on a huge-page boundary, advised to use huge pages; written by nothing yet.
class HugePageBuffer {
public:
    explicit HugePageBuffer(std::size_t bytes) : mapped_((bytes + hugePage - 1) / hugePage * hugePage + hugePage)
    {
        mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping_ == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
        bytes_ = static_cast<std::uint8_t*>(mapping_) + (hugePage - start % hugePage) % hugePage;
        madvise(bytes_, mapped_ - hugePage, MADV_HUGEPAGE);
    }
    ~HugePageBuffer() { munmap(mapping_, mapped_); }
    HugePageBuffer(const HugePageBuffer&) = delete;
    HugePageBuffer& operator=(const HugePageBuffer&) = delete;

    std::uint8_t* data() const { return bytes_; }

private:
    std::size_t mapped_;
    void* mapping_ = nullptr;
    std::uint8_t* bytes_ = nullptr;
};

void readPixels(benchmark::State& state, std::uint8_t* into)
{
    const int fd = open(benchFile.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = pread(fd, into, pixelBytes, headerBytes);
    close(fd);
    if (got != ssize_t(pixelBytes))
        state.SkipWithError("short read");
    benchmark::DoNotOptimize(into);
}

void countBytes(benchmark::State& state)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixelBytes));
}

// The viewer's load of the file, as a step to it does it, into memory of its own.
void loadBitmap(benchmark::State& state)
{
    for (auto _ : state) {
        vizorel::Picture picture;
        picture.loadFromFile(benchFile);
        benchmark::DoNotOptimize(picture.graphic());
    }
    countBytes(state);
}

// The same load into the pixel memory of the bitmap loaded before it, as one read ahead is checked.
void loadBitmapIntoSpare(benchmark::State& state)
{
    vizorel::MemoryBlock spare = vizorel::MemoryBlock::allocate(pixelBytes);
    std::memset(spare.data(), 1, pixelBytes);
    for (auto _ : state) {
        const vizorel::OpenedFile file = vizorel::openRegularFile(benchFile);
        vizorel::FileSource source(file.descriptor.get(), file.size);
        std::unique_ptr<vizorel::Graphic> graphic = vizorel::readBitmap(source, spare);
        benchmark::DoNotOptimize(graphic.get());
        spare = graphic->releaseMemory().pixels;
        if (!spare)
            state.SkipWithError("the spare block was not used");
    }
    countBytes(state);
}

// The reference.
void readPixelArrayHugePages(benchmark::State& state)
{
    for (auto _ : state) {
        const HugePageBuffer pixels(pixelBytes);
        readPixels(state, pixels.data());
    }
    countBytes(state);
}

void readPixelArrayMalloc(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<std::uint8_t, decltype(&std::free)> pixels(
            static_cast<std::uint8_t*>(std::malloc(pixelBytes)), &std::free);
        readPixels(state, pixels.get());
    }
    countBytes(state);
}

// The least a load into a warm block must do.
void readPixelArrayWarm(benchmark::State& state)
{
    const HugePageBuffer pixels(pixelBytes);
    std::memset(pixels.data(), 1, pixelBytes);
    for (auto _ : state)
        readPixels(state, pixels.data());
    countBytes(state);
}

// Another way to check a warm block against the file: read it a chunk at a time into a small buffer
// and write into the block only the chunks that differ.
void comparePixelArrayWarm(benchmark::State& state)
{
    const HugePageBuffer pixels(pixelBytes);
    readPixels(state, pixels.data());
    constexpr std::size_t chunk = std::size_t{1} << 20;
    std::vector<std::uint8_t> scratch(chunk);
    for (auto _ : state) {
        const int fd = open(benchFile.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t done = 0;
        while (done < pixelBytes) {
            const std::size_t n = std::min(chunk, pixelBytes - done);
            if (pread(fd, scratch.data(), n, off_t(headerBytes + done)) != ssize_t(n)) {
                state.SkipWithError("short read");
                break;
            }
            if (std::memcmp(scratch.data(), pixels.data() + done, n) != 0)
                std::memcpy(pixels.data() + done, scratch.data(), n);
            done += n;
        }
        close(fd);
        benchmark::DoNotOptimize(pixels.data());
    }
    countBytes(state);
}

// One screenful of the same bitmap, as a paint after scrolling asks for it, beside drawing an image
// that already holds those colours.
void drawScreenful(benchmark::State& state)
{
    vizorel::Picture picture;
    picture.loadFromFile(benchFile);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    const QRect exposed(1000, 1000, 1920, 1080);
    for (auto _ : state) {
        QPainter painter(&screen);
        picture.draw(painter, -exposed.topLeft(), exposed);
    }
}

void drawConvertedImage(benchmark::State& state)
{
    QImage converted(1920, 1080, QImage::Format_RGB32);
    converted.fill(Qt::gray);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.drawImage(QPoint(0, 0), converted);
    }
}

// Prints the medians side by side at the end.
class RatioReporter : public vizorel::bench::MedianReporter {
public:
    void printRatios() const
    {
        const double reference = median("bitmap/read_pixel_array_huge_pages/real_time");
        if (reference <= 0)
            return;
        std::printf("\nMedians against one read() into a fresh huge-page buffer, %.2f ms (aim in brackets):\n",
                    reference);
        ratio("load, fresh memory           [<= 1.5]", "bitmap/load_24mp_24bit/real_time", reference);
        ratio("load, warm spare block       ", "bitmap/load_24mp_24bit_into_spare/real_time", reference);
        ratio("read into malloc'ed memory   ", "bitmap/read_pixel_array_malloc/real_time", reference);
        ratio("read into a warm block       ", "bitmap/read_pixel_array_warm/real_time", reference);
        ratio("compare chunks with a warm block", "bitmap/compare_pixel_array_warm/real_time", reference);
    }

private:
    void ratio(const char* what, const std::string& name, double reference) const
    {
        if (const double value = median(name); value > 0)
            std::printf("  %-32s %7.2f ms  %.2f\n", what, value, value / reference);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const vizorel::test::TempFolder folder("vizorel-bench");
    benchFile = writeBitmap(folder);
    const auto timed = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    timed("bitmap/load_24mp_24bit", loadBitmap);
    timed("bitmap/load_24mp_24bit_into_spare", loadBitmapIntoSpare);
    timed("bitmap/read_pixel_array_huge_pages", readPixelArrayHugePages);
    timed("bitmap/read_pixel_array_malloc", readPixelArrayMalloc);
    timed("bitmap/read_pixel_array_warm", readPixelArrayWarm);
    timed("bitmap/compare_pixel_array_warm", comparePixelArrayWarm);
    benchmark::RegisterBenchmark("bitmap/draw_1920x1080_part", drawScreenful)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bitmap/draw_converted_1920x1080", drawConvertedImage)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRatios();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    return status;
}
