// The conquest entry point: its refusals, the player-settlement guards, and what follows a change.
#include "campaign/ConquestService.h"

#include "engine/platform/Strings.h"

#include <cctype>

#include "campaign/GameManager.h"
#include "campaign/SettlementsData.h"
#include "engine/platform/Log.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::OwnerTypeName;

// Runs a change of owner through a chain of refusals, each returning false before anything is
// written, then leaves the write itself to the current settlement registry. Only after that are
// the map visuals and an open settlement panel refreshed, so that both draw from the new owner.
// The guard for player settlements reads the same registry for its count and the game manager for
// its tutorial flag.
bool ConquestService::ChangeSettlementOwner(const std::string& settlementId, OwnerType newOwner, ConquestReason reason,
                                            OwnerType actor) {
    if (newOwner == OwnerType::None) return false;
    if (IsBlank(settlementId)) return false;
    SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current();
    if (!registry) return false;
    SettlementData::SettlementState* state = nullptr;
    if (!registry->TryGet(settlementId, state) || !state) return false;
    if (state->ownerType == newOwner) return false;
    if (!CanConquerPlayerSettlement(state, newOwner, reason)) return false;

    // Read before the registry call, since the log line below still needs the former owner.
    OwnerType oldOwner = state->ownerType;
    registry->ChangeSettlementOwnership(settlementId, newOwner, reason, actor);

    const CampaignLinks& links = CampaignLinks::Current();
    // Calling an empty std::function throws, so the slot is tested first.
    if (links.refreshAllSettlementVisuals) links.refreshAllSettlementVisuals();
    if (GameManager* gm = GameManager::Current()) gm->RefreshOpenSettlementPanelForSettlement(settlementId);

    Log::Info("[Conquest] {}: {} -> {} ({}, actor {}).", settlementId, OwnerTypeName(oldOwner), OwnerTypeName(newOwner),
              ConquestReasonName(reason), OwnerTypeName(actor));
    return true;
}

bool ConquestService::CanConquerPlayerSettlement(const SettlementData::SettlementState* state, OwnerType newOwner,
                                                 ConquestReason reason) {
    // Only a change away from the player is guarded. A null state passes as well, so the caller
    // has to rule out null itself.
    if (!state || newOwner == OwnerType::Player || state->ownerType != OwnerType::Player) return true;
    GameManager* gm = GameManager::Current();
    if (gm && gm->isTutorial) {
        Log::Warning("[Conquest] Blocked {} against player settlement '{}' during tutorial.", ConquestReasonName(reason),
                     state->settlementId);
        return false;
    }
    SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current();
    // The count is taken before the change: at 2 the change passes and leaves 1, at 1 it is
    // refused. Without a registry the count is unknown, which also refuses.
    if (!registry || registry->CountSettlementsOwnedBy(OwnerType::Player) <= 1) {
        Log::Warning("[Conquest] Blocked {} against player's last settlement '{}'.", ConquestReasonName(reason),
                     state->settlementId);
        return false;
    }
    return true;
}

}  // namespace vask
