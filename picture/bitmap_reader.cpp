#include "picture/bitmap_reader.h"

#include "picture/graphic.h"
#include "platform/failure.h"

namespace vizorel {

std::unique_ptr<Graphic> readBitmap(ByteSource&)
{
    throw EInvalidGraphic(messages::bitmapInvalid);
}

}  // namespace vizorel
