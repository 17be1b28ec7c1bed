#pragma once
// The process's current directory: the lists move by making a folder current, and read back the
// full path the system reports. Paths are bytes, not text.

#include <optional>
#include <string>

namespace vizorel {

// getcwd: "/" for the root, no trailing slash otherwise.
std::string currentDirectory();

// chdir; a refusal raises EInOutError with the message errno selects.
void changeDirectory(const std::string& path);

// When getcwd fails (the current directory has been removed): makes the nearest folder above it
// that can still be entered current, "/" at the last, and returns getcwd's failure message.
// Nothing happens, and nothing is returned, while getcwd works.
std::optional<std::string> leaveVanishedDirectory();

// folder + "/" + name, with no second slash when the folder is the root.
std::string joinPath(const std::string& folder, const std::string& name);

// Made absolute as the system would expand it: "." and ".." resolved by the text alone. A relative
// path stays as it is when the current directory cannot be had.
std::string absolutePath(const std::string& path);

}  // namespace vizorel
