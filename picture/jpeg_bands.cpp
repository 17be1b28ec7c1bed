#include "picture/jpeg_bands.h"

#include "picture/colour_transform.h"
#include "picture/exif_orientation.h"
#include "picture/grey_dither.h"
#include "picture/jpeg_band_stream.h"
#include "picture/jpeg_decompression.h"
#include "picture/picture_memory_limit.h"
#include "picture/shown_rows.h"

#include <jerror.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>

namespace vizorel {

namespace {

using Refusal = JpegBandRefusal;

extern "C" {
// libjpeg's warnings (corrupt data, a marker out of place) are what make a band disagree.
static void countWarnings(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}
}

// The viewer's decode settings; greyscale samples are left undithered, for GreyDither.
void applyDecodeSettings(jpeg_decompress_struct& info, bool grey)
{
    info.scale_num = 1;
    info.scale_denom = 1;
    info.do_block_smoothing = TRUE;
    info.dct_method = JDCT_FLOAT;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
}

struct LibraryView {
    Refusal refusal;
    bool grey;
    Orientation orientation = Orientation::AsStored;
    std::vector<std::uint8_t> profile = {};
};

// What libjpeg reads in the headers must be what the scan saw, and decode to BGR or grey rows.
LibraryView checkWithLibrary(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout, JpegOutput output)
{
    try {
        JpegDecompression jpeg(file);
        jpeg.keepMetadataMarkers();
        jpeg_decompress_struct& info = jpeg.info();
        jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });
        const bool agrees = !info.progressive_mode && !info.arith_code && info.data_precision == 8 &&
                            info.image_width == static_cast<JDIMENSION>(layout.width) &&
                            info.image_height == static_cast<JDIMENSION>(layout.height) &&
                            info.num_components == layout.components &&
                            info.restart_interval == static_cast<unsigned>(layout.restartInterval) &&
                            8 * info.max_h_samp_factor == layout.unitWidth && 8 * info.max_v_samp_factor == layout.unitHeight;
        if (!agrees)
            return {Refusal::LibraryDisagrees, false};
        // Greyscale is shown dithered to a palette on every display, from the stored picture's top
        // down, so it is kept as stored; colour on an 8-bit display is quantized over the whole
        // picture at once.
        const Orientation orientation = jpeg.orientation();
        if (info.out_color_space == JCS_GRAYSCALE && info.num_components == 1)
            return {orientation == Orientation::AsStored ? Refusal::None : Refusal::OutputNotSupported, true};
        if (info.out_color_space != JCS_RGB || output != JpegOutput::TrueColour)
            return {Refusal::OutputNotSupported, false};
        return {Refusal::None, false, orientation, jpeg.iccProfile()};
    } catch (...) {
        return {Refusal::LibraryDisagrees, false};
    }
}

// The unit rows a band decodes: its own, and those its upsampling reads above and below.
struct BandRows {
    int top;
    int first;
    int end;
    int bottom;
};

BandRows rowsToDecode(const JpegBandLayout& layout, const JpegBands::Band& band)
{
    BandRows rows{band.firstRow, band.firstRow, band.endRow, band.endRow};
    if (layout.verticalContext) {
        // A band may begin only where an interval does.
        if (band.firstRow > 0)
            rows.top = (band.firstRow - 1) / layout.rowsPerInterval * layout.rowsPerInterval;
        rows.bottom = std::min(band.endRow + 1, layout.unitRows);
    }
    // Without markers, where its first unit's DC values can be written: the rows above are decoded
    // and discarded like the overlap.
    if (layout.index)
        while (rows.top > 0 && !layout.index->rows()[static_cast<std::size_t>(rows.top)].cuttable)
            --rows.top;
    return rows;
}

// Whether a band may begin with `known` rows of the unit index known (all of it when `complete`):
// the rows it starts at and its overlap row below. A band at the top reads the file's own data.
bool knowsRowsOf(const JpegBandLayout& layout, const JpegBands::Band& band, int known, bool complete)
{
    if (layout.hasRestartMarkers() || band.firstRow == 0)
        return true;
    const int bottom = layout.verticalContext ? std::min(band.endRow + 1, layout.unitRows) : band.endRow;
    return bottom >= layout.unitRows ? complete : known > bottom;
}

