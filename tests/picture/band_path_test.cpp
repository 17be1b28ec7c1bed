// A picture whose JPEG file the bands can give exactly is decoded by bands on the cache's pool: what
// the user sees while it decodes and once it is complete is what the sequential decode shows, a
// damaged file shows the sequential decode's picture and message, and a load mid-decode leaves
// nothing of it on screen. Photos turned by their orientation or converted to the screen's colours
// take the same path.

#include "bench/jpeg_photo.h"
#include "picture/band_pool.h"
#include "picture/decode_test_support.h"
#include "picture/exif_orientation.h"
#include "picture/format_table.h"
#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/jpeg_decoding.h"
#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_graphic.h"
#include "picture/jpeg_unit_index.h"
#include "picture/memory_source.h"
#include "picture/picture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vizorel::test {
namespace {

// A restart-marker file of noise, greyscale when `grey`.
Bytes restartFile(int width, int height, int lumaH, int lumaV, int restartUnits, bool grey = false)
{
    if (!grey)
        return restartJpeg(width, height, lumaH, lumaV, restartUnits);
    Encoding e;
    e.width = width;
    e.height = height;
    e.space = Encoding::Space::Grey;
    e.restartUnits = restartUnits;
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>((x * 7) ^ (y * 13))}; };
    return encodeJpeg(e);
}

// A photo of a unit row an interval, large enough for its part in view to be final well before the
// rest; made once.
const Bytes& viewPhoto()
{
    static const Bytes bytes = restartFile(3200, 2400, 2, 2, 200);
    return bytes;
}

// The file with interval `index` (counted from the end when negative) changed by `change`.
Bytes withInterval(Bytes bytes, int index, const std::function<void(Bytes&, std::size_t, std::size_t)>& change)
{
    const JpegEntropyScan scan = scanJpegEntropy(bytes);
    const auto count = static_cast<int>(scan.layout->intervals.size());
    const JpegEntropyLayout::Interval interval = scan.layout->intervals.at(static_cast<std::size_t>(index < 0 ? count + index : index));
    change(bytes, interval.begin, interval.end);
    return bytes;
}

// Holds one of a pool's threads on a job of its own while it lives.
class HeldThread {
public:
    explicit HeldThread(BandPool& pool)
    {
        pool.post([this] {
            begun_ = true;
            while (!released_)
                std::this_thread::yield();
            ended_ = true;  // the job's last touch of this
        });
        while (!begun_)
            std::this_thread::yield();
    }
    ~HeldThread()
    {
        released_ = true;
        while (!ended_)
            std::this_thread::yield();
    }
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;

private:
    std::atomic<bool> begun_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> ended_{false};
};

