#pragma once
// A desktop of the test's own: an Xvfb server of 1280 x 1024 at 24 bits on a free display, a window
// manager (openbox, or icewm with its taskbar) with a minimal configuration and nothing of the
// user's, and a 32-pixel dock along the bottom edge (above icewm's taskbar). Everything goes when
// this object goes.

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_folder.h"
#include "taskbar_dock.h"
#include "x_windows.h"

namespace vizorel::e2e {

// Window managers differ in their frames and in how they handle hints, so every end-to-end test runs
// under each of them.
enum class WindowManager { Openbox, IceWM };

const char* windowManagerName(WindowManager windowManager);

// Windows of that class (WM_CLASS) are placed with their client area of that size at the work
// area's top-left, whatever they ask for, as a user's window manager rule would have them.
struct WindowRule {
    std::string windowClass;
    int width = 0;
    int height = 0;
};
// The one named by VIZOREL_E2E_WINDOW_MANAGER ("openbox", "icewm"); openbox when it is not set.
WindowManager windowManagerFromEnvironment();

class VirtualDesktop {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

    // Under the window manager that the environment names, on a screen of width x height device
    // pixels (a larger one stands for a high-density screen).
    VirtualDesktop();
    VirtualDesktop(int width, int height);
    explicit VirtualDesktop(WindowManager windowManager, int width = kWidth, int height = kHeight,
                            std::vector<WindowRule> rules = {});
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    WindowManager windowManager() const { return windowManager_; }
    Display* display() const { return display_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& displayName() const { return displayName_; }
    // A folder for the session's home, settings and logs.
    const test::TempFolder& session() const { return session_; }
    Rect workArea() const;
    // The strip the window manager's own taskbar reserves along the bottom edge (icewm's), 0 when
    // it has none.
    int taskbarStrip() const { return taskbarStrip_; }
    // The work area once the window manager has taken the dock's new strip into account.
    bool moveDockToTop();

private:
    struct Close {
        void operator()(Display* display) const;
    };

    void startServer();
    void startWindowManager();
    Launch openboxLaunch();
    Launch icewmLaunch();
    bool waitForWorkArea(const std::function<bool()>& reserved);

    WindowManager windowManager_;
    std::vector<WindowRule> rules_;

    // Torn down in reverse: the dock, the window manager, the connection, the server, the files.
    int width_ = kWidth;
    int height_ = kHeight;
    int taskbarStrip_ = 0;
    test::TempFolder session_;
    std::string displayName_;
    std::optional<ChildProcess> server_;
    std::unique_ptr<Display, Close> display_;
    std::optional<ChildProcess> windowManagerProcess_;
    std::optional<TaskbarDock> dock_;
};

}  // namespace vizorel::e2e
