// Game-wide state that whole-game tests clear between cases: bus handlers, the service registry,
// the save context, the settlement registry, the one-time migration decisions and the links through
// which the campaign and the map call later subsystems.
#pragma once

#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"

namespace vask::test {

// Before a case builds the game.
inline void ResetGameState() {
    EventBusService::ClearAllHandlers();
    SingletonService::ResetCurrent();
    WorldSaveContext::Reset();
    SettlementData::SettlementsData::ResetCurrent();
    SettlementController::ResetGarrisonReseedDecision();
    SettlementController::SettlementVarietyMigrationStore::ResetCache();
}

// A point `distance` off `start` along an axis that is on the map's land (the first that is), or
// the point to the right when none is: where a test taps to make the party walk.
inline Vector3 NearbyLand(MapManager* map, Vector3 start, float distance) {
    for (Vector3 d : {Vector3{distance, 0, 0}, Vector3{-distance, 0, 0}, Vector3{0, distance, 0}, Vector3{0, -distance, 0}})
        if (map->IsValidMapPosition(start + d)) return start + d;
    return start + Vector3{distance, 0, 0};
}

// After the engine has destroyed the case's objects.
inline void ClearGameState() {
    EventBusService::ClearAllHandlers();
    SingletonService::ResetCurrent();
    SettlementData::SettlementsData::ResetCurrent();
    CampaignLinks::Current() = CampaignLinks{};
    MapRuntimeLinks::Current() = MapRuntimeLinks{};
    PartyChaseLinks::Current() = PartyChaseLinks{};
}

}  // namespace vask::test