int pixelRow(const JpegEntropyLayout& layout, int unitRow)
{
    return std::min(unitRow * layout.unitHeight, layout.height);
}

// The band as a file of its own: the headers, the frame height made the band's, its intervals with
// their restart markers numbered from 0, the end-of-image marker.
std::size_t bandStreamBytes(const JpegBandLayout& layout, const BandRows& rows)
{
    if (!layout.hasRestartMarkers()) {
        if (layout.index)
            return indexedBandStreamBytes(layout, *layout.index, rows.top, rows.bottom);
        const std::size_t data = layout.intervals.front().end - layout.intervals.front().begin;
        const auto share = static_cast<std::size_t>(rows.bottom - rows.top);
        return layout.entropyOffset + 2 * (data * share / static_cast<std::size_t>(layout.unitRows) + 64);
    }
    std::size_t size = layout.entropyOffset + 2;
    for (std::size_t i = layout.intervalAtRow(rows.top); i <= layout.intervalBeforeRow(rows.bottom); ++i)
        size += layout.intervals[i].end - layout.intervals[i].begin + 2;
    return size;
}

// The file's headers, the frame height made the band's.
std::vector<std::uint8_t> bandHeaders(std::span<const std::uint8_t> file, const JpegBandLayout& layout, const BandRows& rows,
                                      std::size_t reserve)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(std::max(reserve, layout.entropyOffset));
    stream.insert(stream.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(layout.entropyOffset));
    const int height = pixelRow(layout, rows.bottom) - pixelRow(layout, rows.top);
    stream[layout.frameHeightOffset] = static_cast<std::uint8_t>(height >> 8);
    stream[layout.frameHeightOffset + 1] = static_cast<std::uint8_t>(height);
    return stream;
}

// A band at the top of a file without markers needs no unit index: it is the band's headers, then
// the file's own data from the scan's first bit, of which libjpeg reads only the band's units.
bool streamsFromFile(const JpegBandLayout& layout, const BandRows& rows)
{
    return !layout.hasRestartMarkers() && rows.top == 0 && rows.bottom < layout.unitRows;
}

std::vector<std::uint8_t> bandStream(std::span<const std::uint8_t> file, const JpegBandLayout& layout, const BandRows& rows)
{
    if (streamsFromFile(layout, rows))
        return bandHeaders(file, layout, rows, 0);
    if (!layout.hasRestartMarkers())
        return layout.index ? indexedBandStream(file, layout, *layout.index, rows.top, rows.bottom) : std::vector<std::uint8_t>();
    const std::size_t first = layout.intervalAtRow(rows.top);
    const std::size_t last = layout.intervalBeforeRow(rows.bottom);
    std::vector<std::uint8_t> stream = bandHeaders(file, layout, rows, bandStreamBytes(layout, rows));
    for (std::size_t i = first; i <= last; ++i) {
        if (i > first)
            stream.insert(stream.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + (i - first - 1) % 8)});
        const JpegEntropyLayout::Interval& interval = layout.intervals[i];
        stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(interval.begin),
                      file.begin() + static_cast<std::ptrdiff_t>(interval.end));
    }
    stream.insert(stream.end(), {0xFF, 0xD9});
    return stream;
}

// The headers of a band read from the file, then the rest of the file, each handed to libjpeg at
// once.
struct SplitSource {
    jpeg_source_mgr pub;
    std::span<const std::uint8_t> rest;
    bool restGiven;
};

const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};

extern "C" {
static void initSplitSource(j_decompress_ptr) {}

static boolean fillSplitSource(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SplitSource*>(info->src);
    if (source->restGiven || source->rest.empty()) {
        // Past the file's end: libjpeg's own answer, a warning and the end of the image.
        WARNMS(info, JWRN_JPEG_EOF);
        source->pub.next_input_byte = endOfImage;
        source->pub.bytes_in_buffer = sizeof endOfImage;
    } else {
        source->pub.next_input_byte = source->rest.data();
        source->pub.bytes_in_buffer = source->rest.size();
    }
    source->restGiven = true;
    return TRUE;
}

static void termSplitSource(j_decompress_ptr) {}
}

