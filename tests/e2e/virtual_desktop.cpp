/*
 * Brings up a private X session in stages: the Xvfb server, a connection to it, a window manager,
 * and last the dock. The constructor runs the stages in this order because each one uses what an
 * earlier one stored: the display name, the open connection, then the height of the window
 * manager's own strip. Every stage is polled for visible evidence that it is ready, and a
 * std::runtime_error is thrown when the evidence does not come in time. The two window managers
 * differ only in their settings files and command line; the environment that keeps them in the
 * session folder is shared.
 */
#include "virtual_desktop.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "wait_until.h"

namespace vizorel::e2e {

namespace {

// Windows vanish between a listing and a query; a failed request is answered by its result alone.
int ignoreErrors(Display*, XErrorEvent*)
{
    // Returning at all is what matters here: Xlib's default handler would end the test process,
    // and Xlib ignores the value returned.
    return 0;
}

// The zero margins leave the work area to be reduced by reserved strips alone, which the height
// arithmetic in the constructor relies on. openboxLaunch() searches for the closing root tag to
// insert its rules, so that tag has to stay in the text exactly once.
const char* const kOpenboxSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// icewm with its own taskbar along the bottom edge, as its users have it; it reserves a strip of a
// height its theme decides. The rest is icewm's defaults.
const char* const kIcewmSettings = R"(ShowTaskBar=1
TaskBarAtTop=0
)";

// Gathers bytes until a newline arrives, since one read may deliver only part of the line: "9"
// followed by "9\n" gives "99". Bytes after the newline are dropped.
std::string readDisplayNumber(int fd)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (text.find('\n') == std::string::npos) {
        // The time left is worked out again in each round, so several short wake-ups together
        // still cannot exceed kPatience.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("Xvfb did not report its display in time");
        pollfd wait{fd, POLLIN, 0};
        // A timeout gives 0 and an interrupted wait gives -1; both go back to the deadline check
        // above.
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read of 0 bytes means that no write end is open any more, so the server has gone.
        if (n <= 0)
            throw std::runtime_error("Xvfb ended before reporting its display");
        text.append(buffer, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

void VirtualDesktop::Close::operator()(Display* display) const
{
    XCloseDisplay(display);
}

const char* windowManagerName(WindowManager windowManager)
{
    switch (windowManager) {
    case WindowManager::Openbox:
        return "openbox";
    case WindowManager::IceWM:
        return "icewm";
    }
    // Reached only by a value outside the enumeration; without a default label the compiler can
    // warn when a new enumerator has no case.
    return "unknown";
}

WindowManager windowManagerFromEnvironment()
{
    const char* chosen = std::getenv("VIZOREL_E2E_WINDOW_MANAGER");
    // A variable that is set but empty counts as not set.
    if (!chosen || !*chosen)
        return WindowManager::Openbox;
    for (WindowManager candidate : {WindowManager::Openbox, WindowManager::IceWM}) {
        // The comparison is exact and case-sensitive: "icewm" is found, "IceWM" ends in the
        // exception below.
        if (std::string(chosen) == windowManagerName(candidate))
            return candidate;
    }
    throw std::runtime_error(std::string("unknown window manager in VIZOREL_E2E_WINDOW_MANAGER: ") + chosen);
}

VirtualDesktop::VirtualDesktop() : VirtualDesktop(windowManagerFromEnvironment()) {}

VirtualDesktop::VirtualDesktop(int width, int height)
    : VirtualDesktop(windowManagerFromEnvironment(), width, height)
{
}

VirtualDesktop::VirtualDesktop(WindowManager windowManager, int width, int height, std::vector<WindowRule> rules)
    : windowManager_(windowManager), rules_(std::move(rules)), width_(width), height_(height)
{
    // The handler belongs to the whole process, not to one connection, and it stays installed
    // after this object has gone.
    XSetErrorHandler(ignoreErrors);
    startServer();
    startWindowManager();
    // taskbarStrip_ is measured at the end of startWindowManager(), so the dock can be created
    // only after that call.
    dock_.emplace(display(), taskbarStrip_);
    // On the default screen under openbox this is 1024 - 0 - 32 = 992 rows.
    const int expectedHeight = height_ - taskbarStrip_ - TaskbarDock::kThickness;
    if (!waitForWorkArea([&] { return workArea().height == expectedHeight; })) {
        std::ostringstream message;
        message << "the window manager did not reserve the dock's strip; work area " << workArea();
        throw std::runtime_error(message.str());
    }
}

// A window manager now and then misses a strip that arrives while it starts; the dock is shown again
// then.
bool VirtualDesktop::waitForWorkArea(const std::function<bool()>& reserved)
{
    // The deadline is looked at only between rounds of two seconds, so the total wait can run past
    // kPatience by about one round.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!waitUntil(reserved, std::chrono::seconds(2))) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        dock_->remap();
    }
    return true;
}

void VirtualDesktop::startServer()
{
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other programs the test starts. The server is told to
    // write to descriptor 3, so the end passed in passFd has to reach it under that number.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    Launch launch;
    launch.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", std::to_string(width_) + "x" + std::to_string(height_) + "x24",
                   "-nolisten", "tcp", "-noreset"};
    launch.env = {"PATH=/usr/bin:/bin"};
    launch.outputFile = session_.file("xvfb.log");
    launch.passFd = pipeFds[1];
    try {
        server_.emplace(launch);
    } catch (...) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw;
    }
    // The parent's copy of the write end has to go before reading starts. While it stays open, a
    // server that dies gives no end of file, and the reader would wait out its whole patience.
    close(pipeFds[1]);
    std::string number;
    try {
        number = readDisplayNumber(pipeFds[0]);
    } catch (...) {
        close(pipeFds[0]);
        throw;
    }
    close(pipeFds[0]);
    displayName_ = ":" + number;
    if (!waitUntil([&] {
            // A failed attempt stores null, and the next round tries again.
            display_.reset(XOpenDisplay(displayName_.c_str()));
            return display_ != nullptr;
        }))
        throw std::runtime_error("cannot connect to Xvfb on " + displayName_);
}

