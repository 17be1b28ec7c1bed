// The stored picture record: name length, kind name, byte count, graphic data, then the first draw.
#include "fuzz/huge_run_length_filter.h"
#include "picture/memory_source.h"
#include "picture/format_table.h"
#include "picture/picture.h"
#include "platform/failure.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::int64_t maxPixels = 4'000'000;

// A bitmap record: name length, "TBitmap", a 4-byte count, then the file the bitmap target filters.
bool holdsHugeRunLengthBitmap(const std::uint8_t* data, std::size_t size)
{
    constexpr std::string_view kind = "TBitmap";
    const std::size_t header = 1 + kind.size() + 4;
    if (size < header || data[0] != kind.size() || std::string_view(reinterpret_cast<const char*>(data + 1), kind.size()) != kind)
        return false;
    return vizorel::fuzz::claimsHugeRunLengthBitmap(data + header, size - header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (holdsHugeRunLengthBitmap(data, size))
        return 0;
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
