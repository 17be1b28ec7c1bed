/*
 * Puts its own opening and reading calls in place of the directory listing's, and passes them on
 * to opendir() and readdir() except where the chosen folder is to fail. That folder is known by
 * device and inode, so another path to it, through a symbolic link for example, matches too. The
 * opening call enters each listing of it in read_, and the reading call looks there to count
 * entries and decide when to fail.
 */
#include "support/failing_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vizorel::test {

FailingListing::FailingListing(const std::string& folder, int entries, int error)
    : FailingListing(folder, entries, error, false)
{
}

FailingListing FailingListing::refused(const std::string& folder, int error)
{
    // The object is built directly in the caller's place. It cannot be copied, and the calls hold
    // its address.
    return FailingListing(folder, 0, error, true);
}

FailingListing::FailingListing(const std::string& folder, int entries, int error, bool atOpening)
    : entries_(entries), error_(error), atOpening_(atOpening),
      calls_({[this](const char* path) -> DIR* {
                  const bool ours = isTheFolder(path);
                  if (ours && atOpening_) {
                      // errno is set right before the null return, since that is where a caller of
                      // opendir() looks for the reason.
                      errno = error_;
                      return nullptr;
                  }
                  DIR* listing = opendir(path);
                  // A listing closed since may have left its address to this one.
                  read_.erase(listing);
                  if (ours && listing) {
                      read_[listing] = 0;
                      // The names belong to the latest listing alone, while listings_ counts on.
                      given_.clear();
                      ++listings_;
                  }
                  return listing;
              },
              [this](DIR* listing) -> dirent* {
                  const auto ours = read_.find(listing);
                  if (ours == read_.end())
                      return readdir(listing);
                  // Checked before reading: with 3 entries the first three reads succeed and the
                  // fourth and later ones fail, and with 0 the first fails. A folder holding fewer
                  // entries simply ends as usual.
                  if (ours->second == entries_) {
                      errno = error_;
                      return nullptr;
                  }
                  dirent* entry = readdir(listing);
                  if (entry) {
                      ++ours->second;
                      given_.emplace_back(entry->d_name);
                  }
                  return entry;
              }})
{
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0)
        throw std::runtime_error("no folder " + folder);
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

std::vector<std::string> FailingListing::namesGiven(const std::string& prefix) const
{
    std::vector<std::string> names;
    for (const std::string& name : given_) {
        if (name.starts_with(prefix))
            names.push_back(name);
    }
    // readdir() promises no order, so sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

bool FailingListing::isTheFolder(const char* path) const
{
    struct stat status {};
    return stat(path, &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
}

}  // namespace vizorel::test
