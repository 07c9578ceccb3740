// Reading the diplomacy balance record.
#include "strategy/DiplomacyBalanceSO.h"

#include "campaign/AssetCache.h"

namespace vask {

// Values are kept exactly as read, and clamping is left to the accessors: a truceDays of -3 stays
// -3 in the field but reads as 0 through TruceDays(). A minArmyUnits of 400 with a maxArmyUnits of
// 300 makes MaxArmyUnits() return 400. No field is rejected here, so the result always holds a
// value.
std::optional<DiplomacyBalanceSO> DiplomacyBalanceSO::FromJson(const Json& j, const std::string& name) {
    DiplomacyBalanceSO b;
    b.assetName = name;
    record_detail::ReadMember(j, "alliancesEnabled", b.alliancesEnabled);
    record_detail::ReadMember(j, "maxActiveStrategicArmiesPerNpcFaction", b.maxActiveStrategicArmiesPerNpcFaction);
    record_detail::ReadMember(j, "minArmyUnits", b.minArmyUnits);
    record_detail::ReadMember(j, "maxArmyUnits", b.maxArmyUnits);
    record_detail::ReadMember(j, "armyBudgetWindowDays", b.armyBudgetWindowDays);
    record_detail::ReadMember(j, "requiredAttackAdvantage", b.requiredAttackAdvantage);
    record_detail::ReadMember(j, "basePeaceCost", b.basePeaceCost);
    record_detail::ReadMember(j, "peaceCaptureModifier", b.peaceCaptureModifier);
    record_detail::ReadMember(j, "maxPeaceCost", b.maxPeaceCost);
    record_detail::ReadMember(j, "truceDays", b.truceDays);
    record_detail::ReadMember(j, "playerAiWarStartDay", b.playerAiWarStartDay);
    record_detail::ReadMember(j, "playerAiMinimumSettlements", b.playerAiMinimumSettlements);
    return b;
}

const DiplomacyBalanceSO* DiplomacyBalanceSO::Load(const std::string& name) {
    // The cache owns the record, so callers get a pointer they must not delete.
    return AssetCache<DiplomacyBalanceSO>::Get(name);
}

}  // namespace vask
