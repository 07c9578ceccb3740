// The tuning of diplomacy and the faction AI, packaged as "diplomacy/DefaultDiplomacyBalance". Each
// reader goes through the property of the field's name, which clamps the stored value; the member
// defaults are the values used when no record is packaged.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "engine/assets/Record.h"

namespace vask {

struct DiplomacyBalanceSO {
    static constexpr const char* PackagedName = "diplomacy/DefaultDiplomacyBalance";

    bool alliancesEnabled = false;
    int maxActiveStrategicArmiesPerNpcFaction = 1;
    int minArmyUnits = 60;
    int maxArmyUnits = 300;
    int armyBudgetWindowDays = 2;
    float requiredAttackAdvantage = 1.15f;
    int basePeaceCost = 1000;
    int peaceCaptureModifier = 1000;
    int maxPeaceCost = 10000;
    int truceDays = 4;
    int playerAiWarStartDay = 5;
    int playerAiMinimumSettlements = 4;

    std::string assetName;

    bool AlliancesEnabled() const { return alliancesEnabled; }
    int MaxActiveStrategicArmiesPerNpcFaction() const { return std::max(1, maxActiveStrategicArmiesPerNpcFaction); }
    int MinArmyUnits() const { return std::max(1, minArmyUnits); }
    // Compared with the stored minimum, not its clamped value.
    int MaxArmyUnits() const { return std::max(1, std::max(minArmyUnits, maxArmyUnits)); }
    int ArmyBudgetWindowDays() const { return std::max(1, armyBudgetWindowDays); }
    // A stored NaN reads as the floor too.
    float RequiredAttackAdvantage() const { return requiredAttackAdvantage >= 1.0f ? requiredAttackAdvantage : 1.0f; }
    int BasePeaceCost() const { return std::max(0, basePeaceCost); }
    int PeaceCaptureModifier() const { return std::max(0, peaceCaptureModifier); }
    // Compared with the stored base cost, not its clamped value.
    int MaxPeaceCost() const { return std::max(0, std::max(basePeaceCost, maxPeaceCost)); }
    int TruceDays() const { return std::max(0, truceDays); }
    int PlayerAiWarStartDay() const { return std::max(0, playerAiWarStartDay); }
    int PlayerAiMinimumSettlements() const { return std::max(0, playerAiMinimumSettlements); }

    static std::optional<DiplomacyBalanceSO> FromJson(const Json& j, const std::string& name);
    // The packaged record, loaded once; nullptr when it is missing or unreadable.
    static const DiplomacyBalanceSO* Load(const std::string& name = PackagedName);
};

}  // namespace vask
