/*
 * Writes flat-coloured image files for the viewer to open. A JPEG goes through a temporary PPM
 * that cjpeg converts, while a bitmap is built in memory from one colour per row. When cjpeg fails
 * the writer throws, so a test does not go on without its picture.
 */
#include "pictures.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "child_process.h"
#include "support/bitmap_file.h"
#include "support/temp_folder.h"

namespace vizorel::e2e {

void writeJpeg(const std::string& path, int width, int height, Rgb colour)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<unsigned char> ppm(header.begin(), header.end());
    for (int i = 0; i < width * height; ++i) {
        ppm.push_back(static_cast<unsigned char>(colour.r));
        ppm.push_back(static_cast<unsigned char>(colour.g));
        ppm.push_back(static_cast<unsigned char>(colour.b));
    }
    const std::string source = path + ".ppm";
    test::writeFile(source, ppm);
    Launch launch;
    launch.argv = {"cjpeg", "-quality", "95", "-baseline", "-outfile", path, source};
    launch.env = {"PATH=/usr/bin:/bin"};
    ChildProcess cjpeg(launch);
    const auto code = cjpeg.waitForExit(std::chrono::seconds(30));
    // Removed before the exit code is checked, so that a failed run leaves no .ppm behind either.
    std::filesystem::remove(source);
    if (code != 0)
        throw std::runtime_error("cjpeg failed for " + path);
}

void writeBitmap(const std::string& path, int width, int height, Rgb colour)
{
    // With zero top rows no row is below the limit, so the last colour fills the picture.
    writeBitmap(path, width, height, colour, 0, colour);
}

void writeBitmap(const std::string& path, int width, int height, Rgb top, int topRows, Rgb below)
{
    // Packed as 0xRRGGBB: {40, 170, 60} becomes 0x28AA3C.
    const auto rgb = [](Rgb c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b); };
    test::writeFile(path, test::bitmap24(width, height, [&](int row) { return rgb(row < topRows ? top : below); }));
}

}  // namespace vizorel::e2e
