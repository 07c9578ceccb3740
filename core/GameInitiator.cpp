// Start-up: the creation step in its fixed order, then the loading routine.
#include "core/GameInitiator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <exception>

#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/LoadingScreenService.h"
#include "core/SingletonService.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Scene.h"

namespace vask {

void GameInitiator::Awake() {
    _startupStopped = false;
    RunCreationStep();
}

void GameInitiator::RunCreationStep() {
    SingletonService::Initialize();
    EventBusService::Initialize();

    if (_loadingScreenService) _loadingScreenService->Initialize();
    else Log::Error("[GameInitiator] The loading screen service is not set.");
    if (_updateManagerService) _updateManagerService->Initialize();
    else Log::Error("[GameInitiator] The update manager is not set.");
    if (_inputManagerService) _inputManagerService->Initialize();
    else Log::Error("[GameInitiator] The input manager is not set.");

    // A record that cannot be installed stops start-up here, before anything is saved: going on
    // without the settlement registry would write the player's settlements over with nothing.
    try {
        if (_relationShipData) _relationShipData->InstallAsCurrent();
        else Log::Error("[GameInitiator] The owner colour palette record is not set.");
        if (_battleNPCData) _battleNPCData->InstallAsCurrent();
        else Log::Error("[GameInitiator] The soldier constants record is not set.");
        if (!_settlementsData) throw std::invalid_argument("Value cannot be null. (Parameter 'asset')");
        _settlementsData->InstallAsCurrent();
    } catch (const std::exception& e) {
        _startupStopped = true;
        Log::Exception(std::string("[GameInitiator] Start-up stopped, no save was touched: ") + e.what());
        return;
    }

    // Saves that a killed run left half-written are no one's; the saves they were for are intact.
    Files::RemoveStaleTemporaryFiles(Files::DataFolder());

    // Ends a data clearing that the settings panel scheduled before a restart.
    Prefs::SetInt("ClearDataInProgress", 0);
    Prefs::Save();
    _creationCompleted = true;
}

void GameInitiator::Start() {
    if (_startupStopped) return;  // the app quits without loading anything
    StartRoutine(LoadTheGameRoutine());
}

Routine GameInitiator::LoadTheGameRoutine() {
    LoadingScreenService::Show();
    LoadingScreenService::SetProgress(0);
    co_await LoadSceneAsync(_mainMenuScene);
    LoadingScreenService::SetProgress(25);
    co_await LoadSceneAsync(_gameScene);
    LoadingScreenService::SetProgress(50);
    co_await LoadSceneAsync(_battleScene);
    LoadingScreenService::SetProgress(75);
    StartTheGame();
    LoadingScreenService::SetProgress(100);
    LoadingScreenService::Hide();
    if (EventBusService::GameLoaded.HasHandlers()) EventBusService::GameLoaded.Raise();
    Log::Info("[GameInitiator] Game loaded.");
}

Routine GameInitiator::LoadSceneAsync(std::string scene) {
    std::shared_ptr<SceneLoadOperation> load = SceneManager::LoadAdditiveAsync(scene);
    while (!load->isDone) co_await NextFrame();
    // Scenes are active as soon as they are built, so the activation request has nothing to wait for.
}

// Hands memory that loading left unreferenced back to the system where the C library can.
void GameInitiator::StartTheGame() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vask
