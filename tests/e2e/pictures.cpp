#include "pictures.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "child_process.h"

namespace vizorel::e2e {

namespace {

void put16(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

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
    writeBytes(source, ppm);
    Launch launch;
    launch.argv = {"cjpeg", "-quality", "95", "-baseline", "-outfile", path, source};
    launch.env = {"PATH=/usr/bin:/bin"};
    ChildProcess cjpeg(launch);
    const auto code = cjpeg.waitForExit(std::chrono::seconds(30));
    std::filesystem::remove(source);
    if (code != 0)
        throw std::runtime_error("cjpeg failed for " + path);
}

void writeBitmap(const std::string& path, int width, int height, Rgb colour)
{
    writeBitmap(path, width, height, colour, 0, colour);
}

void writeBitmap(const std::string& path, int width, int height, Rgb top, int topRows, Rgb below)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixelBytes);  // file size
    put32(out, 0);                // reserved
    put32(out, 54);               // offset of the pixels
    put32(out, 40);               // BITMAPINFOHEADER
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up
    put16(out, 1);                                   // planes
    put16(out, 24);                                  // bits per pixel
    put32(out, 0);                                   // BI_RGB
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    for (int y = 0; y < height; ++y) {
        const Rgb colour = height - 1 - y < topRows ? top : below;
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<unsigned char>(colour.b));
            out.push_back(static_cast<unsigned char>(colour.g));
            out.push_back(static_cast<unsigned char>(colour.r));
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    writeBytes(path, out);
}

}  // namespace vizorel::e2e
