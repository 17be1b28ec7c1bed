// The band decode against the sequential one, pixel for pixel: files made here in every
// subsampling and restart interval, and the corpus given restart markers by jpegtran (which keeps
// the coefficients). Then what it refuses, how it stops, and what it tells as final.

#include "bench/jpeg_photo.h"
#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/band_pool.h"
#include "picture/jpeg_bands.h"
#include "picture/jpeg_decoding.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace vizorel::test {
namespace {

using Refusal = JpegBandRefusal;

// The viewer's sequential decode: its picture, copied out of its memory, and the bytes between its
// rows there, which the bands' rows must match.
struct SequentialDecode {
    // A deep copy, because the image the decoder hands back lies in the decoder's memory, and that
    // ends with the helper that ran it.
    QImage image;
    // Read from the decoder's own image and not from the copy, as a copied QImage lays out its
    // rows for itself.
    std::size_t rowBytes = 0;
};

// Any failure comes back as a null image with rowBytes 0. Callers that need a picture must test
// for that before they compare, as expectSameAsSequential does.
SequentialDecode sequentialDecoding(const Bytes& bytes, JpegOutput output)
{
    // The decoder takes its file by move and owns it from then on, so it gets a copy. The caller's
    // bytes stay whole for the band decode of the same file.
    MemoryBlock file = MemoryBlock::allocate(bytes.size());
    std::memcpy(file.data(), bytes.data(), bytes.size());
    JpegDecoding decoding(std::move(file), bytes.size(), output, MemoryBlock());
    decoding.run();
    JpegDecoding::Result result = decoding.takeResult();
    // A null image counts as a failure even when no failure is reported, so no caller compares
    // against an empty picture by mistake.
    if (result.failure || result.image.isNull())
        return {};
    // The stride is taken in the same expression as the copy, while `result` still holds the
    // decoder's image.
    return {result.image.copy(), static_cast<std::size_t>(result.image.bytesPerLine())};
}

// For tests that compare pixels but not the stride. The image is null if the decode failed, as
// with sequentialDecoding.
QImage sequentialDecode(const Bytes& bytes, JpegOutput output = JpegOutput::TrueColour)
{
    return sequentialDecoding(bytes, output).image;
}

// `pixels` holds the rows at the bands' own stride, and `published` the areas in the order in
// which they were told final. The outcome starts as Refused, so a result that was never filled in
// cannot pass for a decoded one.
struct BandResult {
    JpegBandOutcome outcome = JpegBandOutcome::Refused;
    std::vector<std::uint8_t> pixels;
    std::vector<QRect> published;
};

// The settings of one run. The defaults mean no view, no stop flag and a band height left to the
// decoder. The flag is borrowed and must outlive the decode.
struct BandRun {
    int unitRowsPerBand = 0;
    int firstRowInView = 0;
    int rowsInView = 0;
    const std::atomic<bool>* stop = nullptr;
    // Called with bandDecode's lock held, so a test may add to a plain int in it. It sees the
    // whole pixel buffer, but only the rows of the given area are sure to be finished.
    std::function<void(const QRect&, const std::vector<std::uint8_t>&)> onPublish = nullptr;
};

// Runs one decode into a fresh buffer of height times stride and records what was told on the way.
// The publish callback refers to locals of this function, so decode must not call it after it has
// returned.
BandResult bandDecode(const JpegBands& bands, BandPool& pool, const BandRun& run = {})
{
    BandResult result;
    // Filled with a value no decode writes everywhere, so that a row left out shows.
    result.pixels.assign(bands.rowBytes() * static_cast<std::size_t>(bands.height()), 0xA5);
    // Bands end on different pool threads, and each tells its rows from there. The lock keeps the
    // list and the test's own counters whole.
    std::mutex mutex;
    JpegBandTarget target;
    // A raw pointer into the vector, so the vector must not be resized until decode has returned.
    target.pixels = result.pixels.data();
    target.bytes = result.pixels.size();
    target.stop = run.stop;
    target.firstRowInView = run.firstRowInView;
    target.rowsInView = run.rowsInView;
    target.publish = [&](const QRect& area) {
        const std::lock_guard lock(mutex);
        result.published.push_back(area);
        if (run.onPublish)
            run.onPublish(area, result.pixels);
    };
    // A band height of 0 lets the decoder choose by the number of threads; a pool of one thread
    // then gives a single band.
    result.outcome = bands.decode(target, pool, run.unitRowsPerBand);
    return result;
}

// The rows of `area` in the band decode's pixels that differ from the reference's.
int differingRows(const QImage& reference, const std::vector<std::uint8_t>& pixels, std::size_t rowBytes, QRect area = {})
{
    // A default QRect is null and stands for the whole picture.
    if (area.isNull())
        area = reference.rect();
    int rows = 0;
    // Only pixel bytes are compared, never the padding at a row's end, whose content means
    // nothing. A row 30 pixels wide at 24 bits has 90 such bytes, though rows start 92 bytes
    // apart.
    const auto length = static_cast<std::size_t>(reference.width() * reference.depth() / 8);
    // QRect::bottom() is the last row inside the area, not the one after it, hence the `<=`. For
    // top 96 and height 32 the loop ends with row 127.
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (std::memcmp(reference.constScanLine(y), pixels.data() + static_cast<std::size_t>(y) * rowBytes, length) != 0)
            ++rows;
    return rows;
}

// Where a file without restart markers has its unit index: walked whole first in `chunks`
// chunks, or walked by the decode beside its bands, the rows in view first.
struct IndexWalk {
    // When set, prepare is not called before the decode, and `chunks` is not looked at.
    bool beside = false;
    // Handed to prepare as it is. With 0 the number of chunks is left to prepare.
    int chunks = 0;
    int firstRowInView = 0;
    int rowsInView = 0;
};

// The comparison most tests here rest on: both decoders get the same bytes, and shape, format,
// stride, palette and then pixels must agree. An ASSERT in here leaves this helper alone, so a
// caller's loop goes on to its next case.
void expectSameAsSequential(const Bytes& bytes, BandPool& pool, int unitRowsPerBand, JpegOutput output = JpegOutput::TrueColour,
                            IndexWalk index = {})
{
    const SequentialDecode sequential = sequentialDecoding(bytes, output);
    const QImage& reference = sequential.image;
    ASSERT_FALSE(reference.isNull());
    Refusal refusal = Refusal::None;
    // The refusal is printed as a number, the position of the reason in the enum, because the enum
    // has no printer here.
    auto bands = JpegBands::plan(bytes, output, &refusal);
    ASSERT_TRUE(bands) << "refused: " << static_cast<int>(refusal);
    // Files with restart markers come this way as well, so prepare has to succeed for them too.
    if (!index.beside) {
        ASSERT_TRUE(bands->prepare(&pool, BandPriority::Shown, &refusal, index.chunks)) << "index refused: " << static_cast<int>(refusal);
    }
    // These checks come before the pixels because differingRows takes width and depth from the
    // reference but steps through the buffer by the bands' stride. With a different shape it would
    // compare unrelated bytes or read past the end of the buffer.
    ASSERT_EQ(QSize(bands->width(), bands->height()), reference.size());
    ASSERT_EQ(bands->format(), reference.format());
    ASSERT_EQ(bands->rowBytes(), sequential.rowBytes);
    // For indexed pictures equal pixels are not enough, as the same index under another palette is
    // another colour.
    ASSERT_EQ(bands->palette(), reference.colorTable());
    const BandResult result =
        bandDecode(*bands, pool, {.unitRowsPerBand = unitRowsPerBand, .firstRowInView = index.firstRowInView, .rowsInView = index.rowsInView});
    ASSERT_EQ(result.outcome, JpegBandOutcome::Decoded);
    EXPECT_EQ(differingRows(reference, result.pixels, bands->rowBytes()), 0);
}

class JpegBandDecode : public ::testing::Test {
protected:
    // Three threads, so bands really run side by side and may end in any order. Each test gets a
    // pool of its own, as the fixture is made anew for it.
    BandPool pool_{3};
};

// Every sampling is crossed with every size, interval and band height. Errors at the edges of a
// unit, an interval or a band show up only in certain combinations, so none is taken to stand for
// the others.
TEST_F(JpegBandDecode, EveryPixelIsTheSequentialDecodesInEverySubsamplingAndInterval)
{
    struct Sampling {
        const char* name;
        // Luma factors: a unit covers 8h by 8v pixels, so 2 and 2 give units of 16 by 16.
        int h, v;
    };
    const Sampling samplings[] = {{"4:4:4", 1, 1}, {"4:2:2", 2, 1}, {"4:2:0", 2, 2}, {"4:4:0", 1, 2}, {"4:1:1", 4, 1}};
    // Not multiples of any unit, one unit, a picture of one row, and one just past a whole unit.
    const QSize sizes[] = {{1, 1}, {16, 16}, {37, 50}, {70, 9}, {33, 97}};
    int cases = 0;
    for (const Sampling& sampling : samplings)
        for (const QSize size : sizes) {
            // Rounded up, since a unit partly outside the picture is still coded. Width 37 with h
            // = 2 gives (37 + 15) / 16 = 3 units.
            const int unitsPerRow = (size.width() + 8 * sampling.h - 1) / (8 * sampling.h);
            // Two and three whole unit rows, joined below by every divisor of a row. All of them
            // let an interval begin where a unit row begins. For 3 units a row the set is 1, 3, 6
            // and 9.
            std::set<int> intervals = {2 * unitsPerRow, 3 * unitsPerRow};
            for (int d = 1; d <= unitsPerRow; ++d)
                if (unitsPerRow % d == 0)
                    intervals.insert(d);
            for (const int interval : intervals)
                for (const int rowsPerBand : {0, 1, 2}) {
                    SCOPED_TRACE(testing::Message() << sampling.name << " " << size.width() << " x " << size.height()
                                                    << ", interval " << interval << ", band " << rowsPerBand);
                    expectSameAsSequential(restartJpeg(size.width(), size.height(), sampling.h, sampling.v, interval),
                                           pool_, rowsPerBand);
                    ++cases;
                }
        }
    // Guards against loops that run dry and pass without testing anything. The least they can give
    // is 25 pictures times 3 intervals times 3 band heights, 225 cases.
    EXPECT_GT(cases, 100);
}

// A photo as a camera tags it: turned by its EXIF orientation, in Adobe RGB, or both. The bands
// place their rows as the sequential decode does: turned, and in the screen's colours.
TEST_F(JpegBandDecode, EveryPixelOfATurnedOrConvertedPhotoIsTheSequentialDecodes)
{
    // Made once and used for each tagged form, as every one of them carries the same profile.
    const Bytes adobe = bench::adobeRgbProfile();
    struct Form {
        const char* what;
        int width, height, lumaH, lumaV;
        bool tagged;
    };
    // Sizes around the placement's tile, vector step and batch, a unit row or two an interval.
    const Form forms[] = {{"4:2:0", 70, 37, 2, 2, false}, {"4:4:4 tall", 33, 97, 1, 1, false},
                          {"4:2:0 Adobe RGB", 129, 66, 2, 2, true}, {"4:2:2 Adobe RGB", 17, 65, 2, 1, true}};
    // EXIF knows eight orientations, and those from 5 to 8 exchange width and height. The forms
    // are not square, so a mix-up of the two cannot go unseen.
    for (const Form& form : forms)
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (const int rowsPerBand : {0, 1}) {
                SCOPED_TRACE(testing::Message() << form.what << ", orientation " << orientation << ", band " << rowsPerBand);
                // 0xE1 is the APP1 marker, where EXIF data sits, and 0xE2 below is APP2, where an
                // ICC profile sits.
                std::vector<std::pair<int, Bytes>> markers = {{0xE1, exifOrientationPayload(orientation, orientation % 2 == 0)}};
                if (form.tagged)
                    markers.emplace_back(0xE2, iccProfilePayload(adobe));
                const int unitsPerRow = (form.width + 8 * form.lumaH - 1) / (8 * form.lumaH);
                // With a band height of 1 the interval spans two unit rows, so the bands have to
                // grow to two rows. At width 70 in 4:2:0 a row is 5 units, and the intervals are 5
                // and 10.
                const Bytes bytes = restartJpeg(form.width, form.height, form.lumaH, form.lumaV, unitsPerRow * (rowsPerBand + 1), markers);
                expectSameAsSequential(bytes, pool_, rowsPerBand);
                // What is published are the stored rows, each once.
                const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
                ASSERT_TRUE(bands);
                EXPECT_EQ(bands->orientation(), static_cast<Orientation>(orientation));
                // Decoded once more, because expectSameAsSequential keeps its list of published
                // areas to itself.
                const BandResult result = bandDecode(*bands, pool_, {.unitRowsPerBand = rowsPerBand});
                int rows = 0;
                for (const QRect& area : result.published) {
                    // The width is the stored one even for orientations that lay the picture on
                    // its side. Whoever receives these areas has to turn them before using them as
                    // places in the finished picture.
                    EXPECT_EQ(area.width(), form.width);
                    rows += area.height();
                }
                EXPECT_EQ(rows, form.height);
            }
}

// The same picture is planned with and without the orientation tag, so the refusal can come from
// nothing but the turn.
TEST_F(JpegBandDecode, AGreyscalePhotoToBeTurnedIsLeftToTheSequentialDecode)
{
    Encoding e;
    e.width = 40;
    e.height = 24;
    e.space = Encoding::Space::Grey;
    e.restartUnits = 5;
    // At most 39 * 5 + 23 = 218, so no value wraps round in the byte.
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 5 + y)}; };
    ASSERT_TRUE(JpegBands::plan(encodeJpeg(e), JpegOutput::TrueColour));
    e.markers = {{0xE1, exifOrientationPayload(6, false)}};
    Refusal refusal = Refusal::None;
    EXPECT_FALSE(JpegBands::plan(encodeJpeg(e), JpegOutput::TrueColour, &refusal));
    EXPECT_EQ(refusal, Refusal::OutputNotSupported);
}

