// A picture nothing decoded ahead, timed as a user waits for it on a real X server (Xvfb, a window
// manager, XTest, the screen read back): End, a far click and Home in folders of 24 MP photos of
// three layouts (baseline with a restart marker after every unit row, baseline without, progressive),
// each to its first rows and its whole visible part on the screen, beside a bare single-core decode
// of the same photo; then Down held at 30 presses a second over twenty 24 MP photos, and the share of
// pictures whose whole visible part was on the screen before the next press.
//
//   build/bench/cold_picture_bench [--rounds=5] [--rest-ms=300] [--held-rounds=3] [--key-interval-ms=33]
//                                  [--window-manager=openbox|icewm] [--core=N]
//
// --core=N starts the viewer on that core alone, as `taskset -c N` would, and runs the bare decodes there.

#include <X11/keysym.h>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/latency_pictures.h"
#include "bench/viewer_on_screen.h"
#include "virtual_desktop.h"

namespace vizorel::bench {
namespace {

struct Options {
    int rounds = 5;
    int restMs = 300;
    int heldRounds = 3;
    int keyIntervalMs = 33;
    std::optional<int> core;
    e2e::WindowManager windowManager = e2e::windowManagerFromEnvironment();
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto flag = [&](const char* name) { return argument.starts_with(name); };
        if (flag("--rounds="))
            options.rounds = numberAfter(argument, "--rounds=");
        else if (flag("--rest-ms="))
            options.restMs = numberAfter(argument, "--rest-ms=");
        else if (flag("--held-rounds="))
            options.heldRounds = numberAfter(argument, "--held-rounds=");
        else if (flag("--key-interval-ms="))
            options.keyIntervalMs = std::max(1, numberAfter(argument, "--key-interval-ms="));
        else if (flag("--core="))
            options.core = numberAfter(argument, "--core=");
        else if (argument == "--window-manager=openbox")
            options.windowManager = e2e::WindowManager::Openbox;
        else if (argument == "--window-manager=icewm")
            options.windowManager = e2e::WindowManager::IceWM;
        else
            throw std::invalid_argument("unknown argument " + argument +
                                        "\nusage: cold_picture_bench [--rounds=5] [--rest-ms=300] [--held-rounds=3] "
                                        "[--key-interval-ms=33] [--window-manager=openbox|icewm] [--core=N]");
    }
    return options;
}

struct Layout {
    JpegLayout layout;
    const char* what;
    const char* folder;
    int photos;
};

// Enough photos that End, the middle and Home are never neighbours of each other; twenty of the
// baseline ones for the held key.
constexpr Layout kLayouts[] = {
    {JpegLayout::Restarts, "restart markers", "vizorel-bench-cold-restarts", 8},
    {JpegLayout::Baseline, "baseline", "vizorel-bench-cold-baseline", 20},
    {JpegLayout::Progressive, "progressive", "vizorel-bench-cold-progressive", 8},
};

// Runs the calling thread on the core for as long as it lives.
class PinnedThread {
public:
    explicit PinnedThread(std::optional<int> core)
    {
        if (!core)
            return;
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(*core, &set);
        pinned_ = sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~PinnedThread()
    {
        if (pinned_)
            sched_setaffinity(0, sizeof before_, &before_);
    }
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

double bareDecodeMedian(const std::string& path, std::optional<int> core)
{
    const PinnedThread pinned(core);
    std::vector<double> times;
    for (int n = 0; n < 5; ++n)
        times.push_back(bareDecodeMs(path));
    return *percentile(times, 0.5);
}

struct Held {
    int complete = 0;
    int pictures = 0;
};

int run(const Options& options)
{
    e2e::VirtualDesktop desktop(options.windowManager);
    std::printf("%s, %d rounds, rest %d ms, a key every %d ms, %s\n", e2e::windowManagerName(options.windowManager),
                options.rounds, options.restMs, options.keyIntervalMs,
                options.core ? ("the viewer on core " + std::to_string(*options.core)).c_str() : "every core");
    std::fflush(stdout);

    std::vector<Figures> figures;
    std::vector<double> bare;
    Held held;
    for (const Layout& layout : kLayouts) {
        const MarkedFolder folder = markedJpegs(layout.folder, layout.photos, layout.layout);
        const std::string log = desktop.session().file(std::string("latency-") + layout.folder + ".log");
        std::optional<ViewerOnScreen> started;
        {
            // The viewer starts on the core, as under taskset: it sizes its pool of threads so.
            const PinnedThread pinned(options.core);
            started.emplace(desktop, folder, log);
        }
        ViewerOnScreen& viewer = *started;
        if (viewer.visibleRows() < viewer.count())
            throw std::runtime_error("the file list shows too few rows for the clicks");
        // 0, End, the middle, Home: each the picture neither shown nor kept nor next to the one shown.
        const int last = viewer.count() - 1;
        const int middle = viewer.count() / 2;
        Figures cold{std::string("End, far click, Home: ") + layout.what, {}, {}};
        for (int n = 0; n < options.rounds; ++n) {
            ViewerOnScreen::rest(options.restMs);
            cold.samples.push_back(viewer.key(XK_End, last));
            ViewerOnScreen::rest(options.restMs);
            cold.samples.push_back(viewer.click(middle));
            ViewerOnScreen::rest(options.restMs);
            cold.samples.push_back(viewer.key(XK_Home, 0));
        }
        figures.push_back(cold);
        if (layout.layout == JpegLayout::Baseline) {
            for (int n = 0; n < options.heldRounds; ++n) {
                viewer.home();
                ViewerOnScreen::rest(1000);
                for (const bool complete :
                     viewer.heldKey(XK_Down, last, std::chrono::milliseconds(options.keyIntervalMs))) {
                    held.complete += complete ? 1 : 0;
                    ++held.pictures;
                }
                ViewerOnScreen::rest(1000);
            }
        }
        bare.push_back(bareDecodeMedian(folder.path + "/" + folder.pictures.front().name, options.core));
    }
    report(figures);

    std::printf("\n%-52s %11s %11s %11s\n", "the whole visible part on screen against a bare decode", "median",
                "bare", "ratio");
    for (std::size_t n = 0; n < figures.size(); ++n) {
        std::vector<double> complete;
        for (const Sample& s : figures[n].samples) {
            if (s.screen.complete)
                complete.push_back(*s.screen.complete);
        }
        const double median = percentile(complete, 0.5).value_or(0);
        std::printf("%-52s %11.1f %11.1f %11.2f\n", kLayouts[n].what, median, bare[n], median / bare[n]);
    }
    std::printf("\nDown held, a press every %d ms over %d photos, %d rounds: %d of %d pictures complete on screen "
                "before the next press (%.0f %%)\n",
                options.keyIntervalMs, kLayouts[1].photos, options.heldRounds, held.complete, held.pictures,
                held.pictures ? 100.0 * held.complete / held.pictures : 0.0);
    return 0;
}

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    try {
        return vizorel::bench::run(vizorel::bench::parseOptions(argc, argv));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cold_picture_bench: %s\n", failure.what());
        return 1;
    }
}
