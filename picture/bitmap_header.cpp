/*
 * Reads the front of a bitmap file in a single forward pass and turns it into a BitmapFormat plus
 * the facts needed to find the pixels and the profile. readRawHeader() gathers the fields of
 * either header form unchecked; readBitmapHeader() then refuses bad combinations before it derives
 * anything from them. The order of reads follows the file, with masks before the colour table, and
 * the source ends up at the byte after that table.
 */
#include "picture/bitmap_header.h"

#include "picture/byte_source.h"
#include "platform/failure.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <cstddef>
#include <climits>

namespace vizorel {

namespace {

constexpr std::uint32_t fileHeaderBytes = 14;
constexpr std::uint32_t coreHeaderSize = 12;
constexpr std::uint32_t infoHeaderSize = 40;
// Up to the end of the three masks that the extended forms carry inside the header.
constexpr std::uint32_t headerWithMasksSize = 52;
// The fifth version, whose colour space may be an ICC profile, in the file or named by a path.
constexpr std::uint32_t v5HeaderSize = 124;
constexpr std::uint32_t embeddedProfile = 0x4D424544;  // 'MBED'


std::uint32_t read32(ByteSource& in)
{
    std::uint8_t bytes[4];
    in.read(bytes, sizeof bytes);
    return littleEndian32(bytes);
}

[[noreturn]] void invalid()
{
    throw EInvalidGraphic(messages::bitmapInvalid);
}

// The fields both header forms give, before they are checked.
struct RawHeader {
    // 64 bits hold the signed 32-bit fields of the long header and the unsigned 16-bit ones of the
    // short one, and let a negative height be negated.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    bool masksInHeader = false;
    std::uint32_t masks[3] = {};
    // Bytes per colour table entry; the 12-byte header form has entries of 3.
    std::uint32_t entryBytes = 4;
    std::uint32_t colourSpace = 0;
    std::uint32_t profileOffset = 0;
    std::uint32_t profileSize = 0;
};

RawHeader readRawHeader(ByteSource& in)
{
    RawHeader raw;
    const std::uint32_t size = read32(in);
    if (size == coreHeaderSize) {
        std::uint8_t core[8];
        in.read(core, sizeof core);
        // These are unsigned, so a bitmap with the short header is never top-down.
        raw.width = littleEndian16(core);
        raw.height = littleEndian16(core + 2);
        raw.planes = littleEndian16(core + 4);
        raw.bitCount = littleEndian16(core + 6);
        raw.entryBytes = 3;
        return raw;
    }
    if (size < infoHeaderSize)
        invalid();

    std::uint8_t info[v5HeaderSize - 4];
    // The size counts its own 4 bytes, already read. A size of 40 keeps 36 bytes and skips none; a
    // size of 200 keeps 120 and skips 76. Offsets into info are therefore 4 less than offsets into
    // the header.
    const std::uint32_t kept = std::min(size, v5HeaderSize) - 4;
    in.read(info, kept);
    in.skip(size - 4 - kept);
    raw.width = std::int32_t(littleEndian32(info));
    raw.height = std::int32_t(littleEndian32(info + 4));
    raw.planes = littleEndian16(info + 8);
    raw.bitCount = littleEndian16(info + 10);
    raw.compression = littleEndian32(info + 12);
    raw.imageSize = littleEndian32(info + 16);
    raw.coloursUsed = littleEndian32(info + 28);
    raw.masksInHeader = size >= headerWithMasksSize;
    if (size >= v5HeaderSize) {
        raw.colourSpace = littleEndian32(info + 52);
        raw.profileOffset = littleEndian32(info + 108);
        raw.profileSize = littleEndian32(info + 112);
    }
    if (raw.masksInHeader) {
        for (int i = 0; i < 3; ++i)
            raw.masks[i] = littleEndian32(info + 36 + std::ptrdiff_t{4} * i);
    }
    return raw;
}

// Compression 1 is run-length for 8 bits, 2 is run-length for 4 bits, and 3 means explicit masks.
bool validCombination(std::uint32_t bitCount, std::uint32_t compression)
{
    switch (bitCount) {
    case 1:
    case 24: return compression == 0;
    case 4: return compression == 0 || compression == 2;
    case 8: return compression == 0 || compression == 1;
    case 16:
    case 32: return compression == 0 || compression == 3;
    default: return false;
    }
}

}  // namespace

BitmapHeader readBitmapHeader(ByteSource& in)
{
    std::uint8_t fileHeader[fileHeaderBytes];
    in.read(fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        invalid();

    RawHeader raw = readRawHeader(in);
    if (raw.planes != 1)
        invalid();
    if (!validCombination(raw.bitCount, raw.compression))
        invalid();
    const bool runLength = raw.compression == 1 || raw.compression == 2;
    // A negative width, a height with no positive counterpart, or run-length rows top to bottom.
    if (raw.width < 0 || raw.height == INT_MIN || (runLength && raw.height < 0))
        invalid();

    BitmapHeader header;
    // validCombination() has let through just 0 to 3, which are the enum's values.
    header.compression = static_cast<BitmapCompression>(raw.compression);
    BitmapFormat& format = header.format;
    format.width = int(raw.width);
    // A height of -480 becomes 480 rows stored top to bottom.
    format.height = int(raw.height < 0 ? -raw.height : raw.height);
    format.topDown = raw.height < 0;
    format.bitCount = int(raw.bitCount);

    if (raw.compression == 3) {
        // A header shorter than 52 bytes has its masks right behind it, 12 bytes that must be
        // consumed before the colour table.
        if (!raw.masksInHeader) {
            for (std::uint32_t& mask : raw.masks)
                mask = read32(in);
        }
        format.redMask = raw.masks[0];
        format.greenMask = raw.masks[1];
        format.blueMask = raw.masks[2];
    } else if (raw.bitCount == 16) {
        // Five bits each for red, green and blue; the top bit is ignored.
        format.redMask = 0x7C00;
        format.greenMask = 0x03E0;
        format.blueMask = 0x001F;
    } else if (raw.bitCount == 32) {
        format.redMask = 0xFF0000;
        format.greenMask = 0x00FF00;
        format.blueMask = 0x0000FF;
    }

    // Entries past 256 cannot be indexed; they are passed over, and the pixels start after them.
    const std::uint64_t entries = raw.coloursUsed != 0 ? raw.coloursUsed
                                  : raw.bitCount <= 8 ? std::uint64_t(1) << raw.bitCount
                                                      : 0;
    // A colour count of zero stands for a full table, so 16 entries at 4 bits, and for no table
    // above 8 bits. The product cannot overflow: the count is below 2^32 and an entry takes at
    // most 4 bytes.
    if (entries * raw.entryBytes > in.remaining())
        throw EReadError(messages::streamRead);
    const std::uint64_t kept = std::min<std::uint64_t>(entries, format.palette.size());
    std::uint8_t table[256 * 4];
    in.read(table, std::size_t(kept * raw.entryBytes));
    for (std::uint64_t i = 0; i < kept; ++i) {
        const std::uint8_t* entry = table + i * raw.entryBytes;
        // Entries are stored blue, green, red; a fourth byte is ignored.
        format.palette[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    in.skip((entries - kept) * raw.entryBytes);

    // A linked profile names a file by a path the picture supplies: it is never opened.
    if (raw.colourSpace == embeddedProfile && raw.profileSize > 0) {
        // The header counts the profile's offset from its own start, which lies 14 bytes into the
        // file.
        header.profileOffset = std::uint64_t{fileHeaderBytes} + raw.profileOffset;
        header.profileSize = raw.profileSize;
    }
    // The image-size field is taken as it stands; readBitmapInto() cuts it down to what the source
    // still holds. Without it, 10 by 5 pixels at 24 bits need 5 rows of 32 bytes, 160 in all.
    header.pixelArraySize = raw.imageSize != 0 ? raw.imageSize : format.rowBytes() * unsigned(format.height);
    return header;
}

}  // namespace vizorel
