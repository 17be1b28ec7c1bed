#pragma once
// Blocks of memory for decoded pixels and file copies. Fresh memory costs a page fault and a page
// of zeroing per 4 KiB at its first write, which is a third of the time of decoding a photo; so a
// picture that replaces a decoded one inherits its pixel memory, and large blocks ask for huge pages.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vizorel {

class MemoryBlock {
public:
    MemoryBlock() = default;

    // At least `bytes` bytes, not initialised; std::bad_alloc when they cannot be had.
    static MemoryBlock allocate(std::size_t bytes);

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

using PixelMemory = MemoryBlock;

// The machine's physical memory, in bytes; 0 when the system does not say.
std::size_t physicalMemory();

// The most pixel memory one image may have: half the physical memory, and never more than 4 GiB. A
// larger image fails with "Out of memory" instead of driving the machine into swap or the OOM killer.
std::size_t pixelMemoryLimit();

}  // namespace vizorel
