// What a taskbar shows of the viewer: the main window alone. A failure box belongs to the main
// window, with the hints that keep it out of a taskbar, and icewm's taskbar gives it no entry.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::e2e {
namespace {

class Taskbar : public ::testing::Test {
protected:
    // Started on a missing file, the viewer shows its failure box at once.
    void SetUp() override
    {
        viewer.emplace(desktop, folder.path(), "C.UTF-8", std::vector<std::string>{"missing.jpg"});
        ASSERT_TRUE(waitUntil([&] {
            for (Window window : clientWindows(desktop.display()))
                if (window != viewer->mainWindow() && windowPid(desktop.display(), window) == viewer->pid() &&
                    isViewable(desktop.display(), window))
                    box = window;
            return box != 0;
        })) << "no failure box";
    }

    VirtualDesktop desktop;
    test::TempFolder folder;
    std::optional<ViewerRun> viewer;
    Window box = 0;
};

TEST_F(Taskbar, AFailureBoxIsTheMainWindowsAndAsksToStayOutOfTaskbars)
{
    EXPECT_EQ(transientFor(desktop.display(), box), std::optional<Window>(viewer->mainWindow()));
    EXPECT_TRUE(hasNetState(desktop.display(), box, "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(Taskbar, IcewmsTaskbarShowsTheMainWindowAloneWhileAFailureBoxIsOpen)
{
    Display* display = desktop.display();
    ASSERT_TRUE(waitUntil([&] { return icewmTaskbarEntries(display).value_or(0) >= 1; }))
        << "icewm's taskbar lists no window";
    // It has taken the box in; an entry would come with it.
    ASSERT_TRUE(waitUntil([&] { return hasNetState(display, box, "_NET_WM_STATE_MODAL"); }));
    EXPECT_FALSE(waitUntil([&] { return icewmTaskbarEntries(display).value_or(0) > 1; }, std::chrono::seconds(2)))
        << "icewm's taskbar lists " << icewmTaskbarEntries(display).value_or(0) << " windows";
    EXPECT_EQ(icewmTaskbarEntries(display), std::optional<int>(1));
}

}  // namespace
}  // namespace vizorel::e2e
