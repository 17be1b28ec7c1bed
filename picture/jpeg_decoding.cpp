#include "picture/jpeg_decoding.h"

#include "picture/colour_transform.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_decompression.h"
#include "picture/picture_memory_limit.h"
#include "picture/progressive_view_first.h"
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
    JDIMENSION end = 0;  // the stored row to stop before; the decode's last when 0
    // Where the rows are not the picture's as libjpeg writes them: turned, mirrored, converted.
    const ShownRows* shown = nullptr;
};

JDIMENSION endOf(const jpeg_decompress_struct& info, const RowTarget& target)
{
    return target.end ? std::min(target.end, info.output_height) : info.output_height;
}

// The loops of jpeg_read_scanlines; they run under JpegDecompression::guarded, so they hold nothing
// with a destructor. Each returns early when a stop is asked for.
void readRows(jpeg_decompress_struct& info, const RowTarget& target)
{
    JSAMPROW rows[8];
    const JDIMENSION end = endOf(info, target);
    while (info.output_scanline < end && !stopped(target.stop)) {
        const JDIMENSION count = std::min<JDIMENSION>(8, end - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = target.firstRow + (info.output_scanline + i) * target.rowBytes;
        jpeg_read_scanlines(&info, rows, count);
        target.ready->store(static_cast<int>(info.output_scanline), std::memory_order_release);
    }
}

// Every form but the plain one: decodes a batch of stored rows (into their shown rows where the
// orientation keeps rows, else into a batch of their own; CMYK into rows of its own), and makes them
// final in the picture as shown.
void readPlacedRows(jpeg_decompress_struct& info, const RowTarget& target, bool cmyk)
{
    const ShownRows& shown = *target.shown;
    constexpr auto batchRows = static_cast<JDIMENSION>(ShownRows::batchRows);
    const JDIMENSION width = info.output_width;
    const JDIMENSION end = endOf(info, target);
    const bool columns = shown.rowsBecomeColumns();
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    JSAMPARRAY decoded = cmyk ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 4, batchRows) : nullptr;
    JSAMPARRAY batch = columns ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(shown.batchRowBytes()), batchRows)
                               : nullptr;
    JSAMPROW placed[batchRows];
    while (info.output_scanline < end && !stopped(target.stop)) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(batchRows, end - first);
        for (JDIMENSION i = 0; i < count; ++i)
            placed[i] = columns ? batch[i] : shown.shownRow(static_cast<int>(first + i));
        JSAMPROW* into = cmyk ? decoded : placed;
        // Each call's rows are finished while they are still in the cache.
        while (info.output_scanline < first + count && !stopped(target.stop)) {
            const JDIMENSION from = info.output_scanline - first;
            jpeg_read_scanlines(&info, into + from, first + count - info.output_scanline);
            shown.finishRows(into + from, placed + from, static_cast<int>(info.output_scanline - first - from));
        }
        if (columns)
            shown.placeAsColumns(placed, static_cast<int>(first), static_cast<int>(info.output_scanline - first));
        target.ready->store(static_cast<int>(info.output_scanline), std::memory_order_release);
    }
}

// Either loop, as the picture's form wants.
void readRowsInto(jpeg_decompress_struct& info, const RowTarget& target, bool cmyk)
{
    if (target.shown)
        readPlacedRows(info, target, cmyk);
    else
        readRows(info, target);
}

// Decodes stored rows up to `end` into one row nobody sees: someone else wrote them.
void passOver(jpeg_decompress_struct& info, JDIMENSION end, const std::atomic<bool>* stop)
{
    const JDIMENSION rowSize = info.output_width * static_cast<JDIMENSION>(info.output_components);
    JSAMPARRAY scratch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowSize, 1);
    while (info.output_scanline < end && !stopped(stop))
        jpeg_read_scanlines(&info, scratch, 1);
}

// What the decode of a progressive file's top rows, on a core of its own, is given.
struct RowsAhead {
    std::span<const std::uint8_t> file;
    DecodeSettings settings;
    RowTarget target;  // its end: the rows to write
    JDIMENSION rows = 0;  // that end, until the target is known
    JDIMENSION decodedRows = 0;  // the height the picture is shortened to
    long memory = 0;  // for its coefficients
    JDIMENSION width = 0;  // the output the whole decode has, which this one must match
    int components = 0;
    bool cmyk = false;
    const std::function<void()>* viewReady = nullptr;  // once the rows to write are final
};

