// Stored rows placed into the picture as shown, in batches as a decode hands them over: every
// pixel where its orientation puts it, by every pixel mover, at sizes around the tile, the vector
// steps and the batch.

#include "picture/exif_orientation.h"
#include "picture/shown_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vizorel::test {
namespace {

struct Placed {
    std::vector<std::uint8_t> pixels;
    std::size_t rowBytes = 0;
    int width = 0;  // as shown
    int height = 0;
};

// A stored pixel's bytes: different for every pixel and byte of a small picture.
std::uint8_t storedByte(int x, int y, int b)
{
    return static_cast<std::uint8_t>(x * 7 + y * 131 + b * 59 + (x * y) / 3);
}

Placed place(Orientation o, int width, int height, int bytesPerPixel, PixelMover writer)
{
    Placed out;
    const bool columns = turnsRowsIntoColumns(o);
    out.width = columns ? height : width;
    out.height = columns ? width : height;
    out.rowBytes = (static_cast<std::size_t>(out.width) * bytesPerPixel + 3) & ~std::size_t{3};
    out.pixels.assign(out.rowBytes * static_cast<std::size_t>(out.height), 0xEE);
    const ShownRows shown({out.pixels.data(), out.rowBytes, width, height, bytesPerPixel, o}, {}, writer);
    std::vector<std::vector<std::uint8_t>> batch(ShownRows::batchRows, std::vector<std::uint8_t>(shown.batchRowBytes(), 0x11));
    // Batches cut short now and then, as the last one of a picture is.
    for (int first = 0; first < height;) {
        const int count = std::min({ShownRows::batchRows, height - first, first % 3 == 1 ? 5 : ShownRows::batchRows});
        std::vector<std::uint8_t*> rows;
        for (int i = 0; i < count; ++i) {
            std::uint8_t* row = columns ? batch[static_cast<std::size_t>(i)].data() : shown.shownRow(first + i);
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < bytesPerPixel; ++b)
                    row[static_cast<std::size_t>(x) * bytesPerPixel + b] = storedByte(x, first + i, b);
            rows.push_back(row);
        }
        shown.finishRows(rows.data(), rows.data(), count);
        if (columns)
            shown.placeAsColumns(rows.data(), first, count);
        first += count;
    }
    return out;
}

// Pixels not where shownPlace() puts them, and bytes between rows written.
int misplaced(const Placed& placed, Orientation o, int width, int height, int bytesPerPixel)
{
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const ShownPlace at = shownPlace(o, width, height, x, y);
            const std::uint8_t* pixel = placed.pixels.data() + static_cast<std::size_t>(at.y) * placed.rowBytes +
                                        static_cast<std::size_t>(at.x) * bytesPerPixel;
            for (int b = 0; b < bytesPerPixel; ++b)
                wrong += pixel[b] != storedByte(x, y, b);
        }
    const std::size_t used = static_cast<std::size_t>(placed.width) * bytesPerPixel;
    for (int y = 0; y < placed.height; ++y)
        for (std::size_t i = used; i < placed.rowBytes; ++i)
            wrong += placed.pixels[static_cast<std::size_t>(y) * placed.rowBytes + i] != 0xEE;
    return wrong;
}

struct Size {
    int width;
    int height;
};

std::string caseName(const testing::TestParamInfo<std::tuple<Size, int, PixelMover>>& info)
{
    const auto& [size, bytes, writer] = info.param;
    const char* mover = writer == PixelMover::Plain ? "Plain" : writer == PixelMover::Vector ? "Vector" : "Wide";
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "_" + std::to_string(bytes) + "bytes_" + mover;
}

class ShownRowsPlacement : public testing::TestWithParam<std::tuple<Size, int, PixelMover>> {};

TEST_P(ShownRowsPlacement, PutsEveryStoredPixelWhereItsOrientationSays)
{
    const auto [size, bytesPerPixel, writer] = GetParam();
    if (!pixelMoverRuns(writer))
        GTEST_SKIP() << "this processor lacks the mover's instructions";
    for (int value = 1; value <= 8; ++value) {
        const auto o = static_cast<Orientation>(value);
        SCOPED_TRACE(testing::Message() << "orientation " << value);
        const Placed placed = place(o, size.width, size.height, bytesPerPixel, writer);
        EXPECT_EQ(misplaced(placed, o, size.width, size.height, bytesPerPixel), 0);
    }
}

// The tile is 16 columns, a vector step 4 rows by 4 columns, a batch 64 rows; the vector mirror
// takes 5 pixels from each end while 11 or more are left, the wide one 21 while 43 or more are.
INSTANTIATE_TEST_SUITE_P(
    AroundTheSteps, ShownRowsPlacement,
    testing::Combine(testing::Values(Size{1, 1}, Size{1, 70}, Size{70, 1}, Size{3, 5}, Size{4, 4}, Size{15, 17},
                                     Size{16, 16}, Size{17, 15}, Size{63, 65}, Size{64, 64}, Size{65, 63},
                                     Size{129, 131}, Size{37, 200}, Size{10, 3},
                                     Size{11, 2}, Size{20, 3}, Size{21, 4}, Size{22, 3}, Size{48, 2}, Size{42, 2},
                                     Size{43, 3}, Size{44, 2}, Size{85, 2}, Size{86, 3}, Size{127, 2}, Size{301, 2}),
                     testing::Values(3, 1), testing::Values(PixelMover::Plain, PixelMover::Vector, PixelMover::Wide)),
    caseName);

}  // namespace
}  // namespace vizorel::test
