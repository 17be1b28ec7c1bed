#include "picture/jpeg_decoding.h"

#include "picture/colour_transform.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_decompression.h"
#include "picture/picture_memory_limit.h"
#include "picture/shown_rows.h"
#include "picture/memory_pool.h"
#include "platform/failure.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>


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

// Every form but the plain one: decodes a batch of stored rows (into their shown rows where the
// orientation keeps rows, else into a batch of their own; CMYK into rows of its own), and makes them
// final in the picture as shown.
void readPlacedRows(jpeg_decompress_struct& info, const ShownRows& shown, std::atomic<int>& ready,
                    const std::atomic<bool>* stop, bool cmyk)
{
    constexpr auto batchRows = static_cast<JDIMENSION>(ShownRows::batchRows);
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    const bool columns = shown.rowsBecomeColumns();
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    JSAMPARRAY decoded = cmyk ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 4, batchRows) : nullptr;
    JSAMPARRAY batch = columns ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(shown.batchRowBytes()), batchRows)
                               : nullptr;
    JSAMPROW placed[batchRows];
    while (info.output_scanline < height && !stopped(stop)) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(batchRows, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            placed[i] = columns ? batch[i] : shown.shownRow(static_cast<int>(first + i));
        JSAMPROW* into = cmyk ? decoded : placed;
        // Each call's rows are finished while they are still in the cache.
        while (info.output_scanline < first + count && !stopped(stop)) {
            const JDIMENSION from = info.output_scanline - first;
            jpeg_read_scanlines(&info, into + from, first + count - info.output_scanline);
            shown.finishRows(into + from, placed + from, static_cast<int>(info.output_scanline - first - from));
        }
        if (columns)
            shown.placeAsColumns(placed, static_cast<int>(first), static_cast<int>(info.output_scanline - first));
        ready.store(static_cast<int>(info.output_scanline), std::memory_order_release);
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
    jpeg.keepMetadataMarkers();
    jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });
    orientation_ = jpeg.orientation();
    const std::vector<std::uint8_t> profile = jpeg.iccProfile();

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
    const bool columns = turnsRowsIntoColumns(orientation_);
    const JDIMENSION shownWidth = columns ? info.output_height : info.output_width;
    const JDIMENSION shownHeight = columns ? info.output_width : info.output_height;
    const std::size_t rowBytes = alignedRowBytes(shownWidth, layout.bytesPerPixel);
    const std::size_t imageBytes = rowBytes * shownHeight;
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

    std::shared_ptr<const ColourTransform> colour;
    if (!indexed)
        colour = colourTransformFor(profile, !fourComponents      ? SourcePixels::Bgr
                                             : info.saw_Adobe_marker ? SourcePixels::InvertedCmyk
                                                                     : SourcePixels::Cmyk);

    jpeg.guarded([&info] { jpeg_start_decompress(&info); });
    std::uint8_t* firstRow = pixels_.data();
    image_ = QImage(firstRow, static_cast<int>(shownWidth), static_cast<int>(shownHeight),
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
        const RowColours colours{!fourComponents        ? RowColours::Decoded::AsShown
                                 : info.saw_Adobe_marker ? RowColours::Decoded::InvertedCmyk
                                                         : RowColours::Decoded::Cmyk,
                                 colour.get()};
        const ShownRows shown({firstRow, rowBytes, static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                               layout.bytesPerPixel, orientation_},
                              colours);
        if (fourComponents || orientation_ != Orientation::AsStored || colour) {
            std::atomic<int>& ready = rowsReady_;
            const std::atomic<bool>* stop = stop_;
            jpeg.guarded([&info, &shown, &ready, stop, fourComponents] { readPlacedRows(info, shown, ready, stop, fourComponents); });
        } else {
            const RowTarget target{firstRow, rowBytes, &rowsReady_, stop_};
            jpeg.guarded([&info, &target] { readRows(info, target); });
        }
        if (stopped(stop_))
            throw Stopped();
        jpeg.guarded([&info] { jpeg_finish_decompress(&info); });
    } catch (const Stopped&) {
        throw;
    } catch (...) {
        if (!stopped(stop_))
            blankUnreached(static_cast<int>(info.output_scanline));
        throw;
    }
}

void JpegDecoding::blankUnreached(int storedRows)
{
    // Rows a failed decode never reached would show uninitialised memory, or the previous photo.
    int fill = 0xFF;
    if (image_.format() == QImage::Format_Indexed8) {
        const QList<QRgb> palette = image_.colorTable();
        const auto lightest = std::max_element(palette.begin(), palette.end(),
                                               [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
        fill = lightest == palette.end() ? 0 : static_cast<int>(lightest - palette.begin());
    }
    forEachUnreached(storedRows, [this, fill](std::size_t offset, std::size_t bytes) { std::memset(pixels_.data() + offset, fill, bytes); });
}

}  // namespace vizorel
