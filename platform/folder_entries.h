#pragma once
// The files of a folder that a list shows: names as bytes, read straight from the directory.

#include <string>
#include <string_view>
#include <vector>

namespace vizorel {

// Whether a name fits one pattern: "*" any run of characters (dots included), "?" one character,
// the rest compared without regard to ASCII letter case.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The names of the regular files in `folder` (links followed) that fit the patterns of `mask`
// ("*.bmp;*.jpg"), once for every pattern that a name fits; names beginning with "." are hidden
// and left out. Unsorted. A folder that cannot be listed gives no names. A listing that fails
// part-way gives the names read until then, and sets `stoppedBy`, when given, to the errno of its
// failure (0 otherwise).
std::vector<std::string> matchingFileNames(const std::string& folder, std::string_view mask, int* stoppedBy = nullptr);

// Whether that listing would show a file of this name: not hidden, fitting a pattern of `mask`.
bool listsName(std::string_view name, std::string_view mask);

}  // namespace vizorel