// A grey test picture. Its units are 8 pixels wide, so `restartUnits` equal to a row's units gives
// an interval a row, and 0 leaves the markers out.
Bytes greyJpeg(int width, int height, int restartUnits)
{
    Encoding e;
    e.width = width;
    e.height = height;
    e.space = Encoding::Space::Grey;
    e.restartUnits = restartUnits;
    e.quality = 85;
    e.sample = [width](int x, int y) {
        // Every value from black to white, and noise, so that the dither's error never rests.
        const std::uint32_t h = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
        // The ramp is lifted by 0 to 7, the top three bits of the hash. Near the right edge the
        // sum can pass 255 and wrap to almost black, 255 + 7 giving 6, which adds hard jumps. The
        // std::max keeps a picture one pixel wide from dividing by zero.
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>((x * 255) / std::max(width - 1, 1) + (h >> 29))};
    };
    return encodeJpeg(e);
}

// Greyscale is accepted for an 8-bit display as well, where colour is refused, so both outputs are
// compared here. The pixels are palette indexes, and the palette is compared along with them.
TEST_F(JpegBandDecode, GreyscaleIsDitheredToTheSequentialDecodesIndexes)
{
    const QSize sizes[] = {{1, 1}, {9, 17}, {64, 40}, {255, 33}};
    for (const QSize size : sizes) {
        // Without subsampling a unit is 8 pixels wide: 9 pixels make 2 units and 255 make 32.
        const int unitsPerRow = (size.width() + 7) / 8;
        std::set<int> intervals = {2 * unitsPerRow};
        for (int d = 1; d <= unitsPerRow; ++d)
            if (unitsPerRow % d == 0)
                intervals.insert(d);
        for (const int interval : intervals)
            for (const int rowsPerBand : {0, 1, 3})
                for (const JpegOutput output : {JpegOutput::TrueColour, JpegOutput::EightBit}) {
                    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << ", interval " << interval
                                                    << ", band " << rowsPerBand << (output == JpegOutput::EightBit ? ", 8-bit display" : ""));
                    expectSameAsSequential(greyJpeg(size.width(), size.height(), interval), pool_, rowsPerBand, output);
                }
    }
}

