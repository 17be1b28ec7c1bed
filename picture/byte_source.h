#pragma once
// Where a reader's bytes come from: the open file of a load, or the bytes of a stored picture record.
// Readers ask for exact counts; a source that runs short raises "Stream read error".

#include <cstddef>
#include <cstdint>
#include <span>

namespace vizorel {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Bytes from the current position to the end.
    virtual std::uint64_t remaining() const = 0;
    // Up to n bytes into dst, fewer only at the end; a failing read raises EReadError.
    virtual std::size_t readSome(void* dst, std::size_t n) = 0;

    // Exactly n bytes, or EReadError.
    void read(void* dst, std::size_t n);
    // Passes over n bytes, or EReadError when fewer remain.
    virtual void skip(std::uint64_t n);
};

// An open file descriptor, read from its current offset; the descriptor stays the caller's.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t remaining() const override { return size_ - position_; }
    std::size_t readSome(void* dst, std::size_t n) override;
    void skip(std::uint64_t n) override;

private:
    int fd_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t remaining() const override { return bytes_.size() - position_; }
    std::size_t readSome(void* dst, std::size_t n) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// The next `limit` bytes of another source, as if they were all there is.
class LimitedSource final : public ByteSource {
public:
    LimitedSource(ByteSource& inner, std::uint64_t limit) : inner_(inner), left_(limit) {}
    std::uint64_t remaining() const override;
    std::size_t readSome(void* dst, std::size_t n) override;

private:
    ByteSource& inner_;
    std::uint64_t left_;
};

}  // namespace vizorel
