/*
 * Keeps a short list in order of age, with at most one entry for a path. Adding goes through
 * take() first, so a renewed path moves to the back and counts as newest. Pictures that are pushed
 * out are handed to the caller instead of being destroyed here, which lets the caller choose when
 * their memory is released.
 */
#include "picture/ready_pictures.h"

#include <algorithm>

namespace vizorel {

ReadyPictures::Graphics ReadyPictures::keep(const std::string& path, std::unique_ptr<Graphic> graphic)
{
    Graphics gone;
    if (auto old = take(path))
        gone.push_back(std::move(old));
    entries_.push_back({path, std::move(graphic)});
    // Runs after the push, so the newcomer is last and the front entry goes first.
    while (entries_.size() > most) {
        gone.push_back(std::move(entries_.front().graphic));
        entries_.erase(entries_.begin());
    }
    return gone;
}

std::unique_ptr<Graphic> ReadyPictures::take(const std::string& path)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    if (found == entries_.end())
        return nullptr;
    std::unique_ptr<Graphic> graphic = std::move(found->graphic);
    entries_.erase(found);
    return graphic;
}

bool ReadyPictures::holds(const std::string& path) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
}

ReadyPictures::Graphics ReadyPictures::keepOnly(const std::vector<std::string>& paths)
{
    Graphics gone;
    for (auto i = entries_.begin(); i != entries_.end();) {
        if (std::find(paths.begin(), paths.end(), i->path) == paths.end()) {
            gone.push_back(std::move(i->graphic));
            // erase() invalidates the iterator and returns the next entry, so only the other
            // branch advances.
            i = entries_.erase(i);
        } else {
            ++i;
        }
    }
    return gone;
}

ReadyPictures::Graphics ReadyPictures::takeAll()
{
    Graphics gone;
    for (Entry& e : entries_)
        gone.push_back(std::move(e.graphic));
    entries_.clear();
    return gone;
}

std::size_t ReadyPictures::memoryUse() const
{
    std::size_t total = 0;
    // Needs every kept graphic to be non-null.
    for (const Entry& e : entries_)
        total += e.graphic->memoryUse();
    return total;
}

}  // namespace vizorel
