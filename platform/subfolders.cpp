#include "platform/subfolders.h"

#include "platform/directory_entries.h"
#include "platform/directory_listing.h"

#include <dirent.h>

namespace vizorel {

DisplayOrder listSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    DirectoryListing listing(opendir(folder.c_str()));
    if (!listing)
        return {};
    const int descriptor = dirfd(listing.get());
    while (const dirent* entry = readdir(listing.get())) {
        // "." and ".." begin with a dot as well.
        if (entry->d_name[0] == '.')
            continue;
        if (isFolderEntry(descriptor, *entry))
            names.emplace_back(entry->d_name);
    }
    return sortForDisplay(std::move(names));
}

}  // namespace vizorel
