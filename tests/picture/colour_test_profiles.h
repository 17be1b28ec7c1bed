#pragma once
// ICC profiles made by the colour tests with LittleCMS, and the screen's profile set for a test.

#include "picture/colour_target.h"

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vizorel::test {

struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

inline std::vector<std::uint8_t> saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// A profile as the decode meets it: read back from the bytes a file carries.
inline Profile reopened(const std::vector<std::uint8_t>& bytes)
{
    return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// The screen's profile while it lives; sRGB again after.
class ScreenProfile {
public:
    explicit ScreenProfile(std::vector<std::uint8_t> bytes) { setScreenProfile(std::move(bytes)); }
    ~ScreenProfile() { setScreenProfile({}); }
    ScreenProfile(const ScreenProfile&) = delete;
    ScreenProfile& operator=(const ScreenProfile&) = delete;
};

}  // namespace vizorel::test
