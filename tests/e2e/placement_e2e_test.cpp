// Where the main window stands when the user or the work area moves it: a maximised window stays
// maximised when the work area changes, a window the user dragged stays where it was dragged until
// the work area changes, and on a work area lower than the window the window keeps its height.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::e2e {
namespace {

// The frame at the work area's top-left, as wide as it.
bool placedOnWorkArea(const Rect& frame, const Rect& area)
{
    return frame.x == area.x && frame.y == area.y && frame.width == area.width;
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The frame covers the work area (icewm puts a maximised window's borders beyond it).
bool covers(const Rect& frame, const Rect& area)
{
    return frame.x <= area.x && frame.y <= area.y && frame.x + frame.width >= area.x + area.width &&
           frame.y + frame.height >= area.y + area.height;
}

Rect frameOf(const VirtualDesktop& desktop, const ViewerRun& viewer)
{
    return frameGeometry(desktop.display(), viewer.mainWindow());
}

bool waitForPlacement(const VirtualDesktop& desktop, const ViewerRun& viewer)
{
    return waitUntil([&] { return placedOnWorkArea(frameOf(desktop, viewer), desktop.workArea()); });
}

class Placement : public ::testing::Test {
protected:
    Rect frame(const ViewerRun& viewer) const { return frameOf(desktop, viewer); }
    bool waitForPlacement(const ViewerRun& viewer) const { return vizorel::e2e::waitForPlacement(desktop, viewer); }

    VirtualDesktop desktop;
    test::TempFolder folder;
};

TEST_F(Placement, AMaximisedWindowStaysMaximisedWhenTheWorkAreaChanges)
{
    ViewerRun viewer(desktop, folder.path());
    ASSERT_TRUE(waitForPlacement(viewer)) << "frame " << frame(viewer) << ", work area " << desktop.workArea();
    const int placedHeight = frame(viewer).height;
    Display* display = desktop.display();

    requestMaximize(display, viewer.mainWindow());
    const auto maximised = [&] {
        const Rect area = desktop.workArea();
        return hasNetState(display, viewer.mainWindow(), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               hasNetState(display, viewer.mainWindow(), "_NET_WM_STATE_MAXIMIZED_HORZ") && covers(frame(viewer), area) &&
               frame(viewer).height < area.height + placedHeight / 2;
    };
    ASSERT_TRUE(waitUntil(maximised)) << "frame " << frame(viewer) << ", work area " << desktop.workArea();
    ASSERT_GT(frame(viewer).height, placedHeight);

    ASSERT_TRUE(desktop.moveDockToTop());
    // openbox fits the maximised window to the new work area, icewm leaves it where it was; the viewer
    // places it neither way.
    EXPECT_TRUE(waitUntil([&] {
        const Rect area = desktop.workArea();
        const Rect now = frame(viewer);
        return hasNetState(display, viewer.mainWindow(), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               hasNetState(display, viewer.mainWindow(), "_NET_WM_STATE_MAXIMIZED_HORZ") && now.width >= area.width &&
               now.height >= area.height;
    })) << "frame " << frame(viewer) << ", work area " << desktop.workArea();
    EXPECT_FALSE(waitUntil([&] { return frame(viewer).height == placedHeight; }, std::chrono::seconds(2)))
        << "the window was placed at its own height again: frame " << frame(viewer);
}

TEST_F(Placement, AWindowTheUserDraggedStaysThereUntilTheWorkAreaChanges)
{
    ViewerRun viewer(desktop, folder.path());
    ASSERT_TRUE(waitForPlacement(viewer)) << "frame " << frame(viewer) << ", work area " << desktop.workArea();
    const Rect placed = frame(viewer);
    const Rect client = clientGeometry(desktop.display(), viewer.mainWindow());

    // By its title bar, between the frame's top and the client's.
    const int titleY = (placed.y + client.y) / 2;
    viewer.input().drag(placed.x + placed.width / 2, titleY, placed.x + placed.width / 2 - 150, titleY + 120);
    ASSERT_TRUE(waitUntil([&] { return frame(viewer).y == placed.y + 120; })) << "the drag did not move the window: frame "
                                                                               << frame(viewer);
    const Rect dragged = frame(viewer);
    EXPECT_FALSE(waitUntil([&] { return !sameRect(frame(viewer), dragged); }, std::chrono::seconds(2)))
        << "the window did not stay where it was dragged: frame " << frame(viewer);

    ASSERT_TRUE(desktop.moveDockToTop());
    EXPECT_TRUE(waitForPlacement(viewer)) << "frame " << frame(viewer) << ", work area " << desktop.workArea();
    EXPECT_EQ(frame(viewer).height, placed.height);
}

// The main window's height on the usual screen, under the same window manager.
int usualHeight(const std::string& folder)
{
    VirtualDesktop usual;
    ViewerRun viewer(usual, folder);
    if (!waitForPlacement(usual, viewer))
        return 0;
    return clientGeometry(usual.display(), viewer.mainWindow()).height;
}

class LowWorkArea : public ::testing::Test {
protected:
    test::TempFolder folder;
    const int designedHeight = usualHeight(folder.path());
    // A screen 700 pixels high: the work area is lower than the window.
    VirtualDesktop desktop{VirtualDesktop::kWidth, 700};
};

TEST_F(LowWorkArea, TheWindowKeepsItsHeight)
{
    ASSERT_LT(desktop.workArea().height, designedHeight);
    ViewerRun viewer(desktop, folder.path());
    EXPECT_TRUE(waitUntil([&] { return frameOf(desktop, viewer).width == desktop.workArea().width; }))
        << "frame " << frameOf(desktop, viewer) << ", work area " << desktop.workArea();
    // A window manager may fit the window into the work area when it maps it, before the viewer
    // places it again with its own height.
    EXPECT_TRUE(waitUntil([&] { return clientGeometry(desktop.display(), viewer.mainWindow()).height == designedHeight; }))
        << "the window was made lower: " << clientGeometry(desktop.display(), viewer.mainWindow()).height << " against "
        << designedHeight;
}

TEST_F(LowWorkArea, TheFrameStandsAtTheWorkAreasTopItsLowerPartBeyondTheBottom)
{
    ASSERT_LT(desktop.workArea().height, designedHeight);
    ViewerRun viewer(desktop, folder.path());
    const Rect area = desktop.workArea();
    EXPECT_TRUE(waitForPlacement(desktop, viewer)) << "frame " << frameOf(desktop, viewer) << ", work area " << area;
    const Rect frame = frameOf(desktop, viewer);
    EXPECT_GT(frame.y + frame.height, area.y + area.height);
}

}  // namespace
}  // namespace vizorel::e2e
