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
