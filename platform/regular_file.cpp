/*
 * Checks a path by name, opens it, then checks the descriptor; a refusal goes through failed(),
 * which pairs an empty descriptor with the reason.
 */
#include "platform/regular_file.h"

#include "platform/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vizorel {

namespace {

constexpr const char* notRegularFile = "Not a regular file";

OpenedFile failed(std::string reason)
{
    return {FileDescriptor(), 0, std::move(reason)};
}

}  // namespace

OpenedFile openRegularFile(const std::string& path)
{
    struct stat status {};
    // A failed stat is left for the open to report, and a folder passes on to get EISDIR's text
    // below.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return failed(notRegularFile);
    // O_NONBLOCK keeps a FIFO put in place after the stat from holding up the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file)
        return failed(systemErrorText(errno));
    // Fills status anew, so type and size belong to the file actually opened.
    if (fstat(file.get(), &status) != 0)
        return failed(systemErrorText(errno));
    if (S_ISDIR(status.st_mode))
        return failed(systemErrorText(EISDIR));
    if (!S_ISREG(status.st_mode))
        return failed(notRegularFile);
    // Opened without blocking; reads of a regular file block as usual.
    const int flags = fcntl(file.get(), F_GETFL);
    if (flags >= 0)
        fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    return {std::move(file), static_cast<std::uint64_t>(status.st_size), {}};
}

}  // namespace vizorel
