// Decoding on a thread of its own: the first draw of a large JPEG returns at once and shows the rows
// so far, a new load leaves nothing of the decode it stopped, a failure is reported once, and files
// made ready ahead are shown only while they still hold the bytes that were decoded.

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
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vizorel::test {
namespace {

// The file's decode ahead has read it and is decoding it.
bool decodingPastItsRead(const Picture& picture, const std::string& path)
{
    const std::shared_ptr<FileDecode> decode = picture.cache().find(path);
    return decode && decode->state() == DecodeState::Decoding && decode->jpegDecoding();
}

class BackgroundDecode : public testing::Test {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        picture_.setChangeNotice([] {});
        picture_.decodeOnThread(keepFailures(failures_), [this] { ++settled_; });
    }

    // What a paint of the whole picture shows now.
    QImage drawn()
    {
        QImage canvas(picture_.width(), picture_.height(), QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        picture_.draw(painter, {0, 0}, canvas.rect());
        return canvas;
    }

    TempFolder folder_;
    Picture picture_;
    std::vector<std::string> failures_;
    int settled_ = 0;
};

TEST_F(BackgroundDecode, TheFirstDrawOfALargeJpegReturnsBeforeItsDecodeEndsAndShowsTheRowsSoFar)
{
    picture_.loadFromFile(folder_.write("slow.jpg", slowJpeg(12000)));
    QImage canvas(64, 64, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        picture_.draw(painter, {0, 0}, canvas.rect());
    }
    EXPECT_FALSE(picture_.settled());  // it would be, had the draw decoded
    // The event loop runs meanwhile, and later paints bring the rows decoded since.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    ASSERT_TRUE(waitFor([&] { return timerRan; }));
    ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
    EXPECT_EQ(settled_, 1);
    EXPECT_TRUE(failures_.empty());
    QPainter painter(&canvas);
    picture_.draw(painter, {0, 0}, canvas.rect());
    EXPECT_TRUE(closeColour(canvas.pixelColor(4, 4), QColor(200, 200, 200))) << canvas.pixelColor(4, 4).name().toStdString();
}

TEST_F(BackgroundDecode, ALoadDuringADecodeNeverShowsWhatThatDecodeMade)
{
    picture_.loadFromFile(folder_.write("slow.jpg", slowJpeg(12000)));
    drawn();
    ASSERT_FALSE(picture_.settled());
    picture_.loadFromFile(writeJpeg(folder_.file("blue.jpg"), 800, 600, Qt::blue));
    // Every paint until the blue picture is complete shows its rows or the background, never grey.
    do {
        const QImage shown = drawn();
        for (const QPoint at : {QPoint(0, 0), QPoint(400, 300), QPoint(799, 599)}) {
            const QColor c = shown.pixelColor(at);
            ASSERT_TRUE(c == Qt::black || closeColour(c, Qt::blue)) << c.name().toStdString();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!picture_.settled());
    EXPECT_EQ(settled_, 1);  // the stopped decode's ending says nothing
    EXPECT_EQ(picture_.width(), 800);
    EXPECT_TRUE(closeColour(drawn().pixelColor(400, 599), Qt::blue));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(BackgroundDecode, AFailureIsReportedOnceWithTheTextOfADecodeAtTheDraw)
{
    // A second scan in a single-scan file: fatal once every row has been read.
    const Bytes whole = encodeJpeg({.width = 1200, .height = 900, .sample = [](int x, int y) {
        return std::vector<std::uint8_t>{std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t(x ^ y)};
    }});
    const auto scan = static_cast<std::ptrdiff_t>(findMarker(whole, 0xDA));
    const auto end = static_cast<std::ptrdiff_t>(findMarker(whole, 0xD9));
    Bytes broken(whole.begin(), whole.begin() + end);
    broken.insert(broken.end(), whole.begin() + scan, whole.end());
    const std::string path = folder_.write("broken.jpg", broken);

    Picture atTheDraw;
    atTheDraw.loadFromFile(path);
    QImage expected(1200, 900, QImage::Format_RGB32);
    std::string message;
    {
        QPainter painter(&expected);
        try {
            atTheDraw.draw(painter, {0, 0}, expected.rect());
        } catch (const Failure& f) {
            message = f.message();
        }
    }
    ASSERT_FALSE(message.empty());

    picture_.loadFromFile(path);
    drawn();
    ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
    ASSERT_EQ(failures_, std::vector<std::string>{message});
    EXPECT_EQ(differingPixels(drawn(), expected), 0u);
    EXPECT_EQ(failures_.size(), 1u);  // drawing again raises nothing
    EXPECT_EQ(picture_.width(), atTheDraw.width());
}

TEST_F(BackgroundDecode, ALargeJpegPassedOverBeforeItsDecodeEndsNeverReportsItsFailure)
{
    // Slow, and fatal only once every row has been decoded: a second scan in a single-scan file.
    const Bytes slow = slowJpeg(12000);
    const auto scan = static_cast<std::ptrdiff_t>(findMarker(slow, 0xDA));
    const auto end = static_cast<std::ptrdiff_t>(findMarker(slow, 0xD9));
    Bytes broken(slow.begin(), slow.begin() + end);
    broken.insert(broken.end(), slow.begin() + scan, slow.end());
    const std::string path = folder_.write("broken.jpg", broken);
    const std::string blue = writeJpeg(folder_.file("blue.jpg"), 800, 600, Qt::blue);

    // Rested on, it says why it fails.
    picture_.loadFromFile(path);
    drawn();
    ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
    ASSERT_EQ(failures_.size(), 1u);
    failures_.clear();

    // Passed over, it says nothing: the user has moved on, and a box about a picture no longer
    // shown would only be in the way.
    picture_.loadFromFile(blue);
    picture_.loadFromFile(path);
    QImage corner(64, 64, QImage::Format_RGB32);
    {
        QPainter painter(&corner);
        picture_.draw(painter, {0, 0}, corner.rect());
    }
    ASSERT_FALSE(picture_.settled());
    picture_.loadFromFile(blue);
    // Painted again and again, as the control would be, until the stopped decode has ended too.
    ASSERT_TRUE(waitFor([&] {
        drawn();
        return picture_.settled() && picture_.cache().idle();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(failures_.empty());
    EXPECT_TRUE(closeColour(drawn().pixelColor(400, 300), Qt::blue));
}

TEST_F(BackgroundDecode, AFileMadeReadyIsShownAtOnceWhileItHoldsTheSameBytes)
{
    const std::string red = writeJpeg(folder_.file("red.jpg"), 800, 600, Qt::red);
    picture_.cache().decodeAhead({red});
    ASSERT_TRUE(waitFor([&] { return !picture_.cache().decodingAhead(); }));
    ASSERT_TRUE(picture_.cache().isComplete(red));
    picture_.loadFromFile(red);
    EXPECT_TRUE(picture_.settled());  // complete before any draw
    EXPECT_TRUE(closeColour(drawn().pixelColor(400, 300), Qt::red));
}

TEST_F(BackgroundDecode, AFileChangedAfterItWasMadeReadyShowsItsNewBytes)
{
    // The same size and name, and written at once: only the bytes tell.
    const std::string path = writeJpeg(folder_.file("photo.jpg"), 800, 600, Qt::red);
    picture_.cache().decodeAhead({path});
    ASSERT_TRUE(waitFor([&] { return !picture_.cache().decodingAhead(); }));
    ASSERT_TRUE(picture_.cache().isComplete(path));
    const auto stamp = std::filesystem::last_write_time(path);
    writeJpeg(path, 800, 600, Qt::green);
    std::filesystem::last_write_time(path, stamp);

    picture_.loadFromFile(path);
    drawn();
    ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
    EXPECT_TRUE(closeColour(drawn().pixelColor(400, 300), Qt::green));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(BackgroundDecode, ALoadOfTheFileBeingMadeReadyTakesOverItsDecode)
{
    const std::string slow = folder_.write("slow.jpg", slowJpeg(12000));
    picture_.cache().decodeAhead({slow});
    ASSERT_TRUE(waitFor([&] { return decodingPastItsRead(picture_, slow); }));
    picture_.loadFromFile(slow);
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(picture_.graphic());
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->decodingOnThread());  // before any draw: the decode ahead goes on
    ASSERT_TRUE(waitFor([&] { return picture_.settled(); }));
    EXPECT_EQ(settled_, 1);
    EXPECT_TRUE(closeColour(drawn().pixelColor(4, 4), QColor(200, 200, 200)));
    EXPECT_FALSE(picture_.cache().isComplete(slow));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(BackgroundDecode, ALoadOfAFileChangedWhileBeingMadeReadyDecodesItsNewBytes)
{
    const std::string path = folder_.write("photo.jpg", slowJpeg(12000));
    picture_.cache().decodeAhead({path});
    ASSERT_TRUE(waitFor([&] { return decodingPastItsRead(picture_, path); }));
    writeJpeg(path, 800, 600, Qt::green);
    picture_.loadFromFile(path);
    drawn();
    ASSERT_TRUE(waitFor([&] { return picture_.settled() && !picture_.cache().decodingAhead(); }));
    EXPECT_EQ(picture_.width(), 800);
    EXPECT_TRUE(closeColour(drawn().pixelColor(400, 300), Qt::green));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(BackgroundDecode, AFileThatFailsAheadIsNotReadyAndSaysNothing)
{
    const std::string broken = folder_.write("broken.jpg", withSize(smallJpeg(), 0, 16));
    const std::string good = writeJpeg(folder_.file("good.jpg"), 640, 480, Qt::red);
    picture_.cache().decodeAhead({broken, good});
    ASSERT_TRUE(waitFor([&] { return !picture_.cache().decodingAhead(); }));
    EXPECT_FALSE(picture_.cache().isComplete(broken));
    EXPECT_TRUE(picture_.cache().isComplete(good));
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(settled_, 0);
}

TEST_F(BackgroundDecode, ForgettingWhileDecodingAheadKeepsNothing)
{
    const std::string slow = folder_.write("slow.jpg", slowJpeg(12000));
    picture_.cache().decodeAhead({slow});
    ASSERT_TRUE(picture_.cache().decodingAhead());
    picture_.cache().forget();
    ASSERT_TRUE(waitFor([&] { return !picture_.cache().decodingAhead(); }));
    EXPECT_FALSE(picture_.cache().isComplete(slow));
}

}  // namespace
}  // namespace vizorel::test
