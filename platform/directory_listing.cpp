#include "platform/directory_listing.h"

#include <cerrno>
#include <utility>

namespace vizorel {

namespace {

ListingCalls& listingCalls()
{
    static ListingCalls calls{[](const char* folder) { return opendir(folder); },
                              [](DIR* listing) { return readdir(listing); }};
    return calls;
}

}  // namespace

DirectoryListing openListing(const std::string& folder)
{
    return DirectoryListing(listingCalls().open(folder.c_str()));
}

const dirent* nextEntry(DIR* listing, int& failure)
{
    // readdir leaves errno alone at the end of the listing, and sets it when the reading fails.
    errno = 0;
    const dirent* entry = listingCalls().read(listing);
    failure = entry ? 0 : errno;
    return entry;
}

ReplacedListingCalls::ReplacedListingCalls(ListingCalls calls) : previous_(std::exchange(listingCalls(), std::move(calls)))
{
}

ReplacedListingCalls::~ReplacedListingCalls()
{
    listingCalls() = std::move(previous_);
}

}  // namespace vizorel
