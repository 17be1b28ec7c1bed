// Every failure reaches the user through one door: whatever a handler throws, what a paint could not
// show, and what start-up raises, each mapped alike.

#include "app/dispatch.h"
#include "app/failure_display.h"
#include "app/startup.h"
#include "platform/failure.h"

#include <QApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace vizorel {
namespace {

// Raises failures through dispatch, dispatchLater and showStartupFailure and checks the box that
// each produces. The fixture installs an observer that collects box texts; the start-up test
// replaces it with one that keeps whole boxes, because it checks the title as well. The observer
// is static state of FailureDisplay, so TearDown removes it before the fixture it points into is
// gone.
class FailureDoor : public testing::Test {
protected:
    void SetUp() override
    {
        FailureDisplay::setObserver([this](const FailureBox& box) { boxes.push_back(box.text); });
    }
    void TearDown() override { FailureDisplay::setObserver(nullptr); }

    std::vector<QString> boxes;
};

struct ThrowCase {
    const char* what;
    std::function<void()> raise;
    const char* box;
};

TEST_F(FailureDoor, EveryThrowFromAHandlerIsShownOnce)
{
    const ThrowCase cases[] = {
        {"a failure of the viewer's own", [] { throw EInvalidGraphic(messages::bitmapInvalid); }, "Bitmap image is not valid."},
        {"memory that could not be had", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"another std::exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire."},
        {"a number", [] { throw 42; }, "Unknown exception."},
        {"a C string", [] { throw "text"; }, "Unknown exception."},
    };
    for (const ThrowCase& c : cases) {
        // Emptied for each case, so the count of one below belongs to this throw alone.
        boxes.clear();
        dispatch(c.raise);
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0], QString::fromLatin1(c.box)) << c.what;
    }
}

TEST_F(FailureDoor, AFailureFromAPaintComesOnceTheEventLoopRunsThroughTheSameDoor)
{
    QObject context;
    dispatchLater(&context, std::make_exception_ptr(42));
    dispatchLater(&context, std::make_exception_ptr(std::bad_alloc()));
    // Queuing shows nothing by itself; both boxes come from processEvents, in the order they were
    // queued.
    EXPECT_TRUE(boxes.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("Unknown exception."), QStringLiteral("Out of memory.")}));

    boxes.clear();
    auto gone = std::make_unique<QObject>();
    dispatchLater(gone.get(), std::make_exception_ptr(EJPEG(messages::jpegError(27))));
    // The context dies before the event loop runs, and the failure queued on it goes with it: no
    // box appears.
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FailureDoor, OutOfMemoryAtStartUpIsShownAsTheHandlersShowIt)
{
    std::vector<FailureBox> shown;
    FailureDisplay::setObserver([&](const FailureBox& box) { shown.push_back(box); });
    try {
        throw std::bad_alloc();
    } catch (...) {
        // Takes no argument, so it has to be called inside the catch block, while the exception is
        // still the current one.
        showStartupFailure();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Application Error"));
    // Module and address vary from run to run, so only their form is checked: a name without
    // spaces and sixteen upper-case hex digits.
    const QRegularExpression shape(QStringLiteral("^Exception EOutOfMemory in module \\S+ at [0-9A-F]{16}\\.\nOut of memory\\.$"));
    EXPECT_TRUE(shape.match(shown[0].text).hasMatch()) << shown[0].text.toStdString();
}

}  // namespace
}  // namespace vizorel
