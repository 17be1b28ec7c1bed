#pragma once
// libjpeg's one-pass Floyd-Steinberg dither of greyscale samples to a palette of 236 greys, which
// the sequential decode of a greyscale JPEG applies as it writes each row. Its error runs from row
// to row down the whole picture, so bands of grey samples decoded apart are dithered here, one row
// after the other from the top, to the same indexes.

#include <QList>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace vizorel {

class GreyDither {
public:
    static constexpr int paletteSize = 236;

    explicit GreyDither(int width);

    // The greys the indexes stand for, darkest first.
    static QList<QRgb> palette();
    // The next row of the picture: its grey samples are replaced by palette indexes.
    void ditherRow(std::uint8_t* row);

private:
    int width_;
    bool oddRow_ = false;          // odd rows run from right to left
    std::vector<int> errors_;      // column c's error from the row above at c + 1, times 16
    std::vector<std::uint8_t> index_;  // the palette index nearest each sample value
};

}  // namespace vizorel