class BandPath : public testing::Test {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        if (BandPool::defaultThreadCount() < 2)
            GTEST_SKIP() << "one core: every picture decodes the sequential way";
        for (Picture* picture : {&bands_, &sequential_}) {
            picture->setChangeNotice([] {});
            picture->decodeOnThread(keepFailures(picture == &bands_ ? bandFailures_ : sequentialFailures_), [] {});
        }
        sequential_.cache().decodeInBands(false);
    }

    static QImage drawn(Picture& picture)
    {
        QImage canvas(picture.width(), picture.height(), QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        picture.draw(painter, {0, 0}, canvas.rect());
        return canvas;
    }

    // The picture once its decode has ended, as the sequential decode shows it.
    QImage sequentialPicture(const std::string& path)
    {
        sequential_.loadFromFile(path);
        drawn(sequential_);
        EXPECT_TRUE(waitFor([&] { return sequential_.settled(); }));
        return drawn(sequential_);
    }

    std::shared_ptr<JpegDecoding> decodingShown() const
    {
        const FileDecode* decode = bands_.cache().shown();
        return decode ? decode->jpegDecoding() : nullptr;
    }

    // Loads and paints the whole picture, as an expose does, until settled; every paint on the way
    // shows exactly the reference's pixels where the decode gave them as final, and nothing
    // elsewhere.
    QImage bandPicture(const std::string& path, const QImage& reference)
    {
        bands_.loadFromFile(path);
        QImage shown = drawn(bands_);
        while (!bands_.settled()) {
            const std::shared_ptr<JpegDecoding> decoding = decodingShown();
            const QRegion before = decoding ? decoding->readyRegion() : QRegion();
            shown = drawn(bands_);
            const QRegion after = decoding ? decoding->readyRegion() : QRegion();
            for (const QRect& part : before)
                EXPECT_EQ(differingPixels(shown.copy(part), reference.copy(part)), 0u) << "shown before it was final";
            if (decoding && !bands_.settled()) {
                EXPECT_EQ(paintedPixels(shown, QRegion(shown.rect()).subtracted(after)), 0) << "painted where nothing was final";
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return drawn(bands_);
    }

    // The bands are tried, and what they leave on screen once settled is the sequential decode's
    // picture, with its messages. Returns that picture.
    QImage expectShownAsSequential(const std::string& path)
    {
        const QImage reference = sequentialPicture(path);
        const std::size_t before = bandsRun();
        const QImage shown = bandPicture(path, reference);
        EXPECT_GT(bandsRun(), before) << "never tried the bands";
        EXPECT_EQ(differingPixels(shown, reference), 0u);
        EXPECT_EQ(bandFailures_, sequentialFailures_);
        bandFailures_.clear();
        sequentialFailures_.clear();
        return reference;
    }

    // Pixels of `area` not left black.
    static int paintedPixels(const QImage& image, const QRegion& area)
    {
        int painted = 0;
        for (const QRect& part : area)
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                painted += static_cast<int>(std::count_if(row + part.left(), row + part.right() + 1,
                                                          [](QRgb pixel) { return pixel != qRgb(0, 0, 0); }));
            }
        return painted;
    }

    std::size_t bandsRun() const { return bands_.cache().bandPool()->finished(); }

    TempFolder folder_;
    std::vector<std::string> bandFailures_;
    std::vector<std::string> sequentialFailures_;
    Picture bands_;
    Picture sequential_;
};

TEST_F(BandPath, AFileTheBandsTakeShowsExactlyTheSequentialDecodesPixels)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Large enough to decode on the decoding thread; sizes not a multiple of the unit.
    const Case cases[] = {
        {"4:2:0, an interval a unit row", restartFile(1001, 603, 2, 2, 63)},
        {"4:2:2, short intervals", restartFile(998, 701, 2, 1, 9)},
        {"4:4:4, intervals across unit rows", restartFile(777, 530, 1, 1, 196)},
        {"greyscale", restartFile(1003, 611, 1, 1, 7, true)},
        {"4:2:0 without restart markers", restartFile(1001, 603, 2, 2, 0)},
        {"4:4:4 without restart markers", restartFile(777, 530, 1, 1, 0)},
        {"greyscale without restart markers", restartFile(1003, 611, 1, 1, 0, true)},
    };
    int named = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write("photo" + std::to_string(++named) + ".jpg", c.bytes);
        expectShownAsSequential(path);
    }
}

// A photo turned by its orientation, or in Adobe RGB, is decoded by bands too, and shown exactly as
// the sequential decode shows it, turned and converted.
TEST_F(BandPath, ATurnedOrConvertedPhotoShowsExactlyTheSequentialDecodesPixels)
{
    const Bytes adobe = bench::adobeRgbProfile();
    const Bytes stored = restartFile(1001, 603, 2, 2, 63);
    const QImage unturned = sequentialPicture(folder_.write("stored.jpg", stored));
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (const bool tagged : {false, true}) {
            if (tagged && orientation % 3 != 0)
                continue;  // Adobe RGB as stored, and with two of the turns
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (tagged ? ", Adobe RGB" : ""));
            std::vector<std::pair<int, Bytes>> markers = {{0xE1, exifOrientationPayload(orientation, true)}};
            if (tagged)
                markers.emplace_back(0xE2, iccProfilePayload(adobe));
            const std::string path = folder_.write("tagged" + std::to_string(orientation) + (tagged ? "a" : "") + ".jpg",
                                                   restartJpeg(1001, 603, 2, 2, 63, markers));
            const QImage reference = expectShownAsSequential(path);
            // The reference is turned: the stored picture's first pixel is where the orientation puts it.
            const ShownPlace corner = shownPlace(static_cast<Orientation>(orientation), 1001, 603, 0, 0);
            if (!tagged) {
                EXPECT_EQ(reference.pixel(corner.x, corner.y), unturned.pixel(0, 0));
            }
        }
}

