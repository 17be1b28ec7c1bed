#pragma once
// An entry's kind, with links followed.

#include <dirent.h>

namespace vizorel {

// Whether the entry is a regular file, or a folder; a link counts as what it points to.
bool isRegularFileEntry(int folder, const dirent& entry);
bool isFolderEntry(int folder, const dirent& entry);

}  // namespace vizorel
