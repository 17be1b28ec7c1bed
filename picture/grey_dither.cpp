#include "picture/grey_dither.h"

#include <algorithm>

namespace vizorel {

namespace {

constexpr int most = GreyDither::paletteSize - 1;

int levelValue(int level)
{
    return (level * 255 + most / 2) / most;
}

// The largest sample value that is nearer `level` than the level above.
int largestValueOf(int level)
{
    return ((2 * level + 1) * 255 + most) / (2 * most);
}

// Floors, as an arithmetic shift does, also below zero.
int divideBy16(int value)
{
    return value >= 0 ? value / 16 : -((-value + 15) / 16);
}

}  // namespace

GreyDither::GreyDither(int width)
    : width_(width), errors_(static_cast<std::size_t>(width) + 2, 0), index_(256)
{
    int level = 0;
    int largest = largestValueOf(0);
    for (int value = 0; value < 256; ++value) {
        while (value > largest)
            largest = largestValueOf(++level);
        index_[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(level);
    }
}

QList<QRgb> GreyDither::palette()
{
    QList<QRgb> greys(paletteSize);
    for (int i = 0; i < paletteSize; ++i) {
        const int grey = levelValue(i);
        greys[i] = qRgb(grey, grey, grey);
    }
    return greys;
}

void GreyDither::ditherRow(std::uint8_t* row)
{
    const int step = oddRow_ ? -1 : 1;
    int column = oddRow_ ? width_ - 1 : 0;
    int* error = errors_.data() + (oddRow_ ? width_ + 1 : 0);
    int carried = 0;    // 7/16 of the last error, for the next pixel along the row
    int belowLast = 0;  // what the pixel below the last one has gathered
    int belowNext = 0;
    for (int n = 0; n < width_; ++n, column += step, error += step) {
        int value = divideBy16(carried + error[step] + 8) + row[column];
        value = std::clamp(value, 0, 255);
        const int level = index_[static_cast<std::size_t>(value)];
        row[column] = static_cast<std::uint8_t>(level);
        const int residue = value - levelValue(level);
        error[0] = belowLast + 3 * residue;
        belowLast = belowNext + 5 * residue;
        belowNext = residue;
        carried = 7 * residue;
    }
    error[0] = belowLast;
    oddRow_ = !oddRow_;
}

}  // namespace vizorel