TEST_F(BandPath, ADamagedFileShowsTheSequentialDecodesPictureAndMessage)
{
    const Bytes file = restartFile(1001, 603, 2, 2, 21);
    const auto grow = [](Bytes& b, std::size_t, std::size_t end) { b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), 12, 0x55); };
    const auto cut = [](Bytes& b, std::size_t begin, std::size_t end) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin + (end - begin) / 4), b.begin() + static_cast<std::ptrdiff_t>(end));
    };
    const auto empty = [](Bytes& b, std::size_t begin, std::size_t end) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin), b.begin() + static_cast<std::ptrdiff_t>(end));
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Damage at the top refuses before any row is shown; further down, after rows above are.
    const Case cases[] = {
        {"bytes after the first interval", withInterval(file, 0, grow)},
        {"an interval cut short in the middle", withInterval(file, 40, cut)},
        {"the last interval emptied", withInterval(file, -1, empty)},
        {"bytes after the last interval but one", withInterval(file, -2, grow)},
    };
    int named = 0;
    // With the view at the top, or at the bottom: there the bands below the damage go first, and
    // stay on screen while the file is decoded again.
    for (const QRect view : {QRect(), QRect(0, 500, 1001, 103)}) {
        bands_.setViewSource([view] { return view; });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(view.top());
            const std::string path = folder_.write("damaged" + std::to_string(++named) + ".jpg", c.bytes);
            expectShownAsSequential(path);
        }
    }
}

// A damaged turned photo: the bands and the decode that mends what they refused lay out the
// picture as shown alike, so that what the bands did not show is copied over from it.
TEST_F(BandPath, ADamagedTurnedFileShowsTheSequentialDecodesPictureAndMessage)
{
    const auto cut = [](Bytes& b, std::size_t begin, std::size_t end) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin + (end - begin) / 4), b.begin() + static_cast<std::ptrdiff_t>(end));
    };
    int named = 0;
    for (const int orientation : {6, 8}) {
        const Bytes file = restartJpeg(1001, 603, 2, 2, 21, {{0xE1, exifOrientationPayload(orientation, true)}});
        // With the view on the columns of the first stored rows, or of the last: then the bands
        // beyond the damage go first.
        for (const int firstColumn : {0, 500}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", view from column " << firstColumn);
            bands_.setViewSource([firstColumn] { return QRect(firstColumn, 0, 103, 1001); });
            const std::string path = folder_.write("turned" + std::to_string(++named) + ".jpg", withInterval(file, 40, cut));
            EXPECT_EQ(expectShownAsSequential(path).size(), QSize(603, 1001));
        }
    }
}

TEST_F(BandPath, ADamagedFileWithoutRestartMarkersShowsTheSequentialDecodesPictureAndMessage)
{
    // Data enough for the index to walk it in chunks on the pool.
    const Bytes file = restartFile(1401, 1003, 2, 2, 0);
    ASSERT_GT(JpegUnitIndex::chunksFor(*scanJpegEntropy(file).layout, 8), 1);
    const auto at = [](double share, const Bytes& what) {
        return [share, what](Bytes& b, std::size_t begin, std::size_t end) {
            const auto place = static_cast<std::ptrdiff_t>(begin + static_cast<std::size_t>(static_cast<double>(end - begin) * share));
            b.insert(b.begin() + place, what.begin(), what.end());
        };
    };
    const Bytes ones = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"a run of 1-bits near the top", withInterval(file, 0, at(0.05, ones))},
        {"bytes after the last unit", withInterval(file, 0, at(1.0, Bytes(12, 0x55)))},
        {"the data cut short", withInterval(file, 0, [](Bytes& b, std::size_t begin, std::size_t end) {
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(begin + (end - begin) * 9 / 10), b.begin() + static_cast<std::ptrdiff_t>(end));
         })},
    };
    int named = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write("unmarked" + std::to_string(++named) + ".jpg", c.bytes);
        expectShownAsSequential(path);
    }
}

