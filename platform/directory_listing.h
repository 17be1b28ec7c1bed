#pragma once
// An open folder listing (opendir, fdopendir), closed when its owner goes.

#include <dirent.h>

#include <memory>

namespace vizorel {

struct CloseDirectory {
    void operator()(DIR* folder) const { closedir(folder); }
};
using DirectoryListing = std::unique_ptr<DIR, CloseDirectory>;

}  // namespace vizorel