// Blocks of black and white at quality 100: DC differences of the largest sizes.
Bytes extremeDcJpeg(int width, int height)
{
    Encoding e;
    e.width = width;
    e.height = height;
    e.quality = 100;
    // With chroma at full resolution the jump between red and green is not averaged away, so the
    // chroma differences are large too.
    e.fullChroma = true;
    e.sample = [](int x, int y) {
        // The squares match the 8 by 8 blocks, so each block is flat and its neighbour on either
        // side is the opposite: (255, 0, 128), then (0, 255, 128). All of the change therefore
        // lands in the DC values.
        const bool white = ((x / 8) + (y / 8)) % 2 == 0;
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(white ? 255 : 0), static_cast<std::uint8_t>(white ? 0 : 255), 128};
    };
    return encodeJpeg(e);
}

// Grey at the top to white at the bottom in small steps, with tables made for the picture: a row's
// first DC value is large, yet no difference is, so the table may hold no code for its size.
Bytes smoothGradientJpeg(int width, int height, Encoding::Space space)
{
    // Used with pictures without restart markers, where the DC prediction runs on from one unit
    // row into the next. A band that starts in the middle lacks that running value, and these
    // pictures make the lack matter.
    Encoding e;
    e.width = width;
    e.height = height;
    e.quality = 100;
    e.space = space;
    // Tables made for the picture hold codes just for the sizes that occur in it. The general
    // tables would have a code for every size, and the case would vanish.
    e.optimizeCoding = true;
    e.sample = [height, space](int, int y) {
        // x plays no part, so each row is flat. With a height of 400 the value climbs from 128 at
        // row 0 to 255 at row 399, one step in about three rows.
        const auto v = static_cast<std::uint8_t>(128 + y * 127 / std::max(height - 1, 1));
        return space == Encoding::Space::Grey ? std::vector<std::uint8_t>{v} : std::vector<std::uint8_t>{v, v, v};
    };
    return encodeJpeg(e);
}

