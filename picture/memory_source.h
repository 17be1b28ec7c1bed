#pragma once
// Bytes already in memory: a stored picture record, or a whole file copied.

#include "picture/byte_source.h"

#include <span>

namespace vizorel {

// Bytes in memory; they stay the caller's.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t remaining() const override { return bytes_.size() - position_; }
    std::size_t readSome(void* dst, std::size_t n) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace vizorel
