// `vizorel photo.jpg` to the photo on the screen, beside other picture viewers started the same way:
// each program is started on a real X server (Xvfb, a window manager) with the same 24 MP photo, its
// window of the viewer's main window's size (a window manager rule places the others so), and the
// screen is read back until the window's picture area shows the photo's pixels: first some rows of
// them, then all of it.
//
//   build/bench/start_beside_peers [--runs=5] [--window-manager=openbox|icewm] [--core=N] [--programs=vizorel,feh,...]
//
// Every program is first started twice untimed, with the photo and with another of the same size:
// where the two screens differ is its picture area, and what it showed of the photo is what the
// timed starts wait for. That rendering is checked against the photo's own decoded pixels, at 100 %
// where a part of the photo is found there unscaled, or scaled to the area's size. The timed starts
// take turns, program after program, so that the machine's load falls on all alike. --core=N starts
// every program under `taskset -c N`.

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "bench/latency_pictures.h"
#include "bench/viewer_on_screen.h"
#include "child_process.h"
#include "screen_pixels.h"
#include "virtual_desktop.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::bench {
namespace {

struct Program {
    std::string name;
    std::string windowClass;        // WM_CLASS's class, for the window manager's rule
    std::vector<std::string> argv;  // the photo follows
    const char* setting;            // what it was asked for
    bool takesGeometry = false;     // -g WxH asks for the window's size from the start
};

// The peers Debian 12 has; at 100 % where a command-line option asks for it, else as they start;
// those that take one are given the window's size on the command line too.
std::vector<Program> allPrograms()
{
    return {
        {"vizorel", "Vizorel", {VIZOREL_EXECUTABLE}, "its own window"},
        {"feh", "feh", {"feh"}, "default (100 %)", true},
        {"nsxiv", "Nsxiv", {"nsxiv", "-z", "100"}, "-z 100", true},
        {"sxiv", "Sxiv", {"sxiv", "-z", "100"}, "-z 100", true},
        {"eog", "Eog", {"eog"}, "default"},
        {"ristretto", "Ristretto", {"ristretto"}, "default"},
        {"gpicview", "Gpicview", {"gpicview"}, "default"},
        {"qimgv", "qimgv", {"qimgv"}, "default"},
        {"viewnior", "Viewnior", {"viewnior"}, "default"},
        {"geeqie", "Geeqie", {"geeqie"}, "default"},
        {"gthumb", "Gthumb", {"gthumb"}, "default"},
    };
}

struct Options {
    int runs = 5;
    std::optional<int> core;
    std::vector<std::string> programs;  // empty: every one installed
    e2e::WindowManager windowManager = e2e::windowManagerFromEnvironment();
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--runs=")) {
            options.runs = std::max(1, std::stoi(argument.substr(7)));
        } else if (argument.starts_with("--core=")) {
            options.core = std::stoi(argument.substr(7));
        } else if (argument.starts_with("--programs=")) {
            std::istringstream names(argument.substr(11));
            for (std::string name; std::getline(names, name, ',');)
                options.programs.push_back(name);
        } else if (argument == "--window-manager=openbox") {
            options.windowManager = e2e::WindowManager::Openbox;
        } else if (argument == "--window-manager=icewm") {
            options.windowManager = e2e::WindowManager::IceWM;
        } else {
            throw std::invalid_argument("unknown argument " + argument +
                                        "\nusage: start_beside_peers [--runs=5] [--window-manager=openbox|icewm] "
                                        "[--core=N] [--programs=vizorel,feh,...]");
        }
    }
    return options;
}

