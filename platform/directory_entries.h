#pragma once
// What the folder readings share: an open listing that closes itself, and an entry's kind with
// links followed.

#include <dirent.h>

#include <memory>

namespace vizorel {

struct DirCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};
using DirectoryListing = std::unique_ptr<DIR, DirCloser>;

// Whether the entry is a regular file, or a folder; a link counts as what it points to.
bool isRegularFileEntry(int folder, const dirent& entry);
bool isFolderEntry(int folder, const dirent& entry);

}  // namespace vizorel
