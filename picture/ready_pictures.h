#pragma once
// Pictures made ready before they are asked for, by full path: decoded ahead, or the one just left.
// At most two; a load takes one only once it has checked that the file still holds its bytes.

#include "picture/graphic.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vizorel {

class ReadyPictures {
public:
    static constexpr std::size_t most = 2;
    using Graphics = std::vector<std::unique_ptr<Graphic>>;

    // Keeps `graphic` for `path`, in place of one kept for it before; past two, the one kept longest
    // goes. Returns what goes, for its memory.
    Graphics keep(const std::string& path, std::unique_ptr<Graphic> graphic);
    // The one kept for `path`, no longer kept; null when none is.
    std::unique_ptr<Graphic> take(const std::string& path);
    bool holds(const std::string& path) const;
    // Keeps only those for `paths`; returns the others.
    Graphics keepOnly(const std::vector<std::string>& paths);
    Graphics takeAll();
    std::size_t memoryUse() const;

private:
    struct Entry {
        std::string path;
        std::unique_ptr<Graphic> graphic;
    };
    std::vector<Entry> entries_;  // the one kept longest first
};

}  // namespace vizorel
