// The main window's arithmetic: resizing rules, toolbar placement, placement on the work area, title
// and full-stop rules.

#include "app/application_title.h"
#include "app/failure_display.h"
#include "app/main_layout.h"
#include "app/tool_bar.h"
#include "app/window_placement.h"
#include "platform/failure.h"

#include <gtest/gtest.h>

namespace vizorel {
namespace {

// Checks the window's arithmetic and text rules against tables of expected values worked out
// beforehand, without showing a main window. Layout, placement and title rules are called as plain
// functions, and the toolbar is filled with bare widgets of known widths. The box text rule is
// checked directly, while the "Application Error" text is caught through the FailureDisplay
// observer. Rows that look odd are mostly limits, such as a height that would fall below 0 or a
// frame wider than the work area.
struct ClientHeightCase {
    int clientHeight;
    int folderListTop;
    int fileListHeight;
};

TEST(MainLayout, ListsFollowTheClientHeight)
{
    // File list heights are the client height less its top of 392 and a margin of 5, held at 0:
    // 702 - 397 = 305, while 100 gives 0. In the lower windows the folder list's centre keeps its
    // share of the height: 57 + 164 = 221 at 702, so at 602 it is 221 * 602 / 702, about 189.5,
    // and the top is 25.5, rounded to 26.
    const ClientHeightCase cases[] = {
        {702, 57, 305},  // as designed
        {720, 57, 323},  // higher: centred, the folder list would reach the file list
        {802, 57, 405},  // 100 higher: it stays as designed, above the file list
        {1000, 57, 603},
        {602, 26, 205},  // 100 lower: the folder list overlaps the drive selector
        {397, -39, 0},   // the file list's bottom margin eats it all
        {100, -133, 0},  // never below 0
    };
    for (const auto& c : cases) {
        const MainLayout layout = mainLayout(QSize(1024, c.clientHeight));
        EXPECT_EQ(layout.folderList.top(), c.folderListTop) << c.clientHeight;
        EXPECT_EQ(layout.fileList.height(), c.fileListHeight) << c.clientHeight;
        EXPECT_EQ(layout.fileList.top(), 392);
        EXPECT_EQ(layout.folderList.height(), 328);
        // QRect's bottom() is the last row inside, so at the designed place it is 57 + 328 - 1 =
        // 384, clear of the file list at 392.
        EXPECT_LT(layout.folderList.bottom(), layout.fileList.top()) << "the folder list covers the file list";
    }
}

TEST(MainLayout, ToolBarSpansTheClientWidthAndTheRestStays)
{
    for (const int width : {600, 1024, 1920}) {
        const MainLayout layout = mainLayout(QSize(width, 702));
        EXPECT_EQ(layout.toolBar, QRect(0, 0, width, 29));
        EXPECT_EQ(layout.driveSelector, QRect(8, 32, 145, 19));
        EXPECT_EQ(layout.scrollBox, QRect(160, 32, 849, 665));
        // The extent ends where the scroll box does: 160 + 849 = 1009 and 32 + 665 = 697. It stays
        // so even at width 600, where the toolbar is narrower than the contents.
        EXPECT_EQ(layout.contentExtent, QSize(1009, 697));
    }
}

struct PlacementCase {
    const char* what;
    QRect workArea;
    QMargins frame;  // left, top, right, bottom
    QRect window;    // the window's own rectangle, inside the frame
};

TEST(WindowPlacement, FrameOuterCornerAtTheWorkAreaAndFrameAsWideAsIt)
{
    const PlacementCase cases[] = {
        {"no frame known yet", {0, 0, 1280, 992}, {}, {0, 0, 1280, 748}},
        {"icewm's frame", {0, 0, 1280, 992}, {5, 24, 5, 5}, {5, 24, 1270, 748}},
        {"openbox's frame", {0, 0, 1280, 992}, {1, 20, 1, 4}, {1, 20, 1278, 748}},
        {"a taskbar along the top", {0, 32, 1280, 992}, {5, 24, 5, 5}, {5, 56, 1270, 748}},
        {"a panel along the left", {48, 0, 1232, 1024}, {5, 24, 5, 5}, {53, 24, 1222, 748}},
        {"uneven sides", {0, 0, 1280, 992}, {2, 24, 8, 5}, {2, 24, 1270, 748}},
        {"a frame wider than the work area", {0, 0, 8, 992}, {5, 24, 5, 5}, {5, 24, 1, 748}},
        {"a work area lower than the window", {0, 0, 1280, 600}, {5, 24, 5, 5}, {5, 24, 1270, 748}},
    };
    for (const auto& c : cases) {
        // The corner is the work area's corner plus the frame's left and top, and the width is the
        // work area's less both sides. With the taskbar on top that is 0 + 5, 32 + 24 = 56 and
        // 1280 - 10 = 1270. The height of 748 is kept even where the work area is lower.
        const QRect window = placedOnWorkArea(c.workArea, c.frame, 748);
        EXPECT_EQ(window, c.window) << c.what;
        // Where the frame's sides use up the whole width, the window is held at 1 pixel: 5 + 1 + 5
        // = 11 cannot match a work area of 8, so the outer check does not apply.
        if (c.workArea.width() > c.frame.left() + c.frame.right()) {
            const QRect outer = window.marginsAdded(c.frame);
            EXPECT_EQ(outer.topLeft(), c.workArea.topLeft()) << c.what;
            EXPECT_EQ(outer.width(), c.workArea.width()) << c.what;
        }
    }
}

TEST(WindowPlacement, FrameExtentsFromTheOuterAndTheInnerRectangle)
{
    EXPECT_EQ(frameExtents(QRect(0, 0, 1280, 750), QRect(5, 24, 1270, 721)), QMargins(5, 24, 5, 5));
    // Only differences count, so an outer rectangle starting off the screen works too: left 0 -
    // (-5) = 5, right 1275 - 1270 = 5.
    EXPECT_EQ(frameExtents(QRect(-5, 0, 1280, 750), QRect(0, 24, 1270, 721)), QMargins(5, 24, 5, 5));
    EXPECT_EQ(frameExtents(QRect(10, 20, 300, 200), QRect(10, 20, 300, 200)), QMargins());
}

TEST(ToolBarLayout, ItemsFollowTheLabelsWidths)
{
    // separator 161, four buttons 23, separator 8, label, separator 8, label
    const int widths[9] = {161, 23, 23, 23, 23, 8, 3, 8, 3};
    TToolBar bar(nullptr);
    QWidget* items[9];
    for (int i = 0; i < 9; ++i) {
        // Each item is a child of the bar, which deletes it when the bar goes out of scope.
        items[i] = new QWidget(&bar);
        items[i]->resize(widths[i], 10);
    }
    bar.setItems({items[0], items[1], items[2], items[3], items[4], items[5], items[6], items[7], items[8]});
    // Each left edge is the sum of the widths before it: 161, then four times 23 up to 253, then 8
    // gives 261, 3 gives 264 and 8 gives 272.
    const int emptyLefts[9] = {0, 161, 184, 207, 230, 253, 261, 264, 272};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i]->x(), emptyLefts[i]) << i;
        EXPECT_EQ(items[i]->y(), 2) << i;
        EXPECT_EQ(items[i]->height(), 22) << i;
    }
    items[6]->resize(40, 22);
    items[8]->resize(30, 22);
    // The expected lefts follow a call to layoutItems after the labels change. The first label,
    // now 40 wide, moves what follows to 261 + 40 = 301 and 309; the last label has nothing after
    // it to move.
    bar.layoutItems();
    const int filledLefts[9] = {0, 161, 184, 207, 230, 253, 261, 301, 309};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(items[i]->x(), filledLefts[i]) << i;
}

