// A progressive JPEG's top rows decoded first, against the sequential decode: the same message, and
// exactly the same pixels, whatever the file holds.
#include "picture/band_pool.h"
#include "picture/jpeg_decoding.h"
#include "platform/failure.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bigger images only cost time: the header alone can ask for 65500 x 65500.
constexpr std::int64_t maxPixels = 4'000'000;

struct Decoded {
    vizorel::JpegDecoding::Result result;
    std::string failure;
};

Decoded decode(const std::uint8_t* data, std::size_t size, vizorel::BandPool* pool, const QRect& view)
{
    vizorel::MemoryBlock copy = vizorel::MemoryBlock::allocate(size);
    std::memcpy(copy.data(), data, size);
    vizorel::JpegDecoding decoding(std::move(copy), size, vizorel::JpegOutput::TrueColour, vizorel::MemoryBlock());
    if (pool)
        decoding.useBands(pool, vizorel::BandPriority::Shown);
    decoding.showFirst(view, {});
    decoding.run();
    Decoded decoded{decoding.takeResult(), {}};
    if (decoded.result.failure) {
        try {
            std::rethrow_exception(decoded.result.failure);
        } catch (const vizorel::Failure& f) {
            decoded.failure = f.message();
        } catch (...) {
            decoded.failure = "?";
        }
    }
    return decoded;
}

// The frame's size from its start-of-frame segment, found the way a reader of markers would not
// need to be exact about: only to keep huge pictures out.
bool small(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + 8 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 && data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            const int height = data[i + 5] << 8 | data[i + 6];
            const int width = data[i + 7] << 8 | data[i + 8];
            return std::int64_t{width} * height <= maxPixels;
        }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!small(data, size))
        return 0;
    static vizorel::BandPool pool(3);
    // A view of the top rows, from one row to a few unit rows.
    const QRect view(0, 0, 1 << 16, 1 + static_cast<int>(size % 61));
    const Decoded sequential = decode(data, size, nullptr, view);
    const Decoded first = decode(data, size, &pool, view);
    const QImage& a = sequential.result.image;
    const QImage& b = first.result.image;
    if (sequential.failure != first.failure || a.isNull() != b.isNull() || a.size() != b.size() || a.format() != b.format())
        std::abort();
    const auto rowBytes = static_cast<std::size_t>(a.width() * a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            std::abort();
    return 0;
}