bool installed(const Program& program)
{
    try {
        e2e::findProgram(program.argv.front());
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// The photo as libjpeg decodes it with its defaults, RGB.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    e2e::Rgb at(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Decoded decode(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Decoded decoded{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
    decoded.rgb.resize(static_cast<std::size_t>(decoded.width) * decoded.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &decoded.rgb[static_cast<std::size_t>(info.output_scanline) * decoded.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

// A rectangle's pixels copied out of a screen shot, for comparing frames of different starts.
struct Frame {
    e2e::Rect area;
    std::vector<e2e::Rgb> pixels;
    e2e::Rgb at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y - area.y) * area.width + (x - area.x)];
    }
};

Frame grab(Display* display, const e2e::Rect& area)
{
    const e2e::ScreenShot shot(display, area);
    Frame frame{shot.area(), {}};
    frame.pixels.reserve(static_cast<std::size_t>(frame.area.width) * frame.area.height);
    for (int y = frame.area.y; y < frame.area.y + frame.area.height; ++y) {
        for (int x = frame.area.x; x < frame.area.x + frame.area.width; ++x)
            frame.pixels.push_back(shot.at(x, y));
    }
    return frame;
}

bool same(const Frame& a, const Frame& b)
{
    return a.area.x == b.area.x && a.area.y == b.area.y && a.area.width == b.area.width &&
           a.area.height == b.area.height && a.pixels == b.pixels;
}

constexpr int kTolerance = 10;

// What a program showed of the photo, once it stood still: where, and how.
struct Rendering {
    e2e::Rect window;   // its client area
    e2e::Rect box;      // the picture area, in screen coordinates
    Frame shown;        // the box as it showed the photo
    std::string scale;  // "100 %" or the scale to the area
};

std::vector<std::string> environment(const e2e::VirtualDesktop& desktop, const std::string& name)
{
    const test::TempFolder& session = desktop.session();
    const std::string home = session.makeFolder("home-" + name);
    const std::string runtime = session.makeFolder("runtime-" + name);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return {"DISPLAY=" + desktop.displayName(), "HOME=" + home, "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
            "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + session.makeFolder("home-" + name + "/.config"),
            "XDG_CACHE_HOME=" + session.makeFolder("home-" + name + "/.cache"),
            "XDG_DATA_HOME=" + session.makeFolder("home-" + name + "/.local/share"), "QT_QPA_PLATFORM=xcb",
            "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
            // No session bus, for every program alike.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + session.file("no-bus")};
}

class Starter {
public:
    Starter(e2e::VirtualDesktop& desktop, std::optional<int> core) : desktop_(desktop), core_(core) {}

    std::unique_ptr<e2e::ChildProcess> start(const Program& program, const std::string& photo) const
    {
        e2e::Launch launch;
        if (core_)
            launch.argv = {"taskset", "-c", std::to_string(*core_)};
        launch.argv.insert(launch.argv.end(), program.argv.begin(), program.argv.end());
        launch.argv.push_back(photo);
        launch.env = environment(desktop_, program.name);
        launch.workingDirectory = std::filesystem::path(photo).parent_path().string();
        launch.outputFile = desktop_.session().file(program.name + ".log");
        return std::make_unique<e2e::ChildProcess>(launch);
    }

    // The top-level window that appeared since `before`, once there is one.
    std::optional<Window> newWindow(const std::vector<Window>& before) const
    {
        for (const Window window : e2e::clientWindows(display())) {
            if (std::find(before.begin(), before.end(), window) == before.end() && e2e::isViewable(display(), window))
                return window;
        }
        return std::nullopt;
    }

    // Ends the program and waits until its windows have left the screen.
    void stop(std::unique_ptr<e2e::ChildProcess>& process, const std::vector<Window>& before) const
    {
        process->stop();
        process.reset();
        e2e::waitUntil([&] { return !newWindow(before); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Started, and read back once its window has stood still for 1.5 s.
    std::pair<e2e::Rect, Frame> settled(const Program& program, const std::string& photo) const
    {
        const std::vector<Window> before = e2e::clientWindows(display());
        auto process = start(program, photo);
        std::optional<Window> window;
        if (!e2e::waitUntil([&] { return (window = newWindow(before)).has_value(); }, std::chrono::seconds(30)))
            throw std::runtime_error(program.name + " showed no window");
        e2e::Rect area;
        Frame last;
        auto stillSince = Clock::now();
        const bool still = e2e::waitUntil(
            [&] {
                area = e2e::clientGeometry(display(), *window);
                Frame now = grab(display(), area);
                if (!same(now, last)) {
                    last = std::move(now);
                    stillSince = Clock::now();
                }
                return Clock::now() - stillSince >= std::chrono::milliseconds(1500);
            },
            std::chrono::seconds(60));
        stop(process, before);
        if (!still)
            throw std::runtime_error(program.name + "'s window did not stand still");
        return {area, last};
    }

    Display* display() const { return desktop_.display(); }

private:
    e2e::VirtualDesktop& desktop_;
    std::optional<int> core_;
};

bool near(e2e::Rgb a, e2e::Rgb b)
{
    return e2e::near(a, b, kTolerance);
}

// The rows and the columns where the two starts showed different pixels in most places.
std::optional<e2e::Rect> differingBox(const Frame& a, const Frame& b)
{
    if (a.area.width != b.area.width || a.area.height != b.area.height)
        return std::nullopt;
    std::vector<int> rows(static_cast<std::size_t>(a.area.height));
    std::vector<int> columns(static_cast<std::size_t>(a.area.width));
    for (int y = 0; y < a.area.height; ++y) {
        for (int x = 0; x < a.area.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * a.area.width + x;
            if (!near(a.pixels[i], b.pixels[i])) {
                ++rows[static_cast<std::size_t>(y)];
                ++columns[static_cast<std::size_t>(x)];
            }
        }
    }
    const auto span = [](const std::vector<int>& counts) -> std::optional<std::pair<int, int>> {
        const int most = *std::max_element(counts.begin(), counts.end());
        if (most < 50)
            return std::nullopt;
        int first = -1;
        int last = -1;
        for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
            if (counts[static_cast<std::size_t>(i)] * 2 >= most) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return std::pair{first, last};
    };
    const auto across = span(columns);
    const auto down = span(rows);
    if (!across || !down)
        return std::nullopt;
    return e2e::Rect{a.area.x + across->first, a.area.y + down->first, across->second - across->first + 1,
                     down->second - down->first + 1};
}

// Where a square of the box's middle stands in the photo, unscaled.
std::optional<std::pair<int, int>> unscaledPlace(const Frame& shown, const e2e::Rect& box, const Decoded& photo)
{
    constexpr int kPatch = 12;
    const int left = box.x + box.width / 2;
    const int top = box.y + box.height / 2;
    for (int y = 0; y + kPatch <= photo.height; ++y) {
        for (int x = 0; x + kPatch <= photo.width; ++x) {
            bool all = true;
            for (int dy = 0; dy < kPatch && all; ++dy) {
                for (int dx = 0; dx < kPatch && all; ++dx)
                    all = near(shown.at(left + dx, top + dy), photo.at(x + dx, y + dy));
            }
            if (all)
                return std::pair{x - (left - box.x), y - (top - box.y)};
        }
    }
    return std::nullopt;
}

// The median difference, a channel, between the box and the photo scaled to it by area averages.
double scaledDifference(const Frame& shown, const e2e::Rect& box, const Decoded& photo)
{
    std::vector<double> differences;
    constexpr int kGrid = 24;
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            const int bx = (2 * i + 1) * box.width / (2 * kGrid);
            const int by = (2 * j + 1) * box.height / (2 * kGrid);
            const int x0 = bx * photo.width / box.width;
            const int x1 = std::max(x0 + 1, (bx + 1) * photo.width / box.width);
            const int y0 = by * photo.height / box.height;
            const int y1 = std::max(y0 + 1, (by + 1) * photo.height / box.height);
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const e2e::Rgb p = photo.at(x, y);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                }
            }
            const double n = static_cast<double>((x1 - x0) * (y1 - y0));
            const e2e::Rgb s = shown.at(box.x + bx, box.y + by);
            differences.push_back((std::abs(sum[0] / n - s.r) + std::abs(sum[1] / n - s.g) + std::abs(sum[2] / n - s.b)) / 3);
        }
    }
    std::nth_element(differences.begin(), differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2),
                     differences.end());
    return differences[differences.size() / 2];
}

