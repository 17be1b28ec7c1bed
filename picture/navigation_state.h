#pragma once
// Which navigation buttons can do something, and the wheel's edge flags, for a selected position
// and an entry count. Every command that a button would run has a picture to go to.

namespace vizorel {

struct NavigationState {
    bool first, previous, next, last;
    bool atFirst, atLast;
    bool operator==(const NavigationState&) const = default;
};

// selected: zero-based, -1 when nothing is selected.
constexpr NavigationState navigationState(int selected, int count)
{
    NavigationState s{};
    s.first = count > 0 && selected != 0;
    s.previous = selected >= 1;
    s.next = selected + 1 >= 0 && selected + 1 < count;
    s.last = count > 0 && selected != count - 1;
    s.atFirst = !s.previous;
    s.atLast = !s.next;
    return s;
}

}  // namespace vizorel
