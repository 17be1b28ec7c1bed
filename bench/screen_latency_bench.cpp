// What a user waits for, timed on a real X server: the built viewer on a desktop of its own (Xvfb and
// a window manager), a key or a click sent through XTest, the screen read back in a tight loop until
// the new picture's pixels are there; beside it, the viewer's own log of the same waits, from the
// input event to the end of the paint (VIZOREL_LATENCY_LOG).
//
//   build/bench/screen_latency_bench [--rest-ms=300] [--steps=40] [--far-clicks=8] [--window-manager=openbox]
//
// Steps: after a rest on a picture, Down (or Up, at the end of the run) in the file list, to the next
// 24 MP JPEG or 24 MP bitmap. Far clicks: a click in the file list on a picture far from the shown
// one. Each is timed to its first rows on screen (the top of the picture area) and to the whole
// visible part (its bottom). For each walk, what the viewer's whole process spent a step, its rest
// included: CPU, kernel CPU and minor page faults, from /proc/<pid>/stat.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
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

#include <unistd.h>

#include <jpeglib.h>

#include "bench/latency_pictures.h"
#include "main_window_places.h"
#include "screen_pixels.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::bench {
namespace {

using Clock = std::chrono::steady_clock;
using e2e::Rgb;

constexpr int kBitmaps = 8;
constexpr int kJpegs = 20;
constexpr int kProbeColumn = 16;  // inside the stripe, clear of the neighbouring blocks' colours

struct Options {
    int restMs = 300;
    int steps = 40;
    int farClicks = 8;
    e2e::WindowManager windowManager = e2e::windowManagerFromEnvironment();
};

int numberAfter(const std::string& argument, const std::string& flag)
{
    const std::string value = argument.substr(flag.size());
    std::size_t used = 0;
    const int number = std::stoi(value, &used);
    if (used != value.size() || number < 0)
        throw std::invalid_argument("not a count: " + argument);
    return number;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--rest-ms="))
            options.restMs = numberAfter(argument, "--rest-ms=");
        else if (argument.starts_with("--steps="))
            options.steps = numberAfter(argument, "--steps=");
        else if (argument.starts_with("--far-clicks="))
            options.farClicks = numberAfter(argument, "--far-clicks=");
        else if (argument == "--window-manager=openbox")
            options.windowManager = e2e::WindowManager::Openbox;
        else if (argument == "--window-manager=icewm")
            options.windowManager = e2e::WindowManager::IceWM;
        else
            throw std::invalid_argument("unknown argument " + argument +
                                        "\nusage: screen_latency_bench [--rest-ms=300] [--steps=40] [--far-clicks=8] "
                                        "[--window-manager=openbox|icewm]");
    }
    return options;
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The lines the viewer has appended since the last call: "key complete 41250".
class LatencyLogReader {
public:
    struct Entry {
        std::string input;
        std::string paint;
        double ms = 0;
    };

    explicit LatencyLogReader(std::string path) : path_(std::move(path)) {}

    std::vector<Entry> fresh()
    {
        std::ifstream in(path_);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::vector<Entry> entries;
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break;  // a line still being written; read it whole next time
            offset_ += line.size() + 1;
            char input[16] = {};
            char paint[16] = {};
            long long microseconds = 0;
            if (std::sscanf(line.c_str(), "%15s %15s %lld", input, paint, &microseconds) == 3)
                entries.push_back({input, paint, static_cast<double>(microseconds) / 1000.0});
        }
        return entries;
    }

private:
    std::string path_;
    std::size_t offset_ = 0;
};

struct Timing {
    std::optional<double> firstRows;
    std::optional<double> complete;
};

struct Sample {
    Timing screen;
    Timing program;
};

class Bench {
public:
    Bench(e2e::VirtualDesktop& desktop, const MarkedFolder& folder, const std::string& logPath)
        : folder_(folder), log_(logPath),
          viewer_(desktop, folder.path, "C.UTF-8", {}, {"VIZOREL_LATENCY_LOG=" + logPath}),
          display_(desktop.display())
    {
        settle();
        const e2e::MainWindowLayout& at = viewer_.layout();
        column_ = at.pictureX + kProbeColumn;
        clickRow(0);
        if (!waitForMarker(0))
            fail("the first picture did not appear");
        findVisibleBottom();
        const int listHeight = at.clientHeight - 5 - e2e::kFileListTop - 2 * e2e::kListBorder;
        visibleRows_ = std::max(1, listHeight / e2e::kFileItemHeight);
    }

