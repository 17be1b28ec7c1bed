#pragma once
// The photos the JPEG benchmark measures, made at run time in the temporary folder (never committed).

#include <string>

namespace vizorel::bench {

struct Photo {
    std::string path;
    int width;
    int height;
};

// A 6000 x 4000 (24 MP) photo-like JPEG, 4:2:0 at quality 90, baseline or progressive; made once
// and reused while the file is there.
Photo photo24mp(bool progressive);
// The same baseline photo with a restart marker after every unit row, as many cameras write it.
Photo photo24mpWithRestarts();

}  // namespace vizorel::bench