Launch VirtualDesktop::openboxLaunch()
{
    std::string settings = kOpenboxSettings;
    std::ostringstream applications;
    applications << "  <applications>\n";
    for (const WindowRule& rule : rules_)
        applications << "    <application class=\"" << rule.windowClass
                     << "\"><position force=\"yes\"><x>0</x><y>0</y></position><size><width>" << rule.width
                     << "</width><height>" << rule.height << "</height></size><maximized>no</maximized></application>\n";
    applications << "  </applications>\n";
    // Inserting before the closing tag keeps the rules inside the root element; with no rules the
    // element is simply empty.
    settings.insert(settings.find("</openbox_config>"), applications.str());
    Launch launch;
    launch.argv = {"openbox", "--config-file", session_.write("openbox-rc.xml", settings), "--sm-disable"};
    return launch;
}

Launch VirtualDesktop::icewmLaunch()
{
    const std::string settings = session_.makeFolder("icewm");
    session_.write("icewm/preferences", std::string(kIcewmSettings));
    std::ostringstream options;
    // A rule for class "Viewer" of 800 by 600 becomes "Viewer.geometry: 800x600+0+0".
    for (const WindowRule& rule : rules_)
        options << rule.windowClass << ".geometry: " << rule.width << "x" << rule.height << "+0+0\n";
    session_.write("icewm/winoptions", options.str());
    Launch launch;
    launch.argv = {"icewm", "--config=" + settings + "/preferences"};
    launch.env = {"ICEWM_PRIVCFG=" + settings};
    return launch;
}

void VirtualDesktop::startWindowManager()
{
    const std::string home = session_.makeFolder("home");
    const std::string runtime = session_.makeFolder("runtime");
    // The XDG base directory rules want the runtime folder open to its owner alone, so replace
    // drops any group and other bits.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    Launch launch = windowManager_ == WindowManager::IceWM ? icewmLaunch() : openboxLaunch();
    const std::vector<std::string> common = {"DISPLAY=" + displayName_,
                                             "HOME=" + home,
                                             "PATH=/usr/bin:/bin",
                                             "LANG=C.UTF-8",
                                             "XDG_CONFIG_HOME=" + session_.makeFolder("home/.config"),
                                             "XDG_CONFIG_DIRS=" + session_.makeFolder("xdg"),
                                             "XDG_DATA_HOME=" + session_.makeFolder("home/.local/share"),
                                             "XDG_DATA_DIRS=/usr/share",
                                             "XDG_CACHE_HOME=" + session_.makeFolder("home/.cache"),
                                             "XDG_RUNTIME_DIR=" + runtime};
    launch.env.insert(launch.env.end(), common.begin(), common.end());
    const std::string name = windowManagerName(windowManager_);
    launch.outputFile = session_.file(name + ".log");
    windowManagerProcess_.emplace(launch);

    // The window manager has taken over once it names its check window and publishes a work area:
    // openbox at once, icewm once its taskbar has reserved its strip.
    const bool hasTaskbar = windowManager_ == WindowManager::IceWM;
    const Atom check = XInternAtom(display(), "_NET_SUPPORTING_WM_CHECK", False);
    if (!waitUntil([&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const bool named = XGetWindowProperty(display(), DefaultRootWindow(display()), check, 0, 1, False,
                                                  XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                               data && count == 1;
            if (data)
                XFree(data);
            // The qualified name is needed because the member workArea() hides the free function
            // of the same name.
            const std::optional<Rect> area = vizorel::e2e::workArea(display());
            return named && area && (!hasTaskbar || area->height < height_);
        }))
        throw std::runtime_error(name + " did not start");
    // This must be measured before the dock exists, or the dock's strip would be counted as the
    // taskbar's. A work area of 1000 rows on a 1024-row screen gives 24.
    taskbarStrip_ = height_ - workArea().height;
}

Rect VirtualDesktop::workArea() const
{
    // A missing property gives an empty rectangle, whose zero height fails the comparisons, so
    // polling goes on.
    return vizorel::e2e::workArea(display()).value_or(Rect{});
}

bool VirtualDesktop::moveDockToTop()
{
    dock_->moveToTop();
    return waitForWorkArea([&] {
        const Rect area = workArea();
        // Without a taskbar the height is 992 both before and after the move, so only y, going
        // from 0 to 32, shows that the strip has changed sides.
        return area.y == TaskbarDock::kThickness && area.height == height_ - TaskbarDock::kThickness - taskbarStrip_;
    });
}

}  // namespace vizorel::e2e
