// The bitmap reader on files built byte by byte: what each layout loads as, or how it fails.

#include "picture/bitmap/bitmap_test_support.h"
#include "picture/picture.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace vizorel::test {
namespace {

// Builds bitmap files in memory, reads them, and compares the size, the pixels or the failure
// message with what is expected. Most tests start from onePixel, change some fields through varied
// and let bitmapFile lay out the bytes; cut then shortens the result where a truncated file is
// wanted. Many cases sit in tables whose names appear in a failed expectation. The rest cover
// pixel memory handed over for reuse, drawing through QPainter, and loading through Picture from a
// file or a stored record.
const std::string invalid = messages::bitmapInvalid;
const std::string streamRead = messages::streamRead;
const std::string outOfMemory = messages::outOfMemory;

// A valid 1 by 1 24-bit file to vary.
BitmapFields onePixel()
{
    BitmapFields f;
    // One pixel as blue, green, red, then a byte that pads the row to four.
    f.pixels = {0x10, 0x20, 0x30, 0};
    return f;
}

// Changes its own copy and returns it, so the value passed in can serve several cases. It takes
// field sets and finished bytes alike.
template <class T>
T with(T value, auto change)
{
    change(value);
    return value;
}

// The one-pixel file with some fields changed.
Bytes varied(auto change)
{
    // The change is made before the layout, so it can alter a header's size or add a table; single
    // bytes of a finished file are changed by calling with on the bytes.
    return bitmapFile(with(onePixel(), change));
}

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Entry i is grey level i, so a shown pixel reveals the index it came from.
std::vector<QRgb> grey(int count)
{
    std::vector<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.push_back(qRgb(i, i, i));
    return table;
}

struct FailureCase {
    const char* name;
    Bytes file;
    std::string outcome;
};

TEST(BitmapReader, FailsWithTheMessageOfEachBadLayout)
{
    // Listed first among the cases and expected to load, which shows that each failure below comes
    // from its own change and not from the base file.
    const Bytes good = bitmapFile(onePixel());
    const Bytes core = varied([](auto& f) { f.headerSize = 12; });
    // Cases that edit finished bytes rely on the layout: the signature is in bytes 0 and 1, and
    // the header size in bytes 14 to 17, lowest first. 0xFF in byte 17 therefore states a size of
    // over four thousand million bytes.
    const FailureCase cases[] = {
        {"the valid file the others vary", good, "loads"},
        {"a JPEG file named .bmp", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}, invalid},
        {"10 bytes, inside the file header", cut(good, 10), streamRead},
        {"an OS/2 bitmap array, \"BA\"", with(good, [](auto& b) { b[1] = 'A'; }), invalid},
        {"ends inside the header size", cut(good, 16), streamRead},
        {"ends inside the information header", cut(good, 30), streamRead},
        {"ends inside the core header", cut(core, 20), streamRead},
        {"header size beyond the file", with(good, [](auto& b) { b[17] = 0xFF; }), streamRead},
        {"header size 0", varied([](auto& f) { f.headerSize = 0; }), invalid},
        {"header size 16, an OS/2 2.x short form", varied([](auto& f) { f.headerSize = 16; }), invalid},
        {"header size 39", varied([](auto& f) { f.headerSize = 39; }), invalid},
        {"planes 0", varied([](auto& f) { f.planes = 0; }), invalid},
        {"planes 2", varied([](auto& f) { f.planes = 2; }), invalid},
        {"planes 2 in a core header", varied([](auto& f) { f.headerSize = 12; f.planes = 2; }), invalid},
        {"bit count 0", varied([](auto& f) { f.bitCount = 0; }), invalid},
        {"bit count 2", varied([](auto& f) { f.bitCount = 2; }), invalid},
        {"bit count 64", varied([](auto& f) { f.bitCount = 64; }), invalid},
        {"compression 4, JPEG inside", varied([](auto& f) { f.compression = 4; }), invalid},
        {"compression 0xFFFFFFFF", varied([](auto& f) { f.compression = 0xFFFFFFFF; }), invalid},
        {"8-bit run-length with 4 bits", varied([](auto& f) { f.bitCount = 4; f.compression = 1; }), invalid},
        {"4-bit run-length with 8 bits", varied([](auto& f) { f.bitCount = 8; f.compression = 2; }), invalid},
        {"bit fields with 24 bits", varied([](auto& f) { f.compression = 3; f.masks = {0xFF0000, 0xFF00, 0xFF}; }), invalid},
        {"bit fields with 8 bits", varied([](auto& f) { f.bitCount = 8; f.compression = 3; }), invalid},
        {"run-length rows top to bottom", varied([](auto& f) { f.bitCount = 8; f.compression = 1; f.height = -1; }), invalid},
        {"negative width", varied([](auto& f) { f.width = -1; }), invalid},
        {"height -2^31", varied([](auto& f) { f.height = INT_MIN; }), invalid},
        {"ends inside the masks", cut(varied([](auto& f) {
             // 14 bytes of file header, 40 of information header and 10 of the 12 mask bytes, so
             // the file ends inside the third mask.
             f.bitCount = 16; f.compression = 3; f.masks = {0xF800, 0x07E0, 0x001F}; f.pixels = {}; }), 14 + 40 + 10), streamRead},
        {"ends inside the colour table", varied([](auto& f) {
             // At 8 bits a table with no smaller count stated has 256 entries, and only ten are
             // there.
             f.bitCount = 8; f.colourTable = grey(10); f.pixels = {}; }), streamRead},
        {"a core colour table cut short", varied([](auto& f) {
             // One bit a pixel needs two entries of 3 bytes in a core header; the file has the
             // first only.
             f.headerSize = 12; f.bitCount = 1; f.colourTable = grey(1); f.pixels = {}; }), streamRead},
        {"colours used beyond the file", varied([](auto& f) { f.coloursUsed = 0xFFFFFFFF; }), streamRead},
        {"pixel memory near 2^64", varied([](auto& f) {
             // (2^31 - 1) squared times 4 bytes is 2^64 - 2^34 + 4: it just fits an unsigned
             // 64-bit number but overflows a signed one.
             f.width = INT_MAX; f.height = INT_MAX; f.bitCount = 32; }), outOfMemory},
        {"70000 by 70000 at 24 bits", varied([](auto& f) { f.width = 70000; f.height = -70000; }), outOfMemory},
        {"70000 by 70000 run-length", varied([](auto& f) {
             // 70000 x 70000 is 4,900,000,000 bytes at 8 bits. Cut to 32 bits that would become
             // 605,032,704, a size that might well be granted.
             f.width = 70000; f.height = 70000; f.bitCount = 8; f.compression = 1; f.colourTable = grey(256); }), outOfMemory},
        // A widget can be at most 16,777,215 pixels a side: beyond, part of the picture could not
        // be scrolled to, although its memory is small.
        {"16,777,215 wide, the widest a widget can show", varied([](auto& f) {
             // A row takes 2,097,152 bytes at one bit a pixel, but the file holds only four of
             // them; a short file still loads.
             f.width = 16777215; f.bitCount = 1; f.colourTable = grey(2); }), "loads"},
        {"16,777,216 wide", varied([](auto& f) { f.width = 16777216; f.bitCount = 1; f.colourTable = grey(2); }), outOfMemory},
        {"16,777,216 high", varied([](auto& f) { f.height = 16777216; f.bitCount = 1; f.colourTable = grey(2); }), outOfMemory},
        {"16,777,216 high, top to bottom", varied([](auto& f) {
             // The limit applies to the height without its sign.
             f.height = -16777216; f.bitCount = 1; f.colourTable = grey(2); }), outOfMemory},
    };
    for (const FailureCase& c : cases)
        EXPECT_EQ(outcomeOf(c.file), c.outcome) << c.name;
}