    int count() const { return static_cast<int>(folder_.pictures.size()); }
    pid_t viewerPid() const { return viewer_.pid(); }
    int visibleRows() const { return visibleRows_; }
    const MarkedPicture& picture(int index) const { return folder_.pictures[static_cast<std::size_t>(index)]; }

    void rest(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Moves there by the keyboard, untimed; the file list's top row is then the first entry. Other
    // entries share its marker, so the viewer's log says when the picture is complete.
    void home()
    {
        if (shown_ == 0)
            return;
        log_.fresh();
        sendKey(XK_Home);
        bool complete = false;
        const bool shown = e2e::waitUntil([&] {
            for (const auto& entry : log_.fresh())
                complete = complete || (entry.input == "key" && entry.paint == "complete");
            return complete && showsMarker(0);
        });
        if (!shown)
            fail("Home did not show the first picture");
        shown_ = 0;
    }

    // One step of the file list's highlight, Down or Up, to the neighbour.
    Sample step(int target)
    {
        const KeySym key = target > shown_ ? XK_Down : XK_Up;
        return timed(target, "key", [&] { sendKey(key); });
    }

    // A click on a row of the file list, whose top row must be the first entry.
    Sample click(int target) { return timed(target, "button", [&] { clickRow(target); }); }

private:
    [[noreturn]] void fail(const std::string& what)
    {
        const std::string screen = (std::filesystem::temp_directory_path() / "screen-latency-failure.ppm").string();
        e2e::saveScreen(display_, screen);
        throw std::runtime_error(what + " (the screen: " + screen + "); the viewer's output:\n" + viewer_.log());
    }

    // The window manager may place the window again once its frame is known (icewm does, a moment
    // after the first showing): the parts are located once it has stood still for a while.
    void settle()
    {
        const auto same = [](const e2e::Rect& a, const e2e::Rect& b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        };
        e2e::Rect last = e2e::clientGeometry(display_, viewer_.mainWindow());
        Clock::time_point stillSince = Clock::now();
        const bool still = e2e::waitUntil([&] {
            const e2e::Rect now = e2e::clientGeometry(display_, viewer_.mainWindow());
            if (!same(now, last)) {
                last = now;
                stillSince = Clock::now();
            }
            return Clock::now() - stillSince >= std::chrono::milliseconds(1000);
        });
        if (!still || !viewer_.relocate())
            fail("the main window did not come to rest");
    }

    void sendKey(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    void clickRow(int row)
    {
        const int x = viewer_.screenX(e2e::kListLeft + 30);
        const int y = viewer_.screenY(e2e::kFileListTop + e2e::kListBorder + row * e2e::kFileItemHeight +
                                      e2e::kFileItemHeight / 2);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XSync(display_, False);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    e2e::ScreenShot probe() const
    {
        const e2e::MainWindowLayout& at = viewer_.layout();
        return e2e::ScreenShot(display_, {column_, at.pictureY, 1, bottom_ - at.pictureY + 1});
    }

    bool shows(const e2e::ScreenShot& shot, int y, int index) const
    {
        return e2e::near(shot.at(column_, y), picture(index).marker, kMarkerTolerance);
    }

    bool showsMarker(int index) const
    {
        return e2e::near(e2e::pixelAt(display_, column_, viewer_.layout().pictureY + 3), picture(index).marker,
                         kMarkerTolerance);
    }

    bool waitForMarker(int index)
    {
        return e2e::waitUntil([&] { return showsMarker(index); });
    }

    // The visible part ends where the stripe stops on the screen: at the scroll bar, or the border.
    // The scroll bars come a moment after the picture's first paint, so it is read until it stands.
    void findVisibleBottom()
    {
        const int top = viewer_.layout().pictureY;
        const auto stripeEnd = [&] {
            const e2e::ScreenShot shot(display_, {column_, top, 1, kStripeHeight});
            int y = top;
            while (y + 1 < top + kStripeHeight && shows(shot, y + 1, 0))
                ++y;
            return y;
        };
        int same = 0;
        bottom_ = stripeEnd();
        e2e::waitUntil([&] {
            const int now = stripeEnd();
            same = now == bottom_ ? same + 1 : 0;
            bottom_ = now;
            return same >= 20;
        });
        if (bottom_ - top < 100)
            fail("the picture's visible part is only " + std::to_string(bottom_ - top + 1) + " rows high");
    }

    template <class Act>
    Sample timed(int target, const std::string& input, Act act)
    {
        log_.fresh();
        const int top = viewer_.layout().pictureY + 2;
        const int bottom = bottom_ - 2;
        Sample sample;
        const Clock::time_point start = Clock::now();
        act();
        const Clock::time_point end = start + e2e::kPatience;
        for (;;) {
            const e2e::ScreenShot shot = probe();
            const Clock::time_point now = Clock::now();
            if (!sample.screen.firstRows && shows(shot, top, target))
                sample.screen.firstRows = milliseconds(now - start);
            if (sample.screen.firstRows && shows(shot, bottom, target)) {
                sample.screen.complete = milliseconds(now - start);
                break;
            }
            if (now > end) {
                std::ostringstream seen;
                seen << "the screen did not show " << picture(target).name << " " << picture(target).marker
                     << ": at the top " << shot.at(column_, top) << ", at the bottom " << shot.at(column_, bottom)
                     << ", the window " << e2e::clientGeometry(display_, viewer_.mainWindow()) << ", located at "
                     << viewer_.layout().window;
                fail(seen.str());
            }
        }
        shown_ = target;
        // The paint ended before its pixels reached the screen, but the line may still be on its way.
        e2e::waitUntil(
            [&] {
                for (const auto& entry : log_.fresh()) {
                    if (entry.input != input)
                        continue;
                    if (entry.paint == "first-rows" && !sample.program.firstRows)
                        sample.program.firstRows = entry.ms;
                    if (entry.paint == "complete" && !sample.program.complete)
                        sample.program.complete = entry.ms;
                }
                return sample.program.complete.has_value();
            },
            std::chrono::milliseconds(2000));
        return sample;
    }

    const MarkedFolder& folder_;
    LatencyLogReader log_;
    e2e::ViewerRun viewer_;
    Display* display_;
    int column_ = 0;
    int bottom_ = 0;
    int visibleRows_ = 1;
    int shown_ = 0;
};

// What the viewer's whole process has spent so far, every thread and the kernel included, from
// /proc/<pid>/stat: clock ticks of user and kernel CPU, and minor page faults.
struct ProcessCost {
    double cpuMs = 0;
    double kernelMs = 0;
    double minorFaults = 0;
};

ProcessCost processCost(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis, the state being the first (field 3).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    if (field.size() < 13)
        throw std::runtime_error("cannot read the viewer's /proc/<pid>/stat");
    const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double user = std::stod(field[11]) * tick;  // utime, field 14
    const double kernel = std::stod(field[12]) * tick;  // stime, field 15
    return {user + kernel, kernel, std::stod(field[7])};  // minflt, field 10
}

struct Figures {
    std::string what;
    std::vector<Sample> samples;
    ProcessCost cost;  // of the viewer over the samples, rests included
};

// Nearest rank: the value that so many of the samples do not exceed.
std::optional<double> percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(fraction * static_cast<double>(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

std::string shown(std::optional<double> value)
{
    if (!value)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *value);
    return text;
}

void report(const std::vector<Figures>& figures)
{
    std::printf("\n%-44s %4s | %-23s | %-23s\n", "", "", "on screen (ms)", "in the program (ms)");
    std::printf("%-44s %4s | %11s %11s | %11s %11s\n", "what", "n", "median", "p95", "median", "p95");
    for (const Figures& f : figures) {
        for (const bool complete : {false, true}) {
            std::vector<double> screen;
            std::vector<double> program;
            for (const Sample& s : f.samples) {
                const Timing& onScreen = s.screen;
                const Timing& inProgram = s.program;
                if (const auto value = complete ? onScreen.complete : onScreen.firstRows)
                    screen.push_back(*value);
                if (const auto value = complete ? inProgram.complete : inProgram.firstRows)
                    program.push_back(*value);
            }
            const std::string what = f.what + (complete ? ", whole visible part" : ", first rows");
            std::printf("%-44s %4zu | %11s %11s | %11s %11s\n", what.c_str(), f.samples.size(),
                        shown(percentile(screen, 0.5)).c_str(), shown(percentile(screen, 0.95)).c_str(),
                        shown(percentile(program, 0.5)).c_str(), shown(percentile(program, 0.95)).c_str());
        }
    }
    std::printf("\nthe viewer's whole process a step, its rest included (mean):\n");
    for (const Figures& f : figures) {
        if (f.samples.empty() || f.cost.cpuMs == 0)
            continue;
        const auto n = static_cast<double>(f.samples.size());
        std::printf("%-44s CPU %.1f ms, kernel %.1f ms, minor faults %.1f\n", f.what.c_str(), f.cost.cpuMs / n,
                    f.cost.kernelMs / n, f.cost.minorFaults / n);
    }
}

// The reference for the far click: the file read and decoded bare with the viewer's settings, into
// fresh memory each time.
double bareDecodeMs(const std::string& path)
{
    const Clock::time_point start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.do_block_smoothing = TRUE;
    info.dct_method = JDCT_FLOAT;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const std::size_t stride = (static_cast<std::size_t>(info.output_width) * 3 + 3) & ~std::size_t{3};
    std::vector<unsigned char> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return milliseconds(Clock::now() - start);
}

// Down the entries of one kind and back up, one step at a time, each after a rest.
Figures walk(Bench& bench, const std::string& what, int first, int last, const Options& options)
{
    Figures figures{what, {}, {}};
    int at = first;
    int direction = 1;
    const ProcessCost before = processCost(bench.viewerPid());
    for (int n = 0; n < options.steps && last > first; ++n) {
        if (at + direction < first || at + direction > last)
            direction = -direction;
        bench.rest(options.restMs);
        figures.samples.push_back(bench.step(at + direction));
        at += direction;
    }
    const ProcessCost after = processCost(bench.viewerPid());
    figures.cost = {after.cpuMs - before.cpuMs, after.kernelMs - before.kernelMs, after.minorFaults - before.minorFaults};
    return figures;
}

int run(const Options& options)
{
    const MarkedFolder folder = markedFolder(kBitmaps, kJpegs);
    e2e::VirtualDesktop desktop(options.windowManager);
    const std::string logPath = desktop.session().file("latency.log");
    Bench bench(desktop, folder, logPath);
    std::printf("%s, rest %d ms, %d steps, %d far clicks, screen %d x %d\n",
                e2e::windowManagerName(options.windowManager), options.restMs, options.steps, options.farClicks,
                desktop.width(), desktop.height());
    std::fflush(stdout);

    std::vector<Figures> figures;
    // From the first picture (a bitmap) to the first JPEG, then through the JPEGs.
    const int firstJpeg = kBitmaps;
    bench.home();
    for (int index = 1; index <= firstJpeg; ++index)
        bench.step(index);
    figures.push_back(walk(bench, "step to the next JPEG", firstJpeg, bench.count() - 1, options));
    bench.home();
    figures.push_back(walk(bench, "step to the next bitmap", 0, firstJpeg - 1, options));

    // Clicks between a bitmap and a JPEG at least three rows apart, on rows the list shows from its top.
    const int lastRow = std::min(bench.count(), bench.visibleRows()) - 1;
    if (lastRow < firstJpeg + 3)
        throw std::runtime_error("the file list shows too few rows for far clicks");
    Figures farJpeg{"far click to a JPEG", {}, {}};
    Figures farBitmap{"far click to a bitmap", {}, {}};
    bench.home();
    int bitmap = 0;
    for (int n = 0; n < options.farClicks; ++n) {
        int jpeg = firstJpeg + 3 + (n * 5) % (lastRow - firstJpeg - 2);
        if ((jpeg - bitmap) % kBitmaps == 0)
            jpeg = jpeg < lastRow ? jpeg + 1 : jpeg - 1;  // markers repeat every eight entries
        bench.rest(options.restMs);
        farJpeg.samples.push_back(bench.click(jpeg));
        bitmap = (bitmap + 3) % kBitmaps;
        if ((jpeg - bitmap) % kBitmaps == 0)
            bitmap = (bitmap + 1) % kBitmaps;
        bench.rest(options.restMs);
        farBitmap.samples.push_back(bench.click(bitmap));
    }
    figures.push_back(farJpeg);
    figures.push_back(farBitmap);
    report(figures);

    std::vector<double> bare;
    for (int n = 0; n < 5; ++n)
        bare.push_back(bareDecodeMs(folder.path + "/" + bench.picture(firstJpeg).name));
    std::printf("\nbare libjpeg read and decode of %s into fresh memory (reference), median of 5: %s ms\n",
                bench.picture(firstJpeg).name.c_str(), shown(percentile(bare, 0.5)).c_str());
    return 0;
}

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    try {
        return vizorel::bench::run(vizorel::bench::parseOptions(argc, argv));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screen_latency_bench: %s\n", failure.what());
        return 1;
    }
}
