/*
 * Checks the program's built-in pictures pixel by pixel: toolbar images, icons with their denser
 * drawings, and the JPEG inside the initial picture record; also the loading of a bitmap whose
 * bottom-left colour turns transparent. Pixmaps are turned into QImage, and into ARGB32 where
 * pixel values or whole images are compared, so that a difference in storage format does not
 * count. The record is split after its first kHeadSize bytes, and the rest is read both by libjpeg
 * and by a small walk over the JPEG segments. QPixmap and QIcon need a QGuiApplication, which must
 * exist before these tests run.
 */
#include "resources/images.h"

#include <QColor>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include <jpeglib.h>

namespace {

using vizorel::bitmapWithBottomLeftTransparent;
using vizorel::initialPictureRecord;
using vizorel::kToolbarImageCount;
using vizorel::programIcon;
using vizorel::toolbarImage;

// The position must lie inside the image, so callers check the size first or use its bounds. An
// image without an alpha channel reads as opaque everywhere.
bool transparentAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 0;
}

// Not the opposite of transparentAt: for a partly transparent pixel both are false.
bool opaqueAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 255;
}

// ---- toolbar images ----

class ToolbarImage : public testing::TestWithParam<int> {};

TEST_P(ToolbarImage, IsSixteenSquareWithTransparentCornersAndOpaqueCentre)
{
    const QImage image = toolbarImage(GetParam()).toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(16, 16));
    // Without an alpha channel the corner checks below could not succeed, so the test stops with
    // the real reason.
    ASSERT_TRUE(image.hasAlphaChannel());
    EXPECT_TRUE(transparentAt(image, 0, 0));
    EXPECT_TRUE(transparentAt(image, 15, 0));
    EXPECT_TRUE(transparentAt(image, 0, 15));
    EXPECT_TRUE(transparentAt(image, 15, 15));
    // Sixteen is even, so the centre lies between pixels 7 and 8 and both are checked.
    EXPECT_TRUE(opaqueAt(image, 7, 7));
    EXPECT_TRUE(opaqueAt(image, 8, 8));
}

// testing::Range leaves out its end, so this runs the indexes 0 to kToolbarImageCount - 1.
INSTANTIATE_TEST_SUITE_P(EveryIndex, ToolbarImage, testing::Range(0, kToolbarImageCount));

// First and previous are last and next seen in a mirror; a slip in the drawn pixels shows here.
TEST(ToolbarImages, FirstAndPreviousMirrorLastAndNext)
{
    struct Pair {
        int image;
        int mirrorOf;
    };
    // Image 3 must be image 0 flipped, and image 2 must be image 1 flipped.
    for (const Pair pair : {Pair{3, 0}, Pair{2, 1}}) {
        SCOPED_TRACE(pair.image);
        const QImage image = toolbarImage(pair.image).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage original = toolbarImage(pair.mirrorOf).toImage().convertToFormat(QImage::Format_ARGB32);
        // The first argument flips left and right, the second, left off, would flip top and
        // bottom.
        EXPECT_EQ(image, original.mirrored(true, false));
        // A symmetric drawing equals its own mirror image, so the check above would pass even if
        // both buttons showed the same picture.
        EXPECT_NE(image, original);
    }
}

TEST(ToolbarImages, IndexOutsideTheListGivesNoImage)
{
    // The nearest indexes outside the list on either side.
    EXPECT_TRUE(toolbarImage(-1).isNull());
    EXPECT_TRUE(toolbarImage(kToolbarImageCount).isNull());
}

// ---- program icon ----

