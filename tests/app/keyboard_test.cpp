// The main window from the keyboard alone: the menu bar opened by F10 and shown by Alt, a large
// picture scrolled with Ctrl and the arrow or page keys wherever the focus is.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/label.h"
#include "app/scroll_box.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/case_name.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace vizorel {
namespace {

using test::ShownMainWindow;

// Drives a shown main window with key presses and checks menus, scroll bars, focus and list
// selections afterwards. Keys go through pressOnFocus to whatever widget has the focus, except
// inside menus, where they are sent to the menu or the bar directly. Tests that need pictures
// write them to the temporary folder before building the window on that folder. The menu tests and
// the test of a small picture use this fixture, while the scrolling cases run on the parameterised
// one.
class KeyboardTest : public ::testing::Test {
protected:
    test::TempFolder folder;
};

// The key goes where the window system sends it: to the widget with the focus.
void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget this ends only the helper, with a fatal failure recorded; the calling
    // test goes on to its next line.
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    ShownMainWindow::settle();
}

// The pixels of `colour` inside `area`.
int pixelsOf(const QImage& image, const QRect& area, QColor colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

TEST_F(KeyboardTest, F10OpensTheFirstMenuAndEscapeClosesIt)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    // The casts give the list elements one common type; without them the braced list could not be
    // deduced.
    for (QWidget* focus : {static_cast<QWidget*>(form.FileListBox1), static_cast<QWidget*>(form.DirectoryListBox1),
                           static_cast<QWidget*>(form.DriveComboBox1)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus(Qt::TabFocusReason);
        ShownMainWindow::settle();
        pressOnFocus(Qt::Key_F10);
        // The menu may open a little after the key, so its visibility is polled for up to two
        // seconds rather than tested once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Sbor1->isVisible(); }, 2000));
        EXPECT_EQ(form.MainMenu1->activeAction(), form.Sbor1->menuAction());
        EXPECT_EQ(form.Sbor1->activeAction(), form.Ukoni1);
        // The menu takes the keys: Right goes on to the next menu.
        QTest::keyClick(form.Sbor1, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Help1->isVisible(); }, 2000));
        EXPECT_FALSE(form.Sbor1->isVisible());
        // One Escape goes to the open menu and one to the bar, so that the next pass of the loop
        // starts with the keyboard back in the window.
        QTest::keyClick(form.Help1, Qt::Key_Escape);
        QTest::keyClick(form.MainMenu1, Qt::Key_Escape);
        ShownMainWindow::settle();
        EXPECT_FALSE(form.Help1->isVisible());
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(KeyboardTest, AltAloneShowsTheActiveMenuWithoutOpeningIt)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.FileListBox1->setFocus(Qt::TabFocusReason);
    ShownMainWindow::settle();
    ASSERT_EQ(form.MainMenu1->activeAction(), nullptr);

    const QRect item = form.MainMenu1->actionGeometry(form.Sbor1->menuAction());
    const QColor highlight = form.MainMenu1->palette().color(QPalette::Highlight);
    // The count before Alt is zero, so highlight pixels found afterwards can only come from the
    // key.
    EXPECT_EQ(pixelsOf(form.MainMenu1->grab().toImage(), item, highlight), 0);

    // The Alt press carries AltModifier as well, and keyClick sends both press and release; this
    // is Alt pressed and let go with no other key between.
    pressOnFocus(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(form.MainMenu1->activeAction(), form.Sbor1->menuAction());
    EXPECT_FALSE(form.Sbor1->isVisible());
    // Seen on the bar: most of the item stands on the highlight.
    EXPECT_GT(pixelsOf(form.MainMenu1->grab().toImage(), item, highlight), item.width() * item.height() / 2);
    const QRect next = form.MainMenu1->actionGeometry(form.Help1->menuAction());
    // The neighbouring item must stay plain, which shows that one item is marked and not the whole
    // bar.
    EXPECT_EQ(pixelsOf(form.MainMenu1->grab().toImage(), next, highlight), 0);
    // Down opens the menu shown.
    QTest::keyClick(form.MainMenu1, Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Sbor1->isVisible(); }, 2000));
    QTest::keyClick(form.Sbor1, Qt::Key_Escape);
    QTest::keyClick(form.MainMenu1, Qt::Key_Escape);
    ShownMainWindow::settle();
    EXPECT_FALSE(form.Sbor1->isVisible());
}

// One key and the movement expected of it. The signs follow the scroll bar's value: negative steps
// or pages go left or up, positive ones right or down.
struct ScrollCase {
    const char* what;
    Qt::Key key;
    Qt::Orientation bar;
    int steps;  // single steps from the middle of the bar's range
    int pages;  // page steps
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScrollCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* out)
{
    *out << c.what;
}

class PictureScrollKeys : public ::testing::TestWithParam<ScrollCase> {
protected:
    test::TempFolder folder;
};

