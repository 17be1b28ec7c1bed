// Stepping through a folder as a user does: buttons, clicks, keys and the wheel, on the real window
// over real pictures of distinct colours and sizes.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/scroll_box.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/file_list_box.h"
#include "navigation/wheel_total.h"
#include "picture/refresh_after_load.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

using test::ShownMainWindow;
using test::TempFolder;

// The sizes and colours differ from entry to entry, so a readout or picture left over from a
// neighbour fails expectShowing, which checks all of them against this record.
struct Shot {
    const char* name;
    int width, height;
    QColor colour;
};

// Sorted as listed; bitmaps and JPEGs alternate.
const Shot five[] = {
    {"p1.jpg", 40, 30, QColor(220, 30, 30)},
    {"p2.bmp", 42, 31, QColor(30, 200, 40)},
    {"p3.jpg", 44, 32, QColor(30, 40, 210)},
    {"p4.bmp", 46, 33, QColor(230, 220, 20)},
    {"p5.jpg", 48, 34, QColor(200, 30, 200)},
};

void writeShot(const TempFolder& folder, const Shot& shot)
{
    const std::string path = folder.file(shot.name);
    // The ending picks the writer, and the comparison is case-sensitive: a name that does not end
    // in exactly .bmp is written as a JPEG.
    if (std::string(shot.name).ends_with(".bmp"))
        test::writeBitmap(path, shot.width, shot.height, shot.colour);
    else
        test::writeJpeg(path, shot.width, shot.height, shot.colour);
}

class NavigationTest : public ::testing::Test {
protected:
    // Writes the first `count` entries of `five`, so row i of the file list is five[i]. The count
    // must not exceed 5; a smaller one leaves the later names free for a test to fill with
    // something else.
    void makeFolder(int count)
    {
        for (int i = 0; i < count; ++i)
            writeShot(folder, five[i]);
    }

    // The picture on display, its readout and the selection describe entry `index`.
    void expectShowing(ShownMainWindow& window, int index)
    {
        TForm1& form = window.form();
        // The index serves both as list row and as position in `five`, so this holds only for rows
        // that makeFolder wrote.
        const Shot& shot = five[index];
        EXPECT_EQ(form.FileListBox1->itemIndex(), index);
        EXPECT_EQ(form.Label1->text(), QStringLiteral("x: %1").arg(shot.width));
        EXPECT_EQ(form.Label2->text(), QStringLiteral("y: %1").arg(shot.height));
        EXPECT_EQ(form.Image1->size(), QSize(shot.width, shot.height));
        // The control is rendered afresh and sampled at its centre, (20, 15) for p1.jpg. The
        // colour is compared with a tolerance because JPEG does not keep it exactly.
        const QImage onScreen = form.Image1->grab().toImage();
        EXPECT_TRUE(test::closeColour(onScreen.pixelColor(shot.width / 2, shot.height / 2), shot.colour))
            << shot.name << " shows " << onScreen.pixelColor(shot.width / 2, shot.height / 2).name().toStdString();
    }

    static void expectButtons(TForm1& form, bool first, bool previous, bool next, bool last)
    {
        EXPECT_EQ(form.ToolButton2->isEnabled(), first);
        EXPECT_EQ(form.ToolButton3->isEnabled(), previous);
        EXPECT_EQ(form.ToolButton4->isEnabled(), next);
        EXPECT_EQ(form.ToolButton5->isEnabled(), last);
    }

    // A disabled button ignores the click, so one that is wrongly disabled shows up in the next
    // check as a selection that did not move.
    static void press(QToolButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ShownMainWindow::settle();
    }

    // As a fixture member it is new for each test and outlives the window, which is local to the
    // test body.
    TempFolder folder;
};

TEST_F(NavigationTest, ButtonsWalkAFolderOfFive)
{
    makeFolder(5);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();

    press(form.ToolButton4);  // next from start-up: the first entry
    expectShowing(window, 0);
    expectButtons(form, false, false, true, true);
    press(form.ToolButton4);
    expectShowing(window, 1);
    expectButtons(form, true, true, true, true);
    press(form.ToolButton4);
    expectShowing(window, 2);
    press(form.ToolButton3);
    expectShowing(window, 1);
    // From row 1 straight to row 4: the jump passes over two entries, which a mere step could not
    // do.
    press(form.ToolButton5);
    expectShowing(window, 4);
    expectButtons(form, true, true, false, false);
    press(form.ToolButton2);
    expectShowing(window, 0);
    expectButtons(form, false, false, true, true);
    EXPECT_TRUE(window.boxes().empty());
}

