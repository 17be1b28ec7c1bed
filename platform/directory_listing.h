#pragma once
// An open folder listing and the reading of its entries. Every listing of a folder's entries goes
// through openListing() and nextEntry(), and so through one pair of system calls that a test can
// stand in for: a folder closed to the user, or a disk that fails part-way through a listing.

#include <dirent.h>

#include <functional>
#include <memory>
#include <string>

namespace vizorel {

struct CloseDirectory {
    void operator()(DIR* folder) const { closedir(folder); }
};
using DirectoryListing = std::unique_ptr<DIR, CloseDirectory>;

// opendir: empty when the folder cannot be listed.
DirectoryListing openListing(const std::string& folder);

// readdir with its end told from its failure: the next entry, or nullptr both at the end, which
// leaves `failure` 0, and when the reading fails, which sets `failure` to errno.
const dirent* nextEntry(DIR* listing, int& failure);

// The system calls behind the two.
struct ListingCalls {
    std::function<DIR*(const char* folder)> open;
    std::function<dirent*(DIR* listing)> read;
};

// While one lives, listings use `calls` instead of the system's; for tests.
class ReplacedListingCalls {
public:
    explicit ReplacedListingCalls(ListingCalls calls);
    ~ReplacedListingCalls();
    ReplacedListingCalls(const ReplacedListingCalls&) = delete;
    ReplacedListingCalls& operator=(const ReplacedListingCalls&) = delete;

private:
    ListingCalls previous_;
};

}  // namespace vizorel
