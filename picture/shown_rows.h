#pragma once
// Decoded stored rows made final in the picture as shown: converted to the screen's colours,
// mirrored, and for a turned picture written as its columns. The sequential decode and the bands
// both place their rows here, so that both give the same pixels.

#include "picture/exif_orientation.h"

#include <cstddef>
#include <cstdint>

namespace vizorel {

class ColourTransform;

// What libjpeg wrote into a row, and what makes it the picture's colours.
struct RowColours {
    // Blue-green-red (or palette indexes), or four-component CMYK, plain or as Adobe's writers
    // invert it (255 is no ink).
    enum class Decoded { AsShown, Cmyk, InvertedCmyk } decoded = Decoded::AsShown;
    // From the picture's profile to the screen's; without one CMYK is converted plainly.
    const ColourTransform* transform = nullptr;
};

// The picture as shown and the stored picture whose rows go into it.
struct ShownPicture {
    std::uint8_t* firstRow = nullptr;
    std::size_t rowBytes = 0;
    int storedWidth = 0;
    int storedHeight = 0;
    int bytesPerPixel = 3;  // 3: blue-green-red; 1: palette indexes
    Orientation orientation = Orientation::AsStored;
};

// How pixels are moved as rows are mirrored and written as columns: by plain copies, or with the
// processor's vector instructions where it has them (the plain form is then the reference): of 16
// bytes (SSSE3), or of 64 (AVX-512 with its byte permutations).
enum class PixelMover { Plain, Vector, Wide };
bool pixelMoverRuns(PixelMover mover);
PixelMover fastestPixelMover();

class ShownRows {
public:
    // Stored rows written as columns at a time: a turned picture's shown rows then get runs of
    // whole cache lines, and the rows decoded for them are still in the cache when they are placed.
    static constexpr int batchRows = 64;

    ShownRows(const ShownPicture& picture, const RowColours& colours, PixelMover mover = fastestPixelMover());

    // Stored rows become columns (orientations 5 to 8): they are decoded into rows of their own,
    // batchRowBytes() long, and written out by placeAsColumns().
    bool rowsBecomeColumns() const { return turnsRowsIntoColumns(picture_.orientation); }
    std::size_t batchRowBytes() const;
    // Otherwise stored row `y` is decoded straight into its row of the picture, here.
    std::uint8_t* shownRow(int y) const;
    // Whether finishRows() has anything to do.
    bool changesRows() const;

    // `count` stored rows as libjpeg wrote them into `decoded`, converted into the picture's colours
    // in `rows` (the same rows unless they were CMYK) and mirrored where the orientation says so.
    void finishRows(std::uint8_t* const* decoded, std::uint8_t* const* rows, int count) const;
    // Finished stored rows first .. first + count - 1 (count <= batchRows), written as columns of
    // the picture; the writes are complete for other threads when it returns.
    void placeAsColumns(const std::uint8_t* const* rows, int first, int count) const;

private:
    ShownPicture picture_;
    RowColours colours_;
    PixelMover mover_;
};

}  // namespace vizorel
