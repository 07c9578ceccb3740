// Collecting the overlay's seeds from the map's settlements.
#include "map/TerritoryOverlayData.h"

#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "engine/scene/Transform.h"
#include "map/MapManager.h"

namespace vask {

// Builds the seed list from the map's registered settlements and the settlement registry, leaving
// out entries with no controller, no id or no state. The list is emptied before the first check,
// so a false result never leaves old seeds behind. A controller's own state wins, and the registry
// is asked by id only when it has none.
bool SettlementOwnershipTerritoryOverlayDataProvider::TryCollectSeeds(const MapManager* mapManager,
                                                                      std::vector<TerritoryOverlaySeed>& seeds) {
    seeds.clear();
    SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current();
    if (!mapManager || !registry) return false;
    for (const Ref<SettlementController>& ref : mapManager->RegisteredSettlements()) {
        SettlementController* controller = ref.get();
        if (!controller) continue;
        std::string id = controller->SettlementId();
        if (id.empty()) continue;
        SettlementData::SettlementState* state = controller->State();
        if (!state && !registry->TryGet(id, state)) continue;
        if (!state) continue;
        seeds.emplace_back(id, controller->transform().position(), state->ownerType, state->relationshipType);
    }
    return !seeds.empty();
}

}  // namespace vask
