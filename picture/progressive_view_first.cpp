/*
 * Gets the top rows of a progressive picture early by making libjpeg take the picture to be
 * shorter than it is. A view becomes a count of stored rows, which is padded for context or
 * refused with 0, and the header's derived heights are then rewritten to match. Reading ahead
 * consumes each scan only to that height and jumps to the next marker, while the full read
 * consumes everything. The job class runs work on a band pool and shares its phase with the pool's
 * closure under a mutex.
 */
#include "picture/progressive_view_first.h"

#include <jerror.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

namespace vizorel {

namespace {

// The sum is taken in 64 bits, so that an `a` near the type's maximum cannot wrap.
JDIMENSION roundedUpQuotient(JDIMENSION a, JDIMENSION b)
{
    return static_cast<JDIMENSION>((std::uint64_t{a} + b - 1) / b);
}

JDIMENSION unitRowHeight(const jpeg_decompress_struct& info)
{
    return static_cast<JDIMENSION>(info.max_v_samp_factor) * DCTSIZE;
}

void reportProgress(jpeg_decompress_struct& info)
{
    if (info.progress)
        (*info.progress->progress_monitor)(reinterpret_cast<j_common_ptr>(&info));
}

// One step of jpeg_consume_input; a memory source never suspends, and an end is an end.
int consumeStep(jpeg_decompress_struct& info)
{
    reportProgress(info);
    const int got = jpeg_consume_input(&info);
    // ERREXIT leaves through the error handler; returning the suspension instead would keep the
    // callers' loops turning without input.
    if (got == JPEG_SUSPENDED)
        ERREXIT(&info, JERR_INPUT_EMPTY);
    return got;
}

}  // namespace

int storedRowsHolding(Orientation o, int width, int height, QRect view)
{
    const bool columns = turnsRowsIntoColumns(o);
    const int shownWidth = columns ? height : width;
    const int shownHeight = columns ? width : height;
    if (view.isEmpty())
        view = QRect(0, 0, shownWidth, defaultViewHeight);
    // Clipping comes after the default view is filled in, so a picture lower than that view never
    // yields more rows than it has.
    view &= QRect(0, 0, shownWidth, shownHeight);
    if (view.isEmpty())
        return 0;
    if (!columns) {
        const bool upsideDown = o == Orientation::HalfTurn || o == Orientation::Flipped;
        // Upside down, shown row y is stored row height - 1 - y, so the view's top edge decides:
        // height 1000 and top 900 need 100 rows. QRect::bottom() is inclusive, hence the + 1.
        return upsideDown ? height - view.top() : view.bottom() + 1;
    }
    const bool rowsFromLeft = o == Orientation::Transposed || o == Orientation::QuarterAnticlockwise;
    return rowsFromLeft ? view.right() + 1 : height - view.left();
}

JDIMENSION rowsToDecodeAhead(const jpeg_decompress_struct& info, JDIMENSION rows)
{
    constexpr JDIMENSION contextUnitRows = 3;
    const JDIMENSION unit = unitRowHeight(info);
    // With units of 16 rows, 665 rows fill 42 units; three more make 45, or 720 rows, which a
    // picture of under 1440 rows refuses.
    const std::uint64_t decoded = (std::uint64_t{roundedUpQuotient(rows, unit)} + contextUnitRows) * unit;
    if (rows == 0 || decoded * 2 > info.image_height)
        return 0;
    return static_cast<JDIMENSION>(decoded);
}

std::size_t coefficientBytes(const jpeg_decompress_struct& info, JDIMENSION rows)
{
    // libjpeg rounds each component's blocks up to whole units.
    const auto maxV = static_cast<JDIMENSION>(info.max_v_samp_factor);
    std::size_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto h = static_cast<std::size_t>(component.h_samp_factor);
        const auto v = static_cast<std::size_t>(component.v_samp_factor);
        const std::size_t across = (component.width_in_blocks + h - 1) / h * h;
        // With v and maxV both 2, 40 rows are 5 blocks, rounded up to 6.
        const std::size_t down = (roundedUpQuotient(rows * static_cast<JDIMENSION>(v), maxV * DCTSIZE) + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

void shortenPicture(jpeg_decompress_struct& info, JDIMENSION rows)
{
    // What libjpeg derives from the frame's height when it reads the header, derived again.
    info.image_height = rows;
    const auto maxV = static_cast<JDIMENSION>(info.max_v_samp_factor);
    for (int c = 0; c < info.num_components; ++c) {
        jpeg_component_info& component = info.comp_info[c];
        const auto v = static_cast<JDIMENSION>(component.v_samp_factor);
        // These heights must shrink together with image_height: libjpeg takes the length of a
        // single-component scan from height_in_blocks and ends its passes by total_iMCU_rows.
        component.height_in_blocks = roundedUpQuotient(rows * v, maxV * DCTSIZE);
        component.downsampled_height = roundedUpQuotient(rows * v, maxV);
    }
    info.total_iMCU_rows = roundedUpQuotient(rows, maxV * DCTSIZE);
}

DecodeSettings DecodeSettings::of(const jpeg_decompress_struct& info)
{
    // Positional, so the order must follow the members' declaration; swapping the two scale values
    // would still compile.
    return {info.out_color_space, info.scale_num,          info.scale_denom,     info.dct_method,
            info.do_fancy_upsampling, info.do_block_smoothing, info.quantize_colors};
}

void DecodeSettings::applyTo(jpeg_decompress_struct& info) const
{
    info.out_color_space = outColourSpace;
    info.scale_num = scaleNumerator;
    info.scale_denom = scaleDenominator;
    info.dct_method = dctMethod;
    info.do_fancy_upsampling = fancyUpsampling;
    info.do_block_smoothing = blockSmoothing;
    info.quantize_colors = quantizeColours;
}

void readAllScans(jpeg_decompress_struct& info)
{
    while (consumeStep(info) != JPEG_REACHED_EOI) {
    }
}

void readScansAhead(jpeg_decompress_struct& info)
{
    for (int got = consumeStep(info); got != JPEG_REACHED_EOI; got = consumeStep(info)) {
        // A scan of the shortened picture has ended; unless its decoder met a marker already, the
        // rest of its data is for rows below, and libjpeg would read through it byte by byte.
        if (got != JPEG_SCAN_COMPLETED || info.unread_marker != 0)
            continue;
        jpeg_source_mgr& source = *info.src;
        const std::size_t skipped = nextMarker(source.next_input_byte, source.bytes_in_buffer);
        // Pointer and count move together, leaving the marker as the next byte read; with no
        // marker found, the buffer is left empty.
        source.next_input_byte += skipped;
        source.bytes_in_buffer -= skipped;
    }
}

std::size_t nextMarker(const JOCTET* bytes, std::size_t size)
{
    std::size_t at = 0;
    while (at + 1 < size) {
        // The last byte is left out of the search, as a 0xFF there has no code after it.
        const void* found = std::memchr(bytes + at, 0xFF, size - at - 1);
        if (!found)
            break;
        at = static_cast<std::size_t>(static_cast<const JOCTET*>(found) - bytes);
        const JOCTET code = bytes[at + 1];
        if (code != 0x00 && code != 0xFF && (code < JPEG_RST0 || code > JPEG_RST0 + 7))
            return at;
        // One byte only, so the second 0xFF of a pair is tried as a start itself: FF 00 12 FF FF
        // DA gives 4.
        ++at;
    }
    return size;
}

// Shared with the posted closure, which may reach the pool's thread after the job is destroyed and
// must still find the phase.
struct AheadJob::State {
    enum class Phase { Waiting, Running, Ended, Withdrawn };
    std::mutex mutex;
    std::condition_variable ended;
    Phase phase = Phase::Waiting;
};

AheadJob::AheadJob(BandPool& pool, BandPriority priority, std::function<void()> work) : state_(std::make_shared<State>())
{
    pool.post(
        [state = state_, work = std::move(work)] {
            {
                const std::lock_guard lock(state->mutex);
                if (state->phase == State::Phase::Withdrawn)
                    return;
                // Set under the same lock as the check above, so finish() either withdraws the
                // work before this or waits for its end.
                state->phase = State::Phase::Running;
            }
            work();
            {
                const std::lock_guard lock(state->mutex);
                state->phase = State::Phase::Ended;
            }
            state->ended.notify_all();
        },
        priority);
}

void AheadJob::finish()
{
    std::unique_lock lock(state_->mutex);
    if (state_->phase == State::Phase::Waiting) {
        state_->phase = State::Phase::Withdrawn;
        return;
    }
    // Returns at once when the work has ended or was withdrawn, so the destructor may follow an
    // explicit finish().
    state_->ended.wait(lock, [this] { return state_->phase != State::Phase::Running; });
}

}  // namespace vizorel
