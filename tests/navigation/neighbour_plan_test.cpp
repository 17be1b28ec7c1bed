// Which neighbours are kept and decoded ahead, in which order: a function of the position, the
// direction of travel and the list's length.

#include "navigation/neighbour_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizorel::test {
namespace {

struct PlanCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    int position;
    int direction;
    int count;
    std::vector<int> keep;
    std::vector<int> ahead;
};

class NeighbourPlanOf : public testing::TestWithParam<PlanCase> {};

TEST_P(NeighbourPlanOf, KeepsTheShownAndItsNeighboursAndDecodesTheOneAheadFirst)
{
    const PlanCase& c = GetParam();
    const NeighbourPlan plan = neighbourPlan(c.position, c.direction, c.count);
    // Vectors compare element by element, so the order counts as well as the members.
    EXPECT_EQ(plan.keep, c.keep);
    EXPECT_EQ(plan.ahead, c.ahead);
    // The rest time is the same for every case, empty plans included.
    EXPECT_EQ(plan.restMs, neighbourRestMs);
}

// `keep` starts with the position, then the lower and the upper neighbour, whatever the direction;
// only `ahead` follows the travel. At 5 of 10 going up, that gives 5, 4, 6 and 4, 6. At row 9
// there is no 10, so 8 alone is decoded.
INSTANTIATE_TEST_SUITE_P(Cases, NeighbourPlanOf, testing::Values(
    PlanCase{"DownTheMiddle", 5, 1, 10, {5, 4, 6}, {6, 4}},
    PlanCase{"UpTheMiddle", 5, -1, 10, {5, 4, 6}, {4, 6}},
    PlanCase{"DownFromTheFirst", 0, 1, 10, {0, 1}, {1}},
    PlanCase{"UpToTheFirst", 0, -1, 10, {0, 1}, {1}},
    PlanCase{"DownToTheLast", 9, 1, 10, {9, 8}, {8}},
    PlanCase{"UpFromTheLast", 9, -1, 10, {9, 8}, {8}},
    PlanCase{"AListOfOne", 0, 1, 1, {0}, {}},
    PlanCase{"AListOfTwo", 1, 1, 2, {1, 0}, {0}},
    PlanCase{"NothingSelected", -1, 1, 10, {}, {}},
    PlanCase{"APositionPastTheEnd", 10, 1, 10, {}, {}},
    PlanCase{"AnEmptyList", 0, 1, 0, {}, {}},
    PlanCase{"AnyDirectionBelowZeroIsUp", 5, -7, 10, {5, 4, 6}, {4, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vizorel::test
