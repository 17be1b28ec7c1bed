#include "picture/colour_transform.h"

#include "picture/colour_target.h"
#include "picture/icc_profile_chunks.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vizorel {

namespace {

// Between two matrix-shaper profiles (the RGB profiles of cameras, phones and most screens), the
// transform is three curves, a matrix and three curves: evaluated from LittleCMS's own curves and
// the profiles' colorants into tables, it runs several times faster than the general transform,
// within one step of it.
struct MatrixShaper {
    static constexpr int linearBits = 14;
    static constexpr int linearOne = 1 << linearBits;
    static constexpr int matrixBits = 12;
    std::array<std::array<std::int32_t, 256>, 3> linear;        // red, green, blue in
    std::array<std::array<std::int32_t, 3>, 3> matrix;          // [out][in]
    std::array<std::array<std::uint8_t, linearOne + 1>, 3> encode;  // red, green, blue out

    template <int bytes>
    void apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const
    {
        // Held in locals: a store of a pixel could otherwise be taken to change the tables.
        const auto m = matrix;
        const std::int32_t *inRed = linear[0].data(), *inGreen = linear[1].data(), *inBlue = linear[2].data();
        const std::uint8_t *outRed = encode[0].data(), *outGreen = encode[1].data(), *outBlue = encode[2].data();
        constexpr std::int32_t half = 1 << (matrixBits - 1);
        for (std::size_t p = 0; p < pixels; ++p, in += bytes, out += bytes) {
            const std::int32_t r = inRed[in[2]], g = inGreen[in[1]], b = inBlue[in[0]];
            const std::int32_t red = std::clamp((m[0][0] * r + m[0][1] * g + m[0][2] * b + half) >> matrixBits, 0, linearOne);
            const std::int32_t green = std::clamp((m[1][0] * r + m[1][1] * g + m[1][2] * b + half) >> matrixBits, 0, linearOne);
            const std::int32_t blue = std::clamp((m[2][0] * r + m[2][1] * g + m[2][2] * b + half) >> matrixBits, 0, linearOne);
            const std::uint8_t shownRed = outRed[red], shownGreen = outGreen[green], shownBlue = outBlue[blue];
            out[0] = shownBlue;
            out[1] = shownGreen;
            out[2] = shownRed;
        }
    }
};

}  // namespace

struct ColourTransform::Handle {
    cmsHTRANSFORM transform = nullptr;
    std::unique_ptr<MatrixShaper> shaper;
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
    if (handle_->shaper && handle_->bytes == 3)
        handle_->shaper->apply<3>(in, out, pixels);
    else if (handle_->shaper)
        handle_->shaper->apply<4>(in, out, pixels);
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

using Matrix = std::array<std::array<double, 3>, 3>;

// The colorants as the columns of a matrix from the profile's RGB to XYZ; false without them.
bool colorants(cmsHPROFILE profile, Matrix& m)
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

bool inverse(const Matrix& m, Matrix& out)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::abs(det) < 1e-9)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// The tables of a transform between two matrix-shaper RGB profiles; null when either is not one,
// or its matrix is beyond what the tables' fixed point holds.
std::unique_ptr<MatrixShaper> matrixShaper(cmsHPROFILE from, cmsHPROFILE to)
{
    if (!cmsIsMatrixShaper(from) || !cmsIsMatrixShaper(to))
        return nullptr;
    Matrix source{}, target{}, back{};
    if (!colorants(from, source) || !colorants(to, target) || !inverse(target, back))
        return nullptr;
    auto shaper = std::make_unique<MatrixShaper>();
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += back[o][k] * source[k][i];
            if (std::abs(v) > 4)
                return nullptr;
            shaper->matrix[o][i] = static_cast<std::int32_t>(std::lround(v * (1 << MatrixShaper::matrixBits)));
        }
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* in = static_cast<const cmsToneCurve*>(cmsReadTag(from, curves[c]));
        const auto* out = static_cast<const cmsToneCurve*>(cmsReadTag(to, curves[c]));
        if (!in || !out)
            return nullptr;
        cmsToneCurve* reversed = cmsReverseToneCurve(out);
        if (!reversed)
            return nullptr;
        for (int v = 0; v < 256; ++v)
            shaper->linear[c][v] = static_cast<std::int32_t>(std::lround(
                std::clamp(cmsEvalToneCurveFloat(in, static_cast<cmsFloat32Number>(v / 255.0)), 0.0F, 1.0F) * MatrixShaper::linearOne));
        for (int v = 0; v <= MatrixShaper::linearOne; ++v) {
            const double encoded = cmsEvalToneCurveFloat(reversed, static_cast<cmsFloat32Number>(double(v) / MatrixShaper::linearOne));
            shaper->encode[c][v] = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        cmsFreeToneCurve(reversed);
    }
    return shaper;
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
        handle->shaper = matrixShaper(from.get(), to.get());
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
