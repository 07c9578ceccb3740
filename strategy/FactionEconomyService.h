// A faction's daily economy: the income of its settlements, the share of its stationed garrisons'
// upkeep that the cities pay, and the upkeep of its armies under way. No state; every call reads
// the settlements and garrisons as they are.
#pragma once

#include "campaign/OwnerType.h"

namespace vask {

struct FactionEconomySnapshot {
    Relationships::OwnerType faction = Relationships::OwnerType::None;
    int ownedSettlements = 0;
    int grossIncome = 0;
    int cityUpkeep = 0;
    int activeArmyUpkeep = 0;
    int dailyNetIncome = 0;  // may be negative
};

class FactionEconomyService {
public:
    // All zeros for None.
    static FactionEconomySnapshot CalculateSnapshot(Relationships::OwnerType faction);
    // The stationed-garrison share (the campaign manager's, else 0.4) of the city garrisons' upkeep
    // over the map's live settlements of the faction, rounded half to even; 0 without a map.
    static int CalculateCityUpkeep(Relationships::OwnerType faction);
    // The daily net income, at least 0.
    static int GetFactionStrength(Relationships::OwnerType faction);
};

}  // namespace vask
