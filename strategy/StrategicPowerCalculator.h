// The numbers the strategic layer reasons with: an army's power (the coin price of recruiting its
// stacks at their levels), unit counts, daily coin upkeep, and conversions between saved rosters,
// settlement defence templates and live stacks. No state.
//
// A stack's class is its own record when set, else the registered campaign manager's record for
// its class number; a stack without a class counts for no power and no upkeep. A null list counts as empty.
// Every result list is new, and its stacks and upgrade slots are copies. Sums saturate at the
// largest int rather than overflow.
#pragma once

#include <vector>

#include "campaign/GarrisonUnit.h"
#include "campaign/SettlementState.h"

namespace vask {

class Garrison;

class StrategicPowerCalculator {
public:
    using Roster = std::vector<GarrisonUnitPtr>;
    using SavedRoster = std::vector<GarrisonUnitSave>;
    using Template = std::vector<SettlementData::SettlementRuntimeGarrisonStack>;

    // Price of one recruit at the stack's level times its count, over stacks of 1 or more units.
    static int CalculateBattlePower(const Roster* units);
    static int CalculateBattlePower(const Roster& units) { return CalculateBattlePower(&units); }
    static int CalculateBattlePower(const Garrison* garrison);
    // Negative counts are ignored.
    static int CalculateUnitCount(const Roster* units);
    static int CalculateUnitCount(const Roster& units) { return CalculateUnitCount(&units); }
    static int CalculateUnitCountFromSave(const SavedRoster* units);
    static int CalculateUnitCountFromSave(const SavedRoster& units) { return CalculateUnitCountFromSave(&units); }
    // Coins per day: each stack's upkeep rounded half to even on its own, then added.
    static int CalculateCoinUpkeep(const Roster* units);
    static int CalculateCoinUpkeep(const Roster& units) { return CalculateCoinUpkeep(&units); }
    static int CalculateCoinUpkeepFromSave(const SavedRoster* units);
    static int CalculateCoinUpkeepFromSave(const SavedRoster& units) { return CalculateCoinUpkeepFromSave(&units); }

    // Live stacks of the saved ones with units, each of a class the campaign manager holds (a
    // stack of an unknown class is dropped); empty without a campaign manager.
    static Roster FromSave(const SavedRoster* units);
    static Roster FromSave(const SavedRoster& units) { return FromSave(&units); }
    // The saves of the stacks with units, in order.
    static SavedRoster ToSave(const Roster* units);
    static SavedRoster ToSave(const Roster& units) { return ToSave(&units); }
    // What a settlement's garrison is seeded with: each template stack with units (unknown classes
    // as Warriors, the four tier choices in the first slots), else `fallbackCount` Warriors; empty
    // without a campaign manager or a Warrior class.
    static Roster FromRuntimeTemplate(const Template* stacks, int fallbackCount);
    static Roster FromRuntimeTemplate(const Template& stacks, int fallbackCount) {
        return FromRuntimeTemplate(&stacks, fallbackCount);
    }

    // The stack's class record (its own, else the campaign manager's for its number); may be null.
    static const UnitClassSO* ClassOf(const GarrisonUnit& unit);
    // A count or coin sum, saturated into an int.
    static int Saturate(long long value);
    // A fractional coin amount rounded half to even in single precision, saturated into an int
    // (not a number gives 0).
    static int RoundCoins(float value);
};

}  // namespace vask
