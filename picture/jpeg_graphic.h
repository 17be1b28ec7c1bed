#pragma once
// A JPEG image: the whole file held in memory with the size its header gives, decoded to pixels the
// first time it is drawn, and only then: at the draw, or on a decoding thread that the draw waits for
// no longer than it takes to show the part already there.

#include "picture/graphic.h"
#include "picture/jpeg_decoding.h"
#include "picture/memory_block.h"

#include <QImage>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vizorel {

class JpegGraphic final : public Graphic {
public:
    // `file` holds `fileSize` bytes, every byte of the file; `width` and `height` are its header's.
    JpegGraphic(MemoryBlock file, std::size_t fileSize, int width, int height, JpegOutput output);

    // The header's size until the decode ends, the decoded image's size from then on (0 x 0 when the
    // decode failed before the image was sized).
    int width() const override;
    int height() const override;
    // Decodes first unless a decode is under way on a decoding thread; then paints the part there
    // so far.
    void draw(QPainter& painter, QPoint origin, const QRect& exposed) override;
    ReusableMemory releaseMemory() override;

    // Pixel memory for a decode at the draw comes from `pool` when given.
    void usePool(MemoryPool* pool) { pool_ = pool; }
    // What the first draw does: decodes once, raising "JPEG error #%d" or "Out of memory" when that
    // fails; later calls do nothing.
    void decode();
    bool decoded() const { return decoded_; }

    // The decode handed to a decoding thread: it takes the file and pixel memory with it until
    // finishDecodeOnThread() takes the result back (raising the decode's failure, once). Meanwhile
    // the graphic draws the part decoded so far.
    std::shared_ptr<JpegDecoding> decodeOnThread(const std::atomic<bool>* stop, MemoryPool* pool);
    const JpegDecoding* decodingOnThread() const { return onThread_.get(); }
    // Shows a decode of the same bytes under way on a decoding thread, in place of its own; gives
    // back its own memory: the decode holds the file too.
    ReusableMemory showDecode(std::shared_ptr<JpegDecoding> decoding);
    void finishDecodeOnThread();

    // Null until decoded; empty or partly filled after a failed decode. Its pixels are the graphic's
    // and live only as long as the graphic.
    const QImage& image() const { return image_; }
    std::span<const std::uint8_t> file() const { return {file_.data(), fileSize_}; }
    bool complete() const override { return decoded_ && !failed_; }
    std::size_t memoryUse() const override { return file_.capacity() + pixels_.capacity(); }
    // About what the graphic holds once decoded, from its header: the file and 24-bit pixels.
    std::uint64_t decodedMemoryUse() const { return std::uint64_t(headerWidth_) * std::uint64_t(headerHeight_) * 3 + fileSize_; }

private:
    void adopt(JpegDecoding& decoding);
    void paint(QPainter& painter, QPoint origin, const QRect& exposed, const QImage& image) const;

    MemoryBlock file_;
    std::size_t fileSize_;
    int headerWidth_;
    int headerHeight_;
    JpegOutput output_;
    bool decoded_ = false;
    bool failed_ = false;
    std::shared_ptr<JpegDecoding> onThread_;
    MemoryPool* pool_ = nullptr;
    MemoryBlock pixels_;
    QImage image_;  // over pixels_; declared after it so that it goes first
};

}  // namespace vizorel