TEST_F(NavigationTest, AFolderOfOneLeavesNothingToPressAndTheWheelStill)
{
    makeFolder(1);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    press(form.ToolButton4);
    expectShowing(window, 0);
    expectButtons(form, false, false, false, false);
    // The only entry is first and last at once, so neither direction has a target. Both turns are
    // tried, and a load of a position outside the list would change the selection or raise a box.
    ShownMainWindow::turnWheel(form.Image1, -120);
    ShownMainWindow::turnWheel(form.Image1, 120);
    expectShowing(window, 0);
    EXPECT_TRUE(window.boxes().empty());
}

TEST_F(NavigationTest, LastRightAfterStartThenTheWheelAwayShowsThePrevious)
{
    makeFolder(3);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    // The last entry is reached with no other shown before it, so the flags must come from this
    // jump alone. With AtLast set and AtFirst clear, the turn away goes from row 2 to row 1.
    press(form.ToolButton5);
    expectShowing(window, 2);
    EXPECT_FALSE(AtFirst);
    EXPECT_TRUE(AtLast);
    ShownMainWindow::turnWheel(form.Image1, 120);
    expectShowing(window, 1);
    EXPECT_TRUE(window.boxes().empty());
}

// A failed load leaves the picture as it was, but the buttons and the wheel's edge flags follow the
// selection: nothing enabled may ask for a position that does not exist.
TEST_F(NavigationTest, ABrokenFifthKeepsTheFourthOnDisplayAndLeavesNoWayOffTheList)
{
    makeFolder(4);
    // The text opens with the letters of a bitmap file, yet the box expected below reports a JPEG
    // error: the name's ending decides how the file is read, not its content.
    folder.write("p5.jpg", std::string("BM this is no JPEG"));
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    press(form.ToolButton5);  // shows nothing: the last is the broken one
    ASSERT_EQ(window.boxes().size(), 1u);
    expectButtons(form, true, true, false, false);
    // Emptied so that the count of one after the next press means that press alone.
    window.clearBoxes();
    QTest::mouseClick(form.FileListBox1->viewport(), Qt::LeftButton, {},
                      form.FileListBox1->visualItemRect(form.FileListBox1->item(3)).center());
    ShownMainWindow::settle();
    expectShowing(window, 3);

    press(form.ToolButton4);
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, QStringLiteral("JPEG error #53."));
    // Selection and display now differ: row 4 is selected while the readout and the size are still
    // those of p4.bmp, 46 x 33.
    EXPECT_EQ(form.FileListBox1->itemIndex(), 4);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 46"));
    EXPECT_EQ(form.Image1->size(), QSize(46, 33));
    expectButtons(form, true, true, false, false);
    EXPECT_TRUE(AtLast);
    EXPECT_FALSE(AtFirst);

    window.clearBoxes();
    ShownMainWindow::turnWheel(form.Image1, -120);  // down: there is nothing after the fifth
    EXPECT_TRUE(window.boxes().empty());
    EXPECT_EQ(form.FileListBox1->itemIndex(), 4);
    // The step counts from the selected row 4, not from the picture still on display; counted from
    // that one, it would land on row 2.
    press(form.ToolButton3);  // the fourth again
    EXPECT_TRUE(window.boxes().empty());
    expectShowing(window, 3);
}

TEST_F(NavigationTest, ArrowKeysHomeAndEndInTheFileListShowEachPicture)
{
    makeFolder(5);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.FileListBox1->setFocus();
    // Nothing is selected at start-up, so the first Down lands on row 0 and the loop begins at 1.
    QTest::keyClick(form.FileListBox1, Qt::Key_Down);
    ShownMainWindow::settle();
    expectShowing(window, 0);
    for (int i = 1; i < 5; ++i) {
        QTest::keyClick(form.FileListBox1, Qt::Key_Down);
        ShownMainWindow::settle();
        expectShowing(window, i);
    }
    QTest::keyClick(form.FileListBox1, Qt::Key_Home);
    ShownMainWindow::settle();
    expectShowing(window, 0);
    QTest::keyClick(form.FileListBox1, Qt::Key_End);
    ShownMainWindow::settle();
    expectShowing(window, 4);
    EXPECT_TRUE(window.boxes().empty());
}

