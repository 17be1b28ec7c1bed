// JPEGs that carry an EXIF orientation: shown upright at every value, in either byte order, whatever
// the encoding; broken or invalid EXIF leaves the picture as stored.

#include "picture/exif_orientation.h"
#include "picture/jpeg/jpeg_test_support.h"

#include <QTransform>
#include <gtest/gtest.h>

namespace vizorel::test {
namespace {

// Encodes small test pictures in memory, decodes them once plain and once with orientation markers
// added, and compares the two pixel by pixel. The plain decode is the reference: turned by Qt, it
// gives the expected picture, so compression loss is the same on both sides and no tolerance is
// needed. Parameterised suites run this over encodings, orientations and byte orders, and over
// payloads that must change nothing. The last tests check the row-to-area geometry directly, and
// the area a decoding reports before and after it runs.
constexpr std::uint8_t app1 = 0xE1;

// Every block and pixel differs, so that a wrong turn cannot match by symmetry.
Encoding photo(int width, int height, Encoding::Space space = Encoding::Space::Rgb)
{
    Encoding e;
    e.width = width;
    e.height = height;
    e.space = space;
    // The lambda captures the colour space by value because the returned Encoding outlives this
    // call.
    e.sample = [space](int x, int y) {
        // The casts wrap modulo 256, so larger pictures repeat values in one channel: x = 24, y =
        // 0 gives a = 264 - 256 = 8. The channels step at different rates, which keeps
        // neighbouring pixels apart.
        const auto a = static_cast<std::uint8_t>(x * 11 + y * 3), b = static_cast<std::uint8_t>(y * 13 + x),
                   c = static_cast<std::uint8_t>(x * y + 40);
        if (space == Encoding::Space::Grey)
            return std::vector<std::uint8_t>{a};
        if (space == Encoding::Space::Rgb)
            return std::vector<std::uint8_t>{a, b, c};
        return std::vector<std::uint8_t>{a, b, c, static_cast<std::uint8_t>(x * 5)};
    };
    return e;
}

// Gives a null image if loading returns no graphic. The result is converted to RGB888 so that
// pictures decoded into different layouts compare by colour.
QImage decoded(const Bytes& bytes)
{
    const auto graphic = loadJpeg(bytes);
    if (!graphic)
        return {};
    graphic->decode();
    return graphic->image().convertToFormat(QImage::Format_RGB888);
}

// The stored picture as the EXIF standard says to show it, by Qt's own turns and mirrors.
QImage turned(const QImage& stored, int orientation)
{
    // A clockwise quarter turn sends stored (x, y) to (height - 1 - y, x). Mirroring that left to
    // right gives (y, x), the transposition of value 5; mirroring it top to bottom gives value 7.
    const QImage quarter = stored.transformed(QTransform().rotate(90));
    switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    case 5: return quarter.mirrored(true, false);
    case 6: return quarter;
    case 7: return quarter.mirrored(false, true);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

struct Form {
    const char* what;
    Encoding::Space space;
    bool progressive;
    int width;
    int height;
};

class JpegOrientation : public testing::TestWithParam<std::tuple<Form, int, bool>> {};

TEST_P(JpegOrientation, ShowsTheStoredPictureTurnedAsTheTagSays)
{
    // The bindings refer to the parameter tuple, so their order must match the order of the
    // generators in testing::Combine.
    const auto& [form, orientation, bigEndian] = GetParam();
    Encoding e = photo(form.width, form.height, form.space);
    e.progressive = form.progressive;
    // Decoded before the marker is added, so that this picture is free of any turn. The size check
    // that follows stops the test early if the reference itself is wrong.
    const QImage stored = decoded(encodeJpeg(e));
    ASSERT_EQ(stored.size(), QSize(form.width, form.height));

    // Apart from this marker the encoding is unchanged, so any difference beyond the expected turn
    // comes from how the orientation is handled.
    e.markers = {{app1, exifOrientationPayload(orientation, bigEndian)}};
    const auto graphic = loadJpeg(encodeJpeg(e));
    ASSERT_TRUE(graphic);
    const QImage expected = turned(stored, orientation);
    // The size is the shown one before the decode, as the labels and the scroll extent need it.
    EXPECT_EQ(QSize(graphic->width(), graphic->height()), expected.size());
    graphic->decode();
    EXPECT_TRUE(graphic->complete());
    const QImage shown = graphic->image().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_EQ(differingPixels(shown, expected), 0u);
}

std::string caseName(const testing::TestParamInfo<std::tuple<Form, int, bool>>& info)
{
    const auto& [form, orientation, bigEndian] = info.param;
    // Gives names such as Baseline_6_Motorola. GoogleTest needs them unique within the suite and
    // made of letters, digits and underscores, which also binds the form's own text.
    return std::string(form.what) + "_" + std::to_string(orientation) + (bigEndian ? "_Motorola" : "_Intel");
}

// Range stops before its end, so the values are 1 to 8; seven forms, eight values and two byte
// orders make 112 cases.
INSTANTIATE_TEST_SUITE_P(
    AllValues, JpegOrientation,
    testing::Combine(testing::Values(Form{"Baseline", Encoding::Space::Rgb, false, 37, 21},
                                     Form{"Progressive", Encoding::Space::Rgb, true, 21, 37},
                                     Form{"Grey", Encoding::Space::Grey, false, 19, 9},
                                     Form{"Cmyk", Encoding::Space::Cmyk, true, 23, 17},
                                     // More stored rows than a batch, and a batch cut short.
                                     Form{"Tall", Encoding::Space::Rgb, false, 9, 53},
                                     // Past a batch and a tile of columns, and one vector step short of them.
                                     Form{"PastTheSteps", Encoding::Space::Rgb, false, 17, 65},
                                     Form{"ShortOfTheSteps", Encoding::Space::Rgb, true, 63, 15}),
                     testing::Range(1, 9), testing::Bool()),
    caseName);

TEST(JpegOrientation, TheEightBitFormIsTurnedToo)
{
    // Stays alive to the end of the test, so both the reference and the turned picture are loaded
    // and decoded under it.
    const DisplayDepth eightBits(8);
    Encoding e = photo(29, 14);
    const QImage stored = decoded(encodeJpeg(e));
    e.markers = {{app1, exifOrientationPayload(8, false)}};
    EXPECT_EQ(differingPixels(decoded(encodeJpeg(e)), turned(stored, 8)), 0u);
}

// EXIF that says nothing usable: the picture is shown as stored, and nothing fails.
struct Unusable {
    const char* what;
    // A function rather than bytes, so the payload is built when its test runs, not while the
    // suite is being registered.
    std::function<Bytes()> payload;
};

class JpegUnusableOrientation : public testing::TestWithParam<Unusable> {};

TEST_P(JpegUnusableOrientation, LeavesThePictureAsStored)
{
    // The sides differ, so a quarter turn made by mistake would already show in the width and
    // height checks.
    Encoding e = photo(27, 13);
    const QImage stored = decoded(encodeJpeg(e));
    e.markers = {{app1, GetParam().payload()}};
    const auto graphic = loadJpeg(encodeJpeg(e));
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->width(), 27);
    EXPECT_EQ(graphic->height(), 13);
    EXPECT_EQ(failureOf([&] { graphic->decode(); }), "");
    EXPECT_EQ(differingPixels(graphic->image().convertToFormat(QImage::Format_RGB888), stored), 0u);
}

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// A cut length of 6 + 8 + 2 + 12 + 6 = 34 bytes covers the Exif prefix, the TIFF header, the entry
// count, the first entry and half of the second, which holds the orientation.
INSTANTIATE_TEST_SUITE_P(Cases, JpegUnusableOrientation, testing::Values(
    Unusable{"Zero", [] { return exifOrientationPayload(0, false); }},
    Unusable{"Nine", [] { return exifOrientationPayload(9, true); }},
    Unusable{"Largest", [] { return exifOrientationPayload(0xFFFF, false); }},
    Unusable{"NotAShort", [] { return exifPayload({{0x0112, 4, 1, 6}}, false); }},
    Unusable{"NoValue", [] { return exifPayload({{0x0112, 3, 0, 6}}, false); }},
    Unusable{"NoTag", [] { return exifPayload({{0x0110, 3, 1, 6}}, true); }},
    Unusable{"CutInTheEntry", [] { return cut(exifOrientationPayload(6, false), 6 + 8 + 2 + 12 + 6); }},
    Unusable{"CutInTheHeader", [] { return cut(exifOrientationPayload(6, false), 9); }},
    Unusable{"UnknownByteOrder", [] {
        Bytes b = exifOrientationPayload(6, false);
        // The TIFF header starts after the six-byte Exif prefix, and its first two bytes name the
        // byte order.
        b[6] = b[7] = 'X';
        return b;
    }},
    Unusable{"NotFortyTwo", [] {
        Bytes b = exifOrientationPayload(6, true);
        // In big-endian order bytes 8 and 9 hold the number 42, so byte 9 is its low half.
        b[9] = 43;
        return b;
    }},
    Unusable{"DirectoryPastTheEnd", [] {
        Bytes b = exifOrientationPayload(6, true);
        // Sets the top byte of the big-endian directory offset in bytes 10 to 13, which puts the
        // directory some two thousand million bytes away.
        b[10] = 0x7F;
        return b;
    }},
    Unusable{"MoreEntriesThanThere", [] {
        Bytes b = exifOrientationPayload(6, false);
        // Both bytes of the entry count become 0xFF, so the directory claims 65535 entries while
        // the block ends after one.
        b[14] = 0xFF;
        b[15] = 0xFF;
        b.resize(6 + 8 + 2 + 12);  // the orientation entry is the second, past the end
        return b;
    }},
    Unusable{"NotExif", [] {
        Bytes b = exifOrientationPayload(6, false);
        b[0] = 'X';
        return b;
    }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JpegOrientation, TheFirstExifBlockCounts)
{
    Encoding e = photo(17, 10);
    const QImage stored = decoded(encodeJpeg(e));
    // The two values give different shapes: a half turn keeps 17 x 10, while a quarter turn would
    // show 10 x 17.
    e.markers = {{app1, exifOrientationPayload(3, false)}, {app1, exifOrientationPayload(6, false)}};
    EXPECT_EQ(differingPixels(decoded(encodeJpeg(e)), turned(stored, 3)), 0u);
}

// Rows of a 10 x 4 stored picture, as the area of the picture as shown that they fill.
struct Area {
    Orientation orientation;
    // How many stored rows, counted from the first, are already there; zero must give an empty
    // area.
    int rows;
    QRect shown;
};

class ShownAreaOfRows : public testing::TestWithParam<Area> {};

TEST_P(ShownAreaOfRows, GrowsFromWhereTheFirstStoredRowLands)
{
    EXPECT_EQ(shownAreaOfRows(GetParam().orientation, 10, 4, GetParam().rows), GetParam().shown);
    // And the area holds exactly the places the rows go to.
    for (int y = 0; y < GetParam().rows; ++y)
        for (int x = 0; x < 10; ++x) {
            // Checks the two functions against each other: a quarter clockwise sends row 0 to
            // column 4 - 1 - 0 = 3, which is the table's QRect(3, 0, 1, 10).
            const ShownPlace p = shownPlace(GetParam().orientation, 10, 4, x, y);
            EXPECT_TRUE(GetParam().shown.contains(p.x, p.y)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Table, ShownAreaOfRows, testing::Values(
    Area{Orientation::AsStored, 0, QRect()},
    Area{Orientation::AsStored, 1, QRect(0, 0, 10, 1)},
    Area{Orientation::Mirrored, 3, QRect(0, 0, 10, 3)},
    Area{Orientation::HalfTurn, 1, QRect(0, 3, 10, 1)},
    Area{Orientation::Flipped, 4, QRect(0, 0, 10, 4)},
    Area{Orientation::Transposed, 2, QRect(0, 0, 2, 10)},
    Area{Orientation::QuarterClockwise, 1, QRect(3, 0, 1, 10)},
    Area{Orientation::Transversed, 3, QRect(1, 0, 3, 10)},
    Area{Orientation::QuarterAnticlockwise, 4, QRect(0, 0, 4, 10)}));

TEST(JpegOrientation, TheReadyAreaOfATurnedDecodeIsThePictureAsShown)
{
    Encoding e = photo(40, 24);
    e.markers = {{app1, exifOrientationPayload(6, true)}};
    const Bytes bytes = encodeJpeg(e);
    MemoryBlock file = MemoryBlock::allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), file.data());
    // The block is moved in, so the length is taken from the byte vector and not from the block.
    JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock());
    EXPECT_TRUE(decoding.readyArea().isEmpty());
    decoding.run();
    // The stored 40 x 24 picture is shown a quarter turned, so the finished area has its sides
    // exchanged.
    EXPECT_EQ(decoding.readyArea(), QRect(0, 0, 24, 40));
}

}  // namespace
}  // namespace vizorel::test
