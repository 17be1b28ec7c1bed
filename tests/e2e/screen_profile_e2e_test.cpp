// The screen's ICC profile as the root window states it: pictures reach the screen in its colours.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <X11/Xatom.h>

#include <memory>
#include <string>
#include <vector>

#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"

namespace vizorel::e2e {
namespace {

constexpr int kButtonTop = 2;
constexpr int kNextLeft = 207;
constexpr Rgb kSrgbRed{208, 57, 57};

// A cmsHPROFILE is a plain void pointer, which unique_ptr cannot delete by itself, so the deleter
// hands it back to LittleCMS.
struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// Builds an RGB profile in memory from a white point, three primaries and a gamma of 563/256,
// about 2.2. The three channels share one curve, which is freed once, after the profile has taken
// its own copy.
Profile adobeRgb()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(gamma);
    return profile;
}

std::vector<unsigned char> saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // The call with no buffer only reports the number of bytes needed; the second call fills a
    // vector of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// LittleCMS's own conversion of one sRGB colour into the profile the bytes hold.
Rgb inProfile(const std::vector<unsigned char>& bytes, Rgb colour)
{
    const Profile to(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    const Profile from(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), TYPE_RGB_8, to.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const unsigned char in[3] = {static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
                                 static_cast<unsigned char>(colour.b)};
    unsigned char out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    return {out[0], out[1], out[2]};
}

// One case: the test's name suffix, the root window property that receives the profile, and
// whether the picture's colours are expected to be converted by it.
struct Stated {
    const char* what;
    const char* property;
    bool converted;
};

class ScreenProfile : public ::testing::TestWithParam<Stated> {};

// The same profile is stored under either property and only the expected colour differs. It is in
// place before the viewer starts, so a profile changed during a run is not covered.
TEST_P(ScreenProfile, AnUntaggedPictureIsShownInTheColoursOfTheProfileTheRootWindowStates)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    writeJpeg(folder.file("a.jpg"), 40, 30, kSrgbRed);
    const std::vector<unsigned char> profile = saved(adobeRgb().get());
    Display* display = desktop.display();
    const Atom property = XInternAtom(display, GetParam().property, False);
    // In format 8 an element is one byte, so the element count is the profile's size in bytes.
    XChangeProperty(display, DefaultRootWindow(display), property, XA_CARDINAL, 8, PropModeReplace, profile.data(),
                    static_cast<int>(profile.size()));
    // The viewer has its own connection to the X server, so the property must have reached the
    // server before the viewer is started.
    XSync(display, False);

    ViewerRun viewer(desktop, folder.path());
    viewer.clickClient(kNextLeft + 11, kButtonTop + 11);
    const Rgb expected = GetParam().converted ? inProfile(profile, kSrgbRed) : kSrgbRed;
    // At least one channel must move by more than 12 in the conversion; with closer colours, a
    // picture shown unconverted could pass for a converted one.
    ASSERT_FALSE(near(inProfile(profile, kSrgbRed), kSrgbRed, 12));  // the test can tell them apart
    EXPECT_TRUE(viewer.waitForPicture(expected, 40, 30)) << "expected " << expected << ", the screen shows "
                                                         << viewer.pictureColour(1, 1);
}

// The lambda makes the test names from the first field, which must therefore stay unique and hold
// only characters GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(Properties, ScreenProfile, testing::Values(
    Stated{"FirstScreen", "_ICC_PROFILE", true},
    // The second screen's profile is not the first's.
    Stated{"SecondScreenOnly", "_ICC_PROFILE_1", false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vizorel::e2e
