#pragma once
// The photos the JPEG benchmark measures, made at run time in the temporary folder (never committed).

#include <cstdint>
#include <string>
#include <vector>

namespace vizorel::bench {

struct Photo {
    std::string path;
    int width;
    int height;
};

// What a camera adds to the photo: nothing, the EXIF orientation of a portrait (turned a quarter
// clockwise), its Adobe RGB profile, or the orientation of a photo taken upside down (a half turn)
// or mirrored left to right.
enum class PhotoTag { None, Portrait, AdobeRgb, HalfTurn, Mirrored };

// A 6000 x 4000 (24 MP) photo-like JPEG, 4:2:0 at quality 90, baseline or progressive; made once
// and reused while the file is there. The size is the picture's as shown.
Photo photo24mp(bool progressive, PhotoTag tag = PhotoTag::None);
// The same baseline photo with a restart marker after every unit row, as many cameras write it.
Photo photo24mpWithRestarts(PhotoTag tag = PhotoTag::None);

// Adobe RGB (1998) as LittleCMS makes it, saved as a profile.
std::vector<std::uint8_t> adobeRgbProfile();

}  // namespace vizorel::bench