TEST(BitmapReader, EachFailureHasItsKind)
{
    // outcomeOf compares only the text of a failure; these three check the exception type a caller
    // would catch.
    EXPECT_THROW(readBytes(cut(bitmapFile(onePixel()), 10)), EReadError);
    EXPECT_THROW(readBytes(varied([](auto& f) { f.planes = 3; })), EInvalidGraphic);
    // 2^30 x 2^30 pixels of 3 bytes is 3 x 2^60 bytes, far beyond any memory yet still within 64
    // bits.
    EXPECT_THROW(readBytes(varied([](auto& f) { f.width = 1 << 30; f.height = 1 << 30; })), EOutOfMemory);
}

TEST(BitmapReader, EmptyFileIsAZeroByZeroBitmap)
{
    // No bytes at all is not a truncated header: it loads, while a file of 10 bytes fails with a
    // read error.
    const auto graphic = readBytes({});
    EXPECT_EQ(graphic->width(), 0);
    EXPECT_EQ(graphic->height(), 0);
}

TEST(BitmapReader, ZeroWidthOrHeightGivesAnEmptyBitmapOfThatSize)
{
    // `shownHeight` is the height without its sign, so -5 is expected as 5; the other dimension is
    // kept even when one is zero.
    struct Case { std::int32_t width, height; int shownHeight; };
    for (const Case c : {Case{0, 5, 5}, Case{7, 0, 0}, Case{0, -5, 5}, Case{0, 0, 0}}) {
        const auto graphic = readBytes(varied([&](auto& f) {
            f.width = c.width; f.height = c.height; f.pixels = {}; }));
        EXPECT_EQ(graphic->width(), c.width);
        EXPECT_EQ(graphic->height(), c.shownHeight);
    }
}

