// A progressive file's rows in view, decoded first by a decompression of their own, against the
// sequential decode pixel for pixel: every subsampling, sizes not a multiple of the unit, views at
// the edges, turned photos, block smoothing, damaged files and a stop.

#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/band_pool.h"
#include "picture/jpeg_decoding.h"
#include "picture/progressive_view_first.h"
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vizorel::test {
namespace {

// Encodes synthetic progressive JPEGs in memory and decodes each without a pool for a reference,
// then again with a pool and a view, comparing pixels and failure text. As both ways must give the
// same picture, the pool's job counts are what tells whether the rows in view were really decoded
// ahead. Two tests run the decode on a thread of its own and poll its count of ready rows
// meanwhile. The last two check the row arithmetic and the marker search directly, with neither a
// decode nor a pool.
struct Decoded {
    QImage image;
    std::string failure;
};

// The viewer's decode of `bytes`: the sequential way without a pool, else with `pool` and `view`.
Decoded decode(const Bytes& bytes, BandPool* pool = nullptr, QRect view = {})
{
    // The decoding takes its block by move, so every call fills a fresh one and `bytes` stays
    // usable for the next decode.
    MemoryBlock file = MemoryBlock::allocate(bytes.size());
    std::memcpy(file.data(), bytes.data(), bytes.size());
    JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock());
    if (pool)
        decoding.useBands(pool, BandPriority::Shown);
    // The pool, the view and the callback are all set before run(). The reference passes here too,
    // with an empty view and no callback.
    decoding.showFirst(view, {});
    decoding.run();
    JpegDecoding::Result result = decoding.takeResult();
    Decoded decoded;
    // A null image stays null, so that callers can compare whether there was a picture at all.
    // QImage::copy() is deep, so the pixels outlive the decoding destroyed on return.
    if (!result.image.isNull())
        decoded.image = result.image.copy();
    if (result.failure) {
        // An exception_ptr can only be read by rethrowing it. Anything but a Failure becomes "?",
        // which still differs from the empty text of a decode without failure.
        try {
            std::rethrow_exception(result.failure);
        } catch (const Failure& f) {
            decoded.failure = f.message();
        } catch (...) {
            decoded.failure = "?";
        }
    }
    return decoded;
}

// Large enough that the whole decode's scans take longer than the pool takes to begin a job.
struct Photo {
    // The cases fill these fields by position, as in {902, 1200, 2, 1}, so their order matters.
    // With 2 by 2 luma sampling a unit is 16 pixels square, and the default size leaves part units
    // at both edges: 901 = 56 * 16 + 5 and 1203 = 75 * 16 + 3.
    int width = 901;
    int height = 1203;
    int lumaH = 2;
    int lumaV = 2;
    int orientation = 1;
    Encoding::Space space = Encoding::Space::Rgb;
    bool coarseLuma = false;
    int restartUnits = 0;
};

Bytes progressive(const Photo& p)
{
    Encoding e;
    e.width = p.width;
    e.height = p.height;
    e.progressive = true;
    e.coarseLuma = p.coarseLuma;
    e.space = p.space;
    e.quality = 85;
    e.restartUnits = p.restartUnits;
    // A grey picture has a single component, so the luma factors are left as Encoding sets them.
    if (p.space != Encoding::Space::Grey) {
        e.lumaH = p.lumaH;
        e.lumaV = p.lumaV;
    }
    // Exif data stands in an APP1 marker, hence JPEG_APP0 + 1. An upright photo gets no such
    // marker.
    if (p.orientation != 1)
        e.markers = {{JPEG_APP0 + 1, exifOrientationPayload(p.orientation, false)}};
    e.sample = [space = p.space](int x, int y) {
        // A slope that wraps at 256 plus a scatter of 0 to 36, computed from the position alone so
        // that every encoding of a Photo has the same pixels. At x = 1, y = 0, k = 0 it gives 3 +
        // 7919 % 37 = 3 + 1 = 4.
        const auto v = [&](int k) { return static_cast<std::uint8_t>((x * (3 + k) + y * (5 - k) + ((x * 7919 + y * 104729 + k) % 37)) & 0xFF); };
        if (space == Encoding::Space::Grey)
            return std::vector<std::uint8_t>{v(0)};
        if (space == Encoding::Space::Rgb)
            return std::vector<std::uint8_t>{v(0), v(1), v(2)};
        return std::vector<std::uint8_t>{v(0), v(1), v(2), v(3)};
    };
    return encodeJpeg(e);
}

class ProgressiveViewFirst : public testing::Test {
protected:
    void SetUp() override
    {
        if (BandPool::defaultThreadCount() < 2)
            GTEST_SKIP() << "one core: a progressive file decodes the sequential way";
    }
    // Whether the decodes since `before` gave the pool a job; one that was taken back before it
    // began (a small picture's scans may all be read first) still ends, at once.
    bool gaveAJob(std::size_t before) const
    {
        // The decode may return before its job has ended, so this waits until one has finished or
        // is queued. The deadline turns a job that never comes into a failed expectation instead
        // of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pool_.finished() == before && pool_.waiting() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return pool_.finished() + pool_.waiting() > before;
    }

    // GoogleTest builds the fixture anew for each test, so the counts start afresh there but add
    // up over the cases within one test. The pool also outlives the decodings, which are locals of
    // the test body.
    BandPool pool_{2};
};

TEST_F(ProgressiveViewFirst, GivesExactlyTheSequentialDecodesPixels)
{
    struct Case {
        const char* what;
        Photo photo;
        QRect view;  // in the picture as shown
        bool ahead;  // the rows in view are few enough to come first
    };
    // What counts is how many stored rows the view needs from the top. Half turned, shown rows
    // 1173 to 1202 are the first 30 stored ones; with orientation 6 the rightmost 25 columns are
    // the first 25 stored rows, while a strip along the top crosses all 1203.
    const Case cases[] = {
        {"4:2:0, 37 rows", {}, {0, 0, 901, 37}, true},
        {"4:2:0, rows ending on a unit row", {}, {0, 0, 901, 32}, true},
        {"4:2:2, rows ending on a unit row", {902, 1200, 2, 1}, {0, 0, 902, 48}, true},
        {"4:4:4", {855, 1133, 1, 1}, {0, 0, 855, 21}, true},
        {"4:4:0", {857, 1150, 1, 2}, {0, 0, 857, 33}, true},
        {"one row", {}, {0, 0, 901, 1}, true},
        {"part of the rows' columns", {}, {100, 10, 17, 30}, true},
        {"a view larger than the picture", {}, {-40, -40, 5000, 100}, true},
        {"the default window's top rows", {900, 1500, 2, 2}, {}, true},
        {"block smoothing", {.coarseLuma = true}, {0, 0, 901, 40}, true},
        {"restart markers", {.restartUnits = 5}, {0, 0, 901, 40}, true},
        {"CMYK", {.lumaH = 1, .lumaV = 1, .space = Encoding::Space::Cmyk}, {0, 0, 901, 40}, true},
        {"half turned, the view at the bottom", {.orientation = 3}, {0, 1173, 901, 30}, true},
        {"a quarter turned, the view at the right", {.orientation = 6}, {1178, 0, 25, 901}, true},
        {"a quarter turned, the view the last column", {.orientation = 6}, {1202, 0, 1, 901}, true},
        {"a quarter turned, the view at the top", {.orientation = 6}, {0, 0, 1203, 60}, false},
        {"the view low in the picture", {}, {0, 900, 901, 30}, false},
        {"one column", {}, {450, 0, 1, 1203}, false},
        {"greyscale, decoded to a palette", {.space = Encoding::Space::Grey}, {0, 0, 901, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = progressive(c.photo);
        const Decoded reference = decode(bytes);
        // Two decodes that failed alike would otherwise prove nothing about the pixels.
        ASSERT_FALSE(reference.image.isNull());
        // The count goes on rising from case to case, so each takes its own starting value, after
        // the reference decode, which uses no pool.
        const std::size_t before = pool_.finished();
        const Decoded shown = decode(bytes, &pool_, c.view);
        if (c.ahead)
            EXPECT_TRUE(gaveAJob(before));
        else
            EXPECT_EQ(pool_.finished() + pool_.waiting(), before);
        EXPECT_EQ(differingPixels(shown.image, reference.image), 0u);
        EXPECT_EQ(shown.failure, reference.failure);
    }
}

// The offsets of the file's scan headers; inside entropy-coded data 0xFF is never followed by 0xDA.
std::vector<std::size_t> scanHeaders(const Bytes& bytes)
{
    std::vector<std::size_t> at;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // file.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA)
            at.push_back(i);
    return at;
}

TEST_F(ProgressiveViewFirst, ADamagedFileShowsTheSequentialDecodesPictureAndMessage)
{
    const Bytes file = progressive({});
    const std::vector<std::size_t> scans = scanHeaders(file);
    ASSERT_GE(scans.size(), 5u);
    const auto cutAt = [&](std::size_t size) { return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)); };
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes b = file;
        b.at(at) = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* failure;  // what the sequential decode says
    };
    // A scan header is 0xFF 0xDA, two length bytes, a component count, then two bytes per
    // component. Offset 5 is thus the first component's id, and offset 7 in a scan of one
    // component is the start of its spectral selection, where 70 lies past the last coefficient,
    // 63. Offset 30 is beyond such a header, in the coded data.
    const Case cases[] = {
        {"cut in the first scan", cutAt(scans[0] + 200), ""},
        {"cut in a later scan", cutAt(scans[4] + 100), ""},
        {"data damaged in the rows in view", changed(scans[1] + 30, 0x5A), ""},
        {"a later scan naming no component of the frame", changed(scans[5] + 5, 0x77), "JPEG error #5"},
        {"a later scan's spectral selection out of range", changed(scans.back() + 7, 70), "JPEG error #16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded reference = decode(c.bytes);
        // Pins the message itself, so that the two decodes cannot agree on some other failure
        // unnoticed.
        EXPECT_EQ(reference.failure, c.failure);
        const Decoded shown = decode(c.bytes, &pool_, {0, 0, 901, 40});
        EXPECT_EQ(shown.failure, reference.failure);
        EXPECT_EQ(shown.image.isNull(), reference.image.isNull());
        EXPECT_EQ(differingPixels(shown.image, reference.image), 0u);
    }
}

// A decode on a thread of its own, watched from here: the rows it gives as final while it runs.
TEST_F(ProgressiveViewFirst, TheRowsGivenAsFinalBeforeTheEndAreFinal)
{
    const Bytes bytes = progressive({1200, 1600, 2, 2});
    const QImage reference = decode(bytes).image;
    MemoryBlock file = MemoryBlock::allocate(bytes.size());
    std::memcpy(file.data(), bytes.data(), bytes.size());
    JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock());
    decoding.useBands(&pool_, BandPriority::Shown);
    std::atomic<bool> ended{false};
    std::atomic<int> told{0};
    std::atomic<int> rowsWhenTold{0};
    // Both values are atomic so the callback may run on another thread than the one reading them.
    // The row count is stored before the call is counted.
    decoding.showFirst({0, 0, 1200, 100}, [&] {
        rowsWhenTold.store(decoding.rowsReady());
        told.fetch_add(1);
    });
    std::thread worker([&] {
        decoding.run();
        ended.store(true);
    });
    int seen = 0;
    while (!ended.load()) {
        const int rows = decoding.rowsReady();
        // Only rows new since the last look are compared: a step from 100 to 400 checks rows 100
        // to 399. The full height is left to the comparison after the join.
        if (rows > seen && rows < reference.height()) {
            // The image may still be being written below `rows`, so nothing past that count is
            // read. constScanLine() never detaches the image, and three bytes a pixel leave any
            // padding at the end of a line out of the comparison.
            const QImage& image = decoding.rowsSoFar();
            for (int y = seen; y < rows; ++y)
                ASSERT_EQ(std::memcmp(image.constScanLine(y), reference.constScanLine(y), static_cast<std::size_t>(reference.width()) * 3), 0)
                    << "row " << y;
            seen = rows;
        }
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_GE(seen, 100) << "no rows in view were final before the whole";
    EXPECT_EQ(told.load(), 1) << "the owner is told once that the rows in view are final";
    EXPECT_GE(rowsWhenTold.load(), 100);
    // The result is taken only after the join, when run() has returned.
    EXPECT_EQ(differingPixels(decoding.takeResult().image, reference), 0u);
}

TEST_F(ProgressiveViewFirst, AStopEndsTheDecodeWithNothingToShow)
{
    const Bytes bytes = progressive({1200, 1600, 2, 2});
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "stopped before it began" : "stopped once the rows in view were final");
        MemoryBlock file = MemoryBlock::allocate(bytes.size());
        std::memcpy(file.data(), bytes.data(), bytes.size());
        // Declared before the decoding, which holds its address, and so destroyed after it.
        std::atomic<bool> stop{atOnce};
        JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock(), &stop);
        decoding.useBands(&pool_, BandPriority::Shown);
        decoding.showFirst({0, 0, 1200, 100}, {});
        std::thread worker([&] { decoding.run(); });
        while (!atOnce && decoding.rowsReady() < 100)
            std::this_thread::yield();
        // Changes nothing in the first case, where the flag was set from the start.
        stop.store(true);
        worker.join();
        const JpegDecoding::Result result = decoding.takeResult();
        // A stop is no failure, and it leaves no partial picture either, even though 100 rows were
        // already final in the second case.
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(result.failure);
    }
}

