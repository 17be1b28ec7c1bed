#include "picture/jpeg_decoding.h"

#include "picture/colour_transform.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_decompression.h"
#include "picture/picture_memory_limit.h"
#include "picture/progressive_view_first.h"
#include "picture/memory_pool.h"
#include "platform/failure.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the rows go and who watches them. The rows are the stored picture's; `orientation` says
// where each lands in the picture as shown, whose rows start at `firstRow`.
struct RowTarget {
    std::uint8_t* firstRow;
    std::size_t rowBytes;
    std::atomic<int>* ready;
    const std::atomic<bool>* stop;
    Orientation orientation = Orientation::AsStored;
    int bytesPerPixel = 3;
    const ColourTransform* colour = nullptr;  // from the picture's profile to the screen's
    JDIMENSION end = 0;           // the stored row to stop before; the decode's last when 0
    JDIMENSION storedHeight = 0;  // the picture's, where the decode's is shortened; the decode's when 0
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

// Stored rows decoded together before they are placed. A turned picture's rows are written as
// columns in tiles of this many rows by `tileColumns` columns: each shown row then gets whole cache
// lines at a time, and a tile's reads and writes stay within the first-level cache.
constexpr JDIMENSION batchRows = 64;
constexpr JDIMENSION tileColumns = 16;

template <int bytes>
void reverseRow(std::uint8_t* row, JDIMENSION width)
{
    std::uint8_t* left = row;
    std::uint8_t* right = row + std::size_t{width - 1} * bytes;
    for (; left < right; left += bytes, right -= bytes)
        for (int b = 0; b < bytes; ++b)
            std::swap(left[b], right[b]);
}

// Copies a run of pixels into the picture, around the cache: the picture's lines are written whole
// and not read first, which a turned picture's scattered writes would otherwise wait on at every
// line. The stores are made visible by finishPlacing().
void streamRun(std::uint8_t* out, const std::uint8_t* in, std::size_t size)
{
#if defined(__SSE2__)
    const std::size_t head = std::min(size, (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16);
    std::memcpy(out, in, head);
    std::size_t at = head;
    for (; at + 16 <= size; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
    std::memcpy(out + at, in + at, size - at);
#else
    std::memcpy(out, in, size);
#endif
}

void finishPlacing()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Writes stored rows first .. first + count - 1 (in `rows`) as columns of the picture as shown: a
// tile of columns at a time, each shown row's run gathered in a small buffer and then streamed.
template <int bytes>
void placeAsColumns(const JSAMPROW* rows, JDIMENSION count, JDIMENSION first, JDIMENSION width,
                    JDIMENSION height, const RowTarget& target)
{
    const Orientation o = target.orientation;
    const bool rowsFromLeft = o == Orientation::Transposed || o == Orientation::QuarterAnticlockwise;
    const bool columnsFromTop = o == Orientation::Transposed || o == Orientation::QuarterClockwise;
    // The leftmost shown column the batch covers, in every shown row.
    const std::size_t left = std::size_t{rowsFromLeft ? first : height - first - count} * bytes;
    const std::size_t runBytes = std::size_t{count} * bytes;
    // Held here, so that no store into the picture can be taken to change them.
    const std::uint8_t* from[batchRows];
    std::copy(rows, rows + count, from);
    // A run is filled from its start, a pixel by a four-byte copy whose last byte the next pixel
    // overwrites: the rows and the runs have the bytes to spare at their ends.
    alignas(16) std::uint8_t runs[tileColumns][std::size_t{batchRows} * bytes + sizeof(std::uint32_t)];
    for (JDIMENSION tile = 0; tile < width; tile += tileColumns) {
        const JDIMENSION columns = std::min(tileColumns, width - tile);
        for (JDIMENSION k = 0; k < columns; ++k) {
            const std::size_t in = std::size_t{tile + k} * bytes;
            std::uint8_t* run = runs[k];
            for (JDIMENSION place = 0; place < count; ++place, run += bytes) {
                const JDIMENSION i = rowsFromLeft ? place : count - 1 - place;
                std::uint32_t pixel;
                std::memcpy(&pixel, from[i] + in, sizeof pixel);
                std::memcpy(run, &pixel, sizeof pixel);
            }
        }
        for (JDIMENSION k = 0; k < columns; ++k) {
            const JDIMENSION x = tile + k;
            streamRun(target.firstRow + (columnsFromTop ? x : width - 1 - x) * target.rowBytes + left, runs[k], runBytes);
        }
    }
    finishPlacing();
}

// Where stored row `y` goes when the orientation keeps rows as rows.
std::uint8_t* shownRowOf(const RowTarget& target, JDIMENSION y, JDIMENSION height)
{
    const bool upsideDown = target.orientation == Orientation::HalfTurn || target.orientation == Orientation::Flipped;
    return target.firstRow + (upsideDown ? height - 1 - y : y) * target.rowBytes;
}

// Every form but the plain one: decodes a batch of stored rows (into their shown rows where the
// orientation keeps rows, else into `batch`), makes them blue-green-red in the screen's colours, and
// places them.
void readPlacedRows(jpeg_decompress_struct& info, const RowTarget& target, bool cmyk)
{
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = target.storedHeight ? target.storedHeight : info.output_height;
    const JDIMENSION end = endOf(info, target);
    const bool columns = turnsRowsIntoColumns(target.orientation);
    const bool mirrored = target.orientation == Orientation::Mirrored || target.orientation == Orientation::HalfTurn;
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    // CMYK rows are decoded apart and converted into the rows that are placed.
    JSAMPARRAY decoded = cmyk ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 4, batchRows) : nullptr;
    // With four bytes to spare at the end of each row, for placeAsColumns' copies.
    JSAMPARRAY batch = columns ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * static_cast<JDIMENSION>(target.bytesPerPixel) + 4, batchRows)
                               : nullptr;
    JSAMPROW placed[batchRows];
    while (info.output_scanline < end && !stopped(target.stop)) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(batchRows, end - first);
        for (JDIMENSION i = 0; i < count; ++i)
            placed[i] = columns ? batch[i] : shownRowOf(target, first + i, height);
        JSAMPROW* into = cmyk ? decoded : placed;
        // Each call's rows are made final while they are still in the cache.
        while (info.output_scanline < first + count && !stopped(target.stop)) {
            const JDIMENSION from = info.output_scanline - first;
            jpeg_read_scanlines(&info, into + from, first + count - info.output_scanline);
            for (JDIMENSION i = from; i < info.output_scanline - first; ++i) {
                if (cmyk && target.colour)
                    target.colour->apply(decoded[i], placed[i], width);
                else if (cmyk)
                    cmykRowToBgr(decoded[i], placed[i], width, info.saw_Adobe_marker);
                else if (target.colour)
                    target.colour->apply(placed[i], placed[i], width);
                if (mirrored && target.bytesPerPixel == 3)
                    reverseRow<3>(placed[i], width);
                else if (mirrored)
                    reverseRow<1>(placed[i], width);
            }
        }
        const JDIMENSION got = info.output_scanline - first;
        if (columns) {
            if (target.bytesPerPixel == 3)
                placeAsColumns<3>(placed, got, first, width, height, target);
            else
                placeAsColumns<1>(placed, got, first, width, height, target);
        }
        target.ready->store(static_cast<int>(info.output_scanline), std::memory_order_release);
    }
}

