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

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/latency_pictures.h"
#include "bench/viewer_on_screen.h"
#include "virtual_desktop.h"

namespace vizorel::bench {
namespace {

constexpr int kBitmaps = 8;
constexpr int kJpegs = 20;

struct Options {
    int restMs = 300;
    int steps = 40;
    int farClicks = 8;
    e2e::WindowManager windowManager = e2e::windowManagerFromEnvironment();
};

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


// The viewer's whole process a step, its rest included.
void reportCosts(const std::vector<Figures>& figures)
{
    std::printf("\nthe viewer's whole process a step, its rest included (mean):\n");
    for (const Figures& f : figures) {
        if (f.samples.empty() || f.cost.cpuMs == 0)
            continue;
        const auto n = static_cast<double>(f.samples.size());
        std::printf("%-44s CPU %.1f ms, kernel %.1f ms, minor faults %.1f\n", f.what.c_str(), f.cost.cpuMs / n,
                    f.cost.kernelMs / n, f.cost.minorFaults / n);
    }
}
// Down the entries of one kind and back up, one step at a time, each after a rest.
Figures walk(ViewerOnScreen& bench, const std::string& what, int first, int last, const Options& options)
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
    ViewerOnScreen bench(desktop, folder, logPath);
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
    reportCosts(figures);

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
