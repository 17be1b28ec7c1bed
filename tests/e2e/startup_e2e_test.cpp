// The viewer started in a folder: where its window lands, what it shows first, and how it ends.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

// The initial picture sits 123 pixels from the left of a 598 by 473 Image1, and 598 - 123 - 352
// leaves 123 on the right. Vertically 98 + 276 leaves 99 below, so the odd pixel falls at the
// bottom.
constexpr int kImageWidth = 598;
constexpr int kImageHeight = 473;
constexpr int kInitialLeft = 123;  // the initial picture, centred in Image1
constexpr int kInitialTop = 98;
constexpr int kInitialWidth = 352;
constexpr int kInitialHeight = 276;

bool isWhite(Rgb c)
{
    return c.r >= 235 && c.g >= 235 && c.b >= 235;
}

// The word's fill: yellow at the top to orange at the bottom.
bool isYellowToOrange(Rgb c)
{
    return c.r >= 200 && c.g >= 80 && c.g <= 240 && c.b <= 120;
}

class Startup : public ::testing::Test {
protected:
    // Frame and work area are both read again on each poll, because moving the dock changes the
    // second and the window manager moves the first later. Height is left out of the match.
    bool waitForPlacement(const ViewerRun& viewer)
    {
        return waitUntil([&] {
            const Rect frame = frameGeometry(desktop.display(), viewer.mainWindow());
            const Rect area = desktop.workArea();
            return frame.x == area.x && frame.y == area.y && frame.width == area.width;
        });
    }

    // A ViewerRun is local to a test body, so it is destroyed while these members still exist; its
    // destructor uses the desktop's display.
    VirtualDesktop desktop;
    test::TempFolder folder;
};

TEST_F(Startup, WindowSpansTheTopOfTheWorkAreaWithTheInitialPictureCentredOnSkyBlue)
{
    ViewerRun viewer(desktop, folder.path());
    EXPECT_TRUE(waitForPlacement(viewer)) << "frame " << frameGeometry(desktop.display(), viewer.mainWindow())
                                          << ", work area " << desktop.workArea();
    // The layout holds screen coordinates that the constructor may have taken before the window
    // reached its place, so it is measured again.
    ASSERT_TRUE(viewer.relocate());

    const MainWindowLayout& at = viewer.layout();
    // locate() derives clientX by taking 160 from the border it found, so equality here means the
    // border is exactly 160 from the window's left edge.
    EXPECT_EQ(at.clientX, at.window.x) << "ScrollBox1's left border is not at client x 160";
    EXPECT_LE(at.scrollBoxBorder, 2);
    const ScreenShot shot(desktop.display(), {at.pictureX - 1, at.pictureY - 1, kImageWidth + 2, kImageHeight + 2});
    auto pixel = [&](int x, int y) { return shot.at(at.pictureX + x, at.pictureY + y); };

    for (auto [x, y] : {std::pair{0, 0}, {kImageWidth - 1, 0}, {0, kImageHeight - 1}, {kImageWidth - 1, kImageHeight - 1}})
        EXPECT_EQ(pixel(x, y), kSkyBlue) << "Image1 at " << x << ", " << y;

    // Last column and row inside the picture: 123 + 352 - 1 = 474 and 98 + 276 - 1 = 373. Sky blue
    // must resume at 475 and 374.
    const int right = kInitialLeft + kInitialWidth - 1;
    const int bottom = kInitialTop + kInitialHeight - 1;
    for (auto [x, y] : {std::pair{kInitialLeft, kInitialTop}, {right, kInitialTop}, {kInitialLeft, bottom}, {right, bottom}})
        EXPECT_TRUE(isWhite(pixel(x, y))) << "the picture's corner at " << x << ", " << y << " is " << pixel(x, y);
    // Two points per corner, one beside it and one above or below, so a picture shifted or
    // enlarged by one pixel fails.
    for (auto [x, y] : {std::pair{kInitialLeft - 1, kInitialTop}, {kInitialLeft, kInitialTop - 1}, {right + 1, kInitialTop},
                        {right, kInitialTop - 1}, {kInitialLeft - 1, bottom}, {kInitialLeft, bottom + 1}, {right + 1, bottom},
                        {right, bottom + 1}})
        EXPECT_EQ(pixel(x, y), kSkyBlue) << "just outside the picture at " << x << ", " << y;

    int word = 0;
    for (int y = kInitialTop; y <= bottom; ++y)
        for (int x = kInitialLeft; x <= right; ++x)
            word += isYellowToOrange(pixel(x, y)) ? 1 : 0;
    EXPECT_GT(word, 1000) << "the yellow-to-orange word is missing from the initial picture";
}

TEST_F(Startup, MovingTheTaskbarToTheTopPutsTheWindowJustBelowItAtTheSameHeight)
{
    ViewerRun viewer(desktop, folder.path());
    ASSERT_TRUE(waitForPlacement(viewer));
    const Rect before = frameGeometry(desktop.display(), viewer.mainWindow());

    ASSERT_TRUE(desktop.moveDockToTop());
    EXPECT_TRUE(waitForPlacement(viewer)) << "frame " << frameGeometry(desktop.display(), viewer.mainWindow())
                                          << ", work area " << desktop.workArea();
    const Rect after = frameGeometry(desktop.display(), viewer.mainWindow());
    // Compared with the dock's own thickness, because a frame and a work area that still agreed at
    // the old place would satisfy the wait above.
    EXPECT_EQ(after.y, TaskbarDock::kThickness);
    EXPECT_EQ(after.height, before.height);
}

TEST_F(Startup, StartedWithTheTaskbarAtTheTopTheFrameStandsJustBelowIt)
{
    // The dock moves before the viewer starts, so this tests the first placement and not the
    // reaction to a change.
    ASSERT_TRUE(desktop.moveDockToTop());
    ViewerRun viewer(desktop, folder.path());
    EXPECT_TRUE(waitForPlacement(viewer)) << "frame " << frameGeometry(desktop.display(), viewer.mainWindow())
                                          << ", work area " << desktop.workArea();
}

enum class Ending { MenuCommand, WindowManagerClose, AltF4 };

const char* endingName(Ending ending)
{
    switch (ending) {
    case Ending::MenuCommand:
        return "MenuCommand";
    case Ending::WindowManagerClose:
        return "WindowManagerClose";
    case Ending::AltF4:
        return "AltF4";
    }
    return "Unknown";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Ending's namespace;
// failures then print the name.
void PrintTo(Ending ending, std::ostream* out)
{
    *out << endingName(ending);
}

class Ends : public Startup, public ::testing::WithParamInterface<Ending> {};

TEST_P(Ends, WithExitCodeZero)
{
    ViewerRun viewer(desktop, folder.path());
    switch (GetParam()) {
    case Ending::MenuCommand:
        viewer.chooseMenuItem(0);  // "Súbor", "Ukončiť"
        break;
    case Ending::WindowManagerClose:
        requestClose(desktop.display(), viewer.mainWindow());
        break;
    case Ending::AltF4:
        // The key presses name no window, so the viewer must be active before they are sent.
        ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.display()) == viewer.mainWindow(); }));
        viewer.input().keys({XK_Alt_L, XK_F4});
        break;
    }
    // An empty optional fails this comparison too, as does a non-zero code.
    EXPECT_EQ(viewer.waitForExit(), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(AnyWay, Ends,
                         ::testing::Values(Ending::MenuCommand, Ending::WindowManagerClose, Ending::AltF4),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(endingName(info.param)); });

}  // namespace
}  // namespace vizorel::e2e
