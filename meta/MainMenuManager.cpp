// The main menu.
#include "meta/MainMenuManager.h"

#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/platform/Prefs.h"

namespace vask {

bool MainMenuManager::IsTutorialPending() { return Prefs::GetInt("FirstLaunch", 1) == 1; }

void MainMenuManager::Awake() { SingletonService::TryRegister<MainMenuManager>(this); }

void MainMenuManager::Start() { EventBusService::GameLoaded.Add(this, &MainMenuManager::HandleGameLoaded); }

void MainMenuManager::OnDestroy() { EventBusService::GameLoaded.Remove(this, &MainMenuManager::HandleGameLoaded); }

void MainMenuManager::HandleGameLoaded() { ++_gameLoadedCount; }

}  // namespace vask
