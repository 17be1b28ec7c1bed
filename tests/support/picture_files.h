#pragma once
// Small pictures for tests: solid colours, so that what is on screen tells which file is shown.

#include <QColor>
#include <string>

namespace vizorel::test {

// A baseline JPEG of one colour; returns its full path.
std::string writeJpeg(const std::string& path, int width, int height, QColor colour);
// An uncompressed 24-bit bottom-up bitmap of one colour; returns its full path.
std::string writeBitmap(const std::string& path, int width, int height, QColor colour);

// Near enough for a JPEG of one colour.
bool closeColour(QColor a, QColor b, int tolerance = 8);

}  // namespace vizorel::test
