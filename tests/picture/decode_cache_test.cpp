// The decode cache behind the picture: what it keeps and lets go, the memory it reuses, and files
// that change under a decode. Steady stepping (forward or back, with a rest on each picture) maps
// no fresh memory; a file deleted, cut short or replaced while it decodes never shows what it held
// before; a picture destroyed while its decodes run leaves nothing behind.

#include "picture/decode_test_support.h"
#include "picture/format_table.h"
#include "picture/jpeg_graphic.h"
#include "picture/picture.h"
#include "platform/failure.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vizorel::test {
namespace {

class DecodeCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        picture_.setChangeNotice([] {});
        picture_.decodeOnThread(keepFailures(failures_), [] {});
    }

    // What a paint of the picture's top-left corner shows now.
    QImage drawn()
    {
        QImage canvas(64, 64, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        picture_.draw(painter, {0, 0}, canvas.rect());
        return canvas;
    }

    // What a step does: the neighbours kept, the file loaded and drawn until complete, then after
    // a rest the neighbours decoded ahead, the next in the direction of travel first.
    void step(const std::vector<std::string>& files, int to, int direction)
    {
        const auto at = [&files](int i) { return i >= 0 && i < int(files.size()) ? files[std::size_t(i)] : std::string(); };
        std::vector<std::string> keep;
        for (const int i : {to, to - 1, to + 1})
            if (!at(i).empty())
                keep.push_back(at(i));
        picture_.cache().keepOnly(keep);
        picture_.loadFromFile(at(to));
        drawn();
        ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
        std::vector<std::string> ahead;
        for (const int i : {to + direction, to - direction})
            if (!at(i).empty())
                ahead.push_back(at(i));
        picture_.cache().decodeAhead(ahead);
        ASSERT_TRUE(waitFor([&] { return !picture_.cache().decodingAhead(); }));
    }

    TempFolder folder_;
    Picture picture_;
    std::vector<std::string> failures_;
};

struct WalkCase {
    const char* name;
    bool bitmaps;
    std::vector<int> positions;  // after the first three steps, which may map fresh memory
};

