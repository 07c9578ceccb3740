// What the strategic benchmarks share: a private data folder, a reset of the game's class-wide
// state, and the real headless start-up into the world "default".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "strategy/DiplomacyService.h"
#include "TempDataFolder.h"

namespace bench {

using namespace vask;
using SettlementData::SettlementsData;

inline constexpr float FrameTime = 1.0f / 60.0f;

// A private data folder for one benchmark, removed with it.
using DataFolder = test::TempDataFolder;

inline void ResetGame() {
    Engine::Reset();
    EventBusService::ClearAllHandlers();
    SingletonService::ResetCurrent();
    WorldSaveContext::Reset();
    SettlementsData::ResetCurrent();
    DiplomacyService::ResetForTests();
    SettlementController::ResetGarrisonReseedDecision();
    SettlementController::SettlementVarietyMigrationStore::ResetCache();
    CampaignLinks::Current() = CampaignLinks{};
    MapRuntimeLinks::Current() = MapRuntimeLinks{};
}

// The real start-up into the world "default", headless.
inline void StartDefaultWorld() {
    ResetGame();
    Graphics::UseNullRenderer();
    Audio::UseNullBackend();
    ProjectSettings::LoadAndApply();
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    for (int i = 0; i < 3600 && !(WorldSwitchStatus::HasLoadedWorld() && !WorldSwitchStatus::IsSwitching()); ++i)
        Engine::Step(FrameTime);
}

}  // namespace bench
