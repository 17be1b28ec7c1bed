#pragma once
// A folder whose listing fails, as a failing disk's does part-way or a folder closed to the user's
// at its opening: every listing of that folder, while this object lives. Other folders list as usual.

#include "platform/directory_listing.h"

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace vizorel::test {

class FailingListing {
public:
    // Each listing of `folder` hands out `entries` entries ("." and ".." among them), then fails
    // with `error`.
    FailingListing(const std::string& folder, int entries, int error);
    // Each listing of `folder` is refused at its opening with `error`.
    static FailingListing refused(const std::string& folder, int error);

    // The names that the last listing of the folder handed out, in the order read.
    const std::vector<std::string>& namesGiven() const { return given_; }
    // Those of them that begin with `prefix`, sorted.
    std::vector<std::string> namesGiven(const std::string& prefix) const;
    // How many listings of the folder were opened.
    int listings() const { return listings_; }

    FailingListing(const FailingListing&) = delete;
    FailingListing& operator=(const FailingListing&) = delete;

private:
    FailingListing(const std::string& folder, int entries, int error, bool atOpening);
    bool isTheFolder(const char* path) const;

    dev_t device_ = 0;
    ino_t inode_ = 0;
    int entries_;
    int error_;
    bool atOpening_;
    std::map<DIR*, int> read_;  // entries handed out, by open listing of the folder
    std::vector<std::string> given_;
    int listings_ = 0;
    ReplacedListingCalls calls_;
};

}  // namespace vizorel::test
