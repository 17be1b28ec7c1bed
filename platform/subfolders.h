#pragma once
// The subfolders a folder list shows: names as bytes, read straight from the directory.

#include "platform/locale_order.h"

#include <string>

namespace vizorel {

// The folders in `folder` (links to folders followed), without the hidden ones (names beginning with
// "."), sorted in the user's locale without regard to case; names that compare equal all stay, in
// byte order. Each name comes with its text for showing. A folder that cannot be listed gives none.
DisplayOrder listSubfolders(const std::string& folder);

}  // namespace vizorel
