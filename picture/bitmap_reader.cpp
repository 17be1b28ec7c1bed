#include "picture/bitmap_reader.h"

#include "picture/bitmap_graphic.h"
#include "picture/bitmap_header.h"
#include "picture/bitmap_run_length.h"
#include "picture/byte_source.h"
#include "picture/icc_profile_chunks.h"
#include "picture/memory_block.h"
#include "picture/memory_pool.h"
#include "picture/picture_memory_limit.h"
#include "platform/failure.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace vizorel {

namespace {

constexpr int widestPicture = (1 << 24) - 1;

// Memory for `bytes` of uncompressed pixels; contents undefined.
using PixelMemory = std::function<MemoryBlock(std::size_t bytes)>;

// As many stored bytes as the file gives, up to what the rows hold; the rest of the rows reads as zero.
std::unique_ptr<BitmapGraphic> readUncompressed(ByteSource& in, const BitmapFormat& format, std::uint64_t available,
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

std::unique_ptr<BitmapGraphic> readRunLength(ByteSource& in, const BitmapFormat& format, std::uint64_t available)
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

// The embedded profile, when it stands after what was read (`read` bytes of the file) and the file
// holds all of it: the source is read forward only. Anything else is no profile.
std::vector<std::uint8_t> readProfile(ByteSource& in, const BitmapHeader& header, std::uint64_t read)
{
    if (header.profileSize == 0 || header.profileSize > largestProfile || header.profileOffset < read)
        return {};
    const std::uint64_t gap = header.profileOffset - read;
    if (gap > in.remaining() || header.profileSize > in.remaining() - gap)
        return {};
    in.skip(gap);
    std::vector<std::uint8_t> profile(static_cast<std::size_t>(header.profileSize));
    in.read(profile.data(), profile.size());
    return profile;
}

std::unique_ptr<Graphic> readBitmapInto(ByteSource& in, const PixelMemory& memoryFor)
{
    if (in.remaining() == 0)
        return std::make_unique<BitmapGraphic>();
    const std::uint64_t whole = in.remaining();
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
        const bool runLength = header.compression == BitmapCompression::RunLength8 || header.compression == BitmapCompression::RunLength4;
        std::unique_ptr<BitmapGraphic> bitmap = runLength ? readRunLength(in, header.format, available)
                                                          : readUncompressed(in, header.format, available, memoryFor);
        bitmap->setColourProfile(readProfile(in, header, whole - in.remaining()));
        return bitmap;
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
