#pragma once
// Where a reader's bytes come from: the open file of a load (FileSource), the bytes of a stored
// picture record (MemorySource), a part of another source (LimitedSource). Readers ask for exact
// counts; a source that runs short raises "Stream read error".

#include <cstddef>
#include <cstdint>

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

}  // namespace vizorel
