#pragma once
// A JPEG image: the whole file held in memory with the size its header gives, decoded to pixels the
// first time it is drawn, and only then.

#include "picture/graphic.h"
#include "picture/memory_block.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vizorel {

// The pixel form the decode writes: colour images as 24-bit blue-green-red rows, unless the display
// has 8 or fewer bits; greyscale images always as 8-bit indexes into a palette of 236 greys.
enum class JpegOutput { TrueColour, EightBit };

class JpegGraphic final : public Graphic {
public:
    // `file` holds `fileSize` bytes, every byte of the file; `width` and `height` are its header's.
    JpegGraphic(MemoryBlock file, std::size_t fileSize, int width, int height, JpegOutput output);

    // The header's size until the first draw, the decoded image's size from then on (0 x 0 when the
    // decode failed before the image was sized).
    int width() const override;
    int height() const override;
    void draw(QPainter& painter, QPoint origin, const QRect& exposed) override;
    ReusableMemory releaseMemory() override;
    void offerPixelMemory(MemoryBlock memory) override;

    // What the first draw does: decodes once, raising "JPEG error #%d" or "Out of memory" when that
    // fails; later calls do nothing.
    void decode();
    bool decoded() const { return decoded_; }
    // Null until decoded; empty or partly filled after a failed decode. Its pixels are the graphic's
    // and live only as long as the graphic.
    const QImage& image() const { return image_; }
    std::span<const std::uint8_t> file() const { return {file_.data(), fileSize_}; }

private:
    void decodeInto();
    void paint(QPainter& painter, QPoint origin, const QRect& exposed) const;
    void blankRowsFrom(int row);

    MemoryBlock file_;
    std::size_t fileSize_;
    int headerWidth_;
    int headerHeight_;
    JpegOutput output_;
    bool decoded_ = false;
    MemoryBlock pixels_;
    QImage image_;  // over pixels_; declared after it so that it goes first
};

}  // namespace vizorel
