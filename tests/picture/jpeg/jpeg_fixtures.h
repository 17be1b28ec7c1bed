#pragma once
// Small JPEG files made by the tests: encoded here with libjpeg, by the cjpeg tool, or patched byte
// by byte to show one fault; and the djpeg tool as the oracle for decoded pixels.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vizorel::test {

using Bytes = std::vector<std::uint8_t>;

// How a JPEG is encoded in-process. Samples are given in the input colour space: 1 component for
// greyscale, 3 for RGB, 4 for CMYK (also when the file is to hold YCCK).
struct Encoding {
    int width = 16;
    int height = 16;
    enum class Space { Grey, Rgb, Cmyk, Ycck } space = Space::Rgb;
    bool adobeMarker = true;  // only for CMYK and YCCK
    bool progressive = false;
    bool coarseLuma = false;  // progressive, the luma's last refinement left out: the decoder then smooths its blocks
    bool fullChroma = false;  // 4:4:4 instead of the default 4:2:0
    int lumaH = 0;            // when not 0, the first component's sampling factors (the others' are 1)
    int lumaV = 0;
    int restartUnits = 0;     // a restart marker after every so many units
    bool arithmetic = false;
    bool optimizeCoding = false;  // Huffman tables made for the picture, holding only the codes it uses
    int quality = 95;
    // Segments written after the frame's own, in order: the marker code (0xE1 for APP1) and payload.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> markers = {};
    std::function<std::vector<std::uint8_t>(int x, int y)> sample;  // one pixel's components
};
Bytes encodeJpeg(const Encoding& encoding);

// An APP1 EXIF payload whose IFD0 holds `entries` (tag, type, count, first 16 bits of the value)
// in the byte order named, with an entry before and after them.
struct ExifEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint16_t value;
};
Bytes exifPayload(const std::vector<ExifEntry>& entries, bool bigEndian);
// The usual form: one orientation entry, a SHORT of count 1.
Bytes exifOrientationPayload(int orientation, bool bigEndian);

// A baseline 16 x 16 colour JPEG, the starting point of the patched fixtures.
Bytes smallJpeg();

// A baseline colour JPEG of gradients and noise with a restart marker every `restartUnits` units
// (none when 0); `lumaH` x `lumaV` the first component's sampling factors, 1 x 1 the others'.
// With `markers`, segments written after the frame's own, as Encoding::markers.
Bytes restartJpeg(int width, int height, int lumaH, int lumaV, int restartUnits,
                  std::vector<std::pair<int, std::vector<std::uint8_t>>> markers = {});
// The payload of one APP2 segment that holds the whole ICC profile `profile`.
Bytes iccProfilePayload(const Bytes& profile);

// A width x height JPEG of `components` components (1 to 10) in no named colour space, as libjpeg
// writes it: each component in a scan of its own (the progressive form as libjpeg's own script
// orders them, several per component), or with everything after the first scan cut off.
struct ComponentEncoding {
    int components = 3;
    bool progressive = false;
    bool severalScans = true;
    int width = 24;
    int height = 16;
};
Bytes encodeComponents(const ComponentEncoding& encoding);
// The file with its second and later scans left out, ended at once.
Bytes firstScanOnly(const Bytes& bytes);

// Offset of the first marker 0xFF `code`, or npos.
std::size_t findMarker(const Bytes& bytes, std::uint8_t code);
// Patches of the start-of-frame segment (SOF0 to SOF15, whatever the file has).
Bytes withFrameMarker(Bytes bytes, std::uint8_t code);
Bytes withPrecision(Bytes bytes, std::uint8_t precision);
Bytes withSize(Bytes bytes, std::uint16_t width, std::uint16_t height);
Bytes withComponentCount(Bytes bytes, std::uint8_t count);

// A P6 picture of gradients and noise, so that every block of a test file differs.
std::string syntheticPpm(int width, int height);

// An image read from a PGM or PPM file, as RGB888.
std::optional<QImage> readPnm(const std::string& path);

// True when the libjpeg-turbo command-line tools are there: cjpeg on the PATH, and djpeg
// (VIZOREL_DJPEG, the one built from the code the viewer links).
bool haveJpegTools();
// Runs a shell command line; true when it exited with status 0.
bool run(const std::string& commandLine);
// Its exit status, or -1 when it did not exit normally.
int exitStatus(const std::string& commandLine);

// Counts the pixels whose channels differ; images of different sizes differ everywhere.
std::size_t differingPixels(const QImage& a, const QImage& b);

}  // namespace vizorel::test
