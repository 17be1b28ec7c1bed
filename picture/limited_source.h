#pragma once
// A part of another source, read as if it were all there is.

#include "picture/byte_source.h"

namespace vizorel {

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