void readSplit(jpeg_decompress_struct& info, SplitSource& source, std::span<const std::uint8_t> headers,
               std::span<const std::uint8_t> rest)
{
    source.pub.init_source = initSplitSource;
    source.pub.fill_input_buffer = fillSplitSource;
    source.pub.skip_input_data = skipJpegInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSplitSource;
    source.pub.next_input_byte = headers.data();
    source.pub.bytes_in_buffer = headers.size();
    source.rest = rest;
    source.restGiven = false;
    info.src = &source.pub;
}

}  // namespace

// One band decode's ends, shared by its bands.
struct BandBatch {
    const std::atomic<bool>* stop;
    std::atomic<bool> refused{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t left = 0;
    std::vector<bool> final;   // by band, in the order of the cut
    std::vector<bool> posted;  // handed to the pool, or given up unbegun

    bool quitting() const
    {
        return refused.load(std::memory_order_relaxed) || (stop && stop->load(std::memory_order_relaxed));
    }
};

namespace {

// Where a band's rows go: the overlap into rows of libjpeg's own, the band's rows into the picture
// as shown, through `shown`.
struct RowPlace {
    const ShownRows* shown;
    int components;
    int firstKept;       // the stored row of the first row kept
    JDIMENSION skipped;  // overlap rows above
    JDIMENSION end;      // one past the last row kept
    const BandBatch* batch;
};

// Runs under JpegDecompression::guarded: holds nothing with a destructor. Rows that become columns
// are decoded into a batch of rows of their own and placed from there.
void readBandRows(jpeg_decompress_struct& info, const RowPlace& place)
{
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    const bool columns = place.shown->rowsBecomeColumns();
    const auto batchRows = static_cast<JDIMENSION>(ShownRows::batchRows);
    const auto scratchRows = std::max(static_cast<JDIMENSION>(std::max(info.rec_outbuf_height, 1)), columns ? batchRows : 0);
    const JDIMENSION scratchBytes = columns ? static_cast<JDIMENSION>(place.shown->batchRowBytes())
                                            : info.output_width * static_cast<JDIMENSION>(place.components);
    JSAMPARRAY scratch = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, scratchBytes, scratchRows);
    constexpr JDIMENSION most = 16;
    JSAMPROW rows[ShownRows::batchRows];
    while (info.output_scanline < place.end && !place.batch->quitting()) {
        const JDIMENSION at = info.output_scanline;
        if (at < place.skipped) {
            const JDIMENSION count = std::min({static_cast<JDIMENSION>(std::max(info.rec_outbuf_height, 1)), place.skipped - at, most});
            jpeg_read_scanlines(&info, scratch, count);
            continue;
        }
        const int stored = place.firstKept + static_cast<int>(at - place.skipped);
        const JDIMENSION count = std::min(columns ? batchRows : most, place.end - at);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = columns ? scratch[i] : place.shown->shownRow(stored + static_cast<int>(i));
        // Each call's rows are finished while they are still in the cache.
        while (info.output_scanline < at + count && !place.batch->quitting()) {
            const JDIMENSION from = info.output_scanline - at;
            jpeg_read_scanlines(&info, rows + from, count - from);
            if (place.shown->changesRows())
                place.shown->finishRows(rows + from, rows + from, static_cast<int>(info.output_scanline - at - from));
        }
        if (columns)
            place.shown->placeAsColumns(rows, stored, static_cast<int>(info.output_scanline - at));
    }
}

enum class BandEnd { Final, Quit, Refused };

BandEnd decodeBand(std::span<const std::uint8_t> file, const JpegBandLayout& layout, bool grey, const BandRows& rows,
                   const ShownRows& shown, const BandBatch& batch)
{
    // A band of the whole picture is the file itself.
    const bool whole = rows.top == 0 && rows.bottom == layout.unitRows;
    const bool fromFile = streamsFromFile(layout, rows);
    const std::vector<std::uint8_t> copy = whole ? std::vector<std::uint8_t>() : bandStream(file, layout, rows);
    if (!whole && copy.empty())
        return BandEnd::Refused;
    const std::span<const std::uint8_t> stream = whole ? file : std::span<const std::uint8_t>(copy);
    SplitSource split{};
    JpegDecompression jpeg(stream);
    jpeg_decompress_struct& info = jpeg.info();
    info.err->emit_message = countWarnings;
    if (fromFile)
        readSplit(info, split, stream, file.subspan(layout.entropyOffset));
    else
        jpeg.offerWholeFile();
    jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });
    applyDecodeSettings(info, grey);
    jpeg.guarded([&info] { jpeg_start_decompress(&info); });
    const int top = pixelRow(layout, rows.top);
    const int first = pixelRow(layout, rows.first);
    const int end = pixelRow(layout, rows.end);
    const int components = grey ? 1 : 3;
    if (info.output_width != static_cast<JDIMENSION>(layout.width) || info.output_components != components ||
        info.output_height != static_cast<JDIMENSION>(pixelRow(layout, rows.bottom) - top))
        return BandEnd::Refused;
    const RowPlace place{&shown, components, first, static_cast<JDIMENSION>(first - top), static_cast<JDIMENSION>(end - top), &batch};
    jpeg.guarded([&info, &place] { readBandRows(info, place); });
    if (batch.quitting())
        return BandEnd::Quit;
    // A band that ends the picture reads its data to the end: extra bytes there make a warning.
    // Otherwise the last interval goes on into the overlap, which the next band checks; a band
    // read from the file goes on into the rest of the data, which the unit index checks.
    if (rows.bottom == rows.end && !fromFile)
        jpeg.guarded([&info] { jpeg_finish_decompress(&info); });
    return info.err->num_warnings == 0 ? BandEnd::Final : BandEnd::Refused;
}

}  // namespace

