#pragma once
// Which neighbours of the picture shown are decoded ahead, in which order and after which rest: a
// plain function of the position, the direction of travel and the list's length.

#include <vector>

namespace vizorel {

struct NeighbourPlan {
    std::vector<int> keep;   // the positions whose decodes stay: the one shown and its neighbours
    std::vector<int> ahead;  // to decode once the user rests, the first first
    int restMs = 0;
    bool operator==(const NeighbourPlan&) const = default;
};

// Long enough that stepping on at once (a held key, a turn of the wheel) decodes nothing ahead,
// short enough that a 24 MP neighbour is complete within a third of a second.
constexpr int neighbourRestMs = 60;

// position: zero-based, -1 when nothing is selected; direction: +1 down the list, -1 up. The next
// picture in the direction of travel comes first, then the other (often the one just left, which
// is kept as it was).
NeighbourPlan neighbourPlan(int position, int direction, int count);

}  // namespace vizorel