TEST(BitmapReader, NegativeHeightStoresRowsTopToBottom)
{
    const auto file = [](std::int32_t height) {
        return varied([&](auto& f) {
            f.bitCount = 8; f.colourTable = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}; f.coloursUsed = 3;
            // Three rows of one index each, padded to four bytes: 0, 1, 2 in file order. With
            // height -3 they show red, green, blue from the top; with height 3 the first stored
            // row is the bottom one and the order is reversed.
            f.height = height; f.pixels = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}; });
    };
    const auto topDown = readBytes(file(-3));
    EXPECT_EQ(topDown->height(), 3);
    EXPECT_EQ(rowsOf(file(-3)), (Rows{{qRgb(255, 0, 0)}, {qRgb(0, 255, 0)}, {qRgb(0, 0, 255)}}));
    EXPECT_EQ(rowsOf(file(3)), (Rows{{qRgb(0, 0, 255)}, {qRgb(0, 255, 0)}, {qRgb(255, 0, 0)}}));
}

TEST(BitmapReader, HeightMinus100ReportsHeight100)
{
    // A hundred rows of 12 bytes would be 1200 bytes, and the file has only four; the reported
    // size comes from the header alone.
    const auto graphic = readBytes(varied([](auto& f) { f.height = -100; f.width = 3; }));
    EXPECT_EQ(graphic->width(), 3);
    EXPECT_EQ(graphic->height(), 100);
}

TEST(BitmapReader, PixelsStartRightAfterTheColourTableWhateverTheOffset)
{
    // The offset field points past a gap; the gap's first byte is still the pixel.
    const Bytes file = varied([](auto& f) {
        f.bitCount = 8; f.coloursUsed = 2; f.colourTable = {qRgb(1, 1, 1), qRgb(200, 0, 0)};
        // Index 1 from the gap gives (200, 0, 0); following the offset field would give index 0
        // and (1, 1, 1).
        f.gap = {1, 0, 0, 0}; f.pixels = {0, 0, 0, 0}; });
    EXPECT_EQ(rowsOf(file), (Rows{{qRgb(200, 0, 0)}}));
}

