// Proportional rosters from a city garrison.
#include "strategy/AmbientRosterBuilder.h"

#include <algorithm>
#include <cmath>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"

namespace vask {

// Turns a city garrison into a separate roster of the target size. It first totals the units, then
// walks the stacks in garrison order and clones each with its rounded share until the target is
// reached. A shortfall left by rounding goes to the first stack, and Warriors are used when no
// stack had units. CheckForErrors runs last, on the finished stacks.
std::vector<GarrisonUnitPtr> AmbientRosterBuilder::BuildFromCityGarrison(const Garrison* cityGarrison,
                                                                          int targetTotal) {
    const int target = std::max(1, targetTotal);
    std::vector<GarrisonUnitPtr> result;
    std::vector<GarrisonUnitPtr> stacks;
    if (cityGarrison) stacks = cityGarrison->GetGarrisonUnits();
    // Only stacks with units share in the roster, so a negative count cannot shrink the whole.
    long long total = 0;
    for (const GarrisonUnitPtr& stack : stacks)
        if (stack && stack->unitCount > 0) total += stack->unitCount;

    if (total > 0) {
        int placed = 0;
        for (const GarrisonUnitPtr& stack : stacks) {
            if (!stack || stack->unitCount <= 0) continue;
            // In double, so 7 of 10 at a target of 5 is exactly 3.5 before rounding to even.
            double exact = static_cast<double>(stack->unitCount) * target / static_cast<double>(total);
            // The minimum of 1 keeps small stacks in: for stacks of 1 and 99 at a target of 10,
            // the first has 0.1, rounds to 0 and still gets 1. The second has 9.9, rounds to 10
            // and is cut to the 9 still missing.
            int share = std::max(1, static_cast<int>(std::nearbyint(exact)));
            int missing = target - placed;
            if (missing < 1) break;
            int count = std::min(share, missing);
            result.push_back(CloneStackWithCount(*stack, count));
            placed += count;
            if (placed >= target) break;
        }
        // Rounding down can leave units over: three stacks of 1 at a target of 4 get 1.33 each, so
        // 1 each, and the first is raised to 2. The raise touches a clone, not the city's stack.
        if (!result.empty() && placed < target) result.front()->unitCount += target - placed;
    }
    if (result.empty()) AddWarriorFallback(result, target);
    for (GarrisonUnitPtr& stack : result) stack->CheckForErrors();
    return result;
}

void AmbientRosterBuilder::AddWarriorFallback(std::vector<GarrisonUnitPtr>& result, int count) {
    GameManager* manager = GameManager::Current();
    const UnitClassSO* warrior = manager ? manager->GetUnitClassSO(UnitClass::Warrior) : nullptr;
    if (!warrior) return;
    auto stack = std::make_shared<GarrisonUnit>();
    stack->unitClass = warrior;
    stack->unitClassEnum = UnitClass::Warrior;
    stack->unitCount = count;
    result.push_back(std::move(stack));
}

GarrisonUnitPtr AmbientRosterBuilder::CloneStackWithCount(const GarrisonUnit& u, int count) {
    auto stack = std::make_shared<GarrisonUnit>();
    stack->unitClass = u.unitClass;
    stack->unitClassEnum = u.unitClassEnum;
    stack->unitExp = u.unitExp;
    stack->unitUpgrades = u.unitUpgrades;
    stack->unitCount = count;
    return stack;
}

}  // namespace vask
