/*
 * Finds the orientation in an EXIF payload by following the TIFF header to its first directory,
 * and maps stored pixels and rows to their place in the picture as shown. exifOrientation()
 * answers AsStored for whatever it cannot parse. The two mapping functions must agree:
 * shownAreaOfRows() is the rectangle that shownPlace() fills for the leading rows.
 */
#include "picture/exif_orientation.h"

#include <cstring>

namespace vizorel {

namespace {

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t shortType = 3;
constexpr std::size_t entryBytes = 12;

// Reads the TIFF structure in whichever byte order its header names; every read is bounds-checked.
class TiffBytes {
public:
    TiffBytes(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    // Subtracting after the first test avoids an overflowing at + count. Of 20 bytes, 2 at 18 fit,
    // 2 at 19 do not.
    bool holds(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    // Checks nothing itself: the caller must know that both bytes exist.
    std::uint16_t read16(std::size_t at) const
    {
        const unsigned a = bytes_[at], b = bytes_[at + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? a << 8 | b : b << 8 | a);
    }
    std::uint32_t read32(std::size_t at) const
    {
        const std::uint32_t high = read16(at), low = read16(at + 2);
        return bigEndian_ ? high << 16 | low : low << 16 | high;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

}  // namespace

Orientation exifOrientation(std::span<const std::uint8_t> app1)
{
    static constexpr std::uint8_t exifName[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The 8 bytes after the name are the TIFF header, so the reads at 0, 2 and 4 below stay
    // inside.
    if (app1.size() < sizeof exifName + 8 || std::memcmp(app1.data(), exifName, sizeof exifName) != 0)
        return Orientation::AsStored;
    const std::span<const std::uint8_t> tiff = app1.subspan(sizeof exifName);
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return Orientation::AsStored;
    const TiffBytes bytes(tiff, bigEndian);
    if (bytes.read16(2) != 42)
        return Orientation::AsStored;

    // Counted from the start of the TIFF header, not of the payload.
    const std::uint32_t ifd = bytes.read32(4);
    if (!bytes.holds(ifd, 2))
        return Orientation::AsStored;
    const std::uint16_t entries = bytes.read16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // In 64 bits, so a huge offset cannot wrap round past the check. With the directory at 8,
        // entry 2 starts at 8 + 2 + 24 = 34.
        const std::uint64_t entry = std::uint64_t{ifd} + 2 + std::uint64_t{i} * entryBytes;
        if (!bytes.holds(entry, entryBytes))
            break;
        const auto at = static_cast<std::size_t>(entry);
        if (bytes.read16(at) != orientationTag)
            continue;
        if (bytes.read16(at + 2) != shortType || bytes.read32(at + 4) < 1)
            return Orientation::AsStored;
        // An entry is tag, type, count and value at 0, 2, 4 and 8; a single short fills the first
        // two value bytes in either byte order.
        const std::uint16_t value = bytes.read16(at + 8);
        return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::AsStored;
    }
    return Orientation::AsStored;
}

ShownPlace shownPlace(Orientation o, int width, int height, int x, int y)
{
    switch (o) {
    case Orientation::AsStored: return {x, y};
    case Orientation::Mirrored: return {width - 1 - x, y};
    case Orientation::HalfTurn: return {width - 1 - x, height - 1 - y};
    case Orientation::Flipped: return {x, height - 1 - y};
    case Orientation::Transposed: return {y, x};
    // Of a stored 4 x 3 picture, shown as 3 x 4, (0, 0) lands at (2, 0), the top right corner.
    case Orientation::QuarterClockwise: return {height - 1 - y, x};
    case Orientation::Transversed: return {height - 1 - y, width - 1 - x};
    case Orientation::QuarterAnticlockwise: return {y, width - 1 - x};
    }
    return {x, y};
}

QRect shownAreaOfRows(Orientation o, int width, int height, int rows)
{
    if (rows <= 0)
        return {};
    switch (o) {
    case Orientation::AsStored:
    case Orientation::Mirrored: return {0, 0, width, rows};
    case Orientation::HalfTurn:
    case Orientation::Flipped: return {0, height - rows, width, rows};
    case Orientation::Transposed:
    case Orientation::QuarterAnticlockwise: return {0, 0, rows, width};
    case Orientation::QuarterClockwise:
    // The first row is the rightmost column: 16 rows of 640 x 480 cover x 464 to 479 over a height
    // of 640. More rows than height would give a negative x.
    case Orientation::Transversed: return {height - rows, 0, rows, width};
    }
    return {};
}

}  // namespace vizorel
