#include "picture/jpeg_reader.h"

#include "picture/graphic.h"
#include "platform/failure.h"

namespace vizorel {

std::unique_ptr<Graphic> readJpeg(ByteSource&)
{
    throw EJPEG(messages::jpegError(53));
}

void fixJpegDefaults(int) {}

}  // namespace vizorel