TEST(ProgramIcon, IsThirtyTwoSquareInSixteenColoursOnTransparency)
{
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    // The 32 x 32 design, and its drawings for screens of twice and three times the density.
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(64, 64), QSize(96, 96)}));
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));

    // Colours of opaque pixels only; transparent ones are counted apart, so they do not use up one
    // of the sixteen.
    QSet<QRgb> colours;
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            // Every pixel is either fully clear or fully solid. Blended edges would also bring in
            // extra colours.
            ASSERT_TRUE(alpha == 0 || alpha == 255) << "partly transparent at " << x << ", " << y;
            if (alpha == 0)
                ++transparent;
            else
                colours.insert(pixel);
        }
    }
    EXPECT_LE(colours.size(), 16);
    // Together with the next check this rules out an icon that is blank, of a single colour, or
    // without any transparency.
    EXPECT_GT(colours.size(), 1);
    EXPECT_GT(transparent, 0);
    EXPECT_TRUE(transparentAt(image, 0, 0));
    EXPECT_TRUE(transparentAt(image, 31, 31));
    EXPECT_TRUE(opaqueAt(image, 16, 16));
}

// ---- drawings at higher densities ----

// Every image has its drawings at 2 and 3 times the density: exactly that many times as large, in
// the design's colours only (nothing blended, as a scaled image would have), transparent where
// the design's corners are.
TEST(DenserDrawings, EveryImageIsDrawnAtTwiceAndThreeTimesItsDensityInItsOwnColours)
{
    const char* const images[] = {"toolbar0", "toolbar1", "toolbar2", "toolbar3", "toolbar4", "close", "vizorel",
                                  "cdrom", "floppy", "hard", "network", "ram", "closedfolder", "currentfolder", "openfolder"};
    for (const char* name : images) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(":/images/%1.xpm").arg(QLatin1String(name));
        const QImage design = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(design.isNull());
        // Transparent pixels are collected too, so a clear pixel in a denser drawing must have the
        // same value as a clear one in the design.
        QSet<QRgb> colours;
        for (int y = 0; y < design.height(); ++y)
            for (int x = 0; x < design.width(); ++x)
                colours.insert(design.pixel(x, y));
        const QStringList denser = vizorel::denserDrawings(path);
        for (const int density : {2, 3}) {
            const QString densePath = QStringLiteral(":/images/%1@%2x.xpm").arg(QLatin1String(name)).arg(density);
            // Only the drawings for 2 and 3 are required; the list may hold others as well.
            ASSERT_TRUE(denser.contains(densePath)) << densePath.toStdString();
            const QImage dense = QImage(densePath).convertToFormat(QImage::Format_ARGB32);
            // Stops at a wrong size, because the corner checks below take matching positions in
            // both images for granted.
            ASSERT_EQ(dense.size(), design.size() * density);
            for (int y = 0; y < dense.height(); ++y)
                for (int x = 0; x < dense.width(); ++x)
                    ASSERT_TRUE(colours.contains(dense.pixel(x, y))) << "a colour of its own at " << x << ", " << y;
            const int right = design.width() - 1, bottom = design.height() - 1;
            EXPECT_EQ(dense.pixel(0, 0), design.pixel(0, 0));
            EXPECT_EQ(dense.pixel(dense.width() - 1, dense.height() - 1), design.pixel(right, bottom));
            EXPECT_EQ(dense.pixel(0, dense.height() - 1), design.pixel(0, bottom));
        }
    }
}

// On a screen of density 1, 1.5, 2 or 3 the toolbar icon gives the drawing made for it, unscaled.
TEST(DenserDrawings, ToolbarIconGivesTheDrawingOfTheScreensDensity)
{
    // The end of the file name for each density; the design itself, at 1.0, has none.
    const std::pair<double, QString> densities[] = {{1.0, QString()}, {1.5, QStringLiteral("@1.5x")}, {2.0, QStringLiteral("@2x")}, {3.0, QStringLiteral("@3x")}};
    for (int index = 0; index < kToolbarImageCount; ++index) {
        for (const auto& [density, suffix] : densities) {
            SCOPED_TRACE(index);
            SCOPED_TRACE(density);
            const QImage drawn = QImage(QStringLiteral(":/images/toolbar%1%2.xpm").arg(index).arg(suffix)).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(drawn.isNull());
            // The size is in units independent of the screen: 16 x 16 at density 1.5 asks for 24 x
            // 24 pixels. A pixmap scaled from another drawing would differ from the file in size
            // or in pixels.
            const QImage shown = vizorel::toolbarIcon(index).pixmap(QSize(16, 16), density).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(shown, drawn);
        }
    }
}

