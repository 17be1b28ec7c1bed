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
#include "picture/picture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// The file with interval `index` (counted from the end when negative) changed by `change`.
Bytes withInterval(Bytes bytes, int index, const std::function<void(Bytes&, std::size_t, std::size_t)>& change)
{
    const JpegEntropyScan scan = scanJpegEntropy(bytes);
    const auto count = static_cast<int>(scan.layout->intervals.size());
    const JpegEntropyLayout::Interval interval = scan.layout->intervals.at(static_cast<std::size_t>(index < 0 ? count + index : index));
    change(bytes, interval.begin, interval.end);
    return bytes;
}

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

    // Loads and paints until settled; every paint on the way shows, in the rows the decode gave
    // as final, exactly the reference's pixels.
    QImage bandPicture(const std::string& path, const QImage& reference)
    {
        bands_.loadFromFile(path);
        QImage shown = drawn(bands_);
        while (!bands_.settled()) {
            const FileDecode* decode = bands_.cache().shown();
            const std::shared_ptr<JpegDecoding> decoding = decode ? decode->jpegDecoding() : nullptr;
            const QRect ready = decoding ? decoding->readyArea() : QRect();
            shown = drawn(bands_);
            // A turned picture's final part is columns: only they are compared.
            const auto pixel = static_cast<std::size_t>(shown.depth() / 8);
            for (int y = ready.top(); y <= ready.bottom(); ++y)
                EXPECT_EQ(std::memcmp(shown.constScanLine(y) + static_cast<std::size_t>(ready.left()) * pixel,
                                      reference.constScanLine(y) + static_cast<std::size_t>(ready.left()) * pixel,
                                      static_cast<std::size_t>(ready.width()) * pixel),
                          0)
                    << "row " << y << " shown before it was final";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return drawn(bands_);
    }

    std::size_t bandsRun() const { return bands_.cache().bandPool()->finished(); }

    TempFolder folder_;
    std::vector<std::string> bandFailures_;
    std::vector<std::string> sequentialFailures_;
    Picture bands_;
    Picture sequential_;
};

TEST_F(BandPath, ARestartMarkerFileShowsExactlyTheSequentialDecodesPixels)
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
    };
    int named = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write("photo" + std::to_string(++named) + ".jpg", c.bytes);
        const QImage reference = sequentialPicture(path);
        const std::size_t before = bandsRun();
        const QImage shown = bandPicture(path, reference);
        EXPECT_GT(bandsRun(), before) << "decoded the sequential way";
        EXPECT_EQ(differingPixels(shown, reference), 0u);
        EXPECT_EQ(bandFailures_, sequentialFailures_);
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
            const QImage reference = sequentialPicture(path);
            const std::size_t before = bandsRun();
            const QImage shown = bandPicture(path, reference);
            EXPECT_GT(bandsRun(), before) << "decoded the sequential way";
            EXPECT_EQ(differingPixels(shown, reference), 0u);
            EXPECT_EQ(bandFailures_, sequentialFailures_);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write("damaged" + std::to_string(++named) + ".jpg", c.bytes);
        const QImage reference = sequentialPicture(path);
        const std::size_t before = bandsRun();
        const QImage shown = bandPicture(path, reference);
        EXPECT_GT(bandsRun(), before) << "never tried the bands";
        EXPECT_EQ(differingPixels(shown, reference), 0u);
        EXPECT_EQ(bandFailures_, sequentialFailures_);
        bandFailures_.clear();
        sequentialFailures_.clear();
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