TEST(BitmapReader, FileCutInsideItsPixelsLoadsWithZerosForTheMissingTopRows)
{
    // Four rows of one 24-bit pixel, bottom to top: red, green, then two bytes of the third row.
    const Bytes file = varied([](auto& f) {
        f.height = 4; f.pixels = {0, 0, 255, 0, 0, 255, 0, 0, 7, 8}; });
    // Of the third stored row only blue 7 and green 8 are present, so its red is zero: (0, 8, 7).
    // The fourth row, at the top, is missing altogether and shows black.
    EXPECT_EQ(rowsOf(file), (Rows{{qRgb(0, 0, 0)}, {qRgb(0, 8, 7)}, {qRgb(0, 255, 0)}, {qRgb(255, 0, 0)}}));
}

TEST(BitmapReader, ImageSizeSmallerThanTheRowsReadsOnlyThatMany)
{
    const Bytes file = varied([](auto& f) {
        // Four bytes cover only the bottom row. The second row is in the file and would show blue
        // if it were read; black shows that it was not.
        f.height = 2; f.imageSize = 4; f.pixels = {0, 0, 255, 0, 255, 0, 0, 0}; });
    EXPECT_EQ(rowsOf(file), (Rows{{qRgb(0, 0, 0)}, {qRgb(255, 0, 0)}}));
}

TEST(BitmapReader, MoreThan256ColoursUsesTheFirst256AndSkipsTheRest)
{
    std::vector<QRgb> table = grey(256);
    // The 44 extra entries are filled with 9. If they were not skipped, the pixel would be read
    // from them and show as grey 9 instead of white.
    table.resize(300, qRgb(9, 9, 9));
    const Bytes file = varied([&](auto& f) {
        f.bitCount = 8; f.coloursUsed = 300; f.colourTable = table; f.pixels = {255, 0, 0, 0}; });
    EXPECT_EQ(rowsOf(file), (Rows{{qRgb(255, 255, 255)}}));
}

// `spareBytes` is the size of the block offered, and `taken` says whether the reader should keep
// it for its pixels.
struct SpareCase {
    const char* name;
    Bytes file;
    std::size_t spareBytes;
    bool taken;
};

TEST(BitmapReader, ReadsIntoASpareBlockThatSuitsAndShowsWhatAFreshLoadShows)
{
    // Three 24-bit pixels a row, four rows: 12 bytes each.
    const auto rows = [](auto change) {
        return varied([&](auto& f) {
            f.width = 3; f.height = 4; f.pixels.resize(48);
            // The bytes run from 1 to 48 with no zero among them, so a zero in the result can only
            // stand for data the file did not supply.
            for (std::size_t i = 0; i < f.pixels.size(); ++i)
                f.pixels[i] = std::uint8_t(i + 1);
            // Applied last, so a case can override the size and pixels set above.
            change(f); });
    };
    const Bytes whole = rows([](auto&) {});
    // Decoded, 4 x 2 pixels at 8 bits fill exactly the 8 bytes offered, so the refusal is due to
    // the compression and not to the size.
    const Bytes runLength = varied([](auto& f) {
        f.bitCount = 8; f.compression = 1; f.width = 4; f.height = 2; f.coloursUsed = 4; f.colourTable = grey(4);
        f.pixels = {2, 3, 0, 1}; f.imageSize = 4; });
    // A block suits when it holds the pixel bytes the file supplies and is at most twice that
    // size. The cut file supplies 48 - 20 = 28 bytes, so 56 is just accepted; an image size of 12
    // accepts 24; for all 48 bytes, 47 is too small and 100 is over the limit of 96.
    const SpareCase cases[] = {
        {"the whole file into a block of its size", whole, 48, true},
        {"a file cut inside its third row: the rows it lacks are zero", cut(whole, whole.size() - 20), 56, true},
        {"an image size of one row: the rest is zero", rows([](auto& f) { f.imageSize = 12; }), 24, true},
        {"a block one byte too small stays its owner's", whole, 47, false},
        {"a block over twice the size stays its owner's", whole, 100, false},
        {"run-length pixels decode into zeroed memory of their own", runLength, 8, false},
    };
    for (const SpareCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBlock spare = MemoryBlock::allocate(c.spareBytes);
        // Marks the old contents, so bytes left over from the block's earlier use would show up as
        // a difference from a fresh load.
        std::memset(spare.data(), 0xAB, c.spareBytes);
        // Kept because a spare that is taken no longer gives its address.
        const std::uint8_t* block = spare.data();
        MemorySource source(c.file);
        const std::unique_ptr<Graphic> graphic = readBitmap(source, spare);

        EXPECT_EQ(rowsOf(imageOf(dynamic_cast<const BitmapGraphic&>(*graphic))), rowsOf(c.file));
        // Taking the block empties `spare`; a refused block must still be there, at the same
        // address.
        EXPECT_EQ(spare.data(), c.taken ? nullptr : block);
        // Takes the pixel memory back out of the graphic, so this comes after the pixels have been
        // compared.
        const MemoryBlock released = graphic->releaseMemory().pixels;
        ASSERT_TRUE(released);
        // The same address proves that the block itself was used and not copied. A refused block
        // is still held by `spare`, so other memory cannot share its address.
        EXPECT_EQ(released.data() == block, c.taken);
    }
}