TEST(ProgressiveViewFirstRows, TheStoredRowsHoldingAViewAreThoseItShows)
{
    // Unequal sides make a mix-up of width and height show. The view {4, 0, 1, 7} reaches the full
    // height only of a picture turned on its side.
    constexpr int width = 7, height = 5;
    const QRect views[] = {{0, 0, 2, 1}, {3, 1, 2, 2}, {6, 4, 1, 1}, {0, 3, 5, 2}, {4, 0, 1, 7}};
    for (int o = 1; o <= 8; ++o) {
        const auto orientation = static_cast<Orientation>(o);
        for (const QRect& view : views) {
            SCOPED_TRACE(std::to_string(o) + ": " + std::to_string(view.x()) + "," + std::to_string(view.y()));
            // The lowest stored row with a pixel in the view, as the placement puts it.
            int lowest = -1;
            // Rows are visited in ascending order, so the last hit stays. For the view {3, 1, 2,
            // 2} on an unturned picture that is row 2, and 3 rows are needed to hold it.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const ShownPlace p = shownPlace(orientation, width, height, x, y);
                    if (view.contains(p.x, p.y))
                        lowest = y;
                }
            const bool columns = turnsRowsIntoColumns(orientation);
            const QRect shown(0, 0, columns ? height : width, columns ? width : height);
            // A view may miss the turned picture: {6, 4, 1, 1} lies inside 7 by 5 but outside 5 by
            // 7.
            if (!shown.intersects(view))
                continue;
            EXPECT_EQ(storedRowsHolding(orientation, width, height, view), lowest + 1);
        }
    }
    // An empty view stands for the default window's height, whereas one wholly beside the picture,
    // at x = 20 of a width of 10, needs no rows.
    EXPECT_EQ(storedRowsHolding(Orientation::AsStored, 10, 1000, {}), defaultViewHeight);
    EXPECT_EQ(storedRowsHolding(Orientation::AsStored, 10, 1000, {20, 0, 5, 5}), 0);
}

TEST(ProgressiveViewFirstRows, TheNextMarkerIsOneThatEndsEntropyCodedData)
{
    struct Case {
        const char* what;
        std::vector<JOCTET> bytes;
        // The offset of the 0xFF directly before the code, or the size of the data when there is
        // no such marker.
        std::size_t marker;
    };
    // A stuffed zero and the restart codes 0xD0 to 0xD7 belong to the coded data and are passed
    // over. Of several fill bytes the last counts, at offset 3 here, and a 0xFF with no byte after
    // it is no marker.
    const Case cases[] = {
        {"none", {0x12, 0x34}, 2},
        {"a stuffed zero, then a scan", {0xFF, 0x00, 0x01, 0xFF, 0xDA}, 3},
        {"restart markers", {0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0xD9}, 4},
        {"fill bytes before the code", {0x01, 0xFF, 0xFF, 0xFF, 0xC4}, 3},
        {"0xFF last", {0x01, 0xFF}, 2},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nextMarker(c.bytes.data(), c.bytes.size()), c.marker);
    }
}

}  // namespace
}  // namespace vizorel::test
