#pragma once
// One decode of a JPEG file held in memory into pixel memory, on whichever thread runs it. The rows
// are published as libjpeg writes them, so that another thread may show those already there, and a
// stop asked for from any thread ends the decode at the next scanline.

#include "picture/exif_orientation.h"
#include "picture/band_pool.h"
#include "picture/memory_block.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>

namespace vizorel {

class MemoryPool;

// The pixel form the decode writes: colour images as 24-bit blue-green-red rows, unless the display
// has 8 or fewer bits; greyscale images always as 8-bit indexes into a palette of 236 greys.
enum class JpegOutput { TrueColour, EightBit };

class JpegDecoding {
public:
    // Takes the file's memory (`fileSize` bytes of it hold the file) and memory the pixels may go
    // into; both are given back by takeResult(). `stop`, when given, is read between scanlines.
    // With `pool`, pixel memory that does not suit is replaced by the pool's when that suits, and a
    // stopped decode gives its pixel memory to the pool at once.
    JpegDecoding(MemoryBlock file, std::size_t fileSize, JpegOutput output, MemoryBlock pixels,
                 const std::atomic<bool>* stop = nullptr, MemoryPool* pool = nullptr);

    // From then on run() decodes a file the bands can give exactly on `bands`, at `priority`, and
    // the sequential way otherwise, or when the bands refuse.
    void useBands(BandPool* bands, BandPriority priority)
    {
        bands_ = bands;
        bandPriority_ = priority;
    }

    // Before run(): the part of the picture as shown that the user sees. The band path decodes it
    // first and, once it is final, calls `viewReady` on whichever thread made it so.
    void showFirst(const QRect& view, std::function<void()> viewReady)
    {
        view_ = view;
        viewReady_ = std::move(viewReady);
    }
    const QRect& viewFirst() const { return view_; }

    // Decodes, once; never raises. A failure is kept for takeResult(), and the rows the decode did
    // not reach are then white. A decode that stopped has no result to show.
    void run();

    // From any thread while run() goes: rows 0 .. rowsReady() - 1 of rowsSoFar() are final; nothing
    // is sized while rowsReady() is 0.
    int rowsReady() const { return rowsReady_.load(std::memory_order_acquire); }
    const QImage& rowsSoFar() const { return image_; }
    // The part of rowsSoFar() that is final, in the picture's coordinates as shown; empty while
    // nothing is sized.
    QRect readyArea() const { return readyAreaOf(rowsReady()); }
    // All of rowsSoFar() that is final: readyArea() and the bands final apart from it, which end in
    // any order.
    QRegion readyRegion() const;
    // The file's bytes, from any thread until takeResult().
    std::span<const std::uint8_t> file() const { return {file_.data(), fileSize_}; }

    // After run() has returned, on the thread that owns the result.
    bool failed() const { return failure_ != nullptr; }
    // Pixels given as final while the bands ran are not those of the result: a damaged file, whose
    // sequential decode differs below the damage from what a band there made.
    bool changedPixelsShown() const { return !corrected_.image.isNull(); }
    struct Result {
        MemoryBlock file;
        std::size_t fileSize = 0;
        MemoryBlock pixels;
        QImage image;  // over `pixels`; null when the decode failed before the image was sized
        std::exception_ptr failure;
    };
    Result takeResult();

private:
    void decode();
    // Whitens what stored rows `storedRows` and after would have covered.
    void blankUnreached(int storedRows);
    // Calls `run(offset, bytes)` for each row's run of `area` in the pixel memory of `image` (or of
    // one laid out as it is), from the top; stops at the first run for which it returns false, and
    // then returns false.
    template <class Run>
    static bool forEachRun(const QImage& image, const QRegion& area, Run&& run)
    {
        const auto rowBytes = static_cast<std::size_t>(image.bytesPerLine());
        const auto pixel = static_cast<std::size_t>(image.depth() / 8);
        for (const QRect& part : area) {
            const std::size_t left = static_cast<std::size_t>(part.left()) * pixel;
            for (int y = part.top(); y <= part.bottom(); ++y)
                if (!run(static_cast<std::size_t>(y) * rowBytes + left, static_cast<std::size_t>(part.width()) * pixel))
                    return false;
        }
        return true;
    }
    QRect readyAreaOf(int storedRows) const
    {
        if (storedRows <= 0)
            return {};
        const bool columns = turnsRowsIntoColumns(orientation_);
        return shownAreaOfRows(orientation_, columns ? image_.height() : image_.width(),
                               columns ? image_.width() : image_.height(), storedRows);
    }
    // True when the bands ended the decode: complete, stopped, or decoded again the sequential way
    // after rows were shown.
    bool runInBands();
    void decodeAgainBeside(int rowsShown);
    void addFinalBand(const QRect& storedRows, int storedWidth, int storedHeight);

    MemoryBlock file_;
    std::size_t fileSize_;
    JpegOutput output_;
    MemoryBlock pixels_;
    const std::atomic<bool>* stop_;
    MemoryPool* pool_;
    BandPool* bands_ = nullptr;
    BandPriority bandPriority_ = BandPriority::Shown;
    QImage image_;  // over pixels_
    Orientation orientation_ = Orientation::AsStored;  // set before any row is ready
    std::atomic<int> rowsReady_{0};
    QRect view_;
    std::function<void()> viewReady_;
    mutable std::mutex finalMutex_;
    QRegion bandsFinal_;  // under the lock, in the picture's coordinates as shown
    bool viewTold_ = false;  // likewise
    struct Corrected {
        MemoryBlock pixels;
        QImage image;  // over `pixels`
    } corrected_;  // the sequential decode's picture, when it differs from what was shown
    std::exception_ptr failure_;
};

}  // namespace vizorel
