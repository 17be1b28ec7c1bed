// Before Xlib, whose macros (None, Bool) would break GoogleTest's templates.
#include <gtest/gtest.h>

#include "viewer_run.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "support/temp_folder.h"
#include "wait_until.h"

namespace vizorel::e2e {

namespace {

// Designed client-area positions the location relies on.
constexpr int kScrollBoxLeft = 160;
constexpr int kScrollBoxTop = 32;
constexpr int kProbeColumn = 600;  // right of every toolbar item, inside the picture area

bool isSky(Rgb colour)
{
    return near(colour, kSkyBlue, 3);
}

bool isText(Rgb colour)
{
    // The sum must stay under 330, so a grey of 109 counts as text and one of 110 does not.
    return colour.r + colour.g + colour.b < 3 * 110;
}

std::vector<std::string> viewerEnvironment(const VirtualDesktop& desktop, const std::string& language)
{
    const test::TempFolder& session = desktop.session();
    std::vector<std::string> env = {
        "DISPLAY=" + desktop.displayName(),
        "HOME=" + session.makeFolder("home"),
        "LANG=" + language,
        "QT_QPA_PLATFORM=xcb",
        "PATH=/usr/bin:/bin",
        "XDG_RUNTIME_DIR=" + session.makeFolder("runtime"),
        // No session bus: nothing of a desktop's services may answer for the program.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + session.file("no-bus"),
    };
    for (const char* name : kSanitizerOptions) {
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

// Sets NAME=value in the environment, in place of an entry of the same name.
void setVariable(std::vector<std::string>& env, const std::string& entry)
{
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0)
        throw std::invalid_argument("not NAME=value: " + entry);
    // The equals sign stays in the prefix, so that setting LANG does not also erase LANGUAGE.
    const std::string name = entry.substr(0, equals + 1);
    std::erase_if(env, [&](const std::string& present) { return present.starts_with(name); });
    env.push_back(entry);
}

}  // namespace

ViewerRun::ViewerRun(VirtualDesktop& desktop, const std::string& folder, const std::string& language,
                     const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment)
    : desktop_(desktop), input_(desktop.display())
{
    logFile_ = desktop.session().file("viewer.log");
    Launch launch;
    const char* program = std::getenv("VIZOREL_E2E_PROGRAM");
    // The variable overrides the built-in path; an empty value counts as unset.
    launch.argv = {program && *program ? program : VIZOREL_EXECUTABLE};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.env = viewerEnvironment(desktop, language);
    // Applied after the standard entries, so a caller can replace any of them; of two extra
    // entries with one name, the later wins.
    for (const std::string& entry : extraEnvironment)
        setVariable(launch.env, entry);
    launch.workingDirectory = folder;
    launch.outputFile = logFile_;
    process_.emplace(launch);

    // The wait also ends when the process exits, so an early crash is reported without using up
    // the whole wait. In that case shown is true but no window was recorded, hence the second test
    // below.
    const bool shown = waitUntil([&] {
        if (auto window = findClient(display(), pid(), kMainTitle)) {
            mainWindow_ = *window;
            return true;
        }
        return !process_->running();
    });
    if (!shown || !mainWindow_)
        throw std::runtime_error("the main window did not appear; the viewer's output:\n" + log());
    // A window can be listed before its contents are painted, so the search is repeated until the
    // parts show.
    if (!waitUntil([&] { return locate(); }))
        throw std::runtime_error("the main window's parts were not found on the screen; the viewer's output:\n" + log());
}

ViewerRun::~ViewerRun()
{
    // This comes before the HasFailure() check, because the failure added here must also cause the
    // log and the screen to be saved.
    if (holdsSanitizerReport(log()))
        ADD_FAILURE() << "a sanitizer reported on the viewer";
    if (!::testing::Test::HasFailure())
        return;
    std::cerr << "--- the viewer's output ---\n" << log() << "---\n";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("e2e-failure-") + windowManagerName(desktop_.windowManager()) + "." +
                       test->test_suite_name() + "." + test->name() + ".ppm";
    // Names of parameterised tests contain slashes, as in AnyWay/Ends, which would be taken for
    // folders in the file name.
    for (char& c : name)
        c = c == '/' ? '_' : c;
    if (saveScreen(display(), name))
        std::cerr << "the screen at the end: " << std::filesystem::absolute(name).string() << "\n";
}

std::string ViewerRun::log() const
{
    const std::vector<unsigned char> bytes = test::readFile(logFile_);
    return {bytes.begin(), bytes.end()};
}

std::optional<int> ViewerRun::waitForExit()
{
    return process_->waitForExit(kPatience);
}

bool ViewerRun::relocate()
{
    return waitUntil([&] { return locate(); });
}

// Down the probe column: the menu bar, the toolbar and the gap below it in sky blue, then
// ScrollBox1's top border at client y 32, then Image1's sky blue. Across a row of Image1: the gap
// right of the lists, the left border at client x 160, then Image1. A line that merely looks like
// the border (the toolbar's etched edge) leaves no room for the client area above it.
bool ViewerRun::locate()
{
    const Rect window = clientGeometry(display(), mainWindow_);
    constexpr int kDepth = 200;
    // Both probes must lie within the window, so one narrower than 650 or lower than 200 pixels is
    // not searched.
    if (window.width < kProbeColumn + 50 || window.height < kDepth)
        return false;
    const int column = window.x + kProbeColumn;
    const ScreenShot down(display(), {column, window.y, 1, kDepth});
    const ScreenShot across(display(), {window.x, window.y, 300, kDepth + 60});
    int run = 0;
    for (int y = window.y; y < window.y + kDepth; ++y) {
        if (isSky(down.at(column, y))) {
            ++run;
            continue;
        }
        const int borderTop = y;
        // Only a line with at least 15 sky blue pixels directly above it can be ScrollBox1's top
        // border. Any other pixel resets the count, so shorter gaps in the toolbar do not qualify.
        const bool longRun = run >= 15;
        run = 0;
        if (!longRun)
            continue;
        int pictureY = borderTop;
        while (pictureY < window.y + kDepth && !isSky(down.at(column, pictureY)))
            ++pictureY;
        const int border = pictureY - borderTop;
        // Rejects a line thicker than 3 pixels, or one so high that the client area would start
        // above the window.
        if (border > 3 || borderTop - kScrollBoxTop < window.y)
            continue;

        // The row lies 40 pixels inside Image1, clear of the top border, and the scan starts 5
        // pixels left of the designed border position.
        const int row = pictureY + 40;
        int x = window.x + kScrollBoxLeft - 5;
        while (x < window.x + 300 && isSky(across.at(x, row)))
            ++x;
        const int borderLeft = x;
        while (x < window.x + 300 && !isSky(across.at(x, row)))
            ++x;
        // The left border must be as thick as the top one and start no more than 3 pixels right of
        // its designed place; otherwise the search goes on down the column.
        if (x - borderLeft != border || borderLeft - window.x > kScrollBoxLeft + 3)
            continue;

        // Written only once both borders agree, so a failed search leaves the previous layout
        // intact. With a window at y 27, 600 high, and a top border at y 83, clientY is 83 - 32 =
        // 51 and clientHeight is 27 + 600 - 51 = 576.
        layout_.window = window;
        layout_.clientX = borderLeft - kScrollBoxLeft;
        layout_.clientY = borderTop - kScrollBoxTop;
        layout_.clientHeight = window.y + window.height - layout_.clientY;
        layout_.pictureX = x;
        layout_.pictureY = pictureY;
        layout_.scrollBoxBorder = border;
        return true;
    }
    return false;
}

void ViewerRun::chooseMenuItem(int menu)
{
    // The titles are the runs of text columns in the menu bar, apart by more than a letter gap.
    const Rect& window = layout_.window;
    // Whatever lies between the window's top and the client area is the menu bar, 24 pixels in the
    // example of locate(). The scan skips 2 rows at either edge, so a height of 6 still leaves 2
    // rows to read.
    const int barHeight = layout_.clientY - window.y;
    if (barHeight < 6)
        throw std::runtime_error("no menu bar above the client area");
    const ScreenShot bar(display(), {window.x, window.y, 400, barHeight});
    std::vector<int> titleStarts;
    // Far enough left that the first text column starts a title.
    int lastText = -100;
    for (int x = window.x; x < window.x + 400; ++x) {
        bool text = false;
        for (int y = window.y + 2; y < window.y + barHeight - 2 && !text; ++y)
            text = isText(bar.at(x, y));
        if (!text)
            continue;
        // After text in column 20, text in column 28 still belongs to the same title, while text
        // in column 29 starts a new one.
        if (x - lastText > 8)
            titleStarts.push_back(x);
        lastText = x;
    }
    if (static_cast<int>(titleStarts.size()) <= menu)
        throw std::runtime_error("menu title " + std::to_string(menu) + " not found in the menu bar");

    // The menu opens below its title, over the toolbar.
    const Rect below{titleStarts[static_cast<size_t>(menu)], layout_.clientY, 80, 25};
    // Taken before the click, since the menu counts as open once this patch differs from it.
    const ScreenShot before(display(), below);
    input_.click(titleStarts[static_cast<size_t>(menu)] + 8, window.y + barHeight / 2);
    if (!waitUntil([&] { return !(ScreenShot(display(), below) == before); }))
        throw std::runtime_error("the menu did not open");
    // Sent only after the menu was seen to open, as the keys are meant for it and not for the main
    // window.
    input_.keys({XK_Down});
    input_.keys({XK_Return});
}

Rgb ViewerRun::pictureColour(int dx, int dy) const
{
    // Offsets count from Image1's top left corner as last located; after the window moves,
    // relocate() has to run first.
    return pixelAt(display(), layout_.pictureX + dx, layout_.pictureY + dy);
}

bool ViewerRun::waitForPicture(Rgb colour, int tolerance) const
{
    // Samples one pixel at 3, 3, so it tells nothing about the picture's size.
    return waitUntil([&] { return near(pictureColour(3, 3), colour, tolerance); });
}

bool ViewerRun::waitForPicture(Rgb colour, int width, int height) const
{
    constexpr int kTolerance = 12;
    return waitUntil([&] {
        const ScreenShot shot(display(), {layout_.pictureX, layout_.pictureY, width + 2, height + 2});
        auto at = [&](int x, int y) { return shot.at(layout_.pictureX + x, layout_.pictureY + y); };
        // Two opposite corners must have the colour and the pixels just past the right and bottom
        // edges must be sky blue, which pins the size. For 100 by 50, that means 0, 0 and 99, 49
        // coloured, 100, 0 and 0, 50 sky blue.
        return near(at(0, 0), colour, kTolerance) && near(at(width - 1, height - 1), colour, kTolerance) &&
               near(at(width, 0), kSkyBlue, 3) && near(at(0, height), kSkyBlue, 3);
    });
}

}  // namespace vizorel::e2e
