#include "picture/colour_transform.h"

#include "picture/colour_target.h"
#include "picture/icc_profile_chunks.h"
#include "picture/matrix_shaper.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vizorel {

struct ColourTransform::Handle {
    cmsHTRANSFORM transform = nullptr;
    std::unique_ptr<const MatrixShaper> shaper;
    int bytes = 3;  // a pixel's, for the matrix-shaper form
    explicit Handle(cmsHTRANSFORM t) : transform(t) {}
    ~Handle()
    {
        if (transform)
            cmsDeleteTransform(transform);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

void ColourTransform::apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const
{
    if (handle_->shaper)
        handle_->shaper->apply(in, out, pixels, handle_->bytes);
    else
        cmsDoTransform(handle_->transform, in, out, static_cast<cmsUInt32Number>(pixels));
}

namespace {

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

constexpr std::size_t profileHeaderBytes = 128;

// The profile the bytes hold, checked against what they claim: null when they hold none.
Profile openProfile(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < profileHeaderBytes || bytes.size() > largestProfile)
        return nullptr;
    const std::size_t declared = std::size_t{bytes[0]} << 24 | std::size_t{bytes[1]} << 16 | std::size_t{bytes[2]} << 8 | bytes[3];
    if (declared < profileHeaderBytes || declared > bytes.size())
        return nullptr;
    return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(declared)));
}

bool describesPixels(cmsHPROFILE profile, cmsColorSpaceSignature space)
{
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    const bool device = kind == cmsSigInputClass || kind == cmsSigDisplayClass || kind == cmsSigOutputClass ||
                        kind == cmsSigColorSpaceClass;
    return device && cmsGetColorSpace(profile) == space;
}

// A transform that moves no sample by more than one step: the picture is in the target's colours
// already, and the two profiles differ only in how they round. Tried over a grid of the cube and
// every grey and primary ramp.
bool changesNothing(cmsHPROFILE from, cmsHPROFILE to)
{
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!transform)
        return false;
    const ColourTransform::Handle handle(transform);
    std::vector<std::uint8_t> samples;
    for (int b = 0; b <= 255; b += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int r = 0; r <= 255; r += 15)
                samples.insert(samples.end(), {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)});
    for (int v = 0; v <= 255; ++v) {
        const auto s = static_cast<std::uint8_t>(v);
        samples.insert(samples.end(), {s, s, s, s, 0, 0, 0, s, 0, 0, 0, s});
    }
    std::vector<std::uint8_t> out(samples.size());
    cmsDoTransform(transform, samples.data(), out.data(), static_cast<cmsUInt32Number>(samples.size() / 3));
    return std::equal(out.begin(), out.end(), samples.begin(), [](int a, int b) { return std::abs(a - b) <= 1; });
}

std::shared_ptr<const ColourTransform> build(std::span<const std::uint8_t> source, SourcePixels pixels, const ProfileBytes& target)
{
    const bool cmyk = pixels == SourcePixels::Cmyk || pixels == SourcePixels::InvertedCmyk;
    Profile from = source.empty() ? Profile(cmsCreate_sRGBProfile()) : openProfile(source);
    if (!from || !describesPixels(from.get(), cmyk ? cmsSigCmykData : cmsSigRgbData))
        return nullptr;
    Profile to = target.empty() ? nullptr : openProfile(target);
    if (!to || !describesPixels(to.get(), cmsSigRgbData) || cmsGetDeviceClass(to.get()) == cmsSigInputClass)
        to = Profile(cmsCreate_sRGBProfile());
    if (!to)
        return nullptr;
    cmsUInt32Number input = TYPE_BGR_8;
    cmsUInt32Number output = TYPE_BGR_8;
    switch (pixels) {
    case SourcePixels::Bgr: break;
    case SourcePixels::Bgrx: input = output = TYPE_BGRA_8; break;
    case SourcePixels::Cmyk: input = TYPE_CMYK_8; break;
    case SourcePixels::InvertedCmyk: input = TYPE_CMYK_8_REV; break;
    }
    // No cache of the last pixel: the transform is only read while converting, on any thread.
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), input, to.get(), output, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!transform)
        return nullptr;
    auto handle = std::make_shared<ColourTransform::Handle>(transform);
    if (!cmyk && changesNothing(from.get(), to.get()))
        return nullptr;
    if (!cmyk) {
        handle->shaper = MatrixShaper::between(from.get(), to.get());
        handle->bytes = pixels == SourcePixels::Bgrx ? 4 : 3;
    }
    return std::make_shared<const ColourTransform>(std::move(handle));
}

// The transforms of the last few (source, target) pairs met, null ones included: a broken profile is
// not parsed again at every decode of its photo.
struct Kept {
    ProfileBytes source;
    SourcePixels pixels;
    std::shared_ptr<const ProfileBytes> target;
    std::shared_ptr<const ColourTransform> transform;
};
constexpr std::size_t keptTransforms = 4;
std::mutex keptMutex;
std::vector<Kept> kept;

}  // namespace

std::shared_ptr<const ColourTransform> colourTransformFor(std::span<const std::uint8_t> profile, SourcePixels pixels)
{
    const bool cmyk = pixels == SourcePixels::Cmyk || pixels == SourcePixels::InvertedCmyk;
    if (cmyk && profile.empty())
        return nullptr;
    const std::shared_ptr<const ProfileBytes> target = screenProfile();
    // The common case costs nothing: an untagged picture on a screen that states no profile.
    if (profile.empty() && target->empty())
        return nullptr;
    if (!cmyk && std::equal(profile.begin(), profile.end(), target->begin(), target->end()))
        return nullptr;

    const std::lock_guard lock(keptMutex);
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
        return k.pixels == pixels && k.target == target && std::equal(profile.begin(), profile.end(), k.source.begin(), k.source.end());
    });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        return kept.front().transform;
    }
    std::shared_ptr<const ColourTransform> transform = build(profile, pixels, *target);
    if (kept.size() == keptTransforms)
        kept.pop_back();
    kept.insert(kept.begin(), Kept{ProfileBytes(profile.begin(), profile.end()), pixels, target, transform});
    return transform;
}

}  // namespace vizorel