class DecodeCacheWalk : public DecodeCacheTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(DecodeCacheWalk, SteadySteppingMapsNoFreshMemory)
{
    const WalkCase& c = GetParam();
    std::vector<std::string> files;
    for (int n = 0; n < 8; ++n) {
        // One size and one content: the files' copies suit each other's memory as the pixels do.
        const std::string name = folder_.file("p" + std::to_string(n) + (c.bitmaps ? ".bmp" : ".jpg"));
        files.push_back(c.bitmaps ? writeBitmap(name, 1600, 1200, QColor(90, 140, 200)) : writeJpeg(name, 1600, 1200, QColor(90, 140, 200)));
    }
    step(files, 0, 1);
    step(files, 1, 1);
    step(files, 2, 1);
    const std::size_t fresh = picture_.cache().pool().freshBlocks();
    int from = 2;
    for (const int to : c.positions) {
        SCOPED_TRACE(to);
        step(files, to, to > from ? 1 : -1);
        from = to;
        EXPECT_EQ(picture_.cache().pool().freshBlocks(), fresh);
    }
    EXPECT_TRUE(closeColour(drawn().pixelColor(32, 32), QColor(90, 140, 200)));
    EXPECT_TRUE(failures_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeCacheWalk, testing::Values(
    WalkCase{"JpegsForward", false, {3, 4, 5, 6, 7}},
    WalkCase{"JpegsBack", false, {1, 0}},
    WalkCase{"JpegsForwardThenBack", false, {3, 4, 3, 2, 1}},
    WalkCase{"BitmapsForward", true, {3, 4, 5, 6, 7}},
    WalkCase{"BitmapsForwardThenBack", true, {3, 4, 3, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecodeCacheTest, WhatIsKeptCountsAgainstTheBudgetAndWhatIsLetGoComesBackToThePool)
{
    const std::string a = writeJpeg(folder_.file("a.jpg"), 800, 600, Qt::red);
    const std::string b = writeJpeg(folder_.file("b.jpg"), 800, 600, Qt::blue);
    const std::string c = writeJpeg(folder_.file("c.jpg"), 800, 600, Qt::green);
    DecodeCache& cache = picture_.cache();
    const std::size_t emptyRoom = cache.room();
    cache.decodeAhead({a, b});
    ASSERT_TRUE(waitFor([&] { return !cache.decodingAhead(); }));
    ASSERT_TRUE(cache.isComplete(a));
    ASSERT_TRUE(cache.isComplete(b));
    const std::size_t twoKept = emptyRoom - cache.room();
    EXPECT_GE(twoKept, std::size_t{2} * 800 * 600 * 3);

    const std::size_t pooled = cache.pool().keptBytes();
    cache.keepOnly({a, c});  // b goes, c was never asked for
    EXPECT_FALSE(cache.state(b).has_value());
    EXPECT_TRUE(cache.isComplete(a));
    EXPECT_GT(cache.pool().keptBytes(), pooled);
    EXPECT_EQ(emptyRoom - cache.room(), twoKept / 2);

    // Shown, a leaves the cache; stepping on keeps it as the picture just left.
    picture_.loadFromFile(a);
    EXPECT_TRUE(picture_.settled());
    EXPECT_FALSE(cache.state(a).has_value());
    picture_.loadFromFile(c);
    EXPECT_TRUE(cache.isComplete(a));
    cache.forget();
    EXPECT_FALSE(cache.state(a).has_value());
    EXPECT_EQ(cache.pool().keptBytes(), 0u);
    EXPECT_TRUE(failures_.empty());
}

enum class Change { Deleted, CutShort, Replaced };

struct ChangeCase {
    const char* name;
    Change change;
    bool ahead;  // changed while decoding ahead; else while the picture shown decodes
};

class DecodeCacheChangedFile : public DecodeCacheTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(DecodeCacheChangedFile, NeverShowsWhatTheFileHeldBefore)
{
    const ChangeCase& c = GetParam();
    const std::string before = writeJpeg(folder_.file("before.jpg"), 640, 480, Qt::red);
    const std::string path = folder_.write("photo.jpg", slowJpeg(12000));
    picture_.loadFromFile(before);
    drawn();
    ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
    if (c.ahead) {
        picture_.cache().decodeAhead({path});
        ASSERT_TRUE(waitFor([&] {
            const auto decode = picture_.cache().find(path);
            return decode && decode->jpegDecoding();
        }));
    } else {
        picture_.loadFromFile(path);
        drawn();
        ASSERT_FALSE(picture_.settled());
    }
    switch (c.change) {
    case Change::Deleted: std::filesystem::remove(path); break;
    case Change::CutShort: {
        // Its header stays, its scan goes.
        const Bytes whole = readFile(path);
        folder_.write("photo.jpg", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(findMarker(whole, 0xDA))));
        break;
    }
    case Change::Replaced: writeJpeg(path, 800, 600, Qt::green); break;
    }

    std::string loadFailure;
    try {
        picture_.loadFromFile(path);
    } catch (const Failure& f) {
        loadFailure = f.message();
    }
    // Painted again and again, as the control would be: a decode held back while the user steps
    // starts at a paint.
    ASSERT_TRUE(waitFor([&] {
        drawn();
        return picture_.settled() && !picture_.cache().decodingAhead();
    }));
    const QImage shown = drawn();
    switch (c.change) {
    case Change::Deleted:
    case Change::CutShort:
        // Nothing of the decode ahead of the old bytes is kept. A load that fails leaves the picture
        // as it was: the one before, or the one whose decode of the bytes its load read goes on.
        EXPECT_FALSE(picture_.cache().isComplete(path));
        if (c.change == Change::Deleted) {
            EXPECT_FALSE(loadFailure.empty());
        }
        if (!loadFailure.empty()) {
            EXPECT_EQ(picture_.width(), c.ahead ? 640 : 12000);
        } else {
            EXPECT_FALSE(closeColour(shown.pixelColor(4, 4), QColor(200, 200, 200)));
        }
        break;
    case Change::Replaced:
        EXPECT_EQ(loadFailure, "");
        EXPECT_EQ(picture_.width(), 800);
        EXPECT_TRUE(closeColour(shown.pixelColor(4, 4), Qt::green));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeCacheChangedFile, testing::Values(
    ChangeCase{"DeletedAhead", Change::Deleted, true},
    ChangeCase{"CutShortAhead", Change::CutShort, true},
    ChangeCase{"ReplacedAhead", Change::Replaced, true},
    ChangeCase{"DeletedShown", Change::Deleted, false},
    ChangeCase{"CutShortShown", Change::CutShort, false},
    ChangeCase{"ReplacedShown", Change::Replaced, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeCacheEnd, APictureDestroyedWhileItsDecodesRunLeavesNothingBehind)
{
    registerJpegFormats();
    TempFolder folder;
    const std::string shownFile = folder.write("shown.jpg", slowJpeg(12000));
    const std::string aheadFile = folder.write("ahead.jpg", slowJpeg(12000));
    int failures = 0;
    {
        Picture picture;
        picture.setChangeNotice([] {});
        picture.decodeOnThread([&failures](std::exception_ptr) { ++failures; }, [] {});
        picture.loadFromFile(shownFile);
        QImage canvas(64, 64, QImage::Format_RGB32);
        QPainter painter(&canvas);
        picture.draw(painter, {0, 0}, canvas.rect());
        ASSERT_FALSE(picture.settled());
        picture.cache().decodeAhead({aheadFile});
    }
    // Under AddressSanitizer a leak or a late write of the decoding thread fails the run.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vizorel::test
