// The live record of one settlement of the active world (owner, relationship, names, economy and
// garrison templates), and the template stack its garrisons are seeded from.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "campaign/OwnerType.h"
#include "campaign/SettlementIds.h"
#include "campaign/UnitClass.h"
#include "engine/assets/Record.h"

namespace vask::SettlementData {

// A stack of a settlement's defence or recruit template; kept in "settlements.json".
struct SettlementRuntimeGarrisonStack {
    int unitCount = 1;
    UnitClass stackUnitClass = UnitClass::None;  // None: the seeding garrison's fallback class
    int tier0Choice = -1;
    int tier1Choice = -1;
    int tier2Choice = -1;
    int tier3Choice = -1;

    SettlementRuntimeGarrisonStack Clone() const { return *this; }
};

VASK_RECORD(SettlementRuntimeGarrisonStack, unitCount, stackUnitClass, tier0Choice, tier1Choice, tier2Choice,
            tier3Choice)

struct SettlementState {
    std::string settlementId;        // normalised
    std::string defaultDisplayName;
    std::string customName;          // set by the player; kept in "settlements.json"
    SettlementName legacySettlementName = SettlementName::None;
    Relationships::OwnerType ownerType = static_cast<Relationships::OwnerType>(0);
    Relationships::RelationshipType relationshipType = Relationships::RelationshipType::Neutral;
    SettlementType settlementType = SettlementType::Capital;
    int baseGarrison = 0;            // varied; the fallback size of garrison seeding
    int baseIncome = 0;              // varied; summed over the player's settlements each day
    float mercDailyRefillFraction = 0.25f;
    std::vector<SettlementRuntimeGarrisonStack> cityDefenseTemplate;
    std::vector<SettlementRuntimeGarrisonStack> mercRecruitTemplate;
    std::map<std::string, int, SettlementIds::Comparer> purchasesByOfferId;  // market purchases here

    // The custom name, else the default name (each trimmed), else the id.
    std::string DisplayName() const;
    bool HasCityDefenseTemplate() const { return !cityDefenseTemplate.empty(); }
    bool HasMercRecruitTemplate() const { return !mercRecruitTemplate.empty(); }
    int CityDefenseTemplateUnitCount() const { return SumTemplate(cityDefenseTemplate); }
    int MercRecruitTemplateUnitCount() const { return SumTemplate(mercRecruitTemplate); }
    // The soldiers of a template, negative counts counting as 0.
    static int SumTemplate(const std::vector<SettlementRuntimeGarrisonStack>& stacks);
};

}  // namespace vask::SettlementData
