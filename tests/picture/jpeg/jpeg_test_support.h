#pragma once
// Loading a JPEG from bytes as the viewer does, catching the failure text of a call, and the
// display depth the JPEG output follows.

#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/memory_source.h"
#include "picture/graphic.h"
#include "picture/jpeg_graphic.h"
#include "picture/jpeg_reader.h"
#include "platform/failure.h"

#include <memory>
#include <string>

namespace vizorel::test {

inline std::unique_ptr<JpegGraphic> loadJpeg(const Bytes& bytes)
{
    MemorySource source(bytes);
    std::unique_ptr<Graphic> graphic = readJpeg(source);
    auto* jpeg = dynamic_cast<JpegGraphic*>(graphic.get());
    if (!jpeg)
        return nullptr;
    graphic.release();
    return std::unique_ptr<JpegGraphic>(jpeg);
}

// A display of `bitsPerPixel` for the JPEG graphics made while it lives; a true-colour one again
// after, however the test leaves the scope.
class DisplayDepth {
public:
    explicit DisplayDepth(int bitsPerPixel) { fixJpegDefaults(bitsPerPixel); }
    ~DisplayDepth() { fixJpegDefaults(24); }
    DisplayDepth(const DisplayDepth&) = delete;
    DisplayDepth& operator=(const DisplayDepth&) = delete;
};

// The message of the Failure the call raises, or "" when it returns.
template <class Call>
std::string failureOf(Call&& call)
{
    try {
        call();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return {};
}

}  // namespace vizorel::test
