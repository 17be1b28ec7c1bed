#pragma once
// A Windows bitmap held as the file gives it: its rows, bit count, colour table and masks. Pixels are
// turned into colours only for the part being drawn.

#include "picture/graphic.h"
#include "picture/memory_block.h"

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vizorel {

// Everything needed to read colours out of the pixel memory.
struct BitmapFormat {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 1;  // 1, 4, 8, 16, 24 or 32
    // Entries beyond the file's table stay black.
    std::array<QRgb, 256> palette = blackPalette();
    // 16 and 32 bits a pixel.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    // Bytes in one stored row: whole 32-bit words.
    std::uint64_t rowBytes() const { return (std::uint64_t(width) * unsigned(bitCount) + 31) / 32 * 4; }
    std::uint64_t pixelMemorySize() const { return rowBytes() * unsigned(height); }

    static std::array<QRgb, 256> blackPalette();
};

class BitmapGraphic final : public Graphic {
public:
    BitmapGraphic() = default;  // 0 by 0
    // `pixels` holds the first `size` bytes of the rows; every byte after them reads as zero, which
    // is what a file cut short, or an image-size field too small, leaves there.
    BitmapGraphic(const BitmapFormat& format, MemoryBlock pixels, std::uint64_t size);

    int width() const override { return format_.width; }
    int height() const override { return format_.height; }
    void draw(QPainter& painter, QPoint origin, const QRect& exposed) override;
    std::size_t memoryUse() const override { return pixels_.capacity(); }
    ReusableMemory releaseMemory() override;

    const BitmapFormat& format() const { return format_; }
    // The ICC profile the file embeds; the pixels are drawn converted from it (from sRGB without one)
    // into the screen's colours.
    void setColourProfile(std::vector<std::uint8_t> profile) { profile_ = std::move(profile); }
    // Pixels x .. x + count - 1 of row y (0 is the top row as shown).
    void convertRow(int y, int x, int count, QRgb* out) const;

private:
    // How one mask's bits become 0..255.
    class Channel {
    public:
        Channel() = default;
        explicit Channel(std::uint32_t mask);
        std::uint8_t operator()(std::uint32_t pixel) const
        {
            const std::uint32_t v = (pixel & mask_) >> shift_;
            return table_ ? table_[v] : scale(v);
        }

    private:
        std::uint8_t scale(std::uint32_t v) const;

        std::uint32_t mask_ = 0;
        int shift_ = 0;
        std::uint32_t max_ = 0;
        std::unique_ptr<std::uint8_t[]> table_;  // when the channel is 16 bits wide or narrower
    };

    void convertBytes(const std::uint8_t* p, int bitOffset, int count, QRgb* out) const;

    BitmapFormat format_;
    MemoryBlock pixels_;
    std::uint64_t size_ = 0;
    Channel red_, green_, blue_;
    bool defaultMasks32_ = false;
    std::vector<std::uint8_t> profile_;
};

}  // namespace vizorel
