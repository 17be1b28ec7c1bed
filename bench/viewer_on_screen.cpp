/*
 * Drives the viewer by synthetic X input and polls a one-pixel-wide column of the screen until the
 * target picture's marker colour appears at its top and then at its bottom. The constructor must
 * finish first: it fixes the probed column and the lowest visible row, which the timed calls rely
 * on. key, click and step go through timed(), which pairs the screen's times with the entries the
 * viewer logs for the same input. shown_ carries the current picture from call to call, and a wait
 * that runs out ends in fail(). The free functions below turn the samples into figures and measure
 * process cost and a plain JPEG decode for comparison.
 */
#include "bench/viewer_on_screen.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <jpeglib.h>

#include "main_window_places.h"
#include "screen_pixels.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::bench {

namespace {

constexpr int kProbeColumn = 16;  // inside the stripe, clear of the neighbouring blocks' colours

}  // namespace

// Keeps the fraction: 1500 microseconds become 1.5.
double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The argument must already be known to start with the flag, as only the flag's length is cut off.
// std::stoi itself throws when no number follows or it does not fit an int.
int numberAfter(const std::string& argument, const std::string& flag)
{
    const std::string value = argument.substr(flag.size());
    std::size_t used = 0;
    const int number = std::stoi(value, &used);
    // With the flag "--steps=", "--steps=40" uses both characters and gives 40, while
    // "--steps=40x" stops after two of three and is refused.
    if (used != value.size() || number < 0)
        throw std::invalid_argument("not a count: " + argument);
    return number;
}

// Opens the file anew on each call and resumes at offset_, so a log that does not exist yet simply
// gives no entries.
std::vector<LatencyLogReader::Entry> LatencyLogReader::fresh()
{
    std::ifstream in(path_);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break;  // a line still being written; read it whole next time
        // The added one is the newline that getline drops. Lines that do not parse below are
        // counted too, or the offset would point into the middle of a line.
        offset_ += line.size() + 1;
        char input[16] = {};
        char paint[16] = {};
        long long microseconds = 0;
        // The widths of 15 leave room for the terminating zero in the 16-byte buffers. "key
        // complete 41250" becomes 41.25 ms.
        if (std::sscanf(line.c_str(), "%15s %15s %lld", input, paint, &microseconds) == 3)
            entries.push_back({input, paint, static_cast<double>(microseconds) / 1000.0});
    }
    return entries;
}

ViewerOnScreen::ViewerOnScreen(e2e::VirtualDesktop& desktop, const MarkedFolder& folder, const std::string& logPath)
    : folder_(folder), log_(logPath), viewer_(desktop, folder.path, "C.UTF-8", {}, {"VIZOREL_LATENCY_LOG=" + logPath}),
      display_(desktop.display())
{
    // The order matters: the layout is read once the window stands still, and findVisibleBottom()
    // compares with picture 0, which must be on the screen by then. The folder is kept by
    // reference and must outlive this object.
    settle();
    const e2e::MainWindowLayout& at = viewer_.layout();
    column_ = at.pictureX + kProbeColumn;
    clickRow(0);
    if (!waitForMarker(0))
        fail("the first picture did not appear");
    findVisibleBottom();
    const int listHeight = at.clientHeight - 5 - e2e::kFileListTop - 2 * e2e::kListBorder;
    // The division drops a row that is only partly visible, and at least one row is reported
    // however low the window is.
    visibleRows_ = std::max(1, listHeight / e2e::kFileItemHeight);
}

void ViewerOnScreen::rest(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ViewerOnScreen::home()
{
    if (shown_ == 0)
        return;
    // Once the last key's picture is there, no later entry sharing the first one's marker can come.
    if (!e2e::waitUntil([&] { return showsWhole(shown_); }))
        fail("the screen did not come to " + picture(shown_).name);
    sendKey(XK_Home);
    if (!e2e::waitUntil([&] { return showsWhole(0); }))
        fail("Home did not show the first picture");
    shown_ = 0;
}

// Reads both ends from one shot, so they belong to the same moment. bottom_ is itself a visible
// row, hence the added one in the height.
bool ViewerOnScreen::showsWhole(int index) const
{
    const int top = viewer_.layout().pictureY;
    const e2e::ScreenShot shot(display_, {column_, top, 1, bottom_ - top + 1});
    return shows(shot, top + 2, index) && shows(shot, bottom_ - 2, index);
}

// One press is sent however far the target is, so it must be the entry directly above or below
// shown_.
Sample ViewerOnScreen::step(int target)
{
    return key(target > shown_ ? XK_Down : XK_Up, target);
}

Sample ViewerOnScreen::key(KeySym symbol, int target)
{
    // The word must equal the first one in the viewer's log lines, since timed() drops entries of
    // another input.
    return timed(target, "key", [&] { sendKey(symbol); });
}

Sample ViewerOnScreen::click(int target)
{
    return timed(target, "button", [&] { clickRow(target); });
}

// Any symbol other than XK_Up counts as moving down. The run stops at either end of the folder, so
// the result can be shorter than `presses`.
std::vector<bool> ViewerOnScreen::heldKey(KeySym symbol, int presses, std::chrono::microseconds interval)
{
    const int direction = symbol == XK_Up ? -1 : 1;
    const int top = viewer_.layout().pictureY + 2;
    const int bottom = bottom_ - 2;
    std::vector<bool> complete;
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < presses; ++n) {
        const int target = shown_ + direction;
        if (target < 0 || target >= count())
            break;
        // On a schedule of its own, so that a slow read of the screen does not slow the keys.
        const Clock::time_point next = start + interval * (n + 1);
        // Counted from the common start, so delays do not add up: at an interval of 30 ms the
        // third key is due at 60 ms. If that time has passed, the call returns at once.
        std::this_thread::sleep_until(start + interval * n);
        sendKey(symbol);
        bool seen = false;
        // The screen is read at least once per key, even when the next press is already due.
        do {
            const e2e::ScreenShot shot(display_, {column_, viewer_.layout().pictureY, 1, bottom_ - viewer_.layout().pictureY + 1});
            seen = seen || (shows(shot, top, target) && shows(shot, bottom, target));
        } while (!seen && Clock::now() < next);
        complete.push_back(seen);
        // Follows the keys sent, not what was seen, so the screen may lag behind shown_ on return;
        // home() waits for it to catch up.
        shown_ = target;
    }
    return complete;
}

