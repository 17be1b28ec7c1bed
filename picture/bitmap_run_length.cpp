/*
 * Expands run-length coded pixels into rows of 4-bit or 8-bit palette indexes. decodeRunLength()
 * walks the codes two bytes at a time and drives a RowWriter, which keeps the position and does
 * the bounds checks on writing. Pixels that no code reaches keep what the caller put there, so the
 * memory must come zeroed. Data that stops early ends the decode without an error.
 */
#include "picture/bitmap_run_length.h"

#include <cstddef>

namespace vizorel {

namespace {

class RowWriter {
public:
    RowWriter(int bitCount, int width, int height, std::uint64_t rowBytes, std::uint8_t* pixels)
        : fourBits_(bitCount == 4), width_(width), height_(height), rowBytes_(rowBytes), pixels_(pixels)
    {
    }

    bool finished() const { return y_ >= height_; }
    void put(std::uint8_t index)
    {
        // A pixel past the row's end is dropped but still advances x_; it does not wrap into the
        // next row.
        if (x_ < width_ && y_ < height_) {
            std::uint8_t* row = pixels_ + std::uint64_t(y_) * rowBytes_;
            if (fourBits_) {
                std::uint8_t& byte = row[x_ >> 1];
                // Only half the byte changes, so the neighbouring pixel survives.
                byte = (x_ & 1) ? (byte & 0xF0) | (index & 0x0F) : (byte & 0x0F) | std::uint8_t(index << 4);
            } else {
                row[x_] = index;
            }
        }
        ++x_;
    }
    void endOfLine()
    {
        x_ = 0;
        ++y_;
    }
    void move(int dx, int dy)
    {
        x_ += dx;
        y_ += dy;
    }

private:
    bool fourBits_;
    std::int64_t width_, height_;
    std::uint64_t rowBytes_;
    std::uint8_t* pixels_;
    // Each code moves by at most 255, so these never come near overflowing.
    std::int64_t x_ = 0, y_ = 0;
};

}  // namespace

void decodeRunLength(std::span<const std::uint8_t> data, int bitCount, int width, int height,
                     std::uint64_t rowBytes, std::uint8_t* pixels)
{
    const bool fourBits = bitCount == 4;
    RowWriter out(bitCount, width, height, rowBytes, pixels);
    std::size_t i = 0;
    while (i + 2 <= data.size() && !out.finished()) {
        // At 4 bits the pair 05 12 writes 1 2 1 2 1; at 8 bits 03 07 writes index 7 three times.
        const std::uint8_t count = data[i];
        const std::uint8_t value = data[i + 1];
        i += 2;
        if (count > 0) {
            // A run: one index, or two alternating indexes in the 4-bit scheme.
            for (int k = 0; k < count; ++k)
                out.put(fourBits ? ((k & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            out.endOfLine();
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (i + 2 > data.size())
                return;
            out.move(data[i], data[i + 1]);
            i += 2;
        } else {
            // Literal pixels, padded to a 16-bit boundary.
            const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
            for (int k = 0; k < value; ++k) {
                const std::size_t at = i + (fourBits ? std::size_t(k) / 2 : std::size_t(k));
                if (at >= data.size())
                    return;
                out.put(fourBits ? ((k & 1) ? data[at] & 0x0F : data[at] >> 4) : data[at]);
            }
            // Five literal 4-bit pixels take 3 bytes, so the next code is 4 bytes on.
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
}

}  // namespace vizorel