TEST_F(BandPath, ALoadWhileBandsDecodeShowsNothingOfThem)
{
    const std::string large = folder_.write("large.jpg", restartFile(3000, 2000, 2, 2, 47));
    const std::string blue = writeJpeg(folder_.file("blue.jpg"), 800, 600, Qt::blue);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        bands_.loadFromFile(large);
        drawn(bands_);
        ASSERT_FALSE(bands_.settled());
        // Stopped once some bands are final, or sooner.
        ASSERT_TRUE(waitFor([&] { return bands_.showsPixels(); }));
        bands_.loadFromFile(blue);
        do {
            const QImage shown = drawn(bands_);
            for (const QPoint at : {QPoint(0, 0), QPoint(400, 300), QPoint(799, 599)}) {
                const QColor colour = shown.pixelColor(at);
                ASSERT_TRUE(colour == Qt::black || closeColour(colour, Qt::blue)) << colour.name().toStdString();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (!bands_.settled());
        EXPECT_EQ(bands_.width(), 800);
        EXPECT_TRUE(closeColour(drawn(bands_).pixelColor(400, 599), Qt::blue));
        ASSERT_TRUE(waitFor([&] { return bands_.cache().idle(); }));
    }
    EXPECT_TRUE(bandFailures_.empty());
}

}  // namespace
}  // namespace vizorel::test

