#include "picture/jpeg_decoding.h"

#include "picture/jpeg_decompression.h"
#include "picture/picture_memory_limit.h"
#include "picture/memory_pool.h"
#include "platform/failure.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vizorel {

namespace {

constexpr int paletteSize = 236;

// libjpeg's output for a colour image is BGR, written straight into the rows of the image.
struct PixelLayout {
    QImage::Format format;
    int bytesPerPixel;
};

PixelLayout layoutFor(bool indexed)
{
    return indexed ? PixelLayout{QImage::Format_Indexed8, 1} : PixelLayout{QImage::Format_BGR888, 3};
}

std::size_t alignedRowBytes(std::size_t width, int bytesPerPixel)
{
    // QImage wants every row of outside memory to start on a 32-bit boundary.
    return (width * static_cast<std::size_t>(bytesPerPixel) + 3) & ~std::size_t{3};
}

// Adobe's writers store CMYK (and the CMYK that YCCK turns into) inverted: 255 means no ink.
void cmykRowToBgr(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Where the rows go and who watches them.
struct RowTarget {
    std::uint8_t* firstRow;
    std::size_t rowBytes;
    std::atomic<int>* ready;
    const std::atomic<bool>* stop;
};

// The loops of jpeg_read_scanlines; they run under JpegDecompression::guarded, so they hold nothing
// with a destructor. Each returns early when a stop is asked for.
void readRows(jpeg_decompress_struct& info, const RowTarget& target)
{
    JSAMPROW rows[8];
    while (info.output_scanline < info.output_height && !stopped(target.stop)) {
        const JDIMENSION count = std::min<JDIMENSION>(8, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = target.firstRow + (info.output_scanline + i) * target.rowBytes;
        jpeg_read_scanlines(&info, rows, count);
        target.ready->store(static_cast<int>(info.output_scanline), std::memory_order_release);
    }
}

void readCmykRows(jpeg_decompress_struct& info, const RowTarget& target)
{
    JSAMPARRAY buffer = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1);
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height && !stopped(target.stop)) {
        std::uint8_t* row = target.firstRow + info.output_scanline * target.rowBytes;
        if (jpeg_read_scanlines(&info, buffer, 1) == 1)
            cmykRowToBgr(buffer[0], row, info.output_width, inverted);
        target.ready->store(static_cast<int>(info.output_scanline), std::memory_order_release);
    }
}

// Raised past libjpeg's frames when a stop was asked for; never reaches the decode's owner.
struct Stopped {};

}  // namespace

JpegDecoding::JpegDecoding(MemoryBlock file, std::size_t fileSize, JpegOutput output, MemoryBlock pixels,
                           const std::atomic<bool>* stop, MemoryPool* pool)
    : file_(std::move(file)), fileSize_(fileSize), output_(output), pixels_(std::move(pixels)), stop_(stop), pool_(pool)
{
}

void JpegDecoding::run()
{
    if (bands_ && runInBands())
        return;
    try {
        decode();
    } catch (...) {
        // A stop may surface as libjpeg's error from the progress monitor, or as Stopped.
        if (stopped(stop_)) {
            // Its rows are never shown: the decode that comes next may have the memory.
            image_ = QImage();
            if (pool_)
                pool_->give(std::move(pixels_));
            return;
        }
        failure_ = std::current_exception();
        if (image_.isNull())
            pixels_ = MemoryBlock();
    }
}

JpegDecoding::Result JpegDecoding::takeResult()
{
    Result result;
    result.image = std::move(image_);
    result.pixels = std::move(pixels_);
    result.file = std::move(file_);
    result.fileSize = fileSize_;
    result.failure = failure_;
    return result;
}

