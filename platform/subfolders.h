#pragma once
// The subfolders a folder list shows: names as bytes, read straight from the directory.

#include <string>
#include <vector>

namespace vizorel {

// The folders in `folder` (links to folders followed), without the hidden ones (names beginning with
// "."), sorted in the user's locale without regard to case; names that compare equal all stay, in
// byte order. A folder that cannot be listed gives none.
std::vector<std::string> listSubfolders(const std::string& folder);

}  // namespace vizorel
