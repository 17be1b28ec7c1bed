#pragma once
// Photo-sized pictures for the stepping benchmarks: smooth colour fields with grain, so that the
// entropy decoder has real work, each of another tint. Made once under /tmp and reused while there.

#include <string>
#include <vector>

namespace vizorel::bench {

inline constexpr int kGrainWidth = 6000;
inline constexpr int kGrainHeight = 4000;

// `count` files photoNN.<extension> ("jpg" or "bmp") in the temporary folder's `folder`; their paths.
std::vector<std::string> grainPhotos(const std::string& folder, const char* extension, int count);

}  // namespace vizorel::bench
