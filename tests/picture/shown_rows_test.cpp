// Stored rows placed into the picture as shown, in batches as a decode hands them over: every
// pixel where its orientation puts it, by both pixel movers, at sizes around the tile, the vector
// steps and the batch, mirrored in place and into rows of their own.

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

// Batches as the sequential decode cuts them, mirrored rows decoded into rows of their own; or cut
// short now and then as the last one of a picture is, every row decoded in its place.
enum class Batches { AsDecoded, CutShort };

Placed place(Orientation o, int width, int height, int bytesPerPixel, PixelMover writer, Batches batches = Batches::CutShort)
{
    Placed out;
    const bool columns = turnsRowsIntoColumns(o);
    out.width = columns ? height : width;
    out.height = columns ? width : height;
    out.rowBytes = shownRowBytes(out.width, bytesPerPixel, o);
    out.pixels.assign(out.rowBytes * static_cast<std::size_t>(out.height), 0xEE);
    const ShownRows shown({out.pixels.data(), out.rowBytes, width, height, bytesPerPixel, o}, {}, writer);
    std::vector<std::vector<std::uint8_t>> batch(ShownRows::batchRows, std::vector<std::uint8_t>(shown.batchRowBytes(), 0x11));
    const bool aside = batches == Batches::AsDecoded && shown.mirrorsInto();
    for (int first = 0; first < height;) {
        const int count = batches == Batches::AsDecoded
                              ? shown.batchFrom(first, height)
                              : std::min({ShownRows::batchRows, height - first, first % 3 == 1 ? 5 : ShownRows::batchRows});
        std::vector<std::uint8_t*> rows;
        std::vector<std::uint8_t*> decoded;
        for (int i = 0; i < count; ++i) {
            std::uint8_t* row = columns || aside ? batch[static_cast<std::size_t>(i)].data() : shown.shownRow(first + i);
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < bytesPerPixel; ++b)
                    row[static_cast<std::size_t>(x) * bytesPerPixel + b] = storedByte(x, first + i, b);
            decoded.push_back(row);
            rows.push_back(aside ? shown.shownRow(first + i) : row);
        }
        shown.finishRows(decoded.data(), rows.data(), count);
        if (columns)
            shown.placeAsColumns(rows.data(), first, count);
        first += count;
    }
    return out;
}

// Pixels not where shownPlace() puts them, and bytes between rows (a turned picture's padding to
// whole cache lines) written.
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
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "_" + std::to_string(bytes) + "bytes_" +
           (writer == PixelMover::Plain ? "Plain" : "Vector");
}

class ShownRowsPlacement : public testing::TestWithParam<std::tuple<Size, int, PixelMover>> {};

TEST_P(ShownRowsPlacement, PutsEveryStoredPixelWhereItsOrientationSays)
{
    const auto [size, bytesPerPixel, writer] = GetParam();
    for (int value = 1; value <= 8; ++value) {
        const auto o = static_cast<Orientation>(value);
        SCOPED_TRACE(testing::Message() << "orientation " << value);
        for (const Batches batches : {Batches::AsDecoded, Batches::CutShort}) {
            const Placed placed = place(o, size.width, size.height, bytesPerPixel, writer, batches);
            EXPECT_EQ(misplaced(placed, o, size.width, size.height, bytesPerPixel), 0);
        }
    }
}

// The tile is 16 columns, a vector step 4 rows by 4 columns, a batch 64 rows; the vector mirror
// takes 5 pixels from each end while 11 or more are left, and into rows of their own 16 at a time
// after up to 15 that bring the shown row to a 16-byte boundary (rows of 4 starting on each).
INSTANTIATE_TEST_SUITE_P(
    AroundTheSteps, ShownRowsPlacement,
    testing::Combine(testing::Values(Size{1, 1}, Size{1, 70}, Size{70, 1}, Size{3, 5}, Size{4, 4}, Size{15, 17},
                                     Size{16, 16}, Size{17, 15}, Size{63, 65}, Size{64, 64}, Size{65, 63},
                                     Size{129, 131}, Size{37, 200}, Size{10, 3},
                                     Size{11, 2}, Size{20, 3}, Size{21, 4}, Size{22, 3}, Size{48, 2},
                                     Size{31, 5}, Size{32, 4}, Size{33, 6}, Size{47, 4}),
                     testing::Values(3, 1), testing::Values(PixelMover::Plain, PixelMover::Vector)),
    caseName);

// A turned picture's rows start on cache lines, so that the runs written into them can be whole
// lines; every other picture's rows are as QImage lays out its own, on 32-bit words.
TEST(ShownRowBytes, ATurnedPicturesRowsAreWholeCacheLinesOthersWholeWords)
{
    struct Case {
        int shownWidth, bytesPerPixel, orientation;
        std::size_t rowBytes;
    };
    const Case cases[] = {
        {4000, 3, 6, 12032}, {4000, 3, 8, 12032}, {4000, 3, 5, 12032}, {4000, 3, 7, 12032}, {64, 1, 6, 64},
        {65, 1, 6, 128},     {1, 3, 5, 64},       {21, 3, 8, 64},       {22, 3, 7, 128},     {4000, 3, 1, 12000},
        {4000, 3, 3, 12000}, {4000, 3, 2, 12000}, {4000, 3, 4, 12000},  {1001, 3, 1, 3004}, {1001, 1, 3, 1004},
        {1, 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shownWidth << " x " << c.bytesPerPixel << ", orientation " << c.orientation);
        EXPECT_EQ(shownRowBytes(c.shownWidth, c.bytesPerPixel, static_cast<Orientation>(c.orientation)), c.rowBytes);
    }
}

// A turned picture's batches end where the columns they become end on a cache line of every shown
// row (counted from the picture's first byte), from whichever side the stored rows fill the picture;
// so the runs of every batch but the picture's first and last are whole lines.
TEST(ShownRowsBatches, EndWhereTheirColumnsEndOnACacheLine)
{
    for (const int bytesPerPixel : {3, 1})
        for (int value = 1; value <= 8; ++value)
            for (const int height : {1, 63, 64, 65, 130, 4000})
                for (const int end : {height, height / 2}) {
                    const auto o = static_cast<Orientation>(value);
                    SCOPED_TRACE(testing::Message() << "orientation " << value << ", " << height << " rows to " << end << ", "
                                                    << bytesPerPixel << " bytes");
                    const ShownRows shown({nullptr, 0, 5, height, bytesPerPixel, o}, {});
                    int batches = 0;
                    for (int first = 0; first < end; ++batches) {
                        const int count = shown.batchFrom(first, end);
                        ASSERT_GE(count, 1);
                        ASSERT_LE(count, std::min(ShownRows::batchRows, end - first));
                        first += count;
                        if (!turnsRowsIntoColumns(o)) {
                            EXPECT_TRUE(count == ShownRows::batchRows || first == end);
                        } else if (first < end) {
                            // The edge between the columns of rows first - 1 and first.
                            const int edge = std::max(shownPlace(o, 5, height, 0, first - 1).x, shownPlace(o, 5, height, 0, first).x);
                            EXPECT_EQ(edge * bytesPerPixel % 64, 0) << "after row " << first - 1;
                        }
                    }
                    EXPECT_LE(batches, (end + ShownRows::batchRows - 1) / ShownRows::batchRows + 1);
                    EXPECT_EQ(shown.batchFrom(end, end), 0);
                }
}

}  // namespace
}  // namespace vizorel::test
