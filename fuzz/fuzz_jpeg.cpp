// The JPEG path of a load and the first draw: the file copy, the header read, the decode.
#include "picture/memory_source.h"
#include "picture/graphic.h"
#include "picture/jpeg_reader.h"
#include "platform/failure.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

// Bigger images only cost time: the header alone can ask for 65500 x 65500.
constexpr std::int64_t maxPixels = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Odd-sized inputs take the 8-bit display's path, with colour quantization.
    vizorel::fixJpegDefaults(size % 2 ? 8 : 32);
    try {
        vizorel::MemorySource source({data, size});
        const auto graphic = vizorel::readJpeg(source);
        if (std::int64_t{graphic->width()} * graphic->height() > maxPixels)
            return 0;
        QImage target(32, 32, QImage::Format_RGB32);
        QPainter painter(&target);
        const QRect whole(0, 0, graphic->width(), graphic->height());
        try {
            graphic->draw(painter, {0, 0}, whole);
        } catch (const vizorel::Failure&) {
        }
        graphic->draw(painter, {-5, -5}, whole);  // after a failure: what was decoded, no second failure
    } catch (const vizorel::Failure&) {
    }
    return 0;
}
