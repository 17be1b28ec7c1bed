#pragma once
// Loading a JPEG from bytes as the viewer does, and catching the failure text of a call.

#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/byte_source.h"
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
