#include "picture/jpeg_reader.h"

#include "picture/byte_source.h"
#include "picture/jpeg_decompression.h"
#include "picture/jpeg_graphic.h"
#include "picture/pixel_memory.h"
#include "platform/failure.h"

#include <limits>
#include <new>

namespace vizorel {

namespace {

JpegOutput defaultOutput = JpegOutput::TrueColour;

std::unique_ptr<std::uint8_t[]> copyWhole(ByteSource& in, std::size_t size)
{
    std::unique_ptr<std::uint8_t[]> bytes;
    try {
        // Not zeroed: the read overwrites every byte, and zeroing would touch every page twice.
        bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        throw EStreamError(messages::memoryStreamOutOfMemory);
    }
    in.read(bytes.get(), size);
    return bytes;
}

}  // namespace

std::unique_ptr<Graphic> readJpeg(ByteSource& in)
{
    // A copy larger than the machine's memory is refused without being tried: it could only fail,
    // or succeed on paper and then drive the machine into the OOM killer while being read.
    const std::uint64_t remaining = in.remaining();
    const std::size_t physical = physicalMemory();
    if (remaining > std::numeric_limits<std::size_t>::max() / 2 || (physical > 0 && remaining > physical))
        throw EStreamError(messages::memoryStreamOutOfMemory);
    const auto size = static_cast<std::size_t>(remaining);
    std::unique_ptr<std::uint8_t[]> file = copyWhole(in, size);
    const JpegSize header = size > 0 ? readJpegHeader({file.get(), size}) : JpegSize{};
    return std::make_unique<JpegGraphic>(std::move(file), size, header.width, header.height, defaultOutput);
}

JpegSize readJpegHeader(std::span<const std::uint8_t> file)
{
    JpegDecompression jpeg(file);
    jpeg_decompress_struct& info = jpeg.info();
    jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });
    return {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
}

void fixJpegDefaults(int displayBitsPerPixel)
{
    defaultOutput = displayBitsPerPixel <= 8 ? JpegOutput::EightBit : JpegOutput::TrueColour;
}

}  // namespace vizorel