// Runs on the band pool and never raises: what it did not write, the whole decode writes.
void decodeRowsAhead(const RowsAhead& ahead) noexcept
{
    try {
        JpegDecompression jpeg(ahead.file);
        jpeg.stopWhen(ahead.target.stop);
        jpeg.offerWholeFile();
        jpeg_decompress_struct& info = jpeg.info();
        jpeg.guarded([&info, &ahead] {
            jpeg_read_header(&info, TRUE);
            ahead.settings.applyTo(info);
            shortenPicture(info, ahead.decodedRows);
            info.buffered_image = TRUE;
            info.mem->max_memory_to_use = ahead.memory;
            jpeg_calc_output_dimensions(&info);
        });
        if (info.output_width != ahead.width || info.output_components != ahead.components)
            return;
        jpeg.guarded([&info, &ahead] {
            jpeg_start_decompress(&info);
            readScansAhead(info);
            jpeg_start_output(&info, info.input_scan_number);
            readRowsInto(info, ahead.target, ahead.cmyk);
        });
        if (info.output_scanline >= ahead.target.end && !stopped(ahead.target.stop) && ahead.viewReady && *ahead.viewReady)
            (*ahead.viewReady)();
    } catch (...) {
        // A stop, or a file this decode reads otherwise than the whole one: that one tells.
    }
}

// A progressive file: while this decode reads every scan, the top rows come from a decode of their
// own on the band pool, published as they come; this one then writes the rows below them.
void decodeViewFirst(JpegDecompression& jpeg, const RowsAhead& ahead, BandPool& pool, BandPriority priority)
{
    jpeg_decompress_struct& info = jpeg.info();
    {
        AheadJob job(pool, priority, [&ahead] { decodeRowsAhead(ahead); });
        jpeg.guarded([&info] { readAllScans(info); });
    }
    const RowTarget& target = ahead.target;
    const auto written = static_cast<JDIMENSION>(target.ready->load(std::memory_order_acquire));
    RowTarget rest = target;
    rest.end = 0;
    jpeg.guarded([&info, &rest, &ahead, written] {
        jpeg_start_output(&info, info.input_scan_number);
        passOver(info, written, rest.stop);
        readRowsInto(info, rest, ahead.cmyk);
        if (!stopped(rest.stop))
            jpeg_finish_output(&info);
    });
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
    if (!corrected_.image.isNull()) {
        image_ = QImage();
        if (pool_)
            pool_->give(std::move(pixels_));
        image_ = std::move(corrected_.image);
        pixels_ = std::move(corrected_.pixels);
    }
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

    // A progressive file's rows in view: the stored rows that hold them come first when they are few.
    RowsAhead ahead{};
    if (bands_ && bands_->threadCount() > 1 && info.progressive_mode && !indexed) {
        const int rowsInView = storedRowsHolding(orientation_, static_cast<int>(info.output_width), static_cast<int>(info.output_height), view_);
        const JDIMENSION decoded = rowsToDecodeAhead(info, static_cast<JDIMENSION>(rowsInView));
        const std::size_t spare = static_cast<std::size_t>(info.mem->max_memory_to_use);
        const std::size_t whole = coefficientBytes(info, info.output_height);
        const std::size_t part = coefficientBytes(info, decoded);
        if (decoded > 0 && whole < spare && part <= spare - whole) {
            ahead.file = file();
            ahead.settings = DecodeSettings::of(info);
            ahead.decodedRows = decoded;
            ahead.memory = static_cast<long>(spare - whole);
            ahead.width = info.output_width;
            ahead.components = info.output_components;
            ahead.cmyk = fourComponents;
            info.buffered_image = TRUE;
            ahead.rows = static_cast<JDIMENSION>(rowsInView);
        }
    }
    const bool viewFirst = ahead.decodedRows > 0;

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
        const bool placed = fourComponents || orientation_ != Orientation::AsStored || colour;
        const RowTarget target{firstRow, rowBytes, &rowsReady_, stop_, 0, placed ? &shown : nullptr};
        if (viewFirst) {
            ahead.target = target;
            ahead.target.end = ahead.rows;
            ahead.viewReady = &viewReady_;
            decodeViewFirst(jpeg, ahead, *bands_, bandPriority_);
        } else {
            jpeg.guarded([&info, &target, fourComponents] { readRowsInto(info, target, fourComponents); });
        }
        if (stopped(stop_))
            throw Stopped();
        jpeg.guarded([&info] { jpeg_finish_decompress(&info); });
    } catch (const Stopped&) {
        throw;
    } catch (...) {
        if (stopped(stop_))
            throw;
        // Scans that fail before any row is shown leave no picture, as when the decode reads them
        // before it sizes one.
        if (viewFirst && rowsReady() == 0)
            image_ = QImage();
        else
            blankUnreached(std::max(static_cast<int>(info.output_scanline), rowsReady()));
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
    forEachRun(image_, QRegion(image_.rect()).subtracted(readyAreaOf(storedRows)), [this, fill](std::size_t at, std::size_t bytes) {
        std::memset(pixels_.data() + at, fill, bytes);
        return true;
    });
}

}  // namespace vizorel
