// Game-wide state that whole-game tests clear between cases: bus handlers, the service registry,
// the save context, the settlement registry, the one-time migration decisions and the links through
// which the campaign and the map call later subsystems.
#pragma once

#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/GameScenes.h"
#include "engine/input/Input.h"
#include "meta/TutorialController.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"
#include "meta/WorldUnlockService.h"

namespace vask::test {

// Before a case builds the game.
inline void ResetGameState() {
    EventBusService::ClearAllHandlers();
    SingletonService::ResetCurrent();
    WorldSaveContext::Reset();
    SettlementData::SettlementsData::ResetCurrent();
    SettlementController::ResetGarrisonReseedDecision();
    SettlementController::SettlementVarietyMigrationStore::ResetCache();
    // The cases play a fresh install without its first-launch tutorial; the tutorial's own tests arm it.
    TutorialController::SetArmingAllowed(false);
    WorldUnlockService::ResetForTests();  // read once per run: each case has its own data folder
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

// The whole game started headless on a 1280x720 screen with a mouse, for the cases that play it.
class StartedGameTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        BeforeGameStarts();
        ResetGameState();
        Input::Install();
        Input::ResetState();
        Input::SetScreenSize(1280, 720);
        Screen::SetSize(1280, 720);
        Input::SetMousePresent(true);
        RegisterGameScenes();
        SceneManager::LoadNow(BootstrapSceneName);
        Frames(20);
        gm = GameManager::Current();
        ASSERT_NE(gm, nullptr);
        party = dynamic_cast<PlayerController*>(gm->playerController.get());
        ASSERT_NE(party, nullptr);
        map = SingletonService::TryGet<MapManager>();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        Input::ResetState();
        RegistryTest::TearDown();
        ClearGameState();
    }

    // For a case's saves, written into the empty data folder before the game reads it.
    virtual void BeforeGameStarts() {}

    GameManager* gm = nullptr;
    PlayerController* party = nullptr;
    MapManager* map = nullptr;
};

}  // namespace vask::test