// ---- initial picture record ----

struct JpegHeaderFields {
    // Stays false when libjpeg fails before the whole header is read, so the test can tell a
    // failure from a header full of zeros.
    bool read = false;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    int components = 0;
    int precision = 0;
    bool progressive = false;
    bool arithmetic = false;
    bool jfif = false;
};

// manager has to stay the first member: libjpeg hands back a pointer to it, and jumpBack casts
// that pointer to the whole struct to reach jump.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which must not return to its caller and by default ends the
// process. The jump goes back to setjmp in readJpegHeader, which then returns 1. C linkage matches
// the function pointer libjpeg calls.
extern "C" void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

// Only plain data on this frame: a failing libjpeg call jumps back over it.
void readJpegHeader(std::span<const std::uint8_t> jpeg, JpegHeaderFields& fields)
{
    // Zeroed so that jpeg_destroy_decompress finds no memory manager, and does nothing, if
    // creating the decompressor is what failed.
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    // The error manager must be in place before the decompressor is created, as that call can fail
    // already. jpeg_std_error fills in every handler, so error_exit can only be replaced after it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    // 0 on the first pass; after a failure control comes back here with 1, skips the block and
    // goes on to the clean-up.
    if (setjmp(errors.jump) == 0) {
        jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
        // libjpeg reads from these bytes without copying them, so they must stay in place until
        // the decompressor is destroyed.
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        // TRUE makes a stream that holds only tables, with no picture, an error.
        jpeg_read_header(&info, TRUE);
        fields.read = true;
        fields.width = info.image_width;
        fields.height = info.image_height;
        fields.components = info.num_components;
        fields.precision = info.data_precision;
        fields.progressive = info.progressive_mode;
        fields.arithmetic = info.arith_code;
        fields.jfif = info.saw_JFIF_marker;
    }
    // Reached on success and after a jump, so the decompressor's memory is released either way.
    jpeg_destroy_decompress(&info);
}

// The frame marker (0xC0 for baseline) found by walking the segments up to the first scan; 0 if none.
int frameMarker(std::span<const std::uint8_t> jpeg)
{
    // Skips the two bytes of the start marker, which has no length field.
    std::size_t at = 2;
    // Four bytes are needed: two for the marker and two for the length read further down.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        // 0xC4, 0xC8 and 0xCC lie within the range of the frame markers but do not start a frame;
        // 0xC4, for one, holds Huffman tables.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        // Compressed data follows the scan header, and it cannot be walked by segment lengths.
        if (marker == 0xDA)
            return 0;
        // The length is big-endian and counts its own two bytes but not the marker's. A segment FF
        // E0 00 10 at 2 has length 16, so the next one is at 2 + 2 + 16 = 20.
        at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    }
    return 0;
}

// One byte for the length of the class name, ten for the name and four for the count of the bytes
// that follow.
constexpr std::size_t kHeadSize = 1 + 10 + 4;

