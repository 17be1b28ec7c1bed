/*
 * Reads the subfolder names of a folder into one block of bytes and sorts views of them for
 * display. Both public functions go through readSubfolders: listSubfolders copies the names out of
 * its own block, while sortedSubfolders leaves the block with the caller, who must keep it
 * unchanged as long as the views are in use.
 */
#include "platform/subfolders.h"

#include "platform/directory_entries.h"
#include "platform/directory_listing.h"

#include <dirent.h>

#include <cstdint>

namespace vizorel {

namespace {

// The names, unsorted, as views into `storage`; `failure` is the errno of a listing that failed
// part-way.
std::vector<std::string_view> readSubfolders(const std::string& folder, std::string& storage, int& failure)
{
    storage.clear();
    failure = 0;
    std::vector<std::uint32_t> ends;
    const DirectoryListing listing = openListing(folder);
    // A folder that does not open leaves `failure` at 0.
    if (!listing)
        return {};
    const int descriptor = dirfd(listing.get());
    while (const dirent* entry = nextEntry(listing.get(), failure)) {
        // "." and ".." begin with a dot as well.
        if (entry->d_name[0] == '.')
            continue;
        if (isFolderEntry(descriptor, *entry)) {
            storage.append(entry->d_name);
            // The names stand in the block without separators, so only the ends divide them: "bin"
            // and "etc" give "binetc" with ends 3 and 6.
            ends.push_back(static_cast<std::uint32_t>(storage.size()));
        }
    }
    // Views only once the block has stopped growing.
    std::vector<std::string_view> names;
    names.reserve(ends.size());
    std::uint32_t start = 0;
    for (std::uint32_t end : ends) {
        names.emplace_back(storage.data() + start, end - start);
        start = end;
    }
    return names;
}

}  // namespace

DisplayOrder listSubfolders(const std::string& folder)
{
    std::string storage;
    int failure = 0;
    const std::vector<std::string_view> names = readSubfolders(folder, storage, failure);
    // Copied because `storage` goes when this function returns.
    return sortForDisplay(std::vector<std::string>(names.begin(), names.end()));
}

std::vector<std::string_view> sortedSubfolders(const std::string& folder, std::string& storage, int* stoppedBy)
{
    int failure = 0;
    const std::vector<std::string_view> names = readSubfolders(folder, storage, failure);
    if (stoppedBy)
        *stoppedBy = failure;
    std::vector<std::string_view> sorted;
    sorted.reserve(names.size());
    for (std::uint32_t index : displayOrder(names))
        sorted.push_back(names[index]);
    return sorted;
}

}  // namespace vizorel
