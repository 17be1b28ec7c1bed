// Loading a 24-megapixel 24-bit bitmap file, beside one read() of its pixel array into freshly
// allocated memory: the least any loader must do. Then drawing a screenful of it. The file is made in
// a temporary folder for the run and removed.
#include "picture/picture.h"
#include "support/bitmap_file.h"
#include "support/temp_folder.h"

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
    const vizorel::test::TempFolder folder("vizorel-bench");
    benchFile = writeBitmap(folder);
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
    return status;
}
