#pragma once
// The built viewer on a desktop of its own, in a folder of marked pictures (bench/latency_pictures.h),
// driven by XTest and read back from the screen: each key or click timed to the new picture's first
// rows and its whole visible part on the screen, beside the viewer's own log of the same waits
// (VIZOREL_LATENCY_LOG), from the input event to the end of the paint.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "bench/latency_pictures.h"
#include "viewer_run.h"
#include "virtual_desktop.h"

namespace vizorel::bench {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration);
// The count after a command-line flag: "--steps=40".
int numberAfter(const std::string& argument, const std::string& flag);

// The lines the viewer has appended since the last call: "key complete 41250".
class LatencyLogReader {
public:
    struct Entry {
        std::string input;
        std::string paint;
        double ms = 0;
    };

    explicit LatencyLogReader(std::string path) : path_(std::move(path)) {}
    std::vector<Entry> fresh();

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

class ViewerOnScreen {
public:
    // Starts the viewer in the folder and shows its first picture.
    ViewerOnScreen(e2e::VirtualDesktop& desktop, const MarkedFolder& folder, const std::string& logPath);

    int count() const { return static_cast<int>(folder_.pictures.size()); }
    pid_t viewerPid() const { return viewer_.pid(); }
    int visibleRows() const { return visibleRows_; }
    int shownIndex() const { return shown_; }
    const MarkedPicture& picture(int index) const { return folder_.pictures[static_cast<std::size_t>(index)]; }

    static void rest(int ms);

    // Moves there by the keyboard, untimed, once the picture shown is whole on the screen; the file
    // list's top row is then the first entry.
    void home();
    // One step of the file list's highlight, Down or Up, to the neighbour.
    Sample step(int target);
    // A key that shows the target (End, Home, Down...).
    Sample key(KeySym symbol, int target);
    // A click on a row of the file list, whose top row must be the first entry.
    Sample click(int target);

    // Presses the key every interval from the shown picture on, `presses` times, each to the next
    // entry that way; for each picture reached, whether its whole visible part was on the screen
    // before the next press (the last one: within one interval).
    std::vector<bool> heldKey(KeySym symbol, int presses, std::chrono::microseconds interval);

private:
    [[noreturn]] void fail(const std::string& what);
    void settle();
    void sendKey(KeySym symbol);
    void clickRow(int row);
    bool shows(const e2e::ScreenShot& shot, int y, int index) const;
    bool showsMarker(int index) const;
    bool showsWhole(int index) const;
    bool waitForMarker(int index);
    void findVisibleBottom();
    Sample timed(int target, const std::string& input, const std::function<void()>& act);

    const MarkedFolder& folder_;
    LatencyLogReader log_;
    e2e::ViewerRun viewer_;
    Display* display_;
    int column_ = 0;
    int bottom_ = 0;
    int visibleRows_ = 1;
    int shown_ = 0;
};

// What a process has spent so far, every thread and the kernel included, from /proc/<pid>/stat.
struct ProcessCost {
    double cpuMs = 0;
    double kernelMs = 0;
    double minorFaults = 0;
};

ProcessCost processCost(pid_t pid);

struct Figures {
    std::string what;
    std::vector<Sample> samples;
    ProcessCost cost;  // of the viewer over the samples, rests included
};

// Nearest rank: the value that so many of the samples do not exceed.
std::optional<double> percentile(std::vector<double> values, double fraction);
std::string shown(std::optional<double> value);
// Medians and 95th percentiles, on screen and in the program, of first rows and whole visible part.
void report(const std::vector<Figures>& figures);

// The file read and decoded bare on one core with the viewer's settings, into fresh memory.
double bareDecodeMs(const std::string& path);

}  // namespace vizorel::bench
