#pragma once
// Small pictures of one flat colour, so that the screen shows at a glance which one is displayed.

#include <string>

#include "screen_pixels.h"

namespace vizorel::e2e {

// A baseline JPEG made by libjpeg-turbo's cjpeg.
void writeJpeg(const std::string& path, int width, int height, Rgb colour);
// An uncompressed 24-bit Windows bitmap, bottom-up rows padded to four bytes.
void writeBitmap(const std::string& path, int width, int height, Rgb colour);
// The same with its top rows in another colour, so that the screen shows where the view stands.
void writeBitmap(const std::string& path, int width, int height, Rgb top, int topRows, Rgb below);

}  // namespace vizorel::e2e
