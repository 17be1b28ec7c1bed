#pragma once
// The folder the screen latency benchmark walks: 24 MP photo-like JPEGs and 24 MP 24-bit bitmaps,
// each with a flat stripe of its own colour down its left edge, so that the screen shows which one
// is displayed and how far down it is drawn. Made once under /tmp and reused while it is there.

#include <string>
#include <vector>

#include "screen_pixels.h"

namespace vizorel::bench {

struct MarkedPicture {
    std::string name;
    bool jpeg = false;
    e2e::Rgb marker;
};

inline constexpr int kMarkedWidth = 6000;
inline constexpr int kMarkedHeight = 4000;
// The stripe: columns and rows of the file from its top-left corner.
inline constexpr int kStripeWidth = 48;
inline constexpr int kStripeHeight = 1024;
// Every pair of markers differs by more than twice this in some channel.
inline constexpr int kMarkerTolerance = 28;

struct MarkedFolder {
    std::string path;
    std::vector<MarkedPicture> pictures;  // in the file list's order
};

// How the JPEGs are coded: baseline, baseline with a restart marker after every unit row (as many
// cameras write them), or progressive; each 4:2:0 at quality 90.
enum class JpegLayout { Baseline, Restarts, Progressive };

// Bitmaps first, then JPEGs, as the file list sorts their names; neighbours' markers differ.
MarkedFolder markedFolder(int bitmaps, int jpegs);
// A folder of the temporary folder's with JPEGs alone, photo00.jpg on, of one layout.
MarkedFolder markedJpegs(const std::string& name, int count, JpegLayout layout);

}  // namespace vizorel::bench