std::optional<JpegBands> JpegBands::plan(std::span<const std::uint8_t> file, JpegOutput output, JpegBandRefusal* refusal)
{
    const auto refuse = [refusal](Refusal why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    JpegEntropyScan scan = scanJpegEntropy(file);
    if (!scan.layout)
        return refuse(scan.refusal);
    const LibraryView library = checkWithLibrary(file, *scan.layout, output);
    if (library.refusal != Refusal::None)
        return refuse(library.refusal);
    if (refusal)
        *refusal = Refusal::None;
    JpegBands bands(file, std::move(*scan.layout), library.grey);
    bands.orientation_ = library.orientation;
    if (!library.grey)
        bands.colour_ = colourTransformFor(library.profile, SourcePixels::Bgr);
    return bands;
}

bool JpegBands::prepare(BandPool* pool, BandPriority priority, JpegBandRefusal* refusal, int chunks)
{
    if (refusal)
        *refusal = Refusal::None;
    if (layout_.hasRestartMarkers() || layout_.index)
        return true;
    if (chunks <= 0)
        chunks = JpegUnitIndex::chunksFor(layout_, pool ? pool->threadCount() : 1);
    std::optional<JpegUnitIndex> index = JpegUnitIndex::build(file_, layout_, pool, chunks, priority, refusal);
    if (!index)
        return false;
    layout_.index = std::make_shared<const JpegUnitIndex>(std::move(*index));
    return true;
}

QList<QRgb> JpegBands::palette() const
{
    return grey_ ? GreyDither::palette() : QList<QRgb>();
}

int JpegBands::width() const
{
    return turnsRowsIntoColumns(orientation_) ? layout_.height : layout_.width;
}

int JpegBands::height() const
{
    return turnsRowsIntoColumns(orientation_) ? layout_.width : layout_.height;
}

std::size_t JpegBands::rowBytes() const
{
    // As the sequential decode's rows: QImage wants each to start on a 32-bit boundary.
    const std::size_t bytesPerPixel = grey_ ? 1 : 3;
    return (static_cast<std::size_t>(width()) * bytesPerPixel + 3) & ~std::size_t{3};
}

ShownRows JpegBands::shownRows(const JpegBandTarget& target) const
{
    return ShownRows({target.pixels, rowBytes(), layout_.width, layout_.height, grey_ ? 1 : 3, orientation_}, {{}, colour_.get()});
}

std::vector<JpegBands::Band> JpegBands::bands(int threads, int unitRowsPerBand, int firstRowInView, int rowsInView) const
{
    const int step = layout_.rowsPerInterval;
    const auto wholeIntervals = [step](int rows) { return std::max((rows + step - 1) / step * step, step); };
    int perBand = unitRowsPerBand;
    if (perBand <= 0) {
        // Two bands a thread even out bands that decode at different speeds; one thread decodes the
        // picture whole, with no overlap to decode twice.
        const int count = threads <= 1 ? 1 : 2 * threads;
        perBand = (layout_.unitRows + count - 1) / count;
    }
    perBand = wholeIntervals(perBand);
    std::vector<Band> cut;
    const bool inView = rowsInView > 0 && firstRowInView < layout_.height && firstRowInView + rowsInView > 0;
    if (!inView || unitRowsPerBand > 0 || threads <= 1) {
        for (int row = 0; row < layout_.unitRows; row += perBand)
            cut.push_back({row, std::min(row + perBand, layout_.unitRows)});
        if (inView)
            sortByDistanceFromView(cut, firstRowInView, rowsInView);
        return cut;
    }
    // The decode's own cut: the intervals in view shared by every thread, then the rest in bands
    // of the usual size outwards from them, nearest first.
    const int firstPixel = std::max(firstRowInView, 0);
    const int lastPixel = std::min(firstRowInView + rowsInView, layout_.height) - 1;
    const int viewBegin = firstPixel / layout_.unitHeight / step * step;
    const int viewEnd = std::min(wholeIntervals(lastPixel / layout_.unitHeight + 1), layout_.unitRows);
    const int threadsInView = std::max(threads, 1);
    const int perViewBand = wholeIntervals((viewEnd - viewBegin + threadsInView - 1) / threadsInView);
    for (int row = viewBegin; row < viewEnd; row += perViewBand)
        cut.push_back({row, std::min(row + perViewBand, viewEnd)});
    int above = viewBegin;
    int below = viewEnd;
    while (above > 0 || below < layout_.unitRows) {
        // The side whose next band is nearer the view goes first.
        const bool aboveFirst = above > 0 && (below >= layout_.unitRows || viewBegin - above <= below - viewEnd);
        if (aboveFirst) {
            cut.push_back({std::max(above - perBand, 0), above});
            above = cut.back().firstRow;
        } else {
            cut.push_back({below, std::min(below + perBand, layout_.unitRows)});
            below = cut.back().endRow;
        }
    }
    return cut;
}

void JpegBands::sortByDistanceFromView(std::vector<Band>& cut, int firstRowInView, int rowsInView) const
{
    const int viewFirst = std::max(firstRowInView, 0) / layout_.unitHeight;
    const int viewLast = std::max(firstRowInView + rowsInView - 1, 0) / layout_.unitHeight;
    const auto distance = [viewFirst, viewLast](const Band& band) {
        if (band.endRow <= viewFirst)
            return viewFirst - band.endRow + 1;
        return band.firstRow > viewLast ? band.firstRow - viewLast : 0;
    };
    std::stable_sort(cut.begin(), cut.end(), [&distance](const Band& a, const Band& b) { return distance(a) < distance(b); });
}

JpegBandOutcome JpegBands::decode(const JpegBandTarget& target, BandPool& pool, int unitRowsPerBand) const
{
    const std::size_t rowLength = rowBytes();
    if (!target.pixels || target.bytes / rowLength < static_cast<std::size_t>(height()))
        return JpegBandOutcome::Refused;
    const ShownRows shown = shownRows(target);
    // Grey rows are dithered from the top down: there the bands go in order.
    const std::vector<Band> cut = grey_ ? bands(pool.threadCount(), unitRowsPerBand, 0, 0)
                                        : bands(pool.threadCount(), unitRowsPerBand, target.firstRowInView, target.rowsInView);
    // A file without markers not prepared has its unit index walked beside the bands, the rows in
    // view first.
    JpegBandLayout walked;
    const JpegBandLayout* layout = &layout_;
    BandBatch batch;
    std::unique_ptr<JpegUnitIndexWalk> walk;
    const std::size_t inView = grey_ ? 0 : bandsInView(cut, target.firstRowInView, target.rowsInView);
    // A cut of one band is the whole file, which needs no index.
    if (!layout_.hasRestartMarkers() && !layout_.index && cut.size() > 1) {
        const int leadRows = inView == 0 ? 0 : std::max_element(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(inView),
                                                                 [](const Band& a, const Band& b) { return a.endRow < b.endRow; })->endRow + 2;
        try {
            walk = JpegUnitIndexWalk::make(file_, layout_, JpegUnitIndex::chunksFor(layout_, pool.threadCount()), leadRows,
                                           nullptr, &pool, target.priority);
        } catch (const std::bad_alloc&) {
            return JpegBandOutcome::Refused;
        }
        if (!walk)
            return JpegBandOutcome::Refused;
        walked = layout_;
        walked.index = walk->index();
        layout = &walked;
    }
    batch.stop = target.stop;
    batch.left = cut.size();
    batch.final.assign(cut.size(), false);
    batch.posted.assign(cut.size(), false);
    const auto decodeOne = [this, layout, &cut, &target, &batch, &shown](std::size_t i) {
        const Band band = cut[i];
        BandEnd end = BandEnd::Quit;
        if (!batch.quitting()) {
            const BandRows rows = rowsToDecode(*layout, band);
            try {
                end = decodeBand(file_, *layout, grey_, rows, shown, batch);
            } catch (...) {
                // A stop may surface as libjpeg's error from its progress report.
                end = batch.quitting() ? BandEnd::Quit : BandEnd::Refused;
            }
            if (end == BandEnd::Final && !grey_ && target.publish)
                target.publish(areaOf(band));
            if (end == BandEnd::Refused)
                batch.refused.store(true, std::memory_order_relaxed);
        }
        const std::lock_guard lock(batch.mutex);
        batch.final[i] = end == BandEnd::Final;
        --batch.left;
        batch.ended.notify_all();
    };
    // Hands to the pool the bands whose rows the index knows: those in view in the order of the
    // cut, none before the ones ahead of it, the others as soon as they may begin. Once the index
    // refuses or stops, the bands not handed out end unbegun.
    const auto handOut = [&, layout] {
        const JpegUnitIndexWalk::State state = walk ? walk->state() : JpegUnitIndexWalk::State::Complete;
        const int known = walk ? walk->rowsKnown() : layout->unitRows;
        const bool ended = state == JpegUnitIndexWalk::State::Refused || state == JpegUnitIndexWalk::State::Stopped;
        const std::lock_guard lock(batch.mutex);
        if (state == JpegUnitIndexWalk::State::Refused)
            batch.refused.store(true, std::memory_order_relaxed);
        for (std::size_t i = 0; i < cut.size(); ++i) {
            if (batch.posted[i])
                continue;
            if (ended) {
                batch.posted[i] = true;
                --batch.left;
                continue;
            }
            if (!knowsRowsOf(*layout, cut[i], known, state == JpegUnitIndexWalk::State::Complete)) {
                if (i < inView)
                    break;
                continue;
            }
            batch.posted[i] = true;
            pool.post([&decodeOne, i] { decodeOne(i); }, target.priority);
        }
        if (batch.left == 0)
            batch.ended.notify_all();
    };
    // The band at the top may begin at once; unless it is in view, the walk goes before it.
    const bool topFirst = inView > 0 && cut.front().firstRow == 0;
    if (topFirst || !walk)
        handOut();
    if (walk)
        walk->start(&pool, target.priority, target.stop, handOut);
    if (!topFirst && walk)
        handOut();
    if (grey_)
        ditherInOrder(cut, target, batch);
    {
        std::unique_lock lock(batch.mutex);
        batch.ended.wait(lock, [&batch] { return batch.left == 0; });
    }
    // Its last notice may still be on its way.
    if (walk)
        walk->waitForEnd();
    if (target.stop && target.stop->load(std::memory_order_relaxed))
        return JpegBandOutcome::Stopped;
    return batch.refused.load(std::memory_order_relaxed) ? JpegBandOutcome::Refused : JpegBandOutcome::Decoded;
}

std::size_t JpegBands::bandsInView(const std::vector<Band>& cut, int firstRowInView, int rowsInView) const
{
    if (rowsInView <= 0 || firstRowInView >= layout_.height || firstRowInView + rowsInView <= 0)
        return 0;
    const int viewFirst = std::max(firstRowInView, 0) / layout_.unitHeight;
    const int viewLast = (std::min(firstRowInView + rowsInView, layout_.height) - 1) / layout_.unitHeight;
    std::size_t count = 0;
    while (count < cut.size() && cut[count].endRow > viewFirst && cut[count].firstRow <= viewLast)
        ++count;
    return count;
}

std::size_t JpegBands::bufferBytes(int threads) const
{
    // Every band's copy of its stream in the cut from the top, as if all were held at once (more
    // than the `threads` bands under way of any cut hold, the one around a view included), and
    // libjpeg's row buffers of each band under way: a few unit rows of the full width.
    std::size_t bytes = 0;
    for (const Band& band : bands(threads, 0, 0, 0)) {
        const BandRows rows = rowsToDecode(layout_, band);
        if (rows.top > 0 || rows.bottom < layout_.unitRows)
            bytes += bandStreamBytes(layout_, rows);
    }
    constexpr std::size_t workingUnitRows = 4;
    const std::size_t storedRowBytes = static_cast<std::size_t>(layout_.width) * (grey_ ? 1 : 3);
    std::size_t working = workingUnitRows * static_cast<std::size_t>(layout_.unitHeight) * storedRowBytes;
    // A turned picture's rows wait in a batch before they become columns.
    if (turnsRowsIntoColumns(orientation_))
        working += ShownRows::batchRows * ShownRows({nullptr, 0, layout_.width, layout_.height, grey_ ? 1 : 3, orientation_}, {}).batchRowBytes();
    bytes += static_cast<std::size_t>(std::max(threads, 1)) * working;
    if (!layout_.hasRestartMarkers())
        bytes += layout_.index ? layout_.index->bytes() : JpegUnitIndex::buildBytes(layout_);
    return bytes;
}

QRect JpegBands::areaOf(const Band& band) const
{
    const int first = pixelRow(layout_, band.firstRow);
    return {0, first, layout_.width, pixelRow(layout_, band.endRow) - first};
}

void JpegBands::ditherInOrder(const std::vector<Band>& cut, const JpegBandTarget& target, BandBatch& batch) const
{
    GreyDither dither(layout_.width);
    const std::size_t rowLength = rowBytes();
    for (std::size_t next = 0; next < cut.size();) {
        {
            std::unique_lock lock(batch.mutex);
            batch.ended.wait(lock, [&] { return batch.final[next] || batch.left == 0; });
            if (!batch.final[next])
                return;  // it refused or stopped
        }
        const QRect area = areaOf(cut[next]);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (batch.quitting())
                return;
            dither.ditherRow(target.pixels + static_cast<std::size_t>(y) * rowLength);
        }
        if (target.publish)
            target.publish(area);
        ++next;
    }
}

bool mayDecodeInBands(std::span<const std::uint8_t> file, const JpegBands& plan, int threads)
{
    // On one thread the picture is one band, whose rows are final only at its end; the sequential
    // decode shows them as they come.
    if (threads < 2)
        return false;
    // A refusal after rows were shown decodes the sequential way into a copy of the file and fresh
    // pixels, so that the rows shown stay as they are meanwhile.
    const std::size_t pixels = plan.rowBytes() * static_cast<std::size_t>(plan.height());
    const std::size_t need = 2 * (file.size() + pixels) + plan.bufferBytes(threads);
    return need <= pictureMemoryLimit();
}

}  // namespace vizorel
