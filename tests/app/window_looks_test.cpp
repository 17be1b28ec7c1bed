// The looks the layout sets and what a high-density screen needs: the drive selector a field in
// the window colour, the menu bar in the system's menu colour, the picture placed in whole device
// pixels.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

TEST(WindowLooks, DriveSelectorIsAFieldInTheWindowColourNotAButtonFace)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    window->FileListBox1->setFocus();  // no highlight on the selector's text
    test::ShownMainWindow::settle();
    const QImage shot = window->DriveComboBox1->grab().toImage();
    const QColor base = window->DriveComboBox1->palette().color(QPalette::Base);
    // Below and above the text, left of the arrow: the field's own colour, top and bottom alike.
    for (const QPoint at : {QPoint(3, 2), QPoint(3, shot.height() - 3), QPoint(100, 2), QPoint(100, shot.height() - 3)})
        EXPECT_EQ(shot.pixelColor(at).rgb(), base.rgb()) << at.x() << ", " << at.y();
}

TEST(WindowLooks, MenuBarKeepsTheSystemsMenuColourNotTheClientAreasSkyBlue)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    const QImage bar = window->MainMenu1->grab().toImage();
    const QColor system = QApplication::palette().color(QPalette::Window);
    ASSERT_NE(system.rgb(), QColor(166, 202, 240).rgb());
    EXPECT_EQ(bar.pixelColor(bar.width() - 4, bar.height() / 2).rgb(), system.rgb());
}

// Device pixels covered from start to end rounded; the picture scrolled to its end ends at the
// parent's last device pixel; centred where the control is larger.
TEST(PictureStart, PlacesThePictureOnWholeDevicePixels)
{
    struct Case {
        const char* what;
        DeviceSpan control, parent;
        int picture;
        bool centre;
        int start;
    };
    const Case cases[] = {
        {"factor 1, at the parent's corner", {10, 310}, {10, 855}, 300, false, 10},
        {"factor 1.5, a half pixel rounds up as Qt's clip does", {99.5, 551}, {99.5, 1367}, 451, false, 100},
        {"factor 1.5, scrolled to the end: the picture's end meets the parent's", {-51, 1050}, {79.5, 1050}, 1100, true, -50},
        {"factor 2, odd picture in an even control, scrolled to the end", {-102, 900}, {100, 900}, 1001, false, -101},
        {"scrolled part way: whole pixels of the scroll", {-100.5, 1400}, {100, 900}, 1500, false, -100},
        {"centred in a larger control", {0, 598}, {0, 849}, 352, true, 123},
        {"factor 1.5, centred", {10, 907}, {10, 1283.5}, 352, true, 282},
        {"not centred when Center is off", {0, 598}, {0, 849}, 352, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureStart(c.control, c.parent, c.picture, c.centre), c.start) << c.what;
}

}  // namespace
}  // namespace vizorel
