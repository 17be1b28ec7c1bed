#pragma once
// The screen read back: the colours that are really on it, from the root window.

#include <X11/Xlib.h>

#include <memory>
#include <ostream>
#include <string>

#include "x_windows.h"

namespace vizorel::e2e {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);
// Every channel within the tolerance (JPEG moves flat colours by a few steps).
bool near(Rgb a, Rgb b, int tolerance);

inline constexpr Rgb kSkyBlue{166, 202, 240};

// A rectangle of the screen as it was when taken, read in screen coordinates.
class ScreenShot {
public:
    ScreenShot(Display* display, Rect area);
    const Rect& area() const { return area_; }
    bool contains(int x, int y) const;
    Rgb at(int x, int y) const;  // black outside the area
    bool operator==(const ScreenShot& other) const;

private:
    struct Free {
        void operator()(XImage* image) const;
    };
    Rect area_;
    std::unique_ptr<XImage, Free> image_;
};

Rgb pixelAt(Display* display, int x, int y);
// The whole screen as a binary PPM file, for a look at what a failed test saw.
bool saveScreen(Display* display, const std::string& path);

}  // namespace vizorel::e2e
