#pragma once
// The references the viewer's JPEG path is measured against, written without any of its code.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vizorel::bench {

// open, fstat, one buffer, read, close: the least a load can do.
std::size_t plainRead(const std::string& path);

// libjpeg with the viewer's settings (1/1, block smoothing, float DCT, fancy upsampling, BGR rows)
// from memory into one freshly allocated buffer, freed on return. Returns a checksum of one row.
unsigned bareDecode(std::span<const std::uint8_t> file);
// The same decode on one core into memory the caller keeps (rows of `rowBytes`), touched already.
unsigned bareDecodeInto(std::span<const std::uint8_t> file, std::uint8_t* pixels, std::size_t rowBytes);

}  // namespace vizorel::bench
