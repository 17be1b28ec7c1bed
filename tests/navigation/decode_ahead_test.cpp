// The neighbours of the picture shown, made ready while the user rests: the next one is complete at
// its load, a neighbour that fails says so only once the user steps there, and nothing made ready
// in a folder outlives the file list's move to another.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "browse/directory_list_box.h"
#include "browse/file_list_box.h"
#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/picture.h"
#include "platform/failure.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QTest>
#include <jpeglib.h>
#include <jerror.h>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

namespace vizorel::test {
namespace {

int rowOf(const TDirectoryListBox& list, const char* text)
{
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text() == QString::fromUtf8(text))
            return row;
    }
    return -1;
}

QColor shownColour(TForm1& form)
{
    const QImage shot = form.Image1->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

TEST(DecodeAhead, AfterARestTheNextPictureIsCompleteAtItsLoadAndTheOneLeftStaysReady)
{
    TempFolder folder;
    const std::string a = writeJpeg(folder.file("a.jpg"), 800, 600, Qt::red);
    const std::string b = writeJpeg(folder.file("b.jpg"), 800, 600, Qt::blue);
    writeJpeg(folder.file("c.jpg"), 800, 600, Qt::green);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    Picture& picture = form.Image1->picture();

    form.ToolButton4->click();  // a
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture.cache().isComplete(b); }, 30000));
    form.ToolButton4->click();  // b
    EXPECT_TRUE(picture.settled());  // complete before its first paint
    EXPECT_TRUE(picture.cache().isComplete(a));  // for a step back
    ShownMainWindow::settle();
    EXPECT_TRUE(closeColour(shownColour(form), Qt::blue));
    form.ToolButton3->click();  // back to a
    EXPECT_TRUE(picture.settled());
    ShownMainWindow::settle();
    EXPECT_TRUE(closeColour(shownColour(form), Qt::red));
    EXPECT_TRUE(window.boxes().empty());
}

TEST(DecodeAhead, ANeighbourThatFailsSaysNothingUntilTheUserStepsThereThenOnce)
{
    TempFolder folder;
    writeJpeg(folder.file("a.jpg"), 800, 600, Qt::red);
    // A second scan in a single-scan file: fatal only once every row has been decoded.
    Encoding photo;
    photo.width = 800;
    photo.height = 600;
    photo.sample = [](int x, int y) { return std::vector<std::uint8_t>{std::uint8_t(x), std::uint8_t(y), 90}; };
    const Bytes whole = encodeJpeg(photo);
    const auto scan = static_cast<std::ptrdiff_t>(findMarker(whole, 0xDA));
    const auto end = static_cast<std::ptrdiff_t>(findMarker(whole, 0xD9));
    Bytes broken(whole.begin(), whole.begin() + end);
    broken.insert(broken.end(), whole.begin() + scan, whole.end());
    folder.write("b.jpg", broken);
    writeJpeg(folder.file("c.jpg"), 800, 600, Qt::green);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    Picture& picture = form.Image1->picture();

    form.ToolButton4->click();  // a; b is tried ahead and fails
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture.cache().state(folder.file("b.jpg")) == DecodeState::Failed; }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(form.FileListBox1->itemIndex(), 0);
    EXPECT_FALSE(picture.cache().isComplete(folder.file("b.jpg")));
    EXPECT_TRUE(window.boxes().empty());

    form.ToolButton4->click();  // b
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.boxes().empty(); }, 30000));
    QTest::qWait(300);
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, QString::fromStdString(messages::jpegError(JERR_EOI_EXPECTED) + "."));
}

TEST(DecodeAhead, LeavingTheFolderWhileDecodingAheadKeepsNothingOfIt)
{
    TempFolder folder;
    writeJpeg(folder.file("a.jpg"), 800, 600, Qt::red);
    // A greyscale file claiming 12000 x 12000: its decode takes long enough to be caught running.
    Encoding grey;
    grey.space = Encoding::Space::Grey;
    grey.sample = [](int, int) { return std::vector<std::uint8_t>{200}; };
    const std::string slow = folder.write("b.jpg", withSize(encodeJpeg(grey), 12000, 12000));
    folder.makeFolder("other");
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    Picture& picture = form.Image1->picture();

    form.ToolButton4->click();  // a
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture.cache().decodingAhead(); }, 30000));
    form.DirectoryListBox1->openEntry(rowOf(*form.DirectoryListBox1, "other"));
    form.DirectoryListBox1Click(form.DirectoryListBox1);
    ASSERT_NE(form.FileListBox1->directory(), folder.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture.cache().decodingAhead(); }, 30000));
    QTest::qWait(300);
    EXPECT_FALSE(picture.cache().isComplete(slow));
    EXPECT_FALSE(picture.cache().isComplete(folder.file("a.jpg")));
    EXPECT_TRUE(window.boxes().empty());
}

}  // namespace
}  // namespace vizorel::test