// Busy content with tables made for it, so code lengths differ from those of the usual tables and
// the unit walk has to read them from the file.
Bytes optimisedJpeg(int width, int height, int lumaH, int lumaV)
{
    Encoding e;
    e.width = width;
    e.height = height;
    e.lumaH = lumaH;
    e.lumaV = lumaV;
    e.optimizeCoding = true;
    e.quality = 80;
    e.sample = [](int x, int y) {
        // The shift folds the high bits into the low ones, as `h & 15` below takes the low bits
        // and `h >> 24` the high ones. Red and green also wrap, red first at x = 85 or a little
        // before, which gives sharp edges.
        std::uint32_t h = static_cast<std::uint32_t>(x) * 2246822519u ^ static_cast<std::uint32_t>(y) * 3266489917u;
        h ^= h >> 15;
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 3 + (h & 15)), static_cast<std::uint8_t>(y * 2),
                                         static_cast<std::uint8_t>(h >> 24)};
    };
    return encodeJpeg(e);
}

// Nothing in these files says where a unit row begins, so the index has to be found by walking the
// coded data. Each file is tried with an index made beforehand, then with one made while the bands
// run.
TEST_F(JpegBandDecode, WithoutRestartMarkersEveryPixelIsTheSequentialDecodes)
{
    struct Case {
        std::string what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    const struct {
        const char* name;
        int h, v;
    } samplings[] = {{"4:4:4", 1, 1}, {"4:2:2", 2, 1}, {"4:2:0", 2, 2}, {"4:4:0", 1, 2}, {"4:1:1", 4, 1}};
    // Not multiples of any unit, one unit, a picture of one row, one just past a whole unit.
    const QSize sizes[] = {{1, 1}, {16, 16}, {37, 50}, {70, 9}, {33, 97}, {260, 150}};
    // An interval of 0 asks restartJpeg for a file without restart markers.
    for (const auto& sampling : samplings)
        for (const QSize size : sizes)
            cases.push_back({std::string(sampling.name) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()),
                             restartJpeg(size.width(), size.height(), sampling.h, sampling.v, 0)});
    cases.push_back({"greyscale", greyJpeg(255, 133, 0)});
    cases.push_back({"greyscale of one unit", greyJpeg(8, 8, 0)});
    cases.push_back({"optimised tables, 4:2:0", optimisedJpeg(203, 170, 2, 2)});
    cases.push_back({"optimised tables, 4:2:2", optimisedJpeg(121, 64, 2, 1)});
    cases.push_back({"DC differences of the largest sizes", extremeDcJpeg(200, 120)});
    cases.push_back({"a table lacking a row's size, colour", smoothGradientJpeg(64, 400, Encoding::Space::Rgb)});
    cases.push_back({"a table lacking a row's size, greyscale", smoothGradientJpeg(24, 300, Encoding::Space::Grey)});
    for (const Case& c : cases)
        for (const int rowsPerBand : {0, 1, 2}) {
            // One chunk is a plain walk from start to end. Five are more than the pool's three
            // threads, and more than the smallest pictures have unit rows.
            for (const int chunks : {1, 2, 5}) {
                SCOPED_TRACE(testing::Message() << c.what << ", index in " << chunks << " chunks, band " << rowsPerBand);
                expectSameAsSequential(c.bytes, pool_, rowsPerBand, JpegOutput::TrueColour, {.chunks = chunks});
            }
            // Walked beside the bands, with no view, the top, a row in the middle, the last row.
            const int height = JpegBands::plan(c.bytes, JpegOutput::TrueColour)->storedHeight();
            // At height 97 the views are none, rows 0 to 31, row 48 and row 96. The std::max keeps
            // the second view from being empty when the picture has a single row.
            for (const auto& [first, rows] : {std::pair{0, 0}, {0, std::max(height / 3, 1)}, {height / 2, 1}, {height - 1, 1}}) {
                SCOPED_TRACE(testing::Message() << c.what << ", index beside the bands, view at " << first << ", band " << rowsPerBand);
                expectSameAsSequential(c.bytes, pool_, rowsPerBand, JpegOutput::TrueColour,
                                       {.beside = true, .firstRowInView = first, .rowsInView = rows});
            }
        }
}

// Asks for a cut at every unit row although the index marks some rows as unfit to begin a band.
// The decode must still succeed, so such a row has to join the band above it.
TEST_F(JpegBandDecode, ABandBeginsAboveARowWhoseDcValuesHaveNoCode)
{
    for (const auto space : {Encoding::Space::Rgb, Encoding::Space::Grey}) {
        const Bytes bytes = smoothGradientJpeg(32, 400, space);
        auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
        ASSERT_TRUE(bands);
        ASSERT_TRUE(bands->prepare(nullptr));
        // A reference into the index that `bands` owns, and there is one only once prepare has
        // succeeded.
        const auto& rows = bands->unitIndex()->rows();
        const auto lacking = std::count_if(rows.begin(), rows.end(), [](const JpegUnitIndex::Row& row) { return !row.cuttable; });
        // If the encoder gave every row a usable code, the rest of the test would pass without
        // touching the case it is for.
        EXPECT_GT(lacking, 0) << "the fixture shows nothing";
        // The scan itself starts at the first row, so a band can begin there whatever the tables
        // hold. Every row that cannot be cut has a row above it to fall back to.
        EXPECT_TRUE(rows.front().cuttable);
        // One unit row a band puts a wanted cut at every row, the unfit ones included.
        const BandResult result = bandDecode(*bands, pool_, {.unitRowsPerBand = 1});
        ASSERT_EQ(result.outcome, JpegBandOutcome::Decoded);
        EXPECT_EQ(differingRows(sequentialDecode(bytes), result.pixels, bands->rowBytes()), 0);
    }
}