struct PixelCase {
    const char* name;
    BitmapFields fields;
    Rows shown;
};

TEST(BitmapReader, ShowsPixelsAsTheFormatMeansThem)
{
    const QRgb a = qRgb(10, 20, 30), b = qRgb(200, 100, 50), black = qRgb(0, 0, 0);
    std::vector<QRgb> sixteen;
    // All sixteen colours differ, so a wrong index cannot pass for the right one.
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(qRgb(i * 16, 0, 255 - i));
    const PixelCase cases[] = {
        {"1 bit, width 9, rows padded to 4 bytes",
         with(onePixel(), [&](auto& f) {
             f.bitCount = 1; f.width = 9; f.height = 2; f.colourTable = {a, b};
             // The highest bit is the leftmost pixel. Nine pixels need two bytes, padded to four;
             // the second stored row, 0x60 0x80, is 01100000 1 and appears on top as a, b, b, five
             // times a, b.
             f.pixels = {0xAA, 0xFF, 0xFF, 0xFF, 0x60, 0x80, 0xFF, 0xFF}; }),
         {{a, b, b, a, a, a, a, a, b}, {b, a, b, a, b, a, b, a, b}}},
        {"4 bits, width 3",
         with(onePixel(), [&](auto& f) {
             // The high half of a byte comes first: 0x1F gives 1 and 15, 0x7A gives 7, and its low
             // half lies past the width.
             f.bitCount = 4; f.width = 3; f.colourTable = sixteen; f.pixels = {0x1F, 0x7A, 0xFF, 0xFF}; }),
         {{sixteen[1], sixteen[15], sixteen[7]}}},
        {"8 bits, width 3, an index beyond the table is black",
         with(onePixel(), [&](auto& f) {
             f.bitCount = 8; f.width = 3; f.coloursUsed = 2; f.colourTable = {a, b}; f.pixels = {1, 0, 5, 0xFF}; }),
         {{b, a, black}}},
        {"16 bits, the default 5-5-5, width 3",
         with(onePixel(), [](auto& f) {
             // 0x7C00 is red 31 of 31, so 255. 0x0001 is blue 1 of 31, so 8. 0x8421 has 1 in each
             // colour plus the top bit, which is ignored.
             f.bitCount = 16; f.width = 3; f.pixels = {0x00, 0x7C, 0x01, 0x00, 0x21, 0x84, 0xFF, 0xFF}; }),
         {{qRgb(255, 0, 0), qRgb(0, 0, 8), qRgb(8, 8, 8)}}},
        {"16 bits, bit fields 5-6-5, width 3",
         with(onePixel(), [](auto& f) {
             f.bitCount = 16; f.width = 3; f.compression = 3; f.masks = {0xF800, 0x07E0, 0x001F};
             // 0x0020 is green 1 of 63, which scales to 4; with five bits, as for red and blue,
             // one step would be 8.
             f.pixels = {0x00, 0xF8, 0x20, 0x00, 0xFF, 0xFF, 0, 0}; }),
         {{qRgb(255, 0, 0), qRgb(0, 4, 0), qRgb(255, 255, 255)}}},
        {"16 bits, 5-6-5 inside a 108-byte header",
         with(onePixel(), [](auto& f) {
             f.headerSize = 108; f.bitCount = 16; f.compression = 3; f.masks = {0xF800, 0x07E0, 0x001F};
             f.pixels = {0xE0, 0x07, 0, 0}; }),
         {{qRgb(0, 255, 0)}}},
        {"16 bits, masks of a 108-byte header unused without bit fields",
         with(onePixel(), [](auto& f) {
             // 0x7C00 is full red as 5-5-5; with the header's masks it would be red 15 and green
             // 32.
             f.headerSize = 108; f.bitCount = 16; f.masks = {0xF800, 0x07E0, 0x001F}; f.pixels = {0x00, 0x7C, 0, 0}; }),
         {{qRgb(255, 0, 0)}}},
        {"24 bits, blue green red, width 1 padded, two rows",
         with(onePixel(), [](auto& f) { f.height = 2; f.pixels = {0x10, 0x20, 0x30, 0xFF, 1, 2, 3, 0xFF}; }),
         {{qRgb(3, 2, 1)}, {qRgb(0x30, 0x20, 0x10)}}},
        {"32 bits, the default 8-8-8, the spare byte ignored",
         with(onePixel(), [](auto& f) { f.bitCount = 32; f.pixels = {1, 2, 3, 0xFF}; }),
         {{qRgb(3, 2, 1)}}},
        {"32 bits, bit fields 10-10-10",
         with(onePixel(), [](auto& f) {
             f.bitCount = 32; f.compression = 3; f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
             // The little-endian value is 0x3FF00200: red is 1023, so 255, and blue is 512 of
             // 1023, which is 127.6 and shows as 128.
             f.pixels = {0x00, 0x02, 0xF0, 0x3F}; }),
         {{qRgb(255, 0, 128)}}},
        {"core header, 3-byte colour table entries",
         with(onePixel(), [&](auto& f) {
             // Core entries have no fourth byte; reading four for each would shift the second
             // colour and the pixels after it. 0x40 is 01 in its top two bits: a, then b.
             f.headerSize = 12; f.bitCount = 1; f.width = 2; f.colourTable = {a, b}; f.pixels = {0x40, 0, 0, 0}; }),
         {{a, b}}},
        {"124-byte header, 8 bits",
         with(onePixel(), [&](auto& f) {
             f.headerSize = 124; f.bitCount = 8; f.coloursUsed = 2; f.colourTable = {a, b}; f.pixels = {1, 0, 0, 0}; }),
         {{b}}},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(rowsOf(bitmapFile(c.fields)), c.shown) << c.name;
}

// `data` is the raw code stream, whose rows run from the bottom up, the reverse of `indexes`.
struct RunLengthCase {
    const char* name;
    int bitCount;
    std::int32_t width, height;
    Bytes data;
    std::vector<std::vector<int>> indexes;  // top row first
};

TEST(BitmapReader, DecodesRunLengthDataAndCutsItOffAtTheEdges)
{
    // In the first case 2, 1 is a run of two 1s, 0, 0 ends the bottom row, 0, 3 announces the
    // three literals 2, 3, 1 with a padding zero, and 0, 1 ends the bitmap. Pixels that no code
    // reaches stay at index 0. Codes after a position has left the image draw nothing, as with the
    // final 1, 2 of the third case.
    const RunLengthCase cases[] = {
        {"8: run, end of line, literal padded to a word, end of bitmap", 8, 4, 2,
         {2, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}, {{2, 3, 1, 0}, {1, 1, 0, 0}}},
        {"8: a run past the row's end does not wrap", 8, 3, 2, {5, 2, 0, 1}, {{0, 0, 0}, {2, 2, 2}}},
        {"8: a move, then a move past the image", 8, 2, 2,
         {0, 2, 1, 1, 1, 3, 0, 2, 9, 9, 1, 2}, {{0, 3}, {0, 0}}},
        {"8: data that ends inside a code", 8, 3, 2, {1, 2, 3}, {{0, 0, 0}, {2, 0, 0}}},
        {"8: a literal cut by the end of the data", 8, 4, 1, {0, 4, 1, 2}, {{1, 2, 0, 0}}},
        {"8: a move that the data cuts short", 8, 2, 1, {1, 1, 0, 2, 1}, {{1, 0}}},
        {"8: rows beyond the last end of line", 8, 1, 3, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, {{0}, {0}, {1}}},
        {"4: a run alternates its two indexes", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        {"4: a literal of three, padded", 4, 4, 1, {0, 3, 0x34, 0x50, 1, 0x60}, {{3, 4, 5, 6}}},
        {"4: odd width", 4, 3, 2, {3, 0x56, 0, 0, 2, 0x77}, {{7, 7, 0}, {5, 6, 5}}},
    };
    std::vector<QRgb> table;
    // Index 0 is (0, 100, 200) and not black, so pixels that were skipped must still go through
    // the colour table.
    for (int i = 0; i < 16; ++i)
        table.push_back(qRgb(i, 100 + i, 200));
    for (const RunLengthCase& c : cases) {
        const Bytes file = varied([&](auto& f) {
            f.bitCount = std::uint16_t(c.bitCount); f.compression = c.bitCount == 8 ? 1 : 2;
            f.width = c.width; f.height = c.height; f.coloursUsed = 16; f.colourTable = table;
            // The stated size ends the stream with the last byte given, which is what the cases
            // with cut codes depend on.
            f.imageSize = std::uint32_t(c.data.size()); f.pixels = c.data; });
        Rows expected;
        for (const auto& row : c.indexes) {
            expected.emplace_back();
            for (int index : row)
                expected.back().push_back(table[std::size_t(index)]);
        }
        EXPECT_EQ(rowsOf(file), expected) << c.name;
    }
}

TEST(BitmapGraphic, DrawsOnlyTheExposedPartAtTheOrigin)
{
    // 3 by 2, 24 bits: bottom row red green blue, top row white grey black.
    const auto graphic = readBytes(varied([](auto& f) {
        f.width = 3; f.height = 2;
        // Each row is 9 bytes of colour and 3 of padding.
        f.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0, 0}; }));
    QImage target(8, 8, QImage::Format_RGB32);
    const QRgb paper = qRgb(1, 2, 3);
    target.fill(paper);
    {
        QPainter painter(&target);
        // The rectangle is in the picture's own coordinates: it starts at column 1, row 1, and
        // reaches beyond the picture. That leaves green and blue of the bottom row, which land at
        // (2 + 1, 3 + 1) and (2 + 2, 3 + 1); red in column 0 is not exposed.
        graphic->draw(painter, QPoint(2, 3), QRect(1, 1, 10, 10));
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            QRgb expected = paper;
            if (y == 4 && x == 3)
                expected = qRgb(0, 255, 0);
            if (y == 4 && x == 4)
                expected = qRgb(0, 0, 255);
            EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(BitmapGraphic, DrawsTheSameColoursAsItsImage)
{
    // Wide enough that the draw goes in several strips.
    BitmapFields f;
    f.bitCount = 8;
    // A multiple of four, so the 8-bit rows appended below need no padding.
    f.width = 1500;
    f.height = 900;
    f.colourTable = grey(256);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.pixels.push_back(std::uint8_t(x * 7 + y * 3));
    const auto graphic = readBytes(bitmapFile(f));
    QImage drawn(f.width, f.height, QImage::Format_RGB32);
    // Red is not in the grey table, so a gap between strips cannot match the image.
    drawn.fill(Qt::red);
    {
        QPainter painter(&drawn);
        graphic->draw(painter, QPoint(0, 0), QRect(0, 0, f.width, f.height));
    }
    EXPECT_EQ(drawn, imageOf(dynamic_cast<const BitmapGraphic&>(*graphic)));
}

TEST(BitmapReader, LoadsThroughThePictureFromARealFile)
{
    TempFolder folder;
    const Bytes bmp = varied([](auto& f) { f.width = 1; f.height = -2; f.pixels = {1, 2, 3, 0, 4, 5, 6, 0}; });
    // The mixed-case extension must still lead to the bitmap reader.
    const std::string path = folder.write("photo.Bmp", std::vector<unsigned char>(bmp.begin(), bmp.end()));
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const std::string fake = folder.write("fake.bmp", std::vector<unsigned char>(jpeg.begin(), jpeg.end()));

    Picture picture;
    picture.loadFromFile(path);
    EXPECT_EQ(picture.width(), 1);
    EXPECT_EQ(picture.height(), 2);
    const auto* bitmap = dynamic_cast<const BitmapGraphic*>(picture.graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(rowsOf(imageOf(*bitmap)), (Rows{{qRgb(3, 2, 1)}, {qRgb(6, 5, 4)}}));

    try {
        picture.loadFromFile(fake);
        ADD_FAILURE() << "a JPEG file named .bmp loaded";
    } catch (const EInvalidGraphic& failure) {
        // The bitmap reader's message shows that the extension chose the reader, not the JPEG
        // contents.
        EXPECT_EQ(failure.message(), invalid);
    }
    // A failed load leaves the earlier graphic in place: the very same object, not a reloaded one.
    EXPECT_EQ(picture.graphic(), bitmap);
}

TEST(BitmapReader, ReadsAStoredRecordUpToItsByteCountOnly)
{
    // A bitmap cut inside its second row, then bytes of whatever follows the record.
    std::vector<QRgb> table = grey(256);
    table.resize(260, qRgb(9, 9, 9));
    // The cut keeps both headers, all 260 table entries and 5 pixel bytes: the whole bottom row
    // 200, 1 with its padding, and only the 100 of the top row.
    const Bytes bmp = cut(varied([&](auto& f) {
        f.bitCount = 8; f.width = 2; f.height = 2; f.coloursUsed = 260; f.colourTable = table;
        f.pixels = {200, 1, 0, 0, 100, 150, 0, 0}; }),
        14 + 40 + 260 * 4 + 5);
    // A stored record opens with the length of the class name and the name itself, then the byte
    // count of the data in 32 bits.
    Bytes record = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p'};
    put32(record, std::uint32_t(bmp.size()));
    record.insert(record.end(), bmp.begin(), bmp.end());
    // Reading past the count would put a 50 where the missing pixel has to be zero.
    record.insert(record.end(), {50, 50, 50, 50});

    MemorySource source(record);
    Picture picture;
    picture.readStoredRecord(source);
    ASSERT_EQ(picture.height(), 2);
    const auto* bitmap = dynamic_cast<const BitmapGraphic*>(picture.graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(rowsOf(imageOf(*bitmap)), (Rows{{qRgb(100, 100, 100), qRgb(0, 0, 0)}, {qRgb(200, 200, 200), qRgb(1, 1, 1)}}));
    // Exactly the four trailing bytes are left, so whatever follows a record can be read from
    // there.
    EXPECT_EQ(source.remaining(), 4u);
}

}  // namespace
}  // namespace vizorel::test
