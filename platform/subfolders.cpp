#include "platform/subfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace vizorel {

namespace {

struct DirCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

// d_type answers for most entries; links and file systems that leave it blank need a stat.
bool isFolder(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat target;
    return fstatat(folder, entry.d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

}  // namespace

DisplayOrder listSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> listing(opendir(folder.c_str()));
    if (!listing)
        return {};
    const int descriptor = dirfd(listing.get());
    while (const dirent* entry = readdir(listing.get())) {
        // "." and ".." begin with a dot as well.
        if (entry->d_name[0] == '.')
            continue;
        if (isFolder(descriptor, *entry))
            names.emplace_back(entry->d_name);
    }
    return sortForDisplay(std::move(names));
}

}  // namespace vizorel
