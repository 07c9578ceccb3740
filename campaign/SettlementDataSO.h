// The authored definition of one settlement, with the deterministic economy variety that makes
// each settlement's income, garrison size and defence stacks differ a little from the authored
// values, the same on every run and device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "campaign/OwnerType.h"
#include "campaign/SettlementIds.h"
#include "campaign/UnitClass.h"
#include "engine/assets/Record.h"

namespace vask::SettlementData {

// One authored stack of a settlement's defence. tierNChoice is the branch taken at class level N
// (-1 leaves it empty); they become the seeded stack's first four upgrade slots.
struct SettlementGarrisonStackSeed {
    int unitCount = 1;
    UnitClass stackUnitClass = UnitClass::None;  // None: the seeding garrison's fallback class
    int tier0Choice = -1;
    int tier1Choice = -1;
    int tier2Choice = -1;
    int tier3Choice = -1;
};

VASK_RECORD(SettlementGarrisonStackSeed, unitCount, stackUnitClass, tier0Choice, tier1Choice, tier2Choice,
            tier3Choice)

// The record's members use the names "SettlementName", "SettlementType", "OwnerType" and
// "Garrison" for the four fields that are named after their types here.
struct SettlementDataSO {
    std::string settlementId;        // as authored; SettlementId() is the normalised form
    std::string defaultDisplayName;
    SettlementName settlementName = SettlementName::None;  // for definitions without an id
    SettlementType settlementType = SettlementType::Village;
    Relationships::OwnerType ownerType = static_cast<Relationships::OwnerType>(0);  // every definition sets it
    int garrison = 0;                // authored garrison size
    int baseIncome = 0;              // authored income per day
    float incomeVariance = 0.14f;    // how far, as a fraction, the varied values may lie from these
    float garrisonVariance = 0.18f;
    float defenseStackVariance = 0.08f;
    std::vector<SettlementGarrisonStackSeed> defenseStackSeeds;
    float mercDailyRefillFraction = 0.25f;  // share of each recruit stack that comes back per day

    std::string assetName;           // the record name it was loaded under

    // The normalised authored id, else the id of the legacy name (empty for None).
    std::string SettlementId() const;
    // The trimmed authored name, else the legacy member's name, else the record's own name.
    std::string DefaultDisplayName() const;

    int GetRuntimeBaseIncome() const;
    int GetRuntimeGarrisonCount() const;
    // 0 for a base count of 0 or less; otherwise the count scaled by the garrison factor and by the
    // stack's own factor, at least 1.
    int GetRuntimeDefenseSeedCount(int seedIndex, int baseCount) const;
    // A factor between 1 - variance and 1 + variance (the variance clamped to 0..1).
    float GetDeterministicMultiplier(int salt, float variance) const;
    float GetDeterministic01(int salt) const;
    int GetStableVarietySeed() const;

    // The salts of the varied values: income, garrison, and defence stack i at 101 + 13 i.
    static constexpr int IncomeSalt = 17;
    static constexpr int GarrisonSalt = 43;
    static constexpr int DefenseStackSalt(int seedIndex) { return 13 * seedIndex + 101; }

    static std::optional<SettlementDataSO> FromJson(const Json& j, const std::string& name);
    static void ToJson(Json& j, const SettlementDataSO& def);
    static const SettlementDataSO* Load(const std::string& name);
};

}  // namespace vask::SettlementData