TEST_F(JpegBandDecode, GreyscaleRowsAreToldFinalFromTheTopDown)
{
    const Bytes bytes = greyJpeg(40, 83, 5);  // 11 unit rows, an interval a row
    const QImage reference = sequentialDecode(bytes);
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    int wrongWhenTold = 0;
    // The view covers unit rows 7 to 9. For colour those would be handed out first; here the order
    // told must still start at row 0.
    BandRun run{.unitRowsPerBand = 1, .firstRowInView = 60, .rowsInView = 20};
    run.onPublish = [&](const QRect& area, const std::vector<std::uint8_t>& pixels) {
        // Compared at the moment of telling and within the told area alone, because other bands
        // may still be writing elsewhere in the buffer.
        wrongWhenTold += differingRows(reference, pixels, bands->rowBytes(), area);
    };
    const BandResult result = bandDecode(*bands, pool_, run);
    ASSERT_EQ(result.outcome, JpegBandOutcome::Decoded);
    EXPECT_EQ(wrongWhenTold, 0);
    ASSERT_EQ(result.published.size(), 11u);
    for (std::size_t i = 0; i < result.published.size(); ++i)
        EXPECT_EQ(result.published[i].top(), static_cast<int>(i) * 8);
    // The last unit row begins at 80 and holds three rows, 80 to 82. The part of the unit below
    // the picture must not be told.
    EXPECT_EQ(result.published.back().bottom(), 82);
}

TEST_F(JpegBandDecode, OnOneThreadThePictureIsOneBand)
{
    // 64 pixels are 4 units, an interval a row, so the file could be cut into five bands. That
    // there is one comes from the pool's size and not from the file.
    const Bytes bytes = restartJpeg(64, 80, 2, 2, 4);
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    BandPool single(1);
    const BandResult result = bandDecode(*bands, single);
    ASSERT_EQ(result.outcome, JpegBandOutcome::Decoded);
    ASSERT_EQ(result.published.size(), 1u);
    EXPECT_EQ(result.published.front(), QRect(0, 0, 64, 80));
    EXPECT_EQ(differingRows(sequentialDecode(bytes), result.pixels, bands->rowBytes()), 0);
}

TEST_F(JpegBandDecode, TheCorpusWithRestartMarkersDecodesAsTheSequentialDecode)
{
    // A missing tool skips the test, so a machine without it does not report a failure of the
    // decoder.
    if (!run("command -v jpegtran >/dev/null 2>&1"))
        GTEST_SKIP() << "jpegtran (package libjpeg-turbo-progs) is not installed";
    const TempFolder work;
    int accepted = 0;
    int made = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpusPath("jpeg"))) {
        if (entry.path().extension() != ".jpg")
            continue;
        const std::string source = entry.path().string();
        // One marker a unit, one a unit row, one every two unit rows.
        for (const std::string restart : {"1B", "1", "2"}) {
            // The running number keeps files with the same name in different corpus folders from
            // overwriting each other. It also rises for files the tool then rejects, so the
            // numbers may have gaps.
            const std::string out = work.file(std::to_string(made++) + "-" + restart + "-" + entry.path().filename().string());
            if (!run("jpegtran -restart " + restart + " -outfile '" + out + "' '" + source + "' 2>/dev/null"))
                continue;  // 12-bit and lossless files: the 8-bit tool cannot read them either
            SCOPED_TRACE(source + " with -restart " + restart);
            const Bytes bytes = readFile(out);
            for (const int rowsPerBand : {0, 1, 3})
                expectSameAsSequential(bytes, pool_, rowsPerBand);
            // Counts files that were converted and compared, whether or not the comparison held;
            // differences are reported by the helper.
            ++accepted;
        }
    }
    // Without this count, a tool that failed on every file would leave nothing to compare and the
    // test would pass.
    EXPECT_EQ(accepted, 3 * 11) << "ten colour files and a greyscale one, three intervals each";
}

TEST_F(JpegBandDecode, TheCorpusWithoutRestartMarkersDecodesAsTheSequentialDecode)
{
    if (!run("command -v jpegtran >/dev/null 2>&1"))
        GTEST_SKIP() << "jpegtran (package libjpeg-turbo-progs) is not installed";
    const TempFolder work;
    int accepted = 0;
    int made = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpusPath("jpeg"))) {
        if (entry.path().extension() != ".jpg")
            continue;
        const std::string source = entry.path().string();
        // Sequential with the usual tables, and with tables made for the picture.
        for (const std::string options : {"", "-optimize"}) {
            const std::string out = work.file(std::to_string(made++) + "-" + entry.path().filename().string());
            if (!run("jpegtran " + options + " -outfile '" + out + "' '" + source + "' 2>/dev/null"))
                continue;  // 12-bit and lossless files: the 8-bit tool cannot read them either
            SCOPED_TRACE(source + (options.empty() ? "" : " " + options));
            const Bytes bytes = readFile(out);
            for (const int rowsPerBand : {0, 1}) {
                // 0 leaves the number of chunks to prepare, and 3 gives the pool's three threads a
                // chunk each.
                for (const int chunks : {0, 3})
                    expectSameAsSequential(bytes, pool_, rowsPerBand, JpegOutput::TrueColour, {.chunks = chunks});
                // The view, pixel rows 40 to 99, starts below the top, so the walk and the bands
                // in view do not simply begin at the same place.
                expectSameAsSequential(bytes, pool_, rowsPerBand, JpegOutput::TrueColour, {.beside = true, .firstRowInView = 40, .rowsInView = 60});
            }
            ++accepted;
        }
    }
    EXPECT_EQ(accepted, 2 * 11) << "ten colour files and a greyscale one, twice each";
}