// Where in the box the photo stands scaled to fit it, beside what else differed between the starts
// (thumbnails of the two photos, say): the place of the photo's shape that the scaled photo fits best.
std::pair<e2e::Rect, double> scaledPlace(const Frame& frame, const e2e::Rect& box, const Decoded& photo)
{
    std::pair<e2e::Rect, double> best{box, 1e9};
    const auto consider = [&](const e2e::Rect& candidate) {
        const double difference = scaledDifference(frame, candidate, photo);
        if (difference < best.second)
            best = {candidate, difference};
    };
    const int wide = box.height * photo.width / photo.height;
    for (int x = box.x; wide >= 64 && x + wide <= box.x + box.width; ++x)
        consider({x, box.y, wide, box.height});
    const int high = box.width * photo.height / photo.width;
    for (int y = box.y; high >= 64 && y + high <= box.y + box.height; ++y)
        consider({box.x, y, box.width, high});
    return best;
}

Rendering calibrate(const Starter& starter, const Program& program, const std::string& photo, const std::string& other,
                    const Decoded& decoded)
{
    const Frame otherFrame = starter.settled(program, other).second;
    const auto [area, frame] = starter.settled(program, photo);
    std::optional<e2e::Rect> box = differingBox(frame, otherFrame);
    if (!box || box->width < 64 || box->height < 64)
        throw std::runtime_error(program.name + " showed the two photos alike");
    char text[96];
    if (const auto place = unscaledPlace(frame, *box, decoded)) {
        std::snprintf(text, sizeof text, "100 %%, the photo's (%d, %d) at the area's top-left", place->first,
                      place->second);
    } else {
        const auto [photoBox, difference] = scaledPlace(frame, *box, decoded);
        box = photoBox;
        std::snprintf(text, sizeof text, "scaled to %.3f, %.1f levels from the photo scaled so",
                      static_cast<double>(box->width) / decoded.width, difference);
    }
    Rendering rendering{area, *box, Frame{*box, {}}, text};
    for (int y = box->y; y < box->y + box->height; ++y) {
        for (int x = box->x; x < box->x + box->width; ++x)
            rendering.shown.pixels.push_back(frame.at(x, y));
    }
    return rendering;
}

