#pragma once
// The X server connection Qt's xcb platform holds; null on every other platform, the offscreen one
// included, which offers the same interface without an X server behind it.

#include <xcb/xcb.h>

namespace vizorel {

xcb_connection_t* x11Connection();

}  // namespace vizorel