void JpegDecoding::decode()
{
    JpegDecompression jpeg({file_.data(), fileSize_});
    jpeg.stopWhen(stop_);
    jpeg_decompress_struct& info = jpeg.info();
    jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });

    // libjpeg leaves a file of 2 or 5 to 10 components in no colour space it can convert and writes
    // one byte per component for every pixel: only what can be shown is decoded.
    jpeg.guarded([&info] {
        if (info.num_components != 1 && info.num_components != 3 && info.num_components != 4)
            ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    });
    jpeg.boundScanWork();

    info.scale_num = 1;
    info.scale_denom = 1;
    info.do_block_smoothing = TRUE;
    const bool fourComponents = info.out_color_space == JCS_CMYK;
    const bool indexed = info.out_color_space == JCS_GRAYSCALE || (output_ == JpegOutput::EightBit && !fourComponents);
    if (indexed) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = paletteSize;
    }
    info.dct_method = JDCT_FLOAT;
    if (info.out_color_space == JCS_RGB && !indexed)
        info.out_color_space = JCS_EXT_BGR;

    jpeg.guarded([&info] { jpeg_calc_output_dimensions(&info); });
    const PixelLayout layout = layoutFor(indexed);
    // The rows are sized for what libjpeg is to write into them, and nothing else.
    const int rowComponents = fourComponents ? 4 : layout.bytesPerPixel;
    jpeg.guarded([&info, rowComponents] {
        if (info.output_components != rowComponents)
            ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    });
    const std::size_t rowBytes = alignedRowBytes(info.output_width, layout.bytesPerPixel);
    const std::size_t imageBytes = rowBytes * info.output_height;
    // One bound for the file copy, the pixels and libjpeg's own buffers (a progressive file's
    // coefficients, the whole image of two-pass colour quantization), which get what is left.
    const std::size_t limit = pictureMemoryLimit();
    if (fileSize_ > limit || imageBytes > limit - fileSize_)
        throw EOutOfMemory(messages::outOfMemory);
    info.mem->max_memory_to_use = static_cast<long>(std::max<std::size_t>(limit - fileSize_ - imageBytes, 1));
    if (!pixels_.suits(imageBytes)) {
        pixels_ = MemoryBlock();  // before the new allocation, so that both never coexist
        try {
            pixels_ = pool_ ? pool_->takeOrAllocate(imageBytes) : MemoryBlock::allocate(imageBytes);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory(messages::outOfMemory);
        }
    }

    jpeg.guarded([&info] { jpeg_start_decompress(&info); });
    std::uint8_t* firstRow = pixels_.data();
    image_ = QImage(firstRow, static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                    static_cast<qsizetype>(rowBytes), layout.format);
    if (image_.isNull())
        throw EOutOfMemory(messages::outOfMemory);
    if (indexed) {
        QList<QRgb> palette(info.actual_number_of_colors);
        const bool grey = info.out_color_components == 1;
        for (int i = 0; i < info.actual_number_of_colors; ++i) {
            const int red = info.colormap[0][i];
            palette[i] = grey ? qRgb(red, red, red) : qRgb(red, info.colormap[1][i], info.colormap[2][i]);
        }
        image_.setColorTable(palette);
    }

    try {
        const RowTarget target{firstRow, rowBytes, &rowsReady_, stop_};
        if (fourComponents)
            jpeg.guarded([&info, &target] { readCmykRows(info, target); });
        else
            jpeg.guarded([&info, &target] { readRows(info, target); });
        if (stopped(stop_))
            throw Stopped();
        jpeg.guarded([&info] { jpeg_finish_decompress(&info); });
    } catch (const Stopped&) {
        throw;
    } catch (...) {
        if (!stopped(stop_))
            blankRowsFrom(static_cast<int>(info.output_scanline));
        throw;
    }
}

void JpegDecoding::blankRowsFrom(int row)
{
    // Rows a failed decode never reached would show uninitialised memory, or the previous photo.
    int fill = 0xFF;
    if (image_.format() == QImage::Format_Indexed8) {
        const QList<QRgb> palette = image_.colorTable();
        const auto lightest = std::max_element(palette.begin(), palette.end(),
                                               [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
        fill = lightest == palette.end() ? 0 : static_cast<int>(lightest - palette.begin());
    }
    const auto rowBytes = static_cast<std::size_t>(image_.bytesPerLine());
    for (int y = std::max(row, 0); y < image_.height(); ++y)
        std::memset(pixels_.data() + static_cast<std::size_t>(y) * rowBytes, fill, rowBytes);
}

}  // namespace vizorel
