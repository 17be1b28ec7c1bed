#pragma once
// How much memory one picture may take.

#include <cstddef>

namespace vizorel {

// The most memory one picture may take in all (its file copy, its pixels and libjpeg's own buffers):
// half the physical memory, and never more than 4 GiB. A larger picture fails instead of driving the
// machine into swap or the OOM killer.
std::size_t pictureMemoryLimit();

}  // namespace vizorel
