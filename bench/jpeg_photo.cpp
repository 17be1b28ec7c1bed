#include "bench/jpeg_photo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace vizorel::bench {

namespace {

// Smooth shapes with edges and fine grain, so that the entropy-coded data is as dense as a camera's.
void scene(int width, int y, std::vector<JSAMPLE>& row)
{
    std::uint32_t grain = 2166136261u ^ static_cast<std::uint32_t>(y);
    for (int x = 0; x < width; ++x) {
        grain = grain * 1664525u + 1013904223u;
        const int noise = static_cast<int>(grain >> 28) - 8;
        const double u = x / 600.0, v = y / 400.0;
        const int edge = ((x / 375 + y / 250) % 2) * 40;
        const auto channel = [&](double phase) {
            const double value = 128 + 70 * std::sin(u + phase) * std::cos(v * 1.3 - phase) + edge + noise;
            return static_cast<JSAMPLE>(std::clamp(value, 0.0, 255.0));
        };
        row[static_cast<std::size_t>(x) * 3] = channel(0.0);
        row[static_cast<std::size_t>(x) * 3 + 1] = channel(1.1);
        row[static_cast<std::size_t>(x) * 3 + 2] = channel(2.3);
    }
}

void encode(const std::string& path, int width, int height, bool progressive, int restartRows)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.restart_in_rows = restartRows;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        scene(width, static_cast<int>(info.next_scanline), row);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

}  // namespace

namespace {

Photo madeOnce(const char* name, bool progressive, int restartRows)
{
    Photo photo{(std::filesystem::temp_directory_path() / name).string(), 6000, 4000};
    if (!std::filesystem::exists(photo.path)) {
        // Made under a name of this process's own: test programs running side by side may each make
        // it, and the one rename that lands last leaves a whole file.
        const std::string partial = photo.path + ".part-" + std::to_string(getpid());
        encode(partial, photo.width, photo.height, progressive, restartRows);
        std::filesystem::rename(partial, photo.path);
    }
    return photo;
}

}  // namespace

Photo photo24mp(bool progressive)
{
    return madeOnce(progressive ? "vizorel-bench-24mp-progressive.jpg" : "vizorel-bench-24mp.jpg", progressive, 0);
}

Photo photo24mpWithRestarts()
{
    return madeOnce("vizorel-bench-24mp-restarts.jpg", false, 1);
}

}  // namespace vizorel::bench
