// The main menu.
#include "meta/MainMenuManager.h"

#include "campaign/WorldDefinitionSO.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace vask {

bool MainMenuManager::IsTutorialPending() { return Prefs::GetInt("FirstLaunch", 1) == 1; }

void MainMenuManager::Awake() { SingletonService::TryRegister<MainMenuManager>(this); }

void MainMenuManager::Start() { EventBusService::GameLoaded.Add(this, &MainMenuManager::HandleGameLoaded); }

void MainMenuManager::OnDestroy() { EventBusService::GameLoaded.Remove(this, &MainMenuManager::HandleGameLoaded); }

void MainMenuManager::HandleGameLoaded() { ++_gameLoadedCount; }

const WorldDefinitionSO* MainMenuManager::TryGetWorld(const std::string& worldId) const {
    for (const WorldDefinitionSO* world : WorldDefinitionSO::LoadAll())
        if (world->ToRuntime().WorldId() == worldId) return world;
    return nullptr;
}

void MainMenuManager::ShowMainMenuFromGame() {
    Log::Info("MainMenuManager: There is no main menu to return to yet; the game goes on.");
}

}  // namespace vask
