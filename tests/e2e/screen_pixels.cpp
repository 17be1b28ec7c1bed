/*
 * Reads the screen back through Xlib and turns raw pixel values into 8-bit colours. A ScreenShot
 * clips the wanted rectangle to the screen, fetches it once from the root window and answers later
 * reads from that copy, so changes made on the screen afterwards do not show in it. Single-pixel
 * reads and the PPM writer go through the same class, and so share its clipping and its black for
 * places outside.
 */
#include "screen_pixels.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>

namespace vizorel::e2e {

namespace {

// Stretches one colour field to 0..255 whatever its width. With mask 0xF800 the shift is 11 and
// the maximum 31, so a field of 31 gives 255 and one of 16 gives 131, rounded down.
int channel(unsigned long pixel, unsigned long mask)
{
    // An empty mask would make the maximum below 0, and the scaling would divide by it.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<int>(value * 255 / maximum);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << "rgb(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

void ScreenShot::Free::operator()(XImage* image) const
{
    if (image)
        XDestroyImage(image);
}

ScreenShot::ScreenShot(Display* display, Rect area)
{
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // The size is worked out while x and y still hold the requested origin: x = -10 with width 50
    // leaves 40 columns from 0. Clamping x first would give 50.
    area.width = std::min(area.x + area.width, screenWidth) - std::max(area.x, 0);
    area.height = std::min(area.y + area.height, screenHeight) - std::max(area.y, 0);
    area.x = std::max(area.x, 0);
    area.y = std::max(area.y, 0);
    area_ = area;
    // With nothing on the screen no image is fetched, contains() is false everywhere and at()
    // gives black.
    if (area.width <= 0 || area.height <= 0)
        return;
    XSync(display, False);
    image_.reset(XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
}

bool ScreenShot::contains(int x, int y) const
{
    return image_ && x >= area_.x && y >= area_.y && x < area_.x + area_.width && y < area_.y + area_.height;
}

Rgb ScreenShot::at(int x, int y) const
{
    if (!contains(x, y))
        return {};
    const unsigned long pixel = XGetPixel(image_.get(), x - area_.x, y - area_.y);
    return {channel(pixel, image_->red_mask), channel(pixel, image_->green_mask), channel(pixel, image_->blue_mask)};
}

bool ScreenShot::operator==(const ScreenShot& other) const
{
    // Shots of different places are unequal even when their colours match.
    if (area_.x != other.area_.x || area_.y != other.area_.y || area_.width != other.area_.width ||
        area_.height != other.area_.height)
        return false;
    for (int y = area_.y; y < area_.y + area_.height; ++y)
        for (int x = area_.x; x < area_.x + area_.width; ++x)
            if (!(at(x, y) == other.at(x, y)))
                return false;
    return true;
}

Rgb pixelAt(Display* display, int x, int y)
{
    return ScreenShot(display, {x, y, 1, 1}).at(x, y);
}

bool saveScreen(Display* display, const std::string& path)
{
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const ScreenShot shot(display, {0, 0, width, height});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = shot.at(x, y);
            const char bytes[3] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
            out.write(bytes, 3);
        }
    }
    // A failed open or write leaves the stream in a failed state, so one check at the end covers
    // them all.
    return static_cast<bool>(out);
}

}  // namespace vizorel::e2e
