#pragma once
// ICC profiles made by the colour tests with LittleCMS, the screen's profile set for a test, and how
// far a converted picture is from LittleCMS's own conversion.

#include "picture/colour_target.h"

#include <QImage>
#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// Pixels with a channel more than one step from the other image's: the viewer's conversion between
// two matrix-shaper profiles runs on tables of LittleCMS's curves, within a step of its transform.
inline std::size_t apart(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return static_cast<std::size_t>(a.width() * a.height()) + 1;
    std::size_t count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 || std::abs(qBlue(p) - qBlue(q)) > 1;
        }
    return count;
}

}  // namespace vizorel::test
