/*
 * Measures by a filter on the application object, which stamps each new key press, button press or
 * wheel turn, and by two paint notes that reach the same recorder through a file-wide pointer. An
 * input arms one flag for each kind of paint; the first paint of that kind writes a line and
 * disarms it, so later repaints count for nothing until the next input. A newer input restarts the
 * clock even while paints for the last one are outstanding.
 */
#include "app/latency_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vizorel {

class LatencyLog::Recorder : public QObject {
public:
    explicit Recorder(std::FILE* file) : file_(file) {}
    ~Recorder() override { std::fclose(file_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const char* kind = inputKind(event->type());
        if (!kind)
            return QObject::eventFilter(watched, event);
        // The same event passes the filter again on its way from the window to the widget and up to
        // its parents; the first pass is when it reached the program.
        const auto* input = static_cast<const QInputEvent*>(event);
        // Without a timestamp (0) a repeat cannot be told from a new event, so each pass then
        // restarts the clock.
        if (event->type() != lastType_ || input->timestamp() != lastTimestamp_ || !input->timestamp()) {
            lastType_ = event->type();
            lastTimestamp_ = input->timestamp();
            kind_ = kind;
            start_ = std::chrono::steady_clock::now();
            firstRowsPending_ = true;
            completePending_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

    void firstRowsPainted() { note(firstRowsPending_, "first-rows"); }
    void completePainted() { note(completePending_, "complete"); }

private:
    static const char* inputKind(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
            return "key";
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return "button";
        case QEvent::Wheel:
            return "wheel";
        default:
            return nullptr;
        }
    }

    void note(bool& pending, const char* paint)
    {
        if (!pending)
            return;
        pending = false;
        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
        std::fprintf(file_, "%s %s %lld\n", kind_, paint, static_cast<long long>(waited.count()));
        // A reader follows the file while the program runs.
        std::fflush(file_);
    }

    std::FILE* file_;
    QEvent::Type lastType_ = QEvent::None;
    quint64 lastTimestamp_ = 0;
    // Points at the string literals of inputKind, so nothing needs copying or freeing.
    const char* kind_ = "";
    std::chrono::steady_clock::time_point start_;
    bool firstRowsPending_ = false;
    bool completePending_ = false;
};

namespace {

LatencyLog::Recorder* active = nullptr;

}  // namespace

LatencyLog::LatencyLog()
{
    const char* path = std::getenv("VIZOREL_LATENCY_LOG");
    QCoreApplication* application = QCoreApplication::instance();
    // A second log made while one is active gets no recorder and records nothing.
    if (!path || !*path || !application || active)
        return;
    std::FILE* file = std::fopen(path, "a");
    if (!file) {
        std::perror(path);
        return;
    }
    recorder_ = std::make_unique<Recorder>(file);
    application->installEventFilter(recorder_.get());
    active = recorder_.get();
}

LatencyLog::~LatencyLog()
{
    // Only the log that holds the recorder clears the pointer. This comes before recorder_ is
    // destroyed, so later paint notes find null instead of a dead object.
    if (recorder_)
        active = nullptr;
}

void noteFirstRowsPaint()
{
    if (active)
        active->firstRowsPainted();
}

void noteCompletePicturePaint()
{
    if (active)
        active->completePainted();
}

}  // namespace vizorel
