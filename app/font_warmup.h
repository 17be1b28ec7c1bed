#pragma once
// Fontconfig's configuration and font caches, loaded on a thread of their own while Qt connects to
// the display: Qt's font database, built when the window first needs a font, starts from that same
// configuration instead of loading it then.

#include <thread>

namespace vizorel {

class FontWarmup {
public:
    // Starts the load; made before the application object.
    FontWarmup();
    // Waits for it.
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

private:
    std::thread thread_;
};

}  // namespace vizorel
