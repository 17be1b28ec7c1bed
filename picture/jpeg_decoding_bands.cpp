// The band path of JpegDecoding::run(): the same pixel memory and image as the sequential decode,
// filled by bands on the pool, the part in view first, with each band's rows published as it ends.

#include "picture/jpeg_bands.h"
#include "picture/jpeg_decoding.h"
#include "picture/memory_pool.h"
#include "platform/failure.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace vizorel {

namespace {

// Bands end in any order; the rows shown are those from the top down to the first band not ended.
class FinalRows {
public:
    FinalRows(int height, std::atomic<int>& ready) : final_(static_cast<std::size_t>(height), false), ready_(ready) {}

    void add(const QRect& area)
    {
        const std::lock_guard lock(mutex_);
        for (int y = std::max(area.top(), 0); y <= area.bottom() && y < static_cast<int>(final_.size()); ++y)
            final_[static_cast<std::size_t>(y)] = true;
        while (prefix_ < final_.size() && final_[prefix_])
            ++prefix_;
        ready_.store(static_cast<int>(prefix_), std::memory_order_release);
    }

private:
    std::mutex mutex_;
    std::vector<bool> final_;
    std::size_t prefix_ = 0;
    std::atomic<int>& ready_;
};

bool stopAsked(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

MemoryBlock takeBlock(MemoryPool* pool, std::size_t bytes)
{
    return pool ? pool->takeOrAllocate(bytes) : MemoryBlock::allocate(bytes);
}

struct RowSpan {
    int first = 0;
    int count = 0;
};

// The stored rows that make up `shown`, a part of the picture as shown.
RowSpan storedRowsOf(Orientation o, int storedWidth, int storedHeight, const QRect& shown)
{
    const bool columns = turnsRowsIntoColumns(o);
    const QRect part = shown & QRect(0, 0, columns ? storedHeight : storedWidth, columns ? storedWidth : storedHeight);
    if (part.isEmpty())
        return {};
    const bool fromEnd = o == Orientation::HalfTurn || o == Orientation::Flipped || o == Orientation::QuarterClockwise ||
                         o == Orientation::Transversed;
    const int first = columns ? part.left() : part.top();
    const int count = columns ? part.width() : part.height();
    return {fromEnd ? storedHeight - first - count : first, count};
}

}  // namespace

bool JpegDecoding::runInBands()
{
    // One thread decodes the sequential way (see mayDecodeInBands): not even the plan's scan of
    // the data is made then, as on one core it would hold up the picture's first rows.
    if (stopAsked(stop_) || bands_->threadCount() < 2)
        return false;
    std::optional<JpegBands> plan;
    try {
        plan = JpegBands::plan(file(), output_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!plan || !mayDecodeInBands(file(), *plan, bands_->threadCount()))
        return false;
    const std::size_t imageBytes = plan->rowBytes() * static_cast<std::size_t>(plan->height());
    if (!pixels_.suits(imageBytes)) {
        pixels_ = MemoryBlock();
        try {
            pixels_ = takeBlock(pool_, imageBytes);
        } catch (const std::bad_alloc&) {
            return false;  // the sequential decode says so
        }
    }
    image_ = QImage(pixels_.data(), plan->width(), plan->height(), static_cast<qsizetype>(plan->rowBytes()), plan->format());
    if (image_.isNull())
        return false;
    if (plan->format() == QImage::Format_Indexed8)
        image_.setColorTable(plan->palette());
    orientation_ = plan->orientation();

    FinalRows rows(plan->storedHeight(), rowsReady_);
    JpegBandTarget target;
    target.pixels = pixels_.data();
    target.bytes = imageBytes;
    target.stop = stop_;
    target.publish = [this, &rows, width = plan->storedWidth(), height = plan->storedHeight()](const QRect& area) {
        addFinalBand(area, width, height);
        rows.add(area);
    };
    const RowSpan inView = storedRowsOf(orientation_, plan->storedWidth(), plan->storedHeight(), view_);
    target.firstRowInView = inView.first;
    target.rowsInView = inView.count;
    target.priority = bandPriority_;
    const JpegBandOutcome outcome = plan->decode(target, *bands_);
    if (outcome == JpegBandOutcome::Decoded) {
        rowsReady_.store(plan->storedHeight(), std::memory_order_release);
        return true;
    }
    if (outcome == JpegBandOutcome::Stopped || stopAsked(stop_)) {
        image_ = QImage();
        if (pool_)
            pool_->give(std::move(pixels_));
        return true;
    }
    if (readyRegion().isEmpty()) {
        image_ = QImage();  // nothing read it: the sequential decode sizes its own
        orientation_ = Orientation::AsStored;
        return false;
    }
    decodeAgainBeside(rowsReady());
    return true;
}

void JpegDecoding::addFinalBand(const QRect& storedRows, int storedWidth, int storedHeight)
{
    const QRect shown = QRegion(shownAreaOfRows(orientation_, storedWidth, storedHeight, storedRows.bottom() + 1))
                            .subtracted(shownAreaOfRows(orientation_, storedWidth, storedHeight, storedRows.top()))
                            .boundingRect();
    bool viewNowFinal = false;
    {
        const std::lock_guard lock(finalMutex_);
        bandsFinal_ += shown;
        viewNowFinal = !viewTold_ && !view_.isEmpty() && QRegion(view_).subtracted(bandsFinal_).isEmpty();
        viewTold_ = viewTold_ || viewNowFinal;
    }
    if (viewNowFinal && viewReady_)
        viewReady_();
}

QRegion JpegDecoding::readyRegion() const
{
    QRegion ready(readyArea());
    const std::lock_guard lock(finalMutex_);
    return ready.united(bandsFinal_);
}

void JpegDecoding::decodeAgainBeside(int rowsShown)
{
    // The bands shown may be painted meanwhile: the file is decoded again into memory of its own,
    // and only what was not shown is copied over.
    MemoryBlock copy;
    try {
        copy = takeBlock(pool_, fileSize_);
    } catch (const std::bad_alloc&) {
        failure_ = std::make_exception_ptr(EOutOfMemory(messages::outOfMemory));
        blankUnreached(rowsShown);
        return;
    }
    std::memcpy(copy.data(), file_.data(), fileSize_);
    JpegDecoding again(std::move(copy), fileSize_, output_, MemoryBlock(), stop_, pool_);
    again.run();
    const int rowsAgain = again.rowsReady();
    Result result = again.takeResult();
    if (pool_)
        pool_->give(std::move(result.file));
    if (stopAsked(stop_)) {
        image_ = QImage();
        if (pool_)
            pool_->give(std::move(pixels_));
        return;
    }
    failure_ = result.failure;
    const bool alike = result.image.size() == image_.size() && result.image.format() == image_.format() &&
                       result.image.bytesPerLine() == image_.bytesPerLine();
    if (alike) {
        // What was not shown is copied over; what was, and differs, is the result's in its own
        // memory, which takeResult() hands on when nobody paints from here any more.
        const QRegion shown = readyRegion();
        const std::uint8_t* again = result.image.constBits();
        forEachRun(image_, QRegion(image_.rect()).subtracted(shown), [this, again](std::size_t at, std::size_t bytes) {
            std::memcpy(pixels_.data() + at, again + at, bytes);
            return true;
        });
        const bool same = forEachRun(image_, shown, [this, again](std::size_t at, std::size_t bytes) {
            return std::memcmp(pixels_.data() + at, again + at, bytes) == 0;
        });
        if (!same) {
            corrected_.image = std::move(result.image);
            corrected_.pixels = std::move(result.pixels);
        }
        rowsReady_.store(std::max(rowsAgain, rowsShown), std::memory_order_release);
    } else {
        blankUnreached(rowsShown);
    }
    result.image = QImage();
    if (pool_)
        pool_->give(std::move(result.pixels));
}

}  // namespace vizorel
