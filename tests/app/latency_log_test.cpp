// The latency probe: one line for the first paint of each kind after an input, nothing when it is off.

#include "app/latency_log.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vizorel {
namespace {

// Sends key, button and wheel events to a widget, reports paints by calling the note functions by
// hand, and reads the log file back. A log record is three fields parted by white space: the
// input, the kind of paint and the time in microseconds. LogVariable has to exist before the
// LatencyLog that should write, because a log made while the variable is unset stays off. Being
// locals, they are destroyed in reverse order, the log first and the variable restored after it.
struct Line {
    std::string input;
    std::string paint;
    long long microseconds = -1;
};

std::vector<Line> readLog(const std::string& path)
{
    const std::vector<unsigned char> bytes = test::readFile(path);
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::vector<Line> lines;
    Line line;
    // Stops at the first record that lacks a field or has no number in third place, so an
    // incomplete record at the end is not returned.
    while (text >> line.input >> line.paint >> line.microseconds)
        lines.push_back(line);
    return lines;
}

// Sets the variable for the test's length and restores what was there.
class LogVariable {
public:
    explicit LogVariable(const std::string& value)
    {
        // The old value is copied into a string, because the pointer from getenv may no longer
        // hold it after setenv.
        if (const char* old = std::getenv(kName))
            old_ = old;
        // The 1 makes setenv replace an existing value. An empty string still leaves the variable
        // set, which differs from unset.
        setenv(kName, value.c_str(), 1);
    }
    ~LogVariable()
    {
        // An empty optional means that the variable did not exist, so it is removed again rather
        // than left set to an empty string.
        if (old_)
            setenv(kName, old_->c_str(), 1);
        else
            unsetenv(kName);
    }
    // A copy would restore the environment a second time, hence no copying.
    LogVariable(const LogVariable&) = delete;
    LogVariable& operator=(const LogVariable&) = delete;

private:
    static constexpr const char* kName = "VIZOREL_LATENCY_LOG";
    std::optional<std::string> old_;
};

// Builds the event named by the input; any name other than "key" or "button" gives a wheel turned
// one notch down.
void press(QWidget& widget, const std::string& input, unsigned long timestamp)
{
    std::unique_ptr<QInputEvent> event;
    const QPointF at(5, 5);
    if (input == "key")
        event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    else if (input == "button")
        event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                                              Qt::LeftButton, Qt::NoModifier);
    else
        event = std::make_unique<QWheelEvent>(at, widget.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                              Qt::NoModifier, Qt::NoScrollPhase, false);
    // The timestamp is set by hand because the tests use it to tell a repeated event from a new
    // one.
    event->setTimestamp(timestamp);
    // sendEvent delivers before it returns and does not take ownership, so the unique_ptr frees
    // the event here.
    QApplication::sendEvent(&widget, event.get());
}

class LatencyLogInput : public testing::TestWithParam<const char*> {};

TEST_P(LatencyLogInput, TimesTheFirstPaintOfEachKindAfterTheInput)
{
    const test::TempFolder folder;
    const std::string path = folder.file("latency.log");
    const LogVariable variable(path);
    const LatencyLog log;
    QWidget widget;

    noteCompletePicturePaint();  // no input yet: nothing to time
    press(widget, GetParam(), 1000);
    noteFirstRowsPaint();
    noteFirstRowsPaint();
    noteCompletePicturePaint();
    noteCompletePicturePaint();
    // The same event again, as it passes on to a parent: still the first input.
    press(widget, GetParam(), 1000);
    noteCompletePicturePaint();
    press(widget, GetParam(), 1020);
    noteCompletePicturePaint();

    const std::vector<Line> lines = readLog(path);
    // Input 1000 yields one first-rows and one complete line, its repeated paints and the repeated
    // event add nothing, and input 1020 yields one more complete line: three in all.
    ASSERT_EQ(lines.size(), 3u);
    const char* paints[] = {"first-rows", "complete", "complete"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].input, GetParam()) << i;
        EXPECT_EQ(lines[i].paint, paints[i]) << i;
        EXPECT_GE(lines[i].microseconds, 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, LatencyLogInput, testing::Values("key", "button", "wheel"));

TEST(LatencyLog, WithoutTheVariableOpensNothingAndTimesNothing)
{
    const test::TempFolder folder;
    const std::string path = folder.file("latency.log");
    {
        // The variable is set but empty, which counts as off just as an unset one does.
        const LogVariable variable("");
        const LatencyLog log;
        QWidget widget;
        press(widget, "key", 1000);
        noteCompletePicturePaint();
    }
    {
        // A log made while the variable was unset stays off when it is set afterwards.
        unsetenv("VIZOREL_LATENCY_LOG");
        const LatencyLog log;
        const LogVariable variable(path);
        QWidget widget;
        press(widget, "key", 1000);
        noteFirstRowsPaint();
        noteCompletePicturePaint();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LatencyLog, AppendsToWhatTheFileHolds)
{
    const test::TempFolder folder;
    const std::string path = folder.write("latency.log", std::string("key complete 7\n"));
    const LogVariable variable(path);
    const LatencyLog log;
    QWidget widget;
    press(widget, "wheel", 1000);
    noteCompletePicturePaint();
    const std::vector<Line> lines = readLog(path);
    ASSERT_EQ(lines.size(), 2u);
    // The 7 written beforehand must still be the first record, with the new one after it.
    EXPECT_EQ(lines[0].microseconds, 7);
    EXPECT_EQ(lines[1].input, "wheel");
}

}  // namespace
}  // namespace vizorel