TEST_P(PictureScrollKeys, ScrollThePictureWhereverTheFocusIsAndMoveNoList)
{
    const ScrollCase& c = GetParam();
    // Larger than the scroll box in both directions, so that both bars have a range to move in.
    test::writeBitmap(folder.file("big.bmp"), 2400, 2000, Qt::darkGreen);
    // The second picture and the subfolder give the lists another entry to move to, so a key that
    // leaked into a list could be noticed.
    test::writeBitmap(folder.file("small.bmp"), 30, 20, Qt::red);
    folder.makeFolder("sub");
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.FileListBox1->setFocus(Qt::TabFocusReason);
    pressOnFocus(Qt::Key_Home);  // shows big.bmp, the first entry
    ASSERT_EQ(form.FileListBox1->itemIndex(), 0);
    ASSERT_EQ(form.Image1->picture().width(), 2400);

    QScrollBar* bar = c.bar == Qt::Horizontal ? form.ScrollBox1->horizontalScrollBar() : form.ScrollBox1->verticalScrollBar();
    // For Ctrl Left this is -1 * singleStep + 0 * pageStep, for Ctrl Page Down 0 * singleStep + 1
    // * pageStep. The sizes come from the bar itself, so the test does not depend on their values.
    const int expectedMove = c.steps * bar->singleStep() + c.pages * bar->pageStep();
    // Guarantees that the move from the middle is not cut off at either end: with a maximum of
    // 1000 the middle is 500, and the move must be under 500.
    ASSERT_GT(bar->maximum(), 2 * std::abs(expectedMove));
    for (QWidget* focus : {static_cast<QWidget*>(form.FileListBox1), static_cast<QWidget*>(form.DirectoryListBox1),
                           static_cast<QWidget*>(form.DriveComboBox1)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus(Qt::TabFocusReason);
        const int middle = bar->maximum() / 2;
        // Set again for each focus widget, because the press in the previous pass moved the bar.
        bar->setValue(middle);
        // The bar across the tested direction is put at 0, and must still be there after the key.
        form.ScrollBox1->horizontalScrollBar() == bar ? form.ScrollBox1->verticalScrollBar()->setValue(0)
                                                     : form.ScrollBox1->horizontalScrollBar()->setValue(0);
        const int driveBefore = form.DriveComboBox1->currentIndex();
        const int folderBefore = form.DirectoryListBox1->currentRow();

        pressOnFocus(c.key, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), middle + expectedMove);
        QScrollBar* other = bar == form.ScrollBox1->horizontalScrollBar() ? form.ScrollBox1->verticalScrollBar()
                                                                           : form.ScrollBox1->horizontalScrollBar();
        EXPECT_EQ(other->value(), 0);
        // The key went to the picture alone.
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_EQ(form.FileListBox1->itemIndex(), 0);
        EXPECT_EQ(form.Image1->picture().width(), 2400);
        EXPECT_EQ(form.DriveComboBox1->currentIndex(), driveBefore);
        EXPECT_EQ(form.DirectoryListBox1->currentRow(), folderBefore);
        EXPECT_TRUE(window.boxes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PictureScrollKeys, ::testing::Values(
    ScrollCase{"Ctrl Right a step right", Qt::Key_Right, Qt::Horizontal, 1, 0},
    ScrollCase{"Ctrl Left a step left", Qt::Key_Left, Qt::Horizontal, -1, 0},
    ScrollCase{"Ctrl Down a step down", Qt::Key_Down, Qt::Vertical, 1, 0},
    ScrollCase{"Ctrl Up a step up", Qt::Key_Up, Qt::Vertical, -1, 0},
    ScrollCase{"Ctrl Page Down a page down", Qt::Key_PageDown, Qt::Vertical, 0, 1},
    ScrollCase{"Ctrl Page Up a page up", Qt::Key_PageUp, Qt::Vertical, 0, -1}),
    test::caseName<ScrollCase>);

// A picture that fits has nothing to scroll, and the keys still reach no list.
TEST_F(KeyboardTest, ScrollKeysOnAPictureThatFitsMoveNothing)
{
    test::writeBitmap(folder.file("a.bmp"), 30, 20, Qt::red);
    test::writeBitmap(folder.file("b.bmp"), 40, 20, Qt::blue);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.FileListBox1->setFocus(Qt::TabFocusReason);
    pressOnFocus(Qt::Key_Home);
    ASSERT_EQ(form.FileListBox1->itemIndex(), 0);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Up}) {
        pressOnFocus(key, Qt::ControlModifier);
        EXPECT_EQ(form.FileListBox1->itemIndex(), 0);
        // The label gives the width of the picture shown: 30 is a.bmp, and a slip to b.bmp would
        // read 40.
        EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 30"));
        EXPECT_EQ(form.ScrollBox1->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(form.ScrollBox1->verticalScrollBar()->value(), 0);
    }
    EXPECT_TRUE(window.boxes().empty());
}

}  // namespace
}  // namespace vizorel
