// Rosters of a given size in the proportions of a city garrison, for campaign armies and roaming
// squads. The source garrison is never changed; every stack of a result is a copy. No state.
#pragma once

#include <vector>

#include "campaign/GarrisonUnit.h"

namespace vask {

class Garrison;

class AmbientRosterBuilder {
public:
    // Exactly max(1, targetTotal) units when any can be made: each stack's share of the target
    // (rounded half to even, at least 1) while units are missing, the first stack topped up to the
    // target; Warriors of the target when the garrison has no units; empty when not even a Warrior
    // class can be found.
    static std::vector<GarrisonUnitPtr> BuildFromCityGarrison(const Garrison* cityGarrison, int targetTotal);
    // Appends one Warrior stack of `count` with empty slots; nothing without the campaign manager's
    // Warrior class.
    static void AddWarriorFallback(std::vector<GarrisonUnitPtr>& result, int count);
    // The source's class, class number, experience and a copy of its slots, with `count` units.
    static GarrisonUnitPtr CloneStackWithCount(const GarrisonUnit& u, int count);
};

}  // namespace vask
