// Loading and first decode of JPEG files: what fails at load and with which code, what fails at the
// first draw, and what a failed decode leaves.

#include "bench/jpeg_photo.h"
#include "picture/jpeg/jpeg_test_support.h"
#include "picture/memory_pool.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

namespace vizorel::test {
namespace {

// Builds JPEG bytes in memory, often by patching the header of a small valid file, and drives them
// through load, decode and draw. Expected failures are mostly compared as message text, and where
// the exception type matters the test catches it itself. Decoding happens once, at the first draw
// or an explicit decode, so several tests repeat the call to see that a failure is not raised
// again. Later suites check painted regions, four-component colours and component counts, and the
// last ones hand pixel memory from one picture to the next through a pool.
Bytes bitmapHeaderBytes()
{
    Bytes bmp = {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    // The listed bytes are only the front of the file; resize fills the rest up to 58 bytes with
    // zeros.
    bmp.resize(0x3A, 0);
    return bmp;
}

struct LoadFailure {
    const char* what;
    // Called inside the test, so the patched file is built only when its case runs.
    std::function<Bytes()> bytes;
    int code;
};

class JpegLoadFailure : public testing::TestWithParam<LoadFailure> {};

TEST_P(JpegLoadFailure, RaisesTheLibraryCodeAtLoad)
{
    const Bytes bytes = GetParam().bytes();
    // Nothing is decoded here, so the message can only come from loading. A file that loads
    // without failing yields an empty string and the comparison fails.
    EXPECT_EQ(failureOf([&] { loadJpeg(bytes); }), messages::jpegError(GetParam().code));
}

// The size cases stand just past the limit: 65501 is refused here, while 65500 loads in the next
// test. Likewise 11 components are refused, while files of up to ten reach the decoder in the
// component suite.
INSTANTIATE_TEST_SUITE_P(Codes, JpegLoadFailure, testing::Values(
    LoadFailure{"BitmapNamedJpeg", bitmapHeaderBytes, 53},
    LoadFailure{"StartOfImageOnly", [] { return Bytes{0xFF, 0xD8}; }, 51},
    LoadFailure{"EndBeforeFirstScan", [] { return Bytes{0xFF, 0xD8, 0xFF, 0xD9}; }, 51},
    LoadFailure{"Lossless", [] { return withFrameMarker(smallJpeg(), 0xC3); }, 60},
    LoadFailure{"Hierarchical", [] { return withFrameMarker(smallJpeg(), 0xC5); }, 60},
    LoadFailure{"HierarchicalArithmetic", [] { return withFrameMarker(smallJpeg(), 0xCD); }, 60},
    LoadFailure{"TwelveBit", [] { return withPrecision(smallJpeg(), 12); }, 15},
    LoadFailure{"WidthAbove65500", [] { return withSize(smallJpeg(), 65501, 16); }, 41},
    LoadFailure{"HeightAbove65500", [] { return withSize(smallJpeg(), 16, 65535); }, 41},
    LoadFailure{"ElevenComponents", [] { return withComponentCount(smallJpeg(), 11); }, 26}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JpegLoad, TakesTheSizeFromTheHeaderWithoutDecoding)
{
    // Only the size in the header is changed, so the data behind it is still that of the small
    // picture. Loading must therefore not reserve pixels for the claimed size.
    const auto graphic = loadJpeg(withSize(smallJpeg(), 65500, 65500));
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->width(), 65500);
    EXPECT_EQ(graphic->height(), 65500);
    EXPECT_FALSE(graphic->decoded());
    EXPECT_TRUE(graphic->image().isNull());
}

TEST(JpegLoad, KeepsEveryByteOfTheFile)
{
    const Bytes bytes = smallJpeg();
    const auto graphic = loadJpeg(bytes);
    ASSERT_TRUE(graphic);
    // Compares contents as well as length, so bytes after the header that loading has no need to
    // interpret must be kept too.
    EXPECT_EQ(Bytes(graphic->file().begin(), graphic->file().end()), bytes);
}

TEST(JpegLoad, EmptyFileIsZeroByZeroAndFailsOnceAtFirstDraw)
{
    const auto graphic = loadJpeg({});
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->width(), 0);
    EXPECT_EQ(graphic->height(), 0);

    QImage target(4, 4, QImage::Format_RGB32);
    QPainter painter(&target);
    // An empty file passes loading, so its failure first appears when something is drawn. The
    // second draw must be silent: the attempt counts as the decode even though it failed.
    EXPECT_EQ(failureOf([&] { graphic->draw(painter, {0, 0}, QRect(0, 0, 4, 4)); }), messages::jpegError(42));
    EXPECT_EQ(failureOf([&] { graphic->draw(painter, {0, 0}, QRect(0, 0, 4, 4)); }), "");
    EXPECT_TRUE(graphic->decoded());
    EXPECT_EQ(graphic->width(), 0);
    EXPECT_EQ(graphic->height(), 0);
}

TEST(JpegLoad, ShortSourceIsAStreamReadError)
{
    // A file that shrank after its size was taken: the source promises more than it has.
    const Bytes bytes = smallJpeg();
    class Lying final : public ByteSource {
    public:
        // Promises 100 bytes more than the inner source can deliver, so reading runs dry before
        // the promised count is reached.
        explicit Lying(const Bytes& bytes) : inner_(bytes), promised_(bytes.size() + 100) {}
        std::uint64_t remaining() const override { return promised_; }
        std::size_t readSome(void* dst, std::size_t n) override { return inner_.readSome(dst, n); }

    private:
        MemorySource inner_;
        std::uint64_t promised_;
    } source(bytes);
    EXPECT_EQ(failureOf([&] { readJpeg(source); }), messages::streamRead);
}

TEST(JpegLoad, FileTooLargeToCopyIsOutOfMemoryWhileExpanding)
{
    class Endless final : public ByteSource {
    public:
        // 2 to the power 46 bytes is 64 TiB, far more than can be allocated. The reader has to
        // fail on the size alone, since this source never delivers a byte.
        std::uint64_t remaining() const override { return std::uint64_t{1} << 46; }
        std::size_t readSome(void*, std::size_t) override { return 0; }
    } source;
    try {
        readJpeg(source);
        FAIL() << "a 64 TiB copy was made";
    } catch (const EStreamError& failure) {
        // The exception type is part of the check: running out of memory for the file copy is a
        // stream error, unlike the EOutOfMemory raised when there is no room to decode.
        EXPECT_EQ(failure.message(), messages::memoryStreamOutOfMemory);
    }
}

TEST(JpegDecode, FileCutAfterItsHeaderDecodesWithoutFailure)
{
    Encoding e;
    e.width = 64;
    e.height = 48;
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{std::uint8_t(x * 4), std::uint8_t(y * 5), 77}; };
    Bytes bytes = encodeJpeg(e);
    const std::size_t scan = findMarker(bytes, 0xDA);
    ASSERT_NE(scan, std::string::npos);
    // Keeps the headers whole and a third of what follows from the start-of-scan marker on, so the
    // cut falls inside the compressed data and also removes the end marker.
    bytes.resize(scan + (bytes.size() - scan) / 3);

