#pragma once
// How long the user waits: from an input event reaching the application to the paints that show its
// result, one line a measurement ("key complete 41250", in microseconds) appended to the file that
// VIZOREL_LATENCY_LOG names. When the variable is not set nothing is opened or installed, and the
// paint notes cost a null check.

#include <memory>

namespace vizorel {

// Watches the application object for as long as it lives; made after it, at most one at a time.
class LatencyLog {
public:
    LatencyLog();
    ~LatencyLog();
    LatencyLog(const LatencyLog&) = delete;
    LatencyLog& operator=(const LatencyLog&) = delete;

    class Recorder;

private:
    std::unique_ptr<Recorder> recorder_;
};

// The end of a paint that shows decoded rows of the visible part: the first after an input counts.
void noteFirstRowsPaint();
// The end of a paint that shows the picture complete: the first after an input counts.
void noteCompletePicturePaint();

}  // namespace vizorel
