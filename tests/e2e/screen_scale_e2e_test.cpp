// The viewer on a high-density screen: at a scale factor set as a desktop sets it, a picture is on
// the screen pixel for pixel, its last pixel can be scrolled to, the controls stand where they
// stand at factor 1 on a screen of 1280 x 1024 logical pixels, and the toolbar images are the
// drawings made for that density.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_input.h"
#include "screen_pixels.h"
#include "support/temp_folder.h"
#include "virtual_desktop.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::e2e {
namespace {

struct Scale {
    double factor;
    const char* variable;  // QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS
    const char* value;
    const char* density;   // the toolbar drawing's suffix; none where no drawing is made for it
};

std::ostream& operator<<(std::ostream& out, const Scale& scale)
{
    return out << scale.variable << "=" << scale.value;
}

// A picture whose every pixel has a colour of its own (up to 4096 pixels square, and nearly so
// beyond), so that a pixel on the screen says which picture pixel it is: red the column, green the
// row, blue their upper bits.
Rgb patternAt(int x, int y)
{
    return {x % 256, y % 256, ((x / 256) * 16 + y / 256) % 256};
}

// An uncompressed 24-bit bitmap of the pattern.
void writePattern(const std::string& path, int width, int height)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bytes(54 + std::size_t(rowBytes) * height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, std::uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, std::uint32_t(rowBytes) * height);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = bytes.data() + 54 + std::size_t(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const Rgb c = patternAt(x, y);
            row[3 * x] = static_cast<unsigned char>(c.b);
            row[3 * x + 1] = static_cast<unsigned char>(c.g);
            row[3 * x + 2] = static_cast<unsigned char>(c.r);
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An XPM drawing of the project's own, one character a pixel: its size and each pixel's colour,
// nothing where it is transparent.
struct Drawing {
    int width = 0;
    int height = 0;
    std::vector<std::optional<Rgb>> pixels;
};

Drawing readDrawing(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> strings;
    const std::string all = text.str();
    for (std::size_t at = all.find('"'); at != std::string::npos; at = all.find('"', at + 1)) {
        const std::size_t end = all.find('"', at + 1);
        strings.push_back(all.substr(at + 1, end - at - 1));
        at = end;
    }
    Drawing drawing;
    int colours = 0;
    std::istringstream(strings.at(0)) >> drawing.width >> drawing.height >> colours;
    std::map<char, std::optional<Rgb>> legend;
    for (int i = 1; i <= colours; ++i) {
        const std::string& line = strings.at(std::size_t(i));
        const std::string value = line.substr(line.rfind(' ') + 1);
        if (value[0] == '#')
            legend[line[0]] = Rgb{std::stoi(value.substr(1, 2), nullptr, 16), std::stoi(value.substr(3, 2), nullptr, 16),
                                  std::stoi(value.substr(5, 2), nullptr, 16)};
        else
            legend[line[0]] = std::nullopt;
    }
    for (int y = 0; y < drawing.height; ++y)
        for (char c : strings.at(std::size_t(1 + colours + y)))
            drawing.pixels.push_back(legend.at(c));
    return drawing;
}

// Where the drawing stands in the shot, every opaque pixel exactly: nothing when it is not there.
std::optional<std::pair<int, int>> findDrawing(const ScreenShot& shot, const Drawing& drawing)
{
    const Rect& area = shot.area();
    for (int top = area.y; top + drawing.height <= area.y + area.height; ++top)
        for (int left = area.x; left + drawing.width <= area.x + area.width; ++left) {
            bool all = true;
            for (int i = 0; all && i < drawing.width * drawing.height; ++i)
                if (const auto& colour = drawing.pixels[std::size_t(i)])
                    all = shot.at(left + i % drawing.width, top + i / drawing.width) == *colour;
            if (all)
                return std::pair{left, top};
        }
    return std::nullopt;
}

// The viewable top-level windows stacked above the client's frame (the test desktop's dock, which
// the window manager places where it likes), whose pixels are not the viewer's.
std::vector<Rect> windowsAbove(Display* display, Window client)
{
    Window root = 0, parent = 0, frame = client;
    Window* children = nullptr;
    unsigned count = 0;
    // The frame is the client's ancestor that is a child of the root.
    for (;;) {
        if (!XQueryTree(display, frame, &root, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        if (parent == root)
            break;
        frame = parent;
    }
    std::vector<Rect> above;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return above;
    bool seen = false;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (seen && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            above.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
        seen = seen || children[i] == frame;
    }
    if (children)
        XFree(children);
    return above;
}

class ScreenScale : public ::testing::TestWithParam<Scale> {
protected:
    int device(double logical) const { return static_cast<int>(std::lround(logical * GetParam().factor)); }

    void TearDown() override
    {
        if (!viewer)
            return;
        const std::vector<unsigned char> bytes = test::readFile(desktop.session().file("viewer.log"));
        const std::string output(bytes.begin(), bytes.end());
        if (holdsSanitizerReport(output))
            ADD_FAILURE() << "a sanitizer reported on the viewer:\n" << output;
    }

    void start()
    {
        Launch launch;
        launch.argv = {VIZOREL_EXECUTABLE};
        const test::TempFolder& session = desktop.session();
        launch.env = {"DISPLAY=" + desktop.displayName(),
                      "HOME=" + session.makeFolder("home"),
                      "LANG=C.UTF-8",
                      "QT_QPA_PLATFORM=xcb",
                      "PATH=/usr/bin:/bin",
                      "XDG_RUNTIME_DIR=" + session.makeFolder("runtime"),
                      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + session.file("no-bus"),
                      std::string(GetParam().variable) + "=" + GetParam().value};
        for (const char* name : kSanitizerOptions)
            if (const char* value = std::getenv(name))
                launch.env.push_back(std::string(name) + "=" + value);
        launch.workingDirectory = folder.path();
        launch.outputFile = session.file("viewer.log");
        viewer.emplace(launch);
        ASSERT_TRUE(waitUntil([&] {
            if (auto found = findClient(desktop.display(), viewer->pid(), "Vizorel"))
                window = *found;
            return window != 0;
        })) << "the main window did not appear";
        // Placed on the work area and painted: the toolbar's sky blue at the client area's right.
        ASSERT_TRUE(waitUntil([&] {
            const Rect frame = frameGeometry(desktop.display(), window);
            client = clientGeometry(desktop.display(), window);
            return frame.x == 0 && frame.y == 0 && pixelAt(desktop.display(), client.x + client.width - 3, client.y + client.height / 2) == kSkyBlue;
        })) << "frame " << frameGeometry(desktop.display(), window);
        // Down the picture area's column: the toolbar's sky blue, then the scroll box's border
        // at client y 32.
        const int column = client.x + device(600);
        const ScreenShot down(desktop.display(), {column, client.y, 1, device(120)});
        int sky = 0;
        int y = client.y;
        for (; y < client.y + device(120); ++y) {
            if (down.at(column, y) == kSkyBlue)
                ++sky;
            else if (sky >= device(15))
                break;
            else
                sky = 0;
        }
        clientTop = y - device(32);
    }

    // Clicks entry `row` of the file list (client 8, 392; 13 logical pixels a row).
    void clickFile(int row)
    {
        FakeInput(desktop.display()).click(client.x + device(40), clientTop + device(392 + 2 + 13 * row + 6));
    }

    VirtualDesktop desktop{device(VirtualDesktop::kWidth), device(VirtualDesktop::kHeight)};
    test::TempFolder folder;
    std::optional<ChildProcess> viewer;
    Window window = 0;
    Rect client;
    int clientTop = 0;
};

TEST_P(ScreenScale, PictureIsShownPixelForPixelWhereTheLayoutPutsItAndItsLastPixelIsReachable)
{
    constexpr int kWidth = 301;
    constexpr int kHeight = 201;
    writePattern(folder.file("a.bmp"), kWidth, kHeight);
    // Twice the inner area of the picture area (845 x 661 logical pixels), in device pixels.
    const int bigWidth = 2 * device(845) + 7;
    const int bigHeight = 2 * device(661) + 5;
    writePattern(folder.file("b.bmp"), bigWidth, bigHeight);
    start();
    if (HasFatalFailure())
        return;

    // Image1's top-left, inside the scroll box's 2-pixel border at client 160, 32: within a device
    // pixel of it, as the menu bar's lower edge is found.
    const int expectedX = client.x + device(162);
    const int expectedY = clientTop + device(34);
    clickFile(0);
    int pictureX = 0, pictureY = 0;
    const bool shown = waitUntil([&] {
        const ScreenShot near(desktop.display(), {expectedX - 2, expectedY - 2, 5, 5});
        for (int y = expectedY - 2; y <= expectedY + 2; ++y)
            for (int x = expectedX - 2; x <= expectedX + 2; ++x)
                if (near.at(x, y) == patternAt(0, 0) && near.at(x + 1, y + 1) == patternAt(1, 1)) {
                    pictureX = x;
                    pictureY = y;
                    return true;
                }
        return false;
    });
    ASSERT_TRUE(shown) << "the picture's corner is not at the layout's place; there: " << pixelAt(desktop.display(), expectedX, expectedY);
    EXPECT_EQ(pictureX, expectedX) << "ScrollBox1 is not at client x 160 in logical pixels";
    const ScreenShot shot(desktop.display(), {pictureX - 4, pictureY - 4, kWidth + 8, kHeight + 8});
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += shot.at(pictureX + x, pictureY + y) == patternAt(x, y) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << "picture pixels not shown one to one";
    EXPECT_EQ(shot.at(pictureX + kWidth, pictureY), kSkyBlue) << "right of the picture";
    EXPECT_EQ(shot.at(pictureX, pictureY + kHeight), kSkyBlue) << "below the picture";
    // No seam between the border and the picture: the border's inner line touches it.
    EXPECT_FALSE(shot.at(pictureX - 1, pictureY) == kSkyBlue) << "a seam left of the picture";
    EXPECT_FALSE(shot.at(pictureX, pictureY - 1) == kSkyBlue) << "a seam above the picture";

    // The window needs no scroll bars of its own on a screen of 1280 x 1024 logical pixels.
    EXPECT_EQ(pixelAt(desktop.display(), client.x + device(1100), client.y + client.height - 2), kSkyBlue);

    // The large picture, scrolled to its end by dragging both handles past the end.
    clickFile(1);
    FakeInput input(desktop.display());
    const int barX = client.x + device(160 + 849 - 2 - 8);
    const int barY = clientTop + device(32 + 665 - 2 - 8);
    ASSERT_TRUE(waitUntil([&] { return pixelAt(desktop.display(), pictureX, pictureY) == patternAt(0, 0); }));
    for (const auto& [from, to] : {std::pair{std::pair{barX, pictureY + device(200)}, std::pair{barX, pictureY + device(900)}},
                                   std::pair{std::pair{pictureX + device(200), barY}, std::pair{pictureX + device(1000), barY}}}) {
        input.moveTo(from.first, from.second);
        XTestFakeButtonEvent(desktop.display(), 1, True, CurrentTime);
        XFlush(desktop.display());
        input.moveTo((from.first + to.first) / 2, (from.second + to.second) / 2);
        input.moveTo(to.first, to.second);
        XTestFakeButtonEvent(desktop.display(), 1, False, CurrentTime);
        XFlush(desktop.display());
    }
    const Rect picture{pictureX, pictureY, device(845), device(661)};
    std::optional<std::pair<int, int>> last;
    waitUntil([&] {
        // Near the area's bottom-right corner, where the scroll bars (16 logical pixels) begin.
        const Rect corner{picture.x + picture.width - device(30), picture.y + picture.height - device(30), device(30), device(30)};
        const ScreenShot area(desktop.display(), corner);
        for (int y = corner.y + corner.height - 1; y >= corner.y && !last; --y)
            for (int x = corner.x + corner.width - 1; x >= corner.x && !last; --x)
                if (area.at(x, y) == patternAt(bigWidth - 1, bigHeight - 1))
                    last = std::pair{x, y};
        return last.has_value();
    });
    ASSERT_TRUE(last) << "the picture's bottom-right pixel is not shown at the end of the picture area";
    // The corner's last 200 x 200 pixels, once the scroll has been painted.
    int wrongAtEnd = 0;
    std::pair<int, int> firstWrong;
    waitUntil([&] {
        const ScreenShot end(desktop.display(), {last->first - 200, last->second - 200, 203, 203});
        wrongAtEnd = 0;
        const std::vector<Rect> above = windowsAbove(desktop.display(), window);
        for (int dy = 0; dy < 200; ++dy)
            for (int dx = 0; dx < 200; ++dx) {
                const int x = last->first - dx, y = last->second - dy;
                const bool covered = std::any_of(above.begin(), above.end(), [&](const Rect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                });
                if (!covered && !(end.at(x, y) == patternAt(bigWidth - 1 - dx, bigHeight - 1 - dy)) && wrongAtEnd++ == 0)
                    firstWrong = {dx, dy};
            }
        return wrongAtEnd == 0;
    }, std::chrono::seconds(5));
    EXPECT_EQ(wrongAtEnd, 0) << "first at " << firstWrong.first << ", " << firstWrong.second << " from the corner " << last->first << ", " << last->second;
    const ScreenShot end(desktop.display(), {last->first - 1, last->second - 1, 3, 3});
    EXPECT_FALSE(end.at(last->first + 1, last->second) == kSkyBlue) << "a seam right of the picture's end";
    EXPECT_FALSE(end.at(last->first, last->second + 1) == kSkyBlue) << "a seam below the picture's end";
}

// Only the densities that toolbar drawings are made for.
class ToolbarAtScale : public ScreenScale {};

TEST_P(ToolbarAtScale, ImagesAreTheDrawingsOfTheScreensDensity)
{
    writePattern(folder.file("a.bmp"), 8, 8);  // next and last enabled
    start();
    if (HasFatalFailure())
        return;
    // ToolButton4 (next, image 1) and ToolButton5 (last, image 0) at client 207 and 230, top 2.
    for (const auto& [left, image] : {std::pair{207, 1}, std::pair{230, 0}}) {
        SCOPED_TRACE(image);
        const Drawing drawing = readDrawing(std::string(VIZOREL_SOURCE_DIR "/resources/images/toolbar") + std::to_string(image) +
                                            GetParam().density + ".xpm");
        ASSERT_EQ(drawing.width, device(16));
        const ScreenShot button(desktop.display(), {client.x + device(left), clientTop + device(2) - 3, device(23), device(22) + 6});
        EXPECT_TRUE(findDrawing(button, drawing)) << "the button does not show the drawing for this density, unscaled";
    }
}

std::string scaleName(const ::testing::TestParamInfo<Scale>& info)
{
    std::string name = std::string(info.param.variable == std::string("QT_SCALE_FACTOR") ? "ScaleFactor" : "ScreenFactors") +
                       info.param.value;
    for (char& c : name)
        c = c == '.' ? '_' : c;
    return name;
}

const Scale kScales[] = {
    {1.0, "QT_SCALE_FACTOR", "1", ""},
    {1.25, "QT_SCALE_FACTOR", "1.25", nullptr},
    {1.5, "QT_SCALE_FACTOR", "1.5", "@1.5x"},
    {1.5, "QT_SCREEN_SCALE_FACTORS", "1.5", "@1.5x"},
    {2.0, "QT_SCREEN_SCALE_FACTORS", "2", "@2x"},
    {2.0, "QT_SCALE_FACTOR", "2", "@2x"},
    {3.0, "QT_SCREEN_SCALE_FACTORS", "3", "@3x"},
};

std::vector<Scale> scalesWithDrawings()
{
    std::vector<Scale> scales;
    std::copy_if(std::begin(kScales), std::end(kScales), std::back_inserter(scales), [](const Scale& scale) { return scale.density; });
    return scales;
}

INSTANTIATE_TEST_SUITE_P(Factors, ScreenScale, ::testing::ValuesIn(kScales), scaleName);
INSTANTIATE_TEST_SUITE_P(Factors, ToolbarAtScale, ::testing::ValuesIn(scalesWithDrawings()), scaleName);

}  // namespace
}  // namespace vizorel::e2e
