// Army power, unit counts, coin upkeep and roster conversions.
#include "strategy/StrategicPowerCalculator.h"

#include <cmath>
#include <limits>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "engine/math/Math.h"

namespace vask {

namespace {
// The bounds are held in 64 bits so that comparisons with wider sums are not narrowed first.
constexpr long long IntMax = std::numeric_limits<int>::max();
constexpr long long IntMin = std::numeric_limits<int>::min();

// Adds without leaving the int range; once a sum reaches the top it stays there.
void AddSaturating(long long& total, long long value) {
    // The total is back in the int range after each call, so the next addition has room: even a
    // product of two ints, at most 2 to the 62nd, fits in 64 bits beside it.
    total += value;
    if (total > IntMax) total = IntMax;
    if (total < IntMin) total = IntMin;
}
}  // namespace

int StrategicPowerCalculator::Saturate(long long value) {
    if (value > IntMax) return static_cast<int>(IntMax);
    if (value < IntMin) return static_cast<int>(IntMin);
    return static_cast<int>(value);
}

int StrategicPowerCalculator::RoundCoins(float value) {
    // Not-a-number fails both range tests below and would reach the cast, whose result is
    // undefined, so it is handled first.
    if (std::isnan(value)) return 0;
    float rounded = Mathf::Round(value);
    // As a float the largest int becomes 2147483648, one too many for an int, so the test must
    // include equality. The next smaller float, 2147483520, converts normally.
    if (rounded >= static_cast<float>(IntMax)) return static_cast<int>(IntMax);
    if (rounded <= static_cast<float>(IntMin)) return static_cast<int>(IntMin);
    return static_cast<int>(rounded);
}

const UnitClassSO* StrategicPowerCalculator::ClassOf(const GarrisonUnit& unit) {
    // The stack's own record wins even if its class number says otherwise; the number is looked up
    // only when no record is set.
    if (unit.unitClass) return unit.unitClass;
    GameManager* manager = GameManager::Current();
    return manager ? manager->GetUnitClassSO(unit.unitClassEnum) : nullptr;
}

int StrategicPowerCalculator::CalculateBattlePower(const Roster* units) {
    if (!units) return 0;
    long long total = 0;
    for (const GarrisonUnitPtr& stack : *units) {
        if (!stack || stack->unitCount <= 0) continue;
        const UnitClassSO* unitClass = ClassOf(*stack);
        if (!unitClass) continue;
        // The price is widened before multiplying. At 50000 coins, 50000 units come to 2.5
        // billion, which no int holds; the total then stops at 2147483647.
        AddSaturating(total, static_cast<long long>(unitClass->PurchasePriceForUnit(stack.get())) * stack->unitCount);
    }
    return total > 0 ? static_cast<int>(total) : 0;
}

int StrategicPowerCalculator::CalculateBattlePower(const Garrison* garrison) {
    if (!garrison) return 0;
    // The list is a local that lives through the call, so passing its address is enough; nothing
    // keeps the pointer.
    std::vector<GarrisonUnitPtr> stacks = garrison->GetGarrisonUnits();
    return CalculateBattlePower(&stacks);
}

int StrategicPowerCalculator::CalculateUnitCount(const Roster* units) {
    if (!units) return 0;
    long long total = 0;
    for (const GarrisonUnitPtr& stack : *units)
        if (stack && stack->unitCount >= 0) AddSaturating(total, stack->unitCount);
    return static_cast<int>(total);
}

int StrategicPowerCalculator::CalculateUnitCountFromSave(const SavedRoster* units) {
    if (!units) return 0;
    long long total = 0;
    for (const GarrisonUnitSave& stack : *units)
        if (stack.unitCount >= 0) AddSaturating(total, stack.unitCount);
    return static_cast<int>(total);
}

int StrategicPowerCalculator::CalculateCoinUpkeep(const Roster* units) {
    if (!units) return 0;
    long long total = 0;
    for (const GarrisonUnitPtr& stack : *units) {
        if (!stack || stack->unitCount <= 0) continue;
        const UnitClassSO* unitClass = ClassOf(*stack);
        if (!unitClass) continue;
        // The upkeep stat is read through the stack's own class record, so a stack known only by
        // its class number is read as a copy that holds the resolved record.
        float perUnit = 0.0f;
        if (stack->unitClass) {
            perUnit = unitClass->CoinConsumptionPerUnit(*stack);
        } else {
            // Works on a copy so the class record is filled in for this reading only and the
            // caller's stack stays as it was.
            GarrisonUnit resolved = *stack;
            resolved.unitClass = unitClass;
            perUnit = unitClass->CoinConsumptionPerUnit(resolved);
        }
        // Rounding per stack shows in the total: two stacks costing 2.5 each give 2 + 2 = 4 coins,
        // where rounding the sum of 5 would give 5.
        AddSaturating(total, RoundCoins(perUnit * static_cast<float>(stack->unitCount)));
    }
    return total > 0 ? static_cast<int>(total) : 0;
}

int StrategicPowerCalculator::CalculateCoinUpkeepFromSave(const SavedRoster* units) {
    // Going through live stacks means saved stacks of unknown classes cost nothing, and without a
    // campaign manager the upkeep is 0.
    Roster live = FromSave(units);
    return CalculateCoinUpkeep(&live);
}

StrategicPowerCalculator::Roster StrategicPowerCalculator::FromSave(const SavedRoster* units) {
    Roster result;
    GameManager* manager = GameManager::Current();
    if (!units || !manager) return result;
    for (const GarrisonUnitSave& saved : *units) {
        if (saved.unitCount <= 0) continue;
        const UnitClassSO* unitClass = manager->GetUnitClassSO(static_cast<UnitClass>(saved.unitClassName));
        if (!unitClass) continue;
        // Copied because the saved roster is read-only here and missing upgrade slots have to be
        // filled in before the stack takes the save over.
        GarrisonUnitSave read = saved;
        if (!read.unitUpgrades) read.unitUpgrades = GarrisonUnit::NewUpgradeSlots();
        auto stack = std::make_shared<GarrisonUnit>();
        stack->ApplySave(read, unitClass);
        result.push_back(std::move(stack));
    }
    return result;
}

StrategicPowerCalculator::SavedRoster StrategicPowerCalculator::ToSave(const Roster* units) {
    SavedRoster result;
    if (!units) return result;
    for (const GarrisonUnitPtr& stack : *units)
        if (stack && stack->unitCount > 0) result.push_back(stack->GetSave());
    return result;
}

StrategicPowerCalculator::Roster StrategicPowerCalculator::FromRuntimeTemplate(const Template* stacks,
                                                                                int fallbackCount) {
    Roster result;
    GameManager* manager = GameManager::Current();
    const UnitClassSO* warrior = manager ? manager->GetUnitClassSO(UnitClass::Warrior) : nullptr;
    if (!warrior) return result;
    if (stacks) {
        for (const SettlementData::SettlementRuntimeGarrisonStack& seed : *stacks) {
            if (seed.unitCount <= 0) continue;
            auto stack = std::make_shared<GarrisonUnit>();
            stack->unitClass = Garrison::ResolveUnitClassForRuntimeStack(&seed, warrior);
            stack->unitCount = seed.unitCount;
            // The number is taken from the resolved record, not from the template, so record and
            // number agree even when a Warrior replaced an unknown class.
            stack->unitClassEnum = manager->GetUnitClassEnum(stack->unitClass);
            stack->unitUpgrades = Garrison::BuildUpgradesFromRuntimeStack(&seed);
            result.push_back(std::move(stack));
        }
    }
    // Applies when the template is null, empty or holds only stacks without units. Stacks of 0 and
    // 0 with a fallback of 20 give one stack of 20 Warriors; stacks of 0 and 5 give just the 5.
    if (result.empty() && fallbackCount > 0) {
        auto stack = std::make_shared<GarrisonUnit>();
        stack->unitClass = warrior;
        stack->unitCount = fallbackCount;
        stack->unitClassEnum = manager->GetUnitClassEnum(warrior);
        result.push_back(std::move(stack));
    }
    return result;
}

}  // namespace vask