TEST(InitialPictureRecord, NamesAJpegAndCountsItsBytes)
{
    const std::span<const std::uint8_t> record = initialPictureRecord();
    ASSERT_GE(record.size(), kHeadSize);
    EXPECT_EQ(record[0], 10);
    EXPECT_EQ(std::string(record.begin() + 1, record.begin() + 11), "TJPEGImage");
    // The count is little-endian, unlike the lengths inside the JPEG: bytes 01 02 00 00 mean 1 + 2
    // * 256 = 513. The bytes are widened before the shift, so a high last byte cannot overflow an
    // int.
    const std::uint32_t count = std::uint32_t{record[11]} | std::uint32_t{record[12]} << 8 |
                                std::uint32_t{record[13]} << 16 | std::uint32_t{record[14]} << 24;
    // The count must be exact, with nothing after the JPEG.
    ASSERT_EQ(record.size(), kHeadSize + count);

    const std::span<const std::uint8_t> jpeg = record.subspan(kHeadSize);
    ASSERT_GE(jpeg.size(), 4u);
    // A JPEG begins with FF D8 and ends with FF D9, so a cut or shifted picture shows here.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

TEST(InitialPictureRecord, HoldsABaselineThreeComponentPictureOf352By276)
{
    const std::span<const std::uint8_t> record = initialPictureRecord();
    // subspan must not start beyond the end of the record, so the size is checked first.
    ASSERT_GT(record.size(), kHeadSize);
    const std::span<const std::uint8_t> jpeg = record.subspan(kHeadSize);

    JpegHeaderFields fields;
    readJpegHeader(jpeg, fields);
    ASSERT_TRUE(fields.read);
    EXPECT_EQ(fields.width, 352u);
    EXPECT_EQ(fields.height, 276u);
    EXPECT_EQ(fields.components, 3);
    EXPECT_EQ(fields.precision, 8);
    EXPECT_FALSE(fields.progressive);
    EXPECT_FALSE(fields.arithmetic);
    EXPECT_TRUE(fields.jfif);
    // The flags above would also be false for an extended sequential picture, whose frame marker
    // is 0xC1; the marker itself settles that it is baseline.
    EXPECT_EQ(frameMarker(jpeg), 0xC0);
}

TEST(InitialPictureRecord, StaysAtTheSamePlaceForTheWholeRun)
{
    const std::span<const std::uint8_t> first = initialPictureRecord();
    const std::span<const std::uint8_t> second = initialPictureRecord();
    // The same address, not just equal bytes: a caller may hold on to the span without copying it.
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), second.size());
}

// ---- bottom-left transparency ----

TEST(BottomLeftTransparency, ClearsExactlyThePixelsOfTheBottomLeftColour)
{
    const QRgb key = qRgb(255, 0, 255);
    // One step of red away from the key, so a match with any tolerance would clear it as well.
    const QRgb nearKey = qRgb(254, 0, 255);
    const QRgb other = qRgb(0, 128, 0);
    // Rows top to bottom; the key also stands at the top right and in the middle.
    const QRgb pixels[3][4] = {
        {other, other, other, key},
        {nearKey, key, other, other},
        {key, other, nearKey, other},
    };
    // A format without alpha, so transparency in the result can only come from the function under
    // test.
    QImage drawn(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            drawn.setPixel(x, y, pixels[y][x]);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("icon.bmp"));
    // BMP keeps the pixels exactly; a lossy format could blur the key and its neighbour colour
    // together.
    ASSERT_TRUE(drawn.save(path, "BMP"));

    const QImage result = bitmapWithBottomLeftTransparent(path).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(result.size(), QSize(4, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            if (pixels[y][x] == key) {
                EXPECT_TRUE(transparentAt(result, x, y));
            } else {
                // qRgb gives full alpha, so this checks that the pixel is still opaque as well as
                // its colour.
                EXPECT_EQ(result.pixel(x, y), pixels[y][x]);
            }
        }
    }
}

TEST(BottomLeftTransparency, UnreadableImageGivesNoPixmap)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A missing file and, below, a missing built-in resource both give a null pixmap.
    EXPECT_TRUE(bitmapWithBottomLeftTransparent(folder.filePath(QStringLiteral("missing.bmp"))).isNull());
    EXPECT_TRUE(bitmapWithBottomLeftTransparent(QStringLiteral(":/images/no_such_image.xpm")).isNull());
}

}  // namespace
