/*
 * Makes 24-megapixel JPEG photos from a computed scene, encoding each variant once and keeping it
 * in the temporary directory under a name that spells the variant out. A request builds that name
 * and, if no such file exists, compresses the scene row by row through libjpeg, with an EXIF or
 * ICC marker where the tag asks for one. Pixel values depend on position alone, so the variants
 * hold the same stored picture and differ only in coding and markers.
 */
#include "bench/jpeg_photo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <unistd.h>

namespace vizorel::bench {

namespace {

// Smooth shapes with edges and fine grain, so that the entropy-coded data is as dense as a camera's.
void scene(int width, int y, std::vector<JSAMPLE>& row)
{
    // Seeded by the row number alone, so a row's grain is the same in every run and variant.
    std::uint32_t grain = 2166136261u ^ static_cast<std::uint32_t>(y);
    for (int x = 0; x < width; ++x) {
        grain = grain * 1664525u + 1013904223u;
        // The top four bits give 0 to 15, so the noise runs from -8 to 7.
        const int noise = static_cast<int>(grain >> 28) - 8;
        const double u = x / 600.0, v = y / 400.0;
        // A checkerboard of 375 by 250 pixel cells: x = 375, y = 0 adds 40, while x = 375, y = 250
        // sums to 2 and adds nothing.
        const int edge = ((x / 375 + y / 250) % 2) * 40;
        const auto channel = [&](double phase) {
            const double value = 128 + 70 * std::sin(u + phase) * std::cos(v * 1.3 - phase) + edge + noise;
            // The sum now stays between 50 and 245; the clamp matters if an amplitude grows, as
            // converting an out-of-range double is undefined.
            return static_cast<JSAMPLE>(std::clamp(value, 0.0, 255.0));
        };
        row[static_cast<std::size_t>(x) * 3] = channel(0.0);
        row[static_cast<std::size_t>(x) * 3 + 1] = channel(1.1);
        row[static_cast<std::size_t>(x) * 3 + 2] = channel(2.3);
    }
}

// The APP1 payload of a little-endian EXIF block whose IFD0 holds the orientation alone.
std::vector<std::uint8_t> exifOrientation(std::uint8_t value)
{
    return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, value, 0, 0, 0, 0, 0, 0, 0};
}

// The EXIF orientation a tag stands for; 0 for none.
std::uint8_t exifValue(PhotoTag tag)
{
    switch (tag) {
    case PhotoTag::Portrait: return 6;
    case PhotoTag::HalfTurn: return 3;
    case PhotoTag::Mirrored: return 2;
    case PhotoTag::None:
    case PhotoTag::AdobeRgb: break;
    }
    return 0;
}

// The suffix must differ for each tag: madeOnce looks only at the file name and would otherwise
// return another tag's photo.
const char* tagName(PhotoTag tag)
{
    switch (tag) {
    case PhotoTag::Portrait: return "-portrait";
    case PhotoTag::AdobeRgb: return "-adobe";
    case PhotoTag::HalfTurn: return "-half-turn";
    case PhotoTag::Mirrored: return "-mirrored";
    case PhotoTag::None: break;
    }
    return "";
}

void writeProfile(jpeg_compress_struct& info, const std::vector<std::uint8_t>& profile)
{
    // A marker holds at most 65533 bytes of payload; 12 for the name with its closing zero and 2
    // for the numbering leave 65519. A profile of 70000 bytes would go out as pieces of 65519 and
    // 4481.
    constexpr std::size_t piece = 65519;
    const std::size_t count = (profile.size() + piece - 1) / piece;
    for (std::size_t i = 0; i < count; ++i) {
        static constexpr char name[12] = "ICC_PROFILE";
        const std::size_t size = std::min(piece, profile.size() - i * piece);
        std::vector<std::uint8_t> payload(sizeof name + 2 + size);
        std::copy(name, name + sizeof name, payload.begin());
        // Pieces count from 1, and number and total have one byte each, which limits a profile to
        // 255 pieces.
        payload[sizeof name] = static_cast<std::uint8_t>(i + 1);
        payload[sizeof name + 1] = static_cast<std::uint8_t>(count);
        std::copy_n(profile.begin() + static_cast<std::ptrdiff_t>(i * piece), size, payload.begin() + sizeof name + 2);
        jpeg_write_marker(&info, JPEG_APP0 + 2, payload.data(), static_cast<unsigned>(payload.size()));
    }
}

void encode(const std::string& path, int width, int height, bool progressive, PhotoTag tag, int restartRows)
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
    // Settings must be complete before this call, and markers go between it and the first
    // scanline; libjpeg rejects them at other times.
    jpeg_start_compress(&info, TRUE);
    if (const std::uint8_t orientation = exifValue(tag)) {
        const std::vector<std::uint8_t> exif = exifOrientation(orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    } else if (tag == PhotoTag::AdobeRgb) {
        writeProfile(info, adobeRgbProfile());
    }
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

std::vector<std::uint8_t> adobeRgbProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // One curve serves all three channels, so it is freed once; the profile keeps its own copy.
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // Without a buffer this call only reports the size needed.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

namespace {

// An existing file is returned as it is, so a change to the scene or the encoding shows only after
// the old file is deleted or the name changes.
Photo madeOnce(const std::string& name, bool progressive, PhotoTag tag, int restartRows)
{
    Photo photo{(std::filesystem::temp_directory_path() / name).string(), 6000, 4000};
    if (!std::filesystem::exists(photo.path)) {
        // Made under a name of this process's own: test programs running side by side may each make
        // it, and the one rename that lands last leaves a whole file.
        const std::string partial = photo.path + ".part-" + std::to_string(getpid());
        encode(partial, photo.width, photo.height, progressive, tag, restartRows);
        std::filesystem::rename(partial, photo.path);
    }
    // The file stores 6000 by 4000 pixels, but a quarter turn shows them as 4000 by 6000; the
    // other tags keep the sides.
    if (tag == PhotoTag::Portrait)
        std::swap(photo.width, photo.height);
    return photo;
}

}  // namespace

Photo photo24mp(bool progressive, PhotoTag tag)
{
    return madeOnce(std::string("vizorel-bench-24mp") + (progressive ? "-progressive" : "") + tagName(tag) + ".jpg",
                    progressive, tag, 0);
}

Photo photo24mpWithRestarts(PhotoTag tag)
{
    // The final 1 asks for a restart after each row of MCUs, where photo24mp passes 0 for none.
    return madeOnce(std::string("vizorel-bench-24mp-restarts") + tagName(tag) + ".jpg", false, tag, 1);
}

}  // namespace vizorel::bench
