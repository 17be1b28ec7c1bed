#pragma once
// Blocks of memory for pixels and file copies. Fresh memory costs a page fault and a page of zeroing
// per 4 KiB at its first write, a third of the time of decoding a photo. So the picture hands the
// blocks of the graphic it discards on to the next decode and the next file copy, and large blocks
// are mapped on their own and backed by huge pages where the kernel allows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vizorel {

// Gives a block back as it was had: munmap for a mapped block, free otherwise.
struct MemoryBlockRelease {
    std::size_t mapped = 0;  // bytes mapped for the block; 0 when it came from malloc
    void operator()(std::uint8_t* bytes) const;
};

class MemoryBlock {
public:
    MemoryBlock() = default;
    // A block moved from is empty, and suits nothing.
    MemoryBlock(MemoryBlock&& other) noexcept
        : bytes_(std::move(other.bytes_)), capacity_(std::exchange(other.capacity_, 0))
    {
    }
    MemoryBlock& operator=(MemoryBlock&& other) noexcept
    {
        bytes_ = std::move(other.bytes_);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    // At least `bytes` bytes, not initialised; std::bad_alloc when they cannot be had.
    static MemoryBlock allocate(std::size_t bytes);
    // The same, all zero; large zeroed memory costs nothing until it is written.
    static MemoryBlock allocateZeroed(std::size_t bytes);

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    explicit operator bool() const { return bytes_ != nullptr; }
    // Large enough for `bytes`, and not so much larger that keeping it would waste memory.
    bool suits(std::size_t bytes) const { return bytes <= capacity_ && bytes >= capacity_ / 2; }

private:
    static MemoryBlock make(std::size_t bytes, bool zeroed);

    std::unique_ptr<std::uint8_t[], MemoryBlockRelease> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace vizorel
