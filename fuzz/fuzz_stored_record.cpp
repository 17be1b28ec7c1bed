// The stored picture record: name length, kind name, byte count, graphic data, then the first draw.
#include "picture/byte_source.h"
#include "picture/format_table.h"
#include "picture/picture.h"
#include "platform/failure.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::int64_t maxPixels = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vizorel::registerJpegFormats();
    vizorel::Picture picture;
    try {
        vizorel::MemorySource source({data, size});
        picture.readStoredRecord(source);
        if (std::int64_t{picture.width()} * picture.height() > maxPixels)
            return 0;
        QImage target(32, 32, QImage::Format_RGB32);
        QPainter painter(&target);
        picture.draw(painter, {0, 0}, QRect(0, 0, picture.width(), picture.height()));
    } catch (const vizorel::Failure&) {
    }
    return 0;
}
