// The wheel on the real window: it steps whatever keys are held and wherever the pointer is; after a
// step only the lists scroll on their own, and a step that fails ends the turn there.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/scroll_box.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "support/case_name.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vizorel {
namespace {

using test::ShownMainWindow;
using test::TempFolder;

struct HeldKeysCase {
    const char* what;
    Qt::KeyboardModifiers held;
    QPoint angleDelta;
    int shownAfter;  // the selected entry after one report at start-up
};

class WheelWithKeys : public testing::TestWithParam<HeldKeysCase> {};

TEST_P(WheelWithKeys, StepsAsWithoutThem)
{
    TempFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        test::writeJpeg(folder.file(name), 20, 10, Qt::red);
    ShownMainWindow window(folder.path());
    ShownMainWindow::turnWheel(window->Image1, GetParam().angleDelta, GetParam().held);
    EXPECT_EQ(window->FileListBox1->itemIndex(), GetParam().shownAfter);
    EXPECT_TRUE(window.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, WheelWithKeys, testing::Values(
    HeldKeysCase{"none", Qt::NoModifier, {0, -120}, 0},
    HeldKeysCase{"Shift", Qt::ShiftModifier, {0, -120}, 0},
    HeldKeysCase{"Ctrl", Qt::ControlModifier, {0, -120}, 0},
    // Qt's X11 plugin reports the turn as sideways while Alt is held.
    HeldKeysCase{"Alt, as X11 reports it", Qt::AltModifier, {-120, 0}, 0},
    HeldKeysCase{"Alt and Shift, as X11 reports it", Qt::AltModifier | Qt::ShiftModifier, {-120, 0}, 0},
    HeldKeysCase{"Alt, where it stays upright", Qt::AltModifier, {0, -120}, 0},
    // A wheel tilted sideways is no turn toward or away from the user.
    HeldKeysCase{"a sideways tilt", Qt::NoModifier, {-120, 0}, -1}),
    test::caseName<HeldKeysCase>);

TEST(Wheel, AltAndATurnAwayStepsBack)
{
    TempFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        test::writeJpeg(folder.file(name), 20, 10, Qt::red);
    ShownMainWindow window(folder.path());
    ShownMainWindow::turnWheel(window->Image1, -240);
    ASSERT_EQ(window->FileListBox1->itemIndex(), 1);
    ShownMainWindow::turnWheel(window->Image1, {120, 0}, Qt::AltModifier);
    EXPECT_EQ(window->FileListBox1->itemIndex(), 0);
}

struct PictureAreaCase {
    const char* what;
    int width, height;  // of both pictures, larger than the picture area one way
    QPoint angleDelta;
    Qt::KeyboardModifiers held;
    bool overThePicture;  // else over the picture area beside it
};

class WheelOverThePictureArea : public testing::TestWithParam<PictureAreaCase> {};

// Every step shows the new picture from its top-left: the picture area's own scrolling would move
// the view a little further with each notch.
TEST_P(WheelOverThePictureArea, StepsWithoutScrollingIt)
{
    const PictureAreaCase& c = GetParam();
    TempFolder folder;
    test::writeBitmap(folder.file("a.bmp"), c.width, c.height, Qt::red);
    test::writeBitmap(folder.file("b.bmp"), c.width, c.height, Qt::green);
    ShownMainWindow window(folder.path());
    TScrollBox& area = *window->ScrollBox1;
    for (int step = 0; step < 2; ++step) {
        QWidget* target = c.overThePicture ? static_cast<QWidget*>(window->Image1) : area.viewport();
        ShownMainWindow::turnWheel(target, c.angleDelta, c.held);
        ASSERT_EQ(window->FileListBox1->itemIndex(), step);
        ASSERT_GT(area.verticalScrollBar()->maximum() + area.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(area.verticalScrollBar()->value(), 0) << "step " << step;
        EXPECT_EQ(area.horizontalScrollBar()->value(), 0) << "step " << step;
    }
    EXPECT_TRUE(window.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Turns, WheelOverThePictureArea, testing::Values(
    PictureAreaCase{"tall, over the picture", 60, 1500, {0, -120}, Qt::NoModifier, true},
    PictureAreaCase{"tall, beside the picture", 60, 1500, {0, -120}, Qt::NoModifier, false},
    PictureAreaCase{"wide, Alt held as X11 reports it", 1500, 60, {-120, 0}, Qt::AltModifier, true}),
    test::caseName<PictureAreaCase>);

TEST(Wheel, OverTheDriveSelectorStepsAndKeepsTheDrive)
{
    TempFolder folder;
    for (const char* name : {"a.jpg", "b.jpg"})
        test::writeJpeg(folder.file(name), 20, 10, Qt::red);
    ShownMainWindow window(folder.path());
    TDriveComboBox& drives = *window->DriveComboBox1;
    drives.addItem(QStringLiteral("/elsewhere"));  // somewhere for a turn to go
    drives.addItem(QStringLiteral("/further"));
    drives.setCurrentIndex(1);
    const std::string drive = drives.drive();
    for (int amount : {-120, 120, -120}) {
        ShownMainWindow::turnWheel(&drives, amount);
        EXPECT_EQ(drives.currentIndex(), 1);
    }
    EXPECT_EQ(drives.drive(), drive);
    EXPECT_EQ(window->FileListBox1->itemIndex(), 1);
}

TEST(Wheel, LeavesTheWindowsOwnScrollBarsAlone)
{
    TempFolder folder;
    for (const char* name : {"a.jpg", "b.jpg"})
        test::writeJpeg(folder.file(name), 20, 10, Qt::red);
    ShownMainWindow window(folder.path());
    window->resize(700, 450);  // smaller than the content: the window scrolls it
    ShownMainWindow::settle();
    auto* content = qobject_cast<QAbstractScrollArea*>(window->centralWidget());
    ASSERT_NE(content, nullptr);
    ASSERT_GT(content->verticalScrollBar()->maximum(), 0);
    ShownMainWindow::turnWheel(window->ToolBar1, -120);
    ShownMainWindow::turnWheel(content->viewport(), -120);
    EXPECT_EQ(window->FileListBox1->itemIndex(), 1);
    EXPECT_EQ(content->verticalScrollBar()->value(), 0);
}

// Forty pictures, the second one broken, and forty subfolders: both lists can scroll.
class WheelOverAList : public testing::TestWithParam<const char*> {
protected:
    WheelOverAList()
    {
        for (int i = 0; i < 40; ++i) {
            const std::string name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0')).toStdString();
            if (i == 1)
                folder.write(name, std::string("no JPEG at all"));
            else
                test::writeJpeg(folder.file(name), 20, 10, Qt::blue);
            folder.makeFolder("sub" + std::to_string(10 + i));
        }
    }

    static QAbstractItemView* listOf(TForm1& form, const std::string& which)
    {
        if (which == "file list")
            return form.FileListBox1;
        return form.DirectoryListBox1;
    }

    TempFolder folder;
};

TEST_P(WheelOverAList, ScrollsAfterAStepAndNotAfterAFailedOne)
{
    ShownMainWindow window(folder.path());
    QAbstractItemView* list = listOf(window.form(), GetParam());
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);

    ShownMainWindow::turnWheel(list->viewport(), -120);
    ASSERT_EQ(window->FileListBox1->itemIndex(), 0);
    // The list scrolls its three rows a notch, but only as far as keeps its highlighted entry (the
    // first file, the current folder) in view.
    const int highlighted = list->selectionModel()->selectedIndexes().front().row();
    EXPECT_EQ(bar->value(), std::min(3, highlighted));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(highlighted, 0))));

