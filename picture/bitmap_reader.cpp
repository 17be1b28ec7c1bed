#include "picture/bitmap_reader.h"

#include "picture/bitmap_graphic.h"
#include "picture/bitmap_header.h"
#include "picture/bitmap_run_length.h"
#include "picture/byte_source.h"
#include "picture/memory_block.h"
#include "picture/memory_pool.h"
#include "picture/picture_memory_limit.h"
#include "platform/failure.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

namespace vizorel {

namespace {

constexpr int widestPicture = (1 << 24) - 1;

// As many stored bytes as the file gives, up to what the rows hold; the rest of the rows reads as zero.
// Memory for `bytes` of uncompressed pixels; contents undefined.
using PixelMemory = std::function<MemoryBlock(std::size_t bytes)>;

std::unique_ptr<Graphic> readUncompressed(ByteSource& in, const BitmapFormat& format, std::uint64_t available,
                                          const PixelMemory& memoryFor)
{
    const std::uint64_t wanted = std::min(available, format.pixelMemorySize());
    if (wanted == 0)
        return std::make_unique<BitmapGraphic>(format, MemoryBlock(), 0);
    MemoryBlock pixels = memoryFor(static_cast<std::size_t>(wanted));
    // One read straight into the pixel memory; a file that shrank since it was opened leaves zeros.
    std::uint64_t got = 0;
    while (got < wanted) {
        const std::size_t n = in.readSome(pixels.data() + got, wanted - got);
        if (n == 0)
            break;
        got += n;
    }
    return std::make_unique<BitmapGraphic>(format, std::move(pixels), got);
}

std::unique_ptr<Graphic> readRunLength(ByteSource& in, const BitmapFormat& format, std::uint64_t available)
{
    const std::uint64_t size = format.pixelMemorySize();
    if (size == 0)
        return std::make_unique<BitmapGraphic>(format, MemoryBlock(), 0);
    MemoryBlock encoded;
    MemoryBlock decoded;
    try {
        encoded = MemoryBlock::allocate(available);
        decoded = MemoryBlock::allocateZeroed(size);
    } catch (const std::bad_alloc&) {
        throw EStreamError(messages::memoryStreamOutOfMemory);
    }
    in.read(encoded.data(), available);
    decodeRunLength({encoded.data(), available}, format.bitCount, format.width, format.height, format.rowBytes(),
                    decoded.data());
    return std::make_unique<BitmapGraphic>(format, std::move(decoded), size);
}

std::unique_ptr<Graphic> readBitmapInto(ByteSource& in, const PixelMemory& memoryFor)
{
    if (in.remaining() == 0)
        return std::make_unique<BitmapGraphic>();
    try {
        const BitmapHeader header = readBitmapHeader(in);
        // Checked against the rows the header declares, before anything is allocated, although only
        // as many bytes as the file holds are kept.
        if (header.format.pixelMemorySize() > pictureMemoryLimit())
            throw EOutOfMemory(messages::outOfMemory);
        // A widget is at most 16,777,215 pixels a side (QWIDGETSIZE_MAX): a wider or taller picture
        // would be placed wrongly and its far part could never be scrolled to.
        if (header.format.width > widestPicture || header.format.height > widestPicture)
            throw EOutOfMemory(messages::outOfMemory);
        const std::uint64_t available = std::min(header.pixelArraySize, in.remaining());
        switch (header.compression) {
        case BitmapCompression::RunLength8:
        case BitmapCompression::RunLength4: return readRunLength(in, header.format, available);
        case BitmapCompression::None:
        case BitmapCompression::BitFields: break;
        }
        return readUncompressed(in, header.format, available, memoryFor);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(messages::outOfMemory);
    }
}

}  // namespace

std::unique_ptr<Graphic> readBitmap(ByteSource& in)
{
    MemoryBlock none;
    return readBitmap(in, none);
}

std::unique_ptr<Graphic> readBitmap(ByteSource& in, MemoryBlock& spare)
{
    return readBitmapInto(in, [&spare](std::size_t bytes) {
        return spare && spare.suits(bytes) ? std::exchange(spare, MemoryBlock()) : MemoryBlock::allocate(bytes);
    });
}

std::unique_ptr<Graphic> readBitmap(ByteSource& in, MemoryPool& pool)
{
    return readBitmapInto(in, [&pool](std::size_t bytes) { return pool.takeOrAllocate(bytes); });
}

}  // namespace vizorel
