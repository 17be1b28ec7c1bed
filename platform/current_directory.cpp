#include "platform/current_directory.h"

#include "platform/failure.h"
#include "platform/os_error.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <unistd.h>

namespace vizorel {

std::string currentDirectory()
{
    // getcwd with a null buffer allocates a buffer as long as the path needs.
    std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
    if (!path)
        throw EInOutError(inOutErrorMessage(errno));
    return path.get();
}

void changeDirectory(const std::string& path)
{
    if (chdir(path.c_str()) != 0)
        throw EInOutError(inOutErrorMessage(errno));
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

}  // namespace vizorel
