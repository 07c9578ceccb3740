// The factions on the loaded map.
#include "strategy/ActiveFactionSource.h"

#include <algorithm>

#include "campaign/SettlementsData.h"
#include "strategy/DiplomacyService.h"

namespace vask {

using Relationships::OwnerType;

// Builds the list by walking the registry's runtime settlements and appending an owner when it is
// first met. The player is put in before the walk, so the list is never empty and names the player
// even when no settlement is theirs. The NPC list is this one with the player erased, so both
// share one order.
std::vector<OwnerType> ActiveFactionSource::GetActiveFactions() {
    std::vector<OwnerType> factions{OwnerType::Player};
    SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current();
    if (!registry) return factions;
    for (const auto& state : registry->DebugGetRuntimeSettlements()) {
        if (!state || !DiplomacyService::IsValidFaction(state->ownerType)) continue;
        if (std::find(factions.begin(), factions.end(), state->ownerType) == factions.end())
            factions.push_back(state->ownerType);
    }
    return factions;
}

std::vector<OwnerType> ActiveFactionSource::GetNpcFactions() {
    std::vector<OwnerType> factions = GetActiveFactions();
    factions.erase(std::remove(factions.begin(), factions.end(), OwnerType::Player), factions.end());
    return factions;
}

}  // namespace vask