// Rows across the box, the first and the last among them.
std::vector<int> sampleRows(const e2e::Rect& box)
{
    constexpr int kRows = 9;
    std::vector<int> rows;
    for (int n = 0; n < kRows; ++n)
        rows.push_back(box.y + 1 + n * (box.height - 3) / (kRows - 1));
    return rows;
}

double rowMatch(Display* display, const Rendering& rendering, int y)
{
    const e2e::ScreenShot shot(display, {rendering.box.x, y, rendering.box.width, 1});
    int matching = 0;
    for (int x = rendering.box.x; x < rendering.box.x + rendering.box.width; ++x)
        matching += near(shot.at(x, y), rendering.shown.at(x, y)) ? 1 : 0;
    return static_cast<double>(matching) / rendering.box.width;
}

struct Start {
    std::optional<double> window;
    std::optional<double> firstRows;
    std::optional<double> complete;
};

Start timedStart(const Starter& starter, const Program& program, const std::string& photo, const Rendering& rendering)
{
    const std::vector<Window> before = starter.display() ? e2e::clientWindows(starter.display()) : std::vector<Window>{};
    const std::vector<int> rows = sampleRows(rendering.box);
    Start start;
    const Clock::time_point begin = Clock::now();
    auto process = starter.start(program, photo);
    const Clock::time_point end = begin + std::chrono::seconds(30);
    while (Clock::now() < end) {
        if (!start.window && starter.newWindow(before))
            start.window = milliseconds(Clock::now() - begin);
        int rowsShown = 0;
        for (const int y : rows)
            rowsShown += rowMatch(starter.display(), rendering, y) >= 0.9 ? 1 : 0;
        const double now = milliseconds(Clock::now() - begin);
        if (rowsShown > 0 && !start.firstRows)
            start.firstRows = now;
        if (rowsShown == static_cast<int>(rows.size())) {
            start.complete = now;
            break;
        }
    }
    starter.stop(process, before);
    return start;
}

