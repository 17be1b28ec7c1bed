// The bitmap reader on arbitrary bytes, then a draw of what it made, as the picture control would.
#include "fuzz/huge_run_length_filter.h"
#include "picture/bitmap_reader.h"
#include "picture/memory_source.h"
#include "picture/graphic.h"
#include "platform/failure.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (vizorel::fuzz::claimsHugeRunLengthBitmap(data, size))
        return 0;
    vizorel::MemorySource source({data, size});
    try {
        const auto graphic = vizorel::readBitmap(source);
        QImage target(48, 48, QImage::Format_RGB32);
        QPainter painter(&target);
        graphic->draw(painter, QPoint(0, 0), QRect(0, 0, 48, 48));
        // The far corner, where the rows a short file left out are; kept inside the picture so that
        // the rectangle's own corner cannot overflow.
        const QPoint corner(std::max(graphic->width() - 48, 0), std::max(graphic->height() - 48, 0));
        graphic->draw(painter, -corner, QRect(corner, QSize(48, 48)));
    } catch (const vizorel::Failure&) {
    }
    return 0;
}
