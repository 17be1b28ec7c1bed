#pragma once
// Memory for decoded pixels. A picture that replaces a decoded one inherits its pixel memory, so that
// decoding the next photo of the same size writes into pages that are already mapped.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vizorel {

class PixelMemory {
public:
    PixelMemory() = default;

    // At least `bytes` bytes, not initialised; raises EOutOfMemory when they cannot be had or
    // exceed pixelMemoryLimit().
    static PixelMemory allocate(std::size_t bytes);

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    // Large enough for `bytes`, and not so much larger that keeping it would waste memory.
    bool suits(std::size_t bytes) const { return bytes <= capacity_ && bytes >= capacity_ / 2; }

private:
    struct Release {
        void operator()(std::uint8_t* bytes) const;
    };

    std::unique_ptr<std::uint8_t[], Release> bytes_;
    std::size_t capacity_ = 0;
};

// The machine's physical memory, in bytes; 0 when the system does not say.
std::size_t physicalMemory();

// The most pixel memory one image may have: half the physical memory, and never more than 4 GiB. A
// larger image fails with "Out of memory" instead of driving the machine into swap or the OOM killer.
std::size_t pixelMemoryLimit();

}  // namespace vizorel
