/*
 * Loads a JPEG by copying the rest of the source into one memory block, reading the size from its
 * header and handing both to a JpegGraphic, with no pixel decoded here. Both readJpeg overloads
 * share that path and differ only in where the block comes from. The output format is a file-wide
 * default, taken without a lock at each load, so fixJpegDefaults has to run before the loads it
 * should affect.
 */
#include "picture/jpeg_reader.h"

#include "picture/byte_source.h"
#include "picture/jpeg_decompression.h"
#include "picture/jpeg_graphic.h"
#include "picture/memory_block.h"
#include "picture/memory_pool.h"
#include "picture/picture_memory_limit.h"
#include "platform/failure.h"

#include <new>

namespace vizorel {

namespace {

JpegOutput defaultOutput = JpegOutput::TrueColour;

MemoryBlock copyWhole(ByteSource& in, std::size_t size, MemoryPool* pool)
{
    MemoryBlock bytes;
    try {
        bytes = pool ? pool->takeOrAllocate(size) : MemoryBlock::allocate(size);
    } catch (const std::bad_alloc&) {
        throw EStreamError(messages::memoryStreamOutOfMemory);
    }
    try {
        in.read(bytes.data(), size);
    } catch (...) {
        // A failed read hands the block back to the pool before the error goes on to the caller.
        if (pool)
            pool->give(std::move(bytes));
        throw;
    }
    return bytes;
}

std::unique_ptr<Graphic> readJpegWith(ByteSource& in, MemoryPool* pool)
{
    // A copy over the picture's whole memory bound is refused without being tried: reading it would
    // take many seconds (a sparse file costs nothing on disk) and could only fail at the decode.
    const std::uint64_t remaining = in.remaining();
    if (remaining > pictureMemoryLimit())
        throw EStreamError(messages::memoryStreamOutOfMemory);
    const auto size = static_cast<std::size_t>(remaining);
    MemoryBlock file = copyWhole(in, size, pool);
    const JpegSize header = size > 0 ? readJpegHeader({file.data(), size}) : JpegSize{};
    return std::make_unique<JpegGraphic>(std::move(file), size, header.width, header.height, defaultOutput);
}

}  // namespace

std::unique_ptr<Graphic> readJpeg(ByteSource& in)
{
    return readJpegWith(in, nullptr);
}

std::unique_ptr<Graphic> readJpeg(ByteSource& in, MemoryPool& pool)
{
    return readJpegWith(in, &pool);
}

JpegSize readJpegHeader(std::span<const std::uint8_t> file)
{
    JpegDecompression jpeg(file);
    jpeg_decompress_struct& info = jpeg.info();
    // libjpeg drops application markers unless told to save them before the header is read, and
    // orientation() below depends on them.
    jpeg.keepMetadataMarkers();
    jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });
    const auto width = static_cast<int>(info.image_width);
    const auto height = static_cast<int>(info.image_height);
    // A file stored as 4000 x 3000 with a quarter turn gives 3000 x 4000.
    if (turnsRowsIntoColumns(jpeg.orientation()))
        return {height, width};
    return {width, height};
}

void fixJpegDefaults(int displayBitsPerPixel)
{
    defaultOutput = displayBitsPerPixel <= 8 ? JpegOutput::EightBit : JpegOutput::TrueColour;
}

}  // namespace vizorel
