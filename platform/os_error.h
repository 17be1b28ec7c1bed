#pragma once
// What the system says when it refuses: errno to the user's message.

#include <string>

namespace vizorel {

// The message of a refused move into a folder: 2 "File not found", 3 "Invalid filename",
// 4 "Too many open files", 5 "File access denied", otherwise "I/O error %d" with errno.
std::string inOutErrorMessage(int errnoValue);

// strerror's text without trailing blanks, line breaks and full stops.
std::string systemErrorText(int errnoValue);

}  // namespace vizorel
