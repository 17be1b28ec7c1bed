#include "app/font_warmup.h"

#include <fontconfig/fontconfig.h>

namespace vizorel {

// FcInit loads the default configuration once per process, whichever thread comes first; fontconfig
// is safe to call from several threads.
FontWarmup::FontWarmup() : thread_([] { FcInit(); }) {}

FontWarmup::~FontWarmup()
{
    thread_.join();
}

}  // namespace vizorel
