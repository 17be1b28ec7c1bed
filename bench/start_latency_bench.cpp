// From the command to the photo on screen, timed on a real X server: a viewer started on a 24 MP
// photo, as from a shell, on a desktop of its own (Xvfb and a window manager), the whole screen read
// back in a tight loop until it stops changing. The photo's visible part is on screen at the first
// read that already shows the screen as it stays; the window is there at the first read that differs
// from the empty desktop. Any viewer can be timed the same way, so the peers run beside this one.
//
//   build/bench/start_latency_bench [--runs=9] [--cpu=N] [--photo=plain|restarts] [--viewers=vizorel,feh,nsxiv]
//
// --cpu=N starts every viewer through `taskset -c N` (one core). The runs of the viewers alternate,
// so that a change in the machine's load touches them alike. A viewer that is not installed is left
// out. `vizorel` is the built one, or the one VIZOREL_E2E_PROGRAM names; VIZOREL_START_BENCH_BEFORE
// names another build of it, timed beside it as "before".

// Before Xlib, whose macro None would break its enumeration.
#include "bench/jpeg_photo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.h"
#include "virtual_desktop.h"

namespace vizorel::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 9;
    std::optional<int> cpu;
    bool restarts = false;
    std::vector<std::string> viewers = {"vizorel", "feh", "nsxiv"};
};

std::vector<std::string> splitAtCommas(std::string_view list)
{
    std::vector<std::string> parts;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (comma != 0)
            parts.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return parts;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto value = [&](std::string_view flag) { return std::string(argument.substr(flag.size())); };
        if (argument.starts_with("--runs="))
            options.runs = std::max(1, std::stoi(value("--runs=")));
        else if (argument.starts_with("--cpu="))
            options.cpu = std::stoi(value("--cpu="));
        else if (argument == "--photo=restarts")
            options.restarts = true;
        else if (argument == "--photo=plain")
            options.restarts = false;
        else if (argument.starts_with("--viewers="))
            options.viewers = splitAtCommas(argument.substr(std::string_view("--viewers=").size()));
        else
            throw std::invalid_argument("unknown argument " + std::string(argument));
    }
    return options;
}

struct Viewer {
    std::string name;
    std::vector<std::string> command;  // the photo's path follows
};

std::string builtViewer()
{
    const char* program = std::getenv("VIZOREL_E2E_PROGRAM");
    return program && *program ? program : VIZOREL_EXECUTABLE;
}

std::vector<Viewer> viewersToTime(const Options& options)
{
    std::vector<Viewer> viewers;
    for (const std::string& name : options.viewers) {
        if (name == "vizorel") {
            if (const char* before = std::getenv("VIZOREL_START_BENCH_BEFORE"); before && *before)
                viewers.push_back({"before", {before}});
            viewers.push_back({"vizorel", {builtViewer()}});
            continue;
        }
        const std::string path = e2e::findProgram(name);
        if (path.empty()) {
            std::fprintf(stderr, "%s is not installed: left out\n", name.c_str());
            continue;
        }
        viewers.push_back({name, {path}});
    }
    return viewers;
}

// The whole screen, read back through shared memory (a read of a 1280 x 1024 screen takes a
// millisecond or two, against ten through the socket): its bytes, compared as they are.
class ScreenReader {
public:
    explicit ScreenReader(Display* display) : display_(display)
    {
        const int screen = DefaultScreen(display);
        const auto width = static_cast<unsigned>(DisplayWidth(display, screen));
        const auto height = static_cast<unsigned>(DisplayHeight(display, screen));
        if (!XShmQueryExtension(display))
            throw std::runtime_error("the X server offers no shared memory");
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                 ZPixmap, nullptr, &segment_, width, height);
        if (!image_)
            throw std::runtime_error("no shared image");
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment_.shmid < 0)
            throw std::runtime_error("no shared memory");
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        XShmAttach(display, &segment_);
        XSync(display, False);
        // Gone once both ends have let go.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        size_ = static_cast<std::size_t>(image_->bytes_per_line) * height;
    }
    ~ScreenReader()
    {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        image_->data = nullptr;
        XDestroyImage(image_);
        shmdt(segment_.shmaddr);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    std::string read() const
    {
        if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes))
            throw std::runtime_error("the screen cannot be read");
        return {image_->data, size_};
    }

private:
    Display* display_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    std::size_t size_ = 0;
};

