#pragma once
// Memory that a C interface hands out with malloc (getcwd, realpath, xcb's replies), given back
// with free when its owner goes.

#include <cstdlib>
#include <memory>

namespace vizorel {

struct FreeWithFree {
    void operator()(void* memory) const { std::free(memory); }
};

template <class T>
using MallocMemory = std::unique_ptr<T, FreeWithFree>;

}  // namespace vizorel
