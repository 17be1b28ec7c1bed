/*
 * Turns stored bitmap rows into screen colours, strip by strip, for the exposed part of a draw.
 * draw() asks convertRow() for each visible row; that finds the row's bytes in the pixel memory,
 * pads with zeros where they run out, and hands them to convertBytes(), which decodes by bit
 * count. For 16 and 32 bits the constructor prepares a Channel per colour from the masks, so the
 * format must be final before construction.
 */
#include "picture/bitmap_graphic.h"

#include "picture/colour_transform.h"
#include "platform/little_endian.h"

#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <bit>
#include <cstring>
#include <vector>

namespace vizorel {

namespace {

// Bounds the temporary image of one draw.
constexpr std::int64_t stripPixels = 1 << 20;

}  // namespace

std::array<QRgb, 256> BitmapFormat::blackPalette()
{
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    return palette;
}

BitmapGraphic::Channel::Channel(std::uint32_t mask) : mask_(mask)
{
    if (mask == 0)
        return;
    // For mask 0x03E0 the shift is 5 and the maximum 31, giving a table of 32 entries. A mask of
    // zero returned above keeps shift and maximum at 0, and its channel reads as 0.
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    if (max_ <= 0xFFFF) {
        table_ = std::make_unique<std::uint8_t[]>(max_ + 1);
        for (std::uint32_t v = 0; v <= max_; ++v)
            table_[v] = scale(v);
    }
}

// round(v * 255 / max): a 5-bit 31 is 255, a 5-bit 1 is 8.
std::uint8_t BitmapGraphic::Channel::scale(std::uint32_t v) const
{
    if (max_ == 0)
        return 0;
    // Adding half the divisor rounds to nearest: v = 1 with max 31 gives (510 + 31) / 62 = 8. The
    // 64-bit arithmetic is needed because a mask may span all 32 bits.
    return std::uint8_t((std::uint64_t(v) * 510 + max_) / (std::uint64_t(max_) * 2));
}

BitmapGraphic::BitmapGraphic(const BitmapFormat& format, MemoryBlock pixels, std::uint64_t size)
    : format_(format), pixels_(std::move(pixels)), size_(pixels_ ? size : 0)
{
    if (format_.bitCount == 16 || format_.bitCount == 32) {
        red_ = Channel(format_.redMask);
        green_ = Channel(format_.greenMask);
        blue_ = Channel(format_.blueMask);
        defaultMasks32_ = format_.bitCount == 32 && format_.redMask == 0xFF0000 && format_.greenMask == 0xFF00
            && format_.blueMask == 0xFF;
    }
}

void BitmapGraphic::draw(QPainter& painter, QPoint origin, const QRect& exposed)
{
    const QRect area = exposed & QRect(0, 0, format_.width, format_.height);
    if (area.isEmpty())
        return;
    // An area 4000 pixels wide gets strips of 1048576 / 4000 = 262 rows; one wider than
    // stripPixels would get 0, hence the lower bound of 1.
    const int stripRows = int(std::clamp<std::int64_t>(stripPixels / area.width(), 1, area.height()));
    QImage strip(area.width(), stripRows, QImage::Format_RGB32);
    if (strip.isNull())
        return;
    // Asked at each draw: the screen's colours follow the window from screen to screen.
    const std::shared_ptr<const ColourTransform> colour = colourTransformFor(profile_, SourcePixels::Bgrx);
    for (int top = area.top(); top <= area.bottom(); top += stripRows) {
        const int rows = std::min(stripRows, area.bottom() + 1 - top);
        for (int i = 0; i < rows; ++i) {
            auto* row = reinterpret_cast<QRgb*>(strip.scanLine(i));
            convertRow(top + i, area.left(), area.width(), row);
            if (colour) {
                auto* bytes = reinterpret_cast<std::uint8_t*>(row);
                colour->apply(bytes, bytes, static_cast<std::size_t>(area.width()));
            }
        }
        const QPoint at = origin + QPoint(area.left(), top);
        painter.drawImage(at, strip, QRect(0, 0, area.width(), rows));
    }
}

Graphic::ReusableMemory BitmapGraphic::releaseMemory()
{
    // With the size at 0, a later convertRow() takes the padded path and never touches the memory
    // given away.
    size_ = 0;
    return {std::move(pixels_), MemoryBlock()};
}

void BitmapGraphic::convertRow(int y, int x, int count, QRgb* out) const
{
    const unsigned bits = unsigned(format_.bitCount);
    // Rows are stored bottom up unless topDown is set: with height 100, shown row 0 is stored row
    // 99.
    const std::uint64_t storedRow = format_.topDown ? unsigned(y) : unsigned(format_.height - 1 - y);
    // The byte range covers partly used bytes at both ends. At 4 bits, x = 3 and count = 2 give
    // first = 1, end = 3 and a bit offset of 4: the low half of byte 1, then the high half of byte
    // 2.
    const std::uint64_t first = std::uint64_t(x) * bits / 8;
    const std::uint64_t end = ((std::uint64_t(x) + unsigned(count)) * bits + 7) / 8;
    const std::uint64_t start = storedRow * format_.rowBytes() + first;
    const int bitOffset = int(std::uint64_t(x) * bits % 8);

    if (start + (end - first) <= size_) {
        convertBytes(pixels_.data() + start, bitOffset, count, out);
        return;
    }
    // The stored bytes stop inside or before this part of the row: the rest is zero.
    std::vector<std::uint8_t> padded(end - first, 0);
    // Fewer than end - first bytes are left here, since the test above failed, so the copy fits in
    // padded.
    if (start < size_)
        std::memcpy(padded.data(), pixels_.data() + start, size_ - start);
    convertBytes(padded.data(), bitOffset, count, out);
}

void BitmapGraphic::convertBytes(const std::uint8_t* p, int bitOffset, int count, QRgb* out) const
{
    const auto& palette = format_.palette;
    switch (format_.bitCount) {
    case 1:
        for (int i = 0; i < count; ++i) {
            const int bit = bitOffset + i;
            // The leftmost pixel is the top bit of its byte.
            out[i] = palette[(p[bit >> 3] >> (7 - (bit & 7))) & 1];
        }
        break;
    case 4:
        for (int i = 0; i < count; ++i) {
            const int nibble = bitOffset / 4 + i;
            const std::uint8_t byte = p[nibble >> 1];
            out[i] = palette[(nibble & 1) ? byte & 0x0F : byte >> 4];
        }
        break;
    case 8:
        for (int i = 0; i < count; ++i)
            out[i] = palette[p[i]];
        break;
    case 16:
        for (int i = 0; i < count; ++i) {
            const std::uint32_t v = littleEndian16(p + std::ptrdiff_t{2} * i);
            out[i] = qRgb(red_(v), green_(v), blue_(v));
        }
        break;
    case 24:
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = qRgb(p[2], p[1], p[0]);
        break;
    case 32:
        if (defaultMasks32_) {
            // The bytes stand as blue, green, red and one unused, so the default masks need no
            // channel lookup.
            for (int i = 0; i < count; ++i, p += 4)
                out[i] = qRgb(p[2], p[1], p[0]);
        } else {
            for (int i = 0; i < count; ++i) {
                const std::uint32_t v = littleEndian32(p + std::ptrdiff_t{4} * i);
                out[i] = qRgb(red_(v), green_(v), blue_(v));
            }
        }
        break;
    default:
        std::fill(out, out + count, qRgb(0, 0, 0));
        break;
    }
}

}  // namespace vizorel