namespace vizorel::test {
namespace {

TEST_F(BandPath, ThePartInViewIsFinalFirstAndExact)
{
    // A view of a unit row in the middle of the picture, away from its left edge.
    const std::string path = folder_.write("view.jpg", viewPhoto());
    const QImage reference = sequentialPicture(path);
    const QRect view(300, 1200, 1200, 16);
    bands_.setViewSource([view] { return view; });
    // What was final, and what a paint of the view showed, when the view was first told final.
    QRegion final;
    QImage viewShown;
    bands_.setAreaNotice([&](const QRect&) {
        const std::shared_ptr<JpegDecoding> decoding = decodingShown();
        if (!decoding || !final.isEmpty() || !QRegion(view).subtracted(decoding->readyRegion()).isEmpty())
            return;
        final = decoding->readyRegion();
        viewShown = QImage(view.size(), QImage::Format_RGB32);
        viewShown.fill(Qt::black);
        QPainter painter(&viewShown);
        bands_.draw(painter, -view.topLeft(), view);
    });
    const std::size_t before = bandsRun();
    bands_.loadFromFile(path);
    drawn(bands_);
    const std::shared_ptr<JpegDecoding> decoding = decodingShown();
    ASSERT_TRUE(decoding);
    EXPECT_EQ(decoding->viewFirst(), view) << "the decode was not told the view";
    while (!bands_.settled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_GT(bandsRun(), before) << "decoded the sequential way";
    EXPECT_EQ(differingPixels(drawn(bands_), reference), 0u);
    ASSERT_FALSE(final.isEmpty()) << "the view was never told final before the picture was complete";
    EXPECT_EQ(differingPixels(viewShown, reference.copy(view)), 0u);
}

// On the decoding side, the moment the view is final: the bands farthest from it have not ended.
TEST_F(BandPath, TheBandsInViewEndBeforeTheRest)
{
    const Bytes& bytes = viewPhoto();
    const QRect view(0, 1200, 1600, 200);
    BandPool pool(2);
    // One thread is held, so that the bands run one at a time in the order they are handed out.
    const HeldThread held(pool);
    MemoryBlock file = MemoryBlock::allocate(bytes.size());
    std::memcpy(file.data(), bytes.data(), bytes.size());
    JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock());
    decoding.useBands(&pool, BandPriority::Shown);
    QRegion finalWhenTold;
    int told = 0;
    decoding.showFirst(view, [&] {
        ++told;
        finalWhenTold = decoding.readyRegion();
    });
    decoding.run();
    EXPECT_GT(pool.finished(), 0u) << "decoded the sequential way";
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(QRegion(view).subtracted(finalWhenTold).isEmpty());
    EXPECT_FALSE(finalWhenTold.contains(QPoint(0, 0))) << "the top came before the view";
    EXPECT_FALSE(finalWhenTold.contains(QPoint(0, 2399))) << "the bottom came before the view";
}

// A turned photo's view is stored rows from its other end (3), or stored rows that become its
// columns (6, 8): those go first all the same.
TEST_F(BandPath, ATurnedPhotosPartInViewIsFinalFirstAndExact)
{
    const QRect view(0, 0, 300, 200);  // the shown picture's top left
    for (const int orientation : {3, 6, 8}) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const Bytes bytes = restartJpeg(1600, 1200, 2, 2, 100, {{0xE1, exifOrientationPayload(orientation, true)}});
        const auto decode = [&bytes](BandPool* pool, const QRect& shownFirst, const std::function<void(JpegDecoding&)>& told) {
            MemoryBlock file = MemoryBlock::allocate(bytes.size());
            std::memcpy(file.data(), bytes.data(), bytes.size());
            auto decoding = std::make_unique<JpegDecoding>(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock());
            if (pool)
                decoding->useBands(pool, BandPriority::Shown);
            JpegDecoding& d = *decoding;
            decoding->showFirst(shownFirst, [&d, told] { told(d); });
            decoding->run();
            return decoding;
        };
        const QImage reference = decode(nullptr, {}, [](JpegDecoding&) {})->takeResult().image.copy();
        BandPool pool(2);
        // One thread is held, so that the bands run one at a time in the order they are handed out.
        const HeldThread held(pool);
        int told = 0;
        QRegion finalWhenTold;
        const auto decoding = decode(&pool, view, [&](JpegDecoding& d) {
            ++told;
            finalWhenTold = d.readyRegion();
        });
        EXPECT_GT(pool.finished(), 0u) << "decoded the sequential way";
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(QRegion(view).subtracted(finalWhenTold).isEmpty());
        EXPECT_FALSE(finalWhenTold.contains(reference.rect().bottomRight())) << "the far end came before the view";
        EXPECT_EQ(differingPixels(decoding->takeResult().image, reference), 0u);
    }
}

TEST_F(BandPath, TheOwnersThreadIsToldOnceAndAtOnceWhenTheViewIsFinal)
{
    const Bytes& bytes = viewPhoto();
    const QRect view(0, 1600, 1600, 16);
    MemoryPool memory;
    MemorySource source(bytes);
    const std::unique_ptr<Graphic> graphic = readGraphic(GraphicKind::Jpeg, source, memory);
    auto& jpeg = dynamic_cast<JpegGraphic&>(*graphic);
    std::shared_ptr<JpegDecoding> decoding;
    int told = 0;
    QRegion finalWhenTold;
    bool ended = false;
    DecodeCache cache([] { return std::size_t{0}; });
    cache.startThreads([](const std::exception_ptr&) {}, [&](FileDecode&) { ended = true; }, [&] {
        ++told;
        if (!ended)
            finalWhenTold = decoding->readyRegion();
    });
    cache.decodeShown("/view.jpg", jpeg, view);
    decoding = cache.shown()->jpegDecoding();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    jpeg.finishDecodeOnThread();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(QRegion(view).subtracted(finalWhenTold).isEmpty());
}

// A step from a picture still decoding holds the next decode back for a frame, unless the part in
// view of the picture left was already on screen: then the user is not passing pictures faster
// than they show, and the next starts at its first paint.
TEST_F(BandPath, AStepFromAPictureWhoseViewWasShownStartsTheNextDecodeAtOnce)
{
    const std::string slow = folder_.write("slow.jpg", slowJpeg(4000));  // decodes from the top, slowly
    const std::string next = folder_.write("next.jpg", restartFile(1001, 603, 2, 2, 63));
    const struct {
        QRect view;
        bool startsAtOnce;
    } cases[] = {{QRect(0, 0, 800, 16), true}, {QRect(0, 3900, 800, 100), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view.top());
        sequential_.setViewSource([&c] { return c.view; });
        sequential_.loadFromFile(slow);
        drawn(sequential_);
        if (c.startsAtOnce) {
            ASSERT_TRUE(waitFor([&] {
                const FileDecode* decode = sequential_.cache().shown();
                const std::shared_ptr<JpegDecoding> decoding = decode ? decode->jpegDecoding() : nullptr;
                return decoding && QRegion(c.view).subtracted(decoding->readyRegion()).isEmpty();
            }));
        }
        ASSERT_FALSE(sequential_.settled());
        sequential_.loadFromFile(next);
        drawn(sequential_);
        EXPECT_EQ(sequential_.cache().shown() != nullptr, c.startsAtOnce);
        ASSERT_TRUE(waitFor([&] {
            drawn(sequential_);
            return sequential_.settled() && sequential_.cache().idle();
        }));
    }
}

TEST_F(BandPath, AStoppedPictureEndsEveryBandAndGivesBackItsMemory)
{
    const std::string large = folder_.write("large.jpg", restartFile(3000, 2000, 2, 2, 47));
    const std::string blue = writeJpeg(folder_.file("blue.jpg"), 800, 600, Qt::blue);
    bands_.setViewSource([] { return QRect(0, 900, 1200, 800); });
    bands_.loadFromFile(large);
    drawn(bands_);
    ASSERT_TRUE(waitFor([&] { return bands_.showsPixels(); }));
    bands_.loadFromFile(blue);
    ASSERT_TRUE(waitFor([&] {
        drawn(bands_);  // the decode of a picture stepped to starts at a paint
        return bands_.settled() && bands_.cache().idle();
    }));
    EXPECT_EQ(bands_.cache().bandPool()->waiting(), 0u);
    // Its pixels are kept for the next picture of the size.
    EXPECT_GE(bands_.cache().pool().keptBytes(), std::size_t{3000 * 3} * 2000);
    EXPECT_TRUE(bandFailures_.empty());
}

}  // namespace
}  // namespace vizorel::test

