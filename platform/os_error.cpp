/*
 * Turns errno values into message text, from a fixed table or from strerror; the value comes in as
 * an argument, so later calls that change errno do not matter.
 */
#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace vizorel {

std::string inOutErrorMessage(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM: return "File access denied";
    default: return "I/O error " + std::to_string(errnoValue);
    }
}

std::string systemErrorText(int errnoValue)
{
    std::string text = std::strerror(errnoValue);
    // The empty test must come first: back() on an empty string is undefined.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

}  // namespace vizorel
