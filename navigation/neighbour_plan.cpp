/*
 * Works out from plain numbers which positions to keep and which to decode, dropping neighbours
 * beyond either end.
 */
#include "navigation/neighbour_plan.h"

namespace vizorel {

NeighbourPlan neighbourPlan(int position, int direction, int count)
{
    NeighbourPlan plan;
    plan.restMs = neighbourRestMs;
    if (position < 0 || position >= count)
        return plan;
    const int step = direction < 0 ? -1 : 1;
    const auto inList = [count](int p) { return p >= 0 && p < count; };
    plan.keep.push_back(position);
    for (const int p : {position - 1, position + 1}) {
        if (inList(p))
            plan.keep.push_back(p);
    }
    // With position 4, count 5 and direction 1, 5 is dropped and ahead holds only 3.
    for (const int p : {position + step, position - step}) {
        if (inList(p))
            plan.ahead.push_back(p);
    }
    return plan;
}

}  // namespace vizorel
