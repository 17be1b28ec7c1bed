#include "picture/matrix_shaper.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace vizorel {

namespace {

using Tables = MatrixShaper::Tables;
using Contribution = MatrixShaper::Contribution;
constexpr int linearBits = MatrixShaper::linearBits;
constexpr int linearOne = MatrixShaper::linearOne;

// The scalar form, the reference of the others: a pixel at a time.
template <int bytes>
void convertScalar(const Tables& t, const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    const std::uint8_t* encode = t.encode.data();
    const auto level = [](std::int32_t sum) { return std::clamp(sum >> linearBits, 0, linearOne); };
    for (std::size_t p = 0; p < pixels; ++p, in += bytes, out += bytes) {
        const Contribution &r = t.fromRed[in[2]], &g = t.fromGreen[in[1]], &b = t.fromBlue[in[0]];
        out[0] = encode[t.offset[0] + level(r.blue + g.blue + b.blue)];
        out[1] = encode[t.offset[1] + level(r.green + g.green + b.green)];
        out[2] = encode[t.offset[2] + level(r.red + g.red + b.red)];
    }
}

#if defined(__x86_64__)

inline __m128i sumsOf(const Tables& t, const std::uint8_t* pixel)
{
    const auto load = [](const Contribution& c) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&c)); };
    return _mm_add_epi32(_mm_add_epi32(load(t.fromRed[pixel[2]]), load(t.fromGreen[pixel[1]])), load(t.fromBlue[pixel[0]]));
}

// A pixel's three levels, offsets added, in the low three 16-bit fields.
inline void encodeInto(std::uint8_t* out, const std::uint8_t* encode, std::uint64_t levels)
{
    out[0] = encode[levels & 0xFFFF];
    out[1] = encode[(levels >> 16) & 0xFFFF];
    out[2] = encode[(levels >> 32) & 0xFFFF];
}

// Two pixels a step: the matrix as three vector additions of table rows, the clamp in 16 bits.
template <int bytes>
void convertSse2(const Tables& t, const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    const std::uint8_t* encode = t.encode.data();
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(static_cast<short>(linearOne));
    const auto b = static_cast<short>(t.offset[0]), g = static_cast<short>(t.offset[1]), r = static_cast<short>(t.offset[2]);
    const __m128i offsets = _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
    constexpr std::ptrdiff_t step = std::ptrdiff_t{2} * bytes;
    std::size_t p = 0;
    for (; p + 2 <= pixels; p += 2, in += step, out += step) {
        const __m128i first = _mm_srai_epi32(sumsOf(t, in), linearBits);
        const __m128i second = _mm_srai_epi32(sumsOf(t, in + bytes), linearBits);
        // The offsets take the sums past 32767 where the curves are three: the fields are unsigned.
        const __m128i levels = _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(first, second), zero), top), offsets);
        encodeInto(out, encode, static_cast<std::uint64_t>(_mm_cvtsi128_si64(levels)));
        encodeInto(out + bytes, encode, static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(levels, levels))));
    }
    convertScalar<bytes>(t, in, out, pixels - p);
}

#endif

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

// A curve's value in [0, 1]; a profile's curve may give anything, not-a-number included.
double unit(double v)
{
    return v >= 0 ? std::min(v, 1.0) : 0.0;
}

// Fixed point as LittleCMS's own tables of this transform hold it, so that the levels are its own.
std::int32_t fixed(double v)
{
    return static_cast<std::int32_t>(std::floor(v * linearOne + 0.5));
}

// The sample a linear level encodes to, rounded as LittleCMS rounds it: to 16 bits, then to 8.
std::uint8_t encoded(double value)
{
    const auto word = static_cast<std::uint32_t>(std::floor(unit(value) * 65535 + 0.5));
    return static_cast<std::uint8_t>((word * 65281 + 8388608) >> 24);
}

struct CurveFree {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

// The curve that takes linear light back to the target's samples, as a table over [0, linearOne].
bool encodingTable(const cmsToneCurve* curve, std::vector<std::uint8_t>& table)
{
    const std::unique_ptr<cmsToneCurve, CurveFree> reversed(cmsReverseToneCurve(curve));
    if (!reversed)
        return false;
    table.resize(linearOne + 1);
    for (int v = 0; v <= linearOne; ++v)
        table[static_cast<std::size_t>(v)] = encoded(cmsEvalToneCurveFloat(reversed.get(), static_cast<cmsFloat32Number>(v / double(linearOne))));
    return true;
}

}  // namespace

bool MatrixShaper::runsHere(Form form)
{
#if defined(__x86_64__)
    return form == Form::Scalar || form == Form::Sse2;
#else
    return form == Form::Scalar;
#endif
}

MatrixShaper::MatrixShaper(Tables tables) : tables_(std::move(tables)), fastest_(runsHere(Form::Sse2) ? Form::Sse2 : Form::Scalar) {}

void MatrixShaper::apply(Form form, const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, int bytesPerPixel) const
{
    const bool four = bytesPerPixel == 4;
#if defined(__x86_64__)
    if (form == Form::Sse2)
        return four ? convertSse2<4>(tables_, in, out, pixels) : convertSse2<3>(tables_, in, out, pixels);
#endif
    return four ? convertScalar<4>(tables_, in, out, pixels) : convertScalar<3>(tables_, in, out, pixels);
}

std::unique_ptr<const MatrixShaper> MatrixShaper::between(cmsHPROFILE from, cmsHPROFILE to)
{
    if (!cmsIsMatrixShaper(from) || !cmsIsMatrixShaper(to))
        return nullptr;
    Matrix source{}, target{}, back{};
    if (!colorants(from, source) || !colorants(to, target) || !inverse(target, back))
        return nullptr;
    std::array<std::array<std::int32_t, 3>, 3> matrix{};  // [out][in], red green blue
    for (int o = 0; o < 3; ++o) {
        std::array<double, 3> row{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                row[i] += back[o][k] * source[k][i];
        // Within it, no sum of the products overflows.
        if (!(std::abs(row[0]) + std::abs(row[1]) + std::abs(row[2]) <= 7))
            return nullptr;
        for (int i = 0; i < 3; ++i)
            matrix[o][i] = fixed(row[i]);
    }

    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    Tables tables;
    std::array<Contribution, 256>* columns[3] = {&tables.fromRed, &tables.fromGreen, &tables.fromBlue};
    for (int i = 0; i < 3; ++i) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(from, curves[i]));
        if (!curve)
            return nullptr;
        // The red column also carries the half that rounds the sum.
        const std::int32_t half = i == 0 ? linearOne / 2 : 0;
        for (int v = 0; v < 256; ++v) {
            const std::int32_t linear = fixed(unit(cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(v / 255.0))));
            (*columns[i])[static_cast<std::size_t>(v)] = {matrix[2][i] * linear + half, matrix[1][i] * linear + half, matrix[0][i] * linear + half, 0};
        }
    }

    // Blue, green, red: the order of the output bytes.
    for (int o = 0; o < 3; ++o) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(to, curves[2 - o]));
        std::vector<std::uint8_t> table;
        if (!curve || !encodingTable(curve, table))
            return nullptr;
        std::size_t at = tables.encode.size();
        for (std::size_t start = 0; start < tables.encode.size(); start += table.size())
            if (std::equal(table.begin(), table.end(), tables.encode.begin() + static_cast<std::ptrdiff_t>(start)))
                at = start;
        if (at == tables.encode.size())
            tables.encode.insert(tables.encode.end(), table.begin(), table.end());
        tables.offset[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(at);
    }
    return std::make_unique<const MatrixShaper>(std::move(tables));
}

}  // namespace vizorel
