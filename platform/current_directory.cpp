/*
 * Reads and changes the process-wide current directory and builds paths from it. Failures of
 * getcwd and chdir become EInOutError, which leaveVanishedDirectory() catches as its sign that the
 * folder is gone, and absolutePath() as its cue to return the path unchanged. Since the directory
 * belongs to the whole process, a change here affects relative paths in every thread.
 */
#include "platform/current_directory.h"

#include "platform/failure.h"
#include "platform/malloc_memory.h"
#include "platform/os_error.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace vizorel {

std::string currentDirectory()
{
    // getcwd with a null buffer allocates a buffer as long as the path needs.
    const MallocMemory<char> path(getcwd(nullptr, 0));
    if (!path)
        throw EInOutError(inOutErrorMessage(errno));
    return path.get();
}

void changeDirectory(const std::string& path)
{
    if (chdir(path.c_str()) != 0)
        throw EInOutError(inOutErrorMessage(errno));
}

std::optional<std::string> leaveVanishedDirectory()
{
    std::string message;
    try {
        // Called only to see whether it throws; the path itself is dropped.
        currentDirectory();
        return std::nullopt;
    } catch (const EInOutError& failure) {
        message = failure.message();
    }
    // The kernel still names the removed folder, marked as deleted.
    std::error_code error;
    // With an error code, a failed read gives an empty path instead of throwing, and the check
    // below turns that into the root.
    std::string folder = std::filesystem::read_symlink("/proc/self/cwd", error).string();
    constexpr std::string_view deleted = " (deleted)";
    if (folder.ends_with(deleted))
        folder.resize(folder.size() - deleted.size());
    if (folder.empty() || folder.front() != '/')
        folder = std::string(1, '/');
    for (;;) {
        if (chdir(folder.c_str()) == 0) {
            // Entering a folder is not enough: getcwd must also be able to name it, or the climb
            // goes on.
            const MallocMemory<char> reached(getcwd(nullptr, 0));
            if (reached)
                break;
        }
        if (folder == "/")
            break;
        const std::size_t slash = folder.rfind('/');
        // Cuts off the last component: "/a/b" becomes "/a", then "/", whose slash is kept so that
        // the loop can end.
        folder.resize(slash == 0 ? 1 : slash);
    }
    return message;
}

std::string absolutePath(const std::string& path)
{
    std::string full = path;
    if (path.empty() || path.front() != '/') {
        try {
            full = joinPath(currentDirectory(), path);
        } catch (const Failure&) {
            return path;
        }
    }
    return std::filesystem::path(full).lexically_normal().string();
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

}  // namespace vizorel
