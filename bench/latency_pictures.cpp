/*
 * Writes folders of synthetic JPEGs and bitmaps and returns each picture's file name, kind and
 * stripe colour. One row generator feeds both writers, so a picture number stands for the same
 * pixels in either format, before JPEG coding. Each file is written under a temporary name and
 * renamed once whole. A file already there is kept as it is, so a change to the pixels or the
 * coding shows only after the old files are removed.
 */
#include "bench/latency_pictures.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace vizorel::bench {

namespace {

// Eight colours far apart from each other and from the scroll box's sky blue.
const e2e::Rgb kMarkers[] = {
    {220, 40, 40}, {40, 180, 60}, {50, 70, 220}, {230, 200, 30},
    {200, 50, 200}, {30, 190, 200}, {240, 130, 30}, {110, 60, 20},
};

// Gradients with grain, so that the entropy decoder has a camera's work; the stripe on the left.
void row(int y, int variant, e2e::Rgb marker, std::vector<unsigned char>& rgb)
{
    // The seed depends on the row and the variant alone, so rows can be made in any order: the
    // JPEG writer goes top down, the bitmap writer bottom up.
    std::uint32_t grain = 2166136261u ^ static_cast<std::uint32_t>(y * 31 + variant);
    for (int x = 0; x < kMarkedWidth; ++x) {
        unsigned char* pixel = &rgb[static_cast<std::size_t>(x) * 3];
        // No grain is added here, so the stripe stays one flat colour.
        if (x < kStripeWidth && y < kStripeHeight) {
            pixel[0] = static_cast<unsigned char>(marker.r);
            pixel[1] = static_cast<unsigned char>(marker.g);
            pixel[2] = static_cast<unsigned char>(marker.b);
            continue;
        }
        grain = grain * 1664525u + 1013904223u;
        // The top five bits, 0 to 31; the low bits of such a generator repeat after short periods.
        const int noise = static_cast<int>(grain >> 27);
        // The sum can pass 255 and then wraps to dark: x = 5999 gives 254, variant 2 adds 24 and
        // noise 10 makes 288, stored as 32.
        pixel[0] = static_cast<unsigned char>((x * 255 / kMarkedWidth + variant * 12 + noise) & 255);
        pixel[1] = static_cast<unsigned char>((y * 255 / kMarkedHeight + noise) & 255);
        // Blue peaks at 127 + 64 + 31 = 222, so it does not wrap.
        pixel[2] = static_cast<unsigned char>(((x + y) * 128 / (kMarkedWidth + kMarkedHeight) + 64 + noise) & 255);
    }
}

// unique_ptr calls this only for a pointer that is not null, so a failed fopen closes nothing.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// 4:2:0 at quality 90, as a camera writes.
void writeJpeg(const std::string& path, int variant, e2e::Rgb marker, JpegLayout layout)
{
    const std::unique_ptr<std::FILE, CloseFile> out(std::fopen(path.c_str(), "wb"));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out.get());
    info.image_width = kMarkedWidth;
    info.image_height = kMarkedHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Must follow the component count and colour space, which it reads, and come before the
    // quality, restart and progression settings, which it would reset. Its defaults for colour
    // give the 4:2:0 sampling.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // The library turns this into an interval in units when compression starts: with 16-pixel
    // units, 6000 / 16 = 375 units a row.
    if (layout == JpegLayout::Restarts)
        info.restart_in_rows = 1;
    if (layout == JpegLayout::Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(kMarkedWidth) * 3);
    while (info.next_scanline < info.image_height) {
        row(static_cast<int>(info.next_scanline), variant, marker, rgb);
        JSAMPROW rows[1] = {rgb.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out the last buffered bytes, so it must come before `out` closes the file at the end
    // of the function.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

// Appends the low byte first, whatever the machine's own order: 54 in four bytes becomes 54, 0, 0,
// 0. `bytes` may be at most 4, the width of `value`.
void putLittle(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Uncompressed 24 bits, bottom-up; a row of 6000 pixels needs no padding.
void writeBitmap(const std::string& path, int variant, e2e::Rgb marker)
{
    const std::uint32_t rowBytes = kMarkedWidth * 3;
    const std::uint32_t pixelBytes = rowBytes * kMarkedHeight;
    // A 14-byte file header and a 40-byte info header, so the pixels start at byte 54 and the file
    // is 54 + 72,000,000 bytes long.
    std::vector<unsigned char> header = {'B', 'M'};
    putLittle(header, 54 + pixelBytes, 4);
    putLittle(header, 0, 4);
    putLittle(header, 54, 4);
    putLittle(header, 40, 4);
    putLittle(header, kMarkedWidth, 4);
    putLittle(header, kMarkedHeight, 4);
    putLittle(header, 1, 2);
    putLittle(header, 24, 2);
    putLittle(header, 0, 4);
    putLittle(header, pixelBytes, 4);
    putLittle(header, 2835, 4);
    putLittle(header, 2835, 4);
    putLittle(header, 0, 4);
    putLittle(header, 0, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<unsigned char> rgb(rowBytes);
    // The positive height in the header means that the bottom row comes first.
    for (int y = kMarkedHeight - 1; y >= 0; --y) {
        row(y, variant, marker, rgb);
        // The bitmap stores blue first, while row() writes red first.
        for (std::size_t x = 0; x < rgb.size(); x += 3)
            std::swap(rgb[x], rgb[x + 2]);
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
    // A stream that failed stays failed, so this also catches a file that could not be opened.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

namespace {

// One number n runs over the bitmaps and then the JPEGs and picks both marker and variant, while
// the JPEG file numbers restart at 0. With two bitmaps, n = 2 is photo00.jpg with the third
// marker.
MarkedFolder made(const std::string& name, int bitmaps, int jpegs, JpegLayout layout)
{
    MarkedFolder folder;
    folder.path = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::create_directories(folder.path);
    const int count = bitmaps + jpegs;
    for (int n = 0; n < count; ++n) {
        const bool jpeg = n >= bitmaps;
        char fileName[32];
        // Two digits keep the order of names equal to the order of numbers up to 99.
        std::snprintf(fileName, sizeof fileName, jpeg ? "photo%02d.jpg" : "bitmap%02d.bmp", jpeg ? n - bitmaps : n);
        // Eight colours in turn: neighbours differ, and the ninth picture has the first one's
        // colour again.
        const e2e::Rgb marker = kMarkers[n % std::size(kMarkers)];
        // Recorded before the check for an existing file, so that reused pictures are listed too.
        folder.pictures.push_back({fileName, jpeg, marker});
        const std::string path = folder.path + "/" + fileName;
        if (std::filesystem::exists(path))
            continue;
        std::printf("making %s\n", path.c_str());
        std::fflush(stdout);
        // Under a name of this process's own, so that an interrupted run leaves no half file.
        const std::string partial = path + ".part-" + std::to_string(getpid());
        if (jpeg)
            writeJpeg(partial, n, marker, layout);
        else
            writeBitmap(partial, n, marker);
        // Both writers have closed their file by now, so its buffered data is flushed before the
        // final name appears.
        std::filesystem::rename(partial, path);
    }
    return folder;
}

}  // namespace

MarkedFolder markedFolder(int bitmaps, int jpegs)
{
    return made("vizorel-bench-screen-latency", bitmaps, jpegs, JpegLayout::Baseline);
}

// Each layout needs a folder name of its own, since an existing file is kept whatever its layout.
MarkedFolder markedJpegs(const std::string& name, int count, JpegLayout layout)
{
    return made(name, 0, count, layout);
}

}  // namespace vizorel::bench