    const auto graphic = loadJpeg(bytes);
    ASSERT_TRUE(graphic);
    EXPECT_EQ(failureOf([&] { graphic->decode(); }), "");
    EXPECT_EQ(graphic->image().size(), QSize(64, 48));
    // The first rows are the ones the file still had.
    EXPECT_NEAR(qGreen(graphic->image().pixel(0, 0)), 0, 12);
}

struct Huge {
    const char* what;
    bool progressive;
    std::uint16_t side;
    // With reduced chroma a pixel has 1.5 samples instead of 3. At two bytes per coefficient that
    // is 3 bytes a pixel rather than 6, so 37000 x 37000 needs about 4.1 GB of coefficients, as
    // much as its pixels.
    bool fullChroma = true;
};

class JpegHugeImage : public testing::TestWithParam<Huge> {};

TEST_P(JpegHugeImage, IsOutOfMemoryAndLeavesZeroByZero)
{
    Encoding e;
    e.progressive = GetParam().progressive;
    e.fullChroma = GetParam().fullChroma;
    e.sample = [](int, int) { return std::vector<std::uint8_t>{10, 20, 30}; };
    // The real data stays tiny; only the header claims the large side. The failure thus comes from
    // the memory the claim would need, not from reading a large file.
    const auto graphic = loadJpeg(withSize(encodeJpeg(e), GetParam().side, GetParam().side));
    ASSERT_TRUE(graphic);
    // Caught by type here, because comparing the text alone would not show that EOutOfMemory was
    // raised.
    try {
        graphic->decode();
        FAIL() << "decoded";
    } catch (const EOutOfMemory& failure) {
        EXPECT_EQ(failure.message(), messages::outOfMemory);
    }
    EXPECT_EQ(graphic->width(), 0);
    EXPECT_EQ(graphic->height(), 0);
    // A failed decode is not tried again, so a window that keeps repainting would meet the failure
    // once.
    EXPECT_EQ(failureOf([&] { graphic->decode(); }), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegHugeImage, testing::Values(
    // 12.9 GB of pixels.
    Huge{"Baseline65500", false, 65500},
    Huge{"Progressive65500", true, 65500},
    // 2.7 GB of pixels, but libjpeg's coefficients of a progressive 4:4:4 file need 5.4 GB.
    Huge{"ProgressiveCoefficients30000", true, 30000},
    // 3.8 GiB of pixels and 3.8 GiB of coefficients: each within the bound, not both.
    Huge{"ProgressivePixelsAndCoefficients37000", true, 37000, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JpegDecode, FailureAfterSizingKeepsTheImageItReached)
{
    // A second scan in a single-scan file is fatal only once every row has been read.
    Bytes bytes = smallJpeg();
    const std::size_t scan = findMarker(bytes, 0xDA);
    // Inside compressed data a 0xFF byte is followed by a stuffed zero, or by a restart marker, so
    // the scan itself cannot hold a false end marker.
    const std::size_t end = findMarker(bytes, 0xD9);
    ASSERT_NE(scan, std::string::npos);
    // Takes everything up to the end marker, then appends the file again from its scan header on,
    // so the same scan stands twice before a single end marker.
    Bytes twice(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    twice.insert(twice.end(), bytes.begin() + static_cast<std::ptrdiff_t>(scan), bytes.end());

    const auto graphic = loadJpeg(twice);
    ASSERT_TRUE(graphic);
    QImage target(16, 16, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    EXPECT_EQ(failureOf([&] { graphic->draw(painter, {0, 0}, QRect(0, 0, 16, 16)); }), messages::jpegError(JERR_EOI_EXPECTED));
    painter.end();
    // The size survives here, unlike in the out-of-memory cases, because the failure comes after
    // the image was made and filled.
    EXPECT_EQ(graphic->width(), 16);
    EXPECT_EQ(graphic->height(), 16);
    // The failing draw still painted the rows it had.
    EXPECT_EQ(target.pixel(15, 15), graphic->image().pixel(15, 15));
    // The target was filled with black, so a last pixel of another colour shows that the draw
    // painted before the failure was passed on.
    EXPECT_NE(target.pixel(15, 15), qRgb(0, 0, 0));
}

// A progressive file whose last scan stands `copies` times: each copy is only a warning to libjpeg.
// The picture is 16 x 16, or claims `side` x `side` with the data of 16 x 16.
Bytes withLastScanRepeated(int copies, Encoding::Space space, std::uint16_t side)
{
    Encoding encoding;
    encoding.progressive = true;
    encoding.space = space;
    encoding.sample = [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128};
    };
    Bytes bytes = encodeJpeg(encoding);
    if (side != 16)
        bytes = withSize(bytes, side, side);
    // Keeps overwriting the position, so after the loop it holds the last start-of-scan marker
    // rather than the first.
    std::size_t lastScan = std::string::npos;
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at)
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xDA)
            lastScan = at;
    const std::size_t end = bytes.size() - 2;  // the end-of-image marker
    Bytes many(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    // Starts at 1 because the file already holds the scan once: 40 copies mean 39 insertions.
    for (int copy = 1; copy < copies; ++copy)
        many.insert(many.end(), bytes.begin() + static_cast<std::ptrdiff_t>(lastScan), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    // The copied range stops before the end marker, so one has to be put back after the last copy.
    many.insert(many.end(), {0xFF, 0xD9});
    return many;
}

struct ScanWorkCase {
    const char* what;
    int copies;
    // The huge cases use grey because three full components at 30000 x 30000 would need 5.4 GB of
    // coefficients and run out of memory, hiding the failure on scan work that is tested here.
    Encoding::Space space;
    std::uint16_t side;
    bool decodes;
};

class JpegScanWork : public testing::TestWithParam<ScanWorkCase> {};

TEST_P(JpegScanWork, FilesThatWouldHoldTheWindowFailAndOthersDecode)
{
    const ScanWorkCase& c = GetParam();
    const Bytes bytes = withLastScanRepeated(c.copies, c.space, c.side);
    const auto graphic = loadJpeg(bytes);
    ASSERT_TRUE(graphic);
    // The limit has to weigh scans against picture size: 40 scans fail at 30000 x 30000, while
    // 1200 scans of a 16 x 16 picture pass.
    EXPECT_EQ(failureOf([&] { graphic->decode(); }), c.decodes ? "" : messages::jpegError(JERR_BAD_PROGRESSION))
        << bytes.size() << " bytes";
    EXPECT_TRUE(graphic->decoded());
    if (!c.decodes) {
        EXPECT_EQ(graphic->width(), 0);  // refused before any pass over its coefficients
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegScanWork, testing::Values(
    // About 20 KB that claim 30000 x 30000: each of the scans a pass over 1.8 GB of coefficients.
    ScanWorkCase{"ThousandScansOfGrey30000", 1000, Encoding::Space::Grey, 30000, false},
    ScanWorkCase{"FortyScansOfGrey30000", 40, Encoding::Space::Grey, 30000, false},
    // Every scan over a small picture is cheap, however many there are.
    ScanWorkCase{"HundredScansOf16", 100, Encoding::Space::Rgb, 16, true},
    ScanWorkCase{"ThousandsOfScansOf16", 1200, Encoding::Space::Rgb, 16, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JpegDecode, ProgressivePhotoOf24MegapixelsStillDecodes)
{
    // The counterpart of the refused files: a limit on scan work set too low would reject this
    // large progressive photo.
    const bench::Photo photo = bench::photo24mp(true);
    const auto graphic = loadJpeg(readFile(photo.path));
    ASSERT_TRUE(graphic);
    EXPECT_EQ(failureOf([&] { graphic->decode(); }), "");
    EXPECT_EQ(graphic->image().size(), QSize(photo.width, photo.height));
}

TEST(JpegDecode, DecodesOnlyAtTheFirstDrawAndOnlyOnce)
{
    const auto graphic = loadJpeg(smallJpeg());
    ASSERT_TRUE(graphic);
    EXPECT_FALSE(graphic->decoded());
    QImage target(16, 16, QImage::Format_RGB32);
    QPainter painter(&target);
    graphic->draw(painter, {0, 0}, QRect(0, 0, 16, 16));
    ASSERT_TRUE(graphic->decoded());
    // The address of the pixels stands for the image's identity. constBits is used because bits
    // could detach a shared image and so change the address being compared.
    const uchar* pixels = graphic->image().constBits();
    graphic->draw(painter, {0, 0}, QRect(0, 0, 16, 16));
    EXPECT_EQ(graphic->image().constBits(), pixels);
}

struct Region {
    const char* what;
    // Where the picture's top left corner lands on the target; the exposed rectangle below is in
    // the picture's own coordinates.
    QPoint origin;
    QRect exposed;
};

class JpegDraw : public testing::TestWithParam<Region> {};

TEST_P(JpegDraw, PaintsExactlyTheExposedPart)
{
    Encoding e;
    e.width = 37;
    e.height = 23;
    // At 37 x 23 the largest values are 36 * 7 = 252 and 22 * 11 = 242, so red and green never
    // wrap and each column and row has its own value.
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t(x ^ y)}; };
    const auto graphic = loadJpeg(encodeJpeg(e));
    ASSERT_TRUE(graphic);
    graphic->decode();

    const QRgb untouched = qRgb(1, 2, 3);
    QImage target(60, 40, QImage::Format_RGB32);
    target.fill(untouched);
    QPainter painter(&target);
    graphic->draw(painter, GetParam().origin, GetParam().exposed);
    painter.end();

    // For ReachingOutside the exposed part is first clipped to (30, 20) with size 7 x 3, then
    // moved by the origin to (31, 21). For Outside it is empty, so the whole target must stay
    // untouched.
    const QRect painted = (GetParam().exposed & QRect(0, 0, 37, 23)).translated(GetParam().origin);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPoint at(x, y);
            const QRgb expected = painted.contains(at) ? graphic->image().pixel(at - GetParam().origin) : untouched;
            ASSERT_EQ(target.pixel(at), expected) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Regions, JpegDraw, testing::Values(
    Region{"Whole", {0, 0}, QRect(0, 0, 37, 23)},
    Region{"Offset", {9, 5}, QRect(0, 0, 37, 23)},
    Region{"UnalignedInside", {3, 2}, QRect(5, 3, 13, 9)},
    Region{"OneColumn", {0, 0}, QRect(35, 0, 1, 23)},
    Region{"ReachingOutside", {1, 1}, QRect(30, 20, 40, 40)},
    Region{"Outside", {0, 0}, QRect(40, 30, 5, 5)}),
    [](const auto& info) { return std::string(info.param.what); });

struct FourComponents {
    const char* what;
    Encoding::Space space;
    bool adobeMarker;  // Adobe's writers store the inks inverted, 255 meaning none
};

class JpegFourComponents : public testing::TestWithParam<FourComponents> {};

TEST_P(JpegFourComponents, AreShownAsRgb)
{
    // Inks of the four 16-pixel-wide stripes, as amounts (255 full), and the colour each must show.
    struct Stripe {
        std::uint8_t c, m, y, k;
        QRgb colour;
    };
    // Each channel is what its ink and black leave over: black 128 with no other ink gives 255 -
    // 128 = 127 in all three, and full cyan takes away all the red.
    const Stripe stripes[] = {{255, 0, 0, 0, qRgb(0, 255, 255)},
                              {0, 255, 0, 0, qRgb(255, 0, 255)},
                              {0, 0, 255, 0, qRgb(255, 255, 0)},
                              {0, 0, 0, 128, qRgb(127, 127, 127)},
                              {0, 0, 0, 0, qRgb(255, 255, 255)}};
    Encoding e;
    e.width = 80;
    e.height = 16;
    e.space = GetParam().space;
    e.adobeMarker = GetParam().adobeMarker;
    e.sample = [&](int x, int) {
        // The 80 columns give indexes 0 to 4, one for each entry of the table.
        const Stripe& s = stripes[x / 16];
        // With the marker the amounts are stored inverted, so black 128 is written as 127. Both
        // kinds of file must end in the same colours.
        const auto ink = [&](std::uint8_t amount) { return GetParam().adobeMarker ? std::uint8_t(255 - amount) : amount; };
        return std::vector<std::uint8_t>{ink(s.c), ink(s.m), ink(s.y), ink(s.k)};
    };
    const auto graphic = loadJpeg(encodeJpeg(e));
    ASSERT_TRUE(graphic);
    ASSERT_EQ(failureOf([&] { graphic->decode(); }), "");
    ASSERT_EQ(graphic->image().size(), QSize(80, 16));
    EXPECT_EQ(graphic->image().format(), QImage::Format_BGR888);
    for (int i = 0; i < 5; ++i) {
        // Samples the middle of each stripe, such as column 56 for stripe 3, away from the edges
        // where compression could blend neighbours.
        const QRgb shown = graphic->image().pixel(i * 16 + 8, 8);
        EXPECT_NEAR(qRed(shown), qRed(stripes[i].colour), 6) << "stripe " << i;
        EXPECT_NEAR(qGreen(shown), qGreen(stripes[i].colour), 6) << "stripe " << i;
        EXPECT_NEAR(qBlue(shown), qBlue(stripes[i].colour), 6) << "stripe " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegFourComponents, testing::Values(
    FourComponents{"CmykWithAdobeMarker", Encoding::Space::Cmyk, true},
    FourComponents{"CmykWithoutAdobeMarker", Encoding::Space::Cmyk, false},
    FourComponents{"Ycck", Encoding::Space::Ycck, true}),
    [](const auto& info) { return std::string(info.param.what); });

struct ComponentCase {
    int components;
    bool progressive;
    bool severalScans;
    JpegOutput output;
};

class JpegComponentCount : public testing::TestWithParam<ComponentCase> {};

TEST_P(JpegComponentCount, OnlyCountsThatCanBeShownDecodeAndNothingStaleIsShown)
{
    // libjpeg writes one byte per component for every pixel of a colour space it does not know:
    // a row buffer sized for three overflows (five or more) or keeps the previous picture (two).
    const ComponentCase& c = GetParam();
    ComponentEncoding encoding{c.components, c.progressive, c.severalScans};
    const Bytes bytes = encodeComponents(encoding);
    // Counts start-of-scan markers, adding 0 or 1 for each position, to learn how many scans the
    // encoder really wrote.
    const std::size_t scans = [&] {
        std::size_t count = 0;
        for (std::size_t at = 0; at + 1 < bytes.size(); ++at)
            count += bytes[at] == 0xFF && bytes[at + 1] == 0xDA;
        return count;
    }();
    // Guards the test itself: a baseline file of one component has nothing to split, so it keeps a
    // single scan even when several are asked for.
    ASSERT_EQ(scans > 1, c.severalScans && (c.progressive || c.components > 1));

    // The picture before, of the same size, leaves its pixels to this one.
    Encoding before;
    before.width = encoding.width;
    before.height = encoding.height;
    const QRgb stale = qRgb(250, 0, 250);
    before.sample = [](int, int) { return std::vector<std::uint8_t>{250, 0, 250}; };
    std::unique_ptr<JpegGraphic> previous;
    std::unique_ptr<JpegGraphic> graphic;
    {
        // Covers the load and decode of the previous picture and the load of the new one, but ends
        // before the new one is decoded.
        const DisplayDepth display(c.output == JpegOutput::EightBit ? 8 : 32);
        previous = loadJpeg(encodeJpeg(before));
        ASSERT_TRUE(previous);
        previous->decode();
        graphic = loadJpeg(bytes);
    }
    ASSERT_TRUE(graphic);
    MemoryPool pool;
    // The pool now holds a block still filled with the previous colour. If the decoder reuses it
    // and leaves bytes unwritten, that colour shows up in the new picture.
    pool.give(previous->releaseMemory().pixels);
    graphic->usePool(&pool);
    previous.reset();

    const std::string failure = failureOf([&] { graphic->decode(); });
    // One, three and four components can be turned into grey or RGB; the other counts must fail
    // with no size left, and there is then no image to compare.
    const bool shown = c.components == 1 || c.components == 3 || c.components == 4;
    if (!shown) {
        EXPECT_EQ(failure, messages::jpegError(JERR_CONVERSION_NOTIMPL));
        EXPECT_EQ(graphic->width(), 0);
        EXPECT_EQ(graphic->height(), 0);
        return;
    }
    ASSERT_EQ(failure, "");
    ASSERT_EQ(graphic->image().size(), QSize(encoding.width, encoding.height));
    for (int y = 0; y < graphic->image().height(); ++y)
        for (int x = 0; x < graphic->image().width(); ++x)
            ASSERT_NE(graphic->image().pixel(x, y), stale) << x << "," << y;
}

std::vector<ComponentCase> everyComponentCount()
{
    std::vector<ComponentCase> cases;
    // Ten counts, two modes, two scan layouts and two outputs make 80 cases.
    for (int components = 1; components <= 10; ++components)
        for (bool progressive : {false, true})
            for (bool severalScans : {false, true})
                for (JpegOutput output : {JpegOutput::TrueColour, JpegOutput::EightBit})
                    cases.push_back({components, progressive, severalScans, output});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(OneToTen, JpegComponentCount, testing::ValuesIn(everyComponentCount()),
    [](const auto& info) {
        const ComponentCase& c = info.param;
        return std::to_string(c.components) + "Components" + (c.progressive ? "Progressive" : "Baseline") +
               (c.severalScans ? "SeveralScans" : "OneScan") + (c.output == JpegOutput::EightBit ? "EightBit" : "TrueColour");
    });

TEST(JpegPixelMemory, NextPictureOfTheSameSizeDecodesIntoTheMemoryOfTheOneItReplaces)
{
    const Bytes bytes = smallJpeg();
    auto first = loadJpeg(bytes);
    ASSERT_TRUE(first);
    first->decode();
    const uchar* pixels = first->image().constBits();
    // A deep copy, needed because the picture's own memory is given away and overwritten before
    // the comparison.
    const QImage expected = first->image().copy();

    auto second = loadJpeg(bytes);
    MemoryPool pool;
    pool.give(first->releaseMemory().pixels);
    // Must come before the decode, which is when the pixel memory is needed. The first picture is
    // destroyed in between, so the block has to outlive its graphic.
    second->usePool(&pool);
    first.reset();
    second->decode();
    EXPECT_EQ(second->image().constBits(), pixels);
    // The same address alone would also fit a decode that wrote nothing, so the contents are
    // checked against a copy taken earlier.
    EXPECT_EQ(differingPixels(second->image(), expected), 0u);
}

TEST(JpegPixelMemory, MuchLargerMemoryIsNotKept)
{
    // At three bytes a pixel this picture takes 196608 bytes and the small one 768, so reusing the
    // block would tie up 256 times the memory needed.
    Encoding big;
    big.width = 256;
    big.height = 256;
    big.sample = [](int, int) { return std::vector<std::uint8_t>{1, 2, 3}; };
    auto first = loadJpeg(encodeJpeg(big));
    first->decode();
    const uchar* pixels = first->image().constBits();

    auto second = loadJpeg(smallJpeg());
    MemoryPool pool;
    pool.give(first->releaseMemory().pixels);
    second->usePool(&pool);
    second->decode();
    EXPECT_NE(second->image().constBits(), pixels);
    EXPECT_EQ(second->image().size(), QSize(16, 16));
}

}  // namespace
}  // namespace vizorel::test
