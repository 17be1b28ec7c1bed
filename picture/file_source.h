#pragma once
// A load reads the file it opened through this source.

#include "picture/byte_source.h"

namespace vizorel {

// An open file descriptor, read from its current offset; the descriptor stays the caller's.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t remaining() const override { return size_ - position_; }
    std::size_t readSome(void* dst, std::size_t n) override;
    void skip(std::uint64_t n) override;

private:
    // The first bytes of a large read, read in pieces at once; fewer at the end of the file.
    std::size_t readInPieces(std::uint8_t* out, std::size_t n);

    int fd_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

}  // namespace vizorel
