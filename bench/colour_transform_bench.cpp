// The colour conversion alone, as the decode runs it: a 24 MP photo's worth of rows, converted in
// place a band of 16 rows at a time (rows still in the cache, as libjpeg leaves them), in each form
// of the matrix-shaper path and through LittleCMS's own transform. Prints the medians' ratios.

#include "bench/median_reporter.h"
#include "picture/matrix_shaper.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace vizorel::bench {
namespace {

constexpr int width = 6000;
constexpr int bandRows = 16;
constexpr int bands = 4000 / bandRows;

struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

Profile rgbProfile(const cmsCIExyYTRIPLE& primaries, double redGamma, double greenGamma, double blueGamma)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {cmsBuildGamma(nullptr, redGamma), cmsBuildGamma(nullptr, greenGamma), cmsBuildGamma(nullptr, blueGamma)};
    Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    for (cmsToneCurve* curve : curves)
        cmsFreeToneCurve(curve);
    return profile;
}

Profile adobeRgb()
{
    return rgbProfile({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 563.0 / 256, 563.0 / 256, 563.0 / 256);
}

// Arg 0: an sRGB screen, whose three curves are one; 1: a screen with a curve of its own per channel.
Profile screen(int kind)
{
    if (kind == 0)
        return Profile(cmsCreate_sRGBProfile());
    return rgbProfile({{0.66, 0.33, 1.0}, {0.30, 0.61, 1.0}, {0.15, 0.07, 1.0}}, 2.1, 2.2, 2.3);
}

// Photo-like rows: smooth shapes with grain.
std::vector<std::uint8_t> band()
{
    std::vector<std::uint8_t> pixels(std::size_t{width} * bandRows * 3);
    std::uint32_t grain = 2166136261u;
    for (int y = 0; y < bandRows; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = static_cast<int>(grain >> 28) - 8;
            for (int c = 0; c < 3; ++c) {
                const double value = 128 + 90 * std::sin(x / 600.0 + c * 1.1) * std::cos(y / 4.0 - c) + noise;
                pixels[(std::size_t(y) * width + std::size_t(x)) * 3 + std::size_t(c)] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
    return pixels;
}

// A photo's worth of bands, each copied in (not timed), then converted row by row in place.
template <class Convert>
void convertPhoto(benchmark::State& state, Convert convert)
{
    const std::vector<std::uint8_t> source = band();
    std::vector<std::uint8_t> rows = source;
    for (auto _ : state)
        for (int b = 0; b < bands; ++b) {
            state.PauseTiming();
            std::copy(source.begin(), source.end(), rows.begin());
            state.ResumeTiming();
            for (int y = 0; y < bandRows; ++y)
                convert(rows.data() + std::size_t(y) * width * 3);
            benchmark::DoNotOptimize(rows.data());
        }
}

void viewerConversion(benchmark::State& state)
{
    const auto form = static_cast<MatrixShaper::Form>(state.range(0));
    if (!MatrixShaper::runsHere(form)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const Profile from = adobeRgb(), to = screen(static_cast<int>(state.range(1)));
    const auto shaper = MatrixShaper::between(from.get(), to.get());
    convertPhoto(state, [&](std::uint8_t* row) { shaper->apply(form, row, row, width, 3); });
}

void referenceLittleCms(benchmark::State& state)
{
    const Profile from = adobeRgb(), to = screen(static_cast<int>(state.range(0)));
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), TYPE_BGR_8, to.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    convertPhoto(state, [&](std::uint8_t* row) { cmsDoTransform(transform, row, row, width); });
    cmsDeleteTransform(transform);
}

BENCHMARK(viewerConversion)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(referenceLittleCms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vizorel::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    vizorel::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* what, const char* numerator, const char* denominator) {
        const double n = reporter.cpuMedian(numerator), d = reporter.cpuMedian(denominator);
        if (n > 0 && d > 0)
            std::printf("  %s  %.2f\n", what, n / d);
    };
    std::printf("\nRatios of CPU medians:\n");
    ratio("SSE2 / scalar, sRGB screen           ", "viewerConversion/1/0", "viewerConversion/0/0");
    ratio("SSE2 / LittleCMS, sRGB screen        ", "viewerConversion/1/0", "referenceLittleCms/0");
    ratio("SSE2 / LittleCMS, three-curve screen ", "viewerConversion/1/1", "referenceLittleCms/1");
    benchmark::Shutdown();
    return 0;
}