struct StartTimes {
    double windowMs = 0;  // the screen first differs from the empty desktop
    double photoMs = 0;   // the screen first shows what it keeps showing
};

// How long the screen must stay the same for the start to count as done.
constexpr auto kQuiet = std::chrono::milliseconds(1500);
constexpr auto kLongest = std::chrono::seconds(20);

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::vector<std::string> viewerEnvironment(const e2e::VirtualDesktop& desktop)
{
    const test::TempFolder& session = desktop.session();
    return {
        "DISPLAY=" + desktop.displayName(),
        "HOME=" + session.makeFolder("home"),
        "LANG=C.UTF-8",
        "PATH=/usr/bin:/bin",
        "XDG_RUNTIME_DIR=" + session.makeFolder("runtime"),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + session.file("no-bus"),
    };
}

StartTimes timeStart(const e2e::VirtualDesktop& desktop, const ScreenReader& screen, const Viewer& viewer,
                     const std::string& photo, const Options& options)
{
    const std::string empty = screen.read();
    e2e::Launch launch;
    if (options.cpu)
        launch.argv = {"taskset", "-c", std::to_string(*options.cpu)};
    launch.argv.insert(launch.argv.end(), viewer.command.begin(), viewer.command.end());
    launch.argv.push_back(photo);
    launch.env = viewerEnvironment(desktop);
    launch.workingDirectory = desktop.session().path();

    const Clock::time_point start = Clock::now();
    std::optional<e2e::ChildProcess> process(std::in_place, launch);
    std::optional<Clock::time_point> windowAt;
    std::string last = empty;
    Clock::time_point lastChange = start;
    for (;;) {
        std::string now = screen.read();
        const Clock::time_point readAt = Clock::now();
        if (now != last) {
            if (!windowAt)
                windowAt = readAt;
            last = std::move(now);
            lastChange = readAt;
        }
        if (windowAt && readAt - lastChange >= kQuiet)
            break;
        if (readAt - start >= kLongest || !process->running())
            throw std::runtime_error(viewer.name + " showed nothing that stayed");
    }
    process.reset();
    // The next run starts on the empty desktop again.
    const Clock::time_point stopped = Clock::now();
    while (screen.read() != empty) {
        if (Clock::now() - stopped > kLongest)
            throw std::runtime_error("the desktop stays changed after " + viewer.name);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {millisecondsBetween(start, *windowAt), millisecondsBetween(start, lastChange)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int run(const Options& options)
{
    const Photo made = options.restarts ? photo24mpWithRestarts() : photo24mp(false);
    const std::vector<Viewer> viewers = viewersToTime(options);
    e2e::VirtualDesktop desktop(e2e::WindowManager::Openbox);
    // In a folder of its own, as a user's photo is: nothing else of the temporary folder is listed.
    const std::string photo = desktop.session().makeFolder("photos") + "/photo.jpg";
    std::filesystem::copy_file(made.path, photo);
    const ScreenReader screen(desktop.display());

    std::vector<std::vector<StartTimes>> times(viewers.size());
    for (int round = 0; round < options.runs; ++round) {
        for (std::size_t v = 0; v < viewers.size(); ++v)
            times[v].push_back(timeStart(desktop, screen, viewers[v], photo, options));
    }

    std::printf("%s, %d x %d, %d runs each%s; medians (min - max), ms from the command\n",
                options.restarts ? "24 MP baseline JPEG with restart markers" : "24 MP baseline JPEG", made.width,
                made.height, options.runs, options.cpu ? (", on CPU " + std::to_string(*options.cpu)).c_str() : "");
    std::printf("%-10s %24s %24s\n", "viewer", "window", "photo on screen");
    for (std::size_t v = 0; v < viewers.size(); ++v) {
        std::vector<double> window;
        std::vector<double> shown;
        for (const StartTimes& t : times[v]) {
            window.push_back(t.windowMs);
            shown.push_back(t.photoMs);
        }
        const auto figure = [](const std::vector<double>& values) {
            char text[64];
            std::snprintf(text, sizeof text, "%.0f (%.0f - %.0f)", median(values),
                          *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
            return std::string(text);
        };
        std::printf("%-10s %24s %24s\n", viewers[v].name.c_str(), figure(window).c_str(), figure(shown).c_str());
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
        std::fprintf(stderr, "start_latency_bench: %s\n", failure.what());
        return 1;
    }
}
