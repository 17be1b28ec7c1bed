#pragma once
// The orientation a camera records in a JPEG's EXIF block (APP1 "Exif"), and what it does to the
// picture: the stored rows are turned or mirrored into the picture as shown.

#include <QRect>

#include <cstdint>
#include <span>

namespace vizorel {

// The EXIF values: 1 as stored, 2 mirrored left-right, 3 turned half round, 4 mirrored top-bottom,
// 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter anticlockwise.
enum class Orientation : std::uint8_t {
    AsStored = 1,
    Mirrored = 2,
    HalfTurn = 3,
    Flipped = 4,
    Transposed = 5,
    QuarterClockwise = 6,
    Transversed = 7,
    QuarterAnticlockwise = 8,
};

// IFD0's orientation tag from the payload of one APP1 segment (after its length); AsStored when the
// segment is no EXIF block, the tag is missing, or its value is not 1 to 8.
Orientation exifOrientation(std::span<const std::uint8_t> app1);

// Stored rows become columns of the picture as shown.
inline bool turnsRowsIntoColumns(Orientation o)
{
    return o >= Orientation::Transposed;
}

// Where the stored pixel (x, y) of a width x height picture lands in the picture as shown.
struct ShownPlace {
    int x;
    int y;
};
ShownPlace shownPlace(Orientation o, int width, int height, int x, int y);

// The part of the picture as shown that stored rows 0 .. rows - 1 of a width x height picture cover.
QRect shownAreaOfRows(Orientation o, int width, int height, int rows);

}  // namespace vizorel