    bar->setValue(0);
    ShownMainWindow::turnWheel(list->viewport(), -120);  // to the broken p01.jpg
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window->FileListBox1->itemIndex(), 1);
    EXPECT_EQ(bar->value(), 0) << "the failure ended the turn";
}

INSTANTIATE_TEST_SUITE_P(Lists, WheelOverAList, testing::Values("file list", "folder list"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "file list" ? "FileList" : "FolderList";
                         });

// Each notch over the file list shows the next picture; the list scrolls along, but never so far
// that the picture shown leaves it.
TEST(Wheel, OverTheFileListKeepsThePictureShownInView)
{
    TempFolder folder;
    for (int i = 0; i < 60; ++i)
        test::writeJpeg(folder.file(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0')).toStdString()), 4, 4, Qt::blue);
    ShownMainWindow window(folder.path());
    TFileListBox& files = *window->FileListBox1;
    ShownMainWindow::turnWheel(files.viewport(), -120);
    ASSERT_EQ(files.itemIndex(), 0);
    for (int notch = 1; notch <= 12; ++notch) {
        ShownMainWindow::turnWheel(files.viewport(), -120);
        ASSERT_EQ(files.itemIndex(), notch);
        EXPECT_TRUE(files.viewport()->rect().contains(files.visualItemRect(files.item(notch))))
            << "after notch " << notch << " the list shows entry " << files.indexAt(QPoint(2, 2)).row() << " at its top";
    }
    EXPECT_TRUE(window.boxes().empty());
}

}  // namespace
}  // namespace vizorel
