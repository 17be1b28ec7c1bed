#pragma once
// The subfolders a folder list shows: names as bytes, read straight from the directory.

#include "platform/locale_order.h"

#include <string>
#include <string_view>
#include <vector>

namespace vizorel {

// The folders in `folder` (links to folders followed), without the hidden ones (names beginning with
// "."), sorted in the user's locale without regard to case; names that compare equal all stay, in
// byte order. Each name comes with its text for showing. A folder that cannot be listed gives none.
DisplayOrder listSubfolders(const std::string& folder);

// The same names in the same order, without their texts, viewing `storage`: one block holds every
// name, so that a folder of many thousand subfolders is read without an allocation per name. A
// listing that fails part-way gives the names read until then, and sets `stoppedBy`, when given,
// to the errno of its failure (0 otherwise).
std::vector<std::string_view> sortedSubfolders(const std::string& folder, std::string& storage, int* stoppedBy = nullptr);

}  // namespace vizorel