// The reason is checked along with the refusal, as a file turned down for another reason would
// otherwise pass too.
TEST_F(JpegBandDecode, RefusesWhatItCannotGiveExactly)
{
    Refusal refusal = Refusal::None;
    const Bytes colour = restartJpeg(32, 32, 2, 2, 1);
    EXPECT_FALSE(JpegBands::plan(colour, JpegOutput::EightBit, &refusal));
    EXPECT_EQ(refusal, Refusal::OutputNotSupported) << "an 8-bit display's palette is made from the whole picture";
    EXPECT_TRUE(JpegBands::plan(colour, JpegOutput::TrueColour, &refusal));
    // The variable still holds the reason of the call before, so this also shows that a plan that
    // succeeds writes None to it.
    EXPECT_EQ(refusal, Refusal::None);

    EXPECT_FALSE(JpegBands::plan(restartJpeg(32, 32, 2, 2, 0), JpegOutput::EightBit, &refusal));
    EXPECT_EQ(refusal, Refusal::OutputNotSupported) << "without restart markers as with them";
}

// Bytes spliced into the middle interval of a file of 6 unit rows, one interval a row.
Bytes withMiddleInterval(const std::function<void(Bytes&, std::size_t begin, std::size_t end)>& change)
{
    // 48 pixels are 3 units of 16 and 96 rows are 6 unit rows, so an interval of 3 units is
    // exactly one row. The damage then stays within one known row.
    Bytes bytes = restartJpeg(48, 96, 2, 2, 3);
    const auto scan = scanJpegEntropy(bytes);
    // The fourth interval, unit row 3, which is pixel rows 48 to 63. It is copied before `change`
    // runs, and its offsets fit the bytes only until the first insertion or removal.
    const JpegEntropyLayout::Interval middle = scan.layout->intervals.at(3);
    change(bytes, middle.begin, middle.end);
    return bytes;
}

// In each case the restart markers stay in place and number, so plan sees a proper file. The
// mismatch shows only when the units of an interval are decoded and its data proves too long or
// too short.
TEST_F(JpegBandDecode, ABandWhoseDataDisagreesRefusesTheWhole)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"bytes after the last unit of an interval", withMiddleInterval([](Bytes& b, std::size_t, std::size_t end) {
             // The extra bytes go in just before the next marker. None is 0xFF, so they cannot be
             // read as a marker themselves.
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), 12, 0x55);
         })},
        {"an interval cut short", withMiddleInterval([](Bytes& b, std::size_t begin, std::size_t end) {
             // The first quarter stays, so the decode starts well and runs out of data partway: of
             // 400 bytes, 100 remain.
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin + (end - begin) / 4), b.begin() + static_cast<std::ptrdiff_t>(end));
         })},
        {"an interval emptied", withMiddleInterval([](Bytes& b, std::size_t begin, std::size_t end) {
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin), b.begin() + static_cast<std::ptrdiff_t>(end));
         })},
    };
    // For the last entry of the loop below, where one thread takes the whole picture and must
    // notice the damage in the middle of its band.
    BandPool single(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bands = JpegBands::plan(c.bytes, JpegOutput::TrueColour);
        ASSERT_TRUE(bands) << "the markers are all there: only a decode can tell";
        // Bands of every row, of two, a few, and on one thread the picture whole.
        for (const int rowsPerBand : {1, 2, 0, -1}) {
            SCOPED_TRACE(rowsPerBand);
            // -1 is a sign within this test alone: it picks the pool of one thread and is passed
            // on as 0.
            const BandResult result = bandDecode(*bands, rowsPerBand < 0 ? single : pool_, {.unitRowsPerBand = std::max(rowsPerBand, 0)});
            // One bad band refuses the whole decode, even if others have told their rows by then.
            // A caller has to be ready to drop rows it was already given.
            EXPECT_EQ(result.outcome, JpegBandOutcome::Refused);
            // Bands that did not meet the damage may have ended first; none holds its rows.
            for (const QRect& area : result.published)
                EXPECT_TRUE(area.bottom() < 48 || area.top() >= 64) << area.top() << " to " << area.bottom();
        }
    }
}

TEST_F(JpegBandDecode, TellsEachRowFinalOnceAndOnlyWhenItIs)
{
    const Bytes bytes = restartJpeg(50, 203, 2, 2, 4);  // 13 unit rows, an interval a row
    const QImage reference = sequentialDecode(bytes);
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    for (const int rowsPerBand : {0, 1, 2, 5}) {
        SCOPED_TRACE(rowsPerBand);
        // Raised from pool threads, but under bandDecode's lock, so a plain int is enough.
        int wrongWhenTold = 0;
        BandRun run{.unitRowsPerBand = rowsPerBand};
        run.onPublish = [&](const QRect& area, const std::vector<std::uint8_t>& pixels) {
            wrongWhenTold += differingRows(reference, pixels, bands->rowBytes(), area);
        };
        const BandResult result = bandDecode(*bands, pool_, run);
        ASSERT_EQ(result.outcome, JpegBandOutcome::Decoded);
        EXPECT_EQ(wrongWhenTold, 0);
        // One count for each pixel row. A row left out ends at 0 and a row told twice at 2, so the
        // check for 1 finds gaps and overlaps alike.
        std::vector<int> told(203, 0);
        for (const QRect& area : result.published) {
            EXPECT_EQ(area.left(), 0);
            EXPECT_EQ(area.width(), 50);
            EXPECT_EQ(area.top() % 16, 0) << "a band begins at a unit row";
            // `at` throws for a row past 202, so a band that tells the padding of its last unit
            // fails the test instead of writing outside the vector.
            for (int y = area.top(); y <= area.bottom(); ++y)
                ++told.at(static_cast<std::size_t>(y));
        }
        EXPECT_TRUE(std::all_of(told.begin(), told.end(), [](int n) { return n == 1; }));
    }
}

