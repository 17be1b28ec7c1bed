#pragma once
// The built viewer started on a virtual desktop in a folder, its main window found on the screen and
// its parts located by their pixels, so that a test can click them and read them back.

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_input.h"
#include "screen_pixels.h"
#include "virtual_desktop.h"

namespace vizorel::e2e {

inline constexpr const char* kMainTitle = "Vizorel";
inline constexpr const char* kAboutTitle = "O programe";

// Where the main window's parts are on the screen (screen coordinates).
struct MainWindowLayout {
    Rect window;         // the X window: menu bar and client area
    int clientX = 0;     // the client area's top-left, below the menu bar
    int clientY = 0;
    int clientHeight = 0;
    int pictureX = 0;    // Image1's top-left, inside ScrollBox1's border
    int pictureY = 0;
    int scrollBoxBorder = 0;
};

class ViewerRun {
public:
    // Starts the viewer in the folder, with the arguments, and waits until its main window is on the
    // screen, painted. The program is the built one, or the one VIZOREL_E2E_PROGRAM names.
    // extraEnvironment holds NAME=value entries beside the test's own, each replacing one of the
    // same name (QT_SCALE_FACTOR=2, say).
    ViewerRun(VirtualDesktop& desktop, const std::string& folder, const std::string& language = "C.UTF-8",
              const std::vector<std::string>& arguments = {},
              const std::vector<std::string>& extraEnvironment = {});
    ~ViewerRun();
    ViewerRun(const ViewerRun&) = delete;
    ViewerRun& operator=(const ViewerRun&) = delete;

    pid_t pid() const { return process_->pid(); }
    Window mainWindow() const { return mainWindow_; }
    const MainWindowLayout& layout() const { return layout_; }
    FakeInput& input() { return input_; }
    Display* display() const { return desktop_.display(); }

    // Client-area coordinates of the designed layout to the screen.
    int screenX(int clientX) const { return layout_.clientX + clientX; }
    int screenY(int clientY) const { return layout_.clientY + clientY; }
    void clickClient(int x, int y) { input_.click(screenX(x), screenY(y)); }
    void doubleClickClient(int x, int y) { input_.doubleClick(screenX(x), screenY(y)); }

    // Opens the menu bar's menu (0 "Súbor", 1 "Pomoc") by a click on its title and chooses its
    // only item with the keyboard.
    void chooseMenuItem(int menu);

    // The colour on the screen at that offset from Image1's top-left.
    Rgb pictureColour(int dx, int dy) const;
    // Waits until the picture area's top-left shows the colour.
    bool waitForPicture(Rgb colour, int tolerance = 12) const;
    // Waits until a flat picture of that colour and size stands at the picture area's top-left,
    // with the scroll box's sky blue right of it and below it.
    bool waitForPicture(Rgb colour, int width, int height) const;

    std::optional<int> waitForExit();
    // Locates the parts again, after the window has moved.
    bool relocate();
    std::string log() const;

private:
    bool locate();

    VirtualDesktop& desktop_;
    std::string logFile_;
    std::optional<ChildProcess> process_;
    FakeInput input_;
    Window mainWindow_ = 0;
    MainWindowLayout layout_;
};

}  // namespace vizorel::e2e
