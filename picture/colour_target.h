#pragma once
// The colours pictures are converted into: the screen's ICC profile where the window's screen states
// one, else sRGB. The window sets it; every decode, on whichever thread, reads it as it starts.

#include <cstdint>
#include <memory>
#include <vector>

namespace vizorel {

using ProfileBytes = std::vector<std::uint8_t>;

// Empty bytes stand for sRGB. A decode under way keeps the target it started with.
void setScreenProfile(ProfileBytes bytes);
// Never null; empty for sRGB.
std::shared_ptr<const ProfileBytes> screenProfile();

}  // namespace vizorel