TEST_F(JpegBandDecode, TheBandsInViewComeFirst)
{
    const Bytes bytes = restartJpeg(40, 160, 2, 2, 3);  // 10 unit rows
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    // Bands of two unit rows begin at 0, 2, 4, 6 and 8. Those at 6 and 8 touch the view, and the
    // one at 4 lies next to it.
    const auto order = bands->bands(4, 2, 100, 30);  // rows 100 to 129: unit rows 6 to 8
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0].firstRow, 6);
    EXPECT_EQ(order[1].firstRow, 8);
    EXPECT_EQ(order[2].firstRow, 4);  // then by distance
    // One thread takes the bands one after another, so the order told is the order handed out.
    // With more threads a later band could end first.
    BandPool single(1);
    BandRun run{.unitRowsPerBand = 2, .firstRowInView = 100, .rowsInView = 30};
    const BandResult result = bandDecode(*bands, single, run);
    ASSERT_EQ(result.outcome, JpegBandOutcome::Decoded);
    ASSERT_EQ(result.published.size(), 5u);
    // The band at unit row 6 starts at pixel row 6 * 16 = 96 and is 2 * 16 = 32 rows high.
    EXPECT_EQ(result.published[0], QRect(0, 96, 40, 32));
    EXPECT_EQ(result.published[1], QRect(0, 128, 40, 32));
}