// The picture of the screen has a fixed name, so a later failure overwrites it. The constructor
// calls this too; the members are built by then and are destroyed as the exception leaves.
void ViewerOnScreen::fail(const std::string& what)
{
    const std::string screen = (std::filesystem::temp_directory_path() / "screen-latency-failure.ppm").string();
    e2e::saveScreen(display_, screen);
    throw std::runtime_error(what + " (the screen: " + screen + "); the viewer's output:\n" + viewer_.log());
}

// The window manager may place the window again once its frame is known (icewm does, a moment
// after the first showing): the parts are located once it has stood still for a while.
void ViewerOnScreen::settle()
{
    const auto same = [](const e2e::Rect& a, const e2e::Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    e2e::Rect last = e2e::clientGeometry(display_, viewer_.mainWindow());
    Clock::time_point stillSince = Clock::now();
    // Each change of place or size restarts the second of rest: a move seen after 700 ms puts the
    // earliest end at 1700 ms.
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

// XTest keys go to the window that holds the keyboard focus. XFlush sends them without waiting for
// an answer, so no round trip is added to the measured time.
void ViewerOnScreen::sendKey(KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
}

// The row counts from the top of the list as it is scrolled now. Row 2 is hit two and a half row
// heights below the list's inner edge, in its middle.
void ViewerOnScreen::clickRow(int row)
{
    const int x = viewer_.screenX(e2e::kListLeft + 30);
    const int y = viewer_.screenY(e2e::kFileListTop + e2e::kListBorder + row * e2e::kFileItemHeight +
                                  e2e::kFileItemHeight / 2);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    // Waits until the server has handled the move, so the pointer is over the row before the
    // button goes down.
    XSync(display_, False);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
}

bool ViewerOnScreen::shows(const e2e::ScreenShot& shot, int y, int index) const
{
    return e2e::near(shot.at(column_, y), picture(index).marker, kMarkerTolerance);
}

// Needs only the picture's top, not bottom_, so the constructor can use it before the visible
// bottom is known.
bool ViewerOnScreen::showsMarker(int index) const
{
    return e2e::near(e2e::pixelAt(display_, column_, viewer_.layout().pictureY + 3), picture(index).marker,
                     kMarkerTolerance);
}

bool ViewerOnScreen::waitForMarker(int index)
{
    return e2e::waitUntil([&] { return showsMarker(index); });
}

// The visible part ends where the stripe stops on the screen: at the scroll bar, or the border.
// The scroll bars come a moment after the picture's first paint, so it is read until it stands.
void ViewerOnScreen::findVisibleBottom()
{
    const int top = viewer_.layout().pictureY;
    // Walks down from the top while the rows keep picture 0's marker and returns the last that
    // does, never looking past the stripe's own height.
    const auto stripeEnd = [&] {
        const e2e::ScreenShot shot(display_, {column_, top, 1, kStripeHeight});
        int y = top;
        while (y + 1 < top + kStripeHeight && shows(shot, y + 1, 0))
            ++y;
        return y;
    };
    int same = 0;
    bottom_ = stripeEnd();
    // Ends after 20 readings in a row equal to the one before; a different one sets the count back
    // to zero. If the wait runs out, the latest reading stands.
    e2e::waitUntil([&] {
        const int now = stripeEnd();
        same = now == bottom_ ? same + 1 : 0;
        bottom_ = now;
        return same >= 20;
    });
    if (bottom_ - top < 100)
        fail("the picture's visible part is only " + std::to_string(bottom_ - top + 1) + " rows high");
}

// The target's marker must differ from that of the picture now shown, or the very first shot would
// count as the answer.
Sample ViewerOnScreen::timed(int target, const std::string& input, const std::function<void()>& act)
{
    // Discards what earlier inputs have logged, so that a leftover entry is not taken for this
    // one's.
    log_.fresh();
    const e2e::MainWindowLayout& at = viewer_.layout();
    const int top = at.pictureY + 2;
    const int bottom = bottom_ - 2;
    Sample sample;
    // Taken before the input is sent, so sending it is part of the screen's figures.
    const Clock::time_point start = Clock::now();
    act();
    const Clock::time_point end = start + e2e::kPatience;
    for (;;) {
        const e2e::ScreenShot shot(display_, {column_, at.pictureY, 1, bottom_ - at.pictureY + 1});
        // Read after the shot has arrived: the figures include the time of reading the screen and
        // are no finer than one such reading.
        const Clock::time_point now = Clock::now();
        if (!sample.screen.firstRows && shows(shot, top, target))
            sample.screen.firstRows = milliseconds(now - start);
        // One shot may satisfy both conditions; the two times are then equal.
        if (sample.screen.firstRows && shows(shot, bottom, target)) {
            sample.screen.complete = milliseconds(now - start);
            break;
        }
        if (now > end) {
            std::ostringstream seen;
            seen << "the screen did not show " << picture(target).name << " " << picture(target).marker
                 << ": at the top " << shot.at(column_, top) << ", at the bottom " << shot.at(column_, bottom)
                 << ", the window " << e2e::clientGeometry(display_, viewer_.mainWindow()) << ", located at "
                 << at.window;
            fail(seen.str());
        }
    }
    shown_ = target;
    // The paint ended before its pixels reached the screen, but the line may still be on its way.
    e2e::waitUntil(
        [&] {
            // fresh() hands out each line once, so whatever a poll finds is stored at once. The
            // first entry of each kind wins, and complete stays empty if none comes in time.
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

ProcessCost processCost(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis, the state being the first (field 3).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    if (field.size() < 13)
        throw std::runtime_error("cannot read the viewer's /proc/<pid>/stat");
    // At 100 ticks a second one tick is 10 ms, so a utime of 250 gives 2500 ms.
    const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double user = std::stod(field[11]) * tick;  // utime, field 14
    const double kernel = std::stod(field[12]) * tick;  // stime, field 15
    return {user + kernel, kernel, std::stod(field[7])};  // minflt, field 10
}

std::optional<double> percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // With 30 values and 0.95, 28.5 rounds up to rank 29, which is index 28. Of four values the
    // median is the second, not a mean. The bounds keep the rank within the list for fractions of
    // 0 or above 1.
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
    std::printf("\n%-52s %4s | %-23s | %-23s\n", "", "", "on screen (ms)", "in the program (ms)");
    std::printf("%-52s %4s | %11s %11s | %11s %11s\n", "what", "n", "median", "p95", "median", "p95");
    for (const Figures& f : figures) {
        // Each group gives two lines, first rows and then the whole visible part. The n column
        // counts all its samples, while the percentiles leave out those without a value.
        for (const bool complete : {false, true}) {
            std::vector<double> screen;
            std::vector<double> program;
            for (const Sample& s : f.samples) {
                if (const auto value = complete ? s.screen.complete : s.screen.firstRows)
                    screen.push_back(*value);
                if (const auto value = complete ? s.program.complete : s.program.firstRows)
                    program.push_back(*value);
            }
            const std::string what = f.what + (complete ? ", whole visible part" : ", first rows");
            std::printf("%-52s %4zu | %11s %11s | %11s %11s\n", what.c_str(), f.samples.size(),
                        shown(percentile(screen, 0.5)).c_str(), shown(percentile(screen, 0.95)).c_str(),
                        shown(percentile(program, 0.5)).c_str(), shown(percentile(program, 0.95)).c_str());
        }
    }
    std::printf("(in the program, the whole visible part's figure is the viewer's own \"complete\": the whole picture\n"
                "painted; \"-\" where it wrote none within 2 s of the screen showing the visible part)\n");
    std::fflush(stdout);
}

double bareDecodeMs(const std::string& path)
{
    // The clock covers reading the file as well as decoding it.
    const Clock::time_point start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // Set before the decoder is created, since creating it can already report errors. The standard
    // handler exits the process on a fatal error, so only a decodable file gets a result.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The decoder reads straight from this buffer, so data must stay alive and unchanged until the
    // decoding is finished.
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // These settings belong between the header, whose reading fills in the defaults, and the
    // start, which fixes the output size from them.
    info.do_block_smoothing = TRUE;
    info.dct_method = JDCT_FLOAT;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // Three bytes a pixel, rounded up to a multiple of four: a width of 10 needs 30 bytes and gets
    // a stride of 32.
    const std::size_t stride = (static_cast<std::size_t>(info.output_width) * 3 + 3) & ~std::size_t{3};
    std::vector<unsigned char> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, which both places the next row and ends
        // the loop.
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return milliseconds(Clock::now() - start);
}

}  // namespace vizorel::bench
