#pragma once
// Conversion of decoded pixels from a picture's ICC profile into the screen's colours (the target of
// picture/colour_target.h), over LittleCMS. Transforms are kept for the profiles met last, so that
// the photos of one camera build theirs once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vizorel {

// The decoded pixels a transform reads; it writes blue-green-red bytes, with the fourth byte of
// Bgrx kept as it is.
enum class SourcePixels {
    Bgr,
    Bgrx,  // a QRgb in memory
    Cmyk,
    InvertedCmyk,  // as Adobe's writers store it: 255 is no ink
};

// One LittleCMS transform. It keeps no state between calls, so any number of threads may use it.
class ColourTransform {
public:
    struct Handle;
    explicit ColourTransform(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}
    // `in` and `out` may be the same row when the pixels are blue-green-red.
    void apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const;

private:
    std::shared_ptr<Handle> handle_;
};

// What pixels of `pixels` form with the embedded profile `profile` (empty: none, that is sRGB for
// BGR and no conversion for CMYK) need to reach the current target. Null where nothing is to be done:
// the picture is in the target's colours already, or the profile cannot be read or used.
std::shared_ptr<const ColourTransform> colourTransformFor(std::span<const std::uint8_t> profile, SourcePixels pixels);

}  // namespace vizorel