int run(const Options& options)
{
    std::vector<Program> programs;
    for (const Program& program : allPrograms()) {
        const bool chosen = options.programs.empty() ||
                            std::find(options.programs.begin(), options.programs.end(), program.name) != options.programs.end();
        if (chosen && installed(program))
            programs.push_back(program);
        else if (chosen)
            std::printf("%s is not installed (scripts/install-deps.sh bench installs it)\n", program.name.c_str());
    }
    const MarkedFolder folder = markedJpegs("vizorel-bench-start", 1, JpegLayout::Baseline);
    const MarkedFolder others = markedJpegs("vizorel-bench-start-other", 2, JpegLayout::Baseline);
    const std::string photo = folder.path + "/" + folder.pictures[0].name;
    const std::string other = others.path + "/" + others.pictures[1].name;
    const Decoded decoded = decode(photo);

    // The viewer's main window's size, for the others' rule.
    e2e::Rect size;
    {
        e2e::VirtualDesktop desktop(options.windowManager);
        const Starter starter(desktop, std::nullopt);
        size = starter.settled(allPrograms().front(), photo).first;
    }
    std::vector<e2e::WindowRule> rules;
    for (Program& program : programs) {
        if (program.name != "vizorel")
            rules.push_back({program.windowClass, size.width, size.height});
        // Without it feh, made at the photo's size and then resized, now and then keeps the first
        // size's centre.
        if (program.takesGeometry) {
            program.argv.push_back("-g");
            program.argv.push_back(std::to_string(size.width) + "x" + std::to_string(size.height));
        }
    }
    e2e::VirtualDesktop desktop(options.windowManager, e2e::VirtualDesktop::kWidth, e2e::VirtualDesktop::kHeight, rules);
    const Starter starter(desktop, options.core);
    std::printf("%s, windows of %d x %d, %d runs, %s\n", e2e::windowManagerName(options.windowManager), size.width,
                size.height, options.runs,
                options.core ? ("every program on core " + std::to_string(*options.core)).c_str() : "every core");
    std::fflush(stdout);

    std::vector<Rendering> renderings;
    for (const Program& program : programs) {
        renderings.push_back(calibrate(starter, program, photo, other, decoded));
        const Rendering& r = renderings.back();
        std::printf("%-10s %-16s window %d x %d, picture area %d x %d at (%d, %d): %s\n", program.name.c_str(),
                    program.setting, r.window.width, r.window.height, r.box.width, r.box.height, r.box.x, r.box.y,
                    r.scale.c_str());
        std::fflush(stdout);
    }

    std::vector<std::vector<Start>> starts(programs.size());
    for (int run = 0; run < options.runs; ++run) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            starts[p].push_back(timedStart(starter, programs[p], photo, renderings[p]));
            const Start& s = starts[p].back();
            std::printf("start %d of %s: window %s, first rows %s, whole area %s ms\n", run + 1, programs[p].name.c_str(),
                        shown(s.window).c_str(), shown(s.firstRows).c_str(), shown(s.complete).c_str());
        }
        std::fflush(stdout);
    }

    std::printf("\nfrom the start of the program, ms, median / 95th percentile of %d\n", options.runs);
    std::printf("%-10s | %17s | %17s | %17s | %s\n", "program", "window mapped", "first photo rows", "whole area",
                "vizorel / it");
    std::optional<double> ours;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> window;
        std::vector<double> first;
        std::vector<double> complete;
        for (const Start& s : starts[p]) {
            if (s.window)
                window.push_back(*s.window);
            if (s.firstRows)
                first.push_back(*s.firstRows);
            if (s.complete)
                complete.push_back(*s.complete);
        }
        const auto both = [](const std::vector<double>& values) {
            return shown(percentile(values, 0.5)) + " / " + shown(percentile(values, 0.95));
        };
        const std::optional<double> median = percentile(complete, 0.5);
        if (p == 0 && programs[p].name == "vizorel")
            ours = median;
        char ratio[32] = "-";
        if (ours && median)
            std::snprintf(ratio, sizeof ratio, "%.2f", *ours / *median);
        std::printf("%-10s | %17s | %17s | %17s | %s%s\n", programs[p].name.c_str(), both(window).c_str(),
                    both(first).c_str(), both(complete).c_str(), ratio,
                    complete.size() < starts[p].size() ? " (some starts never showed it whole)" : "");
    }
    return 0;
}

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    try {
        return vizorel::bench::run(vizorel::bench::parseOptions(argc, argv));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "start_beside_peers: %s\n", failure.what());
        return 1;
    }
}
