// Which navigation buttons can do something, and the edge flags, for a position and a count.
#include "picture/navigation_state.h"

#include <gtest/gtest.h>

namespace vizorel {
namespace {

// The figures themselves, one row a position: every enabled command has a picture to go to, and
// the edge flags say where the wheel stops.
TEST(NavigationState, EveryEnabledCommandHasAPictureToGoTo)
{
    struct Case {
        int selected, count;
        NavigationState expected;  // first, previous, next, last, atFirst, atLast
    };
    const Case cases[] = {
        {0, 5, {false, false, true, true, true, false}},    // first of several
        {1, 5, {true, true, true, true, false, false}},     // second
        {2, 5, {true, true, true, true, false, false}},     // between
        {3, 5, {true, true, true, true, false, false}},     // last but one
        {4, 5, {true, true, false, false, false, true}},    // last of several
        {0, 1, {false, false, false, false, true, true}},   // the only entry
        {-1, 1, {true, false, true, true, true, false}},    // nothing selected, one entry
        {-1, 3, {true, false, true, true, true, false}},    // nothing selected, entries present
        {-1, 0, {false, false, false, false, true, true}},  // nothing selected, empty list
        {0, 2, {false, false, true, true, true, false}},
        {1, 2, {true, true, false, false, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(navigationState(c.selected, c.count), c.expected) << c.selected << " of " << c.count;
}

}  // namespace
}  // namespace vizorel