// Either loop, as the picture's form wants.
void readRowsInto(jpeg_decompress_struct& info, const RowTarget& target, bool cmyk)
{
    if (cmyk || target.orientation != Orientation::AsStored || target.colour)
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
        const RowTarget target{firstRow, rowBytes, &rowsReady_, stop_, orientation_, layout.bytesPerPixel, colour.get()};
        if (viewFirst) {
            ahead.target = target;
            ahead.target.end = ahead.rows;
            ahead.target.storedHeight = info.output_height;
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
    const auto rowBytes = static_cast<std::size_t>(image_.bytesPerLine());
    const QRect reached = readyAreaOf(storedRows);
    const int bytesPerPixel = image_.depth() / 8;
    for (int y = 0; y < image_.height(); ++y) {
        std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * rowBytes;
        if (y < reached.top() || y > reached.bottom()) {
            std::memset(row, fill, rowBytes);
            continue;
        }
        // Reached columns of a turned picture: the rest of the row either side of them.
        const auto pixel = static_cast<std::size_t>(bytesPerPixel);
        const auto right = static_cast<std::size_t>(reached.right()) + 1;
        std::memset(row, fill, static_cast<std::size_t>(reached.left()) * pixel);
        std::memset(row + right * pixel, fill, (static_cast<std::size_t>(image_.width()) - right) * pixel);
    }
}

}  // namespace vizorel
