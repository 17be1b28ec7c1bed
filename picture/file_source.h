#pragma once
// A load reads the file it opened through this source.

#include "picture/byte_source.h"

#include <atomic>

namespace vizorel {

// An open file descriptor, read from its current offset; the descriptor stays the caller's. With
// `stop`, a large read looks at it between pieces and raises a read error once it is set. A read of
// 16 MiB or more goes in up to four pieces at once, on threads of its own that end with the read.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size, const std::atomic<bool>* stop = nullptr) : fd_(fd), size_(size), stop_(stop) {}
    std::uint64_t remaining() const override { return size_ - position_; }
    std::size_t readSome(void* dst, std::size_t n) override;
    void skip(std::uint64_t n) override;

private:
    // The first bytes of a large read, read in pieces at once; fewer at the end of the file.
    std::size_t readInPieces(std::uint8_t* out, std::size_t n);
    std::size_t readOnce(std::uint8_t* out, std::size_t n);

    int fd_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    const std::atomic<bool>* stop_;
};

}  // namespace vizorel
