// Loading a 24-megapixel 24-bit bitmap file, beside one read() of its pixel array into freshly
// allocated memory: the least any loader must do. Then drawing a screenful of it. The file is made in
// /tmp for the run and removed.
#include "picture/picture.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int width = 6000;
constexpr int height = 4000;
constexpr std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
constexpr std::size_t pixelBytes = rowBytes * height;
constexpr std::size_t headerBytes = 14 + 40;

std::string benchFile;

void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::string writeBitmap()
{
    char name[] = "/tmp/vizorel-bench-XXXXXX.bmp";
    const int fd = mkstemps(name, 4);
    if (fd < 0)
        throw std::runtime_error("cannot create the bitmap in /tmp");
    std::vector<std::uint8_t> header = {'B', 'M'};
    put(header, std::uint32_t(headerBytes + pixelBytes), 4);
    put(header, 0, 4);
    put(header, headerBytes, 4);
    put(header, 40, 4);
    put(header, width, 4);
    put(header, height, 4);
    put(header, 1, 2);
    put(header, 24, 2);
    put(header, 0, 4);
    put(header, std::uint32_t(pixelBytes), 4);
    put(header, 2835, 4);
    put(header, 2835, 4);
    put(header, 0, 4);
    put(header, 0, 4);
    std::vector<std::uint8_t> row(rowBytes);
    bool ok = write(fd, header.data(), header.size()) == ssize_t(header.size());
    for (int y = 0; y < height && ok; ++y) {
        for (std::size_t x = 0; x < rowBytes; ++x)
            row[x] = std::uint8_t(x * 7 + std::size_t(y) * 3);
        ok = write(fd, row.data(), row.size()) == ssize_t(row.size());
    }
    close(fd);
    if (!ok)
        throw std::runtime_error("cannot write the bitmap in /tmp");
    return name;
}

void loadBitmap(benchmark::State& state)
{
    for (auto _ : state) {
        vizorel::Picture picture;
        picture.loadFromFile(benchFile);
        benchmark::DoNotOptimize(picture.graphic());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixelBytes));
}

void readPixelArray(benchmark::State& state)
{
    for (auto _ : state) {
        const int fd = open(benchFile.c_str(), O_RDONLY | O_CLOEXEC);
        std::unique_ptr<std::uint8_t, decltype(&std::free)> pixels(static_cast<std::uint8_t*>(std::malloc(pixelBytes)),
                                                                    &std::free);
        const ssize_t got = pread(fd, pixels.get(), pixelBytes, headerBytes);
        close(fd);
        if (got != ssize_t(pixelBytes))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixelBytes));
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

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchFile = writeBitmap();
    benchmark::RegisterBenchmark("bitmap/load_24mp_24bit", loadBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("bitmap/read_pixel_array", readPixelArray)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("bitmap/draw_1920x1080_part", drawScreenful)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bitmap/draw_converted_1920x1080", drawConvertedImage)->Unit(benchmark::kMillisecond);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    std::remove(benchFile.c_str());
    return status;
}