TEST_F(NavigationTest, KeysThatCannotMoveAtTheEndsLoadNothingAgain)
{
    // Broken at both ends: a second load would bring the box back.
    folder.write("a.jpg", std::string("no JPEG"));
    writeShot(folder, five[1]);
    folder.write("z.jpg", std::string("no JPEG"));
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.FileListBox1->setFocus();
    // The number beside each key is the total of boxes so far, as they are not cleared in between.
    // The first Home loads a.jpg and makes it 1, the next three keys stay there, then End loads
    // z.jpg and makes it 2. A reload at either end would push the total past its number.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Home, 1}, {Qt::Key_Up, 1}, {Qt::Key_Home, 1}, {Qt::Key_PageUp, 1},
                                            {Qt::Key_End, 2},  {Qt::Key_Down, 2}, {Qt::Key_End, 2}, {Qt::Key_PageDown, 2}};
    for (const auto& [key, boxes] : keys) {
        QTest::keyClick(form.FileListBox1, key);
        ShownMainWindow::settle();
        EXPECT_EQ(window.boxes().size(), static_cast<std::size_t>(boxes)) << "after key " << key;
    }
}

TEST_F(NavigationTest, WheelReportsAddUpToNotches)
{
    makeFolder(5);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    ShownMainWindow::turnWheel(form.Image1, -240);  // two notches toward the user in one report
    expectShowing(window, 1);
    // Eight reports of -30 make -240, two notches, so the selection goes from row 1 to row 3.
    // Nothing is left over, and the single turn of 120 afterwards steps back exactly once.
    for (int i = 0; i < 8; ++i)
        ShownMainWindow::turnWheel(form.Image1, -30);  // a high-resolution wheel: a step per four
    expectShowing(window, 3);
    ShownMainWindow::turnWheel(form.Image1, 120);
    expectShowing(window, 2);
    EXPECT_TRUE(window.boxes().empty());
}

// The three targets move one shared selection. A turn handled both by the widget under the pointer
// and by one around it would skip a row.
TEST_F(NavigationTest, TheWheelStepsOverTheFileListAndOverThePictureArea)
{
    makeFolder(5);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    ShownMainWindow::turnWheel(form.FileListBox1->viewport(), -120);
    expectShowing(window, 0);
    ShownMainWindow::turnWheel(form.ScrollBox1->viewport(), -120);
    expectShowing(window, 1);
    ShownMainWindow::turnWheel(form.Image1, -120);
    expectShowing(window, 2);
}

TEST(WheelTotal, NotchesAndCarries)
{
    // `notches` lists what is taken out in order, one entry of 1 or -1 per notch; `left` is the
    // remainder still held at the end. For example, 250 yields 1 and 1 and leaves 10, while -100
    // then 40 yields nothing and leaves -60.
    struct Case {
        std::vector<int> amounts;
        std::vector<int> notches;
        long long left;
    };
    const Case cases[] = {
        {{-120}, {-1}, 0},
        {{120}, {1}, 0},
        {{-240}, {-1, -1}, 0},
        {{-30, -30, -30}, {}, -90},
        {{-30, -30, -30, -30}, {-1}, 0},
        {{-100, 40}, {}, -60},
        {{250}, {1, 1}, 10},
        {{-119, 119}, {}, 0},
    };
    for (const auto& c : cases) {
        WheelTotal total;
        std::vector<int> notches;
        for (int amount : c.amounts) {
            total.add(amount);
            // takeNotch gives one notch per call and 0 once less than a notch is left, so a report
            // of -240 needs two calls before the loop ends. Draining after each amount keeps a
            // later opposite turn from cancelling a notch already due.
            while (const int notch = total.takeNotch())
                notches.push_back(notch);
        }
        EXPECT_EQ(notches, c.notches);
        EXPECT_EQ(total.total(), c.left);
    }
}

}  // namespace
}  // namespace vizorel
