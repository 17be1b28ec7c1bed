// The looks the layout sets and what a high-density screen needs: the drive selector a field in
// the window colour, the menu bar in the system's menu colour, the picture placed in whole device
// pixels.

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/image_control.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <cmath>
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

double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window's own scroll bars, on a window smaller than its content: the handle (at the bar's
// start) stands out from the groove (at its end) by 3:1, measured on the bar's pixels.
TEST(WindowLooks, WindowScrollBarHandleStandsOutFromItsGroove)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    window->resize(700, 500);
    test::ShownMainWindow::settle();
    auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
    ASSERT_NE(area, nullptr);
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        ASSERT_TRUE(bar->isVisible());
        const QImage shot = bar->grab().toImage();
        const bool vertical = bar->orientation() == Qt::Vertical;
        const int middle = (vertical ? shot.width() : shot.height()) / 2;
        const int length = vertical ? shot.height() : shot.width();
        auto at = [&](int along) { return vertical ? shot.pixelColor(middle, along) : shot.pixelColor(along, middle); };
        const QColor handle = at(30), groove = at(length - 30);
        EXPECT_GE(contrast(handle, groove), 3.0) << "handle " << handle.name().toStdString() << ", groove " << groove.name().toStdString();
    }
}

struct FocusLooks {
    QImage focused;
    QImage plain;
};

// `list` with the focus, and with the focus on `other` instead.
FocusLooks focusLooks(QWidget* list, QWidget* other)
{
    list->setFocus(Qt::OtherFocusReason);
    test::ShownMainWindow::settle();
    FocusLooks looks{list->grab().toImage(), {}};
    other->setFocus(Qt::OtherFocusReason);
    test::ShownMainWindow::settle();
    looks.plain = list->grab().toImage();
    return looks;
}

// Both lists and the About window's button look different with the focus than without it, even
// when no key has moved the focus.
TEST(WindowLooks, FocusIsSeenOnTheListsAndTheAboutButton)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    QWidget* const lists[] = {window->FileListBox1, window->DirectoryListBox1};
    for (QWidget* list : lists) {
        SCOPED_TRACE(list->metaObject()->className());
        const FocusLooks looks = focusLooks(list, list == lists[0] ? lists[1] : lists[0]);
        EXPECT_NE(looks.focused, looks.plain);
    }

    Form2->showInFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form2));
    const QImage focused = Form2->BitBtn1->grab().toImage();
    Form2->BitBtn1->clearFocus();
    test::ShownMainWindow::settle();
    EXPECT_NE(focused, Form2->BitBtn1->grab().toImage());
    Form2->close();
}

// A focused list is framed as plainly as the drive selector shows its focus: a ring two pixels
// deep all round in the highlight colour the selector's text stands on, its inner pixel 3:1 apart
// from the list without the focus, whose frame holds no highlight.
TEST(WindowLooks, AFocusedListIsFramedTwoPixelsDeepInTheHighlight)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    QWidget* const lists[] = {window->FileListBox1, window->DirectoryListBox1};
    const QColor highlight = window->DriveComboBox1->palette().color(QPalette::Highlight);
    for (QWidget* list : lists) {
        SCOPED_TRACE(list->metaObject()->className());
        const auto [focused, plain] = focusLooks(list, list == lists[0] ? lists[1] : lists[0]);
        const int w = focused.width(), h = focused.height();
        // At the middle of each side, `depth` pixels in from the edge.
        auto sides = [&](int depth) {
            return std::array{QPoint(w / 2, depth), QPoint(w / 2, h - 1 - depth), QPoint(depth, h / 2), QPoint(w - 1 - depth, h / 2)};
        };
        for (const int depth : {0, 1}) {
            for (const QPoint at : sides(depth)) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " at " << at.x() << ", " << at.y());
                EXPECT_EQ(focused.pixelColor(at).rgb(), highlight.rgb()) << focused.pixelColor(at).name().toStdString();
                EXPECT_NE(plain.pixelColor(at).rgb(), highlight.rgb());
                if (depth == 1) {
                    EXPECT_GE(contrast(focused.pixelColor(at), plain.pixelColor(at)), 3.0);
                }
            }
        }
    }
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
