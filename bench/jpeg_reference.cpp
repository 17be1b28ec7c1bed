/*
 * Gives two kinds of baseline: a whole-file read, and a libjpeg decode into rows of 24-bit BGR.
 * Both decode functions share one start step and one finish step, split at the point where the
 * output size is known, so that a buffer can be sized in between. The start step creates the
 * libjpeg state and the finish step destroys it, so the two must run as a pair on the same struct.
 */
#include "bench/jpeg_reference.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

namespace vizorel::bench {

std::size_t plainRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    struct stat status {};
    fstat(fd, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    // Left uninitialised, so that no time goes into clearing memory the read overwrites.
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.get() + done, size - done);
        // An error or an early end of file stops the loop, so the count returned can be below
        // `size`.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done;
}

namespace {

// Header read and decode started with the viewer's settings.
void startBareDecode(jpeg_decompress_struct& info, jpeg_error_mgr& errors, std::span<const std::uint8_t> file)
{
    // Set before jpeg_create_decompress, which can already report errors through it.
    info.err = jpeg_std_error(&errors);  // a benchmark's photo never fails
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1;
    info.do_block_smoothing = TRUE;
    info.dct_method = JDCT_FLOAT;
    info.do_fancy_upsampling = TRUE;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
}

// The rest of the decode, and a checksum of the middle row.
unsigned finishBareDecode(jpeg_decompress_struct& info, std::uint8_t* pixels, std::size_t rowBytes)
{
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {pixels + info.output_scanline * rowBytes};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    unsigned sum = 0;
    // The height is still needed here, so the struct is destroyed only after the sum.
    for (std::size_t x = 0; x < rowBytes; ++x)
        sum += pixels[(info.output_height / 2) * rowBytes + x];
    jpeg_destroy_decompress(&info);
    return sum;
}

}  // namespace

unsigned bareDecode(std::span<const std::uint8_t> file)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    startBareDecode(info, errors, file);
    // Rounds three bytes a pixel up to a multiple of four: a width of 5 gives 15, then 16; 6000
    // gives 18000, unchanged.
    const std::size_t rowBytes = (info.output_width * 3 + 3) & ~3u;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(rowBytes * info.output_height));
    const unsigned sum = finishBareDecode(info, pixels, rowBytes);
    std::free(pixels);
    return sum;
}

// `pixels` must hold `rowBytes` times the picture's height, and `rowBytes` at least three bytes a
// pixel.
unsigned bareDecodeInto(std::span<const std::uint8_t> file, std::uint8_t* pixels, std::size_t rowBytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    startBareDecode(info, errors, file);
    return finishBareDecode(info, pixels, rowBytes);
}

}  // namespace vizorel::bench
