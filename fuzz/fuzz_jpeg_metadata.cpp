// The readers of a JPEG's metadata segments: the EXIF orientation, the ICC profile's pieces, and the
// profile itself as LittleCMS reads it for a transform.
#include "picture/colour_transform.h"
#include "picture/exif_orientation.h"
#include "picture/icc_profile_chunks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    // The segments' names come first, so that the fuzzer spends its time behind them.
    std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), input.begin(), input.end());
    const auto orientation = vizorel::exifOrientation(exif);
    if (static_cast<int>(orientation) < 1 || static_cast<int>(orientation) > 8)
        __builtin_trap();

    // Pieces of at most 256 bytes, their two header bytes from the input.
    static constexpr std::uint8_t name[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    std::vector<std::vector<std::uint8_t>> pieces;
    const std::size_t pieceSize = 2 + data[0];
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        std::vector<std::uint8_t> piece(name, name + sizeof name);
        const std::size_t end = std::min(input.size(), at + pieceSize);
        piece.insert(piece.end(), input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(end));
        pieces.push_back(std::move(piece));
    }
    std::vector<std::span<const std::uint8_t>> chunks(pieces.begin(), pieces.end());
    const std::vector<std::uint8_t> assembled = vizorel::assembleIccProfile(chunks);
    if (assembled.size() > vizorel::largestProfile)
        __builtin_trap();

    // The whole input as a profile, in each pixel form; a transform made must convert.
    for (const auto form : {vizorel::SourcePixels::Bgr, vizorel::SourcePixels::Cmyk}) {
        const auto transform = vizorel::colourTransformFor(input, form);
        if (transform) {
            std::uint8_t in[16] = {0, 50, 100, 150, 200, 250, 30, 60, 90, 120, 180, 240, 255, 1, 2, 3};
            std::uint8_t out[12];
            transform->apply(in, out, 3);
        }
    }
    return 0;
}