TEST(ApplicationTitle, FromTheExecutableName)
{
    // The folder part is dropped, then everything from the first dot on, and the characters after
    // the first are lowered. So "photo.view.exe" gives "photo", and a name that begins with a dot
    // gives an empty title.
    const std::pair<const char*, const char*> cases[] = {
        {"PICVIEW.EXE", "Picview"},
        {"photo.view.exe", "photo"},
        {"/usr/local/bin/vizorel", "vizorel"},  // the first character stays as it is
        {"/opt/Tools/VIZOREL", "Vizorel"},
        {"x", "x"},
        {"./.hidden", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(titleFromExecutableName(path), QString::fromUtf8(title)) << path;
}

TEST(FailureDisplay, FullStopAfterACharacterBeyondTheDot)
{
    // A stop is added only when the last character's code is above 46, the dot itself: '/' is 47
    // and gets one, '-' is 45 and does not. An empty message stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"List index out of bounds (5)", "List index out of bounds (5)"},  // ')' is 41
        {"Ends with a stop.", "Ends with a stop."},
        {"", ""},
        {"dash-", "dash-"},    // 45
        {"slash/", "slash/."}, // 47
        {"I/O error 21", "I/O error 21."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(FailureDisplay::boxText(message), QString::fromUtf8(shown)) << message;
}

// The "Application Error" box ends its message with a full stop whatever character comes last.
TEST(FailureDisplay, ApplicationErrorEndsTheMessageWithAFullStop)
{
    // Unlike the ordinary box, only a message that already ends in a stop is left alone, so ")"
    // and "," get one and an empty message becomes a lone stop.
    const std::pair<const char*, const char*> cases[] = {
        {"List index out of bounds (5)", "List index out of bounds (5)."},
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Ends with a stop.", "Ends with a stop."},
        {"dash-", "dash-."},
        {"comma,", "comma,."},
        {"", "."},
    };
    for (const auto& [message, shown] : cases) {
        FailureBox seen;
        FailureDisplay::setObserver([&](const FailureBox& box) { seen = box; });
        FailureDisplay::showApplicationError(Failure(message), QStringLiteral("vizorel"), nullptr);
        // The observer refers to seen, which ends with this pass of the loop, so it is taken away
        // first.
        FailureDisplay::setObserver(nullptr);
        EXPECT_EQ(seen.title, QStringLiteral("Application Error"));
        // Only the part after the line break is compared; what stands before it is left out of
        // this check.
        EXPECT_TRUE(seen.text.endsWith(QStringLiteral("\n") + QString::fromUtf8(shown))) << seen.text.toStdString();
    }
}

}  // namespace
}  // namespace vizorel
