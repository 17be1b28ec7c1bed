// The bitmap reader on arbitrary bytes, then a draw of what it made, as the picture control would.
#include "picture/bitmap_reader.h"
#include "picture/byte_source.h"
#include "picture/graphic.h"
#include "platform/failure.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::int64_t le32(const std::uint8_t* p)
{
    return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

// Run-length pixels are decoded into memory of the declared size, which a few bytes can claim;
// keep those inputs small so that the fuzzer explores instead of filling memory.
bool claimsHugeRunLengthBitmap(const std::uint8_t* data, std::size_t size)
{
    if (size < 34)
        return false;
    const std::int64_t compression = le32(data + 30);
    return (compression == 1 || compression == 2) && std::llabs(le32(data + 18) * le32(data + 22)) > (1 << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (claimsHugeRunLengthBitmap(data, size))
        return 0;
    vizorel::MemorySource source({data, size});
    try {
        const auto graphic = vizorel::readBitmap(source);
        QImage target(48, 48, QImage::Format_RGB32);
        QPainter painter(&target);
        graphic->draw(painter, QPoint(0, 0), QRect(0, 0, 48, 48));
        // The far corner, where the rows a short file left out are.
        const QPoint corner(graphic->width() - 20, graphic->height() - 20);
        graphic->draw(painter, -corner, QRect(corner, QSize(48, 48)));
    } catch (const vizorel::Failure&) {
    }
    return 0;
}