// Checks the cutting alone, without a decode. The height of 200 gives 13 unit rows, a number that
// divides evenly among none of the thread counts above one, so rounding has to show.
TEST(JpegBandCut, BandsAreWholeIntervalsCoveringThePictureOnce)
{
    struct Case {
        const char* what;
        int interval;  // units; a row holds 3
        int threads, rowsPerBand;
        std::vector<int> firstRows;
    };
    // Shares are rounded up: 13 rows for 4 threads are 4 each, which leaves a single row for the
    // last band. An interval of 6 units spans two rows, so 3 rows asked for become 4.
    const Case cases[] = {
        {"one thread: one band", 3, 1, 0, {0}},
        {"a band a thread", 3, 2, 0, {0, 7}},  // 13 rows in 2 bands
        {"a band a thread, the last one shorter", 3, 4, 0, {0, 4, 8, 12}},
        {"a row a band", 1, 8, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"bands rounded up to intervals of 2 rows", 6, 8, 3, {0, 4, 8, 12}},
        {"more threads than rows", 3, 64, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bands = JpegBands::plan(restartJpeg(48, 200, 2, 2, c.interval), JpegOutput::TrueColour);
        ASSERT_TRUE(bands);
        // Without a view the bands come from the top down, so the loop can check that each begins
        // where the one before ended.
        const auto cut = bands->bands(c.threads, c.rowsPerBand, 0, 0);
        std::vector<int> firstRows;
        int next = 0;
        for (const auto& band : cut) {
            firstRows.push_back(band.firstRow);
            EXPECT_EQ(band.firstRow, next);
            EXPECT_GT(band.endRow, band.firstRow);
            next = band.endRow;
        }
        // With the adjacency checked in the loop, ending at 13 proves that no row is missing at
        // the bottom.
        EXPECT_EQ(next, 13);
        EXPECT_EQ(firstRows, c.firstRows);
    }
}

// The view is cut first, by the number of threads, and the remaining rows are then shared by the
// same number. Both cuts must still fall on interval bounds, and together they must cover the
// picture once.
TEST(JpegBandCut, TheRowsInViewAreSharedByEveryThreadThenTheRestGoesOutwards)
{
    struct Case {
        const char* what;
        int interval;  // units; a row holds 3
        int threads, firstRowInView, rowsInView;
        std::vector<int> firstRows;  // in the order handed out
    };
    // 13 unit rows of 16 pixel rows; the rows outside the view are shared by the threads again.
    const Case cases[] = {
        {"a row a band in view, then 3 rows a band nearest first", 3, 4, 64, 64, {4, 5, 6, 7, 1, 8, 0, 11}},
        {"bands in view of whole intervals", 6, 4, 64, 64, {4, 6, 0, 8, 12}},
        {"a view partly below the picture", 3, 2, 180, 100, {11, 12, 5, 0}},
        {"a view rows into a unit row", 3, 4, 70, 20, {4, 5, 1, 6, 0, 9, 12}},
        {"a view outside the picture: from the top", 3, 4, 300, 50, {0, 4, 8, 12}},
        {"a view of the whole picture: a band a thread", 3, 4, 0, 208, {0, 4, 8, 12}},
        {"a view at the top: the rest below it", 3, 4, 0, 32, {0, 1, 2, 5, 8, 11}},
        {"one thread: one band", 3, 1, 64, 64, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bands = JpegBands::plan(restartJpeg(48, 200, 2, 2, c.interval), JpegOutput::TrueColour);
        ASSERT_TRUE(bands);
        // A band height of 0, so the thread count and the view alone decide the cut.
        auto cut = bands->bands(c.threads, 0, c.firstRowInView, c.rowsInView);
        std::vector<int> firstRows;
        for (const auto& band : cut)
            firstRows.push_back(band.firstRow);
        EXPECT_EQ(firstRows, c.firstRows);
        // The order handed out is no longer top to bottom, so the bands are sorted before they are
        // checked for gaps. The order itself has been compared just above.
        std::sort(cut.begin(), cut.end(), [](const auto& a, const auto& b) { return a.firstRow < b.firstRow; });
        int next = 0;
        for (const auto& band : cut) {
            EXPECT_EQ(band.firstRow, next);
            EXPECT_GT(band.endRow, band.firstRow);
            next = band.endRow;
        }
        EXPECT_EQ(next, 13);
    }
}

// Two moments are tried: a flag set before the start, when nothing may be told, and one set
// between two bands.
TEST_F(JpegBandDecode, AStopEndsEveryBand)
{
    const Bytes bytes = restartJpeg(64, 320, 2, 2, 4);  // 20 unit rows
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);

    // Must outlive the decode, since the run and the target hold no more than a pointer to it.
    std::atomic<bool> stopAtOnce{true};
    BandRun before{.unitRowsPerBand = 1};
    before.stop = &stopAtOnce;
    const BandResult none = bandDecode(*bands, pool_, before);
    EXPECT_EQ(none.outcome, JpegBandOutcome::Stopped);
    EXPECT_TRUE(none.published.empty());

    // Asked while the first band is told final: on one thread no other band begins.
    std::atomic<bool> stop{false};
    BandRun during{.unitRowsPerBand = 1};
    during.stop = &stop;
    during.onPublish = [&stop](const QRect&, const std::vector<std::uint8_t>&) { stop = true; };
    // With several threads other bands might already be under way when the flag is set, and the
    // number told would not be fixed at one.
    BandPool single(1);
    const BandResult one = bandDecode(*bands, single, during);
    EXPECT_EQ(one.outcome, JpegBandOutcome::Stopped);
    EXPECT_EQ(one.published.size(), 1u);
}

TEST_F(JpegBandDecode, RefusesPixelMemoryTooSmall)
{
    const Bytes bytes = restartJpeg(30, 30, 2, 2, 1);
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    // 30 pixels of 3 bytes are 90, rounded up to the next multiple of four.
    EXPECT_EQ(bands->rowBytes(), 92u) << "rows start on 32-bit boundaries, as the sequential decode's";
    // One byte short of 92 * 30 = 2760. The decoder must go by the size it is given, not assume
    // that the buffer fits the picture.
    std::vector<std::uint8_t> pixels(bands->rowBytes() * 30 - 1);
    JpegBandTarget target;
    target.pixels = pixels.data();
    target.bytes = pixels.size();
    EXPECT_EQ(bands->decode(target, pool_), JpegBandOutcome::Refused);
}

// A gate holds the pool's only thread until the bands of both decodes are queued, so the order
// they run in depends on priority alone and not on which thread was quicker.
TEST_F(JpegBandDecode, APictureDecodedAheadWaitsForTheOneShown)
{
    const Bytes bytes = restartJpeg(48, 64, 2, 2, 3);  // 4 unit rows
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    BandPool single(1);
    std::atomic<bool> gateOpen{false};
    std::atomic<bool> gateBegun{false};
    // The job refers to locals of this test, so the gate must be opened before the test returns,
    // whatever else goes wrong.
    single.post([&gateOpen, &gateBegun] {
        gateBegun = true;
        while (!gateOpen)
            std::this_thread::yield();
    });
    // Until the gate has begun it is a job waiting too, and the counts below would include it.
    while (!gateBegun)
        std::this_thread::yield();
    std::mutex mutex;
    std::vector<std::string> told;
    const auto decodeAs = [&](BandPriority priority, const char* name) {
        // Each decode has its own buffer, as both may be in progress at once. The plan is shared
        // and is only read.
        std::vector<std::uint8_t> pixels(bands->rowBytes() * 64);
        JpegBandTarget target;
        target.pixels = pixels.data();
        target.bytes = pixels.size();
        target.priority = priority;
        target.publish = [&](const QRect&) {
            const std::lock_guard lock(mutex);
            told.push_back(name);
        };
        EXPECT_EQ(bands->decode(target, single, 1), JpegBandOutcome::Decoded);
    };
    // Gives up after ten seconds so that a fault ends in a failed test and not in a hang. The
    // final comparison is for equality, so too many jobs fail as well as too few.
    const auto waitFor = [&single](std::size_t jobs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (single.waiting() < jobs && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return single.waiting() == jobs;
    };
    // The ahead decode's bands are posted first, and wait behind the gate with the shown one's.
    std::thread ahead(decodeAs, BandPriority::Ahead, "ahead");
    // Four bands, one a unit row. Waiting for them before the second thread starts makes sure the
    // picture ahead is first in the queue. The result is kept and not asserted here, because a
    // return now would leave the gate shut and destroy a running thread.
    const bool aheadWaits = waitFor(4);
    std::thread shown(decodeAs, BandPriority::Shown, "shown");
    const bool bothWait = waitFor(8);
    // Opened even if a wait failed, since neither join below could end otherwise.
    gateOpen = true;
    ahead.join();
    shown.join();
    ASSERT_TRUE(aheadWaits);
    ASSERT_TRUE(bothWait);
    // In the order of posting, "ahead" would come first. Its standing last shows that priority
    // outweighs the order of arrival.
    const std::vector<std::string> expected = {"shown", "shown", "shown", "shown", "ahead", "ahead", "ahead", "ahead"};
    EXPECT_EQ(told, expected);
}

// The plan succeeds for this file, so the answer depends on the thread count alone. From two
// threads on the bands are allowed.
TEST(JpegBandPath, OnOneThreadAFileKeepsTheSequentialPath)
{
    const Bytes bytes = restartJpeg(64, 64, 2, 2, 4);
    const auto bands = JpegBands::plan(bytes, JpegOutput::TrueColour);
    ASSERT_TRUE(bands);
    const struct {
        int threads;
        // The answer expected from mayDecodeInBands, not the plan of the same name above.
        bool bands;
    } cases[] = {{1, false}, {2, true}, {8, true}};
    for (const auto& c : cases)
        EXPECT_EQ(mayDecodeInBands(bytes, *bands, c.threads), c.bands) << c.threads << " threads";
}

}  // namespace
}  // namespace vizorel::test