namespace vizorel::test {
namespace {

// A photo without restart markers, large enough for its unit index to be walked in chunks on two
// threads; made once.
const Bytes& unmarkedViewPhoto()
{
    static const Bytes bytes = restartFile(3200, 2400, 2, 2, 0);
    return bytes;
}

struct Decoded {
    QImage image;
    std::vector<std::string> failures;
};

Decoded decodedBy(const Bytes& bytes, BandPool* pool, const QRect& view = {}, const std::function<void(JpegDecoding&)>& told = {})
{
    MemoryBlock file = MemoryBlock::allocate(bytes.size());
    std::memcpy(file.data(), bytes.data(), bytes.size());
    JpegDecoding decoding(std::move(file), bytes.size(), JpegOutput::TrueColour, MemoryBlock());
    if (pool)
        decoding.useBands(pool, BandPriority::Shown);
    decoding.showFirst(view, [&decoding, told] {
        if (told)
            told(decoding);
    });
    decoding.run();
    JpegDecoding::Result result = decoding.takeResult();
    Decoded decoded{result.image.copy(), {}};
    if (result.failure)
        keepFailures(decoded.failures)(result.failure);
    return decoded;
}

// Without restart markers the bands in view begin once the index knows their rows, before the
// walk of the rows below them has ended: damage found down there comes after the view was shown,
// and the picture then ends as the sequential decode, message and all.
TEST_F(BandPath, WithoutRestartMarkersTheViewIsFinalBeforeDamageBelowItIsFoundAndThePictureEndsAsTheSequentialDecode)
{
    const Bytes& clean = unmarkedViewPhoto();
    ASSERT_GT(JpegUnitIndex::chunksFor(*scanJpegEntropy(clean).layout, 2), 1);
    const auto inserted = [](double share, const Bytes& what) {
        return [share, what](Bytes& b, std::size_t begin, std::size_t end) {
            const auto place = static_cast<std::ptrdiff_t>(begin + static_cast<std::size_t>(static_cast<double>(end - begin) * share));
            b.insert(b.begin() + place, what.begin(), what.end());
        };
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"undamaged", clean, false},
        {"a run of 1-bits near the end", withInterval(clean, 0, inserted(0.95, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00})), true},
        {"bytes after the last unit", withInterval(clean, 0, inserted(1.0, Bytes(12, 0x55))), true},
    };
    const QRect view(0, 1200, 1600, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded reference = decodedBy(c.bytes, nullptr);
        const JpegEntropyScan scan = scanJpegEntropy(c.bytes);
        ASSERT_TRUE(scan.layout);
        ASSERT_EQ(JpegUnitIndex::build(c.bytes, *scan.layout, nullptr, 2).has_value(), !c.damaged) << "the fixture shows nothing";
        BandPool pool(2);
        // One thread is held, so that the jobs run one at a time in the order they are handed out.
        const HeldThread held(pool);
        int told = 0;
        QRegion finalWhenTold;
        const Decoded shown = decodedBy(c.bytes, &pool, view, [&](JpegDecoding& d) {
            ++told;
            finalWhenTold = d.readyRegion();
        });
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(QRegion(view).subtracted(finalWhenTold).isEmpty());
        EXPECT_FALSE(finalWhenTold.contains(QPoint(0, 0))) << "the top came before the view";
        EXPECT_FALSE(finalWhenTold.contains(QPoint(0, 2399))) << "the bottom came before the view";
        EXPECT_EQ(differingPixels(shown.image, reference.image), 0u);
        EXPECT_EQ(shown.failures, reference.failures);
    }
}

}  // namespace
}  // namespace vizorel::test
