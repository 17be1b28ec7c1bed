#pragma once
// The conversion between two matrix-shaper RGB profiles (the profiles of cameras, phones and most
// screens) on tables made from LittleCMS's own curves and the profiles' colorants: three curves, a
// matrix and three curves, the levels LittleCMS's transform computes, several times faster. The
// scalar form is the reference; the vector form gives the same bytes.

#include <lcms2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vizorel {

class MatrixShaper {
public:
    enum class Form {
        Scalar,
        Sse2,  // any x86-64
    };
    // Whether this build on this processor can run the form.
    static bool runsHere(Form form);

    // Null when either profile is not a matrix-shaper RGB profile, or the matrix between them is
    // beyond what the tables hold.
    static std::unique_ptr<const MatrixShaper> between(cmsHPROFILE from, cmsHPROFILE to);

    // Blue-green-red pixels of 3 or 4 bytes, the fourth left as it is in `out`; `in` may be `out`.
    void apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, int bytesPerPixel) const
    {
        apply(fastest_, in, out, pixels, bytesPerPixel);
    }
    void apply(Form form, const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, int bytesPerPixel) const;

    // The linear light between the two curves, and the matrix, in steps of 1 / 2^linearBits: the
    // fixed point of LittleCMS's own tables, so that the levels are its own.
    static constexpr int linearBits = 14;
    static constexpr int linearOne = 1 << linearBits;

    // What one input sample adds to each linear output channel, in steps of 1 / 2^(2 linearBits): a
    // column of the matrix times the sample's linear level. In the order of the output bytes, padded
    // to a vector of four.
    struct alignas(16) Contribution {
        std::int32_t blue = 0, green = 0, red = 0, unused = 0;
    };
    struct Tables {
        std::array<Contribution, 256> fromRed, fromGreen, fromBlue;
        // Each output channel's encoding curve over [0, linearOne], starting at its offset into
        // `encode`; channels with the same curve share one table, which keeps the tables in the
        // first-level cache.
        std::vector<std::uint8_t> encode;
        std::array<std::uint16_t, 3> offset{};  // blue, green, red
    };

    explicit MatrixShaper(Tables tables);

private:
    Tables tables_;
    Form fastest_;
};

}  // namespace vizorel
