// The band decode of a JPEG against the sequential decode: whatever the bands accept and decode
// must have exactly the sequential decode's pixels (palette indexes for greyscale), and the
// sequential decode must not fail on it. A file without restart markers has its unit index walked
// first, in one to four chunks, or beside the bands, the rows of a view first.
#include "picture/band_pool.h"
#include "picture/jpeg_bands.h"
#include "picture/jpeg_decoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Bigger images only cost time: the header alone can ask for 65500 x 65500.
constexpr std::int64_t maxPixels = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vizorel;
    const std::span<const std::uint8_t> file(data, size);
    auto bands = JpegBands::plan(file, JpegOutput::TrueColour);
    if (!bands || std::int64_t{bands->width()} * bands->height() > maxPixels)
        return 0;
    static BandPool pool(3);
    // Half the inputs have their index walked whole first, half beside the bands, a view first.
    const bool beside = size / 5 % 2 == 0;
    if (!beside && !bands->prepare(&pool, BandPriority::Shown, nullptr, 1 + static_cast<int>(size / 7 % 4)))
        return 0;
    std::vector<std::uint8_t> pixels(bands->rowBytes() * static_cast<std::size_t>(bands->height()));
    JpegBandTarget target;
    target.pixels = pixels.data();
    target.bytes = pixels.size();
    if (beside) {
        target.firstRowInView = bands->storedHeight() * static_cast<int>(size % 4) / 4;
        target.rowsInView = std::max(bands->storedHeight() / 4, 1);
    }
    // Bands of every interval, of two, and as many as keep the pool busy.
    if (bands->decode(target, pool, static_cast<int>(size % 3)) != JpegBandOutcome::Decoded)
        return 0;

    MemoryBlock copy = MemoryBlock::allocate(size);
    std::memcpy(copy.data(), data, size);
    JpegDecoding sequential(std::move(copy), size, JpegOutput::TrueColour, MemoryBlock());
    sequential.run();
    const JpegDecoding::Result result = sequential.takeResult();
    if (result.failure || result.image.width() != bands->width() || result.image.height() != bands->height() ||
        result.image.format() != bands->format() || result.image.colorTable() != bands->palette())
        std::abort();
    const auto rowBytes = static_cast<std::size_t>(bands->width() * result.image.depth() / 8);
    for (int y = 0; y < bands->height(); ++y)
        if (std::memcmp(result.image.constScanLine(y), pixels.data() + static_cast<std::size_t>(y) * bands->rowBytes(), rowBytes) != 0)
            std::abort();
    return 0;
}
